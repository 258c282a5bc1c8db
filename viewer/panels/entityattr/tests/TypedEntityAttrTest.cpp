// Curves, hatches, block references and texts in the panel: their statistics and edits, the
// tolerance of equal values, refusals, and the reactor that follows grip edits of curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "platform/core/Process.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/BlockEntityAttr.h"
#include "viewer/panels/entityattr/CurveEntityAttr.h"
#include "viewer/panels/entityattr/HatchEntityAttr.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;

namespace {

// Used for the expected circumferences, areas and arc lengths, and for turning degrees into
// radians in the rotation check.
constexpr double kPi = 3.141592653589793;

// A missing field, a field of another type and one without a getter all give an empty list, so a
// comparison with expected values fails cleanly instead of following a null pointer.
std::vector<int> IntValues(const std::shared_ptr<TEntityAttrFieldData>& field) {
    std::vector<int> values;
    if (field && field->intCB && field->intCB->getter) {
        field->intCB->getter(values);
    }
    return values;
}

// Unlike helpers that return loose entities, these append each one to the drawing at once and
// return its id. Tests keep the ids and reopen the entities through Read, so that they see what is
// stored after an edit or an undo.
class TypedEntityAttrTest : public EntityAttrDrawingTest {
protected:
    std::shared_ptr<CAllEntityAttrMge> Manager(const std::vector<OdDbObjectId>& ids) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        // Besides recording the events, this callback keeps the names of the fields that the
        // reactor reports. It writes to the fixture through this and must not be called after the
        // fixture is gone.
        manager->SetAttrEventCallback([this](EntityAttrEvent event, OdDbEntityPtr,
                                             std::shared_ptr<CEntAttrEventBaseParam> p) {
            // An event that comes without a parameter is stored with the value -1, which is why
            // expected lists contain pairs such as {0, -1}.
            m_events.push_back({int(event), p ? (long long)p->value : -1});
            // dynamic_cast on a null pointer gives null, so events without a parameter drop out
            // here as well. A report reads like 圆/周长, the entry title and then the field.
            if (auto* r = dynamic_cast<CEAEventEntReactorParam*>(p.get()); r && event == EntReactorChanged) {
                m_reported.push_back(r->typeTitle.Str() + L"/" + r->fieldName.Str());
            }
        });
        manager->AddEntities(ids);
        return manager;
    }
    OdDbObjectId Circle(double radius, double x = 0) {
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setDatabaseDefaults(m_db.get());
        c->setCenter({x, 0, 0});
        c->setRadius(radius);
        return Append(c.get());
    }
    // Two sides of 10 at a right angle. Open, the length is 20; closed, the diagonal is added and
    // the area is 10 * 10 / 2 = 50.
    OdDbObjectId Polyline(double width, bool closed = false) {
        OdDbPolylinePtr p = OdDbPolyline::createObject();
        p->setDatabaseDefaults(m_db.get());
        p->addVertexAt(0, {0, 0});
        p->addVertexAt(1, {10, 0});
        p->addVertexAt(2, {10, 10});
        p->setClosed(closed);
        p->setConstantWidth(width);
        return Append(p.get());
    }
    // Takes loops in both forms, as corner points or as edges. An alpha of -1 leaves the
    // transparency unset, which is a case of its own: 0 is a real value and is written.
    OdDbObjectId Hatch(const std::vector<std::vector<OdGePoint2d>>& polylineLoops,
                       const std::vector<std::vector<OdDbHatch::Edge>>& edgeLoops = {}, int alpha = -1) {
        OdDbHatchPtr h = OdDbHatch::createObject();
        h->setDatabaseDefaults(m_db.get());
        h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
        for (const auto& loop : polylineLoops) {
            // appendLoop gets one bulge per vertex, and zeros make all sides straight, the closing
            // one included.
            std::vector<double> bulges(loop.size(), 0.0);
            EXPECT_EQ(h->appendLoop(OdDbHatch::kPolyline, loop, bulges), eOk);
        }
        for (const auto& loop : edgeLoops) {
            EXPECT_EQ(h->appendLoop(OdDbHatch::kDefault, loop), eOk);
        }
        if (alpha >= 0) {
            h->setTransparency(OdCmTransparency(std::uint8_t(alpha)));
        }
        return Append(h.get());
    }
    OdDbObjectId Reference(OdDbObjectId block, double scale) {
        OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
        r->setDatabaseDefaults(m_db.get());
        r->setBlockTableRecord(block);
        r->setScaleFactors(OdGeScale3d(scale, scale, scale));
        return Append(r.get());
    }
    OdDbObjectId SingleText(const wchar_t* s, double height = 2.5) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setDatabaseDefaults(m_db.get());
        t->setTextString(s);
        t->setHeight(height);
        return Append(t.get());
    }
    OdDbObjectId MultiText(const wchar_t* s) {
        OdDbMTextPtr t = OdDbMText::createObject();
        t->setDatabaseDefaults(m_db.get());
        t->setContents(s);
        t->setTextHeight(2.5);
        return Append(t.get());
    }
    // T has to fit the stored entity, as the callers use the result without testing it for null.
    template <class T>
    OdSmartPtr<T> Read(OdDbObjectId id) {
        return T::cast(Entity(id).get());
    }
    // Grows with each reactor report and is not emptied by Manager; a test clears it before the
    // edit whose reports it compares.
    std::vector<std::wstring> m_reported;
};

