#include "textio/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "textio/halt.h"

namespace zr {
namespace {

constexpr std::string_view kMarker = ".zrtmp-";
constexpr std::size_t kRandomChars = 6;  // mkstemp's XXXXXX
constexpr std::size_t kMaxSuffix = 16;
constexpr std::size_t kMaxHostChars = 16;

// ---- the registry of temporary files
//
// Slots come in blocks that are chained and never freed, so the registry
// has no fixed limit (a whole-file render writes one picture per worker at
// once, and workers may be many) and a signal handler can walk it at any
// moment without meeting freed memory. A slot is claimed by an atomic flag,
// its name is copied in, and only then is it marked live: the handler never
// reads a half-copied name.
constexpr std::size_t kMaxPath = 4096;
constexpr int kSlotsPerBlock = 32;

struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> live{false};
  char path[kMaxPath];
};

struct Block {
  Slot slots[kSlotsPerBlock];
  std::atomic<Block*> next{nullptr};
};

static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<Block*>::is_always_lock_free,
              "the signal handler reads the registry's flags and links");

Block firstBlock;
std::once_flag endActionOnce;

Slot* Register(const std::string& path) {
  if (path.size() >= kMaxPath) return nullptr;
  std::call_once(endActionOnce, [] { AddEndAction(RemoveLiveTemporaries); });
  Block* block = &firstBlock;
  for (;;) {
    for (Slot& slot : block->slots) {
      bool expected = false;
      if (slot.claimed.compare_exchange_strong(expected, true)) {
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.live.store(true);
        return &slot;
      }
    }
    Block* next = block->next.load();
    if (next == nullptr) {
      auto fresh = std::make_unique<Block>();
      if (block->next.compare_exchange_strong(next, fresh.get())) {
        next = fresh.release();
      }
      // Another thread chained a block first: next now names it.
    }
    block = next;
  }
}

void Unregister(void* record) {
  if (record == nullptr) return;
  Slot* slot = static_cast<Slot*>(record);
  slot->live.store(false);
  slot->claimed.store(false);
}

// ---- names

// The machine's name as it goes into temporary names: letters, digits, "."
// and "_" only, at most kMaxHostChars of them.
const std::string& HostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
      std::strcpy(name, "localhost");
    }
    std::string t;
    for (const char* p = name; *p != '\0' && t.size() < kMaxHostChars; ++p) {
      const char c = *p;
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_';
      t += keep ? c : '_';
    }
    return t;
  }();
  return tag;
}

// The process's umask, read without changing it where the system tells it
// (changing it, even for a moment, would affect files other threads make).
mode_t Umask() {
  static const mode_t mask = [] {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
          found = true;
          break;
        }
      }
      std::fclose(f);
      if (found) return static_cast<mode_t>(value);
    }
    const mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return mask;
}

std::string Reason(int errnoValue) { return std::strerror(errnoValue); }

