/*
 * Exercises the registry calls against a store kept in text files under the folder named by
 * NP_REGISTRY_DIR. The cases write through the API and read back through it, through helper
 * processes that inherit the variable, or straight from the store file. The fixture covers types,
 * enumeration, deletion and concurrent writers. The later cases set up the folder themselves and
 * prepare the file by hand, to show what reading and rewriting do to content the store cannot
 * parse.
 */
#include "platform/core/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/WinError.h"
#include "platform/core/tests/HelperProcess.h"
#include "platform/core/tests/TempDir.h"

namespace {

using np::test::HelperProcess;

class Registry : public ::testing::Test {
protected:
    // The store files live in a temporary folder; helper processes inherit the setting.
    np::test::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it. The test framework makes a new fixture
    // for each test, which therefore starts with its own folder.
    np::test::ScopedEnv m_env{"NP_REGISTRY_DIR", m_dir.path()};

    // The size is in bytes and includes the closing zero, which belongs to the stored data.
    static LSTATUS SetString(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static std::wstring GetString(HKEY root, const wchar_t* sub, const wchar_t* name) {
        wchar_t buf[256] = L"";
        DWORD size = sizeof(buf);
        if (SHGetValueW(root, sub, name, nullptr, buf, &size) != ERROR_SUCCESS)
            return L"<none>";
        return buf;
    }
};

TEST_F(Registry, ValuesOfEveryTypeRoundTrip) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norvo\\Planora", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Tells a newly made key from one that was already there; the fresh folder guarantees the
    // first.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD dword = 0xDEADBEEF;
    ULONGLONG qword = 0x0123456789ABCDEFull;
    // Holds a zero, a quote and a line feed, bytes that would break a line of quoted text if they
    // were written out raw.
    const BYTE binary[] = {0, 1, 0xFF, '"', '\n'};
    const wchar_t multi[] = L"one\0二\0";  // with the literal's own zero: two strings and the closing zero
    ASSERT_EQ(SetString(key, L"Launcher", L"C:\\Program Files\\\"x\"\\图纸.exe"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"Path", L"%APPDATA%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Big", 0, REG_QWORD, reinterpret_cast<BYTE*>(&qword), 8), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Blob", 0, REG_BINARY, binary, sizeof(binary)), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(key, L"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof(multi)),
        ERROR_SUCCESS);
    // A null name addresses the key's default value. It is read back at the end of the test under
    // an empty name.
    ASSERT_EQ(SetString(key, nullptr, L"default"), ERROR_SUCCESS);
    RegCloseKey(key);

