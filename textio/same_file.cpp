#include "textio/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zr {
namespace {

// The path a name not yet taken will have: the existing part resolved, the
// rest without "." and "..".
// (weakly_canonical leaves a relative name relative when not even its first
// part exists, so the name is made absolute first.)
std::filesystem::path FuturePath(const std::string& name) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(name, error);
  if (error) path = name;
  const std::filesystem::path resolved =
      std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved.lexically_normal();
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  const std::string first(a);
  const std::string second(b);
  struct stat firstStat {};
  struct stat secondStat {};
  const bool firstExists = ::stat(first.c_str(), &firstStat) == 0;
  const bool secondExists = ::stat(second.c_str(), &secondStat) == 0;
  if (firstExists != secondExists) return false;
  if (firstExists) {
    return firstStat.st_dev == secondStat.st_dev &&
           firstStat.st_ino == secondStat.st_ino;
  }
  return FuturePath(first) == FuturePath(second);
}

}  // namespace zr
