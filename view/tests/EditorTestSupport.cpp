/*
 * Builds a small drawing on a headless display for each test and takes it down again. SetUp
 * selects the backend and clocks first, then makes the database, the bitmap device, the layout
 * views and the hub, each of which needs the one before. Editors from MakeEditor report into the
 * fixture's vectors, so they must not be used after it has gone. The pixel helpers convert through
 * the active view, and time moves only when a test advances it.
 */
#include "view/tests/EditorTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/QZBackgroundGrip.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "view/tools/ViewToolClasses.h"

namespace editor_test {

OdRxObjectPtr CTestSnapManager::Create() {
    return OdRxObjectPtr(new CTestSnapManager);
}

// Removes the owner's latest context, which need not be the last one pushed: with A, B, A a pop of
// A leaves A, B. An unknown owner changes nothing. A reverse iterator's base is one element
// further on, hence the step before erase.
void CTestSnapManager::PopSnapContext(const void* owner) {
    auto it = std::find(contexts.rbegin(), contexts.rend(), owner);
    if (it != contexts.rend()) {
        contexts.erase(std::next(it).base());
    }
}

void CTestSnapManager::RemoveTransientDrawable(const OdGiDrawable* d) {
    auto it = std::find(transients.begin(), transients.end(), d);
    if (it != transients.end()) {
        transients.erase(it);
    }
}

OdGePoint3d CTestSnapManager::GetSnapPoint(OdGsViewPtr v, std::int32_t* kind) {
    if (kind) {
        *kind = 0;
    }
    // The cursor comes from the window and the conversion from v, so without either one the answer
    // is the origin.
    if (!v || !view) {
        return OdGePoint3d();
    }
    const POINT c = view->GetCursorClientPos();
    return DeviceToWorld(v.get(), OdGePoint3d(c.x, c.y, 0));
}

void RegisterClassesOnce() {
    // SetUp calls this for each test, but a local static is initialised just once, so the classes
    // are not registered a second time.
    static const bool done = [] {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        CQZBackgroundGrip::RegisterClass();
        newOdRxClass(kSnapManagerClassName, IQZSnapManager::desc(), &CTestSnapManager::Create);
        return true;
    }();
    (void)done;
}

void EditorTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-editor-test-XXXXXX").string();
    m_home = ::mkdtemp(pattern.data());
    ::setenv("HOME", m_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    np::win::test::UseTestClock(true);
    CreateUIAsyncWindow();
    RegisterClassesOnce();
    SetEditorClockForTest([this] { return m_now; });

    m_view.database = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
    for (int i = 0; i <= 10; ++i) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setDatabaseDefaults(m_view.database.get());
        line->setStartPoint(OdGePoint3d(0, i * 10, 0));
        line->setEndPoint(OdGePoint3d(200, i * 10, 0));
        ms->appendOdDbEntity(line.get());
    }
    // Lets go of the model space record, opened for writing, before the layout views are set up on
    // the database.
    ms.release();
    m_bitmap = OdGsBitmapDevice::createObject();
    m_bitmap->onSize(OdGsDCRect(0, 400, 0, 300));
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(m_view.database.get());
    m_view.device = OdDbGsManager::setupActiveLayoutViews(m_bitmap.get(), ctx.get());
    ASSERT_TRUE(m_view.device);
    // A known camera: 1 unit per pixel, the target in the middle of the device.
    View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 400, 300);
    m_view.hub = std::make_shared<CMeasureNormalParamMge>(View(), 96.0);
}

void EditorTest::TearDown() {
    ClearUIAsyncTasks(true);
    // The clock function captures this fixture, so it has to be dropped before the fixture is
    // destroyed.
    SetEditorClockForTest(nullptr);
    m_view.hub.reset();
    m_view.device.release();
    m_bitmap.release();
    m_view.database.release();
    std::error_code ec;
    std::filesystem::remove_all(m_home, ec);
}

std::shared_ptr<CCadEditor> EditorTest::MakeEditor(bool withHub) {
    if (!withHub) {
        // This clears the fixture's own hub, so it stays gone for the rest of the test, later
        // editors included.
        m_view.hub.reset();
    }
    auto editor = std::make_shared<CCadEditor>([this](int code) { m_codes.push_back(code); }, &m_view,
                                               m_view.database.get(), m_view.device.get(), m_minimumZoom,
                                               [this](CadViewEventType e) {
                                                   m_viewEvents.push_back(int(e));
                                                   // Recorded together with the event, so both vectors
                                                   // share an index and show the width as it was at
                                                   // that moment.
                                                   m_eventWidths.push_back(View()->fieldWidth());
                                               });
    editor->Init(std::make_shared<CDocStatus>());
    return editor;
}

OdGePoint3d EditorTest::WorldAt(int x, int y) const {
    return DeviceToWorld(View(), OdGePoint3d(x, y, 0));
}

POINT EditorTest::PixelOf(const OdGePoint3d& world) const {
    const OdGePoint3d d = WorldToDevice(View(), world);
    return POINT{LONG(std::lround(d.x)), LONG(std::lround(d.y))};
}

void EditorTest::Advance(unsigned ms) {
    // Moved before the pump, so a timer handler that runs there already reads the new editor time.
    m_now += ms;
    np::win::test::AdvanceClock(ms);
    np::win::test::PumpUntilIdle();
}

void EditorTest::MoveTo(CCadEditor& editor, int x, int y, int* handled) {
    // The position is set on the view as well as packed into the message, so code that asks for
    // the cursor and code that reads the message agree.
    m_view.cursor = POINT{x, y};
    int local = 0;
    editor.OnMouseMove(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(x), WORD(y)), handled ? handled : &local);
}

}  // namespace editor_test
