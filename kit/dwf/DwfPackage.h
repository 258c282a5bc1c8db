#pragma once
// Zip packages held in memory: reading the entries of a DWF 6 package (behind its header) or of a
// DWFx package, and building a package to write. Nothing is unpacked to disk, so no entry name can
// place a file anywhere; every entry's inflated size is bounded.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct DwfZipLimits {
    std::size_t maxEntries = 20000;
    std::uint64_t maxEntryBytes = std::uint64_t(256) << 20;
    std::uint64_t maxTotalBytes = std::uint64_t(1) << 30;
};

// The entries of a zip archive in memory (leading bytes before the archive, such as a DWF header, are
// allowed), by name. False for a damaged archive, an entry larger than the limits say, or entries that
// inflate to more than they declared.
bool readZipEntries(const std::string& bytes, std::map<std::string, std::string>& entries,
                    const DwfZipLimits& limits = DwfZipLimits());

// A zip archive built in memory after a prefix (the DWF header); entries are deflated.
struct DwfMemoryStream;

class DwfZipWriter {
public:
    explicit DwfZipWriter(const std::string& prefix);
    ~DwfZipWriter();
    bool add(const std::string& name, const std::string& data, bool deflate = true);
    // Ends the archive; the bytes are then in data().
    bool close();
    const std::string& data() const { return m_buffer; }

private:
    std::string m_buffer;
    // The buffer and the writing position, as minizip's stream.
    std::unique_ptr<struct DwfMemoryStream> m_stream;
    void* m_zip = nullptr;
};
