#include "kit/io/dwgw/DwgKeptPlainRecords.h"

#include <cmath>
#include <numbers>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {
namespace {

// How one value is filed. DWG: Real, Angle BD (radians); Byte RC; Text T; Point, Scale 3BD; Normal BE;
// Reference a hard pointer in the handle stream; Vertices a BL count, then that many 2RD. DXF: one group
// per number (a point's coordinates at code, code+10, code+20; a scale's at code, code+1, code+2; the
// vertices as pairs at code and code+10), angles in degrees.
enum class Kind : uint8_t { Real, Angle, Byte, Text, Point, Scale, Normal, Reference, Vertices };

struct Field {
    Kind kind;
    int dxf;
    double byDefault;  // the value DXF leaves out (each coordinate of a point or scale; a normal is 0,0,1)
};

struct Record {
    const wchar_t* dxfName;
    const wchar_t* className;
    bool entity;
    const wchar_t* marker;
    const std::vector<Field>* fields;  // in DWG stream order
    std::vector<int> dxfOrder;         // the fields' codes in the order DXF gives them
};

// An underlay: where and how its page is placed, how it is shown, and its clip boundary.
const std::vector<Field> kUnderlay = {
    {Kind::Normal, 210, 0},   {Kind::Point, 10, 0},  {Kind::Scale, 41, 1},    {Kind::Angle, 50, 0},
    {Kind::Byte, 280, 2},     {Kind::Byte, 281, 100}, {Kind::Byte, 282, 0},   {Kind::Vertices, 11, 0},
    {Kind::Reference, 340, 0},
};
const std::vector<int> kUnderlayDxfOrder = {340, 10, 41, 50, 210, 280, 281, 282, 11};

// An underlay's definition: the file and the page (sheet, model) of it that is shown.
const std::vector<Field> kDefinition = {{Kind::Text, 1, 0}, {Kind::Text, 2, 0}};
const std::vector<int> kDefinitionDxfOrder = {1, 2};

const Record kRecords[] = {
    {L"PDFUNDERLAY", L"AcDbPdfReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"DWFUNDERLAY", L"AcDbDwfReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"DGNUNDERLAY", L"AcDbDgnReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"PDFDEFINITION", L"AcDbPdfDefinition", false, L"AcDbUnderlayDefinition", &kDefinition, kDefinitionDxfOrder},
    {L"DWFDEFINITION", L"AcDbDwfDefinition", false, L"AcDbUnderlayDefinition", &kDefinition, kDefinitionDxfOrder},
    {L"DGNDEFINITION", L"AcDbDgnDefinition", false, L"AcDbUnderlayDefinition", &kDefinition, kDefinitionDxfOrder},
};

constexpr uint8_t kHardPointer = 5;
// The flags the record's form is known for: clipped, shown, monochrome, adjusted for the background.
// An inverted clip (16) brings a second boundary whose form no file seen shows; such records stay whole.
constexpr int64_t kKnownFlags = 0x0F;
// Contrast and fade are percentages.
constexpr int64_t kMostPercent = 100;
// A boundary has a few vertices; a count beyond this is damage.
constexpr int64_t kMostVertices = 1000000;

const Record* recordOf(const OdDbObject* obj) {
    if (!obj)
        return nullptr;
    const bool entity = !OdDbProxyEntity::cast(obj).isNull();
    if (!entity && OdDbProxyObject::cast(obj).isNull())
        return nullptr;
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept)
        return nullptr;
    for (const Record& r : kRecords)
        if (r.entity == entity && kept->originalDxfName == OdString(r.dxfName))
            return &r;
    return nullptr;
}

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// Where each field's values begin among the fields (a field after the vertices moves with their count);
// false when the values are not the record's form.
bool offsetsOf(const Record& r, const std::vector<DwgKeptValue>& values, std::vector<size_t>& at) {
    at.clear();
    size_t i = 0;
    auto holds = [&](size_t n, auto probe) {
        for (size_t k = 0; k < n; ++k)
            if (i + k >= values.size() || !probe(values[i + k]))
                return false;
        return true;
    };
    auto isReal = [](const DwgKeptValue& v) { return std::holds_alternative<double>(v); };
    auto isInt = [](const DwgKeptValue& v) { return std::holds_alternative<int64_t>(v); };
    for (const Field& f : *r.fields) {
        at.push_back(i);
        size_t n = 1;
        bool ok = false;
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                ok = holds(1, isReal);
                break;
            case Kind::Byte:
                ok = holds(1, isInt);
                break;
            case Kind::Text:
                ok = holds(1, [](const DwgKeptValue& v) { return std::holds_alternative<std::wstring>(v); });
                break;
            case Kind::Point:
            case Kind::Scale:
            case Kind::Normal:
                n = 3;
                ok = holds(3, isReal);
                break;
            case Kind::Reference:
                ok = holds(1, [](const DwgKeptValue& v) { return std::holds_alternative<uint64_t>(v); });
                break;
            case Kind::Vertices: {
                if (!holds(1, isInt))
                    return false;
                const int64_t count = std::get<int64_t>(values[i]);
                if (count < 0 || count > kMostVertices)
                    return false;
                ++i;
                n = 2 * size_t(count);
                ok = holds(n, isReal);
                break;
            }
        }
        if (!ok)
            return false;
        i += n;
    }
    return i == values.size();
}

