#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

#include "broker/Payloads.h"
#include "platform/system/Entries.h"

namespace np::broker {
namespace {

std::string Gzip(const std::string& data) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

sys::TResult<std::string> Check(const std::string& gz, std::size_t cap, const std::string& len,
                                const std::string& sha) {
    return DecompressEmbeddedPayload("test payload", reinterpret_cast<const std::uint8_t*>(gz.data()),
                                     gz.size(), cap, len, sha);
}

TEST(DecompressEmbeddedPayload, AcceptsAMatchingPayloadUpToTheCap) {
    const std::string data(1000, 'x');
    const std::string sha = HexLower(Sha256(data.data(), data.size()));
    auto r = Check(Gzip(data), 1000, "1000", sha);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.value, data);
    auto upper = Check(Gzip(data), 1000, "+1000", Upper(sha));
    EXPECT_TRUE(upper.Ok()) << upper.error;
}

TEST(DecompressEmbeddedPayload, RefusesEachBrokenCheckWithItsMessage) {
    const std::string data = "payload bytes\n";
    const std::string gz = Gzip(data);
    const std::string sha = HexLower(Sha256(data.data(), data.size()));
    const std::string len = std::to_string(data.size());
    std::string flipped = gz;
    flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x10);
    std::string badCrc = gz;
    badCrc[gz.size() - 6] = static_cast<char>(badCrc[gz.size() - 6] ^ 0x01);
    std::string otherSha = sha;
    otherSha[0] = otherSha[0] == '0' ? '1' : '0';
    const std::string over(101, 'y');

    struct TCase {
        std::string gz;
        std::size_t cap;
        std::string len;
        std::string sha;
        std::string error;
    };
    const std::vector<TCase> cases = {
        {"", 100, len, sha, "embedded test payload is empty"},
        {"not gzip at all", 100, len, sha, "open embedded test payload: gzip: invalid header"},
        {flipped, 100, len, sha, "decompress embedded test payload: "},
        {badCrc, 100, len, sha, "decompress embedded test payload: "},
        {gz.substr(0, gz.size() - 4), 100, len, sha, "decompress embedded test payload: unexpected EOF"},
        {Gzip(over), 100, "101", HexLower(Sha256(over.data(), over.size())),
         "embedded test payload exceeds the fixed size limit"},
        {Gzip(""), 100, "1", sha, "embedded test payload decompressed to an empty payload"},
        {gz, 100, "0", sha, "embedded test payload has an invalid signed length"},
        {gz, 100, "-14", sha, "embedded test payload has an invalid signed length"},
        {gz, 100, "14 ", sha, "embedded test payload has an invalid signed length"},
        {gz, 100, "101", sha, "embedded test payload has an invalid signed length"},
        {gz, 100, "15", sha, "embedded test payload does not match its signed length"},
        {gz, 100, len, sha.substr(0, 63), "embedded test payload has an invalid signed SHA-256"},
        {gz, 100, len, sha.substr(0, 62), "embedded test payload has an invalid signed SHA-256"},
        {gz, 100, len, "g" + sha.substr(1), "embedded test payload has an invalid signed SHA-256"},
        {gz, 100, len, otherSha, "embedded test payload does not match its signed SHA-256"},
    };
    for (const auto& c : cases) {
        auto r = Check(c.gz, c.cap, c.len, c.sha);
        EXPECT_FALSE(r.Ok()) << c.error;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "got: " << r.error << "\nwant: " << c.error;
        EXPECT_TRUE(r.value.empty());
    }
}

TEST(VerifyEmbeddedWorker, RefusesChangedBytesOrLength) {
    std::string bytes =
        "\x7f"
        "ELF worker image";
    const std::string sha = HexLower(Sha256(bytes.data(), bytes.size()));
    const std::string len = std::to_string(bytes.size());
    auto make = [&](const std::string& b, std::size_t size, const std::string& l) {
        return TEmbeddedPayload{reinterpret_cast<const std::uint8_t*>(b.data()), size, l.c_str(),
                                sha.c_str()};
    };
    EXPECT_TRUE(VerifyEmbeddedWorker(make(bytes, bytes.size(), len)).Ok());
    std::string flipped = bytes;
    flipped[5] = static_cast<char>(flipped[5] ^ 0x20);
    EXPECT_EQ(VerifyEmbeddedWorker(make(flipped, flipped.size(), len)).error,
              "embedded worker does not match its signed SHA-256");
    EXPECT_EQ(VerifyEmbeddedWorker(make(bytes, bytes.size() - 1, len)).error,
              "embedded worker does not match its signed length");
    EXPECT_EQ(VerifyEmbeddedWorker(make(bytes, 0, len)).error, "embedded worker is empty");
}

TEST(ExportEmbeddedServiceWorker, WritesAllBytesOrFailsWithTwo) {
    std::string bytes(300 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    const std::string sha = HexLower(Sha256(bytes.data(), bytes.size()));
    const std::string len = std::to_string(bytes.size());
    TEmbeddedPayload worker{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), len.c_str(),
                            sha.c_str()};
    std::string path;
    auto file = sys::CreateUniqueFile((std::filesystem::temp_directory_path() / "brightwing-export-").string(), path);
    ASSERT_TRUE(file.Ok()) << file.error;
    const int fd = file.value.Fd();
    TExitResult ok = ExportEmbeddedServiceWorker(worker, fd);
    EXPECT_EQ(ok.code, 0u);
    EXPECT_EQ(ok.error, "");
    std::string back(bytes.size() + 1, '\0');
    EXPECT_EQ(sys::ReadAt(fd, back.data(), back.size(), 0), static_cast<long>(bytes.size()));
    back.resize(bytes.size());
    EXPECT_TRUE(back == bytes);
    file.value.Close();
    std::filesystem::remove(path);

    TExitResult closed = ExportEmbeddedServiceWorker(worker, fd);
    EXPECT_EQ(closed.code, 2u);
    EXPECT_EQ(closed.error.rfind("export embedded service worker: ", 0), 0u);
    TExitResult empty = ExportEmbeddedServiceWorker(TEmbeddedPayload{}, 1);
    EXPECT_EQ(empty.code, 2u);
    EXPECT_EQ(empty.error, "embedded service worker is empty");
}

}  // namespace
}  // namespace np::broker