    // Opened again in different letter case, as are the value names below: lookups ignore case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\NORVO\\planora", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no data buffer the call gives the type and the size in bytes, from which the buffer for
    // the second call is made.
    ASSERT_EQ(RegQueryValueExW(key, L"launcher", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    std::vector<wchar_t> text(size / sizeof(wchar_t));
    ASSERT_EQ(RegQueryValueExW(key, L"LAUNCHER", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text.data(), L"C:\\Program Files\\\"x\"\\图纸.exe");
    DWORD gotDword = 0;
    // The size goes in as the capacity and comes out as the length of the data, so it is set again
    // before a read into another buffer.
    size = sizeof(gotDword);
    ASSERT_EQ(RegQueryValueExW(key, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&gotDword), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(gotDword, dword);
    ULONGLONG gotQword = 0;
    size = sizeof(gotQword);
    ASSERT_EQ(RegQueryValueExW(key, L"Big", nullptr, &type, reinterpret_cast<BYTE*>(&gotQword), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(gotQword, qword);
    BYTE gotBinary[8];
    size = sizeof(gotBinary);
    ASSERT_EQ(RegQueryValueExW(key, L"Blob", nullptr, &type, gotBinary, &size), ERROR_SUCCESS);
    // The buffer has 8 bytes and the value 5; the size must come back as 5.
    EXPECT_EQ(size, sizeof(binary));
    EXPECT_EQ(std::memcmp(gotBinary, binary, sizeof(binary)), 0);
    wchar_t gotMulti[16];
    size = sizeof(gotMulti);
    ASSERT_EQ(RegQueryValueExW(key, L"List", nullptr, &type, reinterpret_cast<BYTE*>(gotMulti), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(multi));
    // Built with explicit lengths, since comparing up to the first zero would see just the first
    // string.
    EXPECT_EQ(std::wstring(gotMulti, size / sizeof(wchar_t)),
              std::wstring(multi, sizeof(multi) / sizeof(wchar_t)));
    // A short buffer tells the size it needs.
    size = 4;
    // The call fails, yet it puts the full size into the variable, so a caller can allocate and
    // try again.
    EXPECT_EQ(RegQueryValueExW(key, L"Launcher", nullptr, &type, gotBinary, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, text.size() * sizeof(wchar_t));
    EXPECT_EQ(RegQueryValueExW(key, L"missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A key opened for reading cannot be written.
    EXPECT_EQ(SetString(key, L"x", L"y"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Norvo\\Planora", L""), L"default");
}

TEST_F(Registry, ExpandStringsStayUnexpandedExceptThroughRegGetValue) {
    // Neither the key nor its parent exists yet in this folder; the call creates what is missing.
    ASSERT_EQ(SHSetValueW(HKEY_LOCAL_MACHINE, L"Software\\T", L"P", REG_EXPAND_SZ, L"%NP_REG_TEST%\\x",
                          static_cast<DWORD>(sizeof(L"%NP_REG_TEST%\\x"))),
              ERROR_SUCCESS);
    // Set after the value was written, so an expanded result can come from the read alone.
    np::test::ScopedEnv var("NP_REG_TEST", "/base");
    DWORD type = 0;
    wchar_t buf[64];
    DWORD size = sizeof(buf);
    ASSERT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, L"Software\\T", L"P", &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_STREQ(buf, L"%NP_REG_TEST%\\x");
    size = sizeof(buf);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\T", L"P", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ,
                           &type, buf, &size),
              ERROR_SUCCESS);
    // Once expanded the text is an ordinary string, and the reported type changes with it.
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buf, L"/base\\x");
    // The flags list the types the caller accepts. The stored string is not a DWORD, so it is
    // refused and not converted.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\T", L"P", RRF_RT_REG_DWORD, &type, buf, &size),
              ERROR_UNSUPPORTED_TYPE);
    // Machine and user stores are separate.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\T", L"P"), L"<none>");
}

TEST_F(Registry, EnumerationAndDeletion) {
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Enum", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &root, nullptr),
              ERROR_SUCCESS);
    // The last path creates gamma and deep in one call. The first two are in reverse order and
    // mixed case, to test the sorting below.
    for (const wchar_t* sub : {L"beta", L"Alpha", L"gamma\\deep"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    SetString(root, L"z", L"1");
    SetString(root, L"a", L"2");
    std::vector<std::wstring> keys, values;
    wchar_t name[64];
    for (DWORD i = 0;; ++i) {
        // Goes in as the capacity with room for the zero and comes out as the length without it,
        // so it has to be set again on each turn.
        DWORD n = 64;
        LSTATUS r = RegEnumKeyExW(root, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(n, wcslen(name));
        keys.push_back(name);
    }
    // Keys come back sorted without regard to case, and just the direct children: gamma is listed,
    // its child deep is not.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
    for (DWORD i = 0;; ++i) {
        DWORD n = 64;
        if (RegEnumValueW(root, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        values.push_back(name);
    }
    // Values, unlike keys, keep the order in which they were written.
    EXPECT_EQ(values, (std::vector<std::wstring>{L"z", L"a"}));
    // The first key is Alpha, which needs 6 characters with its zero.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyExW(root, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    DWORD subKeys = 0, valueCount = 0;
    ASSERT_EQ(RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(valueCount, 2u);
    EXPECT_EQ(RegDeleteKeyW(root, L"gamma"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKeyW(root, L"beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(root, L"beta"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(root, L"z"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(root, L"z"), ERROR_FILE_NOT_FOUND);
    // Unlike RegDeleteKeyW above, this takes the subkeys along, so the key deep is gone too.
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Enum\\gamma"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Enum\\gamma\\deep", 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Enum"), ERROR_SUCCESS);
    // The handle is still open but its key no longer exists. The write must say so and not bring
    // the key back.
    EXPECT_EQ(SetString(root, L"late", L"x"), ERROR_KEY_DELETED);
    // A handle to a deleted key still has to be closed.
    RegCloseKey(root);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234))), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ValuesSurviveARestartAndConcurrentWritersLoseNothing) {
    // Both writers are started before either is waited for, so their writes can overlap. A writer
    // that saved the store from an outdated copy would erase values of the other.
    HelperProcess first(L"reg-write Software\\Shared a 30");
    HelperProcess second(L"reg-write Software\\Shared b 30");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    EXPECT_EQ(first.Wait(), 0u);
    EXPECT_EQ(second.Wait(), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::set<std::wstring> names;
    wchar_t name[32];
    for (DWORD i = 0;; ++i) {
        DWORD n = 32;
        if (RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(key);
    // 30 names from each writer. The set drops repeated names, so 60 means that all of them are
    // there and distinct.
    EXPECT_EQ(names.size(), 60u);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Shared", L"b29"), L"b29");
    // A new process reads what this one wrote.
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Shared", L"fromTest", REG_SZ, L"持久", sizeof(L"持久"));
    HelperProcess reader(L"reg-read Software\\Shared fromTest");
    // Output is read before the wait, so the reader cannot hang on a full pipe.
    EXPECT_EQ(reader.ReadAll(), "持久");
    EXPECT_EQ(reader.Wait(), 0u);
}

}  // namespace

namespace {

// Opened in binary mode, so bytes come back unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RegistryStore, AWriteKeepsEveryLineItDoesNotChangeByteForByte) {
    np::test::TempDir dir;
    np::test::ScopedEnv env("NP_REGISTRY_DIR", dir.path());
    const std::string store = dir.path() + "/user.reg";
    // Lines another version or a hand edit left: each must come back exactly as it stands.
    const std::string kept[] = {
        "[\"Software\\A\"]",
        "\"latin\"=1:\"caf\xE9 \xFF\"",    // no valid UTF-8
        "\"blob\"=3:0g1zzq",                 // damaged hexadecimal digits
        "a line we cannot read",
        "\"crlf\"=1:\"x\"\r",               // a line end from another system
        "\"unclosed\"=1:\"no end",
        "[broken header",
    };
    for (bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader ? "store with its header" : "file without the header");
        // Clears the store and any backup from the round before. remove_all deletes the folder as
        // well, so it is made again.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::string original = withHeader ? "NorvoPlanora registry 1\n" : "";
        for (const std::string& line : kept)
            original += line + "\n";
        std::ofstream(store, std::ios::binary) << original;
        // Changes a different key, which makes the store rewrite its file with the unreadable
        // lines still in it.
        ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\B", L"w", REG_SZ, L"new", sizeof(L"new")),
                  ERROR_SUCCESS);
        const std::string now = ReadBytes(store);
        // The line ends on both sides make sure a whole line matches and not a part of a longer
        // one. They also require something before the first kept line, even when the original file
        // had no header.
        for (const std::string& line : kept)
            EXPECT_NE(now.find("\n" + line + "\n"), std::string::npos) << line;
        wchar_t buf[64];
        DWORD size = sizeof(buf);
        ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\B", L"w", nullptr, buf, &size), ERROR_SUCCESS);
        EXPECT_STREQ(buf, L"new");
        // Only a file that is no store of ours is also kept whole beside it.
        const std::string backup = store + ".unreadable-1";
        EXPECT_EQ(std::filesystem::exists(backup), !withHeader);
        if (!withHeader) {
            // The copy must equal the file as it was before the write, missing header included.
            EXPECT_EQ(ReadBytes(backup), original);
        }
    }
}

TEST(RegistryStore, DamagedStoreFilesReadAsFarAsTheyMakeSense) {
    np::test::TempDir dir;
    np::test::ScopedEnv env("NP_REGISTRY_DIR", dir.path());
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        // Between 0 and 399 bytes, so an undamaged store can turn up as well.
        std::string junk(static_cast<std::size_t>(random() % 400), '\0');
        // About one byte in six comes from the seven characters of the store's own syntax, so the
        // junk often looks like the start of a record; the rest can be any byte.
        for (auto& c : junk)
            c = static_cast<char>(random() % 6 == 0 ? "[]\"=:\\\n"[random() % 7] : random());
        std::ofstream(dir / "user.reg", std::ios::binary)
            << "NorvoPlanora registry 1\n[\"Software\\\\A\"]\n\"v\"=1:\"ok\"\n"
            << junk;
        wchar_t buf[64];
        DWORD size = sizeof(buf);
        DWORD type = 0;
        // The readable head survives whatever follows it.
        ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\A", L"v", &type, buf, &size), ERROR_SUCCESS);
        EXPECT_STREQ(buf, L"ok");
        HKEY key = nullptr;
        // The empty path opens the root of the user store. The junk may have added keys, so the
        // names are not checked: the listing just has to cope with them, and the limit of 64 keeps
        // the loop short.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            wchar_t name[256];
            for (DWORD i = 0; i < 64; ++i) {
                DWORD n = 256;
                if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
            }
            RegCloseKey(key);
        }
        // A write rewrites the store in good form.
        ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\B", L"w", REG_SZ, L"new", sizeof(L"new")),
                  ERROR_SUCCESS);
        // The earlier read left the length of "ok" here, so the capacity is restored before
        // reading the longer value.
        size = sizeof(buf);
        ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\B", L"w", &type, buf, &size), ERROR_SUCCESS);
        EXPECT_STREQ(buf, L"new");
    }
}

}  // namespace
