// The screen device given a printer's DC draws the drawing straight onto the page: the PDF holds paths,
// no picture of the page, and looks like the kit's own bitmap of the same view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"
#include "platform/core/Utf8.h"
#include "platform/print/PrintDoc.h"

namespace fs = std::filesystem;

namespace {

// Comparing cells and not pixels lets the two renderers differ a little in edges and smoothing. At
// 150 dpi a cell is about 0.7 mm wide.
constexpr int kCell = 4;

// Where a picture is not white, on cells of 4 x 4 pixels.
template <class Grey>
kgfx_test::InkGrid cellsOf(int width, int height, Grey grey) {
    kgfx_test::InkGrid c;
    // Whole cells only: a width of 10 gives 2 cells, and the loops stop at c.w * kCell, so the
    // last two columns are left out and no index runs past the grid.
    c.w = width / kCell;
    c.h = height / kCell;
    c.cells.assign(std::size_t(c.w * c.h), 0);
    for (int y = 0; y < c.h * kCell; ++y)
        for (int x = 0; x < c.w * kCell; ++x)
            if (grey(x, y) < 200)
                c.cells[std::size_t((y / kCell) * c.w + x / kCell)] = 1;
    return c;
}

TEST(RenderPrinter, ScreenDeviceDrawsADrawingOntoAPrinterPageAsVectors) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(drawing))
        GTEST_SKIP() << "shared drawings not found";
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(drawing.string())));
    const fs::path dir = np::test::ScratchFolder("kprint_");
    const fs::path pdf = dir / "page.pdf";

    DEVMODEW dm;
    // dmFields names the members that are filled in; a printer goes by these flags to tell which
    // settings to take.
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // The same 150 dpi is given to pdftoppm below, so one device pixel of the page matches one
    // pixel of the picture read back.
    dm.dmPrintQuality = dm.dmYResolution = 150;
    HDC dc = CreateDCW(nullptr, kBuiltInPdfPrinterName, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    // The document info only points at this string, so it has to stay alive until StartDocW has
    // been called.
    const std::wstring output = np::WideFromUtf8(pdf.string());
    DOCINFOW doc;
    doc.lpszDocName = L"example";
    doc.lpszOutput = output.c_str();
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    OdRenderOptions options;
    // White paper is needed for the comparison, as cellsOf takes every grey under 200 for ink.
    options.background = ODRGB(255, 255, 255);
    {
        // The device has a block of its own, so that it is released before the page is ended and
        // the DC it draws on is deleted.
        OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
        // The property takes the DC as a 64-bit integer, hence the two casts from the handle.
        odGsSetProperty(device.get(), L"WindowHDC", std::int64_t(reinterpret_cast<std::intptr_t>(dc)));
        odGsSetProperty(device.get(), L"ClearScreen", false);
        OdGsLayoutHelperPtr helper = odRenderSetupDevice(db.get(), device.get(), width, height, options);
        ASSERT_FALSE(helper.isNull());
        device->update();
        EXPECT_EQ(device->surface(), nullptr) << "no bitmap of the page";
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const std::string images = np::test::CommandOutput("pdfimages -list '" + pdf.string() + "'");
    // pdfimages prints two heading lines even when it lists nothing, so exactly two line ends mean
    // no image.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << "no image in the page:\n" << images;

    const std::string prefix = (dir / "printed").string();
    // With -singlefile the output name is the prefix and .pgm, without a page number, which is the
    // name opened next.
    ASSERT_EQ(0, std::system(("pdftoppm -gray -r 150 -singlefile '" + pdf.string() + "' '" + prefix + "'").c_str()));
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int pw = 0, ph = 0, maxval = 0;
    in >> magic >> pw >> ph >> maxval;
    // One whitespace byte stands between the PGM header and the pixels. Left in the stream, it
    // would shift the whole picture by one.
    in.get();
    std::vector<unsigned char> printed(std::size_t(pw) * ph);
    in.read(reinterpret_cast<char*>(printed.data()), std::streamsize(printed.size()));
    // A narrower picture would make offX negative and the lookups below would start before the
    // row.
    ASSERT_GE(pw, width);
    const int offX = (pw - width) / 2, offY = (ph - height) / 2;  // the built-in printer has no margins
    const kgfx_test::InkGrid printedInk =
        cellsOf(width, height, [&](int x, int y) { return printed[std::size_t(y + offY) * pw + x + offX]; });

    OdGiRasterImagePtr own = odRenderDatabaseToImage(db.get(), width, height, options);
    ASSERT_FALSE(own.isNull());
    // Rows are found by scanLineSize, not by width x 4, as they may be padded. The grey is the
    // plain mean of the first three of the four bytes, so the order of the colours does not
    // matter.
    const kgfx_test::InkGrid ownInk = cellsOf(width, height, [&](int x, int y) {
        const std::uint8_t* p = own->scanLines() + std::size_t(y) * own->scanLineSize() + std::size_t(x) * 4;
        return (p[0] + p[1] + p[2]) / 3;
    });
    // Two nearly empty pictures would also look alike, so the kit's own has to show a fair amount
    // of ink before the likeness means anything.
    EXPECT_GT(std::count(ownInk.cells.begin(), ownInk.cells.end(), 1), 500);
    EXPECT_GT(kgfx_test::similarity(printedInk, ownInk, 1.0), 0.9);
}

}  // namespace