// --- curves ---

TEST_F(TypedEntityAttrTest, WidthsWithinTheToleranceShowOneValueAndAnEqualOneWritesNothing) {
    // Widths 1e-11 apart show as one value, widths 1e-9 apart as two. The second half applies the
    // same idea to writing: 1.0 + 0.9e-10 is close enough to the present width to count as no
    // change.
    struct TCase {
        double second;
        std::size_t values;
    } cases[] = {{1.0 + 1e-11, 1}, {1.0 + 1e-9, 2}};
    for (const TCase& c : cases) {
        auto manager = Manager({Polyline(1.0), Polyline(c.second)});
        EXPECT_EQ(DoubleValues(FindField(EntriesOf(*manager).front(), L"全局线宽")).size(), c.values)
            << c.second;
    }
    auto manager = Manager({Polyline(1.0)});
    // Creating the polyline and the manager may leave undo steps and events behind. Both are
    // cleared, so that the two checks below speak of the setter alone.
    m_db->clearUndo();
    m_events.clear();
    FindField(EntriesOf(*manager).front(), L"全局线宽")->doubleCB->setter(1.0 + 0.9e-10);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_db->hasUndo());
}

TEST_F(TypedEntityAttrTest, ThreeCirclesShowTheirSumsAndARadiusWritesOnlyThoseThatDiffer) {
    // The sums expected below follow from these radii: the circumferences give 2π(1 + 2 + 3) = 12π
    // and the areas π(1 + 4 + 9) = 14π.
    const OdDbObjectId a = Circle(1), b = Circle(2, 10), c = Circle(3, 20);
    auto manager = Manager({a, b, c});
    auto entry = EntriesOf(*manager).front();
    EXPECT_EQ(entry->name.Str(), L"圆");
    EXPECT_EQ(DoubleValues(FindField(entry, L"半径")).size(), 3u);
    EXPECT_NEAR(DoubleValues(FindField(entry, L"周长")).front(), 12 * kPi, 1e-9);
    EXPECT_NEAR(DoubleValues(FindField(entry, L"面积")).front(), 14 * kPi, 1e-9);
    m_db->clearUndo();
    m_reported.clear();
    FindField(entry, L"半径")->doubleCB->setter(2.0);
    for (OdDbObjectId id : {a, b, c}) {
        EXPECT_DOUBLE_EQ(Read<OdDbCircle>(id)->radius(), 2.0);
    }
    // Four reports and not six: b already has radius 2 and is not written, while a and c each
    // report their circumference and area.
    EXPECT_EQ(m_reported, (std::vector<std::wstring>{L"圆/周长", L"圆/面积", L"圆/周长", L"圆/面积"}));
    // Each changed circle has its own undo step, the last one written being taken back first.
    // After one undo c is 3 again and a still 2; the second brings a back to 1, and no step for b
    // follows.
    m_db->undo();
    EXPECT_DOUBLE_EQ(Read<OdDbCircle>(c)->radius(), 3.0);
    EXPECT_DOUBLE_EQ(Read<OdDbCircle>(a)->radius(), 2.0);
    m_db->undo();
    EXPECT_DOUBLE_EQ(Read<OdDbCircle>(a)->radius(), 1.0);
    EXPECT_FALSE(m_db->hasUndo());
}

