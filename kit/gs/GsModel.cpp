#include "kit/gs/GsModel.h"

OdSmartPtr<OdGiDbObjectDrawable> OdGiDbObjectDrawable::create(const OdDbObjectId& id) {
    OdSmartPtr<OdGiDbObjectDrawable> d(new OdGiDbObjectDrawable);
    d->m_id = id;
    return d;
}

void OdGsModel::dropAll() {
    std::lock_guard lock(m_mutex);
    for (auto& [k, e] : m_entries)
        e.valid = false;
}

void OdGsModel::invalidate(InvalidationHint) {
    dropAll();
}

// Any change inside a cached root invalidates that root; the vectorizer regenerates a whole block
// quickly enough that finer bookkeeping is not worth its risk of stale pictures.
void OdGsModel::onAdded(OdGiDrawable*, OdGiDrawable*) {
    dropAll();
}
void OdGsModel::onAdded(const OdDbObjectId&, const OdDbObjectId&) {
    dropAll();
}
void OdGsModel::onModified(OdGiDrawable*, OdGiDrawable*) {
    dropAll();
}
void OdGsModel::onModified(const OdDbObjectId&, const OdDbObjectId&) {
    dropAll();
}
void OdGsModel::onErased(OdGiDrawable*, OdGiDrawable*) {
    dropAll();
}
void OdGsModel::onErased(const OdDbObjectId&, const OdDbObjectId&) {
    dropAll();
}

std::shared_ptr<OdGiDisplayList> OdGsModel::cached(const OdGiDrawable* root, double deviation) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(root);
    if (it == m_entries.end() || !it->second.valid)
        return nullptr;
    // Curves made for a coarser view look faceted once zoomed in far past it.
    if (deviation > 0 && it->second.deviation > 0 && deviation < it->second.deviation / 4)
        return nullptr;
    return it->second.list;
}

void OdGsModel::store(const OdGiDrawable* root, std::shared_ptr<OdGiDisplayList> list, double deviation) {
    std::lock_guard lock(m_mutex);
    m_entries[root] = Entry{std::move(list), deviation, true};
    ++m_regens;
}

void OdGsModel::forget(const OdGiDrawable* root) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(root);
}
