/*
 * Tests the archive checks with statements signed by a key made for the test. The fixture gives
 * each test its own scratch folder, a signer and the trust in that signer's key. The first test
 * alters a good statement field by field, the second alters the downloaded bytes, and the third
 * takes a real 7z archive from a local server through ExtractSignedArchive. Refusals are checked
 * by their result and, for files, by what is left on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/CurlTransfer.h"
#include "app/StringHelpers.h"
#include "online/ArchiveCheck.h"
#include "online/SevenZipExtract.h"
#include "online/tests/ArchiveSigner.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

class ArchiveCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders. SetUp still clears the folder first, in case an earlier run with the
        // same id left files behind.
        m_dir = fs::temp_directory_path() / ("np_archive_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next line reads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::wstring W(const fs::path& p) { return np::WidePath(p.string()); }

    fs::path m_dir;
    CArchiveSigner m_signer;
    // Must stay below m_signer: members are built in order of declaration, and this one is built
    // from the signer.
    CArchiveSigner::TTrust m_trust{m_signer};
};

}  // namespace

TEST_F(ArchiveCheckTest, StatementVerifiesOnlyAsSignedByTheTrustedKey) {
    Write(m_dir / "a.zip", "archive bytes");
    const TArchiveExpectation good = m_signer.Statement("TASK-1", m_dir / "a.zip");
    // An assertion rather than an expectation: if the untouched statement did not verify, the
    // refusals below would prove nothing.
    ASSERT_TRUE(VerifyArchiveExpectation(good, GetArchiveVerifyKey()));
    EXPECT_EQ(GetArchiveVerifyKey(), m_signer.PublicKey());

    CArchiveSigner stranger;
    struct Case {
        const char* name;
        std::function<void(TArchiveExpectation&)> change;
    };
    // Two kinds of change. Where the statement is left with its old signature, the signature no
    // longer fits the text. Where it is signed again with the trusted key, the signature is right,
    // so the refusal must come from the rule on the field's form. The digest change swaps one hex
    // digit for another, so the digest stays well formed. The signature cut to 40 characters is
    // still whole Base64 groups, so its length has to give it away, not its decoding.
    const Case cases[] = {
        {"size changed", [](TArchiveExpectation& e) { e.size += 1; }},
        {"digest changed", [](TArchiveExpectation& e) { e.sha256[0] = e.sha256[0] == '0' ? '1' : '0'; }},
        {"subject changed", [](TArchiveExpectation& e) { e.subject = "TASK-2"; }},
        {"signed by another key",
         [&stranger](TArchiveExpectation& e) { e.signature = stranger.Sign(ArchiveSignedText(e)); }},
        {"digest in capitals, signed as such",
         [this](TArchiveExpectation& e) {
             for (char& c : e.sha256) {
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             // Signing after the change matters; otherwise the stale signature alone would explain
             // the refusal.
             e.signature = m_signer.Sign(ArchiveSignedText(e));
         }},
        {"negative size, signed as such",
         [this](TArchiveExpectation& e) {
             e.size = -5;
             e.signature = m_signer.Sign(ArchiveSignedText(e));
         }},
        {"subject with a line break, signed as such",
         [this](TArchiveExpectation& e) {
             e.subject = "TASK-1\n99";
             e.signature = m_signer.Sign(ArchiveSignedText(e));
         }},
        {"signature not Base64", [](TArchiveExpectation& e) { e.signature[3] = '*'; }},
        {"signature cut short", [](TArchiveExpectation& e) { e.signature.resize(40); }},
        {"no signature", [](TArchiveExpectation& e) { e.signature.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that changes do not add up.
        TArchiveExpectation e = good;
        c.change(e);
        EXPECT_FALSE(VerifyArchiveExpectation(e, GetArchiveVerifyKey()));
    }
    // A key setting that is not a key leaves the built-in key in charge.
    ::setenv("NP_ARCHIVE_VERIFY_KEY", "not a key", 1);
    EXPECT_NE(GetArchiveVerifyKey(), m_signer.PublicKey());
    // The statement is unchanged, but its signer's key is no longer the one in force.
    EXPECT_FALSE(VerifyArchiveExpectation(good, GetArchiveVerifyKey()));
}

TEST_F(ArchiveCheckTest, DownloadThatDiffersFromTheStatementIsDeleted) {
    const std::string bytes(5000, 'z');
    Write(m_dir / "true.zip", bytes);
    const TArchiveExpectation e = m_signer.Statement("k", m_dir / "true.zip");
    std::string altered = bytes;
    // One byte changes and the length stays 5000, so only the digest can tell this copy from the
    // true one.
    altered[10] = 'y';
    struct Case {
        const char* name;
        std::string content;
        EArchiveCheck expected;
    };
    // The sizes are 5000, 4096, 5001, 5000 and 0 against a stated 5000. A length that differs is
    // expected as WrongSize, although the digest would differ as well.
    const Case cases[] = {
        {"same bytes", bytes, EArchiveCheck::Ok},
        {"truncated", bytes.substr(0, 4096), EArchiveCheck::WrongSize},
        {"longer", bytes + "!", EArchiveCheck::WrongSize},
        {"same size, other bytes", altered, EArchiveCheck::WrongDigest},
        {"empty", "", EArchiveCheck::WrongSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; Write replaces whatever the case before left there.
        const fs::path file = m_dir / "download.zip";
        Write(file, c.content);
        EXPECT_EQ(CheckDownloadedArchive(W(file), e), c.expected);
        // The check itself deletes a refused file, so the file may remain only after Ok.
        EXPECT_EQ(fs::exists(file), c.expected == EArchiveCheck::Ok);
    }
    EXPECT_EQ(CheckDownloadedArchive(W(m_dir / "missing.zip"), e), EArchiveCheck::Missing);
    EXPECT_EQ(GetFileSha256Hex(W(m_dir / "missing.zip")), "");
    // The SHA-256 of "abc" is a published test value, so this checks the digest without relying on
    // the signer.
    Write(m_dir / "abc", "abc");
    EXPECT_EQ(GetFileSha256Hex(W(m_dir / "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The web-engine archive and its signature file, downloaded from the stand-in server and unpacked
// only when they agree.
TEST_F(ArchiveCheckTest, EngineArchiveIsUnpackedOnlyWhenItsSignatureFileVouchesForIt) {
    if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "7z (7zz, Debian package 7zip) is not installed";
    }
    fs::create_directories(m_dir / "src" / "cef" / "locales");
    Write(m_dir / "src" / "cef" / "libcef.dll", std::string(30000, 'L'));
    Write(m_dir / "src" / "cef" / "locales" / "zh-CN.pak", "pak");
    const fs::path good = m_dir / "serve" / "cef.7z";
    fs::create_directories(good.parent_path());
    // Packing from inside src makes the entry names start at cef, which is where the unpacked
    // files are looked for below.
    ASSERT_EQ(std::system(("cd '" + (m_dir / "src").string() + "' && 7zz a -bd -y '" + good.string() +
                           "' cef >/dev/null")
                              .c_str()),
              0);
    const std::string bytes = Read(good);
    Write(m_dir / "serve" / "cut.7z", bytes.substr(0, bytes.size() - 100));
    std::string altered = bytes;
    // Flipping one bit keeps the size, so this archive passes a size check and must fail on its
    // digest.
    altered[bytes.size() / 2] ^= 1;
    Write(m_dir / "serve" / "altered.7z", altered);

    const TArchiveExpectation truth = m_signer.Statement("cef.7z", good);
    auto signatureFile = [](const TArchiveExpectation& e) {
        Json::Value object;
        CArchiveSigner::Put(e, object);
        return CArchiveSigner::Compact(object);
    };
    // True size and digest, properly signed, but under another name: only the subject can give it
    // away.
    TArchiveExpectation otherName = m_signer.Statement("other.7z", good);
    TArchiveExpectation smaller = truth;
    smaller.size -= 100;  // matches the truncated archive, but the signature says otherwise
    Write(m_dir / "serve" / "good.sig", signatureFile(truth));
    Write(m_dir / "serve" / "other.sig", signatureFile(otherName));
    Write(m_dir / "serve" / "smaller.sig", signatureFile(smaller));

    Json::Value script;
    // No reply is scripted for missing.sig, which the last case requests.
    for (const char* name : {"cef.7z", "cut.7z", "altered.7z", "good.sig", "other.sig", "smaller.sig"}) {
        script[std::string("/mirel/") + name].append(
            Reply(200, "@file:" + (m_dir / "serve" / name).string()));
    }
    CloudTestServer server(m_dir / "server", script);
    ASSERT_NE(server.Port(), 0);

    struct Case {
        const char* name;
        const char* archive;
        const char* signature;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"good archive", "cef.7z", "good.sig", 0},
        {"truncated archive", "cut.7z", "good.sig", kArchiveUntrusted},
        {"archive with another digest", "altered.7z", "good.sig", kArchiveUntrusted},
        {"signature file altered to fit the truncated archive", "cut.7z", "smaller.sig", kArchiveUntrusted},
        {"signature for another archive", "cef.7z", "other.sig", kArchiveUntrusted},
        {"no signature file", "cef.7z", "missing.sig", kArchiveUntrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a cef folder unpacked by the good archive cannot be mistaken
        // for the work of a later one.
        const fs::path webview = m_dir / "data" / "webview";
        fs::remove_all(webview);
        fs::create_directories(webview);
        const fs::path archive = webview / "cef.7z";
        const fs::path signature = webview / "cef.7z.sig";
        long status = 0;
        ASSERT_TRUE(CurlDownloadToFile(server.Base() + "/mirel/" + c.archive, W(archive), "", {}, &status));
        CurlDownloadToFile(server.Base() + "/mirel/" + c.signature, W(signature), "", {}, &status);
        // An error reply may have left its body in the file. Removing it makes this case one of an
        // absent signature file, not of an unreadable one.
        if (status != 200) {
            fs::remove(signature);
        }
        EXPECT_EQ(ExtractSignedArchive(W(archive), W(signature), W(webview)), c.expected);
        // Both downloads are expected to be gone after success as well as after refusal.
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_FALSE(fs::exists(signature));
        if (c.expected == 0) {
            // Reading the contents back, one file from a nested folder, shows that the tree was
            // unpacked whole and in place.
            EXPECT_EQ(Read(webview / "cef" / "libcef.dll"), std::string(30000, 'L'));
            EXPECT_EQ(Read(webview / "cef" / "locales" / "zh-CN.pak"), "pak");
        } else {
            EXPECT_FALSE(fs::exists(webview / "cef")) << "something was unpacked from a refused archive";
        }
    }
}
