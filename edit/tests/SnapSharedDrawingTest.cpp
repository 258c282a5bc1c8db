// The snap on a shared drawing: with a line across the view, the cursor two pixels beside each of its
// end points snaps to that end.
// With NP_SNAP_REFERENCE_OUT set, the snapped ends are written there for the check against ezdxf's
// reading of the same drawing as DXF (snap_reference_check.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "edit/EditClasses.h"
#include "edit/QZSnapManager.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/KitViewHelpers.h"


TEST(SnapSharedDrawing, TheCursorBesideALineEndSnapsToIt) {
    edit_test::TSharedDrawing shared;
    std::string skip;
    if (!edit_test::OpenSharedDrawing(shared, 1200, 900, skip)) {
        GTEST_SKIP() << skip;
    }
    OdDbDatabasePtr db = shared.db;
    OdSmartPtr<OdGsBitmapDevice> bitmap = shared.bitmap;
    OdGsLayoutHelperPtr helper = shared.helper;
    OdGsView* view = helper->activeView();
    odGsZoomExtents(view);
    OdGsModelPtr model = bitmap->createModel();
    CQZSnapManagerPtr mgr = odrxCreateObjectAs<CQZSnapManager>(kSnapManagerClassName);
    mgr->SetDevice(helper.get());
    const TSnapSettings settings{1, 1, 1, 0};
    mgr->PushSnapContext(&settings, OdGsViewPtr(view), OdGsViewPtr(view), model, &settings);

    std::ofstream out;
    if (const char* path = std::getenv("NP_SNAP_REFERENCE_OUT")) {
        out.open(path);
    }
    int lines = 0, snapped = 0;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbLinePtr line = OdDbLine::cast(it->objectId().openObject().get());
        if (!line) {
            continue;
        }
        ++lines;
        // The line across most of the view, so that its other end lies far outside the aperture.
        OdGeExtents3d ext;
        ASSERT_EQ(eOk, line->getGeomExtents(ext));
        view->zoomExtents(ext.minPoint(), ext.maxPoint());
        for (const OdGePoint3d& end : {line->startPoint(), line->endPoint()}) {
            const OdGePoint3d dc = WorldToDevice(view, end);
            const OdGePoint3d cursor = DeviceToWorld(view, OdGePoint3d(dc.x + 2, dc.y + 1, 0));
            mgr->ClearSnapPoint();
            mgr->UpdateSnap(cursor);
            const std::shared_ptr<TQZSMSnapPoint> snap = mgr->GetSnapResult();
            ASSERT_TRUE(snap) << "no snap beside " << line->objectId().getHandle().ascii().toUtf8();
            // Crowded ends may offer another entity's point first; those of this line must match exactly.
            if (snap->entity != line->objectId()) {
                continue;
            }
            EXPECT_EQ(snap->kind, 1);
            EXPECT_NEAR(snap->point.x, end.x, 1e-9);
            EXPECT_NEAR(snap->point.y, end.y, 1e-9);
            ++snapped;
            if (out) {
                out.precision(17);
                out << line->objectId().getHandle().ascii().toUtf8() << ' ' << snap->point.x << ' ' << snap->point.y
                    << '\n';
            }
        }
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(snapped, 2 * lines);  // in this drawing no other entity's point comes first
}
