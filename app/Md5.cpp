#include "app/Md5.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/PathHelpers.h"

namespace {

constexpr std::uint32_t kInitState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

void Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<std::uint32_t>(block[i * 4]) |
               (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSines[i] + m[g], kShifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

constexpr std::uint64_t kBlock = 32768;

}  // namespace

MD5_CTX::MD5_CTX() {
    Reset();
}

void MD5_CTX::Reset() {
    std::memcpy(state, kInitState, sizeof(state));
    count[0] = count[1] = 0;
    std::memset(buffer, 0, sizeof(buffer));
    std::memset(padding, 0, sizeof(padding));
    padding[0] = 0x80;
}

void Md5Update(MD5_CTX& ctx, const void* bytes, size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    const std::uint32_t bitsLow = static_cast<std::uint32_t>(count << 3);
    ctx.count[0] += bitsLow;
    if (ctx.count[0] < bitsLow) {
        ++ctx.count[1];
    }
    ctx.count[1] += static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) >> 29);
    const size_t partLen = 64 - index;
    size_t i = 0;
    if (count >= partLen) {
        std::memcpy(&ctx.buffer[index], in, partLen);
        Transform(ctx.state, ctx.buffer);
        for (i = partLen; i + 63 < count; i += 64) {
            Transform(ctx.state, &in[i]);
        }
        index = 0;
    }
    if (count > i) {
        std::memcpy(&ctx.buffer[index], &in[i], count - i);
    }
}

void Md5Final(MD5_CTX& ctx, std::uint8_t digest[16]) {
    std::uint8_t bits[8];
    for (int i = 0; i < 8; ++i) {
        bits[i] = static_cast<std::uint8_t>(ctx.count[i / 4] >> ((i % 4) * 8));
    }
    const size_t index = (ctx.count[0] >> 3) & 0x3F;
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    std::uint8_t pad[64];
    std::memcpy(pad, ctx.padding, sizeof(pad));
    Md5Update(ctx, pad, padLen);
    Md5Update(ctx, bits, 8);
    for (int i = 0; i < 16; ++i) {
        digest[i] = static_cast<std::uint8_t>(ctx.state[i / 4] >> ((i % 4) * 8));
    }
    ctx.Reset();
}

std::string Md5ToHex(const std::uint8_t digest[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string GetDataMd5Hex(const void* bytes, size_t count) {
    if (!bytes || count == 0) {
        return {};
    }
    MD5_CTX ctx;
    Md5Update(ctx, bytes, count);
    std::uint8_t digest[16];
    Md5Final(ctx, digest);
    return Md5ToHex(digest);
}

bool GetFileMd5(const std::wstring& path, std::uint8_t digest[16]) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data) || data.empty()) {
        return false;
    }
    MD5_CTX ctx;
    Md5Update(ctx, data.data(), data.size());
    Md5Final(ctx, digest);
    return true;
}

std::string GetFileMd5Hex(const std::wstring& path) {
    std::uint8_t digest[16];
    return GetFileMd5(path, digest) ? Md5ToHex(digest) : std::string();
}

bool GetFileSampledMd5(const std::wstring& path, std::uint64_t sampleSize, std::uint8_t digest[16],
                       std::uint64_t* fileSize) {
    // Only a regular file is opened: opening a pipe or a device named like a drawing waits for a
    // writer that never comes, and this runs on the UI thread when a drawing is opened.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(ToNativePath(path)), error)) {
        return false;
    }
    std::ifstream in(ToNativePath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    if (fileSize) {
        *fileSize = size;
    }
    const std::uint64_t blocks = size > kBlock ? size / kBlock : 1;
    const std::uint64_t samples = sampleSize > kBlock ? sampleSize / kBlock : 1;
    const std::uint64_t skip = blocks < samples ? 0 : blocks / samples - 1;
    const std::uint64_t readLength = size > kBlock ? kBlock : size;
    // The forward move is a signed 32-bit distance: the sampled hashes the program has stored were
    // taken that way, so a skip of 2 GiB or more wraps here as it did there.
    const std::int64_t move = static_cast<std::int32_t>(static_cast<std::uint32_t>(skip * kBlock));
    std::vector<char> buffer(kBlock);
    MD5_CTX ctx;
    bool any = false;
    for (std::uint64_t i = 0; i <= blocks;) {
        in.read(buffer.data(), static_cast<std::streamsize>(readLength));
        const std::streamsize got = in.gcount();
        if (got <= 0) {
            break;
        }
        any = true;
        Md5Update(ctx, buffer.data(), static_cast<size_t>(got));
        if (skip > 0) {
            in.clear();
            in.seekg(move, std::ios::cur);
        }
        if (++i == samples) {
            break;
        }
    }
    if (!any) {
        return false;
    }
    Md5Final(ctx, digest);
    return true;
}

std::string GetFileSampledMd5Hex(const std::wstring& path, std::uint64_t sampleSize) {
    std::uint8_t digest[16];
    return GetFileSampledMd5(path, sampleSize, digest, nullptr) ? Md5ToHex(digest) : std::string();
}
