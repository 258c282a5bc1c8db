/*
 * Builds a package in memory as a row of ZIP local records, without a central directory, and can
 * write the matching index cache. Adding a record also notes its name, position and sizes, and the
 * index is made from those notes, so it covers what was added before the call. Numbers are written
 * low byte first.
 */
#include "ui/tests/PackageWriter.h"

#include "platform/core/CodePage.h"
#include "platform/gdi/ImageCodec.h"

namespace np::ui::testing {

namespace {
// The casts keep the low 16 bits only: 0x12345 is written as 45 23.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
}  // namespace

void PackageWriter::Add(const std::string& name, const std::string& data, std::uint16_t method) {
    // Taken before anything is written, so it points at the record's signature.
    const auto offset = static_cast<std::int32_t>(m_bytes.size());
    // The ZIP local header signature, the first of the 30 fixed bytes that precede the name.
    Put32(m_bytes, 0x04034B50);
    Put16(m_bytes, 10);
    Put16(m_bytes, 0);
    Put16(m_bytes, method);
    Put16(m_bytes, 0);
    Put16(m_bytes, 0);
    // The checksum is left zero, so these packages suit only a reader that does not verify it.
    Put32(m_bytes, 0);
    // Compressed and plain size are equal for any method, since the data is never packed.
    Put32(m_bytes, static_cast<std::uint32_t>(data.size()));
    Put32(m_bytes, static_cast<std::uint32_t>(data.size()));
    Put16(m_bytes, static_cast<std::uint32_t>(name.size()));
    Put16(m_bytes, 0);
    m_bytes.insert(m_bytes.end(), name.begin(), name.end());
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    // A record without data goes into the package but not into the index. The noted length covers
    // header, name and data: x.xml holding one byte gives 30 + 5 + 1 = 36.
    if (!data.empty()) {
        m_records.push_back(Record{np::WideFromUtf8(name), offset,
                                   static_cast<std::int32_t>(30 + name.size() + data.size()),
                                   static_cast<std::int32_t>(data.size())});
    }
}

void PackageWriter::AppendIndexRecord(std::vector<std::uint8_t>& cache, const std::wstring& name,
                                      std::int32_t offset, std::int32_t recordLength, std::int32_t dataSize) {
    const std::u16string utf16 = np::Utf16FromWide(name);
    Put32(cache, static_cast<std::uint32_t>(offset));
    Put32(cache, static_cast<std::uint32_t>(recordLength));
    Put32(cache, static_cast<std::uint32_t>(dataSize));
    // The length is in bytes and leaves out the two-byte zero that follows the name: x.xml gives
    // 10.
    Put32(cache, static_cast<std::uint32_t>(utf16.size() * 2));
    for (char16_t c : utf16) {
        Put16(cache, c);
    }
    Put16(cache, 0);
}

std::vector<std::uint8_t> PackageWriter::IndexCache(const std::wstring& firstName) const {
    std::vector<std::uint8_t> cache = {'r', 'i', 'd', 'x'};
    Put32(cache, static_cast<std::uint32_t>(m_records.size()));
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Record& r = m_records[i];
        AppendIndexRecord(cache, i == 0 && !firstName.empty() ? firstName : r.name, r.offset, r.length,
                          r.size);
    }
    return cache;
}

std::vector<std::uint8_t> PackageWriter::TinyPng() {
    // Each pixel is 0xAARRGGBB, so the last one is white at about half opacity.
    const std::uint32_t pixels[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    std::vector<std::uint8_t> out;
    np::gdi::EncodePng(pixels, 2, 2, 2, true, out);
    return out;
}

}  // namespace np::ui::testing
