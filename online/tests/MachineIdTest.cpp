#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MachineId.h"
#include "app/Md5.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

namespace fs = std::filesystem;

namespace {

class MachineIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sys = fs::temp_directory_path() / ("np_mid_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_sys);
        fs::create_directories(m_sys);
    }
    void TearDown() override { fs::remove_all(m_sys); }

    void Disk(const std::string& name, const std::string& serial) {
        fs::create_directories(m_sys / "block" / name / "device");
        std::ofstream(m_sys / "block" / name / "device" / "serial") << serial << "\n";
    }
    void Adapter(const std::string& name, const std::string& address, bool physical) {
        fs::create_directories(m_sys / "class" / "net" / name);
        if (physical) {
            fs::create_directories(m_sys / "class" / "net" / name / "device");
        }
        std::ofstream(m_sys / "class" / "net" / name / "address") << address << "\n";
    }
    std::string Sys() const { return m_sys.string(); }

    fs::path m_sys;
};

std::string Md5(const std::string& text) {
    return GetDataMd5Hex(text.data(), text.size());
}

}  // namespace

TEST_F(MachineIdTest, WithoutDisksAndAdaptersOnlyTheProcessorCounts) {
    const std::string cpu = ReadProcessorPart();
    EXPECT_EQ(BuildMachineIdentityText(Sys()), cpu.empty() ? std::string("Mid2Failed") : cpu);
    EXPECT_EQ(WideToUtf8(ComputeMachineIdFrom(Sys())), Md5(cpu.empty() ? "Mid2Failed" : cpu));
}

TEST_F(MachineIdTest, IdentityJoinsProcessorDiskAndLowestPhysicalAdapter) {
    Disk("loop0", "LOOPSERIAL");
    Disk("sda", "  WD-WCC4E1234567   ");
    Disk("sdb", "OTHER");
    Adapter("eth1", "aa:bb:cc:00:00:02", true);
    Adapter("eth0", "aa:bb:cc:00:00:10", true);
    Adapter("br0", "00:00:00:00:00:01", false);
    EXPECT_EQ(BuildMachineIdentityText(Sys()), ReadProcessorPart() + "WD-WCC4E1234567" + "AABBCC000002");
}

TEST_F(MachineIdTest, BlankSerialOfTheFirstDiskEndsTheSearch) {
    Disk("nvme0n1", "    ");
    Disk("sda", "LATER");
    std::string serial = "x";
    ASSERT_TRUE(ReadDiskSerial(Sys(), serial));
    EXPECT_EQ(serial, "");
}

TEST_F(MachineIdTest, SerialTooLongForItsBufferIsSkipped) {
    Disk("sda", std::string(120, 'S'));
    Disk("sdb", "GOOD");
    std::string serial;
    ASSERT_TRUE(ReadDiskSerial(Sys(), serial));
    EXPECT_EQ(serial, "GOOD");
}

TEST(MachineIdDecode, IdentifySerialTakesWordsTenToNineteenHighByteFirst) {
    std::uint16_t identify[256] = {};
    const char serial[] = "SW   12345678       ";  // 20 characters as the drive stores them, pair-swapped
    for (int i = 0; i < 10; ++i) {
        identify[10 + i] = static_cast<std::uint16_t>(static_cast<unsigned char>(serial[2 * i]) << 8 |
                                                      static_cast<unsigned char>(serial[2 * i + 1]));
    }
    EXPECT_EQ(IdentifySerialToText(identify), "SW   12345678");
    std::uint16_t blank[256];
    std::fill(std::begin(blank), std::end(blank), static_cast<std::uint16_t>(0x2020));
    EXPECT_EQ(IdentifySerialToText(blank), " ");
}

TEST(MachineIdDecode, StorageSerialReadsHexOrTextAndSwapsPairs) {
    struct Case {
        std::string text;
        long offset;
        std::string expected;
    };
    const Case cases[] = {
        {"3531", 4, "15"},        // hexadecimal bytes '5' '1', swapped
        {"WD-123", 4, "DW1-32"},  // not hexadecimal: the text itself, swapped
        {"ABCD", 4, "BADC"},      // byte 0xAB is not printable: read as text
        {"abcd", 0, ""},          // no offset, no serial
        {"3 3 3 3", 4, "00"},     // a blank is the digit 0: "000", odd last character dropped
        {"1234 5", 4, "21435 "},  // byte 0x12 is not printable: read as text
        {"AB\x01", 4, ""},        // a control character in a text that is not hexadecimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string descriptor(4, '\0');
        descriptor += c.text;
        descriptor += '\0';
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor.data());
        EXPECT_EQ(DecodeStorageSerial(bytes, descriptor.size(), c.offset), c.expected);
    }
}

TEST(MachineIdStability, SameIdentifierInTwoProcesses) {
    const std::string command = std::string(NP_ONLINE_TEST_HELPER) + " machineid";
    std::string first, second;
    for (std::string* out : {&first, &second}) {
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[128] = {};
        ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe), nullptr);
        EXPECT_EQ(::pclose(pipe), 0);
        *out = buffer;
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, WideToUtf8(ComputeMachineId()) + "\n");
    EXPECT_EQ(first.size(), 33u);
}

namespace {

// The three places the identifier shows, as a fresh process of the program sees them.
std::vector<std::string> DeviceIdsOfAFreshProcess(const std::string& registryDir) {
    const std::string command =
        "NP_REGISTRY_DIR='" + registryDir + "' " + NP_ONLINE_TEST_HELPER + " deviceid";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return lines;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return lines;
}

}  // namespace

TEST(MachineIdStability, OneIdentifierIsStoredReportedAndSentWithRequests) {
    const fs::path registry = fs::temp_directory_path() / ("np_mid_registry_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(registry);
    fs::create_directories(registry);
    ::setenv("NP_REGISTRY_DIR", registry.c_str(), 1);
    const std::wstring key = GetProductDef()->GetAppPathsRegKey();
    const std::string computed = WideToUtf8(ComputeMachineId());

    // A new installation computes the identifier once, stores it and uses it everywhere.
    const std::vector<std::string> fresh = DeviceIdsOfAFreshProcess(registry.string());
    EXPECT_EQ(fresh, std::vector<std::string>(3, computed));
    EXPECT_EQ(WideToUtf8(ReadRegString(HKEY_LOCAL_MACHINE, key, L"Mid")), computed);

    // An existing installation keeps the identifier it stored, even when the hardware now gives
    // another one: the stored value is neither replaced nor ignored.
    const std::wstring stored = L"0123456789abcdef0123456789abcdef";
    ASSERT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, key.c_str(), L"Mid", stored,
                             static_cast<DWORD>((stored.size() + 1) * sizeof(wchar_t))),
              0);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(DeviceIdsOfAFreshProcess(registry.string()),
                  std::vector<std::string>(3, WideToUtf8(stored)));
    }
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, key, L"Mid"), stored);
    ::unsetenv("NP_REGISTRY_DIR");
    fs::remove_all(registry);
}
