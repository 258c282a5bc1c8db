#include "ui/services/SkinFiles.h"

#include <cstring>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/core/FileSystem.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/ImageCodec.h"

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kIndexMaxCount = 0x8000;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Local paths: the platform's file calls take Windows paths; the skin reads plain files.
std::string LocalPath(const std::wstring& path) {
    std::wstring p = path;
    for (auto& c : p) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return np::Utf8FromWide(p);
}

bool ReadWholeFile(const std::wstring& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(LocalPath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size >= 0x7FFFFFFF) {
        return false;
    }
    in.seekg(0);
    out.assign(static_cast<size_t>(size), 0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        return false;
    }
    return true;
}

bool LastWriteTime(const std::wstring& path, FILETIME& lastWrite) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME creation{}, access{};
    const BOOL ok = GetFileTime(h, &creation, &access, &lastWrite);
    CloseHandle(h);
    return ok != FALSE;
}

}  // namespace

bool NormalizePakName(std::wstring& name) {
    auto isSep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (!name.empty() && isSep(name[0])) {
        if (name.size() > 1 && isSep(name[1])) {
            return false;
        }
        name.erase(0, 1);
    }
    for (auto& c : name) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        } else if (c == L'/') {
            c = L'\\';
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void CMiniUnPak::Unload() {
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_index.clear();
    m_loaded = false;
    m_usedIndexCache = false;
}

bool CMiniUnPak::AddEntry(const std::wstring& name, std::int32_t headerOffset, std::int32_t recordLength,
                          std::int32_t dataSize) {
    std::wstring key = name;
    if (!NormalizePakName(key)) {
        return false;  // two leading separators: no skin name has that form
    }
    return m_index.emplace(key, TPakEntry{headerOffset, recordLength, dataSize}).second;
}

std::optional<TPakEntry> CMiniUnPak::FindEntry(const std::wstring& name) const {
    std::wstring key = name;
    if (!NormalizePakName(key)) {
        return std::nullopt;
    }
    auto it = m_index.find(key);
    if (it == m_index.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool CMiniUnPak::BuildIndex() {
    m_index.clear();
    m_usedIndexCache = false;
    const size_t size = m_bytes.size();
    size_t offset = 0;
    while (offset + kLocalHeaderSize <= size) {
        const std::uint8_t* h = m_bytes.data() + offset;
        if (Le32(h) != kLocalSignature) {
            return true;
        }
        if (Le16(h + 8) != 0) {
            Unload();  // a compressed record rejects the whole package
            return false;
        }
        const std::uint32_t dataSize = Le32(h + 18);
        const size_t n = Le16(h + 26);
        const size_t m = Le16(h + 28);
        const std::uint64_t next = static_cast<std::uint64_t>(offset) + kLocalHeaderSize + n + m + dataSize;
        if (offset + kLocalHeaderSize + n > size) {
            return true;  // the name runs past the end: the scan ends here
        }
        if (dataSize != 0 && dataSize < 0x80000000u && n >= 1 && n <= 2599) {
            std::string raw(reinterpret_cast<const char*>(h + kLocalHeaderSize), n);
            AddEntry(np::WideFromAnsi(raw), static_cast<std::int32_t>(offset),
                     static_cast<std::int32_t>(kLocalHeaderSize + n + m + dataSize),
                     static_cast<std::int32_t>(dataSize));
        }
        if (next >= size) {
            return true;
        }
        offset = static_cast<size_t>(next);
    }
    return true;
}

bool CMiniUnPak::LoadIndexCache(const std::vector<std::uint8_t>& cache) {
    m_index.clear();
    if (cache.size() < 8 || std::memcmp(cache.data(), "ridx", 4) != 0) {
        return false;
    }
    const std::uint32_t count = Le32(cache.data() + 4);
    if (count >= kIndexMaxCount) {
        return false;
    }
    size_t pos = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (cache.size() - pos < 16) {
            m_index.clear();
            return false;
        }
        const std::uint8_t* r = cache.data() + pos;
        const auto headerOffset = static_cast<std::int32_t>(Le32(r));
        const auto recordLength = static_cast<std::int32_t>(Le32(r + 4));
        const auto dataSize = static_cast<std::int32_t>(Le32(r + 8));
        const std::uint32_t nameBytes = Le32(r + 12);
        if (nameBytes > cache.size() || cache.size() - pos - 16 < static_cast<size_t>(nameBytes) + 2) {
            m_index.clear();
            return false;
        }
        std::wstring name;
        for (std::uint32_t b = 0; b + 1 < nameBytes + 2; b += 2) {
            const std::uint16_t unit = Le16(r + 16 + b);
            if (unit == 0) {
                break;
            }
            name.push_back(static_cast<wchar_t>(unit));
        }
        // Surrogate pairs of the cache join into one character here.
        std::wstring joined;
        for (size_t k = 0; k < name.size(); ++k) {
            const auto u = static_cast<std::uint32_t>(name[k]);
            if (u >= 0xD800 && u < 0xDC00 && k + 1 < name.size() && name[k + 1] >= 0xDC00 &&
                name[k + 1] < 0xE000) {
                joined.push_back(
                    static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (name[k + 1] - 0xDC00)));
                ++k;
            } else {
                joined.push_back(name[k]);
            }
        }
        AddEntry(joined, headerOffset, recordLength, dataSize);
        pos += 16 + static_cast<size_t>(nameBytes) + 2;
    }
    return true;
}

bool CMiniUnPak::Load(std::vector<std::uint8_t> package, const std::vector<std::uint8_t>* indexCache) {
    Unload();
    if (package.empty() || package.size() >= 0x7FFFFFFF) {
        return false;
    }
    m_bytes = std::move(package);
    m_loaded = true;
    if (indexCache && LoadIndexCache(*indexCache)) {
        m_usedIndexCache = true;
        return true;
    }
    // Bytes without a single stored record are no skin package (a damaged or foreign file).
    if (!BuildIndex() || m_index.empty()) {
        Unload();
        return false;
    }
    return true;
}

bool CMiniUnPak::Open(const std::wstring& path) {
    Unload();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty()) {
        return false;
    }
    const std::wstring indexPath = path + L".idx";
    std::vector<std::uint8_t> cache;
    FILETIME packageTime{}, indexTime{};
    // The cache is trusted only when it carries the package's modification time exactly (the
    // creation time of a file cannot be set here, so it plays no part).
    const bool current = LastWriteTime(path, packageTime) && LastWriteTime(indexPath, indexTime) &&
                         packageTime.dwLowDateTime == indexTime.dwLowDateTime &&
                         packageTime.dwHighDateTime == indexTime.dwHighDateTime &&
                         ReadWholeFile(indexPath, cache);
    return Load(std::move(bytes), current ? &cache : nullptr);
}

