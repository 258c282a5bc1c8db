/*
 * Converts a multileader's kept data between a DWG record, DXF groups and a flat vector of typed
 * values. One template, walk, names the fields in order and is run over interchangeable visitors:
 * FromDwg and FromDxf fill the vector, while ToDwg, AsStored and ToDxf take it back through
 * FieldCursor. The vector carries no field names, so the order of calls in walk is its only key,
 * and a change there alters what each visitor reads or writes. Numbers returned by count and
 * integer steer the loops and optional blocks. The functions at the end build a visitor, walk it
 * and then test whether it succeeded.
 */
#include "kit/io/dwgw/DwgKeptMLeader.h"

#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {

namespace {

// Which releases store a field: all, 2010 on, 2013 on, or only those before 2010.
enum class In : uint8_t { All, From2010, From2013, Before2010 };
// The width of an integer in the DWG record. Only FromDwg and ToDwg look at it; in the vector an
// integer is an int64_t whatever its width.
enum class Bits : uint8_t { B, BS, BL };
// Tells FromDxf which list a count call is about. The DXF groups carry no counts here, so it must
// find the number from the groups themselves; the other visitors ignore this argument.
enum class List : uint8_t { Roots, RootBreaks, Lines, Points, LineBreaks, Columns, Arrowheads, Labels };
// The part of the layout being walked. The two DXF visitors act on it because their groups are
// nested by braces; for the DWG record and the vector, which are flat, enter and leave do nothing.
enum class Scope : uint8_t { Context, Root, Line, Main };

// Past this many items of a list the data are taken for garbage.
constexpr int64_t kMaxItems = 100000;
// Reference codes that only ToDwg uses, handing them to writeH. The reading side keeps the handle
// alone, so a record is written with the codes of the layout, whatever codes it was read with.
constexpr uint8_t kSoftPointer = 4;
constexpr uint8_t kHardPointer = 5;

// A colour by its method word alone, as files from 2004 on give BYLAYER and BYBLOCK.
DwgColor colorOfMethod(uint32_t rgb) {
    DwgColor c;
    c.index = 0;
    c.rgb = rgb;
    return c;
}
const DwgColor kByBlock = colorOfMethod(0xC1000000u);
const DwgColor kByLayer = colorOfMethod(0xC0000000u);
constexpr DwgPoint3 kOrigin{0, 0, 0};
constexpr DwgPoint3 kXAxis{1, 0, 0};
constexpr DwgPoint3 kYAxis{0, 1, 0};
constexpr DwgPoint3 kZAxis{0, 0, 1};
constexpr DwgPoint3 kUnit{1, 1, 1};

// Reading and writing both ask this, so a field is skipped on one side exactly when it is on the
// other. An R2004 record has the All and Before2010 fields, an R2010 one All and From2010, and an
// R2013 one From2013 as well.
bool storedIn(In in, DwgVersion v) {
    switch (in) {
        case In::All:
            return true;
        case In::From2010:
            return v >= DwgVersion::R2010;
        case In::From2013:
            return v >= DwgVersion::R2013;
        case In::Before2010:
            return v < DwgVersion::R2010;
    }
    return false;
}

// A null id becomes 0, which is also what FromDxf gives for an absent group and what ToDxf leaves
// out.
uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// The layout, newest release's stream order, walked by each of the forms below: each call names the
// field's DWG type, its DXF group, the releases that store it and the value it has where not stored.
template <class V>
void walk(V& v) {
    // Comes before any enter call on purpose: ToDxf puts it ahead of the context because no
    // context was entered yet, and FromDxf, its stack still empty, looks for it among the entity's
    // own groups.
    v.integer(Bits::BS, 270, In::From2010, 2);
    v.enter(Scope::Context);
    const int64_t roots = v.count(List::Roots, In::All);
    // Each loop tests ok() as well as the count, because a visitor may return a count it has
    // already rejected; the walk then runs on to the end without entering the items.
    for (int64_t r = 0; r < roots && v.ok(); ++r) {
        v.enter(Scope::Root);
        v.integer(Bits::B, 290, In::All, 1);
        v.integer(Bits::B, 291, In::All, 1);
        v.point(10, In::All, kOrigin);
        v.point(11, In::All, kXAxis);
        const int64_t pairs = v.count(List::RootBreaks, In::All);
        for (int64_t i = 0; i < pairs && v.ok(); ++i) {
            v.point(12, In::All, kOrigin);
            v.point(13, In::All, kOrigin);
        }
        v.integer(Bits::BL, 90, In::All, 0);
        v.real(40, In::All, 0.0);
        const int64_t lines = v.count(List::Lines, In::All);
        for (int64_t l = 0; l < lines && v.ok(); ++l) {
            v.enter(Scope::Line);
            const int64_t points = v.count(List::Points, In::All);
            for (int64_t i = 0; i < points && v.ok(); ++i)
                v.point(10, In::All, kOrigin);
            const int64_t breaks = v.count(List::LineBreaks, In::All);
            for (int64_t i = 0; i < breaks && v.ok(); ++i) {
                v.integer(Bits::BL, 90, In::All, 0);
                v.point(11, In::All, kOrigin);
                v.point(12, In::All, kOrigin);
            }
            v.integer(Bits::BL, 91, In::All, 0);
            // From here to group 93 the fields are From2010 and inside a line, the pair of
            // conditions by which ToDxf::put holds them back as the line's own properties. Another
            // From2010 field added to the line would join that set, which is written whole or not
            // at all.
            v.integer(Bits::BS, 170, In::From2010, 1);
            v.color(92, In::From2010, kByBlock);
            v.handle(340, kHardPointer, In::From2010);
            v.integer(Bits::BL, 171, In::From2010, -2);
            v.real(40, In::From2010, 0.0);
            v.handle(341, kHardPointer, In::From2010);
            v.integer(Bits::BL, 93, In::From2010, 0);
            v.leave(Scope::Line);
        }
        v.integer(Bits::BS, 271, In::From2010, 0);
        v.leave(Scope::Root);
    }
    v.real(40, In::All, 1.0);
    v.point(10, In::All, kOrigin);
    v.real(41, In::All, 0.0);
    v.real(140, In::All, 0.0);
    v.real(145, In::All, 0.0);
    for (int code : {174, 175, 176, 177})
        v.integer(Bits::BS, code, In::All, 0);
    // The flag's value decides whether the text fields exist at all: with 0 neither the record nor
    // the vector has anything for them, so the vector's length varies with the content.
    if (v.integer(Bits::B, 290, In::All, 0)) {
        v.text(304, In::All);
        v.point(11, In::All, kZAxis);
        v.handle(340, kHardPointer, In::All);
        v.point(12, In::All, kOrigin);
        v.point(13, In::All, kXAxis);
        for (int code : {42, 43, 44})
            v.real(code, In::All, 0.0);
        v.real(45, In::All, 1.0);
        v.integer(Bits::BS, 170, In::All, 1);
        v.color(90, In::All, kByLayer);
        v.integer(Bits::BS, 171, In::All, 1);
        v.integer(Bits::BS, 172, In::All, 5);
        v.color(91, In::All, kByLayer);
        v.real(141, In::All, 0.0);
        v.integer(Bits::BL, 92, In::All, 0);
        v.integer(Bits::B, 291, In::All, 0);
        v.integer(Bits::B, 292, In::All, 0);
        v.integer(Bits::BS, 173, In::All, 0);
        v.integer(Bits::B, 293, In::All, 0);
        v.real(142, In::All, 0.0);
        v.real(143, In::All, 0.0);
        v.integer(Bits::B, 294, In::All, 0);
        const int64_t columns = v.count(List::Columns, In::All);
        for (int64_t i = 0; i < columns && v.ok(); ++i)
            v.real(144, In::All, 0.0);
        v.integer(Bits::B, 295, In::All, 0);
    }
    // The block flag follows the text's fields too: files give it (0) beside a text as well.
    if (v.integer(Bits::B, 296, In::All, 0)) {
        v.handle(341, kSoftPointer, In::All);
        v.point(14, In::All, kZAxis);
        v.point(15, In::All, kOrigin);
        v.point(16, In::All, kUnit);
        v.real(46, In::All, 0.0);
        v.color(93, In::All, kByBlock);
        // Sixteen values under the same group code, told apart only by their order. The defaults
        // form an identity matrix: i % 5 is 0 for i = 0, 5, 10 and 15, the diagonal.
        for (int i = 0; i < 16; ++i)
            v.real(47, In::All, i % 5 == 0 ? 1.0 : 0.0);
    }
    v.point(110, In::All, kOrigin);
    v.point(111, In::All, kXAxis);
    v.point(112, In::All, kYAxis);
    v.integer(Bits::B, 297, In::All, 0);
    // The record has 273 before 272, DXF the reverse; ToDxf::put swaps them, so the order here
    // must stay that of the record.
    v.integer(Bits::BS, 273, In::From2010, 9);
    v.integer(Bits::BS, 272, In::From2010, 9);
    v.leave(Scope::Context);

    v.enter(Scope::Main);
    v.handle(340, kHardPointer, In::All);
    v.integer(Bits::BL, 90, In::All, 0);
    v.integer(Bits::BS, 170, In::All, 1);
    v.color(91, In::All, kByBlock);
    v.handle(341, kHardPointer, In::All);
    v.integer(Bits::BL, 171, In::All, -2);
    v.integer(Bits::B, 290, In::All, 1);
    v.integer(Bits::B, 291, In::All, 1);
    v.real(41, In::All, 0.0);
    v.handle(342, kHardPointer, In::All);
    v.real(42, In::All, 0.0);
    v.integer(Bits::BS, 172, In::All, 2);
    v.handle(343, kHardPointer, In::All);
    v.integer(Bits::BS, 173, In::All, 1);
    v.integer(Bits::BS, 95, In::All, 1);
    v.integer(Bits::BS, 174, In::All, 1);
    v.integer(Bits::BS, 175, In::All, 0);
    v.color(92, In::All, kByBlock);
    v.integer(Bits::B, 292, In::All, 0);
    v.handle(344, kHardPointer, In::All);
    v.color(93, In::All, kByBlock);
    v.point(10, In::All, kUnit);
    v.real(43, In::All, 0.0);
    v.integer(Bits::BS, 176, In::All, 0);
    v.integer(Bits::B, 293, In::All, 0);
    // Read from a record of 2010 on, this count is 0 and the loop is empty. Fields from an older
    // record keep their items even when a newer release is written, and the loop must still run so
    // that the cursor passes over them.
    const int64_t arrowheads = v.count(List::Arrowheads, In::Before2010);
    for (int64_t i = 0; i < arrowheads && v.ok(); ++i) {
        v.integer(Bits::B, 94, In::Before2010, 0);
        v.handle(345, kHardPointer, In::Before2010);
    }
    const int64_t labels = v.count(List::Labels, In::All);
    for (int64_t i = 0; i < labels && v.ok(); ++i) {
        v.handle(330, kSoftPointer, In::All);
        v.text(302, In::All);
        v.integer(Bits::BS, 177, In::All, 0);
        v.real(44, In::All, 0.0);
    }
    v.integer(Bits::B, 294, In::All, 0);
    v.integer(Bits::BS, 178, In::All, 0);
    v.integer(Bits::BS, 179, In::All, 1);
    v.real(45, In::All, 1.0);
    v.integer(Bits::BS, 271, In::From2010, 0);
    v.integer(Bits::BS, 273, In::From2010, 9);
    v.integer(Bits::BS, 272, In::From2010, 9);
    v.integer(Bits::B, 295, In::From2013, 0);
    v.leave(Scope::Main);
}

// Decodes a record's data into the fields; fields its release does not store take their defaults.
class FromDwg {
public:
    FromDwg(DwgBitReader& data, const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out)
        : m_data(data), m_kept(kept), m_version(version), m_out(out) {}
    bool ok() const { return m_ok && m_data.ok(); }
    // Compared with the number of kept references after the walk, so that a record with more
    // references than the layout uses is refused.
    size_t handlesTaken() const { return m_handle; }
    void enter(Scope) {}
    void leave(Scope) {}

