// Language texts: every sentence the user reads is looked up here by key.
#ifndef ZOOMREEL_LANG_LANGUAGE_H
#define ZOOMREEL_LANG_LANGUAGE_H

#include <cstddef>
#include <string_view>

#include "textio/text.h"

namespace zr {

inline constexpr const char* kTextNotFound = "Text not found";

// Room of the language table: how many texts, and the bytes of the store
// the program loads them into (each text and its NUL). Both leave the
// shipped file plenty of room to grow.
inline constexpr std::size_t kMaxLanguageTexts = 250;
inline constexpr std::size_t kLanguageStoreSize = 40000;

// Reads the language file into the table and a text store of storeSize
// bytes. A file that cannot be opened or used as a whole makes the orderly
// stop, with one line on standard error: the file, the line and what is
// wrong. A second call replaces the texts of the first.
void LoadLanguage(std::string_view fileName, std::size_t storeSize);

// Passes the characters of the key's text, in order, to writeChar (no NUL);
// an unknown key passes "Text not found".
using CharWriter = void (*)(char);
void WriteLangText(std::string_view key, CharWriter writeChar);

// Copies the key's text (or "Text not found") into dest, cut at its capacity.
void GetLangText(std::string_view key, char* dest, std::size_t capacity);
template <std::size_t N>
void GetLangText(std::string_view key, Text<N>& dest) {
  GetLangText(key, dest.data, N);
}

// The key's text as a view into the store, or "Text not found".
std::string_view LangText(std::string_view key);

// TRUE when the key is in the table.
bool HasLangText(std::string_view key);

}  // namespace zr

#endif  // ZOOMREEL_LANG_LANGUAGE_H