TEST_F(TypedEntityAttrTest, RefusedRadiiAndWidthsAreLoggedAndRolledBack) {
    // Capturing has to start before the refused edits, since their messages are looked up in the
    // log further down.
    CaptureLog();
    const OdDbObjectId circle = Circle(2), polyline = Polyline(1.0);
    auto manager = Manager({circle, polyline});
    m_events.clear();
    FindField(EntryNamed(*manager, L"圆"), L"半径")->doubleCB->setter(0.0);
    FindField(EntryNamed(*manager, L"多段线"), L"全局线宽")->doubleCB->setter(-1.0);
    EXPECT_DOUBLE_EQ(Read<OdDbCircle>(circle)->radius(), 2.0);
    EXPECT_DOUBLE_EQ(Read<OdDbPolyline>(polyline)->getConstantWidth(), 1.0);
    // The fields are read again after the refusals, because the panel must go on showing the
    // stored values and not the rejected ones.
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"圆"), L"半径")), std::vector<double>{2.0});
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"多段线"), L"全局线宽")),
              std::vector<double>{1.0});
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbCircle["), std::string::npos) << Log();
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbPolyline["), std::string::npos) << Log();
    // The circle never reaches the kit; the polyline's refusal still tells the panel.
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{1, 1}}));
}

TEST_F(TypedEntityAttrTest, AGripStretchUpdatesLengthsThroughTheReactor) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint({0, 0, 0});
    line->setEndPoint({3, 4, 0});
    const OdDbObjectId lineId = Append(line.get());
    // Lets go of the line before the test goes on, since the loop below opens the same object for
    // writing through its id.
    line = nullptr;
    const OdDbObjectId polyline = Polyline(0, true);
    auto manager = Manager({lineId, polyline});
    EXPECT_DOUBLE_EQ(DoubleValues(FindField(EntryNamed(*manager, L"直线"), L"长度")).front(), 5.0);
    // The cases build on each other, as the entities keep their new shape. The line first grows
    // from (3, 4) to (6, 8), length 5 to 10; the next case moves the same end by 1e-12, which is
    // within the tolerance and must report nothing. The closed polyline's corner (10, 10) moves to
    // (10, 20), and its area grows from 50 to 100.
    struct TCase {
        OdDbObjectId id;
        int grip;
        OdGeVector3d offset;
        std::vector<std::wstring> reported;
    } cases[] = {
        {lineId, 2, {3, 4, 0}, {L"直线/长度"}},
        {lineId, 2, {1e-12, 0, 0}, {}},
        {polyline, 2, {0, 10, 0}, {L"多段线/长度", L"多段线/面积"}},
    };
    for (const TCase& c : cases) {
        m_reported.clear();
        {
            // The pointer lives in a block of its own, so the entity is released and the edit
            // complete before the reports are compared.
            OdDbEntityPtr e = OdDbEntity::cast(c.id.openObject(OdDb::kForWrite).get());
            OdIntArray grips;
            grips.push_back(c.grip);
            ASSERT_EQ(e->moveGripPointsAt(grips, c.offset), eOk);
        }
        EXPECT_EQ(m_reported, c.reported);
    }
    EXPECT_DOUBLE_EQ(DoubleValues(FindField(EntryNamed(*manager, L"直线"), L"长度")).front(), 10.0);
    EXPECT_DOUBLE_EQ(DoubleValues(FindField(EntryNamed(*manager, L"多段线"), L"面积")).front(), 100.0);
}

