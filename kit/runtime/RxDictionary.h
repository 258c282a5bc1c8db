#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "kit/runtime/RxObject.h"

class OdRxDictionary;
using OdRxDictionaryPtr = OdSmartPtr<OdRxDictionary>;

// Walks a dictionary's entries in insertion order.
class OdRxDictionaryIterator : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdRxDictionaryIterator);

    OdRxDictionaryIterator() = default;
    bool done() const { return m_index >= m_entries.size(); }
    bool next() {
        if (!done())
            ++m_index;
        return !done();
    }
    OdString getKey() const { return done() ? OdString() : m_entries[m_index].first; }
    OdRxObjectPtr object() const { return done() ? OdRxObjectPtr() : m_entries[m_index].second; }
    unsigned id() const { return unsigned(m_index); }

private:
    friend class OdRxDictionary;
    std::vector<std::pair<OdString, OdRxObjectPtr>> m_entries;  // a snapshot: changes do not disturb a walk
    std::size_t m_index = 0;
};
using OdRxDictionaryIteratorPtr = OdSmartPtr<OdRxDictionaryIterator>;

// A thread-safe map from names (case-sensitive) to kit objects that keeps insertion order; the kit's
// property dictionaries and registries are made of it.
class OdRxDictionary : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdRxDictionary);

    OdRxDictionary() = default;

    OdRxObjectPtr getAt(const OdString& key) const;
    // Stores obj under key; answers the object it replaced (null when the key was new).
    OdRxObjectPtr putAt(const OdString& key, OdRxObject* obj);
    OdRxObjectPtr remove(const OdString& key);
    bool has(const OdString& key) const;
    unsigned numEntries() const;
    OdRxDictionaryIteratorPtr newIterator() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<OdString, OdRxObjectPtr>> m_entries;
    std::map<OdString, std::size_t> m_index;
};

OdRxDictionaryPtr odrxCreateRxDictionary();
