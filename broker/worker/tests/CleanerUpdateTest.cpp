/*
 * Checks the path of a cleaner update from parsing to a verified worker. The plain tests cover the
 * version, manifest, signature and key setting on their own; the fixture then lays out a staged
 * update under a temporary root and runs the whole verification on it. Refusals are compared by
 * exact error text, which also pins down which check fires first, so rewording a message or
 * reordering checks breaks these tests.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "broker/Payloads.h"
#include "broker/tests/TestSupport.h"
#include "broker/worker/Base64.h"
#include "broker/worker/CleanerUpdate.h"
#include "broker/worker/tests/TestSigner.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::CTestSigner;
using test::Manifest;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(CleanerVersion, StrictAndCanonical) {
    EXPECT_TRUE(ParseStrictVersion("3.2.7").Ok());
    EXPECT_TRUE(ParseStrictVersion("10.0.0").Ok());
    for (const char* bad : {"3.2", "3.2.7.1", "3.2.x", "3..7", "v3.2.7", " 3.2.7", "3.2.-1"}) {
        EXPECT_EQ(ParseStrictVersion(bad).error, "cleaner version is not strict major.minor.patch") << bad;
    }
    // Three numeric parts, so it passes the strict form and fails only on the leading zero.
    EXPECT_EQ(ParseStrictVersion("3.02.7").error, "cleaner version is not canonical major.minor.patch");
    // Parts compare as numbers: 10 is above 2, whereas a text comparison would put 3.10.0 before
    // 3.2.7.
    EXPECT_LT(ParseStrictVersion("3.2.7").value, ParseStrictVersion("3.10.0").value);
    EXPECT_EQ(ParseStrictVersion("3.2.7").value, ParseStrictVersion("3.2.7").value);
}

TEST(CleanerManifest, RefusesEverythingButTheFixedForm) {
    const std::string broker = "binary";
    const std::string ok = Manifest(broker, "3.3.0");
    EXPECT_TRUE(ParseCleanerManifest(ok, RunningRid()).Ok());
    std::string dup = ok;
    // Goes in right after the opening brace with the same value as the real rid, so the repetition
    // is the only thing left to refuse.
    dup.insert(1, "\"rid\":\"" + RunningRid() + "\",");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "cleaner manifest root is not an object"},
        {ok + "{}", "cleaner manifest root is not an object"},
        {dup, "cleaner manifest contains duplicate property rid"},
        {Manifest(broker, "3.3.0", ",\"note\":\"x\""), "cleaner manifest contains unsupported property note"},
        {Manifest(broker, "3.3.0", "", "win-other"),
         "cleaner manifest identity, RID, version, or size is invalid"},
        {Manifest("", "3.3.0"), "cleaner manifest identity, RID, version, or size is invalid"},
        {Manifest(broker, "3.3"), "cleaner version is not strict major.minor.patch"},
    };
    for (const auto& [json, error] : cases) {
        EXPECT_EQ(ParseCleanerManifest(json, RunningRid()).error, error) << json;
    }
    std::string upper = ok;
    // The searched text is 10 characters long, so this points at the first of the 64 hex digits.
    // Only their case changes; the digest still has the same value.
    const std::size_t at = upper.find("\"sha256\":\"") + 10;
    for (std::size_t i = at; i < at + 64; ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    }
    EXPECT_EQ(ParseCleanerManifest(upper, RunningRid()).error,
              "cleaner manifest SHA-256 is not canonical lowercase hex");
}

TEST(CleanerSignature, CanonicalBase64Of64Bytes) {
    const std::string sig = Base64Encode(std::string(64, 'x'));
    // The line break that a signature file may end with is accepted.
    EXPECT_TRUE(DecodeCleanerSignature(sig + "\n").Ok());
    EXPECT_EQ(DecodeCleanerSignature("***").error, "cleaner signature is not base64");
    // 63 bytes encode to valid base64 without padding, so only the decoded length is wrong.
    EXPECT_EQ(DecodeCleanerSignature(Base64Encode(std::string(63, 'x'))).error,
              "cleaner signature has an invalid length or encoding");
    // "eB==" and "eA==" decode alike; only the one with zero spare bits is canonical.
    EXPECT_EQ(DecodeCleanerSignature("eB==").error, "cleaner signature is not canonical base64");
}

class CleanerUpdateStaging : public ::testing::Test {
protected:
    // The files object is built from the root's path, so m_root must stay declared before m_files.
    // The broker is the really built executable, because the success test expects a worker to come
    // out of it.
    CleanerUpdateStaging() : m_files(m_root.Root().string()) {
        m_broker = ReadFile(BRIGHTWING_EXE);
        fs::create_directories(m_root.Root() / "C/Program Files/Brightwing/Security");
    }
    fs::path Staging() const {
        return m_root.Root() / "C/Users/alice/AppData/Local/Brightwing/Security/service-update";
    }
    std::string Base() const { return "brightwing-" + RunningRid() + ".exe"; }
    // Overwrites all three staged files, so a test can call it repeatedly and no case inherits a
    // file from the one before.
    void Stage(const std::string& broker, const std::string& manifest, const std::string& sig) const {
        WriteFile(Staging() / Base(), broker);
        WriteFile(Staging() / (Base() + ".manifest.json"), manifest);
        WriteFile(Staging() / (Base() + ".sig"), sig);
    }
    // The key is a parameter so that a test can accept its own signer or, with another key, have
    // the same signature refused.
    sys::TResult<TVerifiedCleanerUpdate> Verify(const std::string& key) const {
        return StageAndVerifyCleanerUpdate(sys::LinuxSystem(), m_files, "C:\\Users\\alice",
                                           "C:\\Program Files\\Brightwing\\Security", key);
    }
    // Where the verified worker ends up; it lies under the install folder, apart from the user's
    // staging folder.
    fs::path Private() const { return m_root.Root() / "C/Program Files/Brightwing/Security/.service-update"; }

    CTempRoot m_root;
    sys::CSafeFiles m_files;
    CTestSigner m_signer;
    std::string m_broker;
};

TEST_F(CleanerUpdateStaging, SignedUpdateYieldsTheWorkerOfTheVerifiedBroker) {
    const std::string manifest = Manifest(m_broker, "3.4.0");
    Stage(m_broker, manifest, m_signer.Sign(manifest) + "\n");
    auto r = Verify(m_signer.PublicKey());
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.value.version, "3.4.0");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole executables.
    EXPECT_TRUE(ReadFile(r.value.workerPath) == ReadFile(BRIGHTWING_WORKER_EXE));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Private())) {
        left.push_back(e.path().filename().string());
    }
    // Just the worker may remain: copies of the broker, manifest or signature left in the private
    // folder would show up here.
    EXPECT_EQ(left, std::vector<std::string>{"brightwing-worker.exe"});
}

TEST_F(CleanerUpdateStaging, TamperedUpdatesAreRefusedAndLeaveNothingBehind) {
    const std::string manifest = Manifest(m_broker, "3.4.0");
    const std::string sig = m_signer.Sign(manifest);
    std::string flippedManifest = manifest;
    // Turns 3.4.0 into 9.4.0, which is still a well-formed version, so the signature alone gives
    // the change away.
    flippedManifest[manifest.find("3.4.0")] = '9';
    // This manifest and the next are signed afresh in the table, so they pass the signature check
    // and reach the content rules.
    const std::string extra = Manifest(m_broker, "3.4.0", ",\"channel\":\"beta\"");
    const std::string otherRid = Manifest(m_broker, "3.4.0", "", "win-arm64x");
    std::string flippedBroker = m_broker;
    // Flipping one bit keeps the size, so the size check passes and the SHA-256 has to catch it;
    // the case with an added byte covers the size check.
    flippedBroker[flippedBroker.size() / 2] = static_cast<char>(flippedBroker[flippedBroker.size() / 2] ^ 1);
    struct TCase {
        std::string broker, manifest, sig, key, error;
    };
    const std::vector<TCase> cases = {
        {m_broker, flippedManifest, sig, m_signer.PublicKey(),
         "cleaner manifest Ed25519 signature is invalid"},
        {m_broker, manifest, sig, kBuiltInUpdatePublicKey, "cleaner manifest Ed25519 signature is invalid"},
        {m_broker, extra, m_signer.Sign(extra), m_signer.PublicKey(),
         "cleaner manifest contains unsupported property channel"},
        {m_broker, otherRid, m_signer.Sign(otherRid), m_signer.PublicKey(),
         "cleaner manifest identity, RID, version, or size is invalid"},
        {m_broker + "x", manifest, sig, m_signer.PublicKey(),
         "cleaner broker size does not match the signed manifest"},
        {flippedBroker, manifest, sig, m_signer.PublicKey(),
         "cleaner broker SHA-256 does not match the signed manifest"},
        {m_broker, manifest, "%%%", m_signer.PublicKey(), "cleaner signature is not base64"},
    };
    for (const auto& c : cases) {
        Stage(c.broker, c.manifest, c.sig);
        auto r = Verify(c.key);
        EXPECT_EQ(r.error, c.error);
        // The folder itself must be gone, not just empty, whichever check refused the update.
        EXPECT_FALSE(fs::exists(Private())) << c.error;
    }
}

TEST_F(CleanerUpdateStaging, StagingMustBeRealFoldersAndFiles) {
    const std::string manifest = Manifest(m_broker, "3.4.0");
    Stage(m_broker, manifest, m_signer.Sign(manifest));
    // The link leads to the same bytes that were signed, so the refusal can come only from the
    // kind of file, not its content.
    fs::rename(Staging() / Base(), m_root.Root() / "elsewhere.exe");
    fs::create_symlink(m_root.Root() / "elsewhere.exe", Staging() / Base());
    EXPECT_EQ(Verify(m_signer.PublicKey()).error, Base() + " is a reparse point");
    fs::remove(Staging() / Base());
    // A hard link looks like a regular file with the right content and size; what sets it apart is
    // its link count of two.
    fs::create_hard_link(m_root.Root() / "elsewhere.exe", Staging() / Base());
    EXPECT_EQ(Verify(m_signer.PublicKey()).error, Base() + " size or file type is invalid");

    const fs::path security = Staging().parent_path();
    fs::rename(security, m_root.Root() / "moved");
    // The broker inside is still the hard link from the step above, yet the folder error is
    // expected: the folders on the way are checked before the files in them.
    fs::create_directory_symlink(m_root.Root() / "moved", security);
    EXPECT_EQ(Verify(m_signer.PublicKey()).error,
              "cleaner update staging is missing or contains a reparse point");
}

TEST(UpdatePublicKey, SettingIsHonouredOnlyWhenProtected) {
    CTempRoot root;
    EXPECT_EQ(UpdatePublicKey(root.Root().string()), kBuiltInUpdatePublicKey);
    const fs::path setting = root.Root() / "C/Registry/HKLM/SOFTWARE/Brightwing/Security/UpdatePublicKey";
    // 32 bytes is the length of an Ed25519 public key, so the value is well formed and differs
    // from the built-in one.
    const std::string other = Base64Encode(std::string(32, '\x11'));
    WriteFile(setting, other + "\n");
    // Sets the exact mode 0640, so the result does not depend on the umask the test runs under.
    fs::permissions(setting, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(UpdatePublicKey(root.Root().string()), other);
    // Only the write bit for others is added. The file still holds the same key, so the return to
    // the built-in key is due to the permissions.
    fs::permissions(setting, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(UpdatePublicKey(root.Root().string()), kBuiltInUpdatePublicKey);
}

}  // namespace
}  // namespace np::broker::worker