// The values a record of this class can hold: a unit normal, flags and percentages of their ranges.
bool plausible(const Record& r, const std::vector<DwgKeptValue>& values) {
    std::vector<size_t> at;
    if (!offsetsOf(r, values, at))
        return false;
    for (size_t k = 0; k < r.fields->size(); ++k) {
        const Field& f = (*r.fields)[k];
        const size_t i = at[k];
        if (f.kind == Kind::Normal) {
            const double x = std::get<double>(values[i]), y = std::get<double>(values[i + 1]),
                         z = std::get<double>(values[i + 2]);
            if (!(std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0) < 1e-6))
                return false;
        } else if (f.kind == Kind::Byte) {
            const int64_t v = std::get<int64_t>(values[i]);
            if (v < 0 || v > (f.dxf == 280 ? kKnownFlags : kMostPercent))
                return false;
        } else if (f.kind == Kind::Real || f.kind == Kind::Angle || f.kind == Kind::Point || f.kind == Kind::Scale ||
                   f.kind == Kind::Vertices) {
            const size_t end = k + 1 < at.size() ? at[k + 1] : values.size();
            for (size_t j = f.kind == Kind::Vertices ? i + 1 : i; j < end; ++j)
                if (!std::isfinite(std::get<double>(values[j])))
                    return false;
        }
    }
    return true;
}

bool fromDwg(const Record& r, const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    DwgVersion version;
    if (!dwgKeptReleaseOf(kept, version))
        return false;
    DwgKeptStreams streams(kept, version, dwgCodePageOfDb(obj->database()));
    DwgBitReader& data = streams.data;
    size_t nextHandle = 0;
    auto three = [&out](const DwgPoint3& p) {
        out.emplace_back(p.x);
        out.emplace_back(p.y);
        out.emplace_back(p.z);
    };
    for (const Field& f : *r.fields) {
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                out.emplace_back(data.readBD());
                break;
            case Kind::Byte:
                out.emplace_back(int64_t{data.readRC()});
                break;
            case Kind::Text:
                out.emplace_back(data.readT());
                break;
            case Kind::Point:
            case Kind::Scale:
                three(data.read3BD());
                break;
            case Kind::Normal:
                three(data.readBE());
                break;
            case Kind::Reference:
                if (nextHandle >= kept.dwgHandles.size())
                    return false;
                out.emplace_back(handleOf(kept.dwgHandles[nextHandle++]));
                break;
            case Kind::Vertices: {
                const uint32_t n = data.readBL();
                // Each vertex takes 128 bits: a count beyond what is left is damage, not a boundary.
                if (!data.ok() || n > kMostVertices || n > data.remainingBits() / 128)
                    return false;
                out.emplace_back(int64_t{n});
                for (uint32_t k = 0; k < n; ++k) {
                    const DwgPoint2 p = data.read2RD();
                    out.emplace_back(p.x);
                    out.emplace_back(p.y);
                }
                break;
            }
        }
        if (!data.ok() || !streams.strings.ok())
            return false;
    }
    // All of the data, texts and references accounted for: anything else is a form not known here.
    return streams.exact() && nextHandle == kept.dwgHandles.size() && plausible(r, out);
}

