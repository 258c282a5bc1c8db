#include "online/ArchiveCheck.h"

#include <json/value.h>
#include <openssl/evp.h>

#include <fstream>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"
#include "online/ArchiveReader.h"
#include "online/SevenZipExtract.h"
#include "platform/core/Path.h"

namespace {

// The maker's archive-signing key; a deployment may name another one in the setting.
constexpr char kBuiltInArchiveKey[] = "SdkXoLCvRbV01tHwjq7c9LpCVlq+kB8xOutAI6ap69Y=";
constexpr std::size_t kSignatureFileLimit = 16384;

bool IsLowerHex(const std::string& text, std::size_t length) {
    if (text.size() != length) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Strict Base64: only the canonical text of exactly `bytes` bytes is accepted.
bool DecodeBase64Exact(const std::string& text, std::size_t bytes, std::vector<unsigned char>& out) {
    const std::size_t expectedLength = 4 * ((bytes + 2) / 3);
    if (text.size() != expectedLength) {
        return false;
    }
    std::vector<unsigned char> decoded(expectedLength / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) < bytes) {
        return false;
    }
    decoded.resize(bytes);
    // EVP_DecodeBlock ignores stray bits under the padding; re-encoding proves the text canonical.
    std::vector<unsigned char> again(expectedLength + 1);
    EVP_EncodeBlock(again.data(), decoded.data(), static_cast<int>(bytes));
    if (std::string(reinterpret_cast<const char*>(again.data()), expectedLength) != text) {
        return false;
    }
    out = std::move(decoded);
    return true;
}

void RemoveFile(const std::wstring& path) {
    if (!path.empty()) {
        std::error_code error;
        std::filesystem::remove(np::ResolvePath(path), error);
    }
}

}  // namespace

std::string ArchiveSignedText(const TArchiveExpectation& expected) {
    return "NORVOPLANORA-ARCHIVE-V1\n" + expected.subject + "\n" + std::to_string(expected.size) + "\n" +
           expected.sha256 + "\n";
}

bool ReadArchiveExpectation(const Json::Value& object, const std::string& subject,
                            TArchiveExpectation& expected) {
    if (!object.isObject()) {
        return false;
    }
    const Json::Value& size = object["size"];
    const Json::Value& digest = object["sha256"];
    const Json::Value& sign = object["sign"];
    if (!size.isIntegral() || !size.isInt64() || size.asInt64() < 0 || !digest.isString() ||
        !sign.isString()) {
        return false;
    }
    expected.subject = subject;
    expected.size = size.asInt64();
    expected.sha256 = digest.asString();
    expected.signature = sign.asString();
    return true;
}

std::string GetArchiveVerifyKey() {
    const char* value = std::getenv("NP_ARCHIVE_VERIFY_KEY");
    std::vector<unsigned char> key;
    if (value && DecodeBase64Exact(value, 32, key)) {
        return value;
    }
    return kBuiltInArchiveKey;
}

bool VerifyArchiveExpectation(const TArchiveExpectation& expected, const std::string& publicKeyBase64) {
    std::vector<unsigned char> key;
    std::vector<unsigned char> signature;
    if (expected.size < 0 || !IsLowerHex(expected.sha256, 64) || expected.subject.empty() ||
        expected.subject.find('\n') != std::string::npos || !DecodeBase64Exact(publicKeyBase64, 32, key) ||
        !DecodeBase64Exact(expected.signature, 64, signature)) {
        return false;
    }
    const std::string message = ArchiveSignedText(expected);
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        pkey && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
        EVP_DigestVerify(ctx, signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

std::string GetFileSha256Hex(const std::wstring& path) {
    std::ifstream in;
    if (!path.empty()) {
        in.open(np::ResolvePath(path), std::ios::binary);
    }
    if (!in.is_open()) {
        return {};
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = in.gcount();
        if (in.bad()) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        ok = EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

EArchiveCheck CheckDownloadedArchive(const std::wstring& path, const TArchiveExpectation& expected) {
    const std::int64_t size = GetFileSizeByPath(path);
    EArchiveCheck result = EArchiveCheck::Ok;
    if (size < 0) {
        result = EArchiveCheck::Missing;
    } else if (size != expected.size) {
        result = EArchiveCheck::WrongSize;
    } else if (GetFileSha256Hex(path) != expected.sha256) {
        result = EArchiveCheck::WrongDigest;
    }
    if (result != EArchiveCheck::Ok) {
        RemoveFile(path);
    }
    return result;
}

std::int32_t ExtractSignedArchive(const std::wstring& archivePath, const std::wstring& signaturePath,
                                  const std::wstring& destFolder) {
    if (archivePath.empty() || signaturePath.empty() || destFolder.empty()) {
        RemoveFile(archivePath);
        RemoveFile(signaturePath);
        return kArchiveUntrusted;
    }
    const std::size_t cut = archivePath.find_last_of(L"\\/");
    const std::string subject =
        WideToUtf8(cut == std::wstring::npos ? archivePath : archivePath.substr(cut + 1));
    std::string text;
    Json::Value root;
    TArchiveExpectation expected;
    const std::int64_t signatureSize = GetFileSizeByPath(signaturePath);
    const bool trusted = signatureSize > 0 &&
                         signatureSize <= static_cast<std::int64_t>(kSignatureFileLimit) &&
                         ReadFileToString(signaturePath, text) && ParseJsonString(text, root) &&
                         ReadArchiveExpectation(root, subject, expected) &&
                         VerifyArchiveExpectation(expected, GetArchiveVerifyKey()) &&
                         CheckDownloadedArchive(archivePath, expected) == EArchiveCheck::Ok;
    RemoveFile(signaturePath);
    if (!trusted) {
        RemoveFile(archivePath);
        return kArchiveUntrusted;
    }
    const std::int32_t result = Extract7zArchive(archivePath, destFolder);
    RemoveFile(archivePath);
    return result;
}
