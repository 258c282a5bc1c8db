/*
 * Places a raster picture in the drawing as an OLE frame that follows the cursor until a left
 * click commits it. The tool creates a frame helper, which embeds the picture and keeps its size
 * and lower-left position, and an input helper, which turns the cursor point or a typed value into
 * the insertion point. Mouse moves pass through the input helper to the frame, and a change of the
 * view unit resizes the frame in place. Start has to succeed first, because the handlers do
 * nothing useful without a frame.
 */
#include "draw/ImageInsert.h"

#include <cmath>

#include "draw/ShapeEntityHelpers.h"
#include "edit/input/DrawParamInputWnd.h"
#include "edit/input/TransformHelpers.h"
#include "kit/gi/GiOleEmbed.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"

ODRX_CONS_DEFINE_MEMBERS(CDImageInsert, CQZDraggerBase)

void RegisterImageToolClasses() {
    CDImageInsert::rxInit();
}

namespace {
// The picture's longer side in view units (screen millimetres at the zoom of the moment).
constexpr double kLongerSide = 50.0;
}  // namespace

// --- the frame ---

COleFrameEntHelper::COleFrameEntHelper(std::shared_ptr<TQZDraggerDrawParam> param, OdGiRasterImagePtr picture,
                                       double scale)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), 0, 0),
      m_param(std::move(param)),
      m_picture(std::move(picture)) {
    // Needs m_picture, so it runs in the body; the base initialiser has read param before the
    // member initialiser moves it away.
    ComputeFrameSize(scale);
}

// Only stores the size; the corners follow at the next PlaceCorners. With 800x400 pixels and scale
// 2, k is 50 * 2 / 800 = 0.125, giving a frame of 100 by 50. A missing picture, or a scale that is
// zero, negative or not finite, leaves the previous size.
void COleFrameEntHelper::ComputeFrameSize(double scale) {
    const double w = m_picture.isNull() ? 0 : double(m_picture->pixelWidth());
    const double h = m_picture.isNull() ? 0 : double(m_picture->pixelHeight());
    if (!(w > 0 && h > 0) || !(scale > 0) || !std::isfinite(scale)) {
        return;
    }
    // The longer side is 50 units at the scale; the screen's resolution cancels out of the ratio.
    const double k = kLongerSide * scale / std::max(w, h);
    m_width = w * k;
    m_height = h * k;
}

// An empty result means failure and leaves m_frame null, so later SetPosition calls just record
// the point.
std::vector<OdDbEntityPtr> COleFrameEntHelper::BuildEntities() {
    m_frame.release();
    OdDbDatabase* db = m_database.get();
    if (!db || m_picture.isNull()) {
        return {};
    }
    OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
    frame->setDatabaseDefaults(db);
    frame->setLayer(LayerOrCurrent(db, OdDbObjectId()));
    if (!odGiEmbedRasterImage(frame.get(), m_picture.get())) {
        LogDebug(L"Picture frame: the picture of %ux%u pixels could not be embedded", m_picture->pixelWidth(),
                 m_picture->pixelHeight());
        return {};
    }
    // Must be set before PlaceCorners, which uses m_frame without a null check.
    m_frame = frame;
    PlaceCorners();
    return {OdDbEntityPtr(frame.get())};
}

// Keeps m_frame on the live entity; otherwise later moves would change the replaced one.
void COleFrameEntHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (before.get() == m_frame.get()) {
        m_frame = OdDbOle2Frame::cast(after.get());
    }
}

void COleFrameEntHelper::SetPosition(const OdGePoint3d& point) {
    m_position = point;
    if (m_frame) {
        PlaceCorners();
    }
}

