#include "kit/runtime/RxDictionary.h"

ODRX_CONS_DEFINE_MEMBERS(OdRxDictionaryIterator, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdRxDictionary, OdRxObject)

OdRxObjectPtr OdRxDictionary::getAt(const OdString& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    return it == m_index.end() ? OdRxObjectPtr() : m_entries[it->second].second;
}

OdRxObjectPtr OdRxDictionary::putAt(const OdString& key, OdRxObject* obj) {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        OdRxObjectPtr old = m_entries[it->second].second;
        m_entries[it->second].second = obj;
        return old;
    }
    m_index[key] = m_entries.size();
    m_entries.emplace_back(key, OdRxObjectPtr(obj));
    return OdRxObjectPtr();
}

OdRxObjectPtr OdRxDictionary::remove(const OdString& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return OdRxObjectPtr();
    std::size_t at = it->second;
    OdRxObjectPtr old = m_entries[at].second;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(at));
    m_index.erase(it);
    for (auto& [k, i] : m_index) {
        if (i > at)
            --i;
    }
    return old;
}

bool OdRxDictionary::has(const OdString& key) const {
    std::lock_guard lock(m_mutex);
    return m_index.count(key) != 0;
}

unsigned OdRxDictionary::numEntries() const {
    std::lock_guard lock(m_mutex);
    return unsigned(m_entries.size());
}

OdRxDictionaryIteratorPtr OdRxDictionary::newIterator() const {
    OdRxDictionaryIteratorPtr it = OdRxDictionaryIterator::createObject();
    std::lock_guard lock(m_mutex);
    it->m_entries = m_entries;
    return it;
}

OdRxDictionaryPtr odrxCreateRxDictionary() {
    return OdRxDictionary::createObject();
}
