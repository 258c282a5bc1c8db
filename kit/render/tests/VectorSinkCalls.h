#pragma once
// The drawing calls the program's vector writers (PDF, SVG) are each tried with on a page of 200 x 100
// points, and the mark each call leaves on the page as a reader draws it at a pixel a point.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/gs/GsVectorSink.h"

namespace np::test {

const ODCOLORREF kWhite = ODRGB(255, 255, 255), kRed = ODRGB(255, 0, 0), kBlue = ODRGB(0, 0, 255),
                 kGreen = ODRGB(0, 255, 0), kBlack = ODRGB(0, 0, 0);

// How often what occurs in the text of a file.
inline std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

inline void VectorBox(OdGsVectorSink& w, double x, double y, double width, double height) {
    w.moveTo(x, y);
    w.lineTo(x + width, y);
    w.lineTo(x + width, y + height);
    w.lineTo(x, y + height);
    w.closePath();
}

// count short strokes in blue and green piled up in the few points right of and below (x, y): pages of
// many paths (a large file) with little to see.
inline void DrawPiledStrokes(OdGsVectorSink& w, int count, double x, double y) {
    for (int i = 0; i < count; ++i) {
        w.moveTo(x + 0.123 + (i % 7) * 0.01, y + 0.5);
        w.lineTo(x + 5.5, y + 5.25 + (i % 5) * 0.001);
        w.stroke(i % 2 ? kBlue : kGreen, 255, 1);
    }
}

inline void DrawEachVectorCall(OdGsVectorSink& w) {
    w.rectangle(0, 0, 200, 100);
    w.fill(kWhite, 255, false, 0);
    // A thick red line along y = 10 (device units are points, y down).
    w.moveTo(10, 10);
    w.lineTo(190, 10);
    w.stroke(kRed, 255, 4);
    // A blue area with a hole (even-odd): the hole stays white.
    VectorBox(w, 10, 30, 40, 40);
    VectorBox(w, 20, 40, 20, 20);
    w.fill(kBlue, 255, true, 0);
    // A big green area inside a clip: green only inside it, white past it after the restore.
    w.save();
    w.rectangle(60, 30, 20, 20);
    w.clip();
    VectorBox(w, 0, 0, 200, 100);
    w.fill(kGreen, 255, false, 0);
    w.restore();
    VectorBox(w, 60, 60, 20, 10);
    w.fill(kBlack, 255, false, 0);
    // Half see-through red over white.
    VectorBox(w, 90, 30, 20, 20);
    w.fill(kRed, 128, false, 0);
    // A gradient from black to white along x.
    VectorBox(w, 120, 30, 60, 20);
    w.fillGradient(120, 0, 180, 0, kBlack, kWhite);
    // A form of a black 6 x 6 square placed twice.
    int form = w.beginForm();
    VectorBox(w, 0, 0, 6, 6);
    w.fill(kBlack, 255, false, 0);
    w.endForm();
    const double at1[6] = {1, 0, 0, 1, 120, 70}, at2[6] = {2, 0, 0, 2, 150, 70};
    w.placeForm(form, at1);
    w.placeForm(form, at2);
    // A 2 x 2 image enlarged to 20 x 20: red, green over blue, white.
    OdGiImageData image;
    image.width = image.height = 2;
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    w.save();
    w.rectangle(10, 75, 20, 20);
    w.clip();
    const double place[6] = {10, 0, 0, 10, 10, 75};
    w.drawImage(image, place, false);
    w.restore();
}

// at(x, y): the pixel's colour, 0xFFFFFFFF outside the page. imageTolerance: how far from the image's
// pixels a channel may be, for readers that smooth every enlarged image.
inline void ExpectEachVectorCallsMark(const std::function<ODCOLORREF(int, int)>& at, int imageTolerance = 0) {
    EXPECT_EQ(kRed, at(100, 10));
    EXPECT_EQ(kRed, at(100, 8));
    EXPECT_EQ(kWhite, at(100, 14)) << "the line is 4 points wide, no more";
    EXPECT_EQ(kWhite, at(5, 10)) << "the line begins at x = 10";
    EXPECT_EQ(kBlue, at(15, 35));
    EXPECT_EQ(kWhite, at(30, 50)) << "the hole";
    EXPECT_EQ(kGreen, at(70, 40));
    EXPECT_EQ(kWhite, at(85, 40)) << "the clip ends at x = 80";
    EXPECT_EQ(kWhite, at(55, 20)) << "nothing green above the clip";
    EXPECT_EQ(kBlack, at(70, 65)) << "drawn after the restore, outside the old clip";
    ODCOLORREF half = at(100, 40);
    EXPECT_EQ(255u, ODGETRED(half));
    EXPECT_NEAR(127, int(ODGETGREEN(half)), 2);
    EXPECT_NEAR(127, int(ODGETBLUE(half)), 2);
    int left = ODGETRED(at(125, 40)), middle = ODGETRED(at(150, 40)), right = ODGETRED(at(175, 40));
    EXPECT_LT(left, 40);
    EXPECT_NEAR(127, middle, 20);
    EXPECT_GT(right, 215);
    EXPECT_EQ(kBlack, at(123, 73));
    EXPECT_EQ(kWhite, at(128, 73)) << "the form is 6 points wide at scale 1";
    EXPECT_EQ(kBlack, at(160, 80)) << "and 12 at scale 2";
    const struct {
        int x, y;
        ODCOLORREF color;
    } image[] = {{15, 80, kRed}, {25, 80, kGreen}, {15, 90, kBlue}, {25, 90, kWhite}};
    for (const auto& px : image) {
        ODCOLORREF c = at(px.x, px.y);
        SCOPED_TRACE("image pixel at " + std::to_string(px.x) + ", " + std::to_string(px.y));
        EXPECT_NEAR(int(ODGETRED(px.color)), int(ODGETRED(c)), imageTolerance);
        EXPECT_NEAR(int(ODGETGREEN(px.color)), int(ODGETGREEN(c)), imageTolerance);
        EXPECT_NEAR(int(ODGETBLUE(px.color)), int(ODGETBLUE(c)), imageTolerance);
    }
}

}  // namespace np::test
