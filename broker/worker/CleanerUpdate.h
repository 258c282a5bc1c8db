// The verified service update: a newer broker staged by the caller in its own profile, with a
// manifest and an Ed25519 signature over it. Nothing is trusted from the caller: the three files
// are copied from locked handles into a private folder, the signature is checked with the
// configured public key, the broker against the manifest, and the worker taken out of the
// verified broker is checked before anything is scheduled.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/SafeFiles.h"
#include "platform/system/System.h"

namespace np::broker::worker {

constexpr std::uint64_t kCleanerExecutableLimit = 201326592;
constexpr std::size_t kCleanerManifestLimit = 16384;
constexpr std::size_t kCleanerSignatureLimit = 256;
constexpr const char* kCleanerDomain = "BRIGHTWING-CLEANER-V1";
// The update signers' public key (key id "k1"); a machine setting may name another one.
constexpr const char* kBuiltInUpdatePublicKey = "s0agmb/BbJPCrHVyDhHcNZgFG2YnjF5mjBsQvMaCpWU=";

struct TCleanerManifest {
    std::string rid;
    std::string version;
    std::uint64_t size = 0;
    std::string sha256;
};

struct TVersion {
    unsigned major = 0, minor = 0, patch = 0;
    auto operator<=>(const TVersion&) const = default;
};

// "major.minor.patch", digits only, no leading zeros.
sys::TResult<TVersion> ParseStrictVersion(const std::string& text);

// The strict manifest: one object, no duplicate or unknown property, the fixed identity.
sys::TResult<TCleanerManifest> ParseCleanerManifest(const std::string& bytes, const std::string& runningRid);

// The canonical Base64 text of a 64-byte signature.
sys::TResult<std::string> DecodeCleanerSignature(const std::string& text);

// Ed25519 over "BRIGHTWING-CLEANER-V1", NUL, then the manifest bytes as stored.
sys::TStatus VerifyCleanerSignature(const std::string& manifestBytes, const std::string& signature,
                                    const std::string& publicKeyBase64);

// The configured verification key: the machine setting when it is present and protected, else
// the built-in key.
std::string UpdatePublicKey(const std::string& systemRoot);

// The running process's rid ("win-x64" on x86-64 builds).
std::string RunningRid();

struct TVerifiedCleanerUpdate {
    std::string workerPath;  // host path of the extracted worker in the private folder
    std::string version;
    std::string rid;
    std::string folder;
};

// Stages the caller's update from "AppData\Local\Brightwing\Security\service-update" of the
// caller's profile into ".service-update" beside the installed executable and verifies it.
sys::TResult<TVerifiedCleanerUpdate> StageAndVerifyCleanerUpdate(sys::ISystem& system,
                                                                 const sys::CSafeFiles& files,
                                                                 const std::string& callerProfile,
                                                                 const std::string& installFolder,
                                                                 const std::string& publicKeyBase64);

}  // namespace np::broker::worker
