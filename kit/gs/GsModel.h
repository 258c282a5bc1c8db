#pragma once
// A graphics model caches what its drawables look like (their display lists), so redraws of an
// unchanged drawing cost only painting. Database changes are reported to it; it drops what changed.
#include <map>
#include <memory>
#include <mutex>

#include "kit/gi/GiDisplayList.h"
#include "kit/gi/GiDrawable.h"
#include "kit/runtime/RxObject.h"

class OdGsModel : public OdRxObject {
public:
    enum RenderType {
        kMain = 0,
        kSprite,
        kDirect,
        kHighlighted,
        kHighlightedTop,
        kUserFg1,
        kUserFg2,
        kUserFg3,
        kUserBg1
    };
    enum InvalidationHint {
        kInvalidateIsolines,
        kInvalidateViewportCache,
        kInvalidateAll,
        kInvalidateAllStatic
    };

    RenderType renderType() const { return m_renderType; }
    // Models of a render type above kMain are overlays: painted above the main drawing and regenerated
    // on their own, never forcing the main drawing to be regenerated.
    void setRenderType(RenderType t) { m_renderType = t; }

    void invalidate(InvalidationHint hint = kInvalidateAll);
    void onAdded(OdGiDrawable* added, OdGiDrawable* parent);
    void onAdded(const OdDbObjectId& added, const OdDbObjectId& parent);
    void onModified(OdGiDrawable* modified, OdGiDrawable* parent);
    void onModified(const OdDbObjectId& modified, const OdDbObjectId& parent);
    void onErased(OdGiDrawable* erased, OdGiDrawable* parent);
    void onErased(const OdDbObjectId& erased, const OdDbObjectId& parent);

    // Cache access for views. The key is the drawable the view holds; deviation is what it was made at.
    struct Entry {
        std::shared_ptr<OdGiDisplayList> list;
        double deviation = 0;
        bool valid = false;
    };
    std::shared_ptr<OdGiDisplayList> cached(const OdGiDrawable* root, double deviation) const;
    void store(const OdGiDrawable* root, std::shared_ptr<OdGiDisplayList> list, double deviation);
    void forget(const OdGiDrawable* root);
    // Counts regenerations, so callers can see that a redraw reused the cache.
    unsigned long regenerations() const { return m_regens; }

private:
    void dropAll();
    mutable std::mutex m_mutex;
    std::map<const OdGiDrawable*, Entry> m_entries;
    RenderType m_renderType = kMain;
    unsigned long m_regens = 0;
};
using OdGsModelPtr = OdSmartPtr<OdGsModel>;

// A drawable standing for a database object (a block such as model space, or one entity), so a view
// can hold database content and transient drawables alike.
class OdGiDbObjectDrawable : public OdGiDrawable {
public:
    static OdSmartPtr<OdGiDbObjectDrawable> create(const OdDbObjectId& id);
    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    OdDbObjectId id() const override { return m_id; }

private:
    OdDbObjectId m_id;
};
using OdGiDbObjectDrawablePtr = OdSmartPtr<OdGiDbObjectDrawable>;
