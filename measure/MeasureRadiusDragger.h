// The radius measure: a click on a circle or arc, then where the dimension's chord point goes; a
// radial dimension on the current measure layer.
#pragma once

#include "kit/db/DbRadialDimension.h"
#include "measure/DimensionDraggerBase.h"

class CMeasureRadiusDragger : public CDimensionDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CMeasureRadiusDragger);
    CMeasureRadiusDragger() = default;
    ~CMeasureRadiusDragger() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    CDimensionEntityHelper* GetPreview() const { return m_preview.get(); }

    // The circle or arc of the current space whose curve passes nearest the point, within tolerance
    // (world units); centre and radius out.
    static bool FindRound(OdDbDatabase* db, const OdGePoint3d& point, double tolerance, OdGePoint3d& centre,
                          double& radius);

private:
    void Place(const OdGePoint3d& cursor);
    void Drop();

    std::shared_ptr<CDimensionEntityHelper> m_preview;
    OdGePoint3d m_centre;
    double m_radius = 0.0;
};
