// Text files: every file the program reads or writes goes through these.
//
// Reading yields one character at a time: CR LF, a lone CR and a lone LF each
// become kLineEnd; a 0x1A byte or the physical end yields NUL and sets the end
// flag (the 0x1A is not consumed, so the end is sticky). Every other byte,
// NUL included, comes through unchanged.
//
// Writing turns kLineEnd into CR LF and appends one 0x1A when the file is
// completed. Files are written to a temporary file beside the target and
// renamed over it only when complete, so a failed or interrupted write leaves
// the previous file as it was and no temporary file behind.
#ifndef ZOOMREEL_TEXTIO_TEXT_FILE_H
#define ZOOMREEL_TEXTIO_TEXT_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "textio/replace_file.h"
#include "textio/text.h"

namespace zr {

// TRUE when the named file can be opened for reading (it is closed again).
// Only a regular file can be read: not a directory, a device or a pipe.
bool CanOpenForReading(std::string_view path);

// The name the key-frame and settings readers ask by: CanOpenForReading.
bool FileExists(std::string_view name);

class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the file; FALSE when it cannot be opened for reading or is a
  // directory.
  bool Open(std::string_view path);
  // Reads the given bytes as if they were a file's, by the same rules (an
  // entry made in memory reads back exactly as from the saved file).
  void OpenBytes(std::string_view bytes);
  // The next character by the rules above; NUL with AtEnd() at the end.
  // Reading a closed reader yields NUL and reports the end.
  char ReadChar();
  // Gives back c, the character ReadChar has just yielded, which must be
  // neither a line end nor the end: the next ReadChar yields it again.
  void UnreadChar(char c) { pushedBack_ = static_cast<unsigned char>(c); }
  bool AtEnd() const { return atEnd_; }
  void Close();

 private:
  int NextByte();  // -1 at the physical end
  void Fill();

  std::FILE* file_ = nullptr;
  std::string bytes_;  // the text read by OpenBytes
  std::size_t bytesPos_ = 0;
  bool fromBytes_ = false;
  unsigned char buffer_[65536];
  std::size_t bufferLength_ = 0;
  std::size_t bufferPos_ = 0;
  int pushedBack_ = -2;  // -2: nothing pushed back
  bool atEnd_ = false;
};

// TRUE when a finished file may be renamed to path: nothing stands there
// yet, or a regular file does (never a folder, device or pipe).
bool CanReplace(std::string_view path);

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();  // an unfinished file is abandoned
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Starts writing the file at path through a temporary file beside it.
  // FALSE when the temporary file cannot be created (nothing is left behind).
  bool Create(std::string_view path);
  void WriteChar(char c);  // kLineEnd becomes CR LF
  void Write(std::string_view text);
  template <std::size_t N>
  void Write(const Text<N>& text) {
    Write(text.View());
  }
  // FALSE once any write has failed.
  bool Ok() const { return ok_; }
  // Completing a file takes two steps, so that several files can be put in
  // place together: Finish every one of them, then Publish each.
  //
  // Finish appends 0x1A (when anything was written), flushes the temporary
  // file to the disk and closes it; it stays beside the target, still
  // removed on an abnormal end, until Publish or Abandon. FALSE when
  // anything failed; the temporary file is then removed.
  bool Finish();
  // Renames the finished temporary file over the target. FALSE when the
  // file was not finished, the target is not replaceable (CanReplace) or the
  // rename failed; the target is then
  // unchanged and the temporary file removed.
  bool Publish();
  // Finish and Publish in one, for a file that stands alone.
  bool Commit();
  // Drops the temporary file, finished or not; the target stays as it was.
  void Abandon();
  bool IsOpen() const { return file_ != nullptr; }
  // Finished and waiting for Publish.
  bool IsFinished() const { return replacement_.IsFinished(); }

 private:
  void PutByte(unsigned char b);

  std::FILE* file_ = nullptr;  // buffers the writes into the temporary file
  FileReplacement replacement_;
  bool ok_ = false;
  bool wroteAny_ = false;  // the end byte follows only written characters
  unsigned long long unsynced_ = 0;  // bytes since the disk was last asked
  void StartWriteback(std::size_t bytes);
};

// Test seam: after this many further bytes every write fails, as on a full
// disk. A negative count removes the limit.
void SetWriteFailureAfter(long long bytes);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_TEXT_FILE_H
