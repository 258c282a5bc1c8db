// What the export tests share: the kit and a private home folder, small drawings of lines, and the
// outside readers that check the written files (pdfinfo, pdftoppm, Python's PIL).
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/PVConfigMgr.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/runtime/OdError.h"
#include "kit/testdata/TestFiles.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "platform/core/Path.h"

inline void ExportTestKit() {
    CODAContext::Initialize(CODAContext::GetInstance());
    if (!odrxIsClassRegistered(L"CQZDbHostAppServices"))
        CQZDbHostAppServices::rxInit();
    if (!odrxIsClassRegistered(L"CC2IContextForDbDatabase"))
        CC2IContextForDbDatabase::rxInit();
}

inline std::string ReadText(const std::filesystem::path& path) {
    return np::test::FileBytes(path);
}

inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The configuration and data folders of this test process (made once: the configuration is a
// process-wide singleton), and a scratch folder per fixture.
class ExportTestHome {
public:
    explicit ExportTestHome(const std::string& name) {
        static const std::filesystem::path root = [] {
            std::string pattern = (std::filesystem::temp_directory_path() / "np-export-XXXXXX").string();
            std::filesystem::path dir = ::mkdtemp(pattern.data());
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
            return dir;
        }();
        m_dir = root / (name + "-" + std::to_string(s_count++));
        std::filesystem::create_directories(m_dir);
        CPVConfigMgr::GetInstance();
    }
    ~ExportTestHome() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::filesystem::path& Dir() const { return m_dir; }
    static std::filesystem::path ConfigPath() {
        return np::ResolvePath(CPVConfigMgr::GetFilePath());
    }
    void WriteConfig(const std::string& text) const {
        std::filesystem::create_directories(ConfigPath().parent_path());
        std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << text;
        CPVConfigMgr::GetInstance()->Load();
    }
    std::string ConfigText() const { return ReadText(ConfigPath()); }

private:
    std::filesystem::path m_dir;
    static inline int s_count = 0;
};

// A drawing of lines (x0, y0, x1, y1) in model space, made current.
inline OdDbDatabasePtr ExportTestDrawing(const std::vector<std::array<double, 4>>& lines, int colorIndex = 7) {
    ExportTestKit();
    // The drawings keep a plain pointer to their host services: one for the whole process.
    static OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->createDatabase(true);
    OdDbBlockTableRecordPtr model =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
    for (const auto& l : lines) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setDatabaseDefaults(db.get());
        line->setStartPoint(OdGePoint3d(l[0], l[1], 0));
        line->setEndPoint(OdGePoint3d(l[2], l[3], 0));
        line->setColorIndex(std::int16_t(colorIndex));
        model->appendOdDbEntity(line.get());
    }
    db->setTILEMODE(true);
    return db;
}

inline std::filesystem::path ExportTestDataFolder() {
    const std::filesystem::path folder = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    return std::filesystem::is_directory(folder) ? folder : std::filesystem::path();
}

inline std::string PdfInfo(const std::filesystem::path& pdf) {
    return np::test::CommandOutput("pdfinfo '" + pdf.string() + "'");
}

// The value pdfinfo gives a field ("Pages", "Author", "Page size"), without the padding.
inline std::string PdfInfoField(const std::string& info, const std::string& field) {
    const std::size_t at = info.find(field + ":");
    if (at == std::string::npos)
        return {};
    std::size_t begin = info.find_first_not_of(' ', at + field.size() + 1);
    const std::size_t end = info.find('\n', at);
    return begin == std::string::npos || begin > end ? std::string() : info.substr(begin, end - begin);
}

// The first page's size in points.
inline std::array<double, 2> PdfPageSize(const std::filesystem::path& pdf) {
    std::array<double, 2> size{0, 0};
    std::sscanf(PdfInfoField(PdfInfo(pdf), "Page size").c_str(), "%lf x %lf", &size[0], &size[1]);
    return size;
}

