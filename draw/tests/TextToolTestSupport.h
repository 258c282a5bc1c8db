// A markup tool driven through the editor as the view drives it: the drawing's model space, moves
// and clicks at device pixels.
#pragma once

#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "platform/win/WinUser.h"
#include "view/tests/EditorTestSupport.h"

namespace editor_test {

class DrawToolTest : public EditorTest {
protected:
    std::vector<OdDbObjectId> ModelSpaceIds() const {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForRead));
        std::vector<OdDbObjectId> ids;
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ids.push_back(it->objectId());
        }
        return ids;
    }
    void Move(int x, int y) {
        Advance(50);
        MoveTo(*m_editor, x, y);
    }
    void Click(int x, int y) {
        Move(x, y);
        int handled = 0;
        m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)), &handled);
    }

    std::shared_ptr<CCadEditor> m_editor;
    size_t m_before = 0;
};

}  // namespace editor_test
