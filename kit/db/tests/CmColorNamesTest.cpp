// A colour-book colour keeps its book and colour names through every copy, assignment and move, each
// copy on its own, while a plain colour holds its value alone; a layer keeps the names it is given.

#include <gtest/gtest.h>

#include <utility>

#include "kit/db/CmColor.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbLayerTableRecord.h"

namespace {

OdCmColor bookColour() {
    OdCmColor c = OdCmColor::fromRGB(200, 40, 30);
    c.setNames(L"朱红 186", L"中国传统色");
    return c;
}

TEST(CmColorNames, NamesFollowEveryCopyAndStayApart) {
    const OdCmColor original = bookColour();
    struct Case {
        const char* what;
        OdCmColor (*make)(const OdCmColor&);
    };
    const Case cases[] = {
        {"copy", [](const OdCmColor& c) { return OdCmColor(c); }},
        {"assignment", [](const OdCmColor& c) {
             OdCmColor to = OdCmColor::fromACI(3);
             to = c;
             return to;
         }},
        {"move", [](const OdCmColor& c) {
             OdCmColor from = c;
             OdCmColor to(std::move(from));
             return to;
         }},
        {"move assignment", [](const OdCmColor& c) {
             OdCmColor from = c;
             OdCmColor to;
             to = std::move(from);
             return to;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdCmColor made = c.make(original);
        EXPECT_EQ(made, original);
        EXPECT_EQ(made.colorName(), OdString(L"朱红 186"));
        EXPECT_EQ(made.bookName(), OdString(L"中国传统色"));
        made.setNames(L"黛蓝", L"中国传统色");
        EXPECT_NE(made, original);
        EXPECT_EQ(original.colorName(), OdString(L"朱红 186"));
    }
    OdCmColor self = original;
    const OdCmColor& alias = self;
    self = alias;
    EXPECT_EQ(self, original);
}

TEST(CmColorNames, APlainColourIsItsValueAlone) {
    OdCmColor named = bookColour();
    const OdCmColor plain = OdCmColor::fromRGB(200, 40, 30);
    EXPECT_NE(named, plain);
    named.setNames(OdString(), OdString());
    EXPECT_EQ(named, plain);
    EXPECT_TRUE(named.colorName().isEmpty());
    EXPECT_TRUE(named.bookName().isEmpty());
    // Objects with a colour of their own (layers, text backgrounds) pay for names only when they have them.
    EXPECT_LE(sizeof(OdCmColor), sizeof(OdCmEntityColor) + sizeof(void*) + 4);
}

TEST(CmColorNames, ALayerKeepsItsBookColour) {
    odDbInitializeClasses();
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setColor(bookColour());
    EXPECT_EQ(layer->color(), bookColour());
    OdDbLayerTableRecordPtr copy = OdDbLayerTableRecord::createObject();
    copy->copyFrom(layer.get());
    EXPECT_EQ(copy->color().bookName(), OdString(L"中国传统色"));
}

}  // namespace
