// A window the user draws by click, move, click over the drawing (the hide-layer tools, explode and the
// markup deletion), and the entities the kit finds in it.
#pragma once

#include <memory>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/SnapManager.h"
#include "view/tools/RectFrame.h"

// The window being drawn: its rubber rectangle stays in the helper view while the context lives.
struct TWindowPickContext {
    TWindowPickContext(IQZSnapManagerPtr snapManager, OdGsViewPtr helperView, OdGsModelPtr model,
                       const OdGePoint3d& firstPoint);
    ~TWindowPickContext();
    TWindowPickContext(const TWindowPickContext&) = delete;
    TWindowPickContext& operator=(const TWindowPickContext&) = delete;

    // The moving corner follows the cursor; the rectangle is drawn again.
    void MoveTo(const OdGePoint3d& p);

    IQZSnapManagerPtr snapManager;
    OdGePoint3d firstCorner;
    OdGePoint3d movingCorner;
    CRectFramePtr frame;
};
// The hide tools' names for it.
using THSLSWContext = TWindowPickContext;
using THOLSWContext = TWindowPickContext;

// The entities of the view between two world corners (given in any order), in the kit's order: wholly
// inside, or with crossing also those crossing the window (the view draws entities only). Erased
// entities are left out; a non-empty layer list keeps only its layers' entities (those whose opening
// fails inside the kit are left out then, logged).
std::vector<OdDbObjectId> SelectEntitiesInWindow(OdGsView* view, const OdGePoint3d& a, const OdGePoint3d& b,
                                                 bool crossing, const OdDbObjectIdArray* layers);

// Opens an object as an entity for reading; a kit error on the way is logged and reads as none.
OdDbEntityPtr OpenEntityLogged(const OdDbObjectId& id, OdDb::OpenMode mode = OdDb::kForRead);
