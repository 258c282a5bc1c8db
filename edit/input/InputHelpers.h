// The input helpers: one object per point a tool asks for. A helper shows the dynamic input window
// beside the cursor, draws a measuring band from the step's reference point to the cursor, pulls the
// cursor onto the screen's horizontal, vertical or a polar direction through the reference point when it
// comes close, and gives the tool the point to use (typed values where the user typed, else the cursor).
// Destroying the helper takes everything it showed away again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "edit/input/DrawParamInputWnd.h"
#include "edit/input/TransientEntity.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/RubberBand.h"

class CMeasureNormalParamMge;
class CDSelectedEntities;

// How a tool wants its measuring band drawn.
struct TRubberBandOption {
    std::int32_t showDashLine = 0;
    std::int32_t showAngle = 1;
    std::int32_t showLength = 1;
    std::int32_t alignToAxes = 1;  // read by the length helper; the others always align
    std::uint16_t dashLineColor = 40;
    std::uint16_t lengthTextColor = 7;
    std::uint16_t angleTextColor = 7;
    std::uint16_t angleArcColor = 7;
};

// The helpers' pull of the cursor: onto the screen-horizontal or screen-vertical line through ref when
// it is within tol of it (in the eye frame of worldToEye; the horizontal wins), else, when allowed, onto
// the nearest usual angle around ref at the same distance. False, and p unchanged, when nothing applies
// or p is on ref.
bool AlignInputPoint(const OdGeMatrix3d& worldToEye, const OdGePoint3d& ref, OdGePoint3d& p, double tol,
                     bool allowPolar);

// A new rubber band made through its registered class: the kit's error 255 when the class is not
// registered, its not-that-kind-of-class error when the name makes something else.
CRubberBandPtr CreateRubberBand();

// What every helper holds: the view in its interactivity mode while the helper lives (made first,
// ended last), the tool's draw parameters, and the input window.
class CInputHelperBase {
public:
    virtual ~CInputHelperBase();
    CInputHelperBase(const CInputHelperBase&) = delete;
    CInputHelperBase& operator=(const CInputHelperBase&) = delete;

    // The tool's mouse move in the helper's step: the window and what the helper shows follow the cursor
    // (here only the window).
    virtual void OnMouseMove(POINT screen, const OdGePoint3d& world);
    CDrawParamInputWndBase* GetPopup() const { return m_popup.p; }
    CRubberBand* GetBand() const { return m_band.get(); }
    const OdGePoint3d& GetCurrentPoint() const { return m_current; }
    void SetCurrentPoint(const OdGePoint3d& p) { m_current = p; }
    // The point the window stands for while it is shown (typed values where the user typed); the given
    // point while it is not.
    OdGePoint3d ResultPoint(const OdGePoint3d& cursor) const;

protected:
    CInputHelperBase(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
                     bool interactive);
    ICadViewWndBase* ViewWnd() const;
    // Creates the window owned by the view's host window and shows it at the cursor.
    void OpenPopup(XPtr<CDrawParamInputWndBase> popup, POINT screen, const OdGePoint3d& current);
    // Feeds the window with the cursor and answers its point.
    OdGePoint3d FeedPopup(POINT screen, const OdGePoint3d& point);
    void MakeBand(const OdGePoint3d& start, const TRubberBandOption& options);
    void Subscribe();
    // After a zoom the band's label follows the new view unit.
    void OnMeasureParamChanged(int id);
    // A band from start drawn with the options, its label 3.5 view units high.
    void MakeBandWith(const OdGePoint3d& start, const TRubberBandOption& options, double labelHeight);
    // The common move: align, feed the window, move the band. Answers the point.
    OdGePoint3d TrackCursor(POINT screen, const OdGePoint3d& world, const OdGePoint3d& reference, bool align,
                            bool allowPolar);

    std::unique_ptr<CViewInteractivityMode> m_interactive;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    XPtr<CDrawParamInputWndBase> m_popup;
    CRubberBandPtr m_band;
    OdGePoint3d m_current;
    bool m_subscribed = false;
};

// The first point of a tool, as absolute X and Y.
class CCoordinateSelHelper : public CInputHelperBase {
public:
    CCoordinateSelHelper(POINT screen, const OdGePoint3d& world, ICadViewWndBase* view,
                         const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param);
    // At the click: takes what the user typed and answers the point.
    OdGePoint3d ApplyTypedPoint();
};

