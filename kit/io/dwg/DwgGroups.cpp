#include "kit/io/dwg/DwgGroups.h"

#include "kit/io/dwg/DwgCodePage.h"

namespace kit::dwg {

namespace {

uint64_t readBigEndian8(DwgBitReader& r) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | r.readRC();
    return v;
}

std::wstring readUtf16(DwgBitReader& r, size_t units) {
    std::u16string s;
    for (size_t i = 0; i < units && r.ok(); ++i)
        s.push_back(static_cast<char16_t>(r.readRS()));
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return dwgDecodeUtf16(s.data(), s.size());
}

std::wstring readBytesAsText(DwgBitReader& r, size_t n, int codePage) {
    if (r.remainingBits() < n * 8) {
        r.setFailed();
        return {};
    }
    std::string s(n, '\0');
    r.readBytes(reinterpret_cast<uint8_t*>(s.data()), n);
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return dwgDecodeText(s, codePage);
}

}  // namespace

bool dwgDecodeEed(const DwgEedBlock& block, DwgVersion version, int codePage, std::vector<DwgGroup>& out) {
    DwgBitReader r(block.data.data(), block.data.size(), version);
    while (r.remainingBits() >= 8) {
        int code = r.readRC();
        DwgGroup g;
        g.code = 1000 + code;
        switch (code) {
            case 0:
                if (version >= DwgVersion::R2007) {
                    g.value = readUtf16(r, r.readRS());
                } else {
                    size_t n = r.readRC();
                    uint16_t cpBigEndian = static_cast<uint16_t>((r.readRC() << 8) | r.readRC());
                    g.value = readBytesAsText(r, n, cpBigEndian ? cpBigEndian : codePage);
                }
                break;
            case 2:
                g.value = std::wstring(r.readRC() ? L"}" : L"{");
                break;
            case 3:
            case 5:
                g.value = DwgGroupHandle{readBigEndian8(r)};
                break;
            case 4: {
                size_t n = r.readRC();
                std::vector<uint8_t> bytes(n);
                if (r.remainingBits() < n * 8)
                    return false;
                r.readBytes(bytes.data(), n);
                g.value = std::move(bytes);
                break;
            }
            case 10:
            case 11:
            case 12:
            case 13:
                g.value = r.read3RD();
                break;
            case 40:
            case 41:
            case 42:
                g.value = r.readRD();
                break;
            case 70:
                g.value = int64_t{static_cast<int16_t>(r.readRS())};
                break;
            case 71:
                g.value = int64_t{static_cast<int32_t>(r.readRL())};
                break;
            default:
                return false;
        }
        if (!r.ok())
            return false;
        out.push_back(std::move(g));
    }
    return true;
}

namespace {

enum class XKind { String, Handle, Point, Real, Int16, Int32, Int64, Int8, Bool, Binary, Unknown };

XKind xrecordKind(int c) {
    if ((c >= 0 && c <= 4) || (c >= 6 && c <= 9) || (c >= 100 && c <= 102) || (c >= 300 && c <= 309) ||
        (c >= 410 && c <= 419) || (c >= 430 && c <= 439) || (c >= 470 && c <= 479) || c == 999 ||
        (c >= 1000 && c <= 1003) || (c >= 1005 && c <= 1009)) {
        return XKind::String;
    }
    if (c == 5 || c == 105 || (c >= 320 && c <= 369) || (c >= 390 && c <= 399))
        return XKind::Handle;
    if ((c >= 10 && c <= 37) || (c >= 110 && c <= 139) || (c >= 210 && c <= 269) || (c >= 1010 && c <= 1039))
        return XKind::Point;
    if ((c >= 38 && c <= 59) || (c >= 140 && c <= 149) || (c >= 460 && c <= 469) || (c >= 1040 && c <= 1059))
        return XKind::Real;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 279) || (c >= 370 && c <= 389) ||
        (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070)) {
        return XKind::Int16;
    }
    if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
        return XKind::Int32;
    if (c >= 160 && c <= 169)
        return XKind::Int64;
    if (c >= 280 && c <= 289)
        return XKind::Int8;
    if (c >= 290 && c <= 299)
        return XKind::Bool;
    if ((c >= 310 && c <= 319) || c == 1004)
        return XKind::Binary;
    return XKind::Unknown;
}

}  // namespace

bool dwgDecodeXRecordData(DwgBitReader& r, uint32_t size, std::vector<DwgGroup>& out) {
    if (r.remainingBits() < static_cast<size_t>(size) * 8)
        return false;
    const size_t end = r.position() + static_cast<size_t>(size) * 8;
    while (r.position() < end) {
        DwgGroup g;
        g.code = static_cast<int16_t>(r.readRS());
        switch (xrecordKind(g.code)) {
            case XKind::String:
                if (r.version() >= DwgVersion::R2007) {
                    g.value = readUtf16(r, r.readRS());
                } else {
                    size_t n = r.readRS();
                    int cp = r.readRC();
                    g.value = readBytesAsText(r, n, cp ? cp : r.codePage());
                }
                break;
            case XKind::Handle:
                g.value = DwgGroupHandle{r.readRLL()};
                break;
            case XKind::Point:
                g.value = r.read3RD();
                break;
            case XKind::Real:
                g.value = r.readRD();
                break;
            case XKind::Int16:
                g.value = int64_t{static_cast<int16_t>(r.readRS())};
                break;
            case XKind::Int32:
                g.value = int64_t{static_cast<int32_t>(r.readRL())};
                break;
            case XKind::Int64:
                g.value = static_cast<int64_t>(r.readRLL());
                break;
            case XKind::Int8:
                g.value = int64_t{r.readRC()};
                break;
            case XKind::Bool:
                g.value = int64_t{r.readRC() != 0};
                break;
            case XKind::Binary: {
                size_t n = r.readRC();
                if (r.remainingBits() < n * 8)
                    return false;
                std::vector<uint8_t> bytes(n);
                r.readBytes(bytes.data(), n);
                g.value = std::move(bytes);
                break;
            }
            case XKind::Unknown:
                return false;
        }
        if (!r.ok() || r.position() > end)
            return false;
        out.push_back(std::move(g));
    }
    return true;
}

}  // namespace kit::dwg
