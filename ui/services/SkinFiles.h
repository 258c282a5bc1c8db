// Skin files: every XML definition and image of the skin is read through one manager, from the
// skin folder or from the packed skin file beside it ("<folder>.skn", stored ZIP records) with its
// optional index cache ("<folder>.skn.idx"). Names that begin with a backslash are skin names; any
// other name is an ordinary path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

// Upper-cases ASCII letters, turns '/' into '\' and drops one leading separator; false for a name
// that begins with two separators (it has no normalised form).
bool NormalizePakName(std::wstring& name);

struct TPakEntry {
    std::int32_t headerOffset = 0;
    std::int32_t recordLength = 0;
    std::int32_t dataSize = 0;
};

// The packed skin file held in memory with its index of entries. Every offset read from the package
// or the index cache is checked against the buffer before it is used.
class CMiniUnPak {
public:
    // Loads the package and takes its index from the cache when the cache is current and sound,
    // else from a scan of the package's local records.
    bool Open(const std::wstring& path);
    // The same over bytes in memory; indexCache is used when given and sound.
    bool Load(std::vector<std::uint8_t> package, const std::vector<std::uint8_t>* indexCache);
    void Unload();
    bool BuildIndex();
    bool AddEntry(const std::wstring& name, std::int32_t headerOffset, std::int32_t recordLength,
                  std::int32_t dataSize);
    std::optional<TPakEntry> FindEntry(const std::wstring& name) const;
    // The entry's bytes; false when it is missing or its ranges leave the package.
    bool ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& out) const;

    bool IsLoaded() const { return m_loaded; }
    size_t EntryCount() const { return m_index.size(); }
    // True when the last load took its index from the cache.
    bool UsedIndexCache() const { return m_usedIndexCache; }

private:
    bool LoadIndexCache(const std::vector<std::uint8_t>& cache);

    std::vector<std::uint8_t> m_bytes;
    bool m_loaded = false;
    bool m_usedIndexCache = false;
    std::map<std::wstring, TPakEntry> m_index;
};

// One skin location: the folder, the package and the decoded shared images.
class CSkinSource {
public:
    CSkinSource();
    // S_OK when the packed skin file was opened, else E_INVALIDARG; the folder is used either way.
    HRESULT Open(const std::wstring& folder);
    // Number of bytes; out gets size + 1 bytes ending in 0. 0 when missing (out untouched) or empty.
    size_t ReadFile(const std::wstring& name, std::vector<std::uint8_t>& out);
    // With shared, the cache owns the bitmap and hands out the same one until reloaded.
    HBITMAP LoadImage(const std::wstring& name, bool reload, bool shared);
    const std::wstring& Folder() const { return m_folder; }
    const CMiniUnPak& Package() const { return m_package; }

private:
    std::map<std::wstring, HBITMAP> m_images;
    std::wstring m_folder;
    CMiniUnPak m_package;
};

class CSkinFileManager {
public:
    size_t ReadFile(const std::wstring& name, std::vector<std::uint8_t>& out) {
        return m_source.ReadFile(name, out);
    }
    HBITMAP LoadImage(const std::wstring& name, bool reload, bool shared) {
        return m_source.LoadImage(name, reload, shared);
    }
    CSkinSource& Source() { return m_source; }

private:
    CSkinSource m_source;
};

CSkinFileManager* GetSkinFileManager();

// Decodes BMP, PNG, JPEG or GIF bytes to a 32-bit top-down DIB section with premultiplied alpha;
// null for anything else.
HBITMAP CreateBitmapFromImageBytes(const void* data, size_t size);
