#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/db/DbField.h"

// Where each row of one field table sits in an object's block of values: every value in its own form
// (a point as three doubles, an id as its stub pointer, a number as eight bytes), rows without a value
// of their own (custom rows) taking no room. Rows that files leave out at their default (a line's
// thickness and normal) are seldom anything else: unless they are strings they sit in a second block,
// made only when one of them changes, so a plain line's block holds its two points. Built once per
// table with its index.
class OdDbFieldLayout {
public:
    explicit OdDbFieldLayout(const OdDbFieldTable& table);
    ~OdDbFieldLayout();
    OdDbFieldLayout(const OdDbFieldLayout&) = delete;
    OdDbFieldLayout& operator=(const OdDbFieldLayout&) = delete;

    unsigned numRows() const { return unsigned(m_slots.size()); }
    OdDbField::Type type(unsigned row) const { return m_slots[row].type; }
    std::size_t blockSize() const { return m_blockSize; }
    // The block every object of the table reads until it changes a row: each row's default.
    const std::byte* defaults() const { return m_defaults; }

    // A new block holding a copy of `from` (the defaults when null) and of its second block; freeBlock
    // gives both back.
    std::byte* newBlock(const std::byte* from) const;
    void freeBlock(std::byte* block) const;

    // One row of a block as a value; custom rows and rows past the table read as empty.
    OdDbFieldValue value(const std::byte* block, unsigned row) const;
    // Stores a value of the row's own kind (as the coercion of a set gives it).
    void store(std::byte* block, unsigned row, const OdDbFieldValue& v) const;
    // Stores a text into a string row without making a value of it first (readers set texts by the
    // hundred thousand); false for a row of another kind.
    bool storeString(std::byte* block, unsigned row, OdString&& text) const;

    // Typed reads with the conversions the generic ones make (an integer row read as a double, ...).
    bool getBool(const std::byte* block, unsigned row) const;
    std::int64_t getInt(const std::byte* block, unsigned row) const;
    double getDouble(const std::byte* block, unsigned row) const;
    const OdString& getString(const std::byte* block, unsigned row) const;
    OdGePoint3d getPoint(const std::byte* block, unsigned row) const;
    OdDbObjectId getId(const std::byte* block, unsigned row) const;
    // The id of an id row, in the block, for rewriting in place; null for other rows and for rows of a
    // second block not made (they hold the default, a null id).
    OdDbObjectId* idSlot(std::byte* block, unsigned row) const;

private:
    struct Slot {
        std::uint32_t offset = 0;
        OdDbField::Type type = OdDbField::kCustom;
        bool seldom = false;  // in the second block
    };
    // The block a row is read from: the main one, or the second one (its defaults while not made).
    const std::byte* base(const std::byte* block, const Slot& s) const {
        if (!s.seldom)
            return block;
        const std::byte* second = secondOf(block);
        return second ? second : m_seldomDefaults;
    }
    // The second block's address; its low bit says it was cut from an object pool.
    static std::byte* secondOf(const std::byte* block) {
        const std::uintptr_t tagged = *reinterpret_cast<const std::uintptr_t*>(block + sizeof(const OdDbFieldLayout*));
        return reinterpret_cast<std::byte*>(tagged & ~std::uintptr_t(1));
    }
    // A second block of the table's size holding a copy of `from`: from the pool of the thread's
    // scope when there is one (an object read into a database keeps it beside itself), else the heap;
    // stored tagged in `block`.
    void makeSecond(std::byte* block, const std::byte* from) const;
    void freeSecond(const std::byte* block) const;
    template <class T>
    const T& at(const std::byte* block, const Slot& s) const {
        return *reinterpret_cast<const T*>(base(block, s) + s.offset);
    }
    // The row's value in a block to change (the second block made first when needed).
    template <class T>
    T& at(std::byte* block, const Slot& s) const {
        return *reinterpret_cast<T*>(writable(block, s) + s.offset);
    }
    std::byte* writable(std::byte* block, const Slot& s) const;

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_stringOffsets;  // strings are built, copied and destroyed as objects
    std::size_t m_blockSize = 0;
    std::size_t m_seldomSize = 0;  // 0: the table has no second block
    std::byte* m_defaults = nullptr;
    std::byte* m_seldomDefaults = nullptr;
};

// An object's values: no block while every row holds its default, then one block of exactly the
// table's size (its layout named at its start, so it can be freed where the object's class is gone).
class OdDbFieldStore {
public:
    OdDbFieldStore() = default;
    ~OdDbFieldStore() { clear(); }
    OdDbFieldStore(const OdDbFieldStore&) = delete;
    OdDbFieldStore& operator=(const OdDbFieldStore&) = delete;

    // The block to read: the object's own or the layout's defaults.
    const std::byte* read(const OdDbFieldLayout& layout) const { return m_block ? m_block : layout.defaults(); }
    // The object's own block, made from the defaults on first use.
    std::byte* write(const OdDbFieldLayout& layout);
    // The same values as other's (of the same table).
    void assign(const OdDbFieldStore& other);
    void clear();

private:
    static const OdDbFieldLayout* layoutOf(const std::byte* block);

    std::byte* m_block = nullptr;
};
