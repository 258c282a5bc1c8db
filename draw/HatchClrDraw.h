// The colour fill (158): a solid, optionally translucent hatch over a boundary built from points and arcs
// (region mode 0) or over the area of a picked circle, ellipse or closed polyline (region mode 1). The
// tool never ends itself: after each fill it waits for the next one until Esc.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/ShapeEntityHelpers.h"
#include "view/SnapManager.h"
#include "view/tools/GuideLines.h"

class CDEHatchClrParam;

// A boundary segment in the drawing's XY plane: a line (bulge 0) or an arc given by its bulge.
struct THatchSegment {
    OdGePoint3d start;
    OdGePoint3d end;
    double bulge = 0;
};

// An arc segment's circle and signed sweep, with its points by parameter (0 at the start, 1 at the end).
struct THatchArc {
    OdGePoint3d centre;
    double radius = 0;
    double startAngle = 0;
    double sweep = 0;

    static std::optional<THatchArc> Of(const THatchSegment& s);
    OdGePoint3d PointAt(double t) const;
    // The parameter of a point on the arc's circle (outside [0, 1] when off the arc's span).
    double ParamOf(const OdGePoint3d& p) const;
    bool Contains(const OdGePoint3d& p) const;
};

// The segment through three points of an arc, in their order; a line when they are collinear.
THatchSegment SegmentThrough(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e);
// The kit's transparency value of an opacity in percent: by alpha, 100 and above opaque.
std::uint32_t HatchTransparencyFor(int opacityPercent);

class CDrawHatchClrHelperBase {
public:
    CDrawHatchClrHelperBase(std::shared_ptr<TQZDraggerDrawParam> param,
                            std::shared_ptr<CDEHatchClrParam> settings);
    virtual ~CDrawHatchClrHelperBase() = default;

    virtual void OnMouseMove(int& fillable, int& handled) { (void)fillable, (void)handled; }
    virtual void OnLButtonDown(int& reset, int& handled) { (void)reset, (void)handled; }
    virtual void OnRButtonDown(int& reset, int& handled) { (void)reset, (void)handled; }
    virtual void OnKeyDown(WPARAM key, LPARAM data, int& handled) { (void)key, (void)data, (void)handled; }
    virtual int IsBusy() { return 0; }
    virtual void Reset(int& removed) { (void)removed; }

    // One loop of line and arc segments; answers what the commit did.
    int CommitHatch(const std::vector<THatchSegment>& loop);
    // One loop of kit edges (an ellipse).
    int CommitHatch(const std::vector<OdDbHatch::Edge>& edges);

protected:
    ICadViewWndBase* ViewWnd() const;
    void SetPrompt(const wchar_t* text) const;
    int Commit(const std::function<void(OdDbHatch&)>& addLoop);

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::shared_ptr<CDEHatchClrParam> m_settings;
};

// Region mode 0: the boundary point by point, arcs taken whole or in part.
class CDHatchCPolygonIncArcHelper : public CDrawHatchClrHelperBase {
public:
    CDHatchCPolygonIncArcHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                std::shared_ptr<CDEHatchClrParam> settings);
    ~CDHatchCPolygonIncArcHelper() override;

    void OnMouseMove(int& fillable, int& handled) override;
    void OnLButtonDown(int& reset, int& handled) override;
    void OnRButtonDown(int& reset, int& handled) override;
    void OnKeyDown(WPARAM key, LPARAM data, int& handled) override;
    int IsBusy() override { return m_rubber || !m_segments.empty() ? 1 : 0; }
    void Reset(int& removed) override;

    // The click steps with the snapped point and, for a free click, the arc picked under the cursor.
    void Click(const OdGePoint3d& p, const std::shared_ptr<CQZSMSnapEntry>& arcPick, int& reset);
    // The arc of a picked arc entity or polyline arc segment, in the entity's direction.
    static std::optional<THatchSegment> ArcOfPickedEntry(const CQZSMSnapEntry& entry);
    bool CanFinish() const;
    void Finish(int& reset);

    const std::vector<THatchSegment>& GetSegments() const { return m_segments; }
    bool HasRubber() const { return !m_rubber.isNull(); }

private:
    // Adds the part of the arc that continues the boundary from q; false (and the message) when the arc
    // does not pass through q.
    bool ConnectArc(const THatchSegment& arc, const OdGePoint3d& q, OdGePoint3d& p, bool& closing);
    void AddSegment(const THatchSegment& s);
    void RemoveLastSegment();
    void ShowSegments();
    void NewRubber(const OdGePoint3d& at);
    void DropRubber();
    static bool SamePick(const CQZSMSnapEntry& a, const CQZSMSnapEntry& b);

    OdGePoint3d m_start;
    std::vector<THatchSegment> m_segments;
    std::shared_ptr<CPolylineEntityHelper> m_preview;
    CProportionLinePtr m_rubber;
    std::shared_ptr<CQZSMSnapEntry> m_pick;
    std::shared_ptr<CQZSMSnapEntry> m_previousPick;
};

// Region mode 1: one click on a circle, an ellipse or a closed polyline fills it.
class CDHatchCClosedEntHelper : public CDrawHatchClrHelperBase {
public:
    CDHatchCClosedEntHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                            std::shared_ptr<CDEHatchClrParam> settings);
    ~CDHatchCClosedEntHelper() override;

    void OnMouseMove(int& fillable, int& handled) override;
    void OnLButtonDown(int& reset, int& handled) override { OnClick(reset, handled); }
    void OnRButtonDown(int& reset, int& handled) override { OnClick(reset, handled); }
    void Reset(int& removed) override;

    void SetPick(std::shared_ptr<CQZSMSnapEntry> pick) { m_pick = std::move(pick); }
    void FillPickedEntity(int& reset);

private:
    void OnClick(int& reset, int& handled);

    std::shared_ptr<CQZSMSnapEntry> m_pick;
};

class CDHatchClrDraw : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDHatchClrDraw);
    CDHatchClrDraw() = default;
    ~CDHatchClrDraw() override;

    enum { kCfgRegionMode = 0, kCfgFillColor = 1, kCfgOpacity = 2 };

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_helper ? m_helper->IsBusy() : 0; }
    void Cancel(int& handled) override;

    void OnCfgWndChanged(int kind);
    CDrawHatchClrHelperBase* GetHelper() const { return m_helper.get(); }
    CDEHatchClrParam* GetSettings() const { return m_settings.get(); }

private:
    void CreateHelper();
    void WantCursor(bool fillable);

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CDEHatchClrParam> m_settings;
    CadSideWindowPtr m_settingsWnd;
    std::shared_ptr<CDrawHatchClrHelperBase> m_helper;
};

void RegisterHatchToolClasses();
void UnregisterHatchToolClasses();