    // The value goes into the vector even when the release does not store it, since the readers of
    // the vector expect a value for each field. The group code is of no use here.
    int64_t integer(Bits bits, int, In in, int64_t def) {
        int64_t v = def;
        if (storedIn(in, m_version))
            v = bits == Bits::B ? int64_t{m_data.readB()} : bits == Bits::BS ? int64_t{m_data.readBSd()}
                                                                              : int64_t{m_data.readBLd()};
        m_out.emplace_back(v);
        return v;
    }
    int64_t count(List, In in) {
        // Widened to int64_t before the test, so a huge 32-bit count stays positive and exceeds
        // kMaxItems. m_ok is then false before the caller's loop looks at it, and no item is read.
        const int64_t n = storedIn(in, m_version) ? int64_t{m_data.readBL()} : 0;
        if (n > kMaxItems)
            m_ok = false;
        m_out.emplace_back(n);
        return n;
    }
    void real(int, In in, double def) { m_out.emplace_back(storedIn(in, m_version) ? m_data.readBD() : def); }
    // A point takes three places in the vector, x, y and z, which nextPoint takes back in that
    // order.
    void point(int, In in, const DwgPoint3& def) {
        const DwgPoint3 p = storedIn(in, m_version) ? m_data.read3BD() : def;
        m_out.emplace_back(p.x);
        m_out.emplace_back(p.y);
        m_out.emplace_back(p.z);
    }
    // Colours of files before 2004 are an index alone; they take the method word newer files give them
    // (no colour, index 257, as the bare word, as BYLAYER is).
    void color(int, In in, const DwgColor& def) {
        if (!storedIn(in, m_version)) {
            m_out.emplace_back(def);
            return;
        }
        // Bringing the colour to its 2004 form at once means that the vector holds one form,
        // whatever release it came from; ToDwg turns it into the form of the release it writes.
        DwgColor c = dwgKeptColorFor(m_data.readCMC(), DwgVersion::R2004);
        // Only the method byte is kept: 0xC8000101, with index 257 in its low bits, becomes
        // 0xC8000000.
        if (c.rgb >> 24 == 0xC8)
            c = colorOfMethod(0xC8000000u);
        m_out.emplace_back(c);
    }
    void text(int, In in) { m_out.emplace_back(storedIn(in, m_version) ? m_data.readT() : std::wstring()); }
    // References are not in the data stream but in a list of their own, matched to the fields
    // purely by order. A field the release does not store must therefore take none, or all later
    // ones would shift. Running out of references fails the decoding.
    void handle(int, uint8_t, In in) {
        uint64_t h = 0;
        if (storedIn(in, m_version)) {
            if (m_handle < m_kept.dwgHandles.size())
                h = handleOf(m_kept.dwgHandles[m_handle++]);
            else
                m_ok = false;
        }
        m_out.emplace_back(h);
    }

private:
    DwgBitReader& m_data;
    const OdDbProxyData& m_kept;
    DwgVersion m_version;
    std::vector<DwgKeptValue>& m_out;
    size_t m_handle = 0;
    bool m_ok = true;
};

// Takes the fields back in order, each of the type the layout gives it.
class FieldCursor {
public:
    // Holds the vector by reference, so it must outlive the visitor and stay unchanged during the
    // walk.
    explicit FieldCursor(const std::vector<DwgKeptValue>& fields) : m_fields(fields) {}
    bool ok() const { return m_ok; }
    // Checked after the walk along with ok(): values left over mean that the vector is not of this
    // layout, even if each one taken had the right type.
    bool atEnd() const { return m_at == m_fields.size(); }

protected:
    template <class T>
    T next() {
        // A missing value or one of another type clears m_ok for good and leaves the position
        // where it was. The T{} returned is 0 for an integer, so a failed flag or count opens no
        // further block or loop.
        const T* v = m_at < m_fields.size() ? std::get_if<T>(&m_fields[m_at]) : nullptr;
        if (!v) {
            m_ok = false;
            return T{};
        }
        ++m_at;
        return *v;
    }
    DwgPoint3 nextPoint() {
        // Taken in separate statements so that the order x, y, z is fixed.
        DwgPoint3 p;
        p.x = next<double>();
        p.y = next<double>();
        p.z = next<double>();
        return p;
    }
    // An out-of-range count comes back as 0, so the caller's loop does not start, and the walk
    // ends with ok() false.
    int64_t nextCount() {
        const int64_t n = next<int64_t>();
        if (n < 0 || n > kMaxItems) {
            m_ok = false;
            return 0;
        }
        return n;
    }

private:
    const std::vector<DwgKeptValue>& m_fields;
    size_t m_at = 0;
    bool m_ok = true;
};

// Writes the fields as a record of `version`, passing over those it does not store.
class ToDwg : public FieldCursor {
public:
    ToDwg(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles)
        : FieldCursor(fields), m_version(version), m_data(data), m_handles(handles) {}
    void enter(Scope) {}
    void leave(Scope) {}

