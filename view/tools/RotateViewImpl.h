// Turning the drawing view about its viewing direction: in quarter turns, by dragging around a
// centre, or so that a picked line lies horizontal with a chosen side up. The rotation is reported as
// the angle of the view's up vector in degrees: up along +y is 0, -x is 90 (the drawing turned a
// quarter clockwise on screen), -y 180 and +x 270. Every change is written into the viewport record
// the view shows, so a saved drawing keeps it.
#pragma once

#include <memory>

#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GeVector2d.h"
#include "kit/ge/GeVector3d.h"
#include "view/tools/QZDraggerBase.h"

class CRotateViewBase {
public:
    virtual ~CRotateViewBase() = default;
    virtual double GetRotation() = 0;
    // To the next axis a quarter turn on (clockwise on screen), or back to the previous one.
    virtual double RotateToNextAxis() = 0;
    virtual double RotateToPreviousAxis() = 0;
    // Window pixels; answers the distance from the centre to the first point.
    virtual double BeginDrag(int centreX, int centreY, int x, int y) = 0;
    virtual double DragTo(int x, int y) = 0;
    virtual double EndDrag(int x, int y) = 0;
    virtual bool IsDragging() = 0;
    // The line (world) becomes horizontal on screen with the point above it.
    virtual double AlignUpToLine(const OdGeLineSeg2d& line, const OdGePoint2d& point) = 0;
};

class CRotateViewImpl : public CRotateViewBase {
public:
    explicit CRotateViewImpl(std::shared_ptr<TQZDraggerNormalParam> param);
    ~CRotateViewImpl() override;

    double GetRotation() override;
    double RotateToNextAxis() override;
    double RotateToPreviousAxis() override;
    double BeginDrag(int centreX, int centreY, int x, int y) override;
    double DragTo(int x, int y) override;
    double EndDrag(int x, int y) override;
    bool IsDragging() override { return m_drag != nullptr; }
    double AlignUpToLine(const OdGeLineSeg2d& line, const OdGePoint2d& point) override;

    // The rotation angle of an up vector (its z ignored).
    static double RotationOf(const OdGeVector3d& up);

    struct TDraggingData {
        OdGeVector3d startUp;
        OdGePoint2d centre;
        OdGeVector2d startDirection;
    };

private:
    OdGsView* View() const;
    // Sets the view anew with the up vector, writes it into the viewport record and repaints.
    void SetUpVector(const OdGeVector3d& up);

    std::shared_ptr<TQZDraggerNormalParam> m_param;
    std::shared_ptr<TDraggingData> m_drag;
};