bool fromDxf(const Record& r, const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    // The values by field, each at its default until a group gives it.
    std::vector<std::vector<DwgKeptValue>> byField;
    for (const Field& f : *r.fields) {
        std::vector<DwgKeptValue> v;
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                v = {f.byDefault};
                break;
            case Kind::Byte:
                v = {int64_t(f.byDefault)};
                break;
            case Kind::Text:
                v = {std::wstring()};
                break;
            case Kind::Point:
            case Kind::Scale:
                v = {f.byDefault, f.byDefault, f.byDefault};
                break;
            case Kind::Normal:
                v = {0.0, 0.0, 1.0};
                break;
            case Kind::Reference:
                v = {uint64_t{0}};
                break;
            case Kind::Vertices:
                v = {int64_t{0}};
                break;
        }
        byField.push_back(std::move(v));
    }
    bool marked = false;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        const int code = rb->restype();
        if (code == 100) {
            // Only the record's own subclass: groups of another would be lost.
            if (marked || rb->getString() != OdString(r.marker))
                return false;
            marked = true;
            continue;
        }
        bool taken = false;
        for (size_t k = 0; k < r.fields->size() && !taken; ++k) {
            const Field& f = (*r.fields)[k];
            std::vector<DwgKeptValue>& v = byField[k];
            switch (f.kind) {
                case Kind::Real:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getDouble();
                    break;
                case Kind::Angle:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getDouble() * std::numbers::pi / 180.0;
                    break;
                case Kind::Byte:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getInt64();
                    break;
                case Kind::Text:
                    if ((taken = code == f.dxf))
                        v[0] = std::wstring(rb->getString().c_str());
                    break;
                case Kind::Point:
                case Kind::Normal:
                case Kind::Scale: {
                    const int step = f.kind == Kind::Scale ? 1 : 10;
                    if (code == f.dxf && rb->holdsPoint()) {
                        const OdGePoint3d p = rb->getPoint3d();
                        v = {p.x, p.y, p.z};
                        taken = true;
                    } else {
                        for (int axis = 0; axis < 3 && !taken; ++axis)
                            if ((taken = code == f.dxf + axis * step))
                                v[size_t(axis)] = rb->getDouble();
                    }
                    break;
                }
                case Kind::Reference:
                    if ((taken = code == f.dxf)) {
                        const OdDbObjectId id = rb->getObjectId();
                        v[0] = id.isNull() ? static_cast<uint64_t>(rb->getHandle()) : handleOf(id);
                    }
                    break;
                case Kind::Vertices:
                    if (code == f.dxf) {
                        if (std::get<int64_t>(v[0]) >= kMostVertices)
                            return false;
                        const OdGePoint3d p = rb->holdsPoint() ? rb->getPoint3d() : OdGePoint3d(rb->getDouble(), 0, 0);
                        v[0] = std::get<int64_t>(v[0]) + 1;
                        v.emplace_back(p.x);
                        v.emplace_back(p.y);
                        taken = true;
                    } else if (code == f.dxf + 10 && std::get<int64_t>(v[0]) > 0) {
                        v.back() = rb->getDouble();
                        taken = true;
                    }
                    break;
            }
        }
        // A group the record has no place for: the groups are not this form, and converting would lose it.
        if (!taken)
            return false;
    }
    for (std::vector<DwgKeptValue>& v : byField)
        out.insert(out.end(), v.begin(), v.end());
    return plausible(r, out);
}

}  // namespace

bool dwgIsKeptPlainRecord(const OdDbObject* obj) {
    return recordOf(obj) != nullptr;
}

const wchar_t* dwgKeptPlainRecordClassName(const OdDbObject* obj) {
    const Record* r = recordOf(obj);
    return r ? r->className : nullptr;
}

bool dwgKeptPlainRecordFields(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    const Record* r = recordOf(obj);
    if (!r)
        return false;
    const bool ok = kept.dwgVersion == OdDb::kDHL_Unknown ? fromDxf(*r, kept.dxfGroups.get(), out)
                                                          : fromDwg(*r, obj, kept, out);
    if (!ok)
        out.clear();
    return ok;
}

bool dwgWriteKeptPlainRecordFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                   DwgBitWriter& data, DwgBitWriter& handles) {
    const Record* r = recordOf(obj);
    std::vector<size_t> at;
    if (!r || !plausible(*r, fields) || !offsetsOf(*r, fields, at))
        return false;
    auto real = [&fields](size_t i) { return std::get<double>(fields[i]); };
    for (size_t k = 0; k < r->fields->size(); ++k) {
        const Field& f = (*r->fields)[k];
        const size_t i = at[k];
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                data.writeBD(real(i));
                break;
            case Kind::Byte:
                data.writeRC(static_cast<uint8_t>(std::get<int64_t>(fields[i])));
                break;
            case Kind::Text:
                data.writeT(std::get<std::wstring>(fields[i]));
                break;
            case Kind::Point:
            case Kind::Scale:
                data.write3BD(DwgPoint3{real(i), real(i + 1), real(i + 2)});
                break;
            case Kind::Normal:
                data.writeBE(DwgPoint3{real(i), real(i + 1), real(i + 2)});
                break;
            case Kind::Reference:
                handles.writeH(kHardPointer, std::get<uint64_t>(fields[i]));
                break;
            case Kind::Vertices: {
                const int64_t n = std::get<int64_t>(fields[i]);
                data.writeBL(static_cast<uint32_t>(n));
                for (int64_t v = 0; v < n; ++v)
                    data.write2RD(DwgPoint2{real(i + 1 + 2 * size_t(v)), real(i + 2 + 2 * size_t(v))});
                break;
            }
        }
    }
    return true;
}

OdResBufPtr dwgKeptPlainRecordFieldsAsDxf(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                          OdDbDatabase* db) {
    const Record* r = recordOf(obj);
    std::vector<size_t> at;
    if (!r || !plausible(*r, fields) || !offsetsOf(*r, fields, at))
        return OdResBufPtr();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(r->marker));
    OdResBuf* tail = head.get();
    auto add = [&tail](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    auto real = [&fields](size_t i) { return std::get<double>(fields[i]); };
    for (int code : r->dxfOrder) {
        for (size_t k = 0; k < r->fields->size(); ++k) {
            const Field& f = (*r->fields)[k];
            if (f.dxf != code)
                continue;
            const size_t i = at[k];
            switch (f.kind) {
                case Kind::Real:
                    add(OdResBuf::newRb(f.dxf, real(i)));
                    break;
                case Kind::Angle:
                    add(OdResBuf::newRb(f.dxf, real(i) * 180.0 / std::numbers::pi));
                    break;
                case Kind::Byte:
                    add(OdResBuf::newRb(f.dxf, std::get<int64_t>(fields[i])));
                    break;
                case Kind::Text:
                    add(OdResBuf::newRb(f.dxf, OdString(std::get<std::wstring>(fields[i]).c_str())));
                    break;
                case Kind::Normal:
                    // The usual normal is left out, as DXF files leave it.
                    if (real(i) == 0.0 && real(i + 1) == 0.0 && real(i + 2) == 1.0)
                        break;
                    [[fallthrough]];
                case Kind::Point:
                case Kind::Scale: {
                    const int step = f.kind == Kind::Scale ? 1 : 10;
                    for (int axis = 0; axis < 3; ++axis)
                        add(OdResBuf::newRb(f.dxf + axis * step, real(i + size_t(axis))));
                    break;
                }
                case Kind::Reference: {
                    const uint64_t h = std::get<uint64_t>(fields[i]);
                    add(OdResBuf::newRb(f.dxf, h && db ? db->getOdDbObjectId(OdDbHandle(h)) : OdDbObjectId()));
                    break;
                }
                case Kind::Vertices: {
                    const int64_t n = std::get<int64_t>(fields[i]);
                    for (int64_t v = 0; v < n; ++v) {
                        add(OdResBuf::newRb(f.dxf, real(i + 1 + 2 * size_t(v))));
                        add(OdResBuf::newRb(f.dxf + 10, real(i + 2 + 2 * size_t(v))));
                    }
                    break;
                }
            }
        }
    }
    return head;
}

}  // namespace kit::dwg
