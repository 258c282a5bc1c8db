/*
 * Drives a measurement through three stages held in members: the first input, one end input per
 * further point, then a dimension preview that follows the cursor. A subclass supplies labels and
 * prompts through Steps(), the dimension through MakeDimension and its position through Place. The
 * mouse handlers test the stages in that order, so m_endInput has to be reset before the preview
 * can receive moves and clicks. A completed commit, points that measure nothing and a cancel all
 * return to the first point.
 */
#include "measure/MeasurePointsDragger.h"

#include "draw/DrawToolBase.h"
#include "view/MeasureNormalParamMge.h"

CMeasurePointsDragger::~CMeasurePointsDragger() {
    Drop();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->CloseMeasureNormalCfgWnd();
    }
}

bool CMeasurePointsDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

// Steps() is pure virtual in this class, so Start can run only on a fully constructed subclass,
// not from this class's constructor.
void CMeasurePointsDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                                  std::shared_ptr<CMeasureNormalParamMge> hub) {
    TQZDraggerStartArgs args;
    args.toolId = Steps().toolId;
    args.param = std::move(param);
    args.measureParam = std::move(hub);
    StartCommon(args, nullptr, Steps().firstLabel, Steps().firstPrompt);
}

CInputHelperBase* CMeasurePointsDragger::CurrentInput() const {
    if (m_endInput) {
        return m_endInput.get();
    }
    return m_firstInput.get();
}

// Leaves m_firstInput and the prompt alone; asking for a new first point is a separate call. It is
// not virtual, which lets the destructor use it too.
void CMeasurePointsDragger::Drop() {
    m_endInput.reset();
    if (m_preview) {
        m_preview->HidePreview();
        m_preview.reset();
    }
    m_points.clear();
}

void CMeasurePointsDragger::NextPointInput() {
    // Needs at least one picked point, since with none size() - 1 would wrap round. With one point
    // picked the step is 0, the index of the first further point's label and prompt.
    const size_t step = m_points.size() - 1;
    const OdGePoint3d& from = Steps().fromFirstPoint ? m_points.front() : m_points.back();
    m_endInput =
        std::make_shared<CEndPointHelper>(from, ScreenPos(), SnappedPoint(), Steps().pointLabels[step],
                                          L"指定下一点", m_drawParam, m_hub, StraightLineBandOptions());
    SetPrompt(Steps().pointPrompts[step]);
}

void CMeasurePointsDragger::MovePreview(const OdGePoint3d& cursor) {
    if (!m_preview) {
        return;
    }
    Place(m_preview->GetDimension(), m_points, cursor);
    m_preview->ShowPreview();
}

void CMeasurePointsDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_firstInput) {
        m_firstInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    } else if (m_endInput) {
        m_endInput->OnMouseMove(ScreenPos(), SnappedPoint());
        handled = 1;
    } else if (m_preview) {
        MovePreview(SnappedPoint());
        Redraw();
        handled = 1;
    }
}

void CMeasurePointsDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (m_firstInput) {
        m_points = {TakeFirstPoint(lParam)};
        NextPointInput();
        return;
    }
    if (m_endInput) {
        // A typed point has to be applied before the current point is read, because the input is
        // destroyed right after.
        m_endInput->ApplyTypedPoint();
        m_points.push_back(m_endInput->GetCurrentPoint());
        m_endInput.reset();
        // With two further points, as for an angle, the second pick gives 2 <= 2 and asks again;
        // the third gives 3 > 2 and goes on to the dimension.
        if (m_points.size() <= Steps().pointPrompts.size()) {
            NextPointInput();
            return;
        }
        OdDbDimensionPtr dimension = MakeDimension(m_points);
        if (!dimension) {
            // The points measure nothing (a point picked twice): start over.
            Drop();
            RestartFirstPoint();
            return;
        }
        PrepareDimension(dimension.get());
        // The last point stands in for the cursor, so the dimension has a position before the
        // first mouse move.
        Place(dimension.get(), m_points, m_points.back());
        m_preview = std::make_shared<CDimensionEntityHelper>(m_drawParam, dimension);
        m_preview->ShowPreview();
        SetPrompt(Steps().placePrompt);
        return;
    }
    if (m_preview) {
        // Places once more at the click itself, so the committed position does not depend on the
        // last mouse move.
        MovePreview(SnappedPoint());
        Commit();
    }
}

void CMeasurePointsDragger::Commit() {
    // Holds its own reference, so the dimension can still be asked for its id after the helper has
    // committed it.
    OdDbDimensionPtr dimension(m_preview->GetDimension());
    if (m_preview->Commit() == kCommitFailed) {
        // The drawing refused it: the measurement stays on screen to be placed again.
        return;
    }
    // A commit that did not fail may still leave the dimension without an id; m_lastCommitted then
    // keeps its earlier value.
    const int result = dimension->objectId().isNull() ? kCommitNothing : kCommitDone;
    if (result == kCommitDone) {
        m_lastCommitted = dimension->objectId();
    }
    m_preview.reset();
    m_points.clear();
    RestartFirstPoint();
    Redraw();
}

void CMeasurePointsDragger::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    Cancel(handled);
}

void CMeasurePointsDragger::OnKeyDown(UINT msg, WPARAM key, LPARAM data, int& handled) {
    if (key == VK_RETURN) {
        OnLButtonDown(msg, 0, data, handled);
    } else if (key == VK_ESCAPE) {
        Drop();
        Redraw();
        handled = 1;
    }
}

void CMeasurePointsDragger::Cancel(int& handled) {
    Drop();
    RestartFirstPoint();
    Redraw();
    handled = 1;
}

void CMeasurePointsDragger::OnSettingChanged(int id) {
    // Before the placing stage there is no dimension to restyle.
    if (!m_preview || !m_hub) {
        return;
    }
    switch (id) {
        case kMNPPrecision:
        case kMNPMeasureSize:
        case kMNPMeasureAutoSize:
        case kMNPViewUnit:
            ApplyMeasureSettingsToDimension(m_preview->GetDimension(), *m_hub);
            m_preview->ShowPreview();
            Redraw();
            break;
        default:
            break;
    }
}
