// Whether two file names reach one file, as a program that is about to
// replace one of them needs to know.
#ifndef ZOOMREEL_TEXTIO_SAME_FILE_H
#define ZOOMREEL_TEXTIO_SAME_FILE_H

#include <string_view>

namespace zr {

// TRUE when the two names reach one file. Where both exist: the same device
// and inode, so also through a hard link, a symbolic link, or a spelling the
// file system takes for the same name (another case where it ignores case).
// Where neither exists yet: the same absolute path once the folders on the
// way that exist are resolved (links included) and "." and ".." are gone.
// A name that exists and one that does not are two files; an empty name
// reaches no file.
bool SameFile(std::string_view a, std::string_view b);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_SAME_FILE_H
