/*
 * Checks the byte blocks built into the broker against the length and digest recorded with them.
 * Compressed payloads go through DecompressEmbeddedPayload, which inflates under a size limit and
 * then compares the inflated bytes; the worker is stored uncompressed and compared directly by
 * VerifyEmbeddedWorker. Both share the strict number and hex parsers, so a malformed expected
 * value is refused just like a mismatch. Digests are compared as raw bytes, and the hex form is
 * for text.
 */
#include "broker/Payloads.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/system/Descriptors.h"

namespace np::broker {

using sys::TResult;
using sys::TStatus;

std::string Sha256(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data, size, digest, &len, EVP_sha256(), nullptr);
    // The length is passed explicitly because a digest may contain zero bytes, which would cut a C
    // string short.
    return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string HexLower(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type matters: a negative char would give a negative table index. Byte 0xaf has
    // the halves 10 and 15 and becomes "af".
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

namespace {

int HexNibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Accepts both letter cases: "1F" gives 1 * 16 + 15 = 31. Empty text decodes successfully to no
// bytes, so callers must also check the size. After a failure the output may hold a partial
// result.
bool DecodeHex(const std::string& text, std::string& out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexNibble(text[i]);
        int lo = HexNibble(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// A signed 64-bit decimal with an optional sign, nothing else around it.
bool ParseSigned64(const std::string& text, long long& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    // std::from_chars takes a minus but no plus, so the plus is skipped by hand. The second sign
    // check stops "+-5" from being read as -5.
    if (b != e && *b == '+') {
        ++b;
        if (b != e && (*b == '-' || *b == '+')) {
            return false;
        }
    }
    if (b == e) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(b, e, value, 10);
    // Overflow shows up in ec, and trailing characters such as in "12x" leave ptr short of the
    // end; both are refused.
    return ec == std::errc() && ptr == e;
}

// Checks the fixed part of a gzip member header; the rest is left to the inflater.
std::string GzipHeaderError(const std::uint8_t* data, std::size_t size) {
    // The fixed part of a gzip header is 10 bytes: two identification bytes, the method (8 is
    // deflate), flags, a four-byte time and two more bytes.
    if (size < 10) {
        return "unexpected EOF";
    }
    if (data[0] != 0x1f || data[1] != 0x8b || data[2] != 8) {
        return "gzip: invalid header";
    }
    return {};
}

}  // namespace

TResult<std::string> DecompressEmbeddedPayload(const std::string& name, const std::uint8_t* data,
                                               std::size_t size, std::size_t cap,
                                               const std::string& expectedLength,
                                               const std::string& expectedSha256) {
    using R = TResult<std::string>;
    if (size == 0 || data == nullptr) {
        return R::Fail("embedded " + name + " is empty");
    }
    if (std::string err = GzipHeaderError(data, size); !err.empty()) {
        return R::Fail("open embedded " + name + ": " + err);
    }
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper, and it then checks the
    // trailer's checksum and length as well.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        return R::Fail("open embedded " + name + ": " + (zs.msg ? zs.msg : "zlib initialisation failed"));
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::string out;
    // One byte above the cap is enough to tell "exactly full" from "too large" without inflating
    // the rest.
    const size_t limit = cap + 1;
    char buffer[16384];
    std::string readError;
    while (out.size() < limit) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        // With a cap of 262144 the limit is 262145: sixteen full buffers fit, and a seventeenth
        // round has room for 1 byte.
        size_t room = std::min(sizeof buffer, limit - out.size());
        zs.avail_out = static_cast<uInt>(room);
        int rc = inflate(&zs, Z_NO_FLUSH);
        // Appended before the return code is looked at, since the call that ends the stream can
        // also deliver the last bytes.
        out.append(buffer, room - zs.avail_out);
        if (rc == Z_STREAM_END) {
            break;
        }
        // No progress with no input left means that the stream was cut off.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            readError = "unexpected EOF";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            readError = zs.msg ? zs.msg : "corrupt stream";
            break;
        }
    }
    // Called before the errors are examined, so the inflater's memory is released on the failure
    // paths too.
    int endRc = inflateEnd(&zs);
    if (!readError.empty()) {
        return R::Fail("decompress embedded " + name + ": " + readError);
    }
    if (endRc != Z_OK) {
        return R::Fail("finish embedded " + name + ": inflate state was inconsistent");
    }
    if (out.size() > cap) {
        return R::Fail("embedded " + name + " exceeds the fixed size limit");
    }
    if (out.empty()) {
        return R::Fail("embedded " + name + " decompressed to an empty payload");
    }
    long long length = 0;
    // The sign is tested before the cast; otherwise a negative length would turn into a huge
    // unsigned one.
    if (!ParseSigned64(expectedLength, length) || length <= 0 ||
        static_cast<unsigned long long>(length) > cap) {
        return R::Fail("embedded " + name + " has an invalid signed length");
    }
    if (static_cast<unsigned long long>(length) != out.size()) {
        return R::Fail("embedded " + name + " does not match its signed length");
    }
    std::string digest;
    // A digest is 64 hex digits, so the decoded size must be 32; this also catches an empty value.
    if (!DecodeHex(expectedSha256, digest) || digest.size() != 32) {
        return R::Fail("embedded " + name + " has an invalid signed SHA-256");
    }
    if (Sha256(out.data(), out.size()) != digest) {
        return R::Fail("embedded " + name + " does not match its signed SHA-256");
    }
    return R::Of(std::move(out));
}

TStatus VerifyEmbeddedWorker(const TEmbeddedPayload& worker) {
    if (worker.size == 0 || worker.data == nullptr) {
        return {"embedded worker is empty"};
    }
    long long length = 0;
    // A null pointer is replaced first, because building a std::string from null is undefined. No
    // cap applies here, as nothing is inflated.
    if (!ParseSigned64(worker.expectedLength ? worker.expectedLength : "", length) || length <= 0 ||
        static_cast<unsigned long long>(length) != worker.size) {
        return {"embedded worker does not match its signed length"};
    }
    std::string digest;
    if (!DecodeHex(worker.expectedSha256 ? worker.expectedSha256 : "", digest) || digest.size() != 32 ||
        Sha256(worker.data, worker.size) != digest) {
        return {"embedded worker does not match its signed SHA-256"};
    }
    return {};
}

TExitResult ExportEmbeddedServiceWorker(const TEmbeddedPayload& worker, int fd) {
    if (worker.size == 0 || worker.data == nullptr) {
        return {2, "embedded service worker is empty"};
    }
    // Only bytes that are exactly the build's worker ever leave the broker.
    if (TStatus st = VerifyEmbeddedWorker(worker); !st.Ok()) {
        return {2, st.error};
    }
    // If this fails midway, some bytes may already have reached the descriptor, so a reader must
    // go by the exit code.
    if (TStatus st = sys::WriteFully(fd, worker.data, worker.size); !st.Ok()) {
        return {2, "export embedded service worker: " + st.error};
    }
    return {0, {}};
}

}  // namespace np::broker