bool CMiniUnPak::ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& out) const {
    auto entry = FindEntry(name);
    if (!entry || entry->dataSize <= 0 || entry->headerOffset < 0) {
        return false;
    }
    const size_t size = m_bytes.size();
    const auto o = static_cast<size_t>(entry->headerOffset);
    if (o > size || size - o < kLocalHeaderSize) {
        return false;
    }
    const std::uint8_t* h = m_bytes.data() + o;
    const std::uint64_t start =
        static_cast<std::uint64_t>(o) + kLocalHeaderSize + Le16(h + 26) + Le16(h + 28);
    const auto s = static_cast<std::uint64_t>(entry->dataSize);
    if (start > size || size - start < s) {
        return false;
    }
    out.assign(static_cast<size_t>(s) + 1, 0);
    std::memcpy(out.data(), m_bytes.data() + start, static_cast<size_t>(s));
    return true;
}

// ---------------------------------------------------------------------------------------------

CSkinSource::CSkinSource() {
    static ULONG_PTR token = 0;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
}

HRESULT CSkinSource::Open(const std::wstring& folder) {
    m_images.clear();  // their users may still hold them
    m_folder = folder;
    m_package.Unload();
    return m_package.Open(folder + L".skn") ? S_OK : E_INVALIDARG;
}

size_t CSkinSource::ReadFile(const std::wstring& name, std::vector<std::uint8_t>& out) {
    const bool skinName = !name.empty() && name[0] == L'\\';
    if (m_package.IsLoaded() && skinName) {
        std::vector<std::uint8_t> bytes;
        if (!m_package.ReadEntry(name, bytes)) {
            return 0;
        }
        out = std::move(bytes);
        return out.size() - 1;
    }
    std::wstring path = name;
    if (skinName) {
        path = m_folder;
        if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
            path += L'\\';
        }
        path += name.substr(1);
        if (path.size() >= 260) {
            return 0;
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        return 0;
    }
    const size_t size = bytes.size();
    bytes.push_back(0);
    out = std::move(bytes);
    return size;
}

HBITMAP CSkinSource::LoadImage(const std::wstring& name, bool reload, bool shared) {
    const std::wstring key = L"image_file_" + name;
    if (shared && !reload) {
        auto it = m_images.find(key);
        if (it != m_images.end() && it->second) {
            return it->second;
        }
    }
    std::vector<std::uint8_t> bytes;
    const size_t size = ReadFile(name, bytes);
    HBITMAP bitmap = size ? CreateBitmapFromImageBytes(bytes.data(), size) : nullptr;
    if (shared && bitmap) {
        m_images[key] = bitmap;
    }
    return bitmap;
}

CSkinFileManager* GetSkinFileManager() {
    static auto* manager = new CSkinFileManager();
    return manager;
}

HBITMAP CreateBitmapFromImageBytes(const void* data, size_t size) {
    np::gdi::DecodedImage image;
    if (!data || size < 2 || np::gdi::DecodeImage(data, size, image) != np::gdi::ImageStatus::Ok) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) {
            DeleteObject(bitmap);
        }
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        const std::uint32_t a = p >> 24;
        auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (premultiply((p >> 16) & 0xFF) << 16) | (premultiply((p >> 8) & 0xFF) << 8) |
                 premultiply(p & 0xFF);
    }
    GdiFlush();
    return bitmap;
}
