// The fixture of the markup tool tests: an editor on the test view, whose pixels are laid out so that
// pixel (200 + x, 150 - y) is the drawing point (x, y) unless a test turns the view, and the injected
// input the view would hand the editor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "draw/HatchClrDraw.h"
#include "draw/ImageInsert.h"
#include "draw/MarkupDraw.h"
#include "draw/PolylineDraw.h"
#include "draw/ShapeDraw.h"
#include "kit/db/DbBlockTableRecord.h"
#include "platform/win/TestDisplay.h"
#include "view/tests/EditorTestSupport.h"

namespace draw_test {

// The shape tool classes, registered once for the whole test program.
inline void RegisterShapeToolsOnce() {
    static const bool registered = [] {
        RegisterShapeToolClasses();
        RegisterMarkupToolClasses();
        RegisterPolylineToolClasses();
        RegisterHatchToolClasses();
        RegisterImageToolClasses();
        return true;
    }();
    (void)registered;
}

class DrawToolTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RegisterShapeToolsOnce();
        m_editor = MakeEditor();
        PlainView(0);
        m_before = ModelSpaceIds().size();
    }
    void TearDown() override {
        m_editor.reset();
        EditorTest::TearDown();
    }
    // One drawing unit a pixel, the origin at the centre of the 400 x 300 device, turned by degrees. The
    // inputs pull a point within 5 units of the axes through their start onto them: test points keep off.
    void PlainView(double degrees) {
        const double r = degrees * std::numbers::pi / 180;
        View()->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0),
                        OdGeVector3d(-std::sin(r), std::cos(r), 0), 400, 300);
    }
    std::vector<OdDbObjectId> ModelSpaceIds() const {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForRead));
        std::vector<OdDbObjectId> ids;
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ids.push_back(it->objectId());
        }
        return ids;
    }
    // The entities committed since the test began.
    std::vector<OdDbEntityPtr> Added() const {
        std::vector<OdDbEntityPtr> out;
        const auto ids = ModelSpaceIds();
        for (size_t i = m_before; i < ids.size(); ++i) {
            out.push_back(OdDbEntity::cast(ids[i].openObject().get()));
        }
        return out;
    }
    template <class T>
    OdSmartPtr<T> Last() const {
        const auto added = Added();
        return added.empty() ? OdSmartPtr<T>() : T::cast(added.back().get());
    }
    POINT Pixel(double x, double y) const { return PixelOf(OdGePoint3d(x, y, 0)); }
    void Move(double x, double y) {
        const POINT p = Pixel(x, y);
        Advance(50);
        MoveTo(*m_editor, p.x, p.y);
    }
    void Click(double x, double y) {
        Move(x, y);
        const POINT p = Pixel(x, y);
        int handled = 0;
        m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.x), WORD(p.y)), &handled);
    }
    void Release(double x, double y) {
        const POINT p = Pixel(x, y);
        int handled = 0;
        m_editor->OnLButtonUp(WM_LBUTTONUP, 0, MAKELPARAM(WORD(p.x), WORD(p.y)), &handled);
    }
    void RightClick() {
        int handled = 0;
        m_editor->OnRButtonDown(WM_RBUTTONDOWN, MK_RBUTTON, 0, &handled);
    }
    void Key(WPARAM key) { m_editor->OnKeyDown(WM_KEYDOWN, key, 0); }
    void CtrlZ() {
        np::win::test::KeyDown(VK_CONTROL);
        Key('Z');
        np::win::test::KeyUp(VK_CONTROL);
    }
    // Esc as the view gives it: the tool first, then the editor lets the tool go.
    void Esc() {
        if (CQZDraggerBase* tool = m_editor->GetActiveDragger()) {
            int handled = 0;
            tool->OnKeyDown(WM_KEYDOWN, VK_ESCAPE, 0, handled);
        }
        m_editor->CancelTool();
    }
    template <class T>
    T* Tool() const {
        return dynamic_cast<T*>(m_editor->GetActiveDragger());
    }
    // Slips the preview's first entity into the drawing behind the tool's back, so the commit fails.
    void SpoilCommit(CEntityHelperBase& preview) {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
        ms->appendOdDbEntity(preview.GetEntities().front().get());
    }

    std::shared_ptr<CCadEditor> m_editor;
    size_t m_before = 0;
};

inline void ExpectPoint(const OdGePoint3d& p, double x, double y, double tol = 1e-6) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

}  // namespace draw_test
