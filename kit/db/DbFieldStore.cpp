/*
 * Turns a field table into byte offsets, and makes, copies, reads, changes and frees the raw
 * blocks addressed through them. The layout constructor places the rows and builds the default
 * blocks; a store without a block reads those defaults, and its first write clones them. A tagged
 * layout pointer opens each block, so a store can copy or free one without being handed its table.
 * Where a table has seldom rows, the next word leads to the second block and is null until one is
 * made. Reads go through base() and changes through writable(), which makes that second block when
 * needed.
 */
#include "kit/db/DbFieldStore.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "kit/runtime/RxObjectPool.h"

namespace {

using namespace OdDbField;

constexpr std::size_t kHeader = sizeof(const OdDbFieldLayout*);
// The low bit of a block's layout pointer says the block was cut from an object pool.
constexpr std::uintptr_t kPooledBlock = 1;
// This word follows the layout pointer, and only in tables with at least one seldom row. Reading
// it in another table's block would take row data for a pointer, hence the m_seldomSize tests
// before secondOf.
constexpr std::size_t kSecond = sizeof(std::byte*);

// Bytes a row takes in a block. Integers of every width take the eight of an int64, so a kInt8 row
// is read and written like a kInt64 one. Zero marks a row with no slot.
std::size_t sizeOf(Type t) {
    switch (t) {
        case kBool:
            return sizeof(bool);
        case kInt8:
        case kInt16:
        case kInt32:
        case kInt64:
            return sizeof(std::int64_t);
        case kDouble:
        case kAngle:
            return sizeof(double);
        case kString:
            return sizeof(OdString);
        case kPoint2d:
        case kPoint3d:
        case kVector3d:
            return sizeof(OdGePoint3d);
        case kObjectId:
        case kSymbolRef:
            return sizeof(OdDbObjectId);
        case kCustom:
            return 0;
    }
    return 0;
}

// These groups must agree with sizeOf and putAt: the group picks the C++ type a slot is read as,
// so a kind put in the wrong one would be read with another type's size.
bool isInt(Type t) {
    return t == kInt8 || t == kInt16 || t == kInt32 || t == kInt64;
}
bool isDouble(Type t) {
    return t == kDouble || t == kAngle;
}
bool isPoint(Type t) {
    return t == kPoint2d || t == kPoint3d || t == kVector3d;
}
bool isId(Type t) {
    return t == kObjectId || t == kSymbolRef;
}

// Writes a value of the slot's kind at `at`; a value of another kind leaves it as it was.
void putAt(std::byte* at, Type type, const OdDbFieldValue& v) {
    // Numbers are not converted here: an int64 given to a double row changes nothing. The string
    // case assigns, so an OdString must already have been constructed at that address.
    if (type == kBool) {
        if (auto* b = std::get_if<bool>(&v))
            *reinterpret_cast<bool*>(at) = *b;
    } else if (isInt(type)) {
        if (auto* i = std::get_if<std::int64_t>(&v))
            *reinterpret_cast<std::int64_t*>(at) = *i;
    } else if (isDouble(type)) {
        if (auto* d = std::get_if<double>(&v))
            *reinterpret_cast<double*>(at) = *d;
    } else if (type == kString) {
        if (auto* str = std::get_if<OdString>(&v))
            *reinterpret_cast<OdString*>(at) = *str;
    } else if (isPoint(type)) {
        if (auto* p = std::get_if<OdGePoint3d>(&v))
            *reinterpret_cast<OdGePoint3d*>(at) = *p;
    } else if (isId(type)) {
        if (auto* id = std::get_if<OdDbObjectId>(&v))
            *reinterpret_cast<OdDbObjectId*>(at) = *id;
    }
}

// Slots of eight bytes and more start at multiples of eight, which suits these types only while
// none needs a stricter alignment.
static_assert(alignof(OdString) <= 8 && alignof(OdGePoint3d) <= 8 && alignof(OdDbObjectId) <= 8);
// Points and ids are copied with memcpy, in the second block and in store's probe, without running
// a constructor.
static_assert(std::is_trivially_copyable_v<OdGePoint3d> && std::is_trivially_copyable_v<OdDbObjectId>);
// store sizes its probe by a point, so a point has to be at least as large as the other kinds a
// seldom row can have.
static_assert(sizeof(OdGePoint3d) >= sizeof(std::int64_t) && sizeof(OdGePoint3d) >= sizeof(OdDbObjectId));

}  // namespace

