#include "textio/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zr {
namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;

long long writeBudget = -1;  // bytes until writes fail; negative: no limit

// Only a regular file is a text file that can be read. fopen opens a
// directory here and every read then fails, so a folder given where a file is
// expected must count as missing, not as an empty file; and a device or pipe
// (/dev/zero, a terminal, a FIFO) may never end or wait forever for input.
// The file is opened without blocking, so that even a FIFO without a writer
// is only looked at.
std::FILE* OpenForReading(std::string_view path) {
  std::string name(path);
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

}  // namespace

void SetWriteFailureAfter(long long bytes) { writeBudget = bytes; }

bool CanOpenForReading(std::string_view path) {
  std::FILE* f = OpenForReading(path);
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool FileExists(std::string_view name) { return CanOpenForReading(name); }

// ---- reading

TextReader::~TextReader() { Close(); }

bool TextReader::Open(std::string_view path) {
  Close();
  file_ = OpenForReading(path);
  bufferLength_ = bufferPos_ = 0;
  pushedBack_ = -2;
  atEnd_ = file_ == nullptr;
  return file_ != nullptr;
}

void TextReader::OpenBytes(std::string_view bytes) {
  Close();
  bytes_.assign(bytes);
  bytesPos_ = 0;
  fromBytes_ = true;
  bufferLength_ = bufferPos_ = 0;
  pushedBack_ = -2;
  atEnd_ = false;
}

void TextReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fromBytes_ = false;
  bytes_.clear();
  atEnd_ = true;
}

void TextReader::Fill() {
  bufferPos_ = 0;
  if (fromBytes_) {
    // The bytes are handed out once, like a file read to its end.
    bufferLength_ = std::min(bytes_.size() - bytesPos_, sizeof buffer_);
    std::memcpy(buffer_, bytes_.data() + bytesPos_, bufferLength_);
    bytesPos_ += bufferLength_;
    return;
  }
  bufferLength_ = file_ ? std::fread(buffer_, 1, sizeof buffer_, file_) : 0;
}

int TextReader::NextByte() {
  if (pushedBack_ != -2) {
    int b = pushedBack_;
    pushedBack_ = -2;
    return b;
  }
  if (bufferPos_ >= bufferLength_) {
    Fill();
    if (bufferLength_ == 0) return -1;
  }
  return buffer_[bufferPos_++];
}

char TextReader::ReadChar() {
  if (atEnd_ || (!file_ && !fromBytes_)) {
    atEnd_ = true;
    return '\0';
  }
  int b = NextByte();
  if (b < 0 || b == kEndOfFileByte) {
    // The 0x1A stays unread: every later read reports the end again.
    atEnd_ = true;
    return '\0';
  }
  if (b == '\r') {
    int after = NextByte();
    if (after != '\n' && after >= 0) pushedBack_ = after;
    return kLineEnd;
  }
  if (b == '\n') return kLineEnd;
  return static_cast<char>(b);
}

// ---- writing

TextWriter::~TextWriter() { Abandon(); }

bool TextWriter::Create(std::string_view path) {
  Abandon();
  std::string error;
  if (!replacement_.Begin(path, error)) return false;
  // The stream writes through its own descriptor of the temporary file, so
  // that closing the stream leaves the replacement's descriptor for the
  // flush to the disk.
  const int fd = dup(replacement_.Descriptor());
  file_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file_) {
    if (fd >= 0) close(fd);
    replacement_.Abandon();
    return false;
  }
  ok_ = true;
  wroteAny_ = false;
  unsynced_ = 0;
  return true;
}

void TextWriter::PutByte(unsigned char b) {
  if (!file_ || !ok_) return;
  if (writeBudget == 0) {
    ok_ = false;
    return;
  }
  if (writeBudget > 0) --writeBudget;
  if (std::fputc(b, file_) == EOF) ok_ = false;
  wroteAny_ = true;
}

void TextWriter::WriteChar(char c) {
  if (c == kLineEnd) {
    PutByte('\r');
    PutByte('\n');
  } else {
    PutByte(static_cast<unsigned char>(c));
  }
}

// A large file goes to the disk while the rest of it is still being made,
// so that the final sync before the rename has little left to wait for.
void TextWriter::StartWriteback(std::size_t bytes) {
  constexpr unsigned long long kWritebackStep = 4ull << 20;
  unsynced_ += bytes;
  if (unsynced_ < kWritebackStep) return;
  unsynced_ = 0;
  if (std::fflush(file_) != 0) {
    ok_ = false;
    return;
  }
  sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TextWriter::Write(std::string_view text) {
  // The text is translated into blocks (line ends to CR LF) that go to the
  // stream in one call each; the budget of the test seam is spent exactly
  // as byte by byte.
  auto putBlock = [this](const char* bytes, std::size_t n) {
    if (!file_ || !ok_ || n == 0) return;
    std::size_t allowed = n;
    if (writeBudget >= 0 && static_cast<unsigned long long>(writeBudget) < n) {
      allowed = static_cast<std::size_t>(writeBudget);
    }
    if (allowed > 0) {
      if (std::fwrite(bytes, 1, allowed, file_) != allowed) ok_ = false;
      if (writeBudget > 0) writeBudget -= static_cast<long long>(allowed);
      wroteAny_ = true;
      StartWriteback(allowed);
    }
    if (allowed < n) ok_ = false;
  };
  char block[16384];
  std::size_t used = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (sizeof block - used < 2) {
      putBlock(block, used);
      used = 0;
    }
    std::size_t room = sizeof block - used - 1;  // keeps room for CR LF
    std::size_t n = static_cast<std::size_t>(end - p);
    if (n > room) n = room;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, kLineEnd, n));
    std::size_t run = lineEnd ? static_cast<std::size_t>(lineEnd - p) : n;
    std::memcpy(block + used, p, run);
    used += run;
    p += run;
    if (lineEnd) {
      block[used++] = '\r';
      block[used++] = '\n';
      ++p;
    }
  }
  putBlock(block, used);
}

bool CanReplace(std::string_view path) {
  std::string ignored;
  return !path.empty() && CheckReplaceable(path, ignored);
}

bool TextWriter::Finish() {
  if (!file_) return false;
  // Only a file that received characters ends with the end byte.
  if (wroteAny_) PutByte(kEndOfFileByte);
  bool good = ok_;
  if (std::fflush(file_) != 0) good = false;
  if (std::fclose(file_) != 0) good = false;
  file_ = nullptr;
  ok_ = false;
  if (!good) {
    replacement_.Abandon();
    return false;
  }
  std::string error;
  return replacement_.Finish(error);
}

bool TextWriter::Publish() {
  if (!replacement_.IsFinished()) return false;
  // Only a regular file is replaced (see CanReplace); the replacement
  // checks again at the moment of the rename.
  std::string error;
  return replacement_.Publish(error);
}

bool TextWriter::Commit() { return Finish() && Publish(); }

void TextWriter::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  ok_ = false;
  replacement_.Abandon();
}

}  // namespace zr
