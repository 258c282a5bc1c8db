#include "kit/io/dwgw/DwgKeptMaterial.h"

#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <string>

#include "kit/db/DbObject.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {

namespace {

// The record, verified on the 2007-2018 samples: name and description; the ambient, diffuse and specular
// colours (method, factor, and the colour where the method overrides it); six maps (diffuse, specular,
// reflection, opacity, bump, refraction), each a blend factor, the mapper's projection, tiling and
// automatic transform bytes, its matrix, the map's source, and where the source is a file the file's name
// (in the texts of 2007 on); the gloss after the specular map (DXF gives it before the specular colour),
// the opacity and the refraction index before their maps; then translucence, a real that is 0 in every
// file seen, reflectivity, the illumination model, the channel flags and two bits (1 and 0 in every file
// seen). Texts go without a terminating zero. DXF leaves out a value at its default (a map's source where
// it is a file, as the reference has it, though the diffuse map's is always there) and a matrix that is
// the identity, and gives the refraction map no source. It leaves out the mappers' bytes too where they
// are what the samples hold for the groups given: box mappers (2, 1, 1) in a material whose diffuse map
// takes the scene (all the CAD program's own), planar ones (1, 1, 1) in one whose diffuse map names a
// file (the entity drawings of 2018 and their twin); other mappers go as their groups. Records of R13 to 2004
// (verified on the R14, 2000 and 2004 samples against the twins of 2000 and 2004, and on the entity drawings
// of 2000, whose maps name empty files) end after the refraction map, their texts in the file's code page
// with the terminating zero: what 2007 added has its default there, and a material whose added values are not
// at their defaults goes into those releases whole.
enum class Kind : uint8_t { Text, Byte, Real, Long, Bit, Color, Cell, Projection, FileName };
enum class Dxf : uint8_t { Always, UnlessDefault, None };

struct Field {
    Kind kind;
    int code;
    double def;
    Dxf dxf;
    // Only the default is known to mean what the DXF groups say (the refraction map's source, a real and
    // two bits 2007 added).
    bool fixed = false;
    // A colour: its method's field; a matrix cell: the matrix's first cell; a file name: its map's source;
    // a mapper's projection: the diffuse map's source.
    size_t group = 0;
    // Stored from 2007 on only.
    bool later = false;
};

struct Table {
    std::vector<Field> fields;  // in the order of the DXF groups
    std::vector<size_t> stream;
};

const Table& table() {
    static const Table kTable = [] {
        Table t;
        size_t diffuseSource = SIZE_MAX;
        auto add = [&](Kind kind, int code, double def, Dxf dxf, bool fixed = false) {
            t.fields.push_back({kind, code, def, dxf, fixed});
            return t.fields.size() - 1;
        };
        auto addColor = [&](int method, int factor, int value) {
            const size_t m = add(Kind::Byte, method, 0, Dxf::UnlessDefault);
            const size_t f = add(Kind::Real, factor, 1, Dxf::UnlessDefault);
            const size_t c = add(Kind::Color, value, 0, Dxf::Always);
            t.fields[c].group = m;
            t.stream.insert(t.stream.end(), {m, f, c});
        };
        auto addMap = [&](int blend, int source, int fileName, std::array<int, 3> mapper, int matrix) {
            const size_t b = add(Kind::Real, blend, 1, Dxf::UnlessDefault);
            // The refraction map's source has no group in any file seen; the others' have.
            const size_t s = source
                                 ? add(Kind::Byte, source, 1, source == 72 ? Dxf::Always : Dxf::UnlessDefault)
                                 : add(Kind::Byte, 0, 0, Dxf::None, true);
            const size_t n = add(Kind::FileName, fileName, 0, fileName ? Dxf::UnlessDefault : Dxf::None);
            t.fields[n].group = s;
            const size_t r = add(Kind::Projection, mapper[0], 1, Dxf::UnlessDefault);
            if (diffuseSource == SIZE_MAX)
                diffuseSource = s;
            t.fields[r].group = diffuseSource;
            add(Kind::Byte, mapper[1], 1, Dxf::UnlessDefault);
            add(Kind::Byte, mapper[2], 1, Dxf::UnlessDefault);
            const size_t m = t.fields.size();
            for (int i = 0; i < 16; ++i)
                t.fields[add(Kind::Cell, matrix, i % 5 == 0 ? 1 : 0, Dxf::UnlessDefault)].group = m;
            t.stream.insert(t.stream.end(), {b, r, r + 1, r + 2});
            for (size_t i = m; i < m + 16; ++i)
                t.stream.push_back(i);
            t.stream.insert(t.stream.end(), {s, n});
        };
        auto addReal = [&](int code, double def, Dxf dxf = Dxf::UnlessDefault) {
            t.stream.push_back(add(Kind::Real, code, def, dxf, dxf == Dxf::None));
        };
        t.stream.push_back(add(Kind::Text, 1, 0, Dxf::Always));
        t.stream.push_back(add(Kind::Text, 2, 0, Dxf::UnlessDefault));
        addColor(70, 40, 90);
        addColor(71, 41, 91);
        addMap(42, 72, 3, {73, 74, 75}, 43);
        const size_t gloss = add(Kind::Real, 44, 0.5, Dxf::UnlessDefault);
        addColor(76, 45, 92);
        addMap(46, 77, 4, {78, 79, 170}, 47);
        t.stream.push_back(gloss);
        addMap(48, 171, 6, {172, 173, 174}, 49);
        addReal(140, 1);
        addMap(141, 175, 7, {176, 177, 178}, 142);
        addMap(143, 179, 8, {270, 271, 272}, 144);
        addReal(145, 1);
        addMap(146, 0, 0, {274, 275, 276}, 147);
        const size_t later = t.fields.size();
        addReal(148, 0);
        addReal(0, 0, Dxf::None);
        addReal(468, 0);
        t.stream.push_back(add(Kind::Long, 93, 0, Dxf::UnlessDefault));
        t.stream.push_back(add(Kind::Long, 94, 127, Dxf::UnlessDefault));
        t.stream.push_back(add(Kind::Bit, 0, 1, Dxf::None, true));
        t.stream.push_back(add(Kind::Bit, 0, 0, Dxf::None, true));
        for (size_t i = later; i < t.fields.size(); ++i)
            t.fields[i].later = true;
        return t;
    }();
    return kTable;
}

DwgKeptValue defaultOf(const Field& f) {
    switch (f.kind) {
        case Kind::Text:
        case Kind::FileName:
            return std::wstring();
        case Kind::Real:
        case Kind::Cell:
            return f.def;
        default:
            return static_cast<int64_t>(f.def);
    }
}

// What a value goes without in DXF: its default, for a mapper's projection the one the material's
// diffuse map source gives.
double defaultIn(const Field& f, const std::vector<DwgKeptValue>& fields) {
    if (f.kind == Kind::Projection)
        return std::get<int64_t>(fields[f.group]) == 0 ? 2 : 1;
    return f.def;
}

bool isDefault(const Field& f, const DwgKeptValue& v, const std::vector<DwgKeptValue>& fields) {
    if (const auto* s = std::get_if<std::wstring>(&v))
        return s->empty();
    if (const auto* d = std::get_if<double>(&v))
        return *d == f.def;
    const auto* n = std::get_if<int64_t>(&v);
    return n && *n == static_cast<int64_t>(defaultIn(f, fields));
}

// A colour whose method overrides the current one, a file name whose map's source is a file: each is
// there where the field it follows says 1.
bool given(const Field& f, const std::vector<DwgKeptValue>& fields) {
    return std::get<int64_t>(fields[f.group]) == 1;
}

// The values the layout can stand for: fixed fields at their default, colour methods of 0 (the current
// colour) or 1 (the colour given), map sources of 0 (the scene) or 1 (a file; what a procedural map
// stores is not known), a file name only where the source is a file, matrices the same whichever way
// their cells are ordered.
bool sound(const std::vector<DwgKeptValue>& fields) {
    const Table& t = table();
    if (fields.size() != t.fields.size())
        return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = t.fields[i];
        if (defaultOf(f).index() != fields[i].index())
            return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = t.fields[i];
        if (f.fixed && !isDefault(f, fields[i], fields))
            return false;
        if (f.kind == Kind::Color || f.kind == Kind::FileName) {
            const int64_t choice = std::get<int64_t>(fields[f.group]);
            if (choice != 0 && choice != 1)
                return false;
        }
        if (f.kind == Kind::FileName && !given(f, fields) && !isDefault(f, fields[i], fields))
            return false;
        if (f.kind == Kind::Cell && i == f.group)
            for (int r = 0; r < 4; ++r)
                for (int c = r + 1; c < 4; ++c)
                    if (std::get<double>(fields[i + 4 * r + c]) != std::get<double>(fields[i + 4 * c + r]))
                        return false;
    }
    return true;
}

