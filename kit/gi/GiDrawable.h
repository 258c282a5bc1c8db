#pragma once
// The kit's drawing interfaces: what a drawable (an entity, a transient marker of a tool, a grid)
// draws itself with.
#include <cstdint>

#include "kit/db/CmColor.h"
#include "kit/db/Db.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"
#include "kit/runtime/OdString.h"
#include "kit/runtime/RxObject.h"

class OdGiContext;
class OdGiDrawable;

enum OdGiFillType { kOdGiFillAlways = 1, kOdGiFillNever = 2 };
enum OdGiArcType { kOdGiArcSimple = 0, kOdGiArcSector, kOdGiArcChord };

class OdGiSubEntityTraits {
public:
    virtual ~OdGiSubEntityTraits() = default;
    virtual void setColor(std::uint16_t aci) = 0;
    virtual void setTrueColor(const OdCmEntityColor& color) = 0;
    virtual void setLayer(const OdDbObjectId& layer) = 0;
    virtual void setLineType(const OdDbObjectId& linetype) = 0;
    virtual void setLineWeight(OdDb::LineWeight weight) = 0;
    virtual void setLineTypeScale(double scale) = 0;
    virtual void setFillType(OdGiFillType fill) = 0;
    virtual OdCmEntityColor trueColor() const = 0;
    virtual OdDbObjectId layer() const = 0;
    virtual OdDb::LineWeight lineWeight() const = 0;
    virtual OdGiFillType fillType() const = 0;
};

class OdGiWorldGeometry {
public:
    virtual ~OdGiWorldGeometry() = default;
    virtual void polyline(std::int32_t n, const OdGePoint3d* points,
                          const OdGeVector3d* normal = nullptr) = 0;
    // A closed area: filled when the fill type says so, else its outline.
    virtual void polygon(std::int32_t n, const OdGePoint3d* points) = 0;
    virtual void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) = 0;
    virtual void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                             const OdGeVector3d& startVector, double sweepAngle,
                             OdGiArcType arcType = kOdGiArcSimple) = 0;
    // Text in the standard style; height is the capital height.
    virtual void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                      double height, double widthFactor, double oblique, const OdString& msg) = 0;
    virtual void pushModelTransform(const OdGeMatrix3d& xfm) = 0;
    virtual void popModelTransform() = 0;
    // Draws another drawable (a nested entity) with the current transform.
    virtual void draw(const OdGiDrawable* drawable) = 0;
};

class OdGiWorldDraw {
public:
    virtual ~OdGiWorldDraw() = default;
    virtual OdGiWorldGeometry& geometry() const = 0;
    virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
    virtual OdGiContext* context() const = 0;
    // Largest distance a curve's chords may stray from it, in drawing units.
    virtual double deviation() const = 0;
};

// What a drawable drawn per view learns of the view it is drawn for.
class OdGiViewport {
public:
    virtual ~OdGiViewport() = default;
    // World to eye coordinates (the view plane through the target: x right, y up, z toward the viewer).
    virtual OdGeMatrix3d getWorldToEyeTransform() const = 0;
    virtual OdGeMatrix3d getEyeToWorldTransform() const = 0;
    // Device pixels per drawing unit along x and y: a size of n pixels is n / pixels drawing units.
    virtual void getNumPixelsInUnitSquare(const OdGePoint3d& at, OdGePoint2d& pixels) const = 0;
    // The view's corners in device pixels (lower-left, upper-right; rows counted from the top).
    virtual void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const = 0;
};

// Geometry of a per-view drawing: world geometry plus shapes given in eye coordinates or device
// pixels, which keep their size on screen whatever the zoom.
class OdGiViewportGeometry : public OdGiWorldGeometry {
public:
    virtual void polylineEye(std::int32_t n, const OdGePoint3d* points) = 0;
    virtual void polygonEye(std::int32_t n, const OdGePoint3d* points) = 0;
    // Device pixels, x right and y down from the top-left corner of the device.
    virtual void polylineDc(std::int32_t n, const OdGePoint3d* points) = 0;
    virtual void polygonDc(std::int32_t n, const OdGePoint3d* points) = 0;
};

class OdGiViewportDraw {
public:
    virtual ~OdGiViewportDraw() = default;
    virtual OdGiViewportGeometry& geometry() const = 0;
    virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
    virtual const OdGiViewport& viewport() const = 0;
    virtual OdGiContext* context() const = 0;
    virtual double deviation() const = 0;
};

// Something that draws itself: the entities of a database (drawn for them by the vectorizer) and
// transient drawables of tools, overlays and grids.
class OdGiDrawable : public OdRxObject {
public:
    // False when there is nothing to draw in world terms; the drawable is then asked for viewportDraw
    // in every view that shows it, each time that view changes (grips, snap markers, grid cells:
    // whatever keeps a fixed pixel size).
    virtual bool worldDraw(OdGiWorldDraw* wd) const = 0;
    virtual void viewportDraw(OdGiViewportDraw* vd) const { (void)vd; }
    // The database object behind the drawable; null for transient ones.
    virtual OdDbObjectId id() const { return OdDbObjectId(); }
};
using OdGiDrawablePtr = OdSmartPtr<OdGiDrawable>;
