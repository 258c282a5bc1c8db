#pragma once
// The file a vector writer (PDF, SVG) writes: every write checked and counted, and a file whose writing
// failed taken away when it is closed (a file cut short is no picture), unless it is not a file of its
// own (a device such as /dev/full).
#include <cstdio>
#include <string>

class OdVectorOutputFile {
public:
    OdVectorOutputFile() = default;
    ~OdVectorOutputFile();
    OdVectorOutputFile(const OdVectorOutputFile&) = delete;
    OdVectorOutputFile& operator=(const OdVectorOutputFile&) = delete;

    // Creates the file; false when it cannot be.
    bool open(const std::string& path);
    // Writes into memory: sink is emptied and receives the bytes (the caller keeps it alive until
    // close); a failed writing empties it again.
    bool openMemory(std::string* sink);
    bool isOpen() const { return m_file != nullptr || m_memory != nullptr; }
    void write(const char* data, std::size_t n);
    void write(const std::string& s) { write(s.data(), s.size()); }
    // Bytes written so far.
    long long offset() const { return m_offset; }
    // The writer could not make what it was to write: the file is no picture either.
    void fail() { m_failed = true; }
    bool failed() const { return m_failed; }
    // False when anything failed, the close too; the file is then taken away.
    bool close();

private:
    std::FILE* m_file = nullptr;
    std::string* m_memory = nullptr;
    std::string m_path;
    bool m_ownFile = false;
    bool m_failed = false;
    long long m_offset = 0;
};
