#pragma once
// Numbers as the program's own vector files (PDF, SVG) write them: quick to format, never in the
// exponent form neither reads, coordinates on the grid of 1/256 unit Cairo's paths keep.
#include <string>

// A coordinate of a page to 1/256 of its unit, six decimals at most without trailing zeros.
void odAppendCoord(std::string& s, double v);
// A matrix entry or another real whose size is not a page's: six significant digits at least.
void odAppendReal(std::string& s, double v);
void odAppendInt(std::string& s, long long v);
// v as `digits` upper-case hexadecimal digits.
void odAppendHex(std::string& s, unsigned v, int digits);
