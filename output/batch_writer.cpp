/*
 * Joins a frame's label and command line into one string, cutting each name at its first NUL
 * beforehand, then hands the whole to the writer.
 */
#include "output/batch_writer.h"

#include <string>

#include "textio/text.h"

namespace zr {
namespace {

std::string_view UpToNul(std::string_view text) {
  // With no NUL, find gives npos and substr keeps the whole text; the result still points into the
  // caller's storage.
  return text.substr(0, text.find('\0'));
}

}  // namespace

void WriteBatText(TextWriter& bat, std::string_view text) {
  bat.Write(UpToNul(text));
}

void WriteBatchFrame(TextWriter& bat, std::string_view aniParName,
                     std::string_view frameName, std::string_view picPath) {
  // Both lines go to the file in one piece.
  std::string lines;
  lines.reserve(128 + aniParName.size() + picPath.size());
  lines += ':';
  frameName = UpToNul(frameName);
  lines += frameName;
  lines += kLineEnd;
  lines += "FRACTINT @";
  lines += UpToNul(aniParName);
  lines += '/';
  lines += frameName;
  lines += " batch=yes sound=off overwrite=yes savename=";
  // Cut before the empty test, so a path that starts with a NUL adds no backslash.
  picPath = UpToNul(picPath);
  lines += picPath;
  if (!picPath.empty()) lines += '\\';
  lines += frameName;
  lines += kLineEnd;
  // This cuts at a NUL again, so one left in any name above would drop the rest of both lines.
  WriteBatText(bat, lines);
}

}  // namespace zr
