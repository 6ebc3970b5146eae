// The one way every file the programs write is put in place: the new
// contents go to a temporary file beside the target, created exclusively
// (never through a name someone could have planted a link at), are flushed
// to the disk and only then renamed over the target. A reader thus sees the
// old file or the whole new one, and a failed or interrupted write leaves
// the target as it was.
//
// Only a regular file is ever replaced: a rename over a device, a pipe or a
// folder of that name would put the new file in its place (run as root, over
// /dev/null itself). Symbolic links are followed for that question; the link
// itself is what the rename replaces.
//
// Every temporary file that exists is recorded in one process-wide registry
// until it is renamed or removed, so that an end of the program (the end
// actions, a signal handler) can remove it. Its name carries the process and
// the machine, so that a later run can tell the temporaries of processes
// that are gone from those still being written.
#ifndef ZOOMREEL_TEXTIO_REPLACE_FILE_H
#define ZOOMREEL_TEXTIO_REPLACE_FILE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zr {

// How the new file is made.
struct ReplaceOptions {
  unsigned mode = 0666;    // permission bits of the new file
  bool applyUmask = true;  // the process's umask takes bits away, as open does
  // The temporary's name ends in this (for a program that writes it and
  // looks at the extension); at most 16 characters.
  std::string_view suffix;
};

// TRUE when path may be replaced: nothing stands there, or a regular file
// (a link is followed). FALSE with "path: is not a regular file" (a device,
// a pipe, a socket) or "path: is a folder, not a regular file".
bool CheckReplaceable(std::string_view path, std::string& error);

// One replacement in progress. Begin creates the temporary file; the caller
// writes it through Descriptor() (or by its path, for a child program); then
// Finish flushes and closes it, and Publish renames it over the target.
// Every way out that does not publish removes the temporary file.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // abandons an unpublished file
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file beside target, exclusively, registered for
  // removal. The target is not looked at yet (Publish refuses what cannot be
  // replaced; call CheckReplaceable first to refuse before writing). FALSE
  // with "target: reason" when it cannot be created; nothing is left.
  bool Begin(std::string_view target, std::string& error,
             const ReplaceOptions& options = {});
  // The open temporary file; -1 when none is open.
  int Descriptor() const { return fd_; }
  // The temporary file's path; empty when there is none.
  const std::string& TemporaryPath() const { return temporary_; }
  // Writes all the bytes at the descriptor's position. FALSE with
  // "target: reason" when the system refuses (the file is then abandoned).
  bool Write(std::string_view bytes, std::string& error);
  // Flushes the temporary file to the disk and closes it; it stays beside
  // the target, still registered, until Publish or Abandon. FALSE with
  // "target: reason" when that fails; the temporary file is then removed.
  bool Finish(std::string& error);
  // Renames the finished file over the target. FALSE with "target: reason"
  // when it was not finished, the target is not replaceable
  // (CheckReplaceable) or the rename fails; the target is then unchanged and
  // the temporary file removed.
  bool Publish(std::string& error);
  // Finish and Publish in one.
  bool Commit(std::string& error);
  // Removes the temporary file, open or finished; the target stays as it was.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsFinished() const { return finished_; }

 private:
  void Drop();  // removes the temporary file and its registration

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool finished_ = false;
  void* slot_ = nullptr;  // the registry's record of the temporary file
};

// Replaces target with bytes in one step: refuses what CheckReplaceable
// refuses before anything is written, then Begin, Write, Commit. FALSE with
// "target: reason"; the target is then as it was and nothing is left.
bool ReplaceFile(std::string_view target, std::string_view bytes,
                 std::string& error, const ReplaceOptions& options = {});

// Removes every temporary file still being written or waiting to be
// published, in this process. Safe in a signal handler (it only reads atomic
// flags and unlinks names stored in place) and from any thread; it also runs
// as an end action of the program.
void RemoveLiveTemporaries();

// Removes, from folder, the temporary files that processes of this machine
// which no longer run left behind (killed before they could clean up). Files
// of running processes, of other machines and of any other name are left
// alone. Returns how many were removed.
std::size_t RemoveStaleTemporaries(std::string_view folder);

// The process that made the temporary file of this name (a name as Begin
// makes it, without its folder), on this machine; 0 when the name is not
// such a temporary or was made on another machine.
long TemporaryOwner(std::string_view fileName);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_REPLACE_FILE_H
