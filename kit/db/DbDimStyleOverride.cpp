/*
 * Rebuilds an entity's ACAD extended data with one dimension style override set. The present chain
 * is split into the items before the braces, the pairs inside them and the items after; a new
 * chain is then built from the three groups and handed to setXData. An entity without ACAD data
 * gets a chain that holds the one pair.
 */
#include "kit/db/DbDimStyleOverride.h"

#include <utility>
#include <vector>

OdResult odDbSetDimStyleOverride(OdDbEntity* entity, std::int16_t dxfCode, const OdResBufPtr& value) {
    // The overrides live in the ACAD extended data as "DSTYLE" { code value ... }; other ACAD items stay.
    std::vector<OdResBufPtr> before, after;
    std::vector<std::pair<std::int16_t, OdResBufPtr>> pairs;
    int part = 0;  // 0 before the list, 1 inside it, 2 after it
    OdResBufPtr rb = entity->xData(L"ACAD");
    for (rb = rb ? rb->next() : rb; rb; rb = rb->next()) {
        if (part == 0 && rb->restype() == OdResBuf::kDxfXdAsciiString && rb->getString() == L"DSTYLE") {
            continue;
        }
        if (rb->restype() == OdResBuf::kDxfXdControlString) {
            part = rb->getString() == L"{" ? 1 : 2;
            continue;
        }
        // A pair takes two links, so the value is consumed here along with its code: 40 followed
        // by 2.0 becomes the pair (40, 2.0), and the loop goes on after the 2.0.
        if (part == 1 && rb->restype() == OdResBuf::kDxfXdInteger16 && rb->next()) {
            pairs.emplace_back(rb->getInt16(), rb->next());
            rb = rb->next();
            continue;
        }
        (part == 0 ? before : after).push_back(rb);
    }
    bool replaced = false;
    // There is no break after a match, so a code listed twice gets the new value in both places.
    for (auto& [code, old] : pairs) {
        if (code == dxfCode) {
            old = value;
            replaced = true;
        }
    }
    if (!replaced) {
        pairs.emplace_back(dxfCode, value);
    }
    OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = head;
    auto append = [&](OdResBufPtr item) {
        // The new chain links copies, so setNext does not relink the nodes read from the entity or
        // the caller's value.
        OdResBufPtr copy = OdResBuf::newRb(item->restype());
        copy->copyFrom(item.get());
        tail = tail->setNext(copy.get());
    };
    for (const auto& item : before) {
        append(item);
    }
    tail = tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE")).get());
    tail = tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{")).get());
    for (const auto& [code, item] : pairs) {
        tail = tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int16_t(code)).get());
        append(item);
    }
    tail = tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}")).get());
    for (const auto& item : after) {
        append(item);
    }
    return entity->setXData(head.get());
}
