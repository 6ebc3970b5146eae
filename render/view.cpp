// The default palette; see view.h.
#include "render/view.h"

#include <string_view>

namespace zr::render {
namespace {

// FRACTINT's Unix port, with no map file configured, shows its pictures in
// this generated palette (black, white, then bands of a 4x4x4 colour cube);
// its reference pictures carry it. One alphabet character per 6-bit
// component, red, green, blue for each of the 256 entries.
constexpr std::string_view kDefaultColors =
    "000zzzjzz7bV7jj7jz7jF7jV7rj7rz7rF7rV7zj7zz7zF7zV77j77z77F77V7Fj7Fz7FF7FV"
    "7Nj7Nz7NF7NV7Vj7Vz7VF7VVFbjFbzFbFFbVFjjFjzFjFFjVFrjFrzFrFFrVFzjFzzFzFFzV"
    "F7jF7zF7FF7VFFjFFzFFFFFVFNjFNzFNFFNVFVjFVzFVFFVVNbjNbzNbFNbVNjjNjzNjFNjV"
    "NrjNrzNrFNrVNzjNzzNzFNzVN7jN7zN7FN7VNFjNFzNFFNFVNNjNNzNNFNNVNVjNVzNVFNVV"
    "VbjVbzVbFVbVVjjVjzVjFVjVVrjVrzVrFVrVVzjVzzVzFVzVV7jV7zV7FV7VVFjVFzVFFVFV"
    "VNjVNzVNFVNVVVjVVzVVFVVVbbjbbzbbFbbVbjjbjzbjFbjVbrjbrzbrFbrVbzjbzzbzFbzV"
    "b7jb7zb7Fb7VbFjbFzbFFbFVbNjbNzbNFbNVbVjbVzbVFbVVjbjjbzjbFjbVjjjjjzjjFjjV"
    "jrjjrzjrFjrVjzjjzzjzFjzVj7jj7zj7Fj7VjFjjFzjFFjFVjNjjNzjNFjNVjVjjVzjVFjVV"
    "rbjrbzrbFrbVrjjrjzrjFrjVrrjrrzrrFrrVrzjrzzrzFrzVr7jr7zr7Fr7VrFjrFzrFFrFV"
    "rNjrNzrNFrNVrVjrVzrVFrVVzbjzbzzbFzbVzjjzjzzjFzjVzrjzrzzrFzrVzzjzzzzzFzzV"
    "z7jz7zz7Fz7VzFjzFzzFFzFVzNjzNzzNFzNVzVjzVzzVFzVV";
static_assert(kDefaultColors.size() == 768);

Palette DecodeDefault() {
  Palette palette;
  TryDecodeColors(kDefaultColors, palette);
  return palette;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette palette = DecodeDefault();
  return palette;
}

}  // namespace zr::render