    int64_t integer(Bits bits, int, In in, int64_t) {
        // The value is taken before the release is asked about, here and in the methods below;
        // skipping it without taking it would leave the cursor one field behind for the rest of
        // the walk.
        const int64_t v = next<int64_t>();
        if (!storedIn(in, m_version))
            return v;
        // Negative values go out as their two's complement bits: the -2 of group 171 is written as
        // 0xFFFFFFFE.
        if (bits == Bits::B)
            m_data.writeB(v != 0);
        else if (bits == Bits::BS)
            m_data.writeBS(static_cast<uint16_t>(v));
        else
            m_data.writeBL(static_cast<uint32_t>(v));
        return v;
    }
    int64_t count(List, In in) {
        // The true count is returned even when it is not written. With three arrowheads going into
        // an R2010 record, no count is written, yet three flags and three handles are taken from
        // the vector and dropped.
        const int64_t n = nextCount();
        if (storedIn(in, m_version))
            m_data.writeBL(static_cast<uint32_t>(n));
        return n;
    }
    void real(int, In in, double) {
        const double v = next<double>();
        if (storedIn(in, m_version))
            m_data.writeBD(v);
    }
    void point(int, In in, const DwgPoint3&) {
        const DwgPoint3 p = nextPoint();
        if (storedIn(in, m_version))
            m_data.write3BD(p);
    }
    void color(int, In in, const DwgColor&) {
        const DwgColor c = next<DwgColor>();
        // The vector holds the 2004 form of a colour, so it has to be converted to the form of the
        // release before it is written.
        if (storedIn(in, m_version))
            m_data.writeCMC(dwgKeptColorFor(c, m_version));
    }
    void text(int, In in) {
        const std::wstring s = next<std::wstring>();
        if (storedIn(in, m_version))
            m_data.writeT(s);
    }
    void handle(int, uint8_t code, In in) {
        // A handle of 0 is written too: a reader matches references to fields by position, and
        // leaving one out would move all that follow.
        const uint64_t h = next<uint64_t>();
        if (storedIn(in, m_version))
            m_handles.writeH(code, h);
    }

private:
    DwgVersion m_version;
    DwgBitWriter& m_data;
    DwgBitWriter& m_handles;
};

// The fields as a record of `version` keeps them: those it does not store take their defaults, and a
// list it does not store is empty.
class AsStored : public FieldCursor {
public:
    AsStored(const std::vector<DwgKeptValue>& fields, DwgVersion version, std::vector<DwgKeptValue>& out)
        : FieldCursor(fields), m_version(version), m_out(out) {}
    void enter(Scope) {}
    void leave(Scope) {}

