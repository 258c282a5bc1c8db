#include "kit/io/dwg/DwgRecoverObjects.h"

#include <algorithm>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgObjectRecord.h"

namespace kit::dwg {

namespace {

// No object of a real drawing comes near this; a larger size read from damaged bytes would make the
// search check the checksum of megabytes at every byte.
constexpr uint32_t kMaxScannedRecord = 4u << 20;

// The handle a record at `offset` carries when its size and checksum hold, else 0; `end` is where
// the record and its checksum end.
uint64_t recordAt(const DwgFileSections& s, size_t offset, size_t to, size_t& end) {
    const uint8_t* sec = s.objects.data;
    DwgBitReader prefix(sec, to, s.version);
    prefix.setPosition(offset * 8);
    const uint32_t size = prefix.readMS();
    if (s.version >= DwgVersion::R2010)
        prefix.readUMC();
    if (!prefix.ok() || size == 0 || size > kMaxScannedRecord)
        return 0;
    const size_t body = prefix.position() / 8;
    if (size > to - body || to - body - size < 2)
        return 0;
    const size_t bodyEnd = body + size;
    const uint16_t stored = static_cast<uint16_t>(sec[bodyEnd] | (sec[bodyEnd + 1] << 8));
    if (dwgCrc16(sec + offset, bodyEnd - offset) != stored)
        return 0;
    DwgBitReader data(sec, bodyEnd, s.version);
    data.setPosition(body * 8);
    data.readOT();
    if (s.version >= DwgVersion::R2000 && s.version < DwgVersion::R2010)
        data.readRL();
    const uint64_t handle = data.readH().value;
    if (!data.ok())
        return 0;
    end = bodyEnd + 2;
    return handle;
}

}  // namespace

std::vector<DwgObjectLocation> scanDwgObjectRecords(const DwgFileSections& sections,
                                                    const std::vector<DwgClass>& classes, size_t from, size_t to) {
    std::vector<DwgObjectLocation> found;
    if (!sections.objects.present())
        return found;
    to = std::min(to, sections.objects.size);
    DwgFileSections checked;  // the record's own checks, with checksums on whatever the caller set
    checked.version = sections.version;
    checked.codePage = sections.codePage;
    checked.objects.data = sections.objects.data;
    checked.objects.size = to;
    for (size_t at = from; at + 4 <= to;) {
        size_t end = 0;
        const uint64_t handle = recordAt(sections, at, to, end);
        DwgObjectRecord record;
        if (handle != 0 && record.open(checked, classes, DwgObjectLocation{handle, at}).ok()) {
            found.push_back(DwgObjectLocation{handle, at});
            at = end;
            continue;
        }
        ++at;
    }
    return found;
}

void dwgObjectRecordSpan(const DwgFileSections& sections, size_t& from, size_t& to) {
    from = 0;
    to = sections.objects.size;
    if (sections.version >= DwgVersion::R2004) {
        from = std::min<size_t>(4, to);  // the leading 0x0DCA
        return;
    }
    // Before 2004 the object area is the file: records lie after the classes, before the map.
    const uint8_t* base = sections.objects.data;
    auto offsetOf = [&](const DwgSection& s) -> size_t {
        if (!s.present() || s.data < base || s.data > base + to)
            return 0;
        return size_t(s.data - base);
    };
    if (size_t c = offsetOf(sections.classes))
        from = std::min(to, c + sections.classes.size);
    else if (size_t h = offsetOf(sections.header))
        from = std::min(to, h + sections.header.size);
    if (size_t m = offsetOf(sections.handles); m > from)
        to = m;
}

}  // namespace kit::dwg