// "FORMAT width height" as PIL reads the file.
inline std::string PilFormatAndSize(const std::filesystem::path& picture) {
    std::string out = np::test::CommandOutput(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.format, im.size[0], im.size[1])' '" + picture.string() + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The first page rendered by pdftoppm at dpi as a PNG file (prefix + ".png"); empty on failure.
inline std::filesystem::path PdfToPng(const std::filesystem::path& pdf, const std::filesystem::path& prefix, int dpi) {
    np::test::CommandOutput("pdftoppm -png -r " + std::to_string(dpi) + " -singlefile '" + pdf.string() + "' '" +
                            prefix.string() + "'");
    std::filesystem::path png = prefix;
    png += ".png";
    return std::filesystem::exists(png) ? png : std::filesystem::path();
}

inline OdGiRasterImagePtr LoadPicture(const std::filesystem::path& path) {
    odGiRegisterRasterServices();
    OdRxRasterServicesPtr services =
        OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName).get());
    return services ? services->loadRasterImage(OdString::fromUtf8(path.string())) : OdGiRasterImagePtr();
}

inline std::array<int, 3> PixelRgb(const OdGiRasterImage* image, const std::vector<std::uint8_t>& row, std::uint32_t x) {
    const auto f = image->pixelFormat();
    std::uint32_t px = 0;
    for (int k = 0; k < f.bitsPerPixel / 8; ++k)
        px |= std::uint32_t(row[x * (f.bitsPerPixel / 8u) + std::uint32_t(k)]) << (8 * k);
    return {int((px >> f.redOffset) & 0xFF), int((px >> f.greenOffset) & 0xFF), int((px >> f.blueOffset) & 0xFF)};
}

struct InkSummary {
    int inkPixels = 0;
    int r = -1, g = -1, b = -1;  // the ink colour met first
    int otherColours = 0;        // pixels neither background nor that ink
    int colouredPixels = 0;      // pixels whose channels differ
};

inline InkSummary SummariseInk(const std::filesystem::path& path, ODCOLORREF background) {
    InkSummary s;
    OdGiRasterImagePtr image = LoadPicture(path);
    if (!image)
        return s;
    const std::array<int, 3> bg = {int(background & 0xFF), int((background >> 8) & 0xFF), int((background >> 16) & 0xFF)};
    std::vector<std::uint8_t> row(image->scanLineSize());
    for (std::uint32_t y = 0; y < image->pixelHeight(); ++y) {
        image->scanLines(row.data(), y, 1);
        for (std::uint32_t x = 0; x < image->pixelWidth(); ++x) {
            const auto c = PixelRgb(image.get(), row, x);
            if (c[0] != c[1] || c[1] != c[2])
                ++s.colouredPixels;
            if (c == bg)
                continue;
            if (s.r < 0) {
                s.r = c[0];
                s.g = c[1];
                s.b = c[2];
            }
            if (c[0] == s.r && c[1] == s.g && c[2] == s.b)
                ++s.inkPixels;
            else
                ++s.otherColours;
        }
    }
    return s;
}

// Ink cells of a picture on a grid of cells: a cell is ink when one of its pixels is far from white.
inline std::vector<std::vector<bool>> InkGrid(const std::filesystem::path& path, int columns, int rows) {
    std::vector<std::vector<bool>> grid(std::size_t(rows), std::vector<bool>(std::size_t(columns), false));
    OdGiRasterImagePtr image = LoadPicture(path);
    if (!image)
        return grid;
    std::vector<std::uint8_t> row(image->scanLineSize());
    const std::uint32_t w = image->pixelWidth(), h = image->pixelHeight();
    for (std::uint32_t y = 0; y < h; ++y) {
        image->scanLines(row.data(), y, 1);
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto c = PixelRgb(image.get(), row, x);
            if (c[0] + c[1] + c[2] < 3 * 160)
                grid[std::size_t(y * std::uint32_t(rows) / h)][std::size_t(x * std::uint32_t(columns) / w)] = true;
        }
    }
    return grid;
}

// How far the ink of two pictures of the same page agrees: the share of ink cells of each that have
// ink of the other within one cell, the smaller of the two shares.
inline double InkSimilarity(const std::filesystem::path& a, const std::filesystem::path& b) {
    const int columns = 64, rows = 48;
    const auto ga = InkGrid(a, columns, rows), gb = InkGrid(b, columns, rows);
    auto share = [&](const std::vector<std::vector<bool>>& p, const std::vector<std::vector<bool>>& q) {
        int ink = 0, met = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                if (!p[std::size_t(y)][std::size_t(x)])
                    continue;
                ++ink;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int yy = y + dy, xx = x + dx;
                        found = yy >= 0 && yy < rows && xx >= 0 && xx < columns && q[std::size_t(yy)][std::size_t(xx)];
                    }
                met += found ? 1 : 0;
            }
        return ink ? double(met) / ink : 0.0;
    };
    return std::min(share(ga, gb), share(gb, ga));
}