    // Returns the value found, not the one kept, because the rest of the walk must follow the
    // vector being read.
    int64_t integer(Bits, int, In in, int64_t def) {
        const int64_t v = next<int64_t>();
        keep(in, v, def);
        return v;
    }
    // Puts 0 into the result for a list the release lacks but returns the real number, so that the
    // items are still taken from the input; keep then drops them, and count and items agree in the
    // result.
    int64_t count(List, In in) {
        const int64_t n = nextCount();
        m_out.emplace_back(storedIn(in, m_version) ? n : int64_t{0});
        return n;
    }
    void real(int, In in, double def) { keep(in, next<double>(), def); }
    void point(int, In in, const DwgPoint3& def) {
        const DwgPoint3 p = nextPoint();
        keep(in, p.x, def.x);
        keep(in, p.y, def.y);
        keep(in, p.z, def.z);
    }
    void color(int, In in, const DwgColor& def) { keep(in, next<DwgColor>(), def); }
    void text(int, In in) { keep(in, next<std::wstring>(), std::wstring()); }
    void handle(int, uint8_t, In in) { keep(in, next<uint64_t>(), uint64_t{0}); }

private:
    // Only the items of a list are stored before 2010 alone: they go with their list.
    template <class T>
    void keep(In in, const T& v, const T& def) {
        // For R2004, a From2010 field holding 6 whose default is 9 is kept as 9. For R2010, an
        // arrowhead's flag and handle leave nothing at all, since their count has become 0.
        if (storedIn(in, m_version))
            m_out.emplace_back(v);
        else if (in != In::Before2010)
            m_out.emplace_back(def);
    }
    DwgVersion m_version;
    std::vector<DwgKeptValue>& m_out;
};

// Makes the DXF groups of the fields. DXF orders the context its own way: the content and the base
// plane before the leader roots, the text's top and bottom attachment after them; bottom goes before
// top; a colour is its raw 32-bit value; references to nothing are left out, and so are a leader line's
// own properties while they are all as its style gives them.
class ToDxf : public FieldCursor {
public:
    ToDxf(const std::vector<DwgKeptValue>& fields, DwgVersion version, OdDbDatabase* db)
        : FieldCursor(fields), m_version(version), m_db(db) {}

