#include "picture/png_file.h"

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "textio/halt.h"

namespace zr {
namespace {

// Temporary files being written, for removal on a signal or the orderly
// stop. Several pictures may be written at once (one per frame in flight,
// and the render tool keeps up to one frame in flight per worker, up to
// 1024 workers), so a slot is claimed with an atomic flag; a signal handler
// only reads the flags and unlinks the names, which is all it may do.
constexpr int kTemporarySlots = 1024;
constexpr std::size_t kMaxTemporaryPath = 4096;
// A slot is claimed first, then its name is copied, then it is marked in
// use: the handler never sees a half-copied name.
char temporaryPaths[kTemporarySlots][kMaxTemporaryPath];
std::atomic<bool> temporaryInUse[kTemporarySlots];
std::atomic<unsigned> temporaryCounter{0};

static_assert(std::atomic<bool>::is_always_lock_free,
              "the signal handler reads the slot flags");

std::atomic<bool> slotClaimed[kTemporarySlots];

// Claims a slot and records path in it before the file exists, so that no
// moment passes in which a temporary file is on the disk unrecorded.
int RegisterTemporary(const std::string& path) {
  if (path.size() >= kMaxTemporaryPath) return -1;
  AddEndAction(RemovePictureTemporaries);
  for (int i = 0; i < kTemporarySlots; ++i) {
    bool expected = false;
    if (slotClaimed[i].compare_exchange_strong(expected, true)) {
      std::memcpy(temporaryPaths[i], path.c_str(), path.size() + 1);
      temporaryInUse[i].store(true);
      return i;
    }
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot < 0) return;
  temporaryInUse[slot].store(false);
  slotClaimed[slot].store(false);
}

std::string Reason(int errnoValue) { return std::strerror(errnoValue); }

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

bool ValidKeyword(std::string_view keyword) {
  if (keyword.empty() || keyword.size() > 79) return false;
  if (keyword.front() == ' ' || keyword.back() == ' ') return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const auto c = static_cast<unsigned char>(keyword[i]);
    const bool printable = (c >= 32 && c <= 126) || c >= 161;
    if (!printable) return false;
    if (c == ' ' && i > 0 && keyword[i - 1] == ' ') return false;
  }
  return true;
}

// The encoded file in memory, or a message.
bool Encode(const IndexedPicture& picture, std::string& bytes,
            std::string& error) {
  if (picture.width == 0 || picture.height == 0) {
    error = "picture has no pixels";
    return false;
  }
  const std::size_t pixels =
      static_cast<std::size_t>(picture.width) * picture.height;
  if (picture.indices.size() != pixels) {
    error = "picture holds " + std::to_string(picture.indices.size()) +
            " indices for " + std::to_string(picture.width) + "x" +
            std::to_string(picture.height) + " pixels";
    return false;
  }
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  int status = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);

  spng_ihdr ihdr = {};
  ihdr.width = picture.width;
  ihdr.height = picture.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  if (status == 0) status = spng_set_ihdr(ctx.get(), &ihdr);

  spng_plte plte = {};
  plte.n_entries = kPaletteEntries;
  for (int i = 0; i < kPaletteEntries; ++i) {
    plte.entries[i].red = WidenComponent(picture.palette.components[3 * i]);
    plte.entries[i].green =
        WidenComponent(picture.palette.components[3 * i + 1]);
    plte.entries[i].blue =
        WidenComponent(picture.palette.components[3 * i + 2]);
  }
  if (status == 0) status = spng_set_plte(ctx.get(), &plte);

