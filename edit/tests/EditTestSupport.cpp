#include "edit/tests/EditTestSupport.h"
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "edit/EditClasses.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/io/KitStartup.h"
#include "kithost/KitViewHelpers.h"
#include "view/tools/ViewToolClasses.h"

namespace edit_test {

CPrivateHome::CPrivateHome(const std::string& prefix) {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable string. It
    // is built before TMPDIR changes below, because temp_directory_path reads that variable.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    m_home = ::mkdtemp(pattern.data());
    ::setenv("HOME", m_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
    // An empty string stands for an unset TMPDIR; the destructor then unsets the variable again.
    m_oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", m_home.c_str(), 1);
}

CPrivateHome::~CPrivateHome() {
    if (m_oldTmp.empty()) {
        ::unsetenv("TMPDIR");
    } else {
        ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    std::error_code ec;
    // With an error_code, remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::filesystem::remove_all(m_home, ec);
}

void RegisterEditClassesOnce() {
    static const bool done = [] {
        // Each probe skips classes that other code in the process has registered already. The
        // dragger and view tool classes go in ahead of the edit classes.
        if (!odrxIsClassRegistered(L"CQZDraggerBase")) {
            RegisterDraggerBaseClasses();
            RegisterViewToolClasses();
        }
        if (!odrxIsClassRegistered(kSnapManagerClassName)) {
            RegisterEditClasses();
        }
        return true;
    }();
    (void)done;
}

bool OpenSharedDrawing(TSharedDrawing& out, int width, int height, std::string& skipMessage) {
    const std::filesystem::path file =
        std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    // Checked before the kit starts, so a missing file costs nothing and leaves the output
    // untouched.
    if (!std::filesystem::exists(file)) {
        skipMessage = "missing " + file.string();
        return false;
    }
    odKitInitialize();
    RegisterEditClassesOnce();
    out.db = odDbCreateDatabase(false);
    if (out.db->readFile(OdString::fromUtf8(file.string())) != eOk) {
        skipMessage = "unreadable " + file.string();
        return false;
    }
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(out.db.get());
    out.bitmap = OdGsBitmapDevice::createObject();
    // The rectangle takes the x range first, then the y range.
    out.bitmap->onSize(OdGsDCRect(0, width, 0, height));
    out.helper = OdDbGsManager::setupLayoutViews(out.db->getModelSpaceId(), out.bitmap.get(), ctx.get());
    return out.helper != nullptr;
}

void EditDrawingTest::SetUp() {
    odKitInitialize();
    RegisterEditClassesOnce();
    m_db = odDbCreateDatabase(true);
    m_wnd.database = m_db;
    m_wnd.layoutBlock = m_db->getModelSpaceId();
    Bind();
}

void EditDrawingTest::Bind() {
    // On a repeated call the old manager is still tied to the old view, so it is deactivated
    // before either is replaced.
    if (m_mgr) {
        m_mgr->DeactivateSnapContext();
    }
    m_bitmap = OdGsBitmapDevice::createObject();
    m_bitmap->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(m_db.get());
    m_device = OdDbGsManager::setupActiveLayoutViews(m_bitmap.get(), ctx.get());
    // A failed assertion leaves Bind only; the caller carries on after the call.
    ASSERT_TRUE(m_device);
    m_wnd.device = m_device;
    // In model space the camera sits at z = 1 above (200, 150), looks straight down and covers 400
    // x 300 units, the bitmap's size in pixels. In a paper layout the viewports decide what is
    // shown, so the view is left as it was set up.
    if (m_db->getTILEMODE()) {
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
    }
    m_model = m_bitmap->createModel();
    m_model->setRenderType(OdGsModel::kUserFg1);
    m_wnd.highlights = std::make_shared<CCadEntityHighlightMge>(View());
    m_mgr = odrxCreateObjectAs<CQZSnapManager>(kSnapManagerClassName);
    m_mgr->SetDevice(m_device.get());
    m_mgr->SetViewWnd(&m_wnd);
}

void EditDrawingTest::TearDown() {
    // The view holds an active manager as its marker drawable and the manager holds the view.
    if (m_mgr) {
        m_mgr->DeactivateSnapContext();
    }
    m_mgr.release();
    m_wnd.highlights.reset();
    m_model.release();
    m_wnd.device.release();
    m_device.release();
    m_bitmap.release();
    m_wnd.database.release();
    m_db.release();
}

OdDbObjectId EditDrawingTest::Append(OdDbEntityPtr ent, OdDbObjectId block) {
    // A null block means model space, even while the paper layout is active.
    if (block.isNull()) {
        block = m_db->getModelSpaceId();
    }
    OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(block.openObject(OdDb::kForWrite).get());
    // A null layer shows that no defaults were applied yet. An entity with a layer is left alone,
    // because the defaults would replace that layer.
    if (ent->layerId().isNull()) {
        ent->setDatabaseDefaults(m_db.get());
    }
    return owner->appendOdDbEntity(ent.get());
}

OdDbObjectId EditDrawingTest::AddLine(double x0, double y0, double x1, double y1, OdDbObjectId layer,
                                      OdDbObjectId block) {
    OdDbLinePtr line = OdDbLine::createObject();
    // Defaults come before setLayer, since they assign a layer themselves.
    line->setDatabaseDefaults(m_db.get());
    if (!layer.isNull()) {
        line->setLayer(layer);
    }
    line->setStartPoint(OdGePoint3d(x0, y0, 0));
    line->setEndPoint(OdGePoint3d(x1, y1, 0));
    return Append(line, block);
}

OdDbObjectId EditDrawingTest::AddPolyline(const std::vector<OdGePoint2d>& points, bool closed,
                                          OdDbObjectId block) {
    OdDbPolylinePtr pline = OdDbPolyline::createObject();
    pline->setDatabaseDefaults(m_db.get());
    for (unsigned i = 0; i < points.size(); ++i) {
        pline->addVertexAt(i, points[i]);
    }
    pline->setClosed(closed);
    return Append(pline, block);
}

OdDbObjectId EditDrawingTest::AddLayer(const std::wstring& name) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name);
    return layers->add(layer);
}

OdDbObjectId EditDrawingTest::AddBlock(const std::wstring& name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return blocks->add(block);
}

// The block is the definition to draw, the owner is the space or block that receives the
// reference. Passing another definition as owner nests the two.
OdDbObjectId EditDrawingTest::AddReference(OdDbObjectId block, double x, double y, OdDbObjectId owner) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setDatabaseDefaults(m_db.get());
    ref->setBlockTableRecord(block);
    ref->setPosition(OdGePoint3d(x, y, 0));
    return Append(ref, owner);
}