TEST_F(TypedEntityAttrTest, AnOldStylePolylineIsNoPolylineEntry) {
    OdDb2dPolylinePtr old = OdDb2dPolyline::createObject();
    old->setDatabaseDefaults(m_db.get());
    auto manager = Manager({Append(old.get())});
    ASSERT_EQ(EntriesOf(*manager).size(), 1u);
    // The entity still gets an entry, just not the one for polylines.
    EXPECT_NE(EntriesOf(*manager).front()->name.Str(), L"多段线");
    std::vector<double> none;
    // A manager without any polyline gives one total of 0.0 and not an empty list.
    CPolylineEntAttrMge empty;
    empty.GetLengths(none);
    EXPECT_EQ(none, std::vector<double>{0.0});
}

// --- hatches ---

TEST_F(TypedEntityAttrTest, HatchTransparenciesAndBoundaryLengths) {
    // Four corners without repeating the first. The expected 40 therefore includes the side from
    // (0, 10) back to (0, 0).
    const std::vector<OdGePoint2d> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    OdDbHatch::Edge circle;
    // A full turn of radius 2 as one edge, which makes up a loop by itself and measures 2π * 2 =
    // 4π.
    circle.type = OdDbHatch::Edge::kCircArc;
    circle.center = {50, 50};
    circle.radius = 2;
    circle.startAngle = 0;
    circle.endAngle = 2 * kPi;
    // Transparencies are listed as separate values while lengths are summed: 128 and 200 both
    // show, and two squares give 80. A hatch without an explicit transparency shows 255.
    struct TCase {
        const char* name;
        std::vector<OdDbObjectId> hatches;
        std::vector<int> transparencies;
        double length;
    } cases[] = {
        {"no explicit transparency", {Hatch({square})}, {255}, 40},
        {"alpha 128", {Hatch({square}, {}, 128)}, {128}, 40},
        {"128 and 200", {Hatch({square}, {}, 128), Hatch({square}, {}, 200)}, {128, 200}, 80},
        {"a circle edge loop", {Hatch({}, {{circle}})}, {255}, 4 * kPi},
    };
    for (const TCase& c : cases) {
        auto manager = Manager(c.hatches);
        auto entry = EntryNamed(*manager, L"填充");
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(IntValues(FindField(entry, L"透明度")), c.transparencies) << c.name;
        EXPECT_NEAR(DoubleValues(FindField(entry, L"长度")).front(), c.length, 1e-9) << c.name;
    }
}

TEST_F(TypedEntityAttrTest, APolylineLoopWithABulgeMeasuresItsArcAndItsClosingSegment) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means 4 * 45 = 180 degrees.
    // With a chord of 10 the radius is 5 and the arc 5π; the second bulge, 0, belongs to the
    // straight way back, which adds 10.
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setDatabaseDefaults(m_db.get());
    // A half circle over the diameter from (0,0) to (10,0), closed by the diameter itself.
    ASSERT_EQ(h->appendLoop(OdDbHatch::kPolyline, {{0, 0}, {10, 0}}, {1.0, 0.0}), eOk);
    auto manager = Manager({Append(h.get())});
    EXPECT_NEAR(DoubleValues(FindField(EntriesOf(*manager).front(), L"长度")).front(), 5 * kPi + 10, 1e-9);
}

