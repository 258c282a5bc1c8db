#include "broker/worker/CleanerUpdate.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "broker/Payloads.h"
#include "broker/StrictJson.h"
#include "broker/worker/Base64.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

namespace fs = std::filesystem;
using sys::TResult;
using sys::TStatus;

namespace {

constexpr const char* kStagingFolder = "AppData\\Local\\Brightwing\\Security\\service-update";

bool ParseUnsigned(const std::string& s, unsigned& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool IsLowerHex64(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The executable machine that stands for the PE machine of a rid on this system.
int MachineForRid(const std::string& rid) {
    if (rid == "win-x86") {
        return sys::kMachineX86;
    }
    if (rid == "win-x64") {
        return sys::kMachineX86_64;
    }
    if (rid == "win-arm64") {
        return sys::kMachineArm64;
    }
    return -1;
}

// The executable-format check: the header, and the machine of the manifest's rid.
TStatus CheckExecutable(const std::string& path, const std::string& rid) {
    const auto machine = sys::ExecutableMachine(path);
    if (!machine.Ok()) {
        return {machine.error == "header" ? std::string("cleaner payload has no executable header")
                                          : "cleaner payload cannot be opened: " + machine.error};
    }
    if (machine.value != MachineForRid(rid)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "cleaner payload machine 0x%X does not match ",
                      static_cast<unsigned>(machine.value));
        return {buf + rid};
    }
    return {};
}

// Copies at most `limit` bytes of an open regular file to a new private file.
TStatus CopyLocked(int from, const std::string& to, std::uint64_t limit) {
    std::string error;
    switch (sys::CopyToNewFile(from, to, limit, error)) {
        case sys::ECopyResult::Copied:
            return {};
        case sys::ECopyResult::TooLarge:
            return {"cleaner update source exceeded its fixed size limit while copying"};
        case sys::ECopyResult::Failed:
            break;
    }
    return {"cleaner update copy failed: " + error};
}

std::string ReadAll(const std::string& path) {
    auto all = sys::ReadFileNoFollow(path);
    return all.Ok() ? all.value : std::string();
}

}  // namespace

TResult<TVersion> ParseStrictVersion(const std::string& text) {
    TVersion v;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    unsigned* fields[] = {&v.major, &v.minor, &v.patch};
    if (parts.size() != 3) {
        return TResult<TVersion>::Fail("cleaner version is not strict major.minor.patch");
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& p = parts[i];
        if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            !ParseUnsigned(p, *fields[i])) {
            return TResult<TVersion>::Fail("cleaner version is not strict major.minor.patch");
        }
        if (p.size() > 1 && p[0] == '0') {
            return TResult<TVersion>::Fail("cleaner version is not canonical major.minor.patch");
        }
    }
    return TResult<TVersion>::Of(v);
}

TResult<TCleanerManifest> ParseCleanerManifest(const std::string& bytes, const std::string& runningRid) {
    using R = TResult<TCleanerManifest>;
    std::size_t pos = 0;
    TJsonValue root;
    if (!ParseJsonValue(bytes, pos, root).empty() || root.type != TJsonValue::EType::Object) {
        return R::Fail("cleaner manifest root is not an object");
    }
    SkipJsonSpace(bytes, pos);
    if (pos != bytes.size()) {
        return R::Fail("cleaner manifest root is not an object");
    }
    static const std::set<std::string> kKnown = {"schema", "domain",  "kind", "keyId", "brand",
                                                 "rid",    "version", "size", "sha256"};
    std::set<std::string> seen;
    for (const auto& [key, value] : root.members) {
        if (!seen.insert(key).second) {
            return R::Fail("cleaner manifest contains duplicate property " + key);
        }
        if (!kKnown.count(key)) {
            return R::Fail("cleaner manifest contains unsupported property " + key);
        }
    }
    auto member = [&](const char* name) -> const TJsonValue* {
        for (const auto& [key, value] : root.members) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    };
    auto text = [&](const char* name) -> std::string {
        const TJsonValue* v = member(name);
        return v && v->type == TJsonValue::EType::String ? v->text : std::string("\x01");
    };
    std::int64_t schema = 0;
    std::int64_t size = 0;
    const TJsonValue* schemaValue = member("schema");
    const TJsonValue* sizeValue = member("size");
    const bool identityOk = schemaValue && JsonWholeNumber(*schemaValue, schema) && schema == 1 &&
                            text("domain") == kCleanerDomain &&
                            text("kind") == "brightwing-windows-cleaner" && text("keyId") == "k1" &&
                            text("brand") == "brightwing" && text("rid") == runningRid && member("version") &&
                            member("version")->type == TJsonValue::EType::String && sizeValue &&
                            JsonWholeNumber(*sizeValue, size) && size >= 1 &&
                            static_cast<std::uint64_t>(size) <= kCleanerExecutableLimit;
    if (!identityOk) {
        return R::Fail("cleaner manifest identity, RID, version, or size is invalid");
    }
    if (!IsLowerHex64(text("sha256"))) {
        return R::Fail("cleaner manifest SHA-256 is not canonical lowercase hex");
    }
    auto version = ParseStrictVersion(text("version"));
    if (!version.Ok()) {
        return R::Fail(version.error);
    }
    TCleanerManifest m;
    m.rid = text("rid");
    m.version = text("version");
    m.size = static_cast<std::uint64_t>(size);
    m.sha256 = text("sha256");
    return R::Of(m);
}

