// Two small kit services: whether a drawing was made with the T3 architecture add-on (its objects are
// proxies of "TDb..." classes), and a small picture of chosen entities of a drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/QZImageData.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kit/runtime/RxObject.h"

// The caller's object of a preview: it names the layout whose views show the entities and is told
// when the preview is done. Objects of other kinds show the drawing's active layout.
class CQZPreviewSource : public OdRxObject {
public:
    // The block of the layout to show (model space or a paper space block); null for the active one.
    virtual OdDbObjectId PreviewLayoutBlockId() const = 0;
    virtual void ClosePreview() {}
};
using CQZPreviewSourcePtr = OdSmartPtr<CQZPreviewSource>;

// 1 for a T3 drawing, else 0. flag 0 asks for the quick test of the "TCH_DBCONFIG" entry first.
int IsTangentT3Drawing(OdDbDatabasePtr db, int flag);
// 1 for a T3 drawing, 0 for another drawing, 255 when the file cannot be read.
int CheckT3DrawingFile(const std::wstring& path);

// The entities of ids drawn into a picture of size (width in the low 32 bits, height in the high ones);
// empty when nothing was drawn. Every change made for the picture is taken back, and the drawing's
// undo recording is left as it was found.
void MakeEntitiesPreview(std::shared_ptr<CQZImageData>& result, OdDbDatabasePtr db, OdRxObjectPtr caller,
                         const std::vector<OdDbObjectId>& ids, std::uint64_t size);
