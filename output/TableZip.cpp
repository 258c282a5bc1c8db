/*
 * Reads and writes zip packages through minizip. The reader lists the part names once in Open, and
 * later lookups go through that list before a part is located in the archive. The writer takes
 * parts one after another, either compressed from memory or moved in compressed form from an open
 * reader. A failed step is remembered in the writer, so callers may add many parts and rely on the
 * result of Close alone.
 */
#include "output/TableZip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>

#include "kithost/KitDebugLog.h"

namespace {

// Folds only ASCII letters, independent of the locale; other bytes must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// A fixed date, 1 January 2024 (tm_mon counts from 0), so entry times do not depend on when the
// package is written.
zip_fileinfo NowInfo() {
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    return info;
}

}  // namespace

CTableZipReader::~CTableZipReader() {
    if (m_zip) {
        unzClose(static_cast<unzFile>(m_zip));
    }
}

bool CTableZipReader::Open(const std::string& nativePath) {
    unzFile zip = unzOpen64(nativePath.c_str());
    if (!zip) {
        return false;
    }
    // Stored before the names are listed, so the destructor closes the archive even when Open
    // fails further down. IsOpen is then true although Open returned false.
    m_zip = zip;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024] = {};
        unz_file_info64 info;
        // The last byte of the zeroed buffer is kept out of reach, so the name stays terminated;
        // longer names are cut to 1023 bytes.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return false;
        }
        m_names.emplace_back(name);
    }
    // An archive without entries counts as a failure.
    return !m_names.empty();
}

std::string CTableZipReader::Find(const std::string& name) const {
    std::string wanted = name;
    if (!wanted.empty() && wanted[0] == '/') {
        wanted.erase(0, 1);
    }
    // When several names differ only in case, the first in package order wins.
    for (const std::string& n : m_names) {
        if (EqualNoCase(n, wanted)) {
            return n;
        }
    }
    return {};
}

bool CTableZipReader::Read(const std::string& name, std::uint64_t limit, std::string& data, bool* tooLarge) {
    data.clear();
    if (tooLarge) {
        *tooLarge = false;
    }
    const std::string stored = Find(name);
    unzFile zip = static_cast<unzFile>(m_zip);
    // Find has already settled case and a leading slash, so the lookup here can be case-sensitive
    // (1) on the stored spelling.
    if (!zip || stored.empty() || unzLocateFile(zip, stored.c_str(), 1) != UNZ_OK) {
        return false;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // Refuses an admittedly oversized part before unpacking anything; a size equal to the limit
    // passes.
    if (info.uncompressed_size > limit) {
        LogDebugA("Table: package part %s unpacks to %llu bytes, more than %llu; refused", stored.c_str(),
                  static_cast<unsigned long long>(info.uncompressed_size), static_cast<unsigned long long>(limit));
        if (tooLarge) {
            *tooLarge = true;
        }
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    // The header's size is only a claim: count what really comes out.
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer, sizeof(buffer));
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so data never grows past the limit. With a limit of 100000, a
        // first block of 65536 is kept, and a second of 40000 would make 105536 and is refused.
        if (data.size() + std::uint64_t(got) > limit) {
            LogDebugA("Table: package part %s unpacks to more than %llu bytes; refused", stored.c_str(),
                      static_cast<unsigned long long>(limit));
            if (tooLarge) {
                *tooLarge = true;
            }
            ok = false;
            break;
        }
        data.append(buffer, size_t(got));
    }
    // A checksum error is reported when the part is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        ok = false;
    }
    if (!ok) {
        // Callers never see a partly read part: on failure data is empty.
        data.clear();
    }
    return ok;
}

CTableZipWriter::~CTableZipWriter() {
    if (m_zip) {
        zipClose(static_cast<zipFile>(m_zip), nullptr);
    }
}

bool CTableZipWriter::Create(const std::string& nativePath) {
    m_zip = zipOpen64(nativePath.c_str(), APPEND_STATUS_CREATE);
    return m_zip != nullptr;
}

bool CTableZipWriter::Add(const std::string& name, const std::string& data) {
    zipFile zip = static_cast<zipFile>(m_zip);
    if (!zip) {
        m_failed = true;
        return false;
    }
    const zip_fileinfo info = NowInfo();
    bool ok = zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && (data.empty() || zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK);
    // The close call stands left of && so that the entry is closed even when opening or writing
    // failed.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    m_failed = m_failed || !ok;
    return ok;
}

bool CTableZipWriter::CopyRaw(CTableZipReader& source, const std::string& name) {
    zipFile zip = static_cast<zipFile>(m_zip);
    unzFile from = static_cast<unzFile>(source.m_zip);
    // Unlike Read, this needs the name exactly as stored, since Find is not consulted. It also
    // moves the source reader's current entry.
    if (!zip || !from || unzLocateFile(from, name.c_str(), 1) != UNZ_OK) {
        m_failed = true;
        return false;
    }
    unz_file_info64 info;
    int method = 0;
    int level = 0;
    // The final 1 opens the entry raw: reads return the compressed bytes, and method and level are
    // filled in for the new entry's header.
    if (unzGetCurrentFileInfo64(from, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(from, &method, &level, 1) != UNZ_OK) {
        m_failed = true;
        return false;
    }
    const zip_fileinfo fileInfo = NowInfo();
    // Raw mode (the 1) keeps minizip from compressing the bytes again. The last argument asks for
    // zip64 fields once the unpacked size reaches 0xFFFFFFFF, which the ordinary 32-bit size field
    // cannot express.
    bool ok = zipOpenNewFileInZip2_64(zip, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                      info.uncompressed_size >= 0xFFFFFFFFull) == ZIP_OK;
    char buffer[65536];
    while (ok) {
        const int got = unzReadCurrentFile(from, buffer, sizeof(buffer));
        if (got < 0) {
            ok = false;
        }
        if (got <= 0) {
            break;
        }
        ok = zipWriteInFileInZip(zip, buffer, unsigned(got)) == ZIP_OK;
    }
    unzCloseCurrentFile(from);
    // In raw mode minizip never sees the unpacked data, so its size and checksum must be supplied
    // from the source entry.
    ok = zipCloseFileInZipRaw64(zip, info.uncompressed_size, info.crc) == ZIP_OK && ok;
    m_failed = m_failed || !ok;
    return ok;
}

bool CTableZipWriter::Close() {
    zipFile zip = static_cast<zipFile>(m_zip);
    // Cleared first, so the destructor does not close the archive again; a later Add or second
    // Close returns false.
    m_zip = nullptr;
    // The archive is closed even after an earlier failure, which releases the handle; only the
    // result reflects m_failed.
    const bool closed = zip && zipClose(zip, nullptr) == ZIP_OK;
    return closed && !m_failed;
}