bool storedIn(const Field& f, DwgVersion version) {
    return !f.later || version >= DwgVersion::R2007;
}

}  // namespace

bool dwgIsKeptMaterial(const OdDbObject* obj) {
    return obj && obj->isA()->name() == OdString(L"AcDbMaterial");
}

bool dwgKeptMaterialFitsIn(const std::vector<DwgKeptValue>& fields, DwgVersion version) {
    if (!sound(fields))
        return false;
    const Table& t = table();
    for (size_t i = 0; i < fields.size(); ++i)
        if (!storedIn(t.fields[i], version) && !isDefault(t.fields[i], fields[i], fields))
            return false;
    return true;
}

bool dwgKeptMaterialFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, int codePage,
                                  std::vector<DwgKeptValue>& out) {
    out.clear();
    if (!kept.dwgHandles.empty())
        return false;
    const Table& t = table();
    DwgKeptStreams streams(kept, version, codePage);
    DwgBitReader& data = streams.data;
    out.resize(t.fields.size());
    for (size_t i : t.stream) {
        const Field& f = t.fields[i];
        if (!storedIn(f, version)) {
            out[i] = defaultOf(f);
            continue;
        }
        switch (f.kind) {
            case Kind::Text:
                out[i] = data.readT();
                break;
            case Kind::FileName:
                out[i] = given(f, out) ? data.readT() : std::wstring();
                break;
            case Kind::Byte:
            case Kind::Projection:
                out[i] = int64_t{data.readRC()};
                break;
            case Kind::Real:
            case Kind::Cell:
                out[i] = data.readBD();
                break;
            case Kind::Long:
                out[i] = int64_t{data.readBL()};
                break;
            case Kind::Bit:
                out[i] = int64_t{data.readB()};
                break;
            case Kind::Color:
                out[i] = given(f, out) ? int64_t{data.readBL()} : int64_t{0};
                break;
        }
        if (!data.ok() || !streams.strings.ok())
            return false;
    }
    return streams.exact() && sound(out);
}

