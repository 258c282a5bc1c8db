#include "kit/gi/GiOlePicture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
// More sectors than any picture in a drawing needs: the rest is not followed.
constexpr std::size_t kMaxSectors = 1 << 20;

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// A compound file's streams by name, read through its allocation tables.
class CompoundFile {
public:
    CompoundFile(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {
        static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (size < 512 || std::memcmp(data, kSignature, 8) != 0)
            return;
        const unsigned shift = u16(data + 30), miniShift = u16(data + 32);
        if (shift < 7 || shift > 16 || miniShift > shift)
            return;
        m_sector = std::size_t(1) << shift;
        m_mini = std::size_t(1) << miniShift;
        m_miniCutoff = u32(data + 56);
        // The allocation table's sectors: 109 listed in the header, more in a chain of list sectors.
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i) {
            std::uint32_t s = u32(data + 76 + 4 * i);
            if (s < kEndOfChain - 2)
                fatSectors.push_back(s);
        }
        std::uint32_t dif = u32(data + 68);
        for (std::size_t guard = 0; dif < kEndOfChain - 2 && guard < kMaxSectors; ++guard) {
            const std::uint8_t* p = sectorAt(dif);
            if (!p)
                return;
            const std::size_t per = m_sector / 4 - 1;
            for (std::size_t i = 0; i < per; ++i) {
                std::uint32_t s = u32(p + 4 * i);
                if (s < kEndOfChain - 2)
                    fatSectors.push_back(s);
            }
            dif = u32(p + 4 * per);
        }
        for (std::uint32_t s : fatSectors) {
            const std::uint8_t* p = sectorAt(s);
            if (!p || m_fat.size() > kMaxSectors)
                return;
            for (std::size_t i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(p + 4 * i));
        }
        const std::vector<std::uint8_t> dir = chain(u32(data + 48), ~std::size_t(0));
        const std::vector<std::uint8_t> miniFat = chain(u32(data + 60), ~std::size_t(0));
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(u32(miniFat.data() + i));
        for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
            const std::uint8_t* e = dir.data() + at;
            const unsigned type = e[66];
            const std::size_t nameBytes = std::min<std::size_t>(u16(e + 64), 64);
            std::wstring name;
            for (std::size_t k = 0; k + 1 < nameBytes; k += 2)
                if (std::uint16_t c = u16(e + k))
                    name.push_back(wchar_t(c));
            const std::uint32_t start = u32(e + 116);
            const std::uint64_t streamSize = u32(e + 120);
            if (type == 5) {  // the root: its chain is the mini stream
                m_miniStream = chain(start, std::size_t(streamSize));
            } else if (type == 2) {
                m_entries.push_back({name, start, std::size_t(streamSize)});
            }
        }
        m_ok = true;
    }
    bool ok() const { return m_ok; }

    struct Entry {
        std::wstring name;
        std::uint32_t start;
        std::size_t size;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

    std::vector<std::uint8_t> stream(const Entry& e) const {
        if (e.size < m_miniCutoff)
            return miniChain(e.start, e.size);
        return chain(e.start, e.size);
    }

private:
    const std::uint8_t* sectorAt(std::uint32_t s) const {
        const std::size_t at = (std::size_t(s) + 1) * m_sector;
        return s < kEndOfChain - 2 && at <= m_size && m_size - at >= m_sector ? m_data + at : nullptr;
    }
    // A chain longer than the file goes round a loop: what it gives is never more than the file holds.
    std::vector<std::uint8_t> chain(std::uint32_t s, std::size_t size) const {
        std::vector<std::uint8_t> out;
        size = std::min(size, m_size);
        for (std::size_t guard = 0; s < kEndOfChain - 2 && out.size() < size && guard < kMaxSectors; ++guard) {
            const std::uint8_t* p = sectorAt(s);
            if (!p)
                break;
            out.insert(out.end(), p, p + m_sector);
            s = s < m_fat.size() ? m_fat[s] : kEndOfChain;
        }
        if (out.size() > size)
            out.resize(size);
        return out;
    }
    std::vector<std::uint8_t> miniChain(std::uint32_t s, std::size_t size) const {
        std::vector<std::uint8_t> out;
        size = std::min(size, m_miniStream.size());
        for (std::size_t guard = 0; s < kEndOfChain - 2 && out.size() < size && guard < kMaxSectors; ++guard) {
            const std::size_t at = std::size_t(s) * m_mini;
            if (at > m_miniStream.size() || m_miniStream.size() - at < m_mini)
                break;
            out.insert(out.end(), m_miniStream.begin() + std::ptrdiff_t(at),
                       m_miniStream.begin() + std::ptrdiff_t(at + m_mini));
            s = s < m_miniFat.size() ? m_miniFat[s] : kEndOfChain;
        }
        if (out.size() > size)
            out.resize(size);
        return out;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_sector = 512, m_mini = 64, m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat, m_miniFat;
    std::vector<std::uint8_t> m_miniStream;
    std::vector<Entry> m_entries;
    bool m_ok = false;
};

std::shared_ptr<const OdGiImageData> toImage(const np::gdi::DecodedImage& decoded) {
    return odGiImageOfStraightPixels(decoded.width, decoded.height, decoded.pixels);
}

// A picture file, or a bare bitmap (an information header and its bits), somewhere in the bytes.
std::shared_ptr<const OdGiImageData> findPicture(const std::vector<std::uint8_t>& bytes) {
    np::gdi::DecodedImage decoded;
    // The work is bounded by the size of the data: a picture file is tried a few times at the most, and
    // a bitmap header only when its bits can be in what follows it (damaged or hostile data holds
    // thousands of headers claiming pictures of gigabytes).
    constexpr int kFileTries = 16;
    int fileTries = 0;
    for (std::size_t at = 0; at + 8 <= bytes.size(); ++at) {
        const std::uint8_t* p = bytes.data() + at;
        const std::size_t left = bytes.size() - at;
        if (fileTries < kFileTries && np::gdi::DetectImageFileType(p, left) != np::gdi::ImageFileType::Unknown) {
            ++fileTries;
            if (np::gdi::DecodeImage(p, left, decoded) == np::gdi::ImageStatus::Ok)
                return toImage(decoded);
        }
        // A bitmap information header: its size, one plane and a usual depth.
        if (left >= 40 && u32(p) == 40 && u16(p + 12) == 1) {
            const unsigned depth = u16(p + 14);
            const std::int64_t width = std::int32_t(u32(p + 4));
            const std::int64_t height = std::int32_t(u32(p + 8));
            const std::uint64_t rows = std::uint64_t(height < 0 ? -height : height);
            const std::uint64_t stride = width > 0 ? (std::uint64_t(width) * depth + 31) / 32 * 4 : 0;
            const std::uint32_t packing = u32(p + 16);
            // Run-length packed bits (1, 2) may be smaller than the picture, by up to 255 pixels for two
            // bytes; unpacked ones are all there.
            const bool fits = stride > 0 && rows > 0 &&
                              (packing == 1 || packing == 2 ? std::uint64_t(width) * rows <= 128 * std::uint64_t(left)
                                                            : stride * rows <= left);
            if (fits && (depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32)) {
                // Only the header, its palette and its bits are copied, not all that follows them.
                const bool packed = packing == 1 || packing == 2;
                const std::size_t need =
                    std::size_t(std::min<std::uint64_t>(left, 40 + 12 + 4 * 256 + (packed ? left : stride * rows)));
                std::vector<std::uint8_t> file(14, 0);
                file[0] = 'B';
                file[1] = 'M';
                const std::uint32_t total = std::uint32_t(std::min<std::size_t>(need + 14, 0xFFFFFFFFu));
                std::memcpy(file.data() + 2, &total, 4);
                // The bits follow the header and its palette.
                const std::uint32_t colours = u32(p + 32) ? u32(p + 32) : depth <= 8 ? 1u << depth : 0;
                const std::uint32_t compression = u32(p + 16);
                const std::uint32_t offset = 14 + 40 + (compression == 3 ? 12 : 0) + 4 * std::min(colours, 256u);
                std::memcpy(file.data() + 10, &offset, 4);
                file.insert(file.end(), p, p + need);
                if (np::gdi::DecodeImage(file.data(), file.size(), decoded) == np::gdi::ImageStatus::Ok)
                    return toImage(decoded);
            }
        }
    }
    return nullptr;
}

std::shared_ptr<const OdGiImageData> decode(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const std::uint8_t* begin = std::search(data, data + size, kSignature, kSignature + 8);
    if (begin == data + size)
        return nullptr;
    CompoundFile file(begin, std::size_t(data + size - begin));
    if (!file.ok())
        return nullptr;
    // The object's own data first (its picture file), then the picture it was shown as.
    std::vector<const CompoundFile::Entry*> order;
    for (const auto& e : file.entries())
        if (e.name.find(L"Ole10Native") != std::wstring::npos || e.name == L"CONTENTS" || e.name == L"Package")
            order.push_back(&e);
    for (const auto& e : file.entries())
        if (e.name.find(L"OlePres") != std::wstring::npos)
            order.push_back(&e);
    for (const auto* e : order)
        if (auto picture = findPicture(file.stream(*e)))
            return picture;
    return nullptr;
}

}  // namespace

std::shared_ptr<const OdGiImageData> odGiOlePicture(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0)
        return nullptr;
    // Drawings repeat their pictures and every regeneration asks again: decoded once per distinct data.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    static std::mutex mutex;
    static std::map<std::pair<std::uint64_t, std::size_t>, std::shared_ptr<const OdGiImageData>> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find({hash, size}); it != cache.end())
            return it->second;
    }
    auto picture = decode(data, size);
    std::lock_guard lock(mutex);
    if (cache.size() > 256)
        cache.clear();
    cache[{hash, size}] = picture;
    return picture;
}

std::shared_ptr<const OdGiImageData> odGiImageOfStraightPixels(int width, int height,
                                                               const std::vector<std::uint32_t>& pixels) {
    auto data = std::make_shared<OdGiImageData>();
    data->width = width;
    data->height = height;
    data->pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i], a = p >> 24;
        auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        data->pixels[i] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
    }
    return data;
}
