#pragma once
// What the screen device paints onto an enhanced-metafile DC: paths, fills, strokes, clips and images
// become the metafile's records (platform/gdi/EnhMetaFile.h), TrueType text its glyphs' filled
// outlines, and a reusable picture is recorded once and played back wherever it is placed.
#include <functional>
#include <memory>
#include <vector>

#include "kit/gs/GsVectorSink.h"
#include "platform/gdi/Gdi.h"

class OdEmfVectorSink : public OdGsVectorSink {
public:
    explicit OdEmfVectorSink(HDC dc);
    ~OdEmfVectorSink() override;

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

    // An affine map x' = a x + c y + e, y' = b x + d y + f.
    struct Affine {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        Affine then(const Affine& outer) const;
        double scale() const;
    };
    // One drawing step, played with the map of where it lands.
    using Step = std::function<void(const Affine&)>;

private:
    struct Segment {
        int kind;  // 0 move, 1 line, 2 close, 3 cubic
        double p[6];
    };
    void emit(Step step);
    void emitPath(const std::vector<Segment>& path, const Affine& m) const;
    std::vector<Segment> takePath();

    HDC m_dc;
    std::vector<Segment> m_path;
    // Forms being recorded (innermost last) and the finished ones by number.
    std::vector<std::vector<Step>> m_recording;
    std::vector<std::shared_ptr<const std::vector<Step>>> m_forms;
};
