// Fixed-capacity text values: the one text type of the program.
//
// A Text<N> holds at most N bytes. Its value ends at the first NUL or, when
// no NUL occurs, at the capacity. Every operation that stores into it cuts the
// result silently at the capacity; a shorter result is followed by a NUL.
// Bytes are stored as they come (code page 437 on the screen); nothing is
// interpreted.
#ifndef ZOOMREEL_TEXTIO_TEXT_H
#define ZOOMREEL_TEXTIO_TEXT_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zr {

// Inside the program a line ends with this one character. Reading a text file
// yields it for CR LF, lone CR and lone LF; writing turns it into CR LF.
// The keyboard delivers Enter as the same character.
inline constexpr char kLineEnd = 0x1E;
// The same line end as a text, for the writers that take texts.
inline constexpr std::string_view kLineEndText(&kLineEnd, 1);

template <std::size_t N>
struct Text {
  static_assert(N > 0, "a text needs room for at least one character");
  static constexpr std::size_t kCapacity = N;

  char data[N] = {};

  Text() = default;
  Text(std::string_view s) { Assign(s); }  // NOLINT: implicit by design
  Text(const char* s) { Assign(s); }        // NOLINT: implicit by design

  template <std::size_t M>
  Text(const Text<M>& other) {  // NOLINT: implicit by design
    Assign(other.View());
  }

  static constexpr std::size_t Capacity() { return N; }

  // Index of the first NUL, or the capacity when there is none.
  std::size_t Length() const {
    const void* nul = std::memchr(data, 0, N);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data)
               : N;
  }
  bool Empty() const { return data[0] == 0; }
  std::string_view View() const { return std::string_view(data, Length()); }
  std::string Str() const { return std::string(View()); }

  // Character i of the value, or NUL at and past its end.
  char At(std::size_t i) const {
    return i < N && i < Length() ? data[i] : '\0';
  }

  void Clear() { std::memset(data, 0, N); }

  // value := s, cut at the capacity.
  void Assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    // s may point into this very value, never before its start, so a
    // forward copy is safe.
    for (std::size_t i = 0; i < n; ++i) data[i] = s[i];
    if (n < N) std::memset(data + n, 0, N - n);
  }
  void Assign(const char* s) { Assign(std::string_view(s ? s : "")); }

  // value := value + s, cut at the capacity.
  void Append(std::string_view s) { Insert(Length(), s); }
  void Append(char c) { Insert(Length(), std::string_view(&c, 1)); }

  // Inserts s at pos; a pos past the end appends. When the result does not
  // fit, the old tail is dropped first, then s itself is cut.
  void Insert(std::size_t pos, std::string_view s) {
    std::size_t len = Length();
    if (pos > len) pos = len;
    // Built aside first: s may point into this very value.
    char result[N];
    std::size_t n = 0;
    for (std::size_t i = 0; i < pos; ++i) result[n++] = data[i];
    for (std::size_t i = 0; i < s.size() && n < N; ++i) result[n++] = s[i];
    for (std::size_t i = pos; i < len && n < N; ++i) result[n++] = data[i];
    std::memcpy(data, result, n);
    if (n < N) std::memset(data + n, 0, N - n);
  }
  void Insert(std::size_t pos, char c) { Insert(pos, std::string_view(&c, 1)); }

  // Deletes count characters from pos. A pos at or past the end changes
  // nothing; a count beyond the end cuts the value at pos.
  void Delete(std::size_t pos, std::size_t count) {
    std::size_t len = Length();
    if (pos >= len) return;
    if (count > len - pos) count = len - pos;
    std::memmove(data + pos, data + pos + count, len - pos - count);
    std::memset(data + len - count, 0, N - (len - count));
  }

  template <std::size_t M>
  Text& operator=(const Text<M>& other) {
    Assign(other.View());
    return *this;
  }
  Text& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    Assign(s);
    return *this;
  }
};

// Byte-wise, case-sensitive: equal when length and bytes agree.
template <std::size_t N, std::size_t M>
bool operator==(const Text<N>& a, const Text<M>& b) {
  return a.View() == b.View();
}
template <std::size_t N>
bool operator==(const Text<N>& a, std::string_view b) {
  return a.View() == b;
}

// Removes every leading blank (0x20) of the value.
template <std::size_t N>
void StripLeadingBlanks(Text<N>& text) {
  std::size_t n = 0;
  std::size_t len = text.Length();
  while (n < len && text.data[n] == ' ') ++n;
  text.Delete(0, n);
}

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_TEXT_H