// The panel's boundary length of hatches of every boundary kind, written and measured by ezdxf (its
// path tools flatten each loop finely): line, arc, ellipse and spline edges, clockwise arcs, bulges,
// a hole, and an empty first loop that must not hide the loops after it.
TEST_F(TypedEntityAttrTest, HatchLengthsEqualThoseEzdxfsPathToolsCompute) {
    // Importing the module is tried first, with its output thrown away. On a machine without it
    // the test is skipped and does not fail.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    // The process id in the name keeps test runs at the same time from writing to the same file.
    const std::filesystem::path dxf = std::filesystem::temp_directory_path() /
                                      ("np-hatch-lengths-" + std::to_string(GetCurrentProcessId()) + ".dxf");
    const std::string command = std::string("/usr/bin/python3 '") + NP_SOURCE_DIR +
                                "/viewer/panels/entityattr/tests/hatch_lengths.py' '" + dxf.string() + "'";
    std::string out;
    // If the pipe cannot be opened, out stays empty and the count of seven below fails the test.
    // The exit status is checked as well, and the script's output is shown if it is not 0.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
            out.append(buf, n);
        }
        ASSERT_EQ(::pclose(p), 0) << out;
    }
    std::map<std::string, double> reference;
    std::istringstream lines(out);
    // The script prints pairs of a handle and a length separated by white space. The loop ends
    // when no further handle can be read.
    for (std::string handle; lines >> handle;) {
        lines >> reference[handle];
    }
    ASSERT_EQ(reference.size(), 7u) << out;
    // Replaces the drawing of the fixture, so that Manager and the helpers work on the file just
    // read.
    m_db = odDbCreateDatabase(false);
    ASSERT_EQ(m_db->readFile(OdString::fromUtf8(dxf.string())), eOk);
    std::filesystem::remove(dxf);
    for (const auto& [handle, length] : reference) {
        // Handles are written in hexadecimal, hence base 16: the text 2F stands for 47.
        const OdDbObjectId id = m_db->getOdDbObjectId(OdDbHandle(std::stoull(handle, nullptr, 16)));
        ASSERT_FALSE(id.isNull()) << handle;
        auto manager = Manager({id});
        auto entry = EntryNamed(*manager, L"填充");
        ASSERT_TRUE(entry) << handle;
        // ezdxf's paths carry arcs as cubic Bézier curves, which run up to about 1e-4 longer than the arcs.
        EXPECT_NEAR(DoubleValues(FindField(entry, L"长度")).front(), length, length * 2e-4)
            << "hatch " << handle;
    }
}

TEST_F(TypedEntityAttrTest, ATransparencyWritesItsLowByteAndTheSameValueWritesNothing) {
    // A loop of three points is enough, since this test looks at the transparency alone.
    const OdDbObjectId id = Hatch({{{0, 0}, {10, 0}, {10, 10}}});
    auto manager = Manager({id});
    auto field = FindField(EntriesOf(*manager).front(), L"透明度");
    EXPECT_EQ(field->minInt, 0);
    EXPECT_EQ(field->maxInt, 255);
    field->intCB->setter(128);
    // The low byte 0x80 is the 128 just written.
    EXPECT_EQ(Entity(id)->transparency().serializeOut(), 0x02000080u);
    m_db->clearUndo();
    m_events.clear();
    field->intCB->setter(128);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_db->hasUndo());
    // The limits of 0 and 255 belong to the field; the setter itself does not apply them. It keeps
    // the low byte, so 300 becomes 300 - 256 = 44, and the panel then shows 44 as well.
    field->intCB->setter(300);
    EXPECT_EQ(Entity(id)->transparency().alpha(), 44);
    EXPECT_EQ(IntValues(field), std::vector<int>{44});
}

// --- block references ---

