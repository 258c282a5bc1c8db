// The polyline tool (148): one lightweight polyline point by point, each segment straight or an arc that
// leaves its start tangentially (A and L switch), with a constant width and the widths of the segment
// being drawn; and the spline tool (149): a fit-point spline through the clicked points. Ctrl+Z takes the
// last point back, the right button commits and starts anew, Esc commits and leaves.
#pragma once

#include <memory>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/ShapeEntityHelpers.h"

class CDEPolylineParamForCfg;

// The bulge of an arc from p to c that leaves p along the direction t (drawing XY): 0 when the chord runs
// along t either way, 1 for a chord across it, tan(φ/2) otherwise, positive when c lies left of t.
double ArcBulgeFromTangent(const OdGeVector3d& t, const OdGePoint3d& p, const OdGePoint3d& c);

class CDPolylineDraw : public CDrawToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDPolylineDraw);
    CDPolylineDraw() = default;
    ~CDPolylineDraw() override;

    struct TPolylinePoint {
        OdGePoint3d position;
        // Present exactly when the segment that starts here is an arc.
        std::shared_ptr<double> bulge;
        double startWidth = 0;
        double endWidth = 0;
    };
    enum { kArcSegment = 0, kLineSegment = 1 };
    // The settings window's change kinds.
    enum { kCfgSegmentKind = 0, kCfgConstantWidth = 1, kCfgStartWidth = 2, kCfgEndWidth = 3 };

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_endInput || m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    // A change made in the settings window (or by A and L).
    void OnCfgWndChanged(int kind);
    void SetSegmentKind(int kind);
    void UpdatePreview(const OdGePoint3d& cursor);
    // Commits when three points or more were placed; false when the drawing refused (the figure stays).
    bool Finish();
    void FinishAndRestart();

    CPolylineEntityHelper* GetPreview() const { return m_preview.get(); }
    const std::vector<std::shared_ptr<TPolylinePoint>>& GetPoints() const { return m_points; }
    CDEPolylineParamForCfg* GetPolylineSettings() const { return m_polySettings.get(); }

protected:
    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

private:
    void Begin(const OdGePoint3d& p);
    void MakeNextInput(bool first);
    void SetBandSwitches();
    void SyncSettingsFromPoint(const TPolylinePoint& point);
    std::shared_ptr<TPolylinePoint> NewPoint(const OdGePoint3d& p, double startWidth, double endWidth) const;
    double BulgeFor(size_t lastIndex, const OdGePoint3d& cursor) const;
    void AppendVertices(size_t count);
    void StepBack();

    std::shared_ptr<CDEPolylineParamForCfg> m_polySettings;
    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CPolylineEntityHelper> m_preview;
    std::vector<std::shared_ptr<TPolylinePoint>> m_points;
    unsigned m_vertexCount = 0;
};

class CDSplineDraw : public CDrawToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDSplineDraw);
    CDSplineDraw() = default;
    ~CDSplineDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_endInput || m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    void UpdatePreview(const OdGePoint3d& x, bool show);
    bool Finish();
    void FinishAndRestart();

    CSplineEntityHelper* GetPreview() const { return m_preview.get(); }
    const std::vector<OdGePoint3d>& GetFitPoints() const { return m_fitPoints; }

protected:
    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

private:
    void MakeNextInput(bool first);

    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CSplineEntityHelper> m_preview;
    std::vector<OdGePoint3d> m_fitPoints;
};

void RegisterPolylineToolClasses();
void UnregisterPolylineToolClasses();
