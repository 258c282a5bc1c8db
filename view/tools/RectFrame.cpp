#include "view/tools/RectFrame.h"

ODRX_CONS_DEFINE_MEMBERS(CRectFrame, OdRxObject)

// A frame still in a view is held by it, so by now the view has let go (or is gone itself).
CRectFrame::~CRectFrame() {
    m_model.release();
    m_view.release();
}

void CRectFrame::Init(OdGsViewPtr view, OdGsModelPtr model, const OdGePoint3d& firstPoint) {
    Detach();
    m_view = view;
    m_model = model;
    for (auto& c : m_corners) {
        c = firstPoint;
    }
    if (m_view) {
        m_view->add(this, m_model.get());
    }
}

void CRectFrame::Detach() {
    if (m_view) {
        // The view holds a reference to us; keep ourselves alive while it lets go.
        OdSmartPtr<CRectFrame> self(this);
        m_view->erase(this);
        m_model.release();
        m_view.release();
    }
}

void CRectFrame::ComputeCorners(const OdGeMatrix3d& worldToEye, OdGePoint3d out[4]) const {
    OdGePoint3d e1 = m_corners[0];
    OdGePoint3d e3 = m_corners[2];
    e1.transformBy(worldToEye);
    e3.transformBy(worldToEye);
    const OdGeMatrix3d eyeToWorld = worldToEye.inverse();
    OdGePoint3d c2(e1.x, e3.y, e3.z);
    OdGePoint3d c4(e3.x, e1.y, e3.z);
    c2.transformBy(eyeToWorld);
    c4.transformBy(eyeToWorld);
    out[0] = m_corners[0];
    out[1] = c2;
    out[2] = m_corners[2];
    out[3] = c4;
}

void CRectFrame::viewportDraw(OdGiViewportDraw* vd) const {
    OdGePoint3d corners[4];
    ComputeCorners(vd->viewport().getWorldToEyeTransform(), corners);
    vd->subEntityTraits().setFillType(kOdGiFillNever);
    vd->geometry().polygon(4, corners);
}

void CRectFrame::MoveCornerTo(const OdGePoint3d& p) {
    MovingCorner() = p;
    if (OdGsModel* model = Model()) {
        model->onModified(this, nullptr);
    }
}
