// The background grid of a drawing view: minor lines and every fifth one as a major line, over the
// whole visible area, with a spacing that follows the zoom so that cells keep a readable size. Each
// pass leaves a record of the grid it drew, from which the snap manager snaps to grid points.
#pragma once

#include <memory>
#include <mutex>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"

struct TGripData {
    double unitsPerPixel = 0;
    OdGeMatrix3d worldToEye;
    OdGeMatrix3d eyeToWorld;
    OdGePoint3d minorFirst, minorSecond;
    double minorSpacing = 0;
    OdGePoint3d majorFirst, majorSecond;
    double majorSpacing = 0;
};

// The grid spacing for a view whose world-to-device matrix is d: 1000 * 5^k, grown while a cell
// looked too small at first and shrunk while it looked too large at first. 0 when the matrix is
// degenerate (zero, infinite or not-a-number cell sizes): no grid is drawn then.
double GridSpacingFor(const OdGeMatrix3d& worldToDevice, double startSpacing, double minimumCell,
                      double maximumCell);
// Grid line positions: the first at or below v, and the last at or above v, of lines through g every s.
double GridSnapDown(double v, double g, double s, double margin);
double GridSnapUp(double v, double g, double s, double margin);

class CQZBackgroundGrip : public OdGiDrawable {
    ODRX_DECLARE_MEMBERS(CQZBackgroundGrip);

public:
    ~CQZBackgroundGrip() override;
    // Registers the class under "CQZBackgroundGrip" once; later calls do nothing.
    static void RegisterClass();

    void Init(OdDbDatabase* database, OdGsDevice* device, double minimumCell, double maximumCell);
    void Attach(OdGsView* view);
    void Detach();
    bool IsAttached() const { return m_attached != 0; }
    std::shared_ptr<TGripData> GetGridData() const;
    OdGsView* GetView() const { return m_view.get(); }
    OdGsModel* GetModel() const { return m_model.get(); }

    bool worldDraw(OdGiWorldDraw* wd) const override;
    void viewportDraw(OdGiViewportDraw* vd) const override;

    double m_startSpacing = 1000.0;
    double m_minimumCell = 20.0;
    double m_maximumCell = 60.0;
    int m_gridSnap = 0;

    CQZBackgroundGrip() = default;

private:
    void DrawLines(OdGiViewportGeometry& geometry, const OdGePoint3d& first, const OdGePoint3d& second,
                   double step) const;

    OdGsViewPtr m_view;
    OdGsModelPtr m_model;
    int m_attached = 0;
    mutable std::mutex m_dataMutex;
    mutable std::shared_ptr<TGripData> m_data;
};
using CQZBackgroundGripPtr = OdSmartPtr<CQZBackgroundGrip>;

// The reference-line drawable of the dragger framework (above this folder), made by its registered
// class name "CReferenceLine" for the measure tools: the kit's error 255 while the class is not
// registered, its wrong-class error when the registry makes an object of another class.
OdRxObjectPtr CreateReferenceLineObject();
