// The modify-text tool's pick on a shared drawing: a point on the first line of each single-line and
// multi-line text of the model answers that text.
#include <gtest/gtest.h>

#include "edit/EditClasses.h"
#include "edit/QZSnapManager.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/KitViewHelpers.h"

// Walks model space and, for each text, works out a point on its first line, zooms to the text and
// expects the snap manager's pick to return that same entity. Other entities are passed over, and
// the test is skipped when the shared drawing cannot be opened.
TEST(TextPickSharedDrawing, APointOnEachTextsFirstLinePicksIt) {
    edit_test::TSharedDrawing shared;
    std::string skip;
    if (!edit_test::OpenSharedDrawing(shared, 1200, 900, skip)) {
        GTEST_SKIP() << skip;
    }
    OdGsView* view = shared.helper->activeView();
    odGsZoomExtents(view);
    OdGsModelPtr model = shared.bitmap->createModel();
    CQZSnapManagerPtr mgr = odrxCreateObjectAs<CQZSnapManager>(kSnapManagerClassName);
    mgr->SetDevice(shared.helper.get());
    const TSnapSettings settings{1, 1, 1, 0};
    mgr->PushSnapContext(&settings, OdGsViewPtr(view), OdGsViewPtr(view), model, &settings);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(shared.db->getModelSpaceId().openObject().get());
    int texts = 0;
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject().get());
        OdGePoint3d onFirstLine;
        if (OdDbMTextPtr mtext = OdDbMText::cast(entity.get())) {
            OdGePoint3dArray box;  // bottom left, bottom right, top right, top left
            mtext->getBoundingPoints(box);
            // Starts at the top left corner and goes half a text height down and 0.3 along the
            // line. With height 10 and an unrotated corner at (0, 100) that is (3, 95). Using the
            // box's own edges as directions makes it work for rotated text, while the box's middle
            // could fall between two lines.
            onFirstLine = box[3] + (box[0] - box[3]).normal() * mtext->textHeight() * 0.5 +
                          (box[1] - box[0]).normal() * mtext->textHeight() * 0.3;
        } else if (OdDbTextPtr text = OdDbText::cast(entity.get())) {
            OdGeExtents3d ext;
            ASSERT_EQ(eOk, text->getGeomExtents(ext));
            // A single line has its middle at the centre of its extents, even when rotated.
            onFirstLine = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5;
        } else {
            continue;
        }
        ++texts;
        OdGeExtents3d ext;
        ASSERT_EQ(eOk, entity->getGeomExtents(ext));
        // Each text is brought to fill the view, so that the pick does not depend on how small it
        // looks in the whole drawing.
        view->zoomExtents(ext.minPoint(), ext.maxPoint());
        const auto picked = mgr->PickEntityAtPoint(OdGsViewPtr(view), onFirstLine, 0x70000, 1, nullptr);
        ASSERT_TRUE(picked) << entity->isA()->name().toUtf8() << " " << entity->objectId().getHandle().ascii().toUtf8();
        EXPECT_EQ(picked->entity->objectId(), entity->objectId());
    }
    // Without a minimum, a drawing with no texts would pass with nothing checked.
    EXPECT_GE(texts, 2);
}
