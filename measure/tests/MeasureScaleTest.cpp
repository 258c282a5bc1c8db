// Every measure comes out at the size the measure settings give, whatever overall scale (DIMSCALE)
// the drawing's dimension style holds: 1, 100 (drawings in millimetres), or 0 (taken from the viewport),
// in model space and on a layout with a viewport at 1:100; and it keeps that size in the saved DXF, read
// back by our kit and by ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/io/KitStartup.h"
#include "measure/tests/MeasureTestSupport.h"
#include "platform/core/Process.h"

using namespace measure_test;

namespace {

// One measure as a person makes it: the tool, what the drawing must hold first, the clicks (pixels of
// the 400 x 300 view at one unit per pixel) and whether Enter ends it.
struct TMeasureKind {
    const char* name;
    int toolId;
    std::function<void(OdDbDatabase*, const OdDbObjectId& space)> prepare;
    std::vector<POINT> clicks;
    bool enter;
};

void AppendTo(OdDbDatabase* db, const OdDbObjectId& space, OdDbEntity* e) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(space.safeOpenObject(OdDb::kForWrite).get());
    e->setDatabaseDefaults(db);
    block->appendOdDbEntity(e);
}

// A circle of radius 60 about (120, 150) and a quarter arc of radius 80 about (280, 150), in the view's
// world (which is its pixel grid flipped: y grows upwards from the bottom row).
void Round(OdDbDatabase* db, const OdDbObjectId& space) {
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(OdGePoint3d(120, 150, 0));
    circle->setRadius(60);
    AppendTo(db, space, circle.get());
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(OdGePoint3d(280, 150, 0));
    arc->setRadius(80);
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI / 2);
    AppendTo(db, space, arc.get());
}

const std::vector<TMeasureKind>& Kinds() {
    static const std::vector<TMeasureKind> kinds = {
        {"length", 102, nullptr, {{50, 200}, {250, 200}, {150, 250}}, false},
        {"radius", 103, Round, {{180, 150}, {230, 120}}, false},
        // 45 degrees on the arc about (280, 150): pixel (280 + 56.6, 150 - 56.6).
        {"arc", 104, Round, {{337, 93}, {360, 60}}, false},
        {"angle", 105, nullptr, {{60, 250}, {260, 250}, {200, 100}, {180, 200}}, false},
        {"circle", 106, Round, {{180, 150}}, false},
        {"coordinate", 108, nullptr, {{100, 120}, {180, 60}}, false},
        {"area", 109, nullptr, {{60, 60}, {260, 60}, {260, 220}, {60, 220}}, true},
        {"perimeter", 110, nullptr, {{60, 60}, {260, 60}, {260, 220}}, true},
        {"leader", 123, nullptr, {{80, 200}, {200, 120}}, false},
    };
    return kinds;
}

// The heights of the texts an entity draws, in drawing units: a dimension's picture block, or the block
// a measure block reference inserts, times its scale.
std::vector<double> DrawnTextHeights(const OdDbEntity* e) {
    std::vector<double> out;
    OdDbObjectId blockId;
    double scale = 1.0;
    if (const OdDbDimension* d = OdDbDimension::cast(e).get()) {
        blockId = d->dimBlockId();
    } else if (const OdDbBlockReference* r = OdDbBlockReference::cast(e).get()) {
        blockId = r->blockTableRecord();
        scale = r->scaleFactors().sy;
    }
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject().get());
    if (!block) {
        return out;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbObjectPtr o = it->objectId().openObject();
        if (const OdDbMText* m = OdDbMText::cast(o.get()).get()) {
            out.push_back(m->textHeight() * scale);
        } else if (const OdDbText* t = OdDbText::cast(o.get()).get()) {
            out.push_back(t->height() * scale);
        }
    }
    return out;
}

// The size a dimension draws its arrowheads at: its arrowhead size times its overall scale.
double DrawnArrowSize(const OdDbDimension* d) {
    OdDbDimStyleTableRecordPtr style = d->effectiveStyle();
    const double scale = style->dimscale() > 0 ? style->dimscale() : 1.0;
    return style->dimasz() * scale;
}

// The measure object the tool left last in a block (a dimension or a block reference).
OdDbObjectId LastMeasure(const OdDbObjectId& spaceId) {
    OdDbObjectId last;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(spaceId.openObject().get());
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject().get());
        if (IsMeasureObject(e.get())) {
            last = it->objectId();
        }
    }
    return last;
}

struct TScaleCase {
    size_t kind;
    double dimscale;
    bool paper;
};

void PrintTo(const TScaleCase& c, std::ostream* os) {
    *os << Kinds()[c.kind].name << " at DIMSCALE " << c.dimscale << (c.paper ? " on the layout" : " in model space");
}

std::string CaseName(const testing::TestParamInfo<TScaleCase>& info) {
    std::string scale = std::to_string(int(info.param.dimscale));
    return std::string(Kinds()[info.param.kind].name) + "_Dimscale" + scale + (info.param.paper ? "_Paper" : "_Model");
}

std::vector<TScaleCase> AllCases() {
    std::vector<TScaleCase> out;
    for (size_t k = 0; k < Kinds().size(); ++k) {
        for (double s : {1.0, 100.0, 0.0}) {
            for (bool paper : {false, true}) {
                out.push_back({k, s, paper});
            }
        }
    }
    return out;
}

