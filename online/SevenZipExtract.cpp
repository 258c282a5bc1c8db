#include "online/SevenZipExtract.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"

namespace fs = std::filesystem;

namespace {

// Splits an entry name at "/" and "\" (archives made on Windows use the latter); nothing when the
// name is absolute or climbs out with "..", so that no entry can land outside the folder.
bool SafeRelativeParts(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
        return false;
    }
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..") {
            return false;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) {
                return false;
            }
        } else {
            part += c;
        }
    }
    return flush() && !parts.empty();
}

bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& data) {
    // An existing link there must not redirect the write elsewhere.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::remove(path, ec);
    }
    return np::WriteFileNoFollow(path.string(), data.data(), data.size());
}

}  // namespace

std::int32_t Extract7zArchive(const std::wstring& archivePath, const std::wstring& destFolder) {
    if (archivePath.empty() || destFolder.empty()) {
        return 1;
    }
    const std::string archiveFile = np::ResolvePath(archivePath);
    const HANDLE probe = CreateFileW(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return static_cast<std::int32_t>(GetLastError());
    }
    CloseHandle(probe);

    archive* reader = archive_read_new();
    if (!reader) {
        return 1;
    }
    archive_read_support_format_7zip(reader);
    if (archive_read_open_filename(reader, archiveFile.c_str(), 16 * 1024) != ARCHIVE_OK) {
        archive_read_free(reader);
        return kSzErrorArchive;
    }

    const fs::path root = np::ResolvePath(destFolder);
    std::error_code ec;
    fs::create_directories(root, ec);
    std::int32_t result = 0;
    std::vector<std::string> parts;
    std::vector<std::uint8_t> data;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(reader, &entry);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            result = kSzErrorArchive;
            break;
        }
        const char* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName) {
            rawName = archive_entry_pathname(entry);
        }
        if (!rawName || !SafeRelativeParts(rawName, parts)) {
            result = 1;
            break;
        }
        // Links (and anything else that is neither file nor folder) would let a later entry, or
        // the engine that reads the folder, reach outside it: such an archive is refused.
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            result = 1;
            break;
        }
        const bool isDirectory = type == AE_IFDIR;
        data.clear();
        if (!isDirectory) {
            const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
            if (size < 0) {
                result = kSzErrorData;
                break;
            }
            data.resize(static_cast<std::size_t>(size));
            const la_ssize_t got = size > 0 ? archive_read_data(reader, data.data(), data.size()) : 0;
            if (got != static_cast<la_ssize_t>(size)) {
                result = kSzErrorData;
                break;
            }
        }
        fs::path target = root;
        const std::size_t folders = isDirectory ? parts.size() : parts.size() - 1;
        for (std::size_t i = 0; i < folders; ++i) {
            target /= parts[i];
            // A link among the folders would lead the entry out of the destination.
            if (fs::is_symlink(fs::symlink_status(target, ec))) {
                fs::remove(target, ec);
            }
            fs::create_directory(target, ec);
        }
        if (!isDirectory) {
            target /= parts.back();
            if (!WriteWholeFile(target, data)) {
                result = 1;
                break;
            }
        }
    }
    archive_read_free(reader);
    return result;
}