OdDbFieldLayout::OdDbFieldLayout(const OdDbFieldTable& table) : m_slots(table.size()) {
    // Strings are kept out because the second block is copied and freed as plain bytes, which
    // would skip their constructors and destructors.
    auto seldom = [&table](unsigned row) {
        const OdDbFieldDef& def = table[row];
        return (def.flags & kDxfSkipDefault) && def.type != kString && sizeOf(def.type) != 0;
    };
    bool anySeldom = false;
    for (unsigned row = 0; row < table.size(); ++row)
        anySeldom = anySeldom || seldom(row);
    // Eight-byte values first, then the one-byte ones, so no row pads the next; in each block.
    std::size_t offset = kHeader + (anySeldom ? kSecond : 0), seldomOffset = 0;
    // With eight-byte pointers and 24-byte points, a table of a bool, two points and a seldom
    // double gets the points at 16 and 40 and the bool at 64. The main block then ends at 65 and
    // is rounded up to 72; the double sits at 0 of a second block of 8.
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned row = 0; row < table.size(); ++row) {
            Type t = table[row].type;
            std::size_t size = sizeOf(t);
            if (size == 0 || (pass == 0) != (size >= 8))
                continue;
            std::size_t& at = seldom(row) ? seldomOffset : offset;
            m_slots[row] = Slot{std::uint32_t(at), t, seldom(row)};
            if (t == kString)
                m_stringOffsets.push_back(std::uint32_t(at));
            at += size;
        }
    }
    for (unsigned row = 0; row < table.size(); ++row) {
        if (sizeOf(table[row].type) == 0)
            m_slots[row] = Slot{0, table[row].type, false};
    }
    m_blockSize = (offset + 7) & ~std::size_t(7);
    m_seldomSize = (seldomOffset + 7) & ~std::size_t(7);
    m_defaults = static_cast<std::byte*>(::operator new(m_blockSize));
    // Zeroing also leaves the second-block word null, so reads of the defaults fall through to
    // m_seldomDefaults and newBlock finds no second block to copy.
    std::memset(m_defaults, 0, m_blockSize);
    *reinterpret_cast<const OdDbFieldLayout**>(m_defaults) = this;
    for (std::uint32_t off : m_stringOffsets)
        new (m_defaults + off) OdString();
    if (m_seldomSize) {
        m_seldomDefaults = static_cast<std::byte*>(::operator new(m_seldomSize));
        std::memset(m_seldomDefaults, 0, m_seldomSize);
    }
    // Strings are constructed by now, as putAt needs. The defaults come from the rows themselves:
    // table.defaultValues() would ask for the index, which is still being built when it creates
    // this layout.
    for (unsigned row = 0; row < table.size(); ++row) {
        const Slot& s = m_slots[row];
        if (sizeOf(s.type) != 0)
            putAt((s.seldom ? m_seldomDefaults : m_defaults) + s.offset, s.type, table[row].defaultValue());
    }
}

OdDbFieldLayout::~OdDbFieldLayout() {
    // The defaults block carries an untagged layout pointer and a null second word, so freeBlock
    // destroys its strings and returns it to the heap.
    freeBlock(m_defaults);
    ::operator delete(m_seldomDefaults);
}

// The block's word is written last, so a failed allocation leaves the block without a second one,
// as before. The low bit records which allocator must take the memory back.
void OdDbFieldLayout::makeSecond(std::byte* block, const std::byte* from) const {
    void* second = odrxPoolAllocate(m_seldomSize);
    const bool pooled = second != nullptr;
    if (!pooled)
        second = ::operator new(m_seldomSize);
    std::memcpy(second, from, m_seldomSize);
    *reinterpret_cast<std::uintptr_t*>(block + kHeader) = reinterpret_cast<std::uintptr_t>(second) | (pooled ? 1 : 0);
}

// The word in the block is left as it was, so this is for a block that is itself about to be
// freed.
void OdDbFieldLayout::freeSecond(const std::byte* block) const {
    const std::uintptr_t tagged = *reinterpret_cast<const std::uintptr_t*>(block + kHeader);
    if (tagged & 1)
        odrxPoolFree(reinterpret_cast<void*>(tagged & ~std::uintptr_t(1)));
    else
        ::operator delete(reinterpret_cast<void*>(tagged));
}

