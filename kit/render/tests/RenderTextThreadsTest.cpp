// Text drawn by many threads at once with the same TrueType faces: the viewer's bands, the compare
// mode's two renderers and the export workers all draw glyphs side by side. Every picture must come
// out as the same drawing gives it alone, and nothing may abort in the glyph caches underneath.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

// Lines of distinct ideographs, more than one glyph cache page holds, in a CJK TrueType style.
OdDbDatabasePtr ManyGlyphs(int first) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject(OdDb::kForWrite));
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
    style->setName(L"Song");
    style->setFileName(L"simsun.ttc");
    style->setFont(L"\u5B8B\u4F53", false, false, 134, 2);
    const OdDbObjectId styleId = styles->add(style.get());
    for (int line = 0; line < 40; ++line) {
        std::wstring text;
        for (int i = 0; i < 30; ++i) {
            text += wchar_t(0x4E00 + first + line * 30 + i);
        }
        OdDbTextPtr t = OdDbText::createObject();
        t->setDatabaseDefaults(db);
        t->setTextStyle(styleId);
        t->setPosition(OdGePoint3d(0, 98 - line * 2.5, 0));
        t->setHeight(1.5 + 0.5 * (line % 3));
        t->setTextString(text.c_str());
        t->setColorIndex(2);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(t.get());
    }
    return db;
}

std::vector<std::uint32_t> Pixels(const Canvas& c) {
    cairo_surface_t* s = c.device->surface();
    cairo_surface_flush(s);
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        out.insert(out.end(), row, row + w);
    }
    return out;
}

TEST(RenderTextThreads, ManyThreadsDrawingTheSameFacesGetTheirOwnPictures) {
    constexpr int kThreads = 8;
    std::vector<OdDbDatabasePtr> drawings;
    std::vector<std::unique_ptr<Canvas>> canvases;
    std::vector<std::vector<std::uint32_t>> alone;
    for (int i = 0; i < kThreads; ++i) {
        // Half the threads share their glyphs with another thread; each canvas its own size.
        drawings.push_back(ManyGlyphs((i % 4) * 1200));
        canvases.push_back(std::make_unique<Canvas>(drawings.back().get(), 300 + 40 * i, 300));
        canvases.back()->update();
        alone.push_back(Pixels(*canvases.back()));
        std::size_t ink = 0;
        for (std::uint32_t p : alone.back()) {
            ink += (p & 0xFFFFFF) != 0;
        }
        ASSERT_GT(ink, 1000u) << "drawing " << i << " drew no text";
    }
    std::vector<int> different(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 6; ++round) {
                canvases[i]->device->invalidate();
                canvases[i]->update();
                different[i] += Pixels(*canvases[i]) != alone[i];
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(different[i], 0) << "drawing " << i;
    }
}

}  // namespace
