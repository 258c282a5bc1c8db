// A drawing view stand-in for the editor and tool tests: a real drawing on a bitmap device with its
// layout helper, a view interface that records what the editor asks of it, a snap manager that
// answers the plain cursor point, and the test clock with the UI timer service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "view/CadEditor.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"
#include "view/tests/TestCadView.h"

namespace editor_test {

// Answers the cursor on the view plane; keeps the contexts pushed so tests can see them.
class CTestSnapManager : public IQZSnapManager {
public:
    static OdRxObjectPtr Create();
    ICadViewWndBase* view = nullptr;
    OdGiDrawable* grid = nullptr;
    std::vector<const void*> contexts;
    int active = 0;

    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    void SetDevice(OdRxObject*) override {}
    void SetViewWnd(ICadViewWndBase* v) override { view = v; }
    ICadViewWndBase* GetViewWnd() const override { return view; }
    void SetBackgroundGrid(OdGiDrawable* g) override { grid = g; }
    OdGiDrawable* GetBackgroundGrid() const override { return grid; }
    void SetModelLayout(bool) override {}
    void SetMarkerHalfSize(int) override {}
    void PushSnapContext(const void* owner, OdGsViewPtr, OdGsViewPtr, OdGsModelPtr,
                         const TSnapSettings*) override {
        contexts.push_back(owner);
        active = 1;
    }
    void PushInactiveSnapContext(const void* owner) override {
        contexts.push_back(owner);
        active = 0;
    }
    void PopSnapContext(const void* owner) override;
    void ActivateSnapContext(OdGsViewPtr, OdGsViewPtr, OdGsModelPtr, const TSnapSettings*) override {
        active = 1;
    }
    void DeactivateSnapContext() override { active = 0; }
    TSnapSettings GetSettings() const override { return {}; }
    void ClearSnapPoint() override {}
    void AddSnapListener(const void*, SnapListenerFn) override {}
    void RemoveSnapListener(const void*) override {}
    int UpdateSnap(const OdGePoint3d&) override { return 0; }
    OdGePoint3d GetSnapPoint(OdGsViewPtr v, std::int32_t* kind) override;
    std::shared_ptr<TQZSMSnapPoint> GetSnapResult() override { return nullptr; }
    OdGePoint3d GetCursorWorldPoint(OdGsViewPtr v) override { return GetSnapPoint(v, nullptr); }
    int IsActive() const override { return active; }
    std::vector<const OdGiDrawable*> transients;
    void AddTransientDrawable(const OdGiDrawable* d) override { transients.push_back(d); }
    void RemoveTransientDrawable(const OdGiDrawable* d) override;
    // The scripted answer of the aperture pick and the mask it was last asked with.
    std::shared_ptr<CQZSMSnapEntry> pick;
    std::uint64_t pickMask = 0;
    std::shared_ptr<CQZSMSnapEntry> PickEntityAtPoint(OdGsViewPtr, const OdGePoint3d&, std::uint64_t mask,
                                                      std::int32_t, const OdDbObjectIdArray*) override {
        pickMask = mask;
        return pick;
    }
};

// Registers the dragger framework, the view tools and the test snap manager once per process.
void RegisterClassesOnce();

// A drawing of a few lines in a 400 x 300 bitmap device, the view stand-in with its hub, and the
// headless display on the test clock.
class EditorTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new editor on the view, initialised; the tool codes it reports land in codes.
    std::shared_ptr<CCadEditor> MakeEditor(bool withHub = true);
    OdGsView* View() const { return m_view.device->activeView(); }
    // The world point under a device pixel of the active view.
    OdGePoint3d WorldAt(int x, int y) const;
    // The device pixel of a world point.
    POINT PixelOf(const OdGePoint3d& world) const;
    void Advance(unsigned ms);
    void MoveTo(CCadEditor& editor, int x, int y, int* handled = nullptr);

    std::string m_home;
    DWORD m_now = 5000;
    CTestView m_view;
    OdGsBitmapDevicePtr m_bitmap;
    std::vector<int> m_codes;
    std::vector<int> m_viewEvents;
    // The active view's field width at each view event.
    std::vector<double> m_eventWidths;
    std::shared_ptr<double> m_minimumZoom = std::make_shared<double>(0.0);
};

}  // namespace editor_test
