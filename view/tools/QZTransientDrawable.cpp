/*
 * Puts a temporary drawable into a view and takes it out again, and offers drawing helpers for
 * such drawables. AttachTo registers the object with the snap manager and the view, Refresh
 * reports a change to the model, and EraseFromView undoes the attachment. The helpers convert
 * between pixels and drawing units, so that guides keep their size on screen at any zoom.
 */
#include "view/tools/QZTransientDrawable.h"

#include <cmath>

#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/fonts/FontLibrary.h"

CQZTransientDrawable::~CQZTransientDrawable() {
    // A drawable still in a view is held by it, so by now the view has let go.
    m_snapManager.release();
    m_model.release();
    m_view.release();
    m_database.release();
}

void CQZTransientDrawable::Refresh() {
    if (m_model) {
        m_model->onModified(this, nullptr);
    }
}

void CQZTransientDrawable::AttachTo(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                    IQZSnapManagerPtr snapManager) {
    // Leaves the former view first, while m_view and m_snapManager still name the old ones.
    EraseFromView();
    m_database = database;
    m_view = view;
    m_model = model;
    m_snapManager = snapManager;
    if (m_snapManager) {
        m_snapManager->AddTransientDrawable(this);
    }
    if (m_view) {
        m_view->add(this, m_model.get());
    }
}

void CQZTransientDrawable::EraseFromView() {
    if (!m_view) {
        return;
    }
    // The view holds a reference to us; keep ourselves alive while it lets go.
    OdSmartPtr<CQZTransientDrawable> self(this);
    m_view->erase(this);
    if (m_snapManager) {
        m_snapManager->RemoveTransientDrawable(this);
    }
    m_model.release();
    m_view.release();
    m_database.release();
}

double PixelSizeAt(const OdGiViewportDraw* vd, const OdGePoint3d& world) {
    OdGePoint2d pixels;
    vd->viewport().getNumPixelsInUnitSquare(world, pixels);
    // With 4 pixels to a unit the result is 0.25 units per pixel. A result of 0 means no usable
    // scale, which DrawDashedGuide tests for.
    return pixels.x > 0 ? 1.0 / pixels.x : 0.0;
}

void DrawSegment(OdGiViewportDraw* vd, const OdGePoint3d& a, const OdGePoint3d& b) {
    const OdGePoint3d pts[2] = {a, b};
    vd->geometry().polyline(2, pts);
}

void DrawDashedGuide(OdGiViewportDraw* vd, const OdGePoint3d& from, const OdGePoint3d& through,
                     int maxDashes) {
    const OdGiViewport& vp = vd->viewport();
    const OdGeMatrix3d toEye = vp.getWorldToEyeTransform();
    const OdGeMatrix3d toWorld = vp.getEyeToWorldTransform();
    OdGePoint3d a = from;
    OdGePoint3d b = through;
    a.transformBy(toEye);
    b.transformBy(toEye);
    OdGeVector3d d = b - a;
    // Only the direction on screen counts. Points that lie one behind the other in the view give
    // length 0 and no guide; otherwise the steps run across the view plane, so an unlimited loop
    // ends at its edge.
    d.z = 0;
    const double pixel = PixelSizeAt(vd, from);
    if (d.length() <= 0 || !(pixel > 0)) {
        return;
    }
    d.normalize();
    // The view's rectangle in eye coordinates: the target sits at the centre of the device rectangle.
    OdGePoint2d lo;
    OdGePoint2d hi;
    vp.getViewportDcCorners(lo, hi);
    // A rectangle 800 pixels wide at 0.5 units per pixel gives a half width of 200.
    const double halfW = std::fabs(hi.x - lo.x) * pixel / 2;
    const double halfH = std::fabs(hi.y - lo.y) * pixel / 2;
    vd->subEntityTraits().setColor(3);
    for (int i = 0; maxDashes <= 0 || i < maxDashes; ++i) {
        // Dash 0 covers pixels 2 to 6 from the start and dash 1 pixels 8 to 12: 4 drawn, 2 left
        // open. The edge test skips dash 0, so one dash is drawn even from a start outside the
        // rectangle.
        OdGePoint3d s = a + d * ((2 + 6.0 * i) * pixel);
        if (i > 0 && (std::fabs(s.x) > halfW || std::fabs(s.y) > halfH)) {
            break;
        }
        OdGePoint3d e = s + d * (4 * pixel);
        s.transformBy(toWorld);
        e.transformBy(toWorld);
        // The guide is laid on the world plane z = 0, whatever the depth of the two points.
        s.z = 0;
        e.z = 0;
        DrawSegment(vd, s, e);
    }
}

OdGeVector3d CurrentUcsNormal(const OdDbDatabase*) {
    // The kit keeps no current coordinate system other than the world's.
    return OdGeVector3d(0, 0, 1);
}

double LabelTextWidth(OdDbDatabase* database, const OdString& text, double height) {
    OdDbTextStyleTableRecordPtr style;
    if (database) {
        style = OdDbTextStyleTableRecord::cast(database->getTextStyleStandardId().openObject());
    }
    const OdTextFonts fonts = OdFontLibrary::instance().resolveStyle(style.get(), database);
    // The layout width is scaled by the height: a width of 3.2 at height 2.5 gives 8.
    return odLayoutText(fonts, odTextDecodeSpecials(text.str())).width * height;
}
