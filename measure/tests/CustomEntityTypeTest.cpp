/*
 * Pins down the JSON text form of the custom entity records: what ToJsonText writes, what
 * ParseCustomEntityType accepts or refuses, and what values end up in the record. Most cases go
 * through a parse followed by the kind's own Cast, which yields something only for a matching
 * cstype. The expected strings are exact, so a change in member order, number format or the final
 * line feed fails here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <json/reader.h>

#include "measure/CustomEntityType.h"

namespace {

TEST(CustomEntityTypeTest, ACircleRecordIsWrittenCompactSortedAndEndsWithALineFeed) {
    // The constructor takes radius, perimeter, area, but the members are written in alphabetical
    // order, at both levels. Whole numbers keep a decimal part, so 5 is written as 5.0.
    EXPECT_EQ(
        CCEMeasureCircleType(5, 31.4, 78.5).ToJsonText(),
        L"{\"csdata\":{\"area\":78.5,\"perimeter\":31.4,\"radius\":5.0},\"cstype\":\"QzDbMeasureCircle\"}\n");
    EXPECT_EQ(CCELeaderDimensionType().ToJsonText(), L"{\"csdata\":{},\"cstype\":\"QzDbLeaderDimension\"}\n");
    EXPECT_EQ(CCEMeasurePolylineType(3).ToJsonText(),
              L"{\"csdata\":{\"length\":3.0},\"cstype\":\"QzDbMeasurePolyline\"}\n");
    // The arguments are perimeter, then area, so 1e20 belongs to the perimeter. It covers the
    // exponent form and a fraction that binary cannot hold exactly.
    EXPECT_EQ(CCEMeasureAreaType(1e20, 0.1).ToJsonText(),
              L"{\"csdata\":{\"area\":0.1,\"perimeter\":1e+20},\"cstype\":\"QzDbMeasureArea\"}\n");
}

TEST(CustomEntityTypeTest, EveryKindReadsBackWithItsValues) {
    // The comparisons are exact on purpose: the text must carry enough digits to give back the
    // same double.
    auto circle = CCEMeasureCircleType::Cast(
        ParseCustomEntityType(CCEMeasureCircleType(5, 31.41592653589793, 78.53981633974483).ToJsonText()));
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->radius, 5.0);
    EXPECT_EQ(circle->perimeter, 31.41592653589793);
    EXPECT_EQ(circle->area, 78.53981633974483);
    EXPECT_EQ(circle->valid, 1);

    // A negative area passes through unchanged; reading does not check the sign.
    auto hatch =
        CCEMeasureHatchType::Cast(ParseCustomEntityType(CCEMeasureHatchType(12.25, -3.5).ToJsonText()));
    ASSERT_TRUE(hatch);
    EXPECT_EQ(hatch->perimeter, 12.25);
    EXPECT_EQ(hatch->area, -3.5);
    auto area = CCEMeasureAreaType::Cast(ParseCustomEntityType(CCEMeasureAreaType(40, 100).ToJsonText()));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->perimeter, 40.0);
    EXPECT_EQ(area->area, 100.0);
    auto perimeter =
        CCEMeasurePerimeterType::Cast(ParseCustomEntityType(CCEMeasurePerimeterType(0.125).ToJsonText()));
    ASSERT_TRUE(perimeter);
    EXPECT_EQ(perimeter->perimeter, 0.125);
    auto polyline =
        CCEMeasurePolylineType::Cast(ParseCustomEntityType(CCEMeasurePolylineType(1234567.875).ToJsonText()));
    ASSERT_TRUE(polyline);
    EXPECT_EQ(polyline->length, 1234567.875);

    const std::wstring coordinate = CCEMeasureCoordinateType().ToJsonText();
    EXPECT_EQ(coordinate, L"{\"csdata\":{},\"cstype\":\"QzDbMeasureCoordinate\"}\n");
    EXPECT_TRUE(CCEMeasureCoordinateType::Cast(ParseCustomEntityType(coordinate)));
    auto leader = ParseCustomEntityType(CCELeaderDimensionType().ToJsonText());
    EXPECT_TRUE(CCELeaderDimensionType::Cast(leader));
    // Each cast answers only its own kind.
    EXPECT_FALSE(CCEMeasureCircleType::Cast(leader));
    // Hatch and area records have the same two members, perimeter and area, so only cstype can
    // tell them apart.
    EXPECT_FALSE(CCEMeasureAreaType::Cast(ParseCustomEntityType(CCEMeasureHatchType(1, 2).ToJsonText())));
}

TEST(CustomEntityTypeTest, TheWrittenTextIsJsonThatAnotherReaderTakesAsTheSameNumbers) {
    const std::wstring w = CCEMeasureCircleType(0.1, 2.0 / 3.0, 1e-7).ToJsonText();
    // Copying character by character is enough because the record text is plain ASCII.
    const std::string text(w.begin(), w.end());
    Json::Value root;
    Json::CharReaderBuilder builder;
    // With strictRoot the reader takes only an object or an array as the root, so the text must be
    // a complete JSON document.
    builder["strictRoot"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, nullptr));
    // The value must be typed as a real number, not as a string that merely converts to one.
    EXPECT_TRUE(root["csdata"]["radius"].isDouble());
    EXPECT_EQ(root["csdata"]["radius"].asDouble(), 0.1);
    EXPECT_NEAR(root["csdata"]["perimeter"].asDouble(), 2.0 / 3.0, 1e-15);
    EXPECT_EQ(root["csdata"]["area"].asDouble(), 1e-7);
}

TEST(CustomEntityTypeTest, DocumentsThatAreRefused) {
    // The entries cover broken or truncated text, a root that is not an object, a missing csdata
    // or cstype, a cstype that is unknown, in the wrong case or not a string, and csdata without
    // the members its kind needs. The QzDbMeasurecircle entry has all three values, so the
    // lower-case c alone gets it refused.
    const wchar_t* refused[] = {
        L"",
        L"{",
        L"{\"csdata\":{\"area\":1.0,\"perimeter\":2.0},\"cstype\":\"QzDbMeasureA",
        L"[{\"csdata\":{},\"cstype\":\"QzDbMeasureCoordinate\"}]",
        L"\"QzDbMeasureCoordinate\"",
        L"not json",
        L"{\"csdata\":{}}",
        L"{\"cstype\":\"QzDbMeasureCoordinate\"}",
        L"{\"csdata\":{},\"cstype\":\"qzdbmeasurecoordinate\"}",
        L"{\"csdata\":{\"radius\":1.0,\"perimeter\":2.0,\"area\":3.0},\"cstype\":\"QzDbMeasurecircle\"}",
        L"{\"csdata\":{},\"cstype\":\"QzDbMeasureArea\"}",
        L"{\"csdata\":{\"area\":2.0},\"cstype\":\"QzDbMeasureArea\"}",
        L"{\"csdata\":null,\"cstype\":\"QzDbMeasurePolyline\"}",
        L"{\"csdata\":[1.0],\"cstype\":\"QzDbMeasurePerimeter\"}",
        L"{\"csdata\":{\"radius\":1.0,\"perimeter\":2.0},\"cstype\":\"QzDbMeasureCircle\"}",
        L"{\"csdata\":{},\"cstype\":[\"QzDbMeasureCoordinate\"]}",
        L"{\"csdata\":{},\"cstype\":\"QzDbUnknown\"}",
    };
    for (const wchar_t* text : refused) {
        EXPECT_FALSE(ParseCustomEntityType(text))
            << "accepted: " << std::string(text, text + std::wcslen(text));
    }
}

TEST(CustomEntityTypeTest, LenientInputIsAccepted) {
    // Values-free kinds ignore csdata whatever it holds, even null.
    EXPECT_TRUE(ParseCustomEntityType(L"{\"csdata\":{},\"cstype\":\"QzDbMeasureCoordinate\"}"));
    // The same null is refused for QzDbMeasurePolyline above, because that kind has a value to
    // read.
    EXPECT_TRUE(ParseCustomEntityType(L"{\"cstype\":\"QzDbLeaderDimension\",\"csdata\":null}"));
    // Order, whitespace, comments and extra members do not matter; strings and booleans are numbers.
    auto area = CCEMeasureAreaType::Cast(
        ParseCustomEntityType(L"{ \"cstype\" : \"QzDbMeasureArea\", // kind\n \"csdata\" : {\n "
                              L"\"note\":\"x\", \"area\" : \"12.5\",\n "
                              L"\"perimeter\" : true } }"));
    ASSERT_TRUE(area);
    // The area was given as the string "12.5" and the perimeter as true, which reads as 1.
    EXPECT_EQ(area->area, 12.5);
    EXPECT_EQ(area->perimeter, 1.0);
}

TEST(CustomEntityTypeTest, MembersWithoutARealValueAreStillReadSoTheRecordHoldsNoStaleValue) {
    // What counts is that the member is present: null, an array, an object or a non-numeric string
    // reads as 0 and the record stays valid, whereas a missing member gets the document refused.
    // The largest unsigned 64-bit integer is rounded to the nearest double, as is the expected
    // literal, so the two compare equal.
    struct Case {
        const wchar_t* member;
        double expected;
    } cases[] = {
        {L"7", 7.0},       {L"-3", -3.0},   {L"18446744073709551615", 18446744073709551615.0},
        {L"null", 0.0},    {L"[2.5]", 0.0}, {L"{\"v\":2.5}", 0.0},
        {L"\"abc\"", 0.0},
    };
    for (const Case& c : cases) {
        const std::wstring text =
            std::wstring(L"{\"csdata\":{\"length\":") + c.member + L"},\"cstype\":\"QzDbMeasurePolyline\"}";
        auto polyline = CCEMeasurePolylineType::Cast(ParseCustomEntityType(text));
        // Stops before the pointer is used, and prints the text to show which case failed.
        ASSERT_TRUE(polyline) << std::string(text.begin(), text.end());
        EXPECT_EQ(polyline->valid, 1);
        EXPECT_EQ(polyline->length, c.expected) << std::string(text.begin(), text.end());
    }
    // One unreadable member does not affect the others: the radius keeps its 2 while the other two
    // become 0.
    auto circle = CCEMeasureCircleType::Cast(ParseCustomEntityType(
        L"{\"csdata\":{\"radius\":2,\"perimeter\":null,\"area\":{}},\"cstype\":\"QzDbMeasureCircle\"}"));
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->radius, 2.0);
    EXPECT_EQ(circle->perimeter, 0.0);
    EXPECT_EQ(circle->area, 0.0);
}

TEST(CustomEntityTypeTest, ARecordMadeFromIncompleteDataHoldsZeros) {
    Json::Value data(Json::objectValue);
    // Only the area is missing, yet the perimeter of 4 is not taken over either: the values are
    // read all together or not at all. The constructor reports this through valid, and cstype is
    // set even so.
    data["perimeter"] = 4.0;
    CCEMeasureHatchType hatch(data);
    EXPECT_EQ(hatch.valid, 0);
    EXPECT_EQ(hatch.perimeter, 0.0);
    EXPECT_EQ(hatch.area, 0.0);
    EXPECT_EQ(hatch.cstype, L"QzDbMeasureHatch");
}

}  // namespace
