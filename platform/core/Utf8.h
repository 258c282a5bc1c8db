// UTF-8: the one encoder and decoder of the program. Wide text is UTF-32 here, one wchar_t a code
// point. Decoding is strict: each maximal ill-formed part of a sequence (an overlong form, an
// encoded surrogate, a value past U+10FFFF, a cut or stray byte) becomes one U+FFFD, so nothing
// ill-formed gets into wide text and a broken byte still shows where it was. Encoding writes what
// is not a Unicode scalar value as U+FFFD, and joins a UTF-16 surrogate pair that reached wide text
// unit by unit into its one code point. Nothing here allocates except the string appends, so the
// single-step calls may also run where allocation is not allowed (a crash handler).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace np {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsUnicodeScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The length of the sequence a lead byte starts, as well-formed text would have it; 1 for ASCII and
// for bytes that cannot start a sequence.
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
    return lead >= 0xC2 && lead <= 0xDF   ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 1;
}

// Appends one code point; one that is not a scalar value goes out as U+FFFD and the answer is false.
bool AppendUtf8(std::string& out, char32_t c);

// Decodes the code point at `pos` (which must lie inside `text`) and moves `pos` past it. An
// ill-formed part gives U+FFFD, moves past that part only, and sets *wellFormed to false.
char32_t NextUtf8(std::string_view text, std::size_t& pos, bool* wellFormed = nullptr);

// What the encoder does with a surrogate that has no partner.
enum class LoneSurrogates {
    Replace,  // U+FFFD: the output is always well-formed UTF-8
    Keep,     // its own three bytes, for text that is hashed by its bytes and must stay distinct
};

// Whole texts; the answers say whether the input was well formed (nothing had to be replaced or,
// with LoneSurrogates::Keep, kept).
bool AppendUtf8(std::string& out, std::wstring_view text, LoneSurrogates lone = LoneSurrogates::Replace);
bool AppendWideFromUtf8(std::wstring& out, std::string_view bytes);

std::string Utf8FromWide(std::wstring_view text, LoneSurrogates lone = LoneSurrogates::Replace);
std::wstring WideFromUtf8(std::string_view bytes);

}  // namespace np