// m_position is the lower-left corner: at (10, 20) with size 100 by 50, the upper left is (10, 70)
// and the lower right (110, 20).
void COleFrameEntHelper::PlaceCorners() {
    const OdGePoint3d& p = m_position;
    OdGePoint3d upperLeft(p.x, p.y + m_height, p.z), lowerRight(p.x + m_width, p.y, p.z);
    OdGsView* view = m_param ? m_param->view.get() : nullptr;
    if (view && !view->upVector().isCodirectionalTo(OdGeVector3d::kYAxis)) {
        // A turned view: the corners are laid out on the screen and taken back into the drawing.
        const OdGeMatrix3d toEye = view->viewingMatrix();
        const OdGeMatrix3d toWorld = toEye.inverse();
        const OdGePoint3d e = toEye * p;
        upperLeft = toWorld * OdGePoint3d(e.x, e.y + m_height, e.z);
        lowerRight = toWorld * OdGePoint3d(e.x + m_width, e.y, e.z);
    }
    m_frame->setPosition(upperLeft, lowerRight);
    RefreshView({OdDbEntityPtr(m_frame.get())});
}

// --- the tool ---

CDImageInsert::~CDImageInsert() {
    m_input.reset();
    // A frame that was never placed goes without being committed.
    DropHelper(m_frame);
}

// An image of another type casts to null, which BuildEntities rejects, so Start reports it like a
// failed embedding.
bool CDImageInsert::StartFromEditor(const TQZDraggerStartArgs& args) {
    OdGiRasterImagePtr picture = OdGiRasterImage::cast(args.image.get());
    return Start(args.param, args.measureParam, picture) != 0;
}

int CDImageInsert::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                         std::shared_ptr<CMeasureNormalParamMge> hub, OdGiRasterImagePtr picture) {
    BeginPlacing(161, param, std::move(hub), L"图片：点击左键指定图片放置位置、Esc或右键退出");
    m_frame = std::make_shared<COleFrameEntHelper>(m_drawParam, std::move(picture), ViewUnit());
    int built = 0;
    try {
        built = m_frame->Rebuild();
    } catch (const OdError& e) {
        // A kit error while the frame is made: the tool refuses the start and nothing reaches the drawing.
        LogDebug(L"Picture frame exception:%s", e.description().c_str());
        built = 0;
    }
    if (!built) {
        m_frame.reset();
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ShowMessageBox(L"插入图片失败", L"此图片无法放入图纸，请换一张图片再试。", true);
        }
        return 0;
    }
    const OdGePoint3d point = SnapPoint();
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    // Positioned before it is shown, so the frame first appears at the snapped point.
    m_frame->SetPosition(point);
    m_frame->ShowInView();
    // The popup only reads the position: the tool moves the frame itself.
    m_input = std::make_shared<CInsertEntityHelper>(point, screen, point, L"插入的位置:", m_drawParam,
                                                    std::vector<OdDbEntityPtr>());
    return 1;
}

void CDImageInsert::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_placed || !m_input || !m_frame) {
        return;
    }
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    const OdGePoint3d point = SnapPoint();
    m_input->OnMouseMove(screen, point);
    m_frame->SetPosition(m_input->ResultPoint(point));
    handled = 1;
}

void CDImageInsert::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_placed) {
        return;
    }
    // Set first, so that any further click or move returns early.
    m_placed = 1;
    if (m_input) {
        // A value typed just before the click places the picture; else it stays where the cursor put it.
        if (CDrawParamInputWndBase* popup = m_input->GetPopup()) {
            popup->AcceptCurrentEdit();
        }
        if (m_frame) {
            // The frame's own position is the fallback point, so the click takes no new snap.
            m_frame->SetPosition(m_input->ResultPoint(m_frame->GetPosition()));
        }
        m_input.reset();
    }
    if (m_frame) {
        m_frame->HideFromView();
        m_frame->CommitToDatabase();
        m_frame.reset();
    }
    handled = 1;
}

// Keeps the lower-left corner fixed while the size changes; SetPosition with the same point is
// what applies the new size. Returns false once the picture is placed, as m_frame is then gone.
bool CDImageInsert::OnViewUnitChanged(double unit) {
    if (!m_frame) {
        return false;
    }
    m_frame->ComputeFrameSize(unit);
    m_frame->SetPosition(m_frame->GetPosition());
    return true;
}
