#include "kit/io/dwgw/DwgKeptAssoc.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {

namespace {

// One step of a class's layout. Values go in the order of the DXF groups, which for these classes is
// the order of the DWG record too; references take their place in that order from the handle stream.
enum class Op : uint8_t {
    BL,
    Version,  // BL, the version of the part it leads: `older` in files up to 2010, `newer` from 2013 on
    RC,
    B,
    BD,
    Point,      // 3BD; DXF 10/20/30
    Text,       // T
    Ref,        // a reference of DWG code `arg`
    OwnedRef,   // B owned, then the reference: hard owner (DXF 360) or soft pointer (DXF 330)
    Count,      // BL (`ref` 0) or BS (`ref` 1) count of the body, a group of its own in DXF
    Hidden,     // BL count of the body in DWG; DXF only repeats the body
    Run,        // the body repeated up to the last `arg` bits of the record; neither form counts it
    Fixed,      // BL (`ref` 0) or BS (`ref` 1) that is `arg` in every record seen, with no DXF group
    BS,
    Angle,      // BD; radians in DWG, degrees in DXF
    Color,      // CMC of the release; DXF 62 (BYLAYER, BYBLOCK or an index: nothing else seen)
    Bits,       // BL count of bits, then the bits; DXF the count in 90, the bits in binary groups 310
    Reordered,  // the body's leaves in the order of `order` in DWG, in their own order in DXF
    Constant,   // DXF group `dxf` of value `arg`, which the record does not store
    Since,      // the body in records of release `arg` on; in DXF when its first group is there
    EachBit,    // the body once for each of the low `arg` bits set in the value of group `ref`
    IfAtLeast,  // the body when the part's version is at least `arg`
    IfBelow,    // the body when the part's version is below `arg`
    Marker,     // DXF subclass marker `name`
    SubentId,   // the class of a persistent subentity id: T up to 2010, a number from 2013 on
    Stamp,      // BS, the version the release's records carry: `older` up to 2010, `newer` from 2013 on;
                // the same form either way, so no value of its own: each record, and DXF of each
                // release, gets its release's
};

struct Step {
    Op op;
    int dxf = 0;
    int arg = 0;
    int ref = 0;
    const wchar_t* name = nullptr;
    std::vector<Step> body;
    bool zeroOnly = false;  // a value other than 0 means a form not seen (data of it would follow)
    int older = 0, newer = 0;
    std::vector<size_t> order;  // Reordered: the DWG order of the body's steps
};

Step make(Op op, int dxf = 0, int arg = 0, int of = 0, std::vector<Step> body = {}) {
    Step s{op, 0, 0, 0, nullptr, {}, false, 0, 0, {}};
    s.dxf = dxf;
    s.arg = arg;
    s.ref = of;
    s.body = std::move(body);
    return s;
}

Step bl(int dxf) {
    return make(Op::BL, dxf);
}
Step rc(int dxf) {
    return make(Op::RC, dxf);
}
Step b(int dxf) {
    return make(Op::B, dxf);
}
Step bd(int dxf) {
    return make(Op::BD, dxf);
}
Step point(int dxf) {
    return make(Op::Point, dxf);
}
Step text(int dxf) {
    return make(Op::Text, dxf);
}
Step ref(int dxf, int dwgCode) {
    return make(Op::Ref, dxf, dwgCode);
}
Step owned() {
    return make(Op::OwnedRef, 360);
}
Step count(int dxf, std::vector<Step> body) {
    return make(Op::Count, dxf, 0, 0, std::move(body));
}
Step shortCount(int dxf, std::vector<Step> body) {
    return make(Op::Count, dxf, 0, 1, std::move(body));
}
Step hidden(std::vector<Step> body) {
    return make(Op::Hidden, 0, 0, 0, std::move(body));
}
Step run(Step item, int bitsAfter) {
    return make(Op::Run, 0, bitsAfter, 0, {std::move(item)});
}
Step fixedLong(int value) {
    return make(Op::Fixed, 0, value, 0);
}
Step fixedShort(int value) {
    return make(Op::Fixed, 0, value, 1);
}
Step zero() {
    return fixedLong(0);
}
Step bs(int dxf) {
    return make(Op::BS, dxf);
}
Step angle(int dxf) {
    return make(Op::Angle, dxf);
}
Step color(int dxf) {
    return make(Op::Color, dxf);
}
Step bits() {
    return make(Op::Bits, 90);
}
Step constant(int dxf, int value) {
    return make(Op::Constant, dxf, value);
}
Step since(DwgVersion release, std::vector<Step> body) {
    return make(Op::Since, 0, static_cast<int>(release), 0, std::move(body));
}
Step reordered(std::vector<Step> body, std::vector<size_t> dwgOrder) {
    Step s = make(Op::Reordered, 0, 0, 0, std::move(body));
    s.order = std::move(dwgOrder);
    return s;
}
Step eachBit(int of, int bits, std::vector<Step> body) {
    return make(Op::EachBit, 0, bits, of, std::move(body));
}
Step ifAtLeast(int least, std::vector<Step> body) {
    return make(Op::IfAtLeast, 0, least, 0, std::move(body));
}
Step ifBelow(int least, std::vector<Step> body) {
    return make(Op::IfBelow, 0, least, 0, std::move(body));
}
Step version(int dxf, int older, int newer) {
    Step s = make(Op::Version, dxf);
    s.older = older;
    s.newer = newer;
    return s;
}
Step stamp(int dxf, int older, int newer) {
    Step s = make(Op::Stamp, dxf);
    s.older = older;
    s.newer = newer;
    return s;
}
Step marker(const wchar_t* name) {
    Step s = make(Op::Marker, 100);
    s.name = name;
    return s;
}
Step subentId(int dxf) {
    return make(Op::SubentId, dxf);
}
Step zeroOnly(Step s) {
    s.zeroOnly = true;
    return s;
}

constexpr int kSoftPointer = 4;
constexpr int kHardOwner = 3;
constexpr int kHardPointer = 5;

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The common part of actions and networks: version, status, owning network, action body, action
// index, highest dependency index, the dependencies (each owned or referred to); from version 2 on a
// value, the owned parameters and two values more.
std::vector<Step> actionPart() {
    return {marker(L"AcDbAssocAction"),
            version(90, 1, 2),
            bl(90),
            ref(330, kSoftPointer),
            ref(360, kHardOwner),
            bl(90),
            bl(90),
            count(90, {owned()}),
            ifAtLeast(2, {bl(90), count(90, {ref(360, kHardOwner)}), bl(90), bl(90)})};
}

// The common part of action parameters: version, a value newer versions add, the name.
std::vector<Step> actionParamPart() {
    return {marker(L"AcDbAssocActionParam"), version(90, 0, 1), ifAtLeast(1, {bl(90)}), text(1)};
}

// The common part of dependencies: version, status, its flags, order, the object depended on, the
// owning action, the previous and next dependency on the object, its body, and the dependency index.
std::vector<Step> dependencyPart() {
    return {marker(L"AcDbAssocDependency"),
            bl(90),
            bl(90),
            b(290),
            b(290),
            b(290),
            b(290),
            bl(90),
            ref(330, kSoftPointer),
            b(290),
            ref(330, kSoftPointer),
            ref(330, kSoftPointer),
            ref(360, kHardOwner),
            bl(90)};
}

// A solid's sweep in its history: the expression node (DXF gives its own value before the two it shares
// with the history; the record leads with -1 and puts -9999, the type of no value, before it), the
// history node (its ids, its matrix, whose last six cells DXF gives as angles, colour, a value and the
// material), then the sweep: ids, a point, six reals, the flags with the second point among them, the
// two matrices, and last the two bit blocks of its profile and path (each a number and the block),
// which DXF gives before the reals. Verified on the R14 and 2000-2018 samples against the twins of
// 2007 on (those of 2000 and 2004 leave the solids' history out); the same in every release but for
// the colour's form.
std::vector<Step> sweepSteps() {
    std::vector<Step> node = {marker(L"AcDbShHistoryNode"), bl(90), bl(91)};
    for (int code = 40; code <= 55; ++code)
        node.push_back(code < 50 ? bd(code) : angle(code));
    node.insert(node.end(), {color(62), bl(92), ref(347, kHardPointer), marker(L"AcDbShPrimitive"),
                             marker(L"AcDbShSweepBase")});
    std::vector<Step> sweep = {bl(90), bl(91), point(10), bl(92), bits(), bl(93), bits()};
    for (int code : {42, 43, 44, 45, 48, 49})
        sweep.push_back(bd(code));
    for (int code : {46, 47})
        for (int i = 0; i < 16; ++i)
            sweep.push_back(bd(code));
    sweep.insert(sweep.end(), {b(290), bs(70), bs(71), b(292), b(293), b(294), b(295), b(296), point(11)});
    std::vector<size_t> order = {0, 1, 2, 7, 8, 9, 10, 11, 12, 45, 46, 47, 48, 49, 50, 53, 51, 52};
    for (size_t i = 13; i < 45; ++i)
        order.push_back(i);
    order.insert(order.end(), {3, 4, 5, 6});
    std::vector<Step> out = {marker(L"AcDbEvalExpr"),
                             reordered({bl(90), bl(98), bl(99), fixedLong(-1), fixedShort(-9999)}, {3, 1, 2, 4, 0})};
    out.insert(out.end(), node.begin(), node.end());
    out.push_back(reordered(std::move(sweep), std::move(order)));
    out.push_back(marker(L"AcDbShSweep"));
    return out;
}

// The common part of the detail and section view styles: class version, name, a flag; from 2018 on the
// name shown and a value.
std::vector<Step> viewStylePart() {
    return {marker(L"AcDbModelDocViewStyle"), bs(70), text(3), b(290), since(DwgVersion::R2018, {text(300), bl(90)})};
}

// Detail view styles: class version, flags; the identifier (its text style, colour and height), the arrows
// (symbol, colour, size), the excluded characters, an offset and the placement, which the record gives
// before the arrows; the boundary (linetype, lineweight, colour); the view label (text style, colour,
// height, attachment, offset, placement, pattern); the connection line (linetype, lineweight, colour) and
// the border's (the same), and a flag. DXF numbers the five parts with a group 71 of their own. Verified on
// the 2000-2018 samples against their twins (those of 2000 give no colours).
std::vector<Step> detailViewStyleSteps() {
    std::vector<Step> out = viewStylePart();
    const std::vector<Step> tail = {
        marker(L"AcDbDetailViewStyle"), bs(70), constant(71, 0), bl(90),
        reordered({constant(71, 1), ref(340, kHardPointer), color(62), bd(40), ref(340, kHardPointer), color(62),
                   bd(40), text(300), bd(40), rc(280)},
                  {0, 1, 2, 3, 7, 8, 9, 4, 5, 6}),
        constant(71, 2), ref(340, kHardPointer), bl(90), color(62), constant(71, 3), ref(340, kHardPointer),
        color(62), bd(40), bl(90), bd(40), bl(90), text(300), constant(71, 4), ref(340, kHardPointer), bl(90),
        color(62), ref(340, kHardPointer), bl(90), color(62), rc(280)};
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Section view styles: class version, flags; the identifier (text style, colour, height), the arrows (start
// and end symbols, colour, size), excluded characters, offsets and positions; the plane and bend lines
// (linetype, lineweight, colour), the bend and end lengths; the view label (text style, colour, height,
// attachment, offset, placement, pattern); the hatch (colour, background colour, pattern, scale,
// transparency, two flags) and its angles. The record gives the identifier's positions and the bend's
// middle length after the hatch's flags. Verified on the 2000-2018 samples against their twins (those of
// 2000 give no colours).
std::vector<Step> sectionViewStyleSteps() {
    std::vector<Step> out = viewStylePart();
    std::vector<Step> body = {constant(71, 1), ref(340, kHardPointer), color(62), bd(40), ref(340, kHardPointer),
                              ref(340, kHardPointer), color(62), bd(40), text(300), bd(40), bl(90), bd(40), bl(90),
                              constant(71, 2), ref(340, kHardPointer), bl(90), color(62), ref(340, kHardPointer),
                              bl(90), color(62), bd(40), bd(40), bd(40), constant(71, 3), ref(340, kHardPointer),
                              color(62), bd(40), bl(90), bd(40), bl(90), text(300), constant(71, 4), color(62),
                              color(62), text(300), bd(40), bl(90), b(290), b(290)};
    std::vector<size_t> order;
    for (size_t i = 0; i < body.size(); ++i)
        if (i != 10 && i != 11 && i != 12 && i != 21)
            order.push_back(i);
    order.insert(order.end(), {10, 11, 12, 21});
    const std::vector<Step> tail = {marker(L"AcDbSectionViewStyle"), bs(70), constant(71, 0), bl(90),
                                    reordered(std::move(body), std::move(order)), count(90, {bd(40)})};
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The common part of an annotative object's data for one scale: the version (3 in the 2000 sample, 4 in
// the 2018 one, records alike otherwise), whether it is the object's default scale, and the scale.
std::vector<Step> contextDataPart() {
    return {marker(L"AcDbObjectContextData"), stamp(70, 3, 4), b(290),
            marker(L"AcDbAnnotScaleObjectContextData"), ref(340, kHardPointer)};
}

// A leader's data for one scale: its points (a BS count), horizontal direction, whether the hook line
// goes along it, the offset to the block's insertion point and the end point's projection, as the
// leader's own groups 76, 10, 211, 74, 212 and 213 have them; DXF gives no subclass marker of its own.
// Verified on the leader drawings of 2000 and 2018 against the twin of 2018.
std::vector<Step> leaderContextSteps() {
    return join({contextDataPart(), {shortCount(70, {point(10)}), point(11), b(290), point(12), point(13)}});
}

struct AssocClass {
    const wchar_t* dxfName;
    std::vector<Step> steps;
};

// Layouts verified on the R14 and 2000-2018 samples against their DXF twins (the dimension
// associations on the R13 sample too), for every record of each class they hold.
const std::vector<AssocClass>& classes() {
    static const std::vector<AssocClass> kClasses = {
        // The dimension, the association flags (one point reference per bit), trans-space flag and
        // rotated type; each point reference: its class, osnap type, the objects on its path, subentity
        // type, graphics marker, xref path (empty in every file seen), near parameter, point, and
        // whether an intersection reference follows (none seen).
        {L"DIMASSOC",
         {marker(L"AcDbDimAssoc"), ref(330, kSoftPointer), bl(90), b(70), rc(71),
          eachBit(90, 4,
                  {text(1), rc(72), hidden({ref(331, kSoftPointer)}), bl(73), bl(91), zero(), bd(40),
                   point(10), zeroOnly(b(75))})}},
        {L"ACDBASSOCNETWORK", join({actionPart(),
                                    {marker(L"AcDbAssocNetwork"), bl(90), bl(90), count(90, {owned()}),
                                     count(90, {ref(330, kSoftPointer)})}})},
        {L"ACDBASSOCACTION", actionPart()},
        {L"ACDBASSOCDEPENDENCY", dependencyPart()},
        {L"ACDBASSOCGEOMDEPENDENCY", join({dependencyPart(),
                                           {marker(L"AcDbAssocGeomDependency"), bl(90), b(290), subentId(1),
                                            bl(90), bl(90), bl(90), b(290)}})},
        {L"ACDBASSOCALIGNEDDIMACTIONBODY",
         {marker(L"AcDbAssocActionBody"), version(90, 1, 2), ifAtLeast(2, {bl(90), ref(330, kSoftPointer)}),
          ifBelow(2, {marker(L"AcDbAssocParamBasedActionBody"), bl(90), bl(90),
                      count(90, {ref(360, kHardOwner)}), bl(90), bl(90), bl(90), ref(330, kSoftPointer)}),
          marker(L"ACDBASSOCALIGNEDDIMACTIONBODY"), bl(90), ref(330, kSoftPointer), ref(330, kSoftPointer)}},
        {L"ACDBASSOCOSNAPPOINTREFACTIONPARAM",
         join({actionParamPart(),
               {marker(L"AcDbAssocCompoundActionParam"), bl(90), bl(90), count(90, {ref(360, kHardOwner)}),
                bl(90), bl(90), ref(330, kSoftPointer), marker(L"ACDBASSOCOSNAPPOINTREFACTIONPARAM"), bl(90),
                rc(90), bd(40)}})},
        {L"ACDBASSOCVERTEXACTIONPARAM",
         join({actionParamPart(),
               {marker(L"AcDbAssocSingleDependencyActionParam"), bl(90), ref(330, kSoftPointer),
                marker(L"AcDbAssocVertexActionParam"), bl(90), point(10)}})},
        // A list of numbers whose structure no file shows apart, then a flag.
        {L"ACDBASSOCPERSSUBENTMANAGER",
         {marker(L"AcDbAssocPersSubentManager"), version(90, 1, 2), run(bl(90), 1), b(290)}},
        {L"ACDBPERSSUBENTMANAGER", {marker(L"AcDbPersSubentManager"), run(bl(90), 0)}},
        // Next node id, its nodes (id, flags, next free, the expression, four edge links), and the
        // edges (none in any file seen).
        {L"ACAD_EVALUATION_GRAPH",
         {marker(L"AcDbEvalGraph"), bl(96), bl(97),
          hidden({bl(91), bl(93), bl(95), ref(360, kHardOwner), bl(92), bl(92), bl(92), bl(92)}), zero()}},
        {L"ACSH_HISTORY_CLASS",
         {marker(L"AcDbShHistory"), bl(90), bl(91), ref(360, kHardOwner), bl(92), b(280), b(281)}},
        {L"ACSH_SWEEP_CLASS", sweepSteps()},
        {L"ACDBDETAILVIEWSTYLE", detailViewStyleSteps()},
        {L"ACDBSECTIONVIEWSTYLE", sectionViewStyleSteps()},
        {L"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", leaderContextSteps()},
    };
    return kClasses;
}

// The classes of persistent subentity ids files from 2013 on name by number; only those seen.
constexpr std::array<std::pair<int, const wchar_t*>, 1> kSubentIdClasses = {{
    {5, L"AcDbAssocAsmBasedEntityPersSubentId"},
}};

const AssocClass* classOf(const OdDbObject* obj) {
    if (OdDbProxyObject::cast(obj).isNull())
        return nullptr;
    const OdString& name = OdDbProxyObject::cast(obj)->proxyData().originalDxfName;
    for (const AssocClass& c : classes())
        if (name == OdString(c.dxfName))
            return &c;
    return nullptr;
}

// No list in these objects comes near this; a larger count is data of another form.
constexpr int64_t kMostItems = 100000;

// One side of a conversion: a reader fills the values the walk hands it, a writer files them.
class Filer {
public:
    virtual ~Filer() = default;
    virtual bool integer(const Step& s, int64_t& v) = 0;
    virtual bool real(const Step& s, double& v) = 0;
    virtual bool point(const Step& s, DwgPoint3& p) = 0;
    virtual bool text(const Step& s, std::wstring& v) = 0;
    virtual bool reference(const Step& s, int dwgCode, int dxf, uint64_t& h) = 0;
    virtual bool owned(const Step& s, int64_t& isOwned, uint64_t& h) = 0;
    // A count of Hidden or Run: a reader that cannot tell it (DXF; DWG of a Run) gives -1 and is
    // asked item by item through another().
    virtual bool count(const Step& s, int64_t& n) = 0;
    virtual bool another(const Step& s) = 0;
    virtual bool fixed(const Step& s) = 0;
    virtual bool marker(const Step& s) = 0;
    virtual bool subentId(const Step& s, std::wstring& name) = 0;
    // A colour in the form of release 2004 on (the method word; an index colour's index field 0).
    virtual bool color(const Step& s, DwgColor& c) = 0;
    // A block of `n` bits, as hexadecimal digits of its bytes (the last byte's unused bits clear).
    virtual bool bits(const Step& s, int64_t& n, std::wstring& hex) = 0;
    // Whether a record of the release written holds parts of version `v` (a writer of DWG knows).
    virtual bool fits(const Step&, int64_t) { return true; }
    // Whether the part of a Since step is there (a reader tells; a writer of DWG checks that its
    // release has it).
    virtual bool since(const Step& s, int64_t& present) = 0;
    virtual bool constant(const Step& s) = 0;
    virtual bool stamp(const Step& s) = 0;
    // Whether the filer takes the values in the order of the DWG record.
    virtual bool dwgOrder() const { return false; }
};

std::wstring hexOf(const std::vector<uint8_t>& bytes) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool bytesOf(const std::wstring& hex, std::vector<uint8_t>& out) {
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1; };
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The colours these records are seen with: BYLAYER, BYBLOCK, an index, none (257), no names.
bool plainColor(const DwgColor& c) {
    const uint32_t method = c.rgb >> 24;
    return (method == 0xC0 || method == 0xC1 || method == 0xC3 || method == 0xC8) && c.name.empty() &&
           c.bookName.empty();
}

// The colour of DXF group 62's index in the form colours are kept in.
DwgColor colorOfDxfIndex(int64_t index) {
    DwgColor c;
    c.index = 0;
    c.rgb = index == 256   ? 0xC0000000u
            : index == 257 ? 0xC8000000u
            : index == 0   ? 0xC1000000u
                           : 0xC3000000u | static_cast<uint32_t>(index & 0xFF);
    return c;
}

int64_t dxfIndexOf(const DwgColor& c) {
    const uint32_t method = c.rgb >> 24;
    return method == 0xC0 ? 256 : method == 0xC8 ? 257 : method == 0xC1 ? 0 : static_cast<int64_t>(c.rgb & 0xFF);
}

// How many values a step of a reordered part stands for; -1 for a step that cannot be one (a list).
int valuesOf(const Step& s) {
    switch (s.op) {
        case Op::Marker:
        case Op::Fixed:
        case Op::Constant:
        case Op::Stamp:
            return 0;
        case Op::Point:
            return 3;
        case Op::OwnedRef:
        case Op::Bits:
            return 2;
        case Op::BL:
        case Op::Version:
        case Op::RC:
        case Op::B:
        case Op::BS:
        case Op::BD:
        case Op::Angle:
        case Op::Text:
        case Op::Ref:
        case Op::Color:
        case Op::SubentId:
            return 1;
        default:
            return -1;
    }
}

class Walk {
public:
    Walk(Filer& filer, std::vector<DwgKeptValue>& fields, bool writing)
        : m_filer(filer), m_fields(fields), m_writing(writing) {}

    bool steps(const std::vector<Step>& list) {
        for (const Step& s : list)
            if (!step(s))
                return false;
        return true;
    }

    bool finished() const { return !m_writing || m_at == m_fields.size(); }

private:
    template <class T>
    bool value(T& v) {
        if (!m_writing)
            return true;
        if (m_at >= m_fields.size())
            return false;
        const T* p = std::get_if<T>(&m_fields[m_at++]);
        if (!p)
            return false;
        v = *p;
        return true;
    }

    template <class T>
    void keep(const T& v) {
        if (!m_writing)
            m_fields.emplace_back(v);
    }

    bool repeat(const std::vector<Step>& body, int64_t n) {
        if (n < 0 || n > kMostItems)
            return false;
        for (int64_t i = 0; i < n; ++i)
            if (!steps(body))
                return false;
        return true;
    }

    bool step(const Step& s) {
        switch (s.op) {
            case Op::BL:
            case Op::Version:
            case Op::RC:
            case Op::B:
            case Op::BS:
            case Op::Count: {
                int64_t v = 0;
                if (!value(v) || !m_filer.integer(s, v) || (s.zeroOnly && v != 0) ||
                    (s.op == Op::Version && !m_filer.fits(s, v)))
                    return false;
                keep(v);
                m_last[s.dxf % m_last.size()] = v;
                if (s.op == Op::Version)
                    m_version = v;
                return s.op != Op::Count || repeat(s.body, v);
            }
            case Op::BD:
            case Op::Angle: {
                double v = 0;
                if (!value(v) || !m_filer.real(s, v))
                    return false;
                keep(v);
                return true;
            }
            case Op::Point: {
                DwgPoint3 p;
                if (!value(p.x) || !value(p.y) || !value(p.z) || !m_filer.point(s, p))
                    return false;
                keep(p.x);
                keep(p.y);
                keep(p.z);
                return true;
            }
            case Op::Text:
            case Op::SubentId: {
                std::wstring v;
                if (!value(v) || !(s.op == Op::Text ? m_filer.text(s, v) : m_filer.subentId(s, v)))
                    return false;
                keep(v);
                return true;
            }
            case Op::Ref: {
                uint64_t h = 0;
                if (!value(h) || !m_filer.reference(s, s.arg, s.dxf, h))
                    return false;
                keep(h);
                return true;
            }
            case Op::OwnedRef: {
                int64_t isOwned = 0;
                uint64_t h = 0;
                if (!value(isOwned) || !value(h) || !m_filer.owned(s, isOwned, h))
                    return false;
                keep(isOwned);
                keep(h);
                return true;
            }
            case Op::Hidden:
            case Op::Run: {
                int64_t n = 0;
                if (!value(n) || !m_filer.count(s, n))
                    return false;
                if (n >= 0) {
                    keep(n);
                    return repeat(s.body, n);
                }
                // Counted by looking: the count goes before the items once they are read.
                const size_t slot = m_fields.size();
                m_fields.emplace_back(int64_t{0});
                for (n = 0; m_filer.another(s); ++n)
                    if (n >= kMostItems || !steps(s.body))
                        return false;
                m_fields[slot] = n;
                return true;
            }
            case Op::Fixed:
                return m_filer.fixed(s);
            case Op::Color: {
                DwgColor c;
                if (!value(c) || (m_writing && !plainColor(c)) || !m_filer.color(s, c) || !plainColor(c))
                    return false;
                keep(c);
                return true;
            }
            case Op::Bits: {
                int64_t n = 0;
                std::wstring hex;
                if (!value(n) || !value(hex) || !m_filer.bits(s, n, hex))
                    return false;
                keep(n);
                keep(hex);
                return true;
            }
            case Op::Reordered:
                return m_filer.dwgOrder() ? reordered(s) : steps(s.body);
            case Op::Constant:
                return m_filer.constant(s);
            case Op::Since: {
                int64_t present = 0;
                if (!value(present) || !m_filer.since(s, present))
                    return false;
                keep(present);
                return !present || steps(s.body);
            }
            case Op::EachBit: {
                const int64_t flags = m_last[s.ref % m_last.size()];
                if (flags < 0 || (flags >> s.arg) != 0)
                    return false;
                for (int bit = 0; bit < s.arg; ++bit)
                    if (((flags >> bit) & 1) && !steps(s.body))
                        return false;
                return true;
            }
            case Op::IfAtLeast:
                return m_version < s.arg || steps(s.body);
            case Op::IfBelow:
                return m_version >= s.arg || steps(s.body);
            case Op::Marker:
                return m_filer.marker(s);
            case Op::Stamp:
                return m_filer.stamp(s);
        }
        return false;
    }

    // A part whose DWG order differs from its DXF order: its steps walked in DWG order, on values kept
    // in DXF order.
    bool reordered(const Step& s) {
        std::vector<size_t> first(s.body.size() + 1, 0);
        for (size_t i = 0; i < s.body.size(); ++i) {
            const int n = valuesOf(s.body[i]);
            if (n < 0)
                return false;
            first[i + 1] = first[i] + static_cast<size_t>(n);
        }
        const size_t total = first.back();
        std::vector<DwgKeptValue> part;
        if (m_writing) {
            if (m_at + total > m_fields.size())
                return false;
            for (size_t i : s.order)
                part.insert(part.end(), m_fields.begin() + static_cast<std::ptrdiff_t>(m_at + first[i]),
                            m_fields.begin() + static_cast<std::ptrdiff_t>(m_at + first[i + 1]));
            m_at += total;
        }
        Walk inner(m_filer, part, m_writing);
        std::vector<size_t> at(s.body.size(), 0);
        for (size_t i : s.order) {
            at[i] = part.size();
            if (!inner.step(s.body[i]))
                return false;
        }
        if (m_writing)
            return inner.finished();
        if (part.size() != total)
            return false;
        for (size_t i = 0; i < s.body.size(); ++i)
            m_fields.insert(m_fields.end(), part.begin() + static_cast<std::ptrdiff_t>(at[i]),
                            part.begin() + static_cast<std::ptrdiff_t>(at[i] + first[i + 1] - first[i]));
        return true;
    }

    Filer& m_filer;
    std::vector<DwgKeptValue>& m_fields;
    bool m_writing;
    size_t m_at = 0;
    // The last value of each group code (of those that decide a later step), by code.
    std::array<int64_t, 128> m_last{};
    int64_t m_version = 0;  // of the part walked
};

// The version a record of `release` carries for a Version or Stamp step. No sample of 2004 to 2013 holds a
// leader's context data: their stamp is taken to change with the 2013 files, as the versions do.
int versionIn(const Step& s, DwgVersion release) {
    return release >= DwgVersion::R2013 ? s.newer : s.older;
}

// The release of kept DWG data; R13 and R14 files hold these objects as 2000 files do.
bool readRelease(const OdDbProxyData& kept, DwgVersion& version) {
    if (kept.dwgVersion == OdDb::vAC12 || kept.dwgVersion == OdDb::vAC14) {
        version = kept.dwgVersion == OdDb::vAC12 ? DwgVersion::R13 : DwgVersion::R14;
        return true;
    }
    return dwgVersionOfDb(kept.dwgVersion, version);
}

class DwgReader final : public Filer {
public:
    DwgReader(const OdDbProxyData& kept, DwgVersion version, int codePage)
        : m_kept(kept), m_streams(kept, version, codePage), m_version(version) {}

    bool integer(const Step& s, int64_t& v) override {
        DwgBitReader& d = m_streams.data;
        switch (s.op) {
            case Op::RC:
                v = d.readRC();
                break;
            case Op::B:
                v = d.readB() ? 1 : 0;
                break;
            case Op::BS:
                v = d.readBSd();
                break;
            default:
                v = s.op == Op::Count && s.ref ? int64_t{d.readBSd()} : int64_t{d.readBLd()};
                break;
        }
        return ok();
    }
    bool real(const Step&, double& v) override {
        v = m_streams.data.readBD();
        return ok();
    }
    bool point(const Step&, DwgPoint3& p) override {
        p = m_streams.data.read3BD();
        return ok();
    }
    bool text(const Step&, std::wstring& v) override {
        v = m_streams.data.readT();
        return ok();
    }
    bool reference(const Step&, int dwgCode, int, uint64_t& h) override { return take(dwgCode, h); }
    bool owned(const Step&, int64_t& isOwned, uint64_t& h) override {
        isOwned = m_streams.data.readB() ? 1 : 0;
        return ok() && take(isOwned ? kHardOwner : kSoftPointer, h);
    }
    bool count(const Step& s, int64_t& n) override {
        if (s.op == Op::Run) {
            n = -1;
            return true;
        }
        n = m_streams.data.readBLd();
        return ok();
    }
    bool another(const Step& s) override { return m_streams.data.remainingBits() > size_t(s.arg); }
    bool fixed(const Step& s) override {
        DwgBitReader& d = m_streams.data;
        const int64_t v = s.ref ? int64_t{d.readBSd()} : int64_t{d.readBLd()};
        return v == s.arg && ok();
    }
    bool marker(const Step&) override { return true; }
    bool color(const Step&, DwgColor& c) override {
        const DwgColor raw = m_streams.data.readCMC();
        // No colour (257) is the bare method word, as BYLAYER is.
        c = raw.rgb == 0 && raw.index == 257 ? colorOfDxfIndex(257) : dwgKeptColorFor(raw, DwgVersion::R2004);
        if (c.rgb >> 24 == 0xC3 || c.rgb >> 24 == 0xC8)
            c.index = 0;
        return ok();
    }
    bool bits(const Step&, int64_t& n, std::wstring& hex) override {
        DwgBitReader& d = m_streams.data;
        n = d.readBLd();
        if (!ok() || n < 0 || static_cast<uint64_t>(n) > d.remainingBits())
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>((n + 7) / 8), 0);
        for (int64_t i = 0; i < n; ++i)
            if (d.readB())
                bytes[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
        hex = hexOf(bytes);
        return ok();
    }
    bool dwgOrder() const override { return true; }
    bool since(const Step& s, int64_t& present) override {
        present = m_version >= static_cast<DwgVersion>(s.arg) ? 1 : 0;
        return true;
    }
    bool constant(const Step&) override { return true; }
    // A stamp other than the release's is a form not seen: the object stays whole.
    bool stamp(const Step& s) override { return m_streams.data.readBSd() == versionIn(s, m_version) && ok(); }
    bool subentId(const Step&, std::wstring& name) override {
        if (m_version < DwgVersion::R2013) {
            name = m_streams.data.readT();
            return ok();
        }
        // A flag that is clear in every file seen, then the class's number.
        if (m_streams.data.readB())
            return false;
        const int64_t number = m_streams.data.readBLd();
        for (const auto& [n, className] : kSubentIdClasses)
            if (n == number) {
                name = className;
                return ok();
            }
        return false;
    }

    // All of the data, the texts and the references were read.
    bool whole() const { return m_streams.exact() && m_next == m_kept.dwgHandles.size(); }

private:
    bool ok() const { return m_streams.data.ok() && m_streams.strings.ok(); }
    bool take(int code, uint64_t& h) {
        if (m_next >= m_kept.dwgHandles.size())
            return false;
        if (m_next < m_kept.dwgHandleCodes.size() && m_kept.dwgHandleCodes[m_next] != code)
            return false;
        const OdDbObjectId& id = m_kept.dwgHandles[m_next++];
        h = id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
        return true;
    }

    const OdDbProxyData& m_kept;
    DwgKeptStreams m_streams;
    DwgVersion m_version;
    size_t m_next = 0;
};

class DwgWriter final : public Filer {
public:
    DwgWriter(DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles)
        : m_version(version), m_data(data), m_handles(handles) {}

    bool integer(const Step& s, int64_t& v) override {
        switch (s.op) {
            case Op::RC:
                m_data.writeRC(static_cast<uint8_t>(v));
                break;
            case Op::B:
                m_data.writeB(v != 0);
                break;
            case Op::BS:
                m_data.writeBS(static_cast<uint16_t>(v));
                break;
            default:
                if (s.op == Op::Count && s.ref)
                    m_data.writeBS(static_cast<uint16_t>(v));
                else
                    m_data.writeBL(static_cast<uint32_t>(v));
                break;
        }
        return true;
    }
    bool real(const Step&, double& v) override {
        m_data.writeBD(v);
        return true;
    }
    bool point(const Step&, DwgPoint3& p) override {
        m_data.write3BD(p);
        return true;
    }
    bool text(const Step&, std::wstring& v) override {
        // Up to 2004 with the terminating zero, from 2007 on without it, as the samples have them.
        m_data.writeTUnterminated(v);
        return true;
    }
    bool reference(const Step&, int dwgCode, int, uint64_t& h) override {
        m_handles.writeH(static_cast<uint8_t>(dwgCode), h);
        return true;
    }
    bool owned(const Step&, int64_t& isOwned, uint64_t& h) override {
        m_data.writeB(isOwned != 0);
        m_handles.writeH(isOwned ? kHardOwner : kSoftPointer, h);
        return true;
    }
    bool count(const Step& s, int64_t& n) override {
        if (s.op == Op::Hidden)
            m_data.writeBL(static_cast<uint32_t>(n));
        return true;
    }
    bool another(const Step&) override { return false; }
    bool fixed(const Step& s) override {
        if (s.ref)
            m_data.writeBS(static_cast<uint16_t>(s.arg));
        else
            m_data.writeBL(static_cast<uint32_t>(s.arg));
        return true;
    }
    bool color(const Step&, DwgColor& c) override {
        m_data.writeCMC(dwgKeptColorFor(c, m_version));
        return true;
    }
    bool bits(const Step&, int64_t& n, std::wstring& hex) override {
        std::vector<uint8_t> bytes;
        if (!bytesOf(hex, bytes) || n < 0 || n > INT32_MAX || static_cast<uint64_t>(n) > bytes.size() * 8)
            return false;
        m_data.writeBL(static_cast<uint32_t>(n));
        m_data.appendBits(bytes, static_cast<size_t>(n));
        return true;
    }
    bool dwgOrder() const override { return true; }
    bool since(const Step& s, int64_t& present) override {
        return present == (m_version >= static_cast<DwgVersion>(s.arg) ? 1 : 0);
    }
    bool constant(const Step&) override { return true; }
    bool fits(const Step& s, int64_t v) override { return v == versionIn(s, m_version); }
    bool stamp(const Step& s) override {
        m_data.writeBS(static_cast<uint16_t>(versionIn(s, m_version)));
        return true;
    }
    bool marker(const Step&) override { return true; }
    bool subentId(const Step&, std::wstring& name) override {
        if (m_version < DwgVersion::R2013) {
            m_data.writeTUnterminated(name);
            return true;
        }
        for (const auto& [n, className] : kSubentIdClasses)
            if (name == className) {
                m_data.writeB(false);
                m_data.writeBL(static_cast<uint32_t>(n));
                return true;
            }
        return false;
    }

private:
    DwgVersion m_version;
    DwgBitWriter& m_data;
    DwgBitWriter& m_handles;
};

class DxfReader final : public Filer {
public:
    explicit DxfReader(const OdResBuf* groups) {
        for (const OdResBuf* rb = groups; rb; rb = rb->next().get())
            m_items.push_back(rb);
    }

    bool integer(const Step& s, int64_t& v) override {
        const OdResBuf* rb = next(s.dxf);
        if (rb)
            v = rb->getInt64();
        return rb != nullptr;
    }
    bool real(const Step& s, double& v) override {
        const OdResBuf* rb = next(s.dxf);
        if (rb)
            v = s.op == Op::Angle ? rb->getDouble() * std::numbers::pi / 180 : rb->getDouble();
        return rb != nullptr;
    }
    bool point(const Step& s, DwgPoint3& p) override {
        const OdResBuf* rb = next(s.dxf);
        if (!rb)
            return false;
        if (rb->holdsPoint()) {
            const OdGePoint3d q = rb->getPoint3d();
            p = {q.x, q.y, q.z};
            return true;
        }
        p.x = rb->getDouble();
        const OdResBuf* y = next(s.dxf + 10);
        const OdResBuf* z = y ? next(s.dxf + 20) : nullptr;
        if (!z)
            return false;
        p.y = y->getDouble();
        p.z = z->getDouble();
        return true;
    }
    bool text(const Step& s, std::wstring& v) override {
        const OdResBuf* rb = next(s.dxf);
        if (rb)
            v = rb->getString().c_str();
        return rb != nullptr;
    }
    bool reference(const Step&, int, int dxf, uint64_t& h) override {
        const OdResBuf* rb = next(dxf);
        if (rb)
            h = handleOf(rb);
        return rb != nullptr;
    }
    bool owned(const Step&, int64_t& isOwned, uint64_t& h) override {
        if (m_at >= m_items.size() || (m_items[m_at]->restype() != 360 && m_items[m_at]->restype() != 330))
            return false;
        isOwned = m_items[m_at]->restype() == 360 ? 1 : 0;
        h = handleOf(m_items[m_at++]);
        return true;
    }
    bool count(const Step&, int64_t& n) override {
        n = -1;
        return true;
    }
    bool another(const Step& s) override {
        const Step& first = s.body.front();
        return m_at < m_items.size() && m_items[m_at]->restype() == first.dxf;
    }
    bool fixed(const Step&) override { return true; }
    bool marker(const Step& s) override {
        const OdResBuf* rb = next(100);
        return rb && rb->getString().iCompare(s.name) == 0;
    }
    bool color(const Step& s, DwgColor& c) override {
        const OdResBuf* rb = next(s.dxf);
        if (rb)
            c = colorOfDxfIndex(rb->getInt64());
        return rb && rb->getInt64() >= 0 && rb->getInt64() <= 257;
    }
    bool bits(const Step& s, int64_t& n, std::wstring& hex) override {
        const OdResBuf* count = next(s.dxf);
        if (!count || count->getInt64() < 0)
            return false;
        n = count->getInt64();
        std::vector<uint8_t> bytes;
        while (m_at < m_items.size() && m_items[m_at]->restype() == 310) {
            const OdBinaryData& chunk = m_items[m_at++]->getBinaryChunk();
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
        const size_t used = static_cast<size_t>((n + 7) / 8);
        if (bytes.size() < used)
            return false;
        // What follows the bits (the byte the CAD program adds) is not theirs.
        bytes.resize(used);
        if (n % 8)
            bytes.back() &= static_cast<uint8_t>(0xFF << (8 - n % 8));
        hex = hexOf(bytes);
        return true;
    }
    bool subentId(const Step& s, std::wstring& name) override { return text(s, name); }

    bool since(const Step& s, int64_t& present) override {
        present = m_at < m_items.size() && m_items[m_at]->restype() == s.body.front().dxf ? 1 : 0;
        return true;
    }
    bool constant(const Step& s) override {
        const OdResBuf* rb = next(s.dxf);
        return rb && rb->getInt64() == s.arg;
    }
    bool stamp(const Step& s) override {
        const OdResBuf* rb = next(s.dxf);
        return rb && (rb->getInt64() == s.older || rb->getInt64() == s.newer);
    }

    bool whole() const { return m_at == m_items.size(); }

private:
    static uint64_t handleOf(const OdResBuf* rb) {
        const OdDbObjectId id = rb->getObjectId();
        return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
    }
    const OdResBuf* next(int code) {
        if (m_at >= m_items.size() || m_items[m_at]->restype() != code)
            return nullptr;
        return m_items[m_at++];
    }

    std::vector<const OdResBuf*> m_items;
    size_t m_at = 0;
};

class DxfWriter final : public Filer {
public:
    // `release`: of the DXF written, whose stamp the groups give.
    DxfWriter(OdDbDatabase* db, DwgVersion release) : m_db(db), m_release(release) {}

    bool integer(const Step& s, int64_t& v) override { return add(OdResBuf::newRb(s.dxf, v)); }
    bool real(const Step& s, double& v) override {
        return add(OdResBuf::newRb(s.dxf, s.op == Op::Angle ? v * 180 / std::numbers::pi : v));
    }
    bool point(const Step& s, DwgPoint3& p) override {
        return add(OdResBuf::newRb(s.dxf, OdGePoint3d(p.x, p.y, p.z)));
    }
    bool text(const Step& s, std::wstring& v) override {
        return add(OdResBuf::newRb(s.dxf, OdString(v.c_str())));
    }
    bool reference(const Step&, int, int dxf, uint64_t& h) override {
        return add(OdResBuf::newRb(dxf, idOf(h)));
    }
    bool owned(const Step&, int64_t& isOwned, uint64_t& h) override {
        return add(OdResBuf::newRb(isOwned ? 360 : 330, idOf(h)));
    }
    bool count(const Step&, int64_t&) override { return true; }
    bool another(const Step&) override { return false; }
    bool fixed(const Step&) override { return true; }
    bool marker(const Step& s) override { return add(OdResBuf::newRb(100, OdString(s.name))); }
    bool color(const Step& s, DwgColor& c) override { return add(OdResBuf::newRb(s.dxf, dxfIndexOf(c))); }
    bool bits(const Step& s, int64_t& n, std::wstring& hex) override {
        std::vector<uint8_t> bytes;
        if (!bytesOf(hex, bytes))
            return false;
        // The CAD program gives a byte more than the bits fill, 0xCC where they fill whole bytes (verified
        // on the samples), in groups of 127 bytes.
        if (n % 8 == 0)
            bytes.push_back(0xCC);
        add(OdResBuf::newRb(s.dxf, n));
        for (size_t at = 0; at < bytes.size(); at += 127)
            add(OdResBuf::newRb(310, OdBinaryData(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 127)))));
        return true;
    }
    bool subentId(const Step& s, std::wstring& name) override { return text(s, name); }

    bool since(const Step&, int64_t&) override { return true; }
    bool constant(const Step& s) override { return add(OdResBuf::newRb(s.dxf, int64_t{s.arg})); }
    bool stamp(const Step& s) override {
        return add(OdResBuf::newRb(s.dxf, int64_t{versionIn(s, m_release)}));
    }

    OdResBufPtr groups() const { return m_head; }

private:
    OdDbObjectId idOf(uint64_t h) const {
        return h && m_db ? m_db->getOdDbObjectId(OdDbHandle(h)) : OdDbObjectId();
    }
    bool add(OdResBufPtr rb) {
        m_tail = m_tail ? odResBufLink(m_tail, std::move(rb)) : (m_head = std::move(rb)).get();
        return true;
    }

    OdDbDatabase* m_db;
    DwgVersion m_release;
    OdResBufPtr m_head;
    OdResBuf* m_tail = nullptr;
};

}  // namespace

bool dwgIsKeptAssoc(const OdDbObject* obj) {
    return classOf(obj) != nullptr;
}

bool dwgKeptAssocIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = dwgIsKeptAssoc(obj) ? odDbKeptDataOf(obj) : nullptr;
    std::vector<DwgKeptValue> fields;
    return kept && dwgKeptAssocFields(obj, *kept, fields);
}

bool dwgKeptAssocFields(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    const AssocClass* cls = classOf(obj);
    if (!cls)
        return false;
    if (kept.dwgVersion == OdDb::kDHL_Unknown) {
        DxfReader reader(kept.dxfGroups.get());
        Walk walk(reader, out, false);
        return walk.steps(cls->steps) && reader.whole();
    }
    DwgVersion version;
    if (!readRelease(kept, version))
        return false;
    DwgReader reader(kept, version, obj->database() ? dwgCodePageOfDb(obj->database()) : 0);
    Walk walk(reader, out, false);
    return walk.steps(cls->steps) && reader.whole();
}

bool dwgWriteKeptAssocFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                             DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles) {
    const AssocClass* cls = classOf(obj);
    if (!cls)
        return false;
    std::vector<DwgKeptValue> values = fields;
    DwgWriter writer(version, data, handles);
    Walk walk(writer, values, true);
    return walk.steps(cls->steps) && walk.finished();
}

bool dwgKeptAssocWritesInto(const OdDbObject* obj, DwgVersion version) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    std::vector<DwgKeptValue> fields;
    if (!kept || !dwgKeptAssocFields(obj, *kept, fields))
        return false;
    DwgBitWriter data(version), strings(version), handles(version);
    if (version >= DwgVersion::R2007)
        data.setStringStream(&strings);
    return dwgWriteKeptAssocFields(obj, fields, version, data, handles);
}

OdResBufPtr dwgKeptAssocAsDxf(const OdDbObject* obj, const OdDbProxyData& kept, OdDb::DwgVersion dxfRelease) {
    std::vector<DwgKeptValue> fields;
    DwgVersion release;
    const bool released = dwgVersionOfDb(dxfRelease, release) || readRelease(kept, release);
    if (!released || !dwgKeptAssocFields(obj, kept, fields))
        return OdResBufPtr();
    DxfWriter writer(obj->database(), release);
    Walk walk(writer, fields, true);
    if (!walk.steps(classOf(obj)->steps) || !walk.finished())
        return OdResBufPtr();
    return writer.groups();
}

}  // namespace kit::dwg