    // Joins the lists gathered during the walk, so it is to be called after it, and only once,
    // because the groups are moved out of the lists.
    OdResBufPtr groups() {
        OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbMLeader"));
        OdResBuf* tail = head.get();
        auto add = [&](std::vector<OdResBufPtr>& from) {
            for (OdResBufPtr& rb : from)
                tail = odResBufLink(tail, std::move(rb));
        };
        add(m_head);
        tail = odResBufLink(tail, OdResBuf::newRb(300, OdString(L"CONTEXT_DATA{")));
        add(m_context);
        add(m_roots);
        add(m_contextTail);
        tail = odResBufLink(tail, OdResBuf::newRb(301, OdString(L"}")));
        add(m_main);
        return head;
    }

    void enter(Scope s) {
        m_scope = s;
        // Set once and never cleared. The scope is Main both before the context and after it, and
        // this flag alone tells put whether a group belongs to the head or to the main part.
        m_entered = m_entered || s == Scope::Context;
        if (s == Scope::Root)
            m_roots.push_back(OdResBuf::newRb(302, OdString(L"LEADER{")));
        else if (s == Scope::Line)
            m_roots.push_back(OdResBuf::newRb(304, OdString(L"LEADER_LINE{")));
    }
    void leave(Scope s) {
        if (s == Scope::Line) {
            // The line's own properties are decided on here, once all of them have been seen, and
            // go just before the closing brace. If a single one differs from its default, all go
            // out; the list and flag are then cleared for the next line.
            if (m_lineOwnSet)
                for (OdResBufPtr& rb : m_lineOwn)
                    m_roots.push_back(std::move(rb));
            m_lineOwn.clear();
            m_lineOwnSet = false;
            m_roots.push_back(OdResBuf::newRb(305, OdString(L"}")));
            m_scope = Scope::Root;
        } else if (s == Scope::Root) {
            m_roots.push_back(OdResBuf::newRb(303, OdString(L"}")));
            m_scope = Scope::Context;
        }
    }

