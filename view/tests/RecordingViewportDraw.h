// A per-view draw that records what a drawable draws: each polyline, polygon and text with the colour
// index it was drawn in, for a view of a given camera, pixel scale and device size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/gi/GiDrawable.h"

namespace view_test {

// Turns the calls a drawable makes into a list of shapes that a test can inspect without a device.
// One object plays the draw, its geometry, its traits and its viewport: a colour set through the
// traits stays current, and each polyline, polygon or text call copies it together with its points
// into the list. The viewport side answers from the camera built in the constructor. Circles,
// arcs, nested drawables and shapes given in eye or device coordinates are accepted but leave no
// entry.
struct TDrawnShape {
    enum Kind { kPolyline, kPolygon, kText } kind;
    std::uint16_t color;
    std::vector<OdGePoint3d> points;
    // Texts: position, direction and height.
    OdGeVector3d direction;
    double height = 0;
    std::wstring text;
};

class CRecordingViewportDraw : public OdGiViewportDraw,
                               public OdGiViewportGeometry,
                               public OdGiSubEntityTraits,
                               public OdGiViewport {
public:
    // A view looking down at the target with the up vector, ppu device pixels per unit, and a device
    // of width x height pixels.
    CRecordingViewportDraw(const OdGePoint3d& target, const OdGeVector3d& up, double ppu, int width,
                           int height);

    // Grows in call order and is not cleared between draws, so a test that reuses the recorder
    // must empty it itself.
    std::vector<TDrawnShape> shapes;

    // Draw.
    OdGiViewportGeometry& geometry() const override { return const_cast<CRecordingViewportDraw&>(*this); }
    // The accessors are const but hand out a writable reference to this same object, so a recorder
    // must not itself be declared const.
    OdGiSubEntityTraits& subEntityTraits() const override {
        return const_cast<CRecordingViewportDraw&>(*this);
    }
    const OdGiViewport& viewport() const override { return *this; }
    // There is no context, so a drawable recorded here must not depend on one.
    OdGiContext* context() const override { return nullptr; }
    // A quarter of a device pixel in drawing units: 0.125 at 2 pixels per unit.
    double deviation() const override { return 0.25 / m_ppu; }

    // Viewport.
    OdGeMatrix3d getWorldToEyeTransform() const override { return m_toEye; }
    OdGeMatrix3d getEyeToWorldTransform() const override { return m_toEye.inverse(); }
    // The same density at every point, as in a view without perspective.
    void getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& pixels) const override {
        pixels = OdGePoint2d(m_ppu, m_ppu);
    }
    // Device y runs downwards, so the lower left corner has the larger y. An 800 x 600 device
    // gives (0, 600) and (800, 0).
    void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const override {
        lowerLeft = OdGePoint2d(0, m_height);
        upperRight = OdGePoint2d(m_width, 0);
    }

    // Traits.
    void setColor(std::uint16_t aci) override { m_color = aci; }
    // Dropped, so a shape drawn after a true colour is still recorded with the last colour index.
    void setTrueColor(const OdCmEntityColor&) override {}
    void setLayer(const OdDbObjectId&) override {}
    void setLineType(const OdDbObjectId&) override {}
    void setLineWeight(OdDb::LineWeight) override {}
    void setLineTypeScale(double) override {}
    // Remembered for fillType() only; the recorded shapes do not carry it.
    void setFillType(OdGiFillType fill) override { m_fill = fill; }
    OdCmEntityColor trueColor() const override { return OdCmEntityColor(); }
    OdDbObjectId layer() const override { return OdDbObjectId(); }
    OdDb::LineWeight lineWeight() const override { return OdDb::kLnWtByLayer; }
    OdGiFillType fillType() const override { return m_fill; }

    // Geometry.
    void polyline(std::int32_t n, const OdGePoint3d* p, const OdGeVector3d* = nullptr) override {
        // Copies the points, so the caller's array may go away after the call. A count of zero
        // still adds a shape, with no points.
        shapes.push_back({TDrawnShape::kPolyline, m_color, std::vector<OdGePoint3d>(p, p + n), {}, 0, {}});
    }
    void polygon(std::int32_t n, const OdGePoint3d* p) override {
        shapes.push_back({TDrawnShape::kPolygon, m_color, std::vector<OdGePoint3d>(p, p + n), {}, 0, {}});
    }
    void circle(const OdGePoint3d&, double, const OdGeVector3d&) override {}
    void circularArc(const OdGePoint3d&, double, const OdGeVector3d&, const OdGeVector3d&, double,
                     OdGiArcType) override {}
    void text(const OdGePoint3d& position, const OdGeVector3d&, const OdGeVector3d& direction, double height,
              double, double, const OdString& msg) override {
        // The position becomes the single entry in points. The normal and the two unnamed numbers
        // are not kept.
        shapes.push_back({TDrawnShape::kText, m_color, {position}, direction, height, msg.str()});
    }
    // Transforms are not applied: points drawn under a pushed transform are recorded as the
    // drawable passed them.
    void pushModelTransform(const OdGeMatrix3d&) override {}
    void popModelTransform() override {}
    void draw(const OdGiDrawable*) override {}
    void polylineEye(std::int32_t, const OdGePoint3d*) override {}
    void polygonEye(std::int32_t, const OdGePoint3d*) override {}
    void polylineDc(std::int32_t, const OdGePoint3d*) override {}
    void polygonDc(std::int32_t, const OdGePoint3d*) override {}

    // Shapes of one kind and colour.
    std::vector<TDrawnShape> Of(TDrawnShape::Kind kind, int color = -1) const;

private:
    OdGeMatrix3d m_toEye;
    double m_ppu;
    int m_width;
    int m_height;
    // The colour index of shapes drawn before the first setColor. Later it carries over from one
    // draw to the next.
    std::uint16_t m_color = 7;
    OdGiFillType m_fill = kOdGiFillAlways;
};

inline CRecordingViewportDraw::CRecordingViewportDraw(const OdGePoint3d& target, const OdGeVector3d& up,
                                                      double ppu, int width, int height)
    : m_ppu(ppu), m_width(width), m_height(height) {
    // Eye axes: x = up x z, y = up, z toward the viewer; the target at the origin.
    const OdGeVector3d y = up.normal();
    // The viewing direction is fixed, so up must be a non-zero vector in the XY plane; otherwise
    // the three axes are not perpendicular. Up (0, 1, 0) gives x = (1, 0, 0).
    const OdGeVector3d z(0, 0, 1);
    const OdGeVector3d x = y.crossProduct(z);
    OdGeMatrix3d m;
    const OdGeVector3d axes[3] = {x, y, z};
    // Each row is one eye axis, and its last column takes off the target's share along that axis.
    // With target (10, 20, 0) and up along Y the column is -10, -20, 0, so the point (12, 20, 0)
    // maps to (2, 0, 0). The fourth row keeps its identity values.
    for (unsigned r = 0; r < 3; ++r) {
        m(r, 0) = axes[r].x;
        m(r, 1) = axes[r].y;
        m(r, 2) = axes[r].z;
        m(r, 3) = -(axes[r].x * target.x + axes[r].y * target.y + axes[r].z * target.z);
    }
    m_toEye = m;
}

// A negative colour, the default, matches every colour. The result holds copies in drawing order,
// so it stays valid when shapes changes.
inline std::vector<TDrawnShape> CRecordingViewportDraw::Of(TDrawnShape::Kind kind, int color) const {
    std::vector<TDrawnShape> out;
    for (const TDrawnShape& s : shapes) {
        if (s.kind == kind && (color < 0 || s.color == color)) {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace view_test
