// Shared state of named kernel objects: one file per name in the runtime folder's "objects"
// folder, mapped by every process that holds the object. Each holder keeps a shared flock on
// the file, so "no process holds it" is exactly "an exclusive flock succeeds", which survives
// crashes; creating and opening are serialised by a flock on a guard file.
// Platform plumbing behind KernelObjects.h; program code does not use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"

namespace np {

class NamedSegment {
public:
    // Bytes before the data of a mapping; the synchronisation state sits after the header.
    static constexpr std::uint64_t kDataOffset = 65536;
    static constexpr std::uint64_t kStateOffset = 64;

    enum class Mode { CreateOrOpen, OpenOnly };

    // kind is a tag kept in the header; dataSize is used only when the object is created anew.
    // init runs on a fresh object while creation is serialised. On failure returns null with
    // the last error set (ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE for another kind, ...).
    static std::shared_ptr<NamedSegment> Open(LPCWSTR name, std::uint32_t kind, Mode mode,
                                              std::uint64_t dataSize,
                                              const std::function<void(void* state)>& init, bool& existed);
    ~NamedSegment();
    NamedSegment(const NamedSegment&) = delete;
    NamedSegment& operator=(const NamedSegment&) = delete;

    // Stops holding the name (another process may then create the object anew, in a new file)
    // while this process keeps its mapping of the old one.
    void ReleaseName();

    void* State() const { return m_base + kStateOffset; }
    std::uint64_t DataSize() const { return m_dataSize; }
    int Fd() const { return m_fd; }

    // The file name a kernel object name maps to (exposed for tests of odd names).
    static std::string EncodeName(LPCWSTR name);

private:
    NamedSegment() = default;
    int m_fd = -1;
    std::uint8_t* m_base = nullptr;
    std::uint64_t m_dataSize = 0;
};

}  // namespace np
