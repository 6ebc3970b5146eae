// Code page 437: the glyph of every byte the screen holds.
#ifndef ZOOMREEL_SCREEN_CP437_H
#define ZOOMREEL_SCREEN_CP437_H

namespace zr {

// The Unicode code point that shows the byte's glyph. Every byte has one,
// the control range included (0x1B is an arrow, 0x07 a bullet); 0x00 and
// 0xFF show as blanks.
char32_t Cp437ToUnicode(unsigned char byte);

// The byte whose glyph is the code point, for typed characters. FALSE for
// code points outside the code page and for glyphs of the control range
// (0x00..0x1F, 0x7F), which a keyboard never means as characters.
bool UnicodeToCp437(char32_t codePoint, unsigned char& byte);

// A plain ASCII look-alike of the byte's glyph (0x20..0x7E), for terminals
// that can show nothing else.
char Cp437ToAscii(unsigned char byte);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_CP437_H
