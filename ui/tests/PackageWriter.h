// Builds packed skin files (stored ZIP local records) and index caches in memory for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace np::ui::testing {

class PackageWriter {
public:
    // method 0 stores the data; any other method only marks the record (the data is kept as given).
    void Add(const std::string& name, const std::string& data, std::uint16_t method = 0);
    std::vector<std::uint8_t> Bytes() const { return m_bytes; }
    // An index cache of the records added so far; the first record is listed under firstName when
    // one is given.
    std::vector<std::uint8_t> IndexCache(const std::wstring& firstName = L"") const;
    static void AppendIndexRecord(std::vector<std::uint8_t>& cache, const std::wstring& name,
                                  std::int32_t offset, std::int32_t recordLength, std::int32_t dataSize);
    // A 2 x 2 PNG: red, green / blue, half-transparent white.
    static std::vector<std::uint8_t> TinyPng();

private:
    struct Record {
        std::wstring name;
        std::int32_t offset, length, size;
    };
    std::vector<std::uint8_t> m_bytes;
    std::vector<Record> m_records;
};

}  // namespace np::ui::testing