void EditDrawingTest::SetAperture(int pixels) {
    m_db->setSysVar(L"APERTURE", OdDbFieldValue(std::int64_t(pixels)));
}

OdDbObjectId EditDrawingTest::MakePaperLayout() {
    auto viewport = [&](double cx, double cy, double w, double h, double vx, double vy, double vh) {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setDatabaseDefaults(m_db.get());
        vp->setCenterPoint(OdGePoint3d(cx, cy, 0));
        vp->setWidth(w);
        vp->setHeight(h);
        vp->setViewCenter(OdGePoint2d(vx, vy));
        vp->setViewHeight(vh);
        return Append(vp, m_db->getPaperSpaceId());
    };
    // The paper's own viewport has to be added first. Scale is height over view height, 300 / 300
    // here and 100 / 100 for the inner one. The inner one covers paper x 100 to 300 and y 100 to
    // 200, which shows model x -50 to 150 and y 0 to 100.
    viewport(200, 150, 400, 300, 200, 150, 300);
    const OdDbObjectId inner = viewport(200, 150, 200, 100, 50, 50, 100);
    // TILEMODE changes before Bind, which reads it and sets up the views of the active layout.
    m_db->setTILEMODE(false);
    m_wnd.layoutBlock = m_db->getPaperSpaceId();
    Bind();
    return inner;
}

void EditDrawingTest::CursorAt(double x, double y) {
    const OdGePoint3d d = WorldToDevice(View(), OdGePoint3d(x, y, 0));
    // Rounds to the nearest pixel instead of cutting off: world (200, 151) lands on pixel (200,
    // 149).
    m_wnd.cursor = POINT{int(std::lround(d.x)), int(std::lround(d.y))};
}

int EditDrawingTest::MoveTool(CQZDraggerBase* tool, double x, double y) {
    CursorAt(x, y);
    int handled = 0;
    tool->OnMouseMove(WM_MOUSEMOVE, 0, 0, handled);
    return handled;
}

int EditDrawingTest::ClickTool(CQZDraggerBase* tool, double x, double y, bool shift) {
    // The move runs before Shift goes down, so the tool has its hover state when the button is
    // pressed. Its handled flag is dropped; the click's own flag is returned.
    MoveTool(tool, x, y);
    if (shift) {
        np::win::test::KeyDown(VK_SHIFT);
    }
    int handled = 0;
    tool->OnLButtonDown(WM_LBUTTONDOWN, 0, 0, handled);
    if (shift) {
        np::win::test::KeyUp(VK_SHIFT);
    }
    return handled;
}

std::shared_ptr<TQZDraggerDrawParam> EditDrawingTest::DrawParam() {
    auto p = std::make_shared<TQZDraggerDrawParam>();
    p->view = ViewPtr();
    p->helperView = ViewPtr();
    p->snapManager = IQZSnapManagerPtr(m_mgr.get());
    p->database = m_db;
    p->model = m_model;
    return p;
}

}  // namespace edit_test