// A given block must have been made by this same layout, since its size and string offsets are
// used to read it.
std::byte* OdDbFieldLayout::newBlock(const std::byte* from) const {
    if (!from)
        from = m_defaults;
    std::byte* block = nullptr;
    std::size_t built = 0;
    bool pooled = false;
    try {
        // An object read into a database keeps its values beside it, in the database's pool.
        block = static_cast<std::byte*>(odrxPoolAllocate(m_blockSize));
        pooled = block != nullptr;
        if (!pooled)
            block = static_cast<std::byte*>(::operator new(m_blockSize));
        // The raw copy brings along the source's layout tag, second-block pointer and string
        // bytes. All three are replaced below; a pointer left in place would have two blocks
        // freeing the same second one.
        std::memcpy(block, from, m_blockSize);
        *reinterpret_cast<std::uintptr_t*>(block) = reinterpret_cast<std::uintptr_t>(this) | (pooled ? kPooledBlock : 0);
        if (m_seldomSize) {
            *reinterpret_cast<std::byte**>(block + kHeader) = nullptr;
            if (const std::byte* second = secondOf(from))
                makeSecond(block, second);
        }
        for (; built < m_stringOffsets.size(); ++built) {
            std::uint32_t off = m_stringOffsets[built];
            new (block + off) OdString(*reinterpret_cast<const OdString*>(from + off));
        }
    } catch (...) {
        // Only the strings already constructed are destroyed; the bytes of the rest still belong
        // to the source. The second word is null unless makeSecond finished, so it tells whether
        // there is one to free.
        for (std::size_t i = 0; i < built; ++i)
            reinterpret_cast<OdString*>(block + m_stringOffsets[i])->~OdString();
        if (block && m_seldomSize && secondOf(block))
            freeSecond(block);
        if (pooled)
            odrxPoolFree(block);
        else
            ::operator delete(block);
        throw;
    }
    return block;
}

void OdDbFieldLayout::freeBlock(std::byte* block) const {
    if (!block)
        return;
    // The block goes last, because the string offsets, the second-block word and the pool bit are
    // all read from it first.
    for (std::uint32_t off : m_stringOffsets)
        reinterpret_cast<OdString*>(block + off)->~OdString();
    if (m_seldomSize && secondOf(block))
        freeSecond(block);
    if (*reinterpret_cast<const std::uintptr_t*>(block) & kPooledBlock)
        odrxPoolFree(block);
    else
        ::operator delete(block);
}

std::byte* OdDbFieldLayout::writable(std::byte* block, const Slot& s) const {
    if (!s.seldom)
        return block;
    // Starting from the seldom defaults keeps the other seldom rows at their values when the first
    // one changes.
    if (!secondOf(block))
        makeSecond(block, m_seldomDefaults);
    return secondOf(block);
}

OdDbFieldValue OdDbFieldLayout::value(const std::byte* block, unsigned row) const {
    if (row >= m_slots.size())
        return {};
    const Slot& s = m_slots[row];
    if (s.type == kBool)
        return at<bool>(block, s);
    if (isInt(s.type))
        return at<std::int64_t>(block, s);
    if (isDouble(s.type))
        return at<double>(block, s);
    if (s.type == kString)
        return at<OdString>(block, s);
    if (isPoint(s.type))
        return at<OdGePoint3d>(block, s);
    if (isId(s.type))
        return at<OdDbObjectId>(block, s);
    return {};
}

// The block must be an object's own, never the shared defaults. A value of the wrong kind leaves
// the probe equal to the default, so it makes no second block either.
void OdDbFieldLayout::store(std::byte* block, unsigned row, const OdDbFieldValue& v) const {
    if (row >= m_slots.size() || sizeOf(m_slots[row].type) == 0)
        return;
    const Slot& s = m_slots[row];
    // A seldom row given its default, to the bit (a -0.0 is kept), needs no second block.
    if (s.seldom && !secondOf(block)) {
        alignas(8) std::byte probe[sizeof(OdGePoint3d)];
        const std::size_t size = sizeOf(s.type);
        std::memcpy(probe, m_seldomDefaults + s.offset, size);
        putAt(probe, s.type, v);
        if (std::memcmp(probe, m_seldomDefaults + s.offset, size) == 0)
            return;
    }
    // Once a second block exists, a default is written like any other value and the block is kept.
    putAt(writable(block, s) + s.offset, s.type, v);
}