TResult<std::string> DecodeCleanerSignature(const std::string& raw) {
    using R = TResult<std::string>;
    std::string text = raw;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    std::string bytes;
    if (!Base64Decode(text, bytes)) {
        return R::Fail("cleaner signature is not base64");
    }
    if (Base64Encode(bytes) != text) {
        return R::Fail("cleaner signature is not canonical base64");
    }
    if (bytes.size() != 64) {
        return R::Fail("cleaner signature has an invalid length or encoding");
    }
    return R::Of(bytes);
}

TStatus VerifyCleanerSignature(const std::string& manifestBytes, const std::string& signature,
                               const std::string& publicKeyBase64) {
    std::string key;
    if (!Base64Decode(publicKeyBase64, key) || key.size() != 32 || signature.size() != 64) {
        return {"cleaner manifest Ed25519 signature is invalid"};
    }
    const std::string message = std::string(kCleanerDomain) + std::string(1, '\0') + manifestBytes;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok =
        pkey && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok ? TStatus{} : TStatus{"cleaner manifest Ed25519 signature is invalid"};
}

std::string UpdatePublicKey(const std::string& systemRoot) {
    const std::string setting = systemRoot + "/C/Registry/HKLM/SOFTWARE/Brightwing/Security/UpdatePublicKey";
    // Only a setting that nobody but the administrators could have written is honoured.
    const sys::TEntryInfo entry = sys::EntryInfo(setting);
    if (!entry.exists || !entry.regular || entry.owner != sys::EffectiveUser() || (entry.mode & 022) != 0) {
        return kBuiltInUpdatePublicKey;
    }
    std::string value = ReadAll(setting);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) {
        value.pop_back();
    }
    std::string decoded;
    return value.size() == 44 && Base64Decode(value, decoded) && decoded.size() == 32
               ? value
               : kBuiltInUpdatePublicKey;
}

std::string RunningRid() {
#if defined(__x86_64__)
    return "win-x64";
#elif defined(__aarch64__)
    return "win-arm64";
#elif defined(__i386__)
    return "win-x86";
#else
    return "unsupported";
#endif
}

