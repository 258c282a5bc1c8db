/*
 * Keeps a list of preview entities together with the drawables that show them, and writes the list
 * into the drawing on commit. A subclass supplies the entities through BuildEntities or
 * AppendEntity; ShowInView and HideFromView move the drawables in and out of the view, and the
 * setters restyle the entities and refresh the model. CommitToDatabase empties the list on success
 * and restores it on failure. m_shown says whether the drawables are in the view, and most list
 * operations depend on it being right.
 */
#include "draw/EntityHelperBase.h"

#include <algorithm>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "view/CadViewWndBase.h"

namespace {

// Serves the error log of a commit: the class names joined by commas, with an empty name for a
// null entity.
std::wstring ClassNames(const std::vector<OdDbEntityPtr>& entities) {
    std::wstring names;
    for (const auto& entity : entities) {
        if (!names.empty()) {
            names += L",";
        }
        names += entity ? entity->isA()->name().c_str() : L"";
    }
    return names;
}

}  // namespace

CEntityHelperBase::CEntityHelperBase(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                     IQZSnapManagerPtr snapManager, int viewCheck, int snapSource)
    : m_database(std::move(database)),
      m_view(std::move(view)),
      m_model(std::move(model)),
      m_snapManager(std::move(snapManager)),
      m_viewCheck(viewCheck),
      m_snapSource(snapSource) {
    // A snap source offers its geometry through a listener that captures this, which is why the
    // destructor removes it under the same condition.
    if (m_snapSource && m_snapManager) {
        // The snap search asks for ids and points: the offered entities are given by their ends.
        m_snapManager->AddSnapListener(this,
                                       [this](std::vector<OdGePoint3d>& points, std::vector<OdDbObjectId>&) {
                                           std::vector<OdDbEntityPtr> entities;
                                           CollectSnapGeometry(points, entities);
                                           for (const auto& entity : entities) {
                                               const OdDbCurve* curve = OdDbCurve::cast(entity.get()).get();
                                               OdGePoint3d p;
                                               if (curve && curve->getStartPoint(p) == eOk) {
                                                   points.push_back(p);
                                               }
                                               if (curve && curve->getEndPoint(p) == eOk) {
                                                   points.push_back(p);
                                               }
                                           }
                                       });
    }
}

CEntityHelperBase::~CEntityHelperBase() {
    if (m_snapSource && m_snapManager) {
        m_snapManager->RemoveSnapListener(this);
    }
    HideFromView();
}

ICadViewWndBase* CEntityHelperBase::ViewWnd() const {
    return m_snapManager ? m_snapManager->GetViewWnd() : nullptr;
}

// The cache is keyed by the entity's address. Whoever drops an entity from the list must drop its
// entry too, or another entity later placed at that address would be given the old drawable.
CTransientEntity* CEntityHelperBase::DrawableOf(const OdDbEntityPtr& entity) {
    auto it = m_drawables.find(entity.get());
    if (it == m_drawables.end()) {
        it = m_drawables.emplace(entity.get(), CTransientEntity::Make(entity)).first;
    }
    return it->second.get();
}

void CEntityHelperBase::ShowOne(const OdDbEntityPtr& entity) {
    CTransientEntity* drawable = DrawableOf(entity);
    if (m_view) {
        m_view->add(drawable, m_model.get());
    }
    // A helper that is no snap source reports its drawables to the snap manager as transient, so
    // that the cursor does not snap to the figure being drawn. HideOne takes the report back under
    // the same condition.
    if (!m_snapSource && m_snapManager) {
        m_snapManager->AddTransientDrawable(drawable);
    }
}

void CEntityHelperBase::HideOne(const OdDbEntityPtr& entity) {
    CTransientEntity* drawable = DrawableOf(entity);
    if (!m_snapSource && m_snapManager) {
        m_snapManager->RemoveTransientDrawable(drawable);
    }
    if (m_view) {
        m_view->erase(drawable);
    }
}

int CEntityHelperBase::Rebuild() {
    m_entities = BuildEntities();
    // The drawables are dropped without being erased from the view, which is why a rebuild belongs
    // to the hidden state.
    m_drawables.clear();
    return m_entities.empty() ? 0 : 1;
}

void CEntityHelperBase::SetColor(OdCmColor color) {
    for (const auto& entity : m_entities) {
        entity->setColor(color);
    }
    RefreshView(m_entities);
}

void CEntityHelperBase::SetLinetype(OdDbObjectId linetype) {
    for (const auto& entity : m_entities) {
        entity->setLinetype(linetype);
    }
    RefreshView(m_entities);
}

void CEntityHelperBase::SetLineWeight(int weight) {
    for (const auto& entity : m_entities) {
        entity->setLineWeight(OdDb::LineWeight(weight));
    }
    RefreshView(m_entities);
}

void CEntityHelperBase::SetLinetypeScale(double scale) {
    for (const auto& entity : m_entities) {
        entity->setLinetypeScale(scale);
    }
    RefreshView(m_entities);
}

void CEntityHelperBase::ShowInView() {
    if (m_shown) {
        return;
    }
    m_shown = 1;
    for (const auto& entity : m_entities) {
        ShowOne(entity);
    }
}

