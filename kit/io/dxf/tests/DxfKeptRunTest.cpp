/*
 * Checks that reading many DXF groups in one go leaves an object holding what reading them one at
 * a time leaves. Hand-built group lists go through two filers, CDxfInFiler and a subclass that
 * declines the quick path; helpers turn the resulting object into lines of text, and the tests
 * compare the lists. Fixed counts or texts stand beside these comparisons, to catch a mistake both
 * ways share. Visual styles, XRecords and polylines are read like this, and a last style is read
 * twice with a chain made in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbVisualStyle.h"
#include "kit/db/DbXrecord.h"
#include "kit/db/ResBufItems.h"
#include "kit/io/dxf/DxfFilers.h"

namespace dxf {
namespace {

// A filer over the same groups without the quick path: what every other filer does, item by item.
class CItemByItemFiler : public CDxfInFiler {
public:
    using CDxfInFiler::CDxfInFiler;
    // Returning false with the items untouched sends the caller to its item-by-item loop.
    // Everything but this and peekReals is inherited, so a difference between the two filers'
    // results comes from the quick path.
    bool rdItemsRun(OdResBufItems&, int, const TCodeSet&) override { return false; }
    bool peekReals(TRealItem*, std::size_t, std::size_t& count) override {
        // The count is an output as well, so it is zeroed: a caller looking at it alone also finds
        // no reals.
        count = 0;
        return false;
    }
};

// The type is given apart from the code so that a case can pair them oddly, as Text(40, "2.25")
// puts a string under a code that usually holds a real. The argument is a view; the callers pass
// literals, whose characters outlive every read.
TDxfGroupView Text(int code, std::string_view text, EDxfValueType type = EDxfValueType::kString) {
    TDxfGroupView g;
    g.code = code;
    g.type = type;
    g.text = text;
    return g;
}

TDxfGroupView Real(int code, double v) {
    TDxfGroupView g;
    g.code = code;
    g.type = EDxfValueType::kDouble;
    g.real = v;
    return g;
}

// The type only labels the value, and v is not checked against it. Codes 90 and 290 are passed
// with kInt32 and kBool in the cases where their usual form matters.
TDxfGroupView Integer(int code, std::int64_t v, EDxfValueType type = EDxfValueType::kInt16) {
    TDxfGroupView g;
    g.code = code;
    g.type = type;
    g.integer = v;
    return g;
}

// One item of what an object kept, as text that shows every part of it.
std::string Describe(const OdResBufItems& items, const OdResBufItems::TItem& it) {
    // Code and kind lead the line, so a value stored under the right code but converted to another
    // kind still shows up as a difference: Real(40, -0.6) ends in ":-0.600000" after its code and
    // kind.
    std::string s = std::to_string(it.code) + "/" + std::to_string(int(it.kind)) + ":";
    switch (it.kind) {
        case OdResBuf::kStringValue:
            return s + OdString(std::wstring(items.string(it))).toUtf8();
        case OdResBuf::kInt64Value:
            return s + std::to_string(items.int64(it));
        case OdResBuf::kDoubleValue:
            return s + std::to_string(items.real(it));
        case OdResBuf::kObjectIdValue:
            // A null id gets a word of its own, so it cannot be mistaken for a handle's digits.
            return s + (items.objectId(it).isNull() ? "null" : items.objectId(it).getHandle().ascii().toUtf8());
        case OdResBuf::kBinaryValue: {
            const OdBinaryData b = items.binary(it);
            return s + std::string(b.begin(), b.end());
        }
        // Another kind, a point for instance, would be compared by code and kind alone.
        // Coordinates of a visual style stay separate reals here: 10, 20 and 30 count as three
        // items in the first case.
        default:
            return s + "?";
    }
}

// What reading `groups` into a visual style gives: its kept items, handle, owner, reactors and extended
// data, and where the filer ends.
std::vector<std::string> ReadWith(CDxfInFiler& filer, const std::vector<TDxfGroupView>& groups) {
    // Reset comes first, as the position reported at the end is counted within this list.
    filer.Reset(groups);
    OdDbObjectPtr style = OdDbVisualStyle::createObject();
    EXPECT_EQ(style->dxfIn(&filer), eOk);
    std::vector<std::string> out;
    // The flat items are asked for, not the chain, since asking for the chain changes the form in
    // which the groups are kept. The pointer can be null, and then only the five closing lines
    // come out.
    const OdResBufItems* items = odDbKeptDataOf(style.get())->dxfGroups.items();
    for (std::size_t i = 0; items && i < items->items.size(); ++i) {
        out.push_back(Describe(*items, items->items[i]));
    }
    out.push_back("handle " + style->getDbHandle().ascii().toUtf8());
    out.push_back("owner " + (style->ownerId().isNull() ? std::string("null") : style->ownerId().getHandle().ascii().toUtf8()));
    out.push_back("reactors " + std::to_string(style->getPersistentReactors().size()));
    out.push_back("xdata " + std::to_string(style->xDataChains().size()));
    // The position must stay the last of the five lines: the test reads it with back() and
    // subtracts five to get the number of kept items.
    out.push_back("at " + std::to_string(filer.Position()));
    return out;
}

// The expected count is written out by hand, so a group that both filers lose still fails the
// test.
struct TCase {
    const char* name;
    std::vector<TDxfGroupView> groups;
    std::size_t keptItems;  // items the object keeps, its subclass markers among them
};

TEST(DxfKeptRun, QuickRunKeepsWhatReadingItemByItemKeeps) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    const std::vector<TCase> cases = {
        {"every kind of value, to the end of the record",
         {Text(5, "2A", EDxfValueType::kHandle), Text(330, "1F", EDxfValueType::kHandle),
          Text(100, "AcDbVisualStyle"), Text(2, "2dWireframe"), Integer(70, 4), Real(40, -0.6),
          Integer(90, 123456, EDxfValueType::kInt32), Integer(290, 1, EDxfValueType::kBool),
          Text(1, "Grüße \xe6\xa0\xb7\xe5\xbc\x8f"), Text(310, "\x01\x02xy", EDxfValueType::kBinary),
          Text(340, "2B", EDxfValueType::kHandle), Text(360, "0", EDxfValueType::kHandle),
          Real(10, 1.5), Real(20, 2.5), Real(30, 3.5), Text(1071, "7")},
         14},
        {"values in the form of another type convert as the item-by-item reading converts them",
         {Text(100, "AcDbVisualStyle"), Text(40, "2.25"), Text(70, "12"), Integer(41, 3),
          Real(71, 4.75), Integer(310, 9), Text(340, "not a handle"), Text(3, "")},
         8},
        {"runs end at each group dxfIn reads itself",
         {Text(100, "AcDbVisualStyle"), Integer(70, 1), Text(5, "3C", EDxfValueType::kHandle), Integer(71, 2),
          Text(102, "{ACAD_REACTORS"), Text(330, "1F", EDxfValueType::kHandle), Text(102, "}"),
          Integer(72, 3), Text(330, "40", EDxfValueType::kHandle), Integer(73, 4), Text(100, "AcDbMore"),
          Integer(74, 5), Text(1001, "APP"), Text(1000, "x"), Integer(1070, 6)},
         8},
        {"an owner before the first marker is the object's, after it the class's",
         {Integer(70, 1), Text(330, "1F", EDxfValueType::kHandle), Integer(71, 2), Text(100, "AcDbVisualStyle"),
          Text(330, "41", EDxfValueType::kHandle)},
         4},
        {"a run of one item at the end", {Text(100, "AcDbVisualStyle"), Text(2, "Shaded")}, 2},
    };
    // Both filers share one database and version; the style is created anew inside ReadWith, so
    // nothing kept from one read reaches the next.
    for (const TCase& c : cases) {
        CDxfInFiler quick(db.get(), OdDb::vAC32);
        CItemByItemFiler itemByItem(db.get(), OdDb::vAC32);
        const std::vector<std::string> fast = ReadWith(quick, c.groups);
        const std::vector<std::string> slow = ReadWith(itemByItem, c.groups);
        EXPECT_EQ(fast, slow) << c.name;
        // The sizes are unsigned: with fewer than five lines the subtraction below would wrap to a
        // huge number, so the test stops here instead.
        ASSERT_GE(fast.size(), 5u) << c.name;
        // In the first case 16 groups go in; 5 becomes the handle and 330 the owner, leaving 14.
        // In the third, 15 groups lose the handle, three of the reactor list and three of extended
        // data, leaving 8, among them the 330 that follows the marker.
        EXPECT_EQ(fast.size() - 5, c.keptItems) << c.name;
        // A run must use up the record exactly; stopping a group early or late could leave the
        // kept items right and still upset whatever is read next.
        EXPECT_EQ(fast.back(), "at " + std::to_string(c.groups.size())) << c.name;
    }
}

// An XRecord's items as its chain gives them.
std::vector<std::string> XrecordItems(CDxfInFiler& filer, const std::vector<TDxfGroupView>& groups) {
    // Unlike ReadWith, this goes through the chain, because that is where coordinate groups appear
    // folded into points.
    filer.Reset(groups);
    OdDbXrecordPtr x = OdDbXrecord::createObject();
    EXPECT_EQ(x->dxfIn(&filer), eOk);
    std::vector<std::string> out;
    for (OdResBufPtr p = x->rbChain(); !p.isNull(); p = p->next()) {
        std::string s = std::to_string(p->restype()) + "/" + std::to_string(int(p->valueKind())) + ":";
        switch (p->valueKind()) {
            case OdResBuf::kStringValue:
                s += p->getString().toUtf8();
                break;
            case OdResBuf::kInt64Value:
                s += std::to_string(p->getInt64());
                break;
            case OdResBuf::kDoubleValue:
                s += std::to_string(p->getDouble());
                break;
            // A folded 10, 20, 30 with values 1, 2, 3 is one line here, ending in
            // "1.000000,2.000000,3.000000". A point left as separate reals would give more lines,
            // so the comparison also covers the folding.
            case OdResBuf::kPointValue: {
                const OdGePoint3d q = p->getPoint3d();
                s += std::to_string(q.x) + "," + std::to_string(q.y) + "," + std::to_string(q.z);
                break;
            }
            case OdResBuf::kObjectIdValue:
                s += p->getObjectId().isNull() ? "null" : p->getObjectId().getHandle().ascii().toUtf8();
                break;
            case OdResBuf::kBinaryValue: {
                const OdBinaryData b = p->getBinaryChunk();
                s += std::string(b.begin(), b.end());
                break;
            }
            default:
                s += "?";
                break;
        }
        out.push_back(s);
    }
    out.push_back("at " + std::to_string(filer.Position()));
    return out;
}

// The cases mix what a bulk read must treat differently: plain ASCII and accented text, values
// whose form does not fit their code, points that fold, and records with nothing or a single text
// after the marker.
TEST(DxfKeptRun, XrecordReadInOneGoHoldsWhatReadingItemByItemHolds) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    const std::vector<std::vector<TDxfGroupView>> cases = {
        {Text(5, "2C", EDxfValueType::kHandle), Text(100, "AcDbXrecord"), Integer(280, 1), Text(1, "Grüße"),
         Real(10, 1), Real(20, 2), Real(30, 3), Real(11, 4), Real(21, 5), Real(40, 0.25), Integer(70, 7),
         Text(330, "2D", EDxfValueType::kHandle), Text(310, "ab", EDxfValueType::kBinary), Text(40, "1.5"),
         Text(102, "{NOT_A_GROUP"), Integer(1071, 9, EDxfValueType::kInt32),
         Text(1, "a text of more than sixteen bytes, widened sixteen at a time"),
         Text(3, "sixteen bytes of ASCII, then Grüße")},
        // Points alone: most of the items fold away.
        {Text(100, "AcDbXrecord"), Integer(280, 1), Real(10, 1), Real(20, 2), Real(30, 3), Real(10, 4),
         Real(20, 5), Real(30, 6), Real(10, 7), Real(20, 8), Real(30, 9)},
        {Text(100, "AcDbXrecord"), Integer(280, 1)},
        {Text(100, "AcDbXrecord"), Text(300, "first")},
        // Texts of values of another type, longer than what the group held, between widened and decoded
        // ones; a point folds only after items that stay as they are.
        {Text(100, "AcDbXrecord"), Integer(280, 1), Real(1, 0.1), Integer(3, -1234567), Text(1, "Ã¤"),
         Text(2, "plain"), Real(300, 1e-300), Text(301, "more than sixteen bytes æ · of text"),
         Real(40, 1), Real(10, 1), Real(20, 2), Text(1, "after")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CDxfInFiler quick(db.get(), OdDb::vAC32);
        CItemByItemFiler itemByItem(db.get(), OdDb::vAC32);
        const std::vector<std::string> fast = XrecordItems(quick, cases[i]);
        EXPECT_EQ(fast, XrecordItems(itemByItem, cases[i])) << "case " << i;
        // The position is checked against the list's length too, since two filers stopping early
        // at the same place would still agree.
        EXPECT_EQ(fast.back(), "at " + std::to_string(cases[i].size())) << "case " << i;
    }
    // Two texts are checked against fixed results, as equal lists could be equally wrong. The
    // first is 60 bytes, three blocks of sixteen and a rest of twelve.
    CDxfInFiler filer(db.get(), OdDb::vAC32);
    const std::vector<std::string> texts = XrecordItems(filer, cases[0]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1/3:a text of more than sixteen bytes, widened sixteen at a time"),
              texts.end());
    // In UTF-8 the ü takes bytes 32 and 33 of this text, so it straddles the end of the second
    // block of sixteen: decoding has to take over without splitting the character.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3/3:sixteen bytes of ASCII, then Grüße"), texts.end());
}

// A run read after a chain was made of the groups kept (someone asked for it) goes onto the chain, as
// item by item.
TEST(DxfKeptRun, RunAfterTheChainWasMadeJoinsTheChain) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    const std::vector<TDxfGroupView> first = {Text(100, "AcDbVisualStyle"), Text(2, "Shaded"), Integer(70, 4)};
    // There is no subclass marker here: these groups simply continue the data of the object
    // already read.
    const std::vector<TDxfGroupView> second = {Integer(71, 5), Real(40, 0.5)};
    OdDbObjectPtr style = OdDbVisualStyle::createObject();
    CDxfInFiler filer(db.get(), OdDb::vAC32);
    filer.Reset(first);
    ASSERT_EQ(style->dxfIn(&filer), eOk);
    OdDbProxyData* kept = odDbKeptDataOf(style.get());
    // This check has a side effect the test depends on: get() makes the chain. Without the call
    // the second read would find flat items and the case would go untested.
    ASSERT_NE(kept->dxfGroups.get(), nullptr);
    filer.Reset(second);
    ASSERT_EQ(style->dxfIn(&filer), eOk);
    // Null here means the groups are not held in flat form beside the chain, so there is a single
    // copy to keep up to date.
    EXPECT_EQ(kept->dxfGroups.items(), nullptr);
    std::vector<int> codes;
    // next() returns a temporary smart pointer; the raw pointer outlives it because the chain
    // itself holds the buffer.
    for (const OdResBuf* p = kept->dxfGroups.get(); p; p = p->next().get()) {
        codes.push_back(p->restype());
    }
    // Order matters as much as content: 71 and 40 of the second read must follow the first read's
    // groups.
    EXPECT_EQ(codes, (std::vector<int>{100, 2, 70, 71, 40}));
}

// What reading `groups` into a lightweight polyline gives: the read's result, every vertex with all
// it holds, the elevation and normal read after the vertices, and where the filer ends.
std::vector<std::string> PolylineRead(CDxfInFiler& filer, const std::vector<TDxfGroupView>& groups) {
    filer.Reset(groups);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    // The result is recorded, not asserted, because one case is a record the polyline refuses;
    // both filers must refuse it with the same code. The read happens in this initializer, before
    // the vertices are looked at.
    std::vector<std::string> out{"result " + std::to_string(int(pl->dxfIn(&filer)))};
    for (const auto& v : pl->vertices()) {
        out.push_back(std::to_string(v.point.x) + "," + std::to_string(v.point.y) + " b" + std::to_string(v.bulge) +
                      " w" + std::to_string(v.startWidth) + "/" + std::to_string(v.endWidth) + " id" +
                      std::to_string(v.id));
    }
    out.push_back("elevation " + std::to_string(pl->elevation()));
    out.push_back("normal z " + std::to_string(pl->normal().z));
    out.push_back("at " + std::to_string(filer.Position()));
    return out;
}

TEST(DxfKeptRun, PolylineVerticesReadInRunsAreThoseReadItemByItem) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    // Group 90 says 3 in all the records, though the cases expect from 0 to 100 vertices: the
    // vertices come from the coordinate groups, not from the stated count.
    const std::vector<TDxfGroupView> head = {Text(100, "AcDbEntity"), Text(8, "0"), Text(100, "AcDbPolyline"),
                                             Integer(90, 3, EDxfValueType::kInt32), Integer(70, 1)};
    auto record = [&](std::vector<TDxfGroupView> vertices, bool tail = true) {
        std::vector<TDxfGroupView> groups = head;
        groups.insert(groups.end(), vertices.begin(), vertices.end());
        // These four are reals like the vertices before them, so a run of reals does not end by
        // itself at the last vertex. If the vertex reading swallowed them, the elevation of 2.5
        // and normal z of -1 would be lost. Passing false lets a case end on a vertex group.
        if (tail) {
            groups.push_back(Real(38, 2.5));
            groups.push_back(Real(210, 0));
            groups.push_back(Real(220, 0));
            groups.push_back(Real(230, -1));
        }
        return groups;
    };
    // Many vertices, so that runs end inside a vertex: after its 10, after its 20, before its 30.
    auto many = [](std::size_t n, bool withZ) {
        // Vertex i lies at (i, i / 2), so a skipped or shifted one shows in the text. With z a
        // vertex takes three reals, otherwise two: 100 vertices make 300 or 200, and 64 with z
        // make 192, which puts the ends of runs at different places within a vertex.
        std::vector<TDxfGroupView> v;
        for (std::size_t i = 0; i < n; ++i) {
            v.push_back(Real(10, double(i)));
            v.push_back(Real(20, double(i) * 0.5));
            if (withZ) {
                v.push_back(Real(30, 9));
            }
        }
        return v;
    };
    struct TPolylineCase {
        const char* name;
        std::vector<TDxfGroupView> groups;
        std::size_t vertices;
    };
    const std::vector<TPolylineCase> cases = {
        {"plain vertices", record({Real(10, 1), Real(20, 2), Real(10, 3), Real(20, 4), Real(10, 5), Real(20, 6)}), 3},
        {"widths, bulges and ids between them",
         record({Real(10, 1), Real(20, 2), Real(40, 0.5), Real(41, 0.75), Real(42, 1), Real(10, 3), Real(20, 4),
                 Integer(91, 7, EDxfValueType::kInt32), Real(42, -0.5), Real(10, 5), Real(20, 6), Real(41, 2)}), 3},
        {"a 30 right after a vertex's 20 is its z; elsewhere it ends the vertices",
         record({Real(10, 1), Real(20, 2), Real(30, 8), Real(10, 3), Real(20, 4), Real(40, 1), Real(30, 8),
                 Real(10, 5), Real(20, 6)}), 3},
        {"a 30 right after a 10 ends the vertices", record({Real(10, 1), Real(30, 8), Real(20, 2)}), 1},
        {"a 20 on its own sets the last vertex's y, and a 30 after it ends the vertices",
         record({Real(10, 1), Real(40, 3), Real(20, 2), Real(30, 7), Real(10, 5), Real(20, 6)}), 2},
        {"a 10 without its 20", record({Real(10, 1), Real(10, 3), Real(20, 4)}), 2},
        {"the last group of the record is a 10", record({Real(10, 1), Real(20, 2), Real(10, 3)}, false), 2},
        {"a 20 before any 10 is refused", record({Real(20, 2), Real(10, 1)}), 0},
        {"reals of other codes after the vertices", record({Real(10, 1), Real(20, 2), Real(43, 0.25), Real(10, 9)}), 2},
        {"a vertex's coordinate as text", record({Real(10, 1), Text(20, "2.5"), Real(10, 3), Real(20, 4)}), 2},
        {"runs that end inside vertices", record(many(100, false)), 100},
        {"runs that end inside vertices with z", record(many(100, true)), 100},
        {"runs that end between a 20 and its 30", record(many(64, true)), 64},
    };
    // The names bind in the order the struct declares its fields, so reordering those would change
    // what the loop reads.
    for (const auto& [name, groups, vertices] : cases) {
        CDxfInFiler quick(db.get(), OdDb::vAC32);
        CItemByItemFiler itemByItem(db.get(), OdDb::vAC32);
        const std::vector<std::string> fast = PolylineRead(quick, groups);
        const std::vector<std::string> slow = PolylineRead(itemByItem, groups);
        EXPECT_EQ(fast, slow) << name;
        ASSERT_GE(fast.size(), 4u) << name;
        // Four lines are not vertices: result, elevation, normal and position. The refused record,
        // with a 20 before any 10, therefore gives just those four and a count of 0.
        EXPECT_EQ(fast.size() - 4, vertices) << name;
    }
}

}  // namespace
}  // namespace dxf
