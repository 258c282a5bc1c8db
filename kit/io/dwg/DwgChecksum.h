#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::dwg {

// CRC-16 of the DWG sections (reflected polynomial 0xA001, caller-chosen seed, no final XOR).
uint16_t dwgCrc16(const uint8_t* data, size_t size, uint16_t seed = 0xC0C1);

// Standard CRC-32 (the one of zlib) used by the encrypted file header of 2004+ files.
uint32_t dwgCrc32(const uint8_t* data, size_t size, uint32_t start = 0);

// Adler-32 style page checksum of 2004+ pages with a caller-supplied seed.
uint32_t dwgPageChecksum(uint32_t seed, const uint8_t* data, size_t size);

}  // namespace kit::dwg
