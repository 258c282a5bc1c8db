#pragma once
// An SVG file written by the program itself from what the painter draws, element by element as it
// is drawn: the file grows with the picture and what is held is the element being written. Reusable
// pictures are groups each placement uses, images are kept once as embedded PNG, and text is drawn
// by glyph outlines (made from the fonts' outlines once for each glyph, then used). Cairo's writer
// kept the whole document in memory until the end and formatted every number through printf.
#include <memory>
#include <string>

#include "kit/gs/GsVectorSink.h"

class OdSvgFileWriter : public OdGsVectorSink {
public:
    OdSvgFileWriter();
    ~OdSvgFileWriter() override;

    // Creates the file and begins its picture of width x height points (device units are points,
    // y down from the top-left corner); false when it cannot be written.
    bool open(const std::string& path, double width, double height);
    bool isOpen() const;
    // Ends the picture and closes the file; false when anything failed to be written (the file is then
    // taken away).
    bool finish();
    // Gives up the file of a picture that could not be drawn whole (taken away, never finished).
    void abandon();

    void save() override;
    void restore() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void closePath() override;
    void rectangle(double x, double y, double w, double h) override;
    void stroke(ODCOLORREF color, std::uint8_t alpha, double width) override;
    void fill(ODCOLORREF color, std::uint8_t alpha, bool evenOdd, double outlineWidth) override;
    void fillGradient(double x0, double y0, double x1, double y1, ODCOLORREF from, ODCOLORREF to) override;
    void clip() override;
    void setDash(const double* dashes, int count) override;
    void drawImage(const OdGiImageData& image, const double m[6], bool smooth) override;
    void drawGlyphs(const OdTextGlyphRun& run, const double m[6], ODCOLORREF color, std::uint8_t alpha) override;
    int beginForm() override;
    void endForm() override;
    void placeForm(int form, const double m[6]) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
