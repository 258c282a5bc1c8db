#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::dwg {

// Decompresses a 2004-style LZ77 stream into `out` (whose size is the expected decompressed size).
// Returns false when the stream is malformed (a reference before the start, reading past the
// input); the output is then only partly filled. Never writes outside `out`.
bool dwgDecompress2004(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out);
// The same into `outSize` bytes at `out` (a page's place inside its section).
bool dwgDecompress2004(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// The same for the 2007 LZ77 variant with its permuted literal runs.
bool dwgDecompress2007(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out);
// The same into at most `outSize` bytes at `out`, for streams whose unpacked size is not known:
// `produced` (when given) is set to the number of bytes written. Also false when the stream stops where
// no instruction sequence can end (a literal run announced and missing).
bool dwgDecompress2007(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced);

// The order in which the 2007 variant stores a literal remainder of r < 32 bytes: output byte i is
// the run's byte order[i] (writers apply the inverse).
const uint8_t* dwgLiteralOrder2007(size_t r);

// De-interleaves `codewords` Reed-Solomon codewords of 255 bytes each, keeping the first
// `dataBytes` bytes of each (239 for system pages, 251 for data pages). Parity is not checked.
std::vector<uint8_t> dwgDeinterleave(const uint8_t* in, size_t codewords, size_t dataBytes);

}  // namespace kit::dwg