TEST_F(TypedEntityAttrTest, BlockScalesNamesAndTheirWrites) {
    const OdDbObjectId block = AddBlock(L"Door");
    // Both references share one definition, so the name shows once although there are two
    // references. The scales 1 and 2 show as two values.
    const OdDbObjectId a = Reference(block, 1), b = Reference(block, 2);
    auto manager = Manager({a, b});
    auto entry = EntriesOf(*manager).front();
    EXPECT_EQ(entry->name.Str(), L"图块");
    EXPECT_EQ(StringValues(FindField(entry, L"块名称")), std::vector<std::wstring>{L"Door"});
    // The name can be read but not edited here, so the field has no setter.
    EXPECT_FALSE(FindField(entry, L"块名称")->stringCB->setter);
    EXPECT_EQ(DoubleValues(FindField(entry, L"X轴比例")).size(), 2u);
    m_events.clear();
    // A zero scale is turned down without an event. The list checked below therefore holds nothing
    // but the events of the second call.
    FindField(entry, L"X轴比例")->doubleCB->setter(0.0);
    FindField(entry, L"X轴比例")->doubleCB->setter(2.0 + 1e-11);
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{0, -1}, {1, 1}}));  // only the first one, 1 → 2
    FindField(entry, L"X轴比例")->doubleCB->setter(3.0);
    for (OdDbObjectId id : {a, b}) {
        EXPECT_DOUBLE_EQ(Read<OdDbBlockReference>(id)->scaleFactors().sx, 3.0);
    }
    // Zero is refused but a negative scale is valid: it mirrors the block.
    FindField(entry, L"Y轴比例")->doubleCB->setter(-1.0);
    EXPECT_DOUBLE_EQ(Read<OdDbBlockReference>(a)->scaleFactors().sy, -1.0);
}

TEST_F(TypedEntityAttrTest, ADefinitionThatDoesNotOpenShowsNoneAndRemovalsTakeOnlyTheirRecord) {
    const OdDbObjectId gone = AddBlock(L"Gone");
    const OdDbObjectId a = Reference(gone, 1);
    // The definition is erased after the reference to it has been stored, so the reference keeps
    // an id that no longer opens. Setting the pointer to null lets go of the erased record before
    // the panel reads it.
    OdDbObjectPtr block = gone.openObject(OdDb::kForWrite);
    ASSERT_EQ(block->erase(), eOk);
    block = nullptr;
    const OdDbObjectId b = Reference(AddBlock(L"Kept"), 1);
    // The selection would not reach the panel with such a reference (its record cannot be read), so
    // the block entry is made directly.
    auto manager = CBlockEntAttrMge::Create(Entity(a), nullptr, Recorder());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->AddEntity(b, nullptr), 1);
    auto entry = EntryNamed(*manager, L"图块");
    ASSERT_TRUE(entry);
    // The reference without a readable definition still counts and shows the placeholder *none*
    // beside the other name.
    EXPECT_EQ(StringValues(FindField(entry, L"块名称")), (std::vector<std::wstring>{L"*none*", L"Kept"}));
    // A line that was never added must not disturb the count. Only the removal of a below takes
    // its record out, and the placeholder goes with it.
    manager->RemoveEntity(AddLine());
    EXPECT_EQ(EntryNamed(*manager, L"图块")->count, 2);
    manager->RemoveEntity(a);
    EXPECT_EQ(EntryNamed(*manager, L"图块")->count, 1);
    EXPECT_EQ(StringValues(FindField(EntryNamed(*manager, L"图块"), L"块名称")),
              std::vector<std::wstring>{L"Kept"});
}