bool dwgKeptMaterialFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    out.clear();
    std::map<int, std::deque<const OdResBuf*>> byCode;
    bool own = false;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        if (rb->restype() == 100)
            own = rb->getString() == OdString(L"AcDbMaterial");
        else if (own)
            byCode[rb->restype()].push_back(rb);
        else
            return false;
    }
    auto next = [&](int code) -> const OdResBuf* {
        auto it = byCode.find(code);
        if (it == byCode.end() || it->second.empty())
            return nullptr;
        const OdResBuf* rb = it->second.front();
        it->second.pop_front();
        return rb;
    };
    const Table& t = table();
    bool matrixGiven = false;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const Field& f = t.fields[i];
        if (f.dxf == Dxf::None) {
            out.push_back(defaultOf(f));
            continue;
        }
        if (f.kind == Kind::Cell && i == f.group)
            matrixGiven = byCode.count(f.code) && !byCode[f.code].empty();
        const bool wanted = f.kind == Kind::Color || f.kind == Kind::FileName
                                ? given(f, out)
                                : f.kind != Kind::Cell || matrixGiven;
        const OdResBuf* rb = wanted ? next(f.code) : nullptr;
        if (!rb) {
            // A colour the method names, or a matrix cut short, has to be there.
            if (wanted && (f.kind == Kind::Color || f.kind == Kind::Cell))
                return false;
            out.push_back(f.kind == Kind::Projection ? DwgKeptValue(static_cast<int64_t>(defaultIn(f, out)))
                                                     : defaultOf(f));
            continue;
        }
        switch (f.kind) {
            case Kind::Text:
            case Kind::FileName:
                out.emplace_back(std::wstring(rb->getString().c_str()));
                break;
            case Kind::Real:
            case Kind::Cell:
                out.emplace_back(rb->getDouble());
                break;
            case Kind::Color:
                out.emplace_back(int64_t{static_cast<uint32_t>(rb->getInt64())});
                break;
            default:
                out.emplace_back(rb->getInt64());
                break;
        }
    }
    for (const auto& [code, left] : byCode)
        if (!left.empty())
            return false;
    return sound(out);
}

bool dwgWriteKeptMaterialFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data) {
    if (!dwgKeptMaterialFitsIn(fields, version))
        return false;
    const Table& t = table();
    for (size_t i : t.stream) {
        const Field& f = t.fields[i];
        const DwgKeptValue& v = fields[i];
        if (!storedIn(f, version))
            continue;
        switch (f.kind) {
            case Kind::Text:
                data.writeTUnterminated(std::get<std::wstring>(v));
                break;
            case Kind::FileName:
                if (given(f, fields))
                    data.writeTUnterminated(std::get<std::wstring>(v));
                break;
            case Kind::Byte:
            case Kind::Projection:
                data.writeRC(static_cast<uint8_t>(std::get<int64_t>(v)));
                break;
            case Kind::Real:
            case Kind::Cell:
                data.writeBD(std::get<double>(v));
                break;
            case Kind::Long:
                data.writeBL(static_cast<uint32_t>(std::get<int64_t>(v)));
                break;
            case Kind::Bit:
                data.writeB(std::get<int64_t>(v) != 0);
                break;
            case Kind::Color:
                if (given(f, fields))
                    data.writeBL(static_cast<uint32_t>(std::get<int64_t>(v)));
                break;
        }
    }
    return true;
}

OdResBufPtr dwgKeptMaterialFieldsAsDxf(const std::vector<DwgKeptValue>& fields) {
    if (!sound(fields))
        return OdResBufPtr();
    const Table& t = table();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbMaterial"));
    OdResBuf* tail = head.get();
    auto add = [&](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    bool identity = false;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const Field& f = t.fields[i];
        const DwgKeptValue& v = fields[i];
        if (f.kind == Kind::Cell && i == f.group) {
            identity = true;
            for (size_t k = i; k < i + 16; ++k)
                identity = identity && isDefault(t.fields[k], fields[k], fields);
        }
        const bool written = f.kind == Kind::Color  ? given(f, fields)
                             : f.kind == Kind::Cell ? !identity
                                                    : f.dxf == Dxf::Always || (f.dxf == Dxf::UnlessDefault &&
                                                                               !isDefault(f, v, fields));
        if (!written)
            continue;
        if (const auto* s = std::get_if<std::wstring>(&v))
            add(OdResBuf::newRb(f.code, OdString(s->c_str())));
        else if (const auto* d = std::get_if<double>(&v))
            add(OdResBuf::newRb(f.code, *d));
        else if (f.kind == Kind::Color || f.kind == Kind::Long)
            add(OdResBuf::newRb(f.code, int64_t{static_cast<int32_t>(std::get<int64_t>(v))}));
        else
            add(OdResBuf::newRb(f.code, std::get<int64_t>(v)));
    }
    return head;
}

}  // namespace kit::dwg