bool OdDbFieldLayout::storeString(std::byte* block, unsigned row, OdString&& text) const {
    if (row >= m_slots.size() || m_slots[row].type != kString)
        return false;
    at<OdString>(block, m_slots[row]) = std::move(text);  // strings never sit in the second block
    return true;
}

bool OdDbFieldLayout::getBool(const std::byte* block, unsigned row) const {
    if (row >= m_slots.size())
        return false;
    const Slot& s = m_slots[row];
    if (s.type == kBool)
        return at<bool>(block, s);
    if (isInt(s.type))
        return at<std::int64_t>(block, s) != 0;
    return false;
}

// A double is cut toward zero, so an angle of 1.57 radians reads as 1. Strings, points, ids and
// custom rows read as 0.
std::int64_t OdDbFieldLayout::getInt(const std::byte* block, unsigned row) const {
    if (row >= m_slots.size())
        return 0;
    const Slot& s = m_slots[row];
    if (isInt(s.type))
        return at<std::int64_t>(block, s);
    if (s.type == kBool)
        return at<bool>(block, s);
    if (isDouble(s.type))
        return std::int64_t(at<double>(block, s));
    return 0;
}

// A bool row reads as 0.0 even when true, unlike in getInt.
double OdDbFieldLayout::getDouble(const std::byte* block, unsigned row) const {
    if (row >= m_slots.size())
        return 0.0;
    const Slot& s = m_slots[row];
    if (isDouble(s.type))
        return at<double>(block, s);
    if (isInt(s.type))
        return double(at<std::int64_t>(block, s));
    return 0.0;
}

const OdString& OdDbFieldLayout::getString(const std::byte* block, unsigned row) const {
    if (row < m_slots.size() && m_slots[row].type == kString)
        return at<OdString>(block, m_slots[row]);
    // A static, since the caller gets a reference that has to outlive the call.
    static const OdString kEmpty;
    return kEmpty;
}

OdGePoint3d OdDbFieldLayout::getPoint(const std::byte* block, unsigned row) const {
    if (row < m_slots.size() && isPoint(m_slots[row].type))
        return at<OdGePoint3d>(block, m_slots[row]);
    return OdGePoint3d();
}

OdDbObjectId OdDbFieldLayout::getId(const std::byte* block, unsigned row) const {
    if (row < m_slots.size() && isId(m_slots[row].type))
        return at<OdDbObjectId>(block, m_slots[row]);
    return OdDbObjectId();
}

OdDbObjectId* OdDbFieldLayout::idSlot(std::byte* block, unsigned row) const {
    // The second block is tested before at() is called, because at() on a writable block would
    // make it just to hand out a null id.
    if (row >= m_slots.size() || !isId(m_slots[row].type) || (m_slots[row].seldom && !secondOf(block)))
        return nullptr;
    return &at<OdDbObjectId>(block, m_slots[row]);
}

std::byte* OdDbFieldStore::write(const OdDbFieldLayout& layout) {
    // The layout matters only for the first write; later calls return the existing block, so each
    // call must pass the same table's layout.
    if (!m_block)
        m_block = layout.newBlock(nullptr);
    return m_block;
}

const OdDbFieldLayout* OdDbFieldStore::layoutOf(const std::byte* block) {
    return reinterpret_cast<const OdDbFieldLayout*>(*reinterpret_cast<const std::uintptr_t*>(block) & ~kPooledBlock);
}

void OdDbFieldStore::assign(const OdDbFieldStore& other) {
    if (&other == this)
        return;
    // The copy is made before the old block is freed, so if it throws this store keeps its values.
    // An empty source gives null, and this store goes back to reading defaults.
    std::byte* copy = other.m_block ? layoutOf(other.m_block)->newBlock(other.m_block) : nullptr;
    clear();
    m_block = copy;
}

void OdDbFieldStore::clear() {
    if (m_block)
        layoutOf(m_block)->freeBlock(m_block);
    // Null sends reads back to the defaults and lets the destructor call clear again without
    // freeing twice.
    m_block = nullptr;
}
