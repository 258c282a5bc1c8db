// The working parts the broker carries inside its executable, and the checks they pass before
// anything uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/SysResult.h"

namespace np::broker {

// One read-only byte block of the program image with the length (decimal text) and SHA-256
// (hex text) that the build computed from the payload's content.
struct TEmbeddedPayload {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const char* expectedLength = "";
    const char* expectedSha256 = "";
};

struct TEmbeddedPayloads {
    TEmbeddedPayload config;  // gzip stream of the cleanup configuration JSON
    TEmbeddedPayload script;  // gzip stream of the Windows cleanup script
    TEmbeddedPayload worker;  // the worker executable, stored as it is
};

constexpr const char* kConfigPayloadName = "malware cleanup configuration";
constexpr const char* kScriptPayloadName = "Windows cleanup script";
constexpr std::size_t kConfigPayloadCap = 256 * 1024;
constexpr std::size_t kScriptPayloadCap = 2 * 1024 * 1024;

// Inflates a gzip payload through a limit of cap + 1 bytes and checks it against its expected
// length and digest; returns the bytes or the first failed check.
sys::TResult<std::string> DecompressEmbeddedPayload(const std::string& name, const std::uint8_t* data,
                                                    std::size_t size, std::size_t cap,
                                                    const std::string& expectedLength,
                                                    const std::string& expectedSha256);

// The same checks for the stored-as-is worker: not empty, and exactly the bytes the build put
// in (its length and digest are compared with the build's values).
sys::TStatus VerifyEmbeddedWorker(const TEmbeddedPayload& worker);

// Writes the worker's bytes, and nothing else, to `fd`. Returns the exit code (0 or 2).
struct TExitResult {
    std::uint32_t code = 0;
    std::string error;
};
TExitResult ExportEmbeddedServiceWorker(const TEmbeddedPayload& worker, int fd);

// SHA-256 of a byte block, as 32 raw bytes.
std::string Sha256(const void* data, std::size_t size);
std::string HexLower(const std::string& bytes);

}  // namespace np::broker