bool WriteBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool RandomChars(std::string_view text) {
  if (text.size() != kRandomChars) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool CheckReplaceable(std::string_view path, std::string& error) {
  const std::string name(path);
  struct stat info;
  if (stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
  error = name + (S_ISDIR(info.st_mode) ? ": is a folder, not a regular file"
                                        : ": is not a regular file");
  return false;
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Begin(std::string_view target, std::string& error,
                            const ReplaceOptions& options) {
  Abandon();
  target_ = std::string(target);
  if (options.suffix.size() > kMaxSuffix) {
    error = target_ + ": " + Reason(ENAMETOOLONG);
    return false;
  }
  // Beside the target, so that the rename stays on one file system and is
  // atomic. mkstemps creates the name with O_EXCL: a link planted at any
  // name is never followed.
  std::string name = target_ + std::string(kMarker) + std::to_string(getpid()) +
                     "-" + HostTag() + "-" + std::string(kRandomChars, 'X') +
                     std::string(options.suffix);
  if (name.size() >= kMaxPath) {
    error = target_ + ": " + Reason(ENAMETOOLONG);
    return false;
  }
  const int fd = mkostemps(name.data(), static_cast<int>(options.suffix.size()),
                           O_CLOEXEC);
  if (fd < 0) {
    error = target_ + ": " + Reason(errno);
    return false;
  }
  // Recorded at once: a signal in the few instructions before leaves a file
  // that the next run's clean-up of stale temporaries removes.
  Slot* slot = Register(name);
  const mode_t mode =
      static_cast<mode_t>(options.mode) &
      (options.applyUmask ? ~Umask() : static_cast<mode_t>(07777));
  if (fchmod(fd, mode) != 0) {
    error = target_ + ": " + Reason(errno);
    close(fd);
    unlink(name.c_str());
    Unregister(slot);
    return false;
  }
  temporary_ = name;
  fd_ = fd;
  slot_ = slot;
  finished_ = false;
  return true;
}

bool FileReplacement::Write(std::string_view bytes, std::string& error) {
  if (fd_ < 0) {
    error = target_ + ": " + Reason(EBADF);
    return false;
  }
  if (!WriteBytes(fd_, bytes)) {
    error = target_ + ": " + Reason(errno);
    Abandon();
    return false;
  }
  return true;
}

bool FileReplacement::Finish(std::string& error) {
  if (fd_ < 0) {
    error = target_ + ": " + Reason(EBADF);
    return false;
  }
  bool good = fsync(fd_) == 0;
  int failure = good ? 0 : errno;
  if (close(fd_) != 0 && good) {
    good = false;
    failure = errno;
  }
  fd_ = -1;
  if (!good) {
    error = target_ + ": " + Reason(failure);
    Drop();
    return false;
  }
  finished_ = true;
  return true;
}

bool FileReplacement::Publish(std::string& error) {
  if (!finished_) {
    error = target_ + ": " + Reason(EBADF);
    if (fd_ >= 0) Abandon();
    return false;
  }
  finished_ = false;
  if (!CheckReplaceable(target_, error)) {
    Drop();
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = target_ + ": " + Reason(errno);
    Drop();
    return false;
  }
  Unregister(slot_);
  slot_ = nullptr;
  temporary_.clear();
  return true;
}

bool FileReplacement::Commit(std::string& error) {
  return Finish(error) && Publish(error);
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  } else if (!finished_) {
    return;
  }
  finished_ = false;
  Drop();
}

void FileReplacement::Drop() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  Unregister(slot_);
  slot_ = nullptr;
  temporary_.clear();
}

bool ReplaceFile(std::string_view target, std::string_view bytes,
                 std::string& error, const ReplaceOptions& options) {
  if (!CheckReplaceable(target, error)) return false;
  FileReplacement file;
  return file.Begin(target, error, options) && file.Write(bytes, error) &&
         file.Commit(error);
}

void RemoveLiveTemporaries() {
  for (Block* block = &firstBlock; block != nullptr;
       block = block->next.load()) {
    for (Slot& slot : block->slots) {
      if (slot.live.load()) unlink(slot.path);
    }
  }
}

long TemporaryOwner(std::string_view fileName) {
  const std::size_t marker = fileName.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return 0;
  std::string_view rest = fileName.substr(marker + kMarker.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash > 9) return 0;
  const std::string_view pid = rest.substr(0, dash);
  if (!AllDigits(pid)) return 0;
  rest.remove_prefix(dash + 1);
  const std::string& host = HostTag();
  if (rest.size() <= host.size() || !rest.starts_with(host) ||
      rest[host.size()] != '-') {
    return 0;
  }
  rest.remove_prefix(host.size() + 1);
  if (rest.size() < kRandomChars ||
      !RandomChars(rest.substr(0, kRandomChars)) ||
      rest.size() - kRandomChars > kMaxSuffix ||
      rest.find('/') != std::string_view::npos) {
    return 0;
  }
  return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

std::size_t RemoveStaleTemporaries(std::string_view folder) {
  const std::string dir =
      folder.empty() ? std::string(".") : std::string(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), &closedir);
  if (!listing) return 0;
  std::size_t removed = 0;
  while (const dirent* item = readdir(listing.get())) {
    const std::string_view name = item->d_name;
    const long owner = TemporaryOwner(name);
    if (owner <= 0 || owner == static_cast<long>(getpid())) continue;
    // A process that is gone cannot be signalled: ESRCH. Any other answer
    // (it runs, or belongs to someone else) leaves the file alone.
    if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    const std::string path = dir + "/" + std::string(name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace zr