    // The default serves only to tell put whether the value is a line's own; elsewhere a value
    // equal to its default is written like any other.
    int64_t integer(Bits, int code, In in, int64_t def) {
        const int64_t v = next<int64_t>();
        put(in, OdResBuf::newRb(code, v), v != def);
        return v;
    }
    // Writes no group: in DXF the length of a list shows from its repeated groups or braces. The
    // count is still taken from the vector and returned to drive the loop.
    int64_t count(List, In) { return nextCount(); }
    void real(int code, In in, double def) {
        const double v = next<double>();
        put(in, OdResBuf::newRb(code, v), v != def);
    }
    void point(int code, In in, const DwgPoint3& def) {
        const DwgPoint3 p = nextPoint();
        put(in, OdResBuf::newRb(code, OdGePoint3d(p.x, p.y, p.z)), p.x != def.x || p.y != def.y || p.z != def.z);
    }
    void color(int code, In in, const DwgColor& def) {
        // Written as a signed 32-bit number: 0xC1000000 goes out as -1056964608, and the cast to
        // uint32_t in FromDxf::color restores it.
        const DwgColor c = dwgKeptColorFor(next<DwgColor>(), DwgVersion::R2004);
        put(in, OdResBuf::newRb(code, int64_t{static_cast<int32_t>(c.rgb)}), c.rgb != def.rgb);
    }
    void text(int code, In in) { put(in, OdResBuf::newRb(code, OdString(next<std::wstring>().c_str())), true); }
    void handle(int code, uint8_t, In in) {
        const uint64_t h = next<uint64_t>();
        // A reference to nothing, or the lack of a database to make an id from, gives no group.
        // Since the handle is taken first, the cursor stays in step; a line's handle that is
        // written counts as a property of its own.
        if (h && m_db)
            put(in, OdResBuf::newRb(code, m_db->getOdDbObjectId(OdDbHandle(h))), true);
    }

private:
    void put(In in, OdResBufPtr rb, bool notDefault) {
        if (!storedIn(in, m_version))
            return;
        const int code = rb->restype();
        // Held back until leave(Scope::Line) knows whether any of them differs from the style.
        if (m_scope == Scope::Line && in == In::From2010) {
            m_lineOwnSet = m_lineOwnSet || notDefault;
            m_lineOwn.push_back(std::move(rb));
            return;
        }
        // Chooses the list by scope: root and line groups share one, so their braces nest in
        // order, and the context's 272 and 273 get a list of their own to land behind the roots.
        // When 272 arrives right after 273 it is inserted in front of it, so 271, 273, 272 from
        // the walk comes out as 271, 272, 273.
        std::vector<OdResBufPtr>* to = &m_main;
        if (m_scope == Scope::Root || m_scope == Scope::Line)
            to = &m_roots;
        else if (m_scope == Scope::Context)
            to = code == 272 || code == 273 ? &m_contextTail : &m_context;
        else if (!m_entered)
            to = &m_head;
        // Bottom attachment before top, both in the context and after it.
        if (code == 272 && !to->empty() && to->back()->restype() == 273)
            to->insert(to->end() - 1, std::move(rb));
        else
            to->push_back(std::move(rb));
    }

    DwgVersion m_version;
    OdDbDatabase* m_db;
    Scope m_scope = Scope::Main;
    bool m_entered = false;
    std::vector<OdResBufPtr> m_head, m_context, m_roots, m_contextTail, m_main, m_lineOwn;
    bool m_lineOwnSet = false;
};

// The DXF groups split by the braces of the context, its leader roots and their lines.
struct GroupScope {
    // Pointers into the caller's chain of groups, which must live until the walk is over.
    std::vector<const OdResBuf*> items;
    // Runs parallel to items and marks the groups already used, so that a repeated code yields its
    // next group at each call.
    std::vector<bool> taken;
    // Positions in m_scopes rather than pointers, since that vector grows during parsing and may
    // move its elements.
    std::vector<size_t> children;
    size_t nextChild = 0;
};

// Rebuilds the vector from groups looked up by code within their scope, so the order of different
// codes does not matter, only that of groups sharing a code. parse must succeed before walk is
// run. Releases play no part: an absent group simply gives the layout's default, and a group the
// layout does not ask for is passed over.
class FromDxf {
public:
    explicit FromDxf(std::vector<DwgKeptValue>& out) : m_out(out) {}

