// The base of the objects that own what a markup tool draws: the preview entities, shown in the tool's
// overlay view as transient drawables, kept out of (or offered to) object snap, restyled when the
// tool's settings change, and finally committed into the drawing's current space as one recorded
// change (undo step and kit transaction, rolled back on a kit error).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "edit/input/TransientEntity.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/SnapManager.h"

// What a commit did.
enum EntityCommitResult : int {
    kCommitFailed = -1,  // a kit error: rolled back, the entities are back in the helper
    kCommitNothing = 0,  // nothing to commit, or the view refused new entities
    kCommitDone = 1,
};

class CEntityHelperBase {
public:
    CEntityHelperBase(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                      IQZSnapManagerPtr snapManager, int viewCheck, int snapSource);
    virtual ~CEntityHelperBase();
    CEntityHelperBase(const CEntityHelperBase&) = delete;
    CEntityHelperBase& operator=(const CEntityHelperBase&) = delete;

    // Replaces the entities by new ones from BuildEntities; call it while hidden. True when not empty.
    virtual int Rebuild();
    virtual void SetColor(OdCmColor color);
    virtual void SetLinetype(OdDbObjectId linetype);
    virtual void SetLineWeight(int weight);
    virtual void SetLinetypeScale(double scale);

    void ShowInView();
    void HideFromView();
    // Tells the model that these entities changed; nothing without a model or while hidden.
    void RefreshView(const std::vector<OdDbEntityPtr>& entities);
    // Drops the entity from the list (and from the view while shown).
    void RemoveEntity(const OdDbEntityPtr& entity);
    // One recorded change; see EntityCommitResult.
    int CommitToDatabase();

    bool IsShown() const { return m_shown != 0; }
    const std::vector<OdDbEntityPtr>& GetEntities() const { return m_entities; }
    OdDbDatabase* GetDatabase() const { return m_database.get(); }
    // The drawable that shows an entity of the list (made on first use).
    CTransientEntity* DrawableOf(const OdDbEntityPtr& entity);

protected:
    virtual std::vector<OdDbEntityPtr> BuildEntities() { return {}; }
    virtual void OnCommitted() {}
    // The points and entities object snap should offer for this helper.
    virtual void CollectSnapGeometry(std::vector<OdGePoint3d>& points, std::vector<OdDbEntityPtr>& entities) {
        (void)points, (void)entities;
    }
    // A rolled-back entity was replaced by a fresh copy (the drawing keeps the taken-back one as erased):
    // subclasses that hold their entities update their references.
    virtual void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
        (void)before, (void)after;
    }
    // Adds an entity at the end of the list, shown at once while the helper is shown.
    void AppendEntity(const OdDbEntityPtr& entity);
    ICadViewWndBase* ViewWnd() const;

    OdDbDatabasePtr m_database;
    OdGsViewPtr m_view;
    OdGsModelPtr m_model;
    IQZSnapManagerPtr m_snapManager;
    int m_viewCheck;
    int m_snapSource;
    std::vector<OdDbEntityPtr> m_entities;
    int m_shown = 0;

private:
    void ShowOne(const OdDbEntityPtr& entity);
    void HideOne(const OdDbEntityPtr& entity);
    std::map<const OdDbEntity*, CTransientEntityPtr> m_drawables;
};