TEST_F(TypedEntityAttrTest, ABlockRecordWritesItsAngleAsGiven) {
    const OdDbObjectId id = Reference(AddBlock(L"B"), 1);
    CBlockEntityAttr record(Entity(id).get(), {});
    // The angle is not brought into the range of one turn: 370 degrees is stored as about 6.458
    // radians and not as the 0.175 of 10 degrees, and it reads back as 370.
    record.SetRotation(370);
    EXPECT_NEAR(Read<OdDbBlockReference>(id)->rotation(), 370 * kPi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(record.GetRotation(), 370);
}

// --- texts ---

TEST_F(TypedEntityAttrTest, TextsOfBothKindsAndTheirEdits) {
    const OdDbObjectId s1 = SingleText(L"A"), s2 = SingleText(L"B");
    // With the C++ escapes resolved the contents are {\fArial|b1;粗}\P%%c20. The panel is expected
    // to show them with all codes and not as plain text.
    const OdDbObjectId m = MultiText(L"{\\fArial|b1;粗}\\P%%c20");
    // An attribute definition is a kind of single-line text, so it is expected in that entry: two
    // texts and the definition give 3, and with the multi-line text the total is 4.
    OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
    def->setDatabaseDefaults(m_db.get());
    def->setTextString(L"TAG");
    def->setHeight(2.5);
    const OdDbObjectId d = Append(def.get());
    auto manager = Manager({s1, s2, m, d});
    std::vector<std::pair<std::wstring, int>> entries;
    for (const auto& e : EntriesOf(*manager)) {
        entries.emplace_back(e->name.Str(), e->count);
    }
    EXPECT_EQ(entries,
              (std::vector<std::pair<std::wstring, int>>{{L"全部", 4}, {L"单行文本", 3}, {L"多行文本", 1}}));
    auto single = EntryNamed(*manager, L"单行文本");
    EXPECT_EQ(StringValues(FindField(single, L"文字内容")).size(), 3u);
    EXPECT_EQ(StringValues(FindField(EntryNamed(*manager, L"多行文本"), L"文字内容")),
              std::vector<std::wstring>{L"{\\fArial|b1;粗}\\P%%c20"});
    FindField(EntryNamed(*manager, L"多行文本"), L"文字内容")->stringCB->setter(CString(L"一\\P二"));
    EXPECT_EQ(std::wstring(Read<OdDbMText>(m)->contents().c_str()), L"一\\P二");
    // One edit reaches all members of the entry, the attribute definition too, whose text string
    // is changed like that of an ordinary text.
    FindField(single, L"文字内容")->stringCB->setter(CString(L"C"));
    EXPECT_EQ(std::wstring(Read<OdDbText>(s1)->textString().c_str()), L"C");
    EXPECT_EQ(std::wstring(Read<OdDbText>(d)->textString().c_str()), L"C");
}

TEST_F(TypedEntityAttrTest, AHeightOfZeroOrBelowLeavesEveryTextAndIsLogged) {
    CaptureLog();
    const OdDbObjectId s = SingleText(L"A", 2.5), m = MultiText(L"B");
    auto manager = Manager({s, m});
    for (double height : {0.0, -1.0}) {
        // Cleared in each round, so that the two events expected per height are not mixed with
        // those of the round before.
        m_events.clear();
        FindField(EntryNamed(*manager, L"单行文本"), L"文字高度")->doubleCB->setter(height);
        FindField(EntryNamed(*manager, L"多行文本"), L"文字高度")->doubleCB->setter(height);
        EXPECT_DOUBLE_EQ(Read<OdDbText>(s)->height(), 2.5);
        EXPECT_DOUBLE_EQ(Read<OdDbMText>(m)->textHeight(), 2.5);
        // One event per refused setter, two in all. A refused text height tells the panel in this
        // way, while a refused circle radius sends no event.
        EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{1, 1}, {1, 1}})) << height;
    }
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbText["), std::string::npos) << Log();
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbMText["), std::string::npos) << Log();
    m_events.clear();
    // A height within the tolerance and an unchanged text are not refusals but edits with nothing
    // to do, so neither sends an event.
    FindField(EntryNamed(*manager, L"单行文本"), L"文字高度")->doubleCB->setter(2.5 + 1e-11);
    FindField(EntryNamed(*manager, L"单行文本"), L"文字内容")->stringCB->setter(CString(L"A"));
    EXPECT_TRUE(m_events.empty());
}

}  // namespace