    // Splits the groups; false when the braces do not match or there is no context.
    bool parse(const OdResBuf* groups) {
        m_scopes.assign(2, GroupScope());  // the entity's own groups, the context
        // The scopes now open, innermost last. Its size is the depth: 0 for the entity, 1 for the
        // context, 2 for a leader root, 3 for a line.
        std::vector<size_t> open;
        bool context = false;
        for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
            const int code = rb->restype();
            const size_t depth = open.size();
            // Groups before the multileader's own marker are not its own.
            if (code == 100 && depth == 0) {
                if (rb->getString() == OdString(L"AcDbMLeader"))
                    m_scopes[0].items.clear();
                continue;
            }
            // A code counts as a brace only at its own depth, because the same codes also carry
            // values: 304 opens a line at depth 2 but is the content's text at depth 1, and 302
            // opens a root at depth 1 but is a label's text at depth 0.
            if (code == 300 && depth == 0 && !context) {
                context = true;
                open.push_back(1);
            } else if ((code == 301 && depth == 1) || (code == 303 && depth == 2) || (code == 305 && depth == 3)) {
                open.pop_back();
            } else if ((code == 302 && depth == 1) || (code == 304 && depth == 2)) {
                // The new scope's index is the current size, so it is recorded with the parent and
                // opened before the scope itself is appended.
                m_scopes[open.back()].children.push_back(m_scopes.size());
                open.push_back(m_scopes.size());
                m_scopes.emplace_back();
            } else {
                m_scopes[depth ? open.back() : 0].items.push_back(rb);
            }
        }
        // Done after the splitting, when the number of groups in each scope is final.
        for (GroupScope& s : m_scopes)
            s.taken.assign(s.items.size(), false);
        return context && open.empty();
    }
    bool ok() const { return m_ok; }

    void enter(Scope s) {
        // These two start the stack afresh at fixed scopes, 0 for the entity and 1 for the
        // context; roots and lines are stacked on top of the context.
        if (s == Scope::Main || s == Scope::Context) {
            m_stack.assign(1, s == Scope::Main ? 0 : 1);
            return;
        }
        // Children are entered in file order, each once. The counts of roots and lines are the
        // number of children, so the loops in walk match them.
        GroupScope& parent = m_scopes[m_stack.back()];
        if (parent.nextChild >= parent.children.size()) {
            m_ok = false;
            return;
        }
        m_stack.push_back(parent.children[parent.nextChild++]);
    }
    void leave(Scope s) {
        if ((s == Scope::Root || s == Scope::Line) && m_stack.size() > 1)
            m_stack.pop_back();
    }