  std::vector<spng_text> texts(picture.texts.size());
  for (std::size_t i = 0; i < picture.texts.size(); ++i) {
    const PngTextItem& item = picture.texts[i];
    if (!ValidKeyword(item.keyword)) {
      error = "text keyword \"" + item.keyword + "\" is not a PNG keyword";
      return false;
    }
    if (item.text.find('\0') != std::string::npos) {
      error = "text \"" + item.keyword + "\" holds a NUL character";
      return false;
    }
    std::memcpy(texts[i].keyword, item.keyword.c_str(),
                item.keyword.size() + 1);
    texts[i].type = SPNG_TEXT;
    texts[i].length = item.text.size();
    texts[i].text = const_cast<char*>(item.text.c_str());
  }
  if (status == 0 && !texts.empty()) {
    status = spng_set_text(ctx.get(), texts.data(),
                           static_cast<std::uint32_t>(texts.size()));
  }
  if (status == 0) {
    status = spng_encode_image(ctx.get(), picture.indices.data(),
                               picture.indices.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
  }
  if (status != 0) {
    error = std::string("cannot encode the picture: ") + spng_strerror(status);
    return false;
  }
  std::size_t length = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &status);
  if (buffer == nullptr) {
    error = std::string("cannot encode the picture: ") + spng_strerror(status);
    return false;
  }
  bytes.assign(static_cast<const char*>(buffer), length);
  std::free(buffer);
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void RemovePictureTemporaries() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i].load()) unlink(temporaryPaths[i]);
  }
}

bool WritePngFile(std::string_view path, const IndexedPicture& picture,
                  std::string& error) {
  const std::string target(path);
  std::string bytes;
  if (!Encode(picture, bytes, error)) {
    error = target + ": " + error;
    return false;
  }
  // Only a regular file is replaced: renaming over a device such as
  // /dev/null or a pipe would put a picture in its place.
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = target + (S_ISDIR(info.st_mode) ? ": is a folder"
                                            : ": is not a regular file");
    return false;
  }
  // The temporary lives beside the target so that the rename stays on one
  // file system and is atomic; the name is unique per process and call.
  const std::string temporary =
      target + ".zrtmp-" + std::to_string(getpid()) + "-" +
      std::to_string(temporaryCounter.fetch_add(1));
  const int slot = RegisterTemporary(temporary);
  if (slot < 0) {
    error = target + ": too many pictures written at once";
    return false;
  }
  const int fd = open(temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = target + ": " + Reason(errno);
    UnregisterTemporary(slot);
    return false;
  }
  bool good = WriteAll(fd, bytes) && fsync(fd) == 0;
  int failure = good ? 0 : errno;
  if (close(fd) != 0 && good) {
    good = false;
    failure = errno;
  }
  if (good && std::rename(temporary.c_str(), target.c_str()) != 0) {
    good = false;
    failure = errno;
  }
  if (!good) {
    unlink(temporary.c_str());
    error = target + ": " + Reason(failure);
  }
  UnregisterTemporary(slot);
  return good;
}

bool ReadPngFile(std::string_view path, PngContents& contents,
                 std::string& error) {
  const std::string name(path);
  contents = PngContents();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = name + ": " + Reason(errno);
    return false;
  }
  Context ctx(spng_ctx_new(0));
  if (!ctx) {
    error = name + ": out of memory";
    return false;
  }
  int status = spng_set_png_file(ctx.get(), file.get());
  spng_ihdr ihdr = {};
  if (status == 0) status = spng_get_ihdr(ctx.get(), &ihdr);
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  contents.width = ihdr.width;
  contents.height = ihdr.height;
  contents.bitDepth = ihdr.bit_depth;
  contents.colorType = ihdr.color_type;
  if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED || ihdr.bit_depth != 8) {
    error = name + ": not an 8-bit indexed PNG";
    return false;
  }
  spng_plte plte = {};
  status = spng_get_plte(ctx.get(), &plte);
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
    contents.plte.push_back(plte.entries[i].red);
    contents.plte.push_back(plte.entries[i].green);
    contents.plte.push_back(plte.entries[i].blue);
  }
  std::size_t size = 0;
  status = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size);
  if (status == 0) {
    contents.indices.resize(size);
    status = spng_decode_image(ctx.get(), contents.indices.data(), size,
                               SPNG_FMT_PNG, 0);
  }
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  // Text chunks after the image data are known only once it is decoded.
  std::uint32_t textCount = 0;
  status = spng_get_text(ctx.get(), nullptr, &textCount);
  if (status == 0 && textCount > 0) {
    std::vector<spng_text> texts(textCount);
    status = spng_get_text(ctx.get(), texts.data(), &textCount);
    if (status == 0) {
      for (const spng_text& text : texts) {
        contents.texts.push_back(
            {text.keyword, std::string(text.text, text.length)});
      }
    }
  }
  if (status != 0 && status != SPNG_ECHUNKAVAIL) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  return true;
}

}  // namespace zr
