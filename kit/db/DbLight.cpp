/*
 * Converts a light's kept DXF groups between two ways of giving its colour: one packed 32-bit
 * value, or an index with an optional true colour. One function does both directions, chosen by
 * the target version, and builds a new list without touching the source. dxfInEnd brings what was
 * read to the vAC32 form, and keptDxfGroupsFor converts again for the version being written.
 */
#include "kit/db/DbLight.h"

#include "kit/db/CmColor.h"
#include "kit/db/DbFiler.h"

namespace {

// The top byte tells the kind and the rest holds the value: 0xC3000005 is index 5, 0xC2FF8000 is
// the true colour 255, 128, 0.
constexpr std::uint32_t kByLayer = 0xC0000000u, kByBlock = 0xC1000000u, kTrueColor = 0xC2000000u,
                        kIndexed = 0xC3000000u;

std::uint32_t valueOfIndex(std::int64_t index) {
    return index == 256 ? kByLayer : index == 0 ? kByBlock : kIndexed | static_cast<std::uint32_t>(index & 0xFF);
}

}  // namespace

OdResBufPtr odDbLightGroupsForVersion(const OdResBuf* groups, OdDb::DwgVersion version) {
    const bool older = version < OdDb::vAC18;
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    auto add = [&](OdResBufPtr rb) { tail = tail ? odResBufLink(tail, std::move(rb)) : (head = std::move(rb)).get(); };
    bool own = false;
    int nineties = 0;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        const int code = rb->restype();
        // Evaluated again at each 100, so a 63 or 90 of another class's part is copied unchanged.
        if (code == 100)
            own = rb->getString() == OdString(L"AcDbLight");
        // The colour comes after the class version (90), the name, type and status, in either form.
        if (own && code == 90 && ++nineties == 2 && !older) {
            // The group may hold a negative number; the cast restores the bits, so -1023410171
            // becomes 0xC3000005, index 5.
            const std::uint32_t v = static_cast<std::uint32_t>(rb->getInt64());
            if (v >> 24 == kTrueColor >> 24) {
                add(OdResBuf::newRb(63, std::int64_t{OdCmEntityColor::lookUpACI(
                                            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                            static_cast<std::uint8_t>(v))}));
                add(OdResBuf::newRb(421, std::int64_t{v & 0xFFFFFF}));
            } else {
                add(OdResBuf::newRb(63, std::int64_t{v == kByLayer ? 256 : v == kByBlock ? 0 : v & 0xFF}));
            }
            continue;
        }
        if (own && code == 63 && older) {
            std::uint32_t v = valueOfIndex(rb->getInt64());
            if (rb->next() && rb->next()->restype() == 421) {
                // Stepping onto the 421 uses it up, so it is not copied as well.
                rb = rb->next().get();
                v = kTrueColor | (static_cast<std::uint32_t>(rb->getInt64()) & 0xFFFFFF);
            }
            // Goes out as a signed 32-bit number, hence negative for these kinds.
            add(OdResBuf::newRb(90, std::int64_t{static_cast<std::int32_t>(v)}));
            continue;
        }
        OdResBufPtr copy = OdResBuf::newRb(code);
        copy->copyFrom(rb);
        add(std::move(copy));
    }
    return head;
}

OdResult OdDbLight::dxfInEnd(OdDbDxfFiler* filer) {
    OdDbProxyData& kept = keptData();
    if (kept.dxfGroups)
        kept.dxfGroups = odDbLightGroupsForVersion(kept.dxfGroups.get(), OdDb::vAC32);
    return OdDbKeptDataEntity::dxfInEnd(filer);
}

OdResBufPtr OdDbLight::keptDxfGroupsFor(const OdDbDxfFiler* filer) const {
    OdResBufPtr groups = OdDbKeptDataEntity::keptDxfGroupsFor(filer);
    return groups.isNull() ? groups : odDbLightGroupsForVersion(groups.get(), filer->dwgVersion());
}