    int64_t integer(Bits, int code, In, int64_t def) {
        const OdResBuf* rb = take(code);
        const int64_t v = rb ? rb->getInt64() : def;
        m_out.emplace_back(v);
        return v;
    }
    int64_t count(List list, In) {
        // Roots and lines are counted by their braces, other lists by a code that comes once in
        // each item: a line with groups 10, 10, 10 and 11, 12 has three points and one break. Used
        // groups are counted too, so the code chosen must serve nothing else in that scope.
        GroupScope& s = current();
        int64_t n = 0;
        if (list == List::Roots || list == List::Lines) {
            n = static_cast<int64_t>(s.children.size());
        } else {
            int code = 0;
            switch (list) {
                case List::RootBreaks:
                    code = 12;
                    break;
                case List::Points:
                    code = 10;
                    break;
                case List::LineBreaks:
                    code = 11;
                    break;
                case List::Columns:
                    code = 144;
                    break;
                case List::Arrowheads:
                    code = 94;
                    break;
                default:
                    code = 302;
                    break;
            }
            for (const OdResBuf* rb : s.items)
                n += rb->restype() == code;
        }
        m_out.emplace_back(n);
        return n;
    }
    void real(int code, In, double def) {
        const OdResBuf* rb = take(code);
        m_out.emplace_back(rb ? rb->getDouble() : def);
    }
    // A point as one group, or its coordinates as groups of their own (code, +10, +20).
    void point(int code, In, const DwgPoint3& def) {
        GroupScope& s = current();
        DwgPoint3 p = def;
        for (size_t i = 0; i < s.items.size(); ++i) {
            if (s.taken[i] || s.items[i]->restype() != code)
                continue;
            // Marking the coordinates as well as the first group keeps them from being taken for
            // other fields. For code 10 the next two groups must be 20 and 30 directly after it;
            // the loop stops at the first that is not, and a point without 30 has z = 0.
            s.taken[i] = true;
            if (s.items[i]->holdsPoint()) {
                const OdGePoint3d g = s.items[i]->getPoint3d();
                p = {g.x, g.y, g.z};
            } else {
                p = {s.items[i]->getDouble(), 0, 0};
                for (int k = 1; k <= 2 && i + k < s.items.size() && s.items[i + k]->restype() == code + 10 * k; ++k) {
                    s.taken[i + k] = true;
                    (k == 1 ? p.y : p.z) = s.items[i + k]->getDouble();
                }
            }
            break;
        }
        m_out.emplace_back(p.x);
        m_out.emplace_back(p.y);
        m_out.emplace_back(p.z);
    }
    // The raw 32-bit colour: its method in the top byte, an index in the lowest for a colour by index.
    void color(int code, In, const DwgColor& def) {
        const OdResBuf* rb = take(code);
        DwgColor c = def;
        if (rb) {
            c = colorOfMethod(static_cast<uint32_t>(rb->getInt64()));
            // For a colour by index the low byte is also stored as the index: 0xC3000005 gives
            // index 5. For other methods the index stays 0.
            if ((c.rgb >> 24) == 0xC3)
                c.index = static_cast<int16_t>(c.rgb & 0xFF);
        }
        m_out.emplace_back(c);
    }
    void text(int code, In) {
        const OdResBuf* rb = take(code);
        m_out.emplace_back(rb ? std::wstring(rb->getString().c_str()) : std::wstring());
    }
    void handle(int code, uint8_t, In) {
        const OdResBuf* rb = take(code);
        m_out.emplace_back(rb ? handleOf(rb->getObjectId()) : uint64_t{0});
    }

private:
    // With nothing entered yet this is the entity's own scope, which the first field of the layout
    // relies on.
    GroupScope& current() { return m_scopes[m_stack.empty() ? 0 : m_stack.back()]; }
    // Gives the first unused group of the code, or null. Repeated calls go through equal codes in
    // file order, which is how the sixteen 47 groups reach their places in the matrix.
    const OdResBuf* take(int code) {
        GroupScope& s = current();
        for (size_t i = 0; i < s.items.size(); ++i) {
            if (!s.taken[i] && s.items[i]->restype() == code) {
                s.taken[i] = true;
                return s.items[i];
            }
        }
        return nullptr;
    }

    std::vector<DwgKeptValue>& m_out;
    std::vector<GroupScope> m_scopes;
    std::vector<size_t> m_stack;
    bool m_ok = true;
};

}  // namespace

// On false, out may hold the fields decoded up to and past the failure, so it is to be used only
// on true; the same holds for the other functions here that fill a vector.
bool dwgMLeaderFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, int codePage,
                             std::vector<DwgKeptValue>& out) {
    out.clear();
    DwgKeptStreams streams(kept, version, codePage);
    FromDwg v(streams.data, kept, version, out);
    walk(v);
    // The layout must account for the data, the texts and the references exactly.
    return v.ok() && streams.strings.ok() && streams.exact() && v.handlesTaken() == kept.dwgHandles.size();
}

bool dwgMLeaderFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    out.clear();
    FromDxf v(out);
    if (!v.parse(groups))
        return false;
    walk(v);
    return v.ok();
}

// Writes as it walks, so on false both writers may already hold part of a record.
bool dwgWriteMLeaderFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data,
                           DwgBitWriter& handles) {
    ToDwg v(fields, version, data, handles);
    walk(v);
    return v.ok() && v.atEnd();
}

bool dwgMLeaderFieldsAsStoredIn(const std::vector<DwgKeptValue>& fields, DwgVersion version,
                                std::vector<DwgKeptValue>& out) {
    out.clear();
    AsStored v(fields, version, out);
    walk(v);
    return v.ok() && v.atEnd();
}

OdResBufPtr dwgMLeaderFieldsAsDxf(const std::vector<DwgKeptValue>& fields, DwgVersion version, OdDbDatabase* db) {
    ToDxf v(fields, version, db);
    walk(v);
    // Both tests come before the groups are joined, so a vector that does not fit the layout gives
    // null and never a partial chain.
    if (!v.ok() || !v.atEnd())
        return OdResBufPtr();
    return v.groups();
}

}  // namespace kit::dwg
