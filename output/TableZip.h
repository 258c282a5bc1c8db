// The zip side of workbook packages: parts read whole up to a size limit (whatever their headers
// claim), and a writer that adds new parts or copies parts of another package without unpacking them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTableZipReader {
public:
    CTableZipReader() = default;
    ~CTableZipReader();
    CTableZipReader(const CTableZipReader&) = delete;
    CTableZipReader& operator=(const CTableZipReader&) = delete;

    bool Open(const std::string& nativePath);
    bool IsOpen() const { return m_zip != nullptr; }
    // Part names in package order.
    const std::vector<std::string>& Names() const { return m_names; }
    // Name lookup ignores case, as package part names do; the name as stored, or empty.
    std::string Find(const std::string& name) const;
    // The whole part; false when it is missing or damaged, or (tooLarge set) unpacks beyond limit.
    bool Read(const std::string& name, std::uint64_t limit, std::string& data, bool* tooLarge = nullptr);

private:
    friend class CTableZipWriter;
    void* m_zip = nullptr;
    std::vector<std::string> m_names;
};

class CTableZipWriter {
public:
    CTableZipWriter() = default;
    ~CTableZipWriter();
    CTableZipWriter(const CTableZipWriter&) = delete;
    CTableZipWriter& operator=(const CTableZipWriter&) = delete;

    bool Create(const std::string& nativePath);
    bool Add(const std::string& name, const std::string& data);
    // The part exactly as stored in the source package (compressed bytes, checksum and sizes).
    bool CopyRaw(CTableZipReader& source, const std::string& name);
    // False when any step failed or the archive could not be completed.
    bool Close();

private:
    void* m_zip = nullptr;
    bool m_failed = false;
};
