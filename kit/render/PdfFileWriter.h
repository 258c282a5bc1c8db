#pragma once
// A PDF file written by the program itself from what the painter draws: pages of vector content in
// chunks compressed on worker threads while painting goes on, reusable pictures as form objects,
// images, gradients, and text in compact fonts of the glyphs used, made from the fonts' outlines,
// with a map back to the characters so readers find and copy the text. Cairo's writer formatted
// every coordinate through printf and compressed at its slowest level: large drawings took many
// times longer than their bitmaps.
#include <memory>
#include <string>

#include "kit/gs/GsVectorSink.h"

class OdPdfFileWriter : public OdGsVectorSink {
public:
    OdPdfFileWriter();
    ~OdPdfFileWriter() override;

    // Creates the file; false when it cannot be written.
    bool open(const std::string& path, const std::string& creator);
    // Writes the document into sink instead of a file.
    bool openMemory(std::string* sink, const std::string& creator);
    // The document information (UTF-8), written when the document is finished.
    void setInfo(const std::string& title, const std::string& author, const std::string& creator);
    bool isOpen() const;
    // A page of width x height points; device units are points, y down from the top-left corner.
    void beginPage(double width, double height);
    void endPage();
    // Writes what every page shares and closes the file; false when anything failed to be written.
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
    bool start(const std::string& creator);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
