#pragma once
// MText contents as RTF, for the rich edit in which the text dialogs show an existing text: paragraphs,
// the fonts of "\f" and "\F" codes with their bold and italic flags, the colours of "\C" and "\c",
// underline and strike-through, and "{...}" groups as RTF groups (a group's codes end with it). Heights,
// widths, tracking, obliquing and stacks' layout are not carried: the editor shows the text at its own
// size, a stack as "a/b".
//
// The RTF is 7-bit text. A character below 256 is written as "\'xx" (lower-case hexadecimal, read in
// code page 1252 as every font is declared with character set 0), any other as "\uN?" with N the
// 16-bit unit in decimal (0-65535), two of them for a character beyond the basic plane. Characters
// 0x80-0x9F that code page 1252 would read as other characters are written as "\uN?" too, except
// 0x82-0x85 (the reinforcing-bar symbols), which the dialogs turn back into their "\U+008x" code text.
// Non-ASCII font names are written with "\uN?" as well.
#include <cstdint>
#include <string>

#include "kit/runtime/OdString.h"

// baseRgb (0x00RRGGBB) is the colour of text without a colour code and of "\C0;" and "\C256;"; with -1
// such text keeps the editor's automatic colour.
std::string odDbMTextToRtf(const OdString& contents, std::int32_t baseRgb = -1);