// The next point: by length and angle from the start point, or by X and Y.
class CEndPointHelper : public CInputHelperBase {
public:
    CEndPointHelper(const OdGePoint3d& start, POINT screen, const OdGePoint3d& current,
                    const std::wstring& polarLabel, const std::wstring& coordinateLabel,
                    std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
                    const TRubberBandOption& options);
    void OnMouseMove(POINT screen, const OdGePoint3d& world) override;
    // At the click: takes what the user typed; the current point becomes the result.
    void ApplyTypedPoint();
    const OdGePoint3d& GetStart() const { return m_start; }

private:
    OdGePoint3d m_start;
};

// A length along the cursor's direction from the start point.
class CLengthHelper : public CInputHelperBase {
public:
    CLengthHelper(const OdGePoint3d& start, POINT screen, const OdGePoint3d& current,
                  const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                  std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options);
    void OnMouseMove(POINT screen, const OdGePoint3d& world) override;
    void ApplyTypedPoint();
    const OdGePoint3d& GetStart() const { return m_start; }
    // The point the length stands for: the typed length along the last direction, else the last point.
    OdGePoint3d GetResult() const { return m_result; }

private:
    OdGePoint3d m_start;
    OdGePoint3d m_result;
    int m_alignToAxes;
};

// The opposite corner of a rectangle, by its size along the screen's axes or by X and Y; the tool drives
// the window as the first-point input's.
class CRectSizeHelper : public CInputHelperBase {
public:
    CRectSizeHelper(const OdGePoint3d& firstCorner, POINT screen, const OdGePoint3d& current,
                    std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub);
    void OnMouseMove(POINT screen, const OdGePoint3d& world) override;
    // At the click: takes what the user typed and answers the corner.
    OdGePoint3d ApplyTypedPoint();
};

// Copies of entities shown in the overlay view (kept out of snap) that follow a transform: each step
// applies only the difference from the last transform, so nothing is cloned again while the cursor moves.
class CPreviewCopies {
public:
    CPreviewCopies() = default;
    ~CPreviewCopies();
    CPreviewCopies(const CPreviewCopies&) = delete;
    CPreviewCopies& operator=(const CPreviewCopies&) = delete;

    // Clones every id (each must be an entity, else the kit's not-that-kind-of-class error) and shows them.
    void Make(const std::vector<OdDbObjectId>& ids, const std::shared_ptr<TQZDraggerDrawParam>& param);
    // Shows given entities (not in the drawing) as the copies; the caller's references are kept.
    void Show(const std::vector<OdDbEntityPtr>& entities, const std::shared_ptr<TQZDraggerDrawParam>& param);
    // Moves the copies to where t puts the originals.
    void MoveTo(const OdGeMatrix3d& t);
    // Moves them without redrawing (the click's last step).
    void MoveQuietly(const OdGeMatrix3d& t);
    bool IsEmpty() const { return m_copies.empty(); }
    // The transform the copies stand at; empty before the first move.
    const std::shared_ptr<OdGeMatrix3d>& GetTransform() const { return m_applied; }
    const std::vector<OdSmartPtr<CTransientEntity>>& GetCopies() const { return m_copies; }

private:
    void AddToView();
    void Apply(const OdGeMatrix3d& t, bool redraw);

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::vector<OdSmartPtr<CTransientEntity>> m_copies;
    std::shared_ptr<OdGeMatrix3d> m_applied;
};

// The target of a move: by length and angle from the base point (a window only when there is a label),
// with the selected entities' copies following the cursor. With noPolar the cursor is pulled onto the
// axes only, and the band shows neither angle nor length.
class CCoordinateOffsetCalcHelper : public CInputHelperBase {
public:
    CCoordinateOffsetCalcHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                                const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                                std::shared_ptr<CMeasureNormalParamMge> hub,
                                std::shared_ptr<CDSelectedEntities> selected, int noPolar);
    void OnMouseMove(POINT screen, const OdGePoint3d& world) override;
    const std::shared_ptr<OdGeMatrix3d>& GetTransform() const { return m_previews.GetTransform(); }
    const CPreviewCopies& GetPreviews() const { return m_previews; }

private:
    OdGePoint3d m_base;
    int m_noPolar;
    std::shared_ptr<CDSelectedEntities> m_selected;
    CPreviewCopies m_previews;
};