void CEntityHelperBase::HideFromView() {
    if (!m_shown) {
        return;
    }
    for (const auto& entity : m_entities) {
        HideOne(entity);
    }
    m_shown = 0;
}

void CEntityHelperBase::RefreshView(const std::vector<OdDbEntityPtr>& entities) {
    // Setters run on hidden helpers as well; the entities keep the new style and show it once they
    // enter the view.
    if (!m_model || entities.empty() || !m_shown) {
        return;
    }
    for (const auto& entity : entities) {
        m_model->onModified(DrawableOf(entity), nullptr);
    }
    if (m_view && m_view->isValid()) {
        m_model->invalidate(OdGsModel::kInvalidateAll);
    }
}

void CEntityHelperBase::RemoveEntity(const OdDbEntityPtr& entity) {
    const auto it = std::find(m_entities.begin(), m_entities.end(), entity);
    if (it == m_entities.end()) {
        return;
    }
    // Hiding needs the cached drawable, so it comes before the cache entry is erased.
    if (m_shown) {
        HideOne(entity);
    }
    m_entities.erase(it);
    m_drawables.erase(entity.get());
}

void CEntityHelperBase::AppendEntity(const OdDbEntityPtr& entity) {
    m_entities.push_back(entity);
    if (m_shown) {
        ShowOne(entity);
    }
}

// Appends the whole list as one undo step, or leaves the list usable for another try. The checks
// at the top return before anything is touched, so kCommitNothing means that list, view and
// drawing are unchanged.
int CEntityHelperBase::CommitToDatabase() {
    if (m_entities.empty() || !m_database) {
        return kCommitNothing;
    }
    ICadViewWndBase* viewWnd = ViewWnd();
    if (m_viewCheck && viewWnd && !viewWnd->CanAddEntities()) {
        return kCommitNothing;
    }
    std::vector<OdDbEntityPtr> copy = m_entities;
    std::vector<bool> wasOutside;
    for (const auto& entity : copy) {
        // Remembers which entities had no database id before the attempt; the recovery below uses
        // this to find those that got one during it.
        wasOutside.push_back(entity->objectId().isNull());
    }
    m_entities.clear();
    bool tookOffView = false;
    bool recording = false;
    bool inTransaction = false;
    try {
        // The previews leave the view before the append, so that the figure is not drawn both as
        // an overlay and as part of the drawing.
        if (m_shown) {
            for (const auto& entity : copy) {
                HideOne(entity);
            }
            tookOffView = true;
        }
        OdDbObjectPtr object = m_database->getActiveLayoutBTRId().safeOpenObject(OdDb::kForWrite);
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(object.get());
        if (!space) {
            throw OdError(eNotThatKindOfClass);
        }
        // Undo recording is switched on just for this append and off again after it; the two flags
        // tell the recovery which steps are still open.
        m_database->disableUndoRecording(false);
        recording = true;
        m_database->startUndoRecord();
        m_database->startTransaction();
        inTransaction = true;
        for (const auto& entity : copy) {
            space->appendOdDbEntity(entity.get());
        }
        m_database->endTransaction();
        inTransaction = false;
        m_database->disableUndoRecording(true);
        recording = false;
        if (viewWnd) {
            std::vector<OdDbEntityPtr> changed = copy;
            if (m_viewCheck) {
                viewWnd->OnEntitiesChanged(changed);
            } else {
                viewWnd->OnEntitiesEdited(changed);
            }
        }
        // HideOne has already taken the drawables out of the view, so setting the flag and
        // clearing the cache is enough. The list stays empty, and a second commit returns
        // kCommitNothing unless OnCommitted adds entities.
        m_shown = 0;
        m_drawables.clear();
        OnCommitted();
        return kCommitDone;
    } catch (const OdError& e) {
        LogDebug(L"Add entity error:name:%s[%s]", ClassNames(copy).c_str(), e.description().c_str());
    } catch (...) {
        LogDebug(L"Add entity error:name:%s: Unknown exception is caught...", ClassNames(copy).c_str());
    }
    // The abort comes before recording is switched off, the same order in which a successful
    // commit closes the two.
    if (inTransaction) {
        m_database->abortTransaction();
    }
    if (recording) {
        m_database->disableUndoRecording(true);
    }
    // The user's figure stays: the entities come back, and back on screen when they were taken off. An
    // entity whose append was taken back stays erased in the drawing; a fresh copy of it takes its place
    // so that the figure can be committed again.
    for (size_t i = 0; i < copy.size(); ++i) {
        // An entity that already had an id before the attempt, or that never got one because the
        // append stopped earlier, can go back as it is. With three new entities and a failure at
        // the second, the first is cloned and the third kept.
        if (!wasOutside[i] || copy[i]->objectId().isNull()) {
            continue;
        }
        OdDbEntityPtr fresh = OdDbEntity::cast(copy[i]->clone().get());
        if (fresh && fresh->objectId().isNull()) {
            // The cached drawable belongs to the replaced entity; ShowOne makes a new one for the
            // copy.
            m_drawables.erase(copy[i].get());
            OnEntityReplaced(copy[i], fresh);
            copy[i] = fresh;
        }
    }
    m_entities = copy;
    if (m_shown && tookOffView) {
        for (const auto& entity : m_entities) {
            ShowOne(entity);
        }
    }
    return kCommitFailed;
}