class MeasureScaleTest : public MeasureToolsTest, public testing::WithParamInterface<TScaleCase> {
protected:
    void SetUp() override {
        MeasureToolsTest::SetUp();
        OdDbDatabase* db = m_view.database.get();
        OdDbDimStyleTableRecordPtr style =
            OdDbDimStyleTableRecord::cast(db->getDIMSTYLE().safeOpenObject(OdDb::kForWrite).get());
        ASSERT_TRUE(style);
        style->setDimscale(GetParam().dimscale);
        if (GetParam().paper) {
            // The layout shows model space through a viewport at 1:100; the measure is made on the sheet.
            db->setTILEMODE(false);
            OdDbViewportPtr vp = OdDbViewport::createObject();
            vp->setCenterPoint(OdGePoint3d(200, 150, 0));
            vp->setWidth(380);
            vp->setHeight(280);
            vp->setViewCenter(OdGePoint2d(20000, 15000));
            vp->setViewHeight(28000);
            AppendTo(db, db->getPaperSpaceId(), vp.get());
            vp->setOn();
            ASSERT_NEAR(vp->customScale(), 0.01, 1e-9);
        }
        m_space = db->getActiveLayoutBTRId();
        ASSERT_EQ(m_space, GetParam().paper ? db->getPaperSpaceId() : db->getModelSpaceId());
    }

    OdDbObjectId m_space;
};

TEST_P(MeasureScaleTest, TheMeasureDrawsAtTheSettingsSizeAndKeepsItInTheSavedDrawing) {
    const TMeasureKind& kind = Kinds()[GetParam().kind];
    OdDbDatabase* db = m_view.database.get();
    if (kind.prepare) {
        kind.prepare(db, m_space);
    }
    const double textSize = m_view.hub->GetMeasureTextSize();
    const double arrowSize = m_view.hub->GetMeasureArrowSize();
    ASSERT_GT(textSize, 1.0);
    ASSERT_GT(arrowSize, 1.0);
    m_editor->StartTool(kind.toolId);
    for (const POINT& p : kind.clicks) {
        Click(p.x, p.y);
    }
    if (kind.enter) {
        m_editor->OnKeyDown(WM_KEYDOWN, VK_RETURN, 0);
    }
    const OdDbObjectId id = LastMeasure(m_space);
    ASSERT_FALSE(id.isNull()) << "the tool made no measure object";
    OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
    const std::vector<double> heights = DrawnTextHeights(e.get());
    ASSERT_FALSE(heights.empty()) << "the measure shows no text";
    // One unit per pixel: the text is as many pixels tall on screen as the settings ask in units.
    const double pixelsPerUnit = View()->worldToDeviceMatrix().getCsXAxis().length();
    for (double h : heights) {
        EXPECT_NEAR(h * pixelsPerUnit, textSize * pixelsPerUnit, 1e-3) << "text height on screen in pixels";
    }
    const bool isDimension = OdDbDimension::cast(e.get()) != nullptr;
    if (isDimension) {
        EXPECT_NEAR(DrawnArrowSize(OdDbDimension::cast(e.get()).get()), arrowSize, 1e-6);
    }

    namespace fs = std::filesystem;
    const fs::path dxf = fs::temp_directory_path() /
                         ("measure_scale_" + std::to_string(GetCurrentProcessId()) + "_" + kind.name + ".dxf");
    odKitInitialize();
    ASSERT_EQ(db->writeFile(OdString(dxf.wstring()), OdDb::kDxf, OdDb::vAC32), eOk);

    // Our kit reads the same sizes back.
    OdDbDatabasePtr reread = OdDbDatabase::createObject();
    ASSERT_EQ(reread->readFile(OdString(dxf.wstring())), eOk);
    const OdDbObjectId rereadSpace = GetParam().paper ? reread->getPaperSpaceId() : reread->getModelSpaceId();
    const OdDbObjectId rereadId = LastMeasure(rereadSpace);
    ASSERT_FALSE(rereadId.isNull());
    OdDbEntityPtr again = OdDbEntity::cast(rereadId.openObject().get());
    for (double h : DrawnTextHeights(again.get())) {
        EXPECT_NEAR(h, textSize, 1e-6) << "after reopening";
    }

    // So does ezdxf: the effective text and arrowhead sizes of every dimension (its overrides over its
    // style, times the overall scale, 0 counting as 1), the height of every text in a measure block.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        fs::remove(dxf);
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    const fs::path out = fs::path(dxf).replace_extension(".txt");
    const std::string command = "/usr/bin/python3 '" + std::string(NP_SOURCE_DIR) +
                                "/measure/tests/measure_sizes.py' '" + dxf.string() + "' " +
                                (GetParam().paper ? "paper" : "model") + " > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::string what;
    int seen = 0;
    double value = 0;
    while (in >> what >> value) {
        ++seen;
        if (what == "arrow") {
            EXPECT_NEAR(value, arrowSize, 1e-6) << "ezdxf's arrowhead size";
        } else {
            EXPECT_NEAR(value, textSize, 1e-6) << "ezdxf's " << what << " height";
        }
    }
    EXPECT_GE(seen, isDimension ? 2 : 1) << "ezdxf found the measure";
    fs::remove(dxf);
    fs::remove(out);
}

INSTANTIATE_TEST_SUITE_P(KindsScalesAndSpaces, MeasureScaleTest, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
