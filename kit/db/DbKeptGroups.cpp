#include "kit/db/DbKeptGroups.h"

#include <utility>

#include "kit/db/DbIdMapping.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBufItems.h"

OdDbKeptGroups::OdDbKeptGroups(const OdDbKeptGroups& other) : m_items(other.m_items) {
    OdResBuf* c = other.chain();
    if (c)
        c->addRef();
    m_chain.store(c, std::memory_order_release);
}

OdDbKeptGroups& OdDbKeptGroups::operator=(const OdDbKeptGroups& other) {
    if (this != &other) {
        OdDbKeptGroups copy(other);
        *this = std::move(copy);
    }
    return *this;
}

OdDbKeptGroups::OdDbKeptGroups(OdDbKeptGroups&& other) noexcept
    : m_items(std::move(other.m_items)),
      m_chain(other.m_chain.exchange(nullptr, std::memory_order_acq_rel)) {}

OdDbKeptGroups& OdDbKeptGroups::operator=(OdDbKeptGroups&& other) noexcept {
    if (this != &other) {
        m_items = std::move(other.m_items);
        OdResBuf* old = m_chain.exchange(other.m_chain.exchange(nullptr, std::memory_order_acq_rel),
                                         std::memory_order_acq_rel);
        if (old)
            old->release();
    }
    return *this;
}

OdDbKeptGroups& OdDbKeptGroups::operator=(const OdResBufPtr& chain) {
    setChain(chain.get());
    return *this;
}

OdDbKeptGroups::~OdDbKeptGroups() {
    if (OdResBuf* c = chain())
        c->release();
}

void OdDbKeptGroups::setChain(OdResBuf* c) {
    if (c)
        c->addRef();
    // The chain holds the groups now; the compact form is of no more use.
    m_items.reset();
    if (OdResBuf* old = m_chain.exchange(c, std::memory_order_acq_rel))
        old->release();
}

bool OdDbKeptGroups::isNull() const {
    return !chain() && (!m_items || m_items->empty());
}

OdResBuf* OdDbKeptGroups::get() const {
    if (OdResBuf* c = chain())
        return c;
    const OdResBufItems* items = m_items.get();
    if (!items || items->empty())
        return nullptr;
    // Threads that ask at once each make a chain; the first to publish its own wins, the others free
    // theirs and take the winner's.
    OdResBufPtr made = items->chain();
    OdResBuf* expected = nullptr;
    if (m_chain.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return made.detach();
    return expected;
}

const OdResBufItems* OdDbKeptGroups::items() const {
    return chain() ? nullptr : m_items.get();
}

OdResBufItems* OdDbKeptGroups::itemsToAppend() {
    if (chain()) {
        m_items.reset();
        return nullptr;
    }
    if (!m_items)
        m_items = std::make_shared<OdResBufItems>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<OdResBufItems>(*m_items);  // a copy's groups stay as they were
    return m_items.get();
}

void OdDbKeptGroups::append(OdResBuf* item) {
    // Items appended stay the caller's to change, as in the chain they used to join: the groups become
    // a chain.
    OdResBufPtr head(get());
    m_items.reset();
    odResBufAppend(head, item);
    if (head.get() != chain())
        setChain(head.get());
}

void OdDbKeptGroups::writeDxf(OdDbDxfFiler* filer) const {
    if (const OdResBufItems* compact = items())
        compact->writeDxf(filer);
    else
        odDbWriteDxfGroups(filer, chain());
}

void OdDbKeptGroups::translateIds(const OdDbIdMapping& idMap, EUnmapped unmapped) {
    auto map = [&idMap, unmapped](OdDbObjectId id) {
        if (unmapped == EUnmapped::kTranslate) {
            idMap.translate(id);
            return id;
        }
        OdDbObjectId mapped = idMap.lookup(id);
        return mapped.isNull() ? id : mapped;
    };
    if (OdResBuf* c = chain()) {
        m_items.reset();
        for (OdResBuf* p = c; p; p = p->nextItem()) {
            OdDbObjectId id = p->getObjectId();
            if (!id.isNull())
                p->setObjectId(map(id));
        }
        return;
    }
    if (!m_items)
        return;
    bool any = false;
    for (const OdResBufItems::TItem& it : m_items->items)
        any = any || (it.kind == OdResBuf::kObjectIdValue && it.id);
    if (!any)
        return;
    OdResBufItems* items = itemsToAppend();
    for (OdResBufItems::TItem& it : items->items) {
        if (it.kind == OdResBuf::kObjectIdValue && it.id)
            it.id = map(OdDbObjectId(it.id)).stub();
    }
}

void OdDbKeptGroups::unshare() {
    if (OdResBuf* c = chain())
        setChain(odResBufCopyChain(c).get());
}
