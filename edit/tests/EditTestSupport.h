// A drawing on a 400 x 300 bitmap device at one drawing unit per pixel with the y axis up (device row
// = 300 - y), the real snap manager, a view stand-in that keeps a highlight manager and records what
// the tools report, and helpers that add entities and move the cursor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/QZSnapManager.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/CadEntityHighlightMge.h"
#include "platform/win/TestDisplay.h"
#include "view/tests/TestCadView.h"
#include "view/tools/QZDraggerBase.h"

namespace edit_test {

class CRecordingView : public editor_test::CTestView {
public:
    std::shared_ptr<CCadEntityHighlightMge> highlights;
    OdDbObjectId layoutBlock;
    std::vector<std::vector<OdDbObjectId>> changedById;
    int changed = 0;
    std::vector<std::pair<std::wstring, int>> hintBoxes;
    std::vector<std::pair<std::wstring, std::wstring>> messageBoxes;
    double dpi = 96.0;
    std::wstring toolTip;
    std::wstring filePath;
    std::wstring GetFilePath() override { return filePath; }
    bool markupsVisible = true;
    int showMarkupsCalls = 0;

    std::shared_ptr<CCadEntityHighlightMge> GetHighlightMge() override { return highlights; }
    OdDbObjectId GetActiveLayoutBlockId() override { return layoutBlock; }
    void OnEntitiesChangedById(std::vector<OdDbObjectId> ids) override { changedById.push_back(std::move(ids)); }
    void OnEntitiesChanged(std::vector<OdDbEntityPtr>&) override { ++changed; }
    void ShowOperateHintBox(const std::wstring& text, int kind) override { hintBoxes.emplace_back(text, kind); }
    HWND ShowMessageBox(const std::wstring& title, const std::wstring& text, bool) override {
        messageBoxes.emplace_back(title, text);
        return nullptr;
    }
    std::vector<std::pair<std::wstring, std::wstring>> exportBoxes;  // path, text
    void ShowExportSuccessBox(int, const std::wstring& path, const std::wstring&, const std::wstring& hint,
                              bool) override {
        exportBoxes.emplace_back(path, hint);
    }
    double GetSystemDpi() override { return dpi; }
    void SetToolTipText(const std::wstring& text) override { toolTip = text; }
    void ClearToolTip() override { toolTip.clear(); }
    bool AreMarkupsVisible() override { return markupsVisible; }
    void ShowMarkups(bool, bool) override {
        ++showMarkupsCalls;
        markupsVisible = true;
    }
    OdGeExtents3d GetViewExtents() override { return OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(400, 300, 0)); }
};

// A private home and temporary folder for a test (settings and clipboard drawings stay inside):
// HOME, XDG_CONFIG_HOME and TMPDIR point into a new folder, which goes with the object; TMPDIR is put
// back as it was.
class CPrivateHome {
public:
    explicit CPrivateHome(const std::string& prefix);
    ~CPrivateHome();
    CPrivateHome(const CPrivateHome&) = delete;
    CPrivateHome& operator=(const CPrivateHome&) = delete;
    const std::string& Path() const { return m_home; }

private:
    std::string m_home;
    std::string m_oldTmp;
};

// Registers the dragger framework, the view tools and this folder's classes once per process.
void RegisterEditClassesOnce();

// The shared example_2018.dwg in a bitmap device of the given size (its model space); false, with a
// message for GTEST_SKIP, when the shared drawings are missing.
struct TSharedDrawing {
    OdDbDatabasePtr db;
    OdSmartPtr<OdGsBitmapDevice> bitmap;
    OdGsLayoutHelperPtr helper;
    OdGsView* View() const { return helper->activeView(); }
};
bool OpenSharedDrawing(TSharedDrawing& out, int width, int height, std::string& skipMessage);

class EditDrawingTest : public testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    OdGsView* View() const { return m_device->activeView(); }
    OdGsViewPtr ViewPtr() const { return OdGsViewPtr(View()); }
    // Binds the device, the view and the snap manager after the drawing is built (or rebuilt).
    void Bind();

    OdDbObjectId Append(OdDbEntityPtr ent, OdDbObjectId block = OdDbObjectId());
    OdDbObjectId AddLine(double x0, double y0, double x1, double y1, OdDbObjectId layer = OdDbObjectId(),
                         OdDbObjectId block = OdDbObjectId());
    OdDbObjectId AddPolyline(const std::vector<OdGePoint2d>& points, bool closed,
                             OdDbObjectId block = OdDbObjectId());
    OdDbObjectId AddLayer(const std::wstring& name);
    OdDbObjectId AddBlock(const std::wstring& name);
    OdDbObjectId AddReference(OdDbObjectId block, double x, double y, OdDbObjectId owner = OdDbObjectId());
    void SetAperture(int pixels);
    // Turns the drawing to its paper layout: the paper's own viewport shows the paper 1:1 over the
    // device, and one viewport centred at paper (200, 150), 200 x 100, shows model (50, 50) at 1:1, so
    // model (x, y) lies at paper (x + 150, y + 100). Returns that viewport.
    OdDbObjectId MakePaperLayout();

    // The cursor over a world point (the device pixel it falls on).
    void CursorAt(double x, double y);
    OdGePoint3d World(double x, double y) const { return OdGePoint3d(x, y, 0); }
    static LPARAM PixelParam(int x, int y) { return LPARAM((y << 16) | (x & 0xFFFF)); }
    // The editor's mouse route into a tool: the cursor over the world point, then the event; Shift
    // held around the click when asked. Each answers the handled flag.
    int MoveTool(CQZDraggerBase* tool, double x, double y);
    int ClickTool(CQZDraggerBase* tool, double x, double y, bool shift = false);
    // Draw parameters as the editor makes them for a tool.
    std::shared_ptr<TQZDraggerDrawParam> DrawParam();

    CRecordingView m_wnd;
    OdDbDatabasePtr m_db;
    OdSmartPtr<OdGsBitmapDevice> m_bitmap;
    OdGsLayoutHelperPtr m_device;
    OdGsModelPtr m_model;
    CQZSnapManagerPtr m_mgr;
};

}  // namespace edit_test
