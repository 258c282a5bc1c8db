// MD5 digests (RFC 1321) of buffers, whole files and sampled files. Sampled digests identify large
// drawings quickly: at most sampleSize / 32 KiB blocks spread over the file are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MD5_CTX {
public:
    MD5_CTX();
    virtual ~MD5_CTX() = default;

    void Reset();

    std::uint32_t state[4];
    std::uint32_t count[2];
    std::uint8_t buffer[64];
    std::uint8_t padding[64];
};

void Md5Update(MD5_CTX& ctx, const void* bytes, size_t count);
// Writes the digest and resets the context for reuse.
void Md5Final(MD5_CTX& ctx, std::uint8_t digest[16]);

std::string Md5ToHex(const std::uint8_t digest[16]);
std::string GetDataMd5Hex(const void* bytes, size_t count);
bool GetFileMd5(const std::wstring& path, std::uint8_t digest[16]);
std::string GetFileMd5Hex(const std::wstring& path);
bool GetFileSampledMd5(const std::wstring& path, std::uint64_t sampleSize, std::uint8_t digest[16],
                       std::uint64_t* fileSize);
std::string GetFileSampledMd5Hex(const std::wstring& path, std::uint64_t sampleSize);
