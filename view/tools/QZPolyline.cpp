/*
 * Keeps a list of curve segments and shows them joined as one polyline entity. The Init methods
 * first clear the old state through Keep; BuildAndShow then creates the entity and a small
 * drawable that wraps it, and the view and snap manager are given that wrapper. Later segment
 * changes rewrite the vertices of the same entity and call Modified, so the wrapper stays in
 * place. An Init method must come before AddSegment, since it supplies the view and the model.
 */
#include "view/tools/QZPolyline.h"

#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/gi/GiVectorizer.h"

ODRX_CONS_DEFINE_MEMBERS(CQZPolyline, OdRxObject)

namespace {

// Draws the polyline through the kit's own entity drawing, in its colour.
class CPolylineDrawable : public OdGiDrawable {
public:
    explicit CPolylineDrawable(OdDbPolylinePtr polyline) : m_polyline(std::move(polyline)) {}
    bool worldDraw(OdGiWorldDraw* wd) const override {
        if (m_polyline->numVerts() == 0) {
            return true;
        }
        wd->subEntityTraits().setTrueColor(m_polyline->color());
        if (auto* v = dynamic_cast<OdGiDbVectorizer*>(wd)) {
            odGiDrawDbEntity(m_polyline.get(), v);
        }
        return true;
    }

private:
    OdDbPolylinePtr m_polyline;
};

}  // namespace

CQZPolyline::~CQZPolyline() {
    // The view was given the wrapper, not this object, so the wrapper has to be taken out here
    // before the object that manages it is gone.
    EraseFromView();
}

void CQZPolyline::Keep(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                       IQZSnapManagerPtr snapManager) {
    EraseFromView();
    m_database = database;
    m_view = view;
    m_model = model;
    m_snapManager = snapManager;
}

void CQZPolyline::InitWithSegment(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                  IQZSnapManagerPtr snapManager, OdGeCurve3dPtr segment) {
    Keep(database, view, model, snapManager);
    if (segment) {
        m_segments.push_back(std::move(segment));
        BuildAndShow();
    }
}

void CQZPolyline::InitWithSegments(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                   IQZSnapManagerPtr snapManager, const OdGeCurve3dPtrArray& segments) {
    // The list passed in must not be this object's own Segments(): Keep empties that before the
    // copy below.
    Keep(database, view, model, snapManager);
    m_segments = segments;
    if (!m_segments.empty()) {
        BuildAndShow();
    }
}

void CQZPolyline::InitWithPoints(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                 IQZSnapManagerPtr snapManager, const std::vector<OdGePoint2d>& points,
                                 std::vector<double> bulges) {
    Keep(database, view, model, snapManager);
    if (points.empty()) {
        return;
    }
    // Four points with bulges {0.5} give {0.5, 0, 0, 0}. Surplus bulges are kept, but the loop
    // does not read them.
    bulges.resize(std::max(bulges.size(), points.size()), 0.0);
    // Keep has emptied m_segments, so this creates a polyline without vertices, which the loop
    // then fills.
    BuildAndShow();
    for (unsigned i = 0; i < points.size(); ++i) {
        m_polyline->addVertexAt(i, points[i], bulges[i], -1, -1);
    }
    m_polyline->setClosed(true);
}

void CQZPolyline::AddSegment(OdGeCurve3dPtr segment) {
    // The segment must not be null: SetFromSegments calls copy() on each one.
    m_segments.push_back(std::move(segment));
    if (m_polyline) {
        SetFromSegments();
    } else {
        BuildAndShow();
    }
    Modified();
}

void CQZPolyline::RemoveLastSegment() {
    if (!m_segments.empty()) {
        m_segments.pop_back();
    }
    // Removing the only segment leaves an empty polyline in the view, which draws nothing until
    // AddSegment fills it again.
    if (m_polyline) {
        SetFromSegments();
    }
    Modified();
}

void CQZPolyline::EraseFromView() {
    if (m_view && m_shown) {
        OdGiDrawablePtr keep = m_shown;
        m_view->erase(m_shown.get());
        if (m_snapManager) {
            m_snapManager->RemoveTransientDrawable(m_shown.get());
        }
    }
    // Cleared even when nothing was shown. m_color and m_width stay and apply to the next chain.
    m_shown.release();
    m_polyline.release();
    m_segments.clear();
    m_snapManager.release();
    m_model.release();
    m_view.release();
    m_database.release();
}

void CQZPolyline::BuildAndShow() {
    m_polyline = OdDbPolyline::createObject();
    m_polyline->setDatabaseDefaults(m_database.get());
    m_polyline->setNormal(CurrentUcsNormal(m_database.get()));
    // The colour is read only here, so SetColor on a shown chain waits for the next build, while a
    // new width is applied at the next segment change.
    m_polyline->setColor(m_color);
    m_polyline->setConstantWidth(m_width);
    SetFromSegments();
    m_shown = OdGiDrawablePtr(new CPolylineDrawable(m_polyline));
    if (m_snapManager) {
        m_snapManager->AddTransientDrawable(m_shown.get());
    }
    if (m_view) {
        m_view->add(m_shown.get(), m_model.get());
    }
}

void CQZPolyline::SetFromSegments() {
    m_polyline->reset(false, 0);
    if (m_segments.empty()) {
        return;
    }
    OdGeCurve3dPtrArray curves;
    for (const OdGeCurve3dPtr& segment : m_segments) {
        // The composite keeps its own copies; the shared segments stay as the tool made them.
        curves.push_back(OdGeCurve3dPtr(static_cast<OdGeCurve3d*>(segment->copy().release())));
    }
    const OdGeCompositeCurve3d joined(curves);
    const OdGeVector3d normal = CurrentUcsNormal(m_database.get());
    m_polyline->setFromOdGeCurve(joined, &normal, 1e-10);
    m_polyline->setConstantWidth(m_width);
}

void CQZPolyline::Modified() {
    if (m_model && m_shown) {
        m_model->onModified(m_shown.get(), nullptr);
    }
}
