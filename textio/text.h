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
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zr {

// TRUE when a and b differ at most in the case of the letters A to Z, as
// FRACTINT and DOS compare names (type names, formula names, entry names).
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Inside the program a line ends with this one character. Reading a text file
// yields it for CR LF, lone CR and lone LF; writing turns it into CR LF.
// The keyboard delivers Enter as the same character.
inline constexpr char kLineEnd = 0x1E;
// The same line end as a text, for the writers that take texts.
inline constexpr std::string_view kLineEndText(&kLineEnd, 1);

// The editing of every fixed-capacity text: a view of a character array of
// `capacity` bytes. Text<N> owns such an array; a table that lists texts of
// different capacities (the settings lines) holds spans of them.
struct TextSpan {
  char* data;
  std::size_t capacity;

  // Index of the first NUL, or the capacity when there is none.
  std::size_t Length() const {
    const void* nul = std::memchr(data, 0, capacity);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data)
               : capacity;
  }
  bool Empty() const { return capacity == 0 || data[0] == 0; }
  std::string_view View() const { return std::string_view(data, Length()); }

  void Clear() { std::memset(data, 0, capacity); }

  // value := s, cut at the capacity.
  void Assign(std::string_view s) {
    std::size_t n = s.size() < capacity ? s.size() : capacity;
    // s may point into this very value, never before its start, so a
    // forward copy is safe.
    for (std::size_t i = 0; i < n; ++i) data[i] = s[i];
    if (n < capacity) std::memset(data + n, 0, capacity - n);
  }

  // Inserts s at pos; a pos past the end appends. When the result does not
  // fit, the old tail is dropped first, then s itself is cut.
  void Insert(std::size_t pos, std::string_view s) {
    const std::size_t len = Length();
    if (pos > len) pos = len;
    std::string copy;
    const auto from = reinterpret_cast<std::uintptr_t>(s.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (from >= begin && from < begin + capacity) {
      copy.assign(s);  // s points into this very value
      s = copy;
    }
    const std::size_t inserted =
        s.size() < capacity - pos ? s.size() : capacity - pos;
    std::size_t kept = len - pos;
    if (kept > capacity - pos - inserted) kept = capacity - pos - inserted;
    std::memmove(data + pos + inserted, data + pos, kept);
    if (inserted > 0) std::memcpy(data + pos, s.data(), inserted);
    const std::size_t end = pos + inserted + kept;
    if (end < capacity) std::memset(data + end, 0, capacity - end);
  }
  void Insert(std::size_t pos, char c) { Insert(pos, std::string_view(&c, 1)); }

  // Deletes count characters from pos. A pos at or past the end changes
  // nothing; a count beyond the end cuts the value at pos.
  void Delete(std::size_t pos, std::size_t count = 1) {
    const std::size_t len = Length();
    if (pos >= len) return;
    if (count > len - pos) count = len - pos;
    std::memmove(data + pos, data + pos + count, len - pos - count);
    std::memset(data + len - count, 0, capacity - (len - count));
  }
};

template <std::size_t N>
struct Text {
  static_assert(N > 0, "a text needs room for at least one character");
  static constexpr std::size_t kCapacity = N;

  char data[N] = {};

  Text() = default;
  Text(std::string_view s) { Assign(s); }  // NOLINT: implicit by design
  Text(const char* s) { Assign(s); }       // NOLINT: implicit by design

  template <std::size_t M>
  Text(const Text<M>& other) {  // NOLINT: implicit by design
    Assign(other.View());
  }

  static constexpr std::size_t Capacity() { return N; }

  TextSpan Span() { return TextSpan{data, N}; }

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

  void Clear() { Span().Clear(); }

  // The editing operations are those of TextSpan.
  void Assign(std::string_view s) { Span().Assign(s); }
  void Assign(const char* s) { Assign(std::string_view(s ? s : "")); }
  void Append(std::string_view s) { Insert(Length(), s); }
  void Append(char c) { Insert(Length(), std::string_view(&c, 1)); }
  void Insert(std::size_t pos, std::string_view s) { Span().Insert(pos, s); }
  void Insert(std::size_t pos, char c) { Insert(pos, std::string_view(&c, 1)); }
  void Delete(std::size_t pos, std::size_t count) { Span().Delete(pos, count); }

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