TResult<TVerifiedCleanerUpdate> StageAndVerifyCleanerUpdate(sys::ISystem& system,
                                                            const sys::CSafeFiles& files,
                                                            const std::string& callerProfile,
                                                            const std::string& installFolder,
                                                            const std::string& publicKeyBase64) {
    using R = TResult<TVerifiedCleanerUpdate>;
    const std::string rid = RunningRid();
    if (MachineForRid(rid) < 0) {
        return R::Fail("unsupported cleaner process architecture " + rid);
    }
    const std::string base = "brightwing-" + rid + ".exe";
    const std::string staging = callerProfile + "\\" + kStagingFolder;
    auto stagingHost = files.HostPath(staging);
    auto profileHost = files.HostPath(callerProfile);
    if (!stagingHost.Ok() || !profileHost.Ok()) {
        return R::Fail("cleaner update staging is outside the verified caller profile");
    }
    // Every folder from the profile down to the staging folder is a real folder.
    {
        std::string walk = profileHost.value;
        for (const char* part : {"AppData", "Local", "Brightwing", "Security", "service-update"}) {
            walk += std::string("/") + part;
            if (!sys::EntryInfo(walk).directory) {
                return R::Fail("cleaner update staging is missing or contains a reparse point");
            }
        }
    }
    struct TSource {
        std::string name;
        std::uint64_t limit;
        std::string copy;
    };
    std::vector<TSource> sources = {
        {base, kCleanerExecutableLimit, {}},
        {base + ".manifest.json", kCleanerManifestLimit, {}},
        {base + ".sig", kCleanerSignatureLimit, {}},
    };
    auto installHost = files.HostPath(installFolder);
    if (!installHost.Ok()) {
        return R::Fail(installHost.error);
    }
    const std::string privateFolder = installHost.value + "/.service-update";
    std::error_code ec;
    fs::remove_all(privateFolder, ec);
    auto made = system.CreateDirectory(privateFolder, sys::ESecurity::Protected);
    if (!made.Ok() || !made.value) {
        return R::Fail("cleaner update private folder could not be created: " + made.error);
    }
    auto fail = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(privateFolder, ignored);
        return R::Fail(message);
    };
    for (auto& src : sources) {
        const std::string path = stagingHost.value + "/" + src.name;
        sys::TEntryInfo info;
        auto opened = sys::OpenSingleLinkFile(path, info);
        if (!opened.Ok()) {
            return fail(opened.error == "link" ? src.name + " is a reparse point"
                                               : src.name + " size or file type is invalid");
        }
        if (info.size == 0 || info.size > src.limit) {
            return fail(src.name + " is empty or oversized");
        }
        src.copy = privateFolder + "/" + src.name;
        TStatus copied = CopyLocked(opened.value.Fd(), src.copy, src.limit);
        opened.value.Close();
        if (!copied.Ok()) {
            return fail(copied.error);
        }
    }
    const std::string manifestBytes = ReadAll(sources[1].copy);
    auto signature = DecodeCleanerSignature(ReadAll(sources[2].copy));
    if (!signature.Ok()) {
        return fail(signature.error);
    }
    if (TStatus st = VerifyCleanerSignature(manifestBytes, signature.value, publicKeyBase64); !st.Ok()) {
        return fail(st.error);
    }
    auto manifest = ParseCleanerManifest(manifestBytes, rid);
    if (!manifest.Ok()) {
        return fail(manifest.error);
    }
    const std::string broker = ReadAll(sources[0].copy);
    if (broker.size() != manifest.value.size) {
        return fail("cleaner broker size does not match the signed manifest");
    }
    if (HexLower(Sha256(broker.data(), broker.size())) != manifest.value.sha256) {
        return fail("cleaner broker SHA-256 does not match the signed manifest");
    }
    if (TStatus st = CheckExecutable(sources[0].copy, rid); !st.Ok()) {
        return fail(st.error);
    }
    sys::SetMode(sources[0].copy, 0700);

    const std::string workerPath = privateFolder + "/brightwing-worker.exe";
    auto out = sys::CreateNewFileWithMode(workerPath, 0700);
    if (!out.Ok()) {
        return fail("failed to start verified cleaner broker worker export");
    }
    std::uint64_t exported = 0;
    bool oversized = false;
    sys::TProcessSpec spec;
    spec.program = sources[0].copy;
    spec.arguments = {"--export-service-worker"};
    spec.workingDirectory = privateFolder;
    spec.environment = {};
    spec.timeoutMs = 90000;
    spec.standardOutput = [&](const char* d, std::size_t n) {
        exported += n;
        if (exported > kCleanerExecutableLimit) {
            oversized = true;
            return;
        }
        if (!sys::WriteFully(out.value.Fd(), d, n).Ok()) {
            oversized = true;
        }
    };
    auto run = system.RunProcess(spec);
    out.value.Close();
    if (!run.Ok()) {
        return fail(run.error == sys::kProcessTimedOut
                        ? "verified cleaner broker worker export exceeded 90000 ms"
                        : "failed to start verified cleaner broker worker export");
    }
    if (run.value != 0) {
        return fail("verified cleaner broker worker export failed with " + std::to_string(run.value));
    }
    if (exported == 0) {
        return fail("verified cleaner broker exported an empty worker");
    }
    if (oversized) {
        return fail("verified cleaner broker exported an oversized worker");
    }
    if (TStatus st = CheckExecutable(workerPath, rid); !st.Ok()) {
        return fail(st.error);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sys::RemoveEntry(sources[i].copy);
    }
    TVerifiedCleanerUpdate result;
    result.workerPath = workerPath;
    result.version = manifest.value.version;
    result.rid = rid;
    result.folder = privateFolder;
    return R::Of(result);
}

}  // namespace np::broker::worker
