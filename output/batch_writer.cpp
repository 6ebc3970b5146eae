#include "output/batch_writer.h"

#include "settings/settings.h"
#include "textio/text.h"

namespace zr {

void WriteBatText(TextWriter& bat, std::string_view text) {
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  bat.Write(text);
}

void WriteBatchFrame(TextWriter& bat, std::string_view aniParName,
                     std::string_view frameName) {
  const std::string_view lineEnd(&kLineEnd, 1);
  WriteBatText(bat, ":");
  WriteBatText(bat, frameName);
  WriteBatText(bat, lineEnd);
  WriteBatText(bat, "FRACTINT @");
  WriteBatText(bat, aniParName);
  WriteBatText(bat, "/");
  WriteBatText(bat, frameName);
  WriteBatText(bat, " batch=yes sound=off overwrite=yes savename=");
  WriteBatText(bat, Settings.PicPath.View());
  if (!Settings.PicPath.Empty()) WriteBatText(bat, "\\");
  WriteBatText(bat, frameName);
  WriteBatText(bat, lineEnd);
}

}  // namespace zr
