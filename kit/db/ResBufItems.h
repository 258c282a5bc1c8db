#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/ResBuf.h"

class OdDbDxfFiler;

// Items of a chain one after the other, each with its code and what it holds as a chain item would hold
// it, texts and binary chunks as runs of storage shared by all: XRecords and kept DXF groups hold
// thousands of items, and making and freeing a chain item (and a string) for each was a large part of
// loading them. A chain is made only when asked for; the formats are read into and written from this
// form directly.
struct OdResBufItems {
    struct TItem {
        struct TRun {
            std::size_t at;
            std::size_t size;
        };
        int code;
        OdResBuf::ValueKind kind;
        union {
            std::int64_t integer;
            double real;
            double point[3];
            std::uint64_t handle;
            OdDbStub* id;
            TRun run;  // in texts or bytes
        };
    };

    std::vector<TItem> items;
    std::wstring texts;
    std::vector<unsigned char> bytes;

    bool empty() const { return items.empty(); }
    void clear() {
        items.clear();
        texts.clear();
        bytes.clear();
    }

    TItem& add(int code, OdResBuf::ValueKind kind) {
        TItem& it = items.emplace_back();
        it.code = code;
        it.kind = kind;
        it.handle = 0;
        return it;
    }
    void addInt64(int code, std::int64_t v) { add(code, OdResBuf::kInt64Value).integer = v; }
    void addDouble(int code, double v) { add(code, OdResBuf::kDoubleValue).real = v; }
    void addPoint(int code, const OdGePoint3d& p) {
        TItem& it = add(code, OdResBuf::kPointValue);
        it.point[0] = p.x;
        it.point[1] = p.y;
        it.point[2] = p.z;
    }
    void addHandle(int code, const OdDbHandle& h) { add(code, OdResBuf::kHandleValue).handle = h.value(); }
    void addObjectId(int code, const OdDbObjectId& id) { add(code, OdResBuf::kObjectIdValue).id = id.stub(); }
    void addString(int code, std::wstring_view s) {
        add(code, OdResBuf::kStringValue).run = {texts.size(), s.size()};
        texts.append(s);
    }
    void addBinary(int code, const unsigned char* b, std::size_t n) {
        add(code, OdResBuf::kBinaryValue).run = {bytes.size(), n};
        bytes.insert(bytes.end(), b, b + n);
    }
    // A chain item, with what it holds.
    void addItem(const OdResBuf* rb);
    // The items of `other` after these.
    void append(const OdResBufItems& other);
    // Room for so many more items, text and bytes: what is added first is kept at its size, later runs
    // grow the storage as a vector would.
    void reserveMore(std::size_t moreItems, std::size_t moreTexts, std::size_t moreBytes);

    // An item's value as OdResBuf's getters give it, conversions between kinds included.
    std::wstring_view string(const TItem& it) const {
        if (it.kind != OdResBuf::kStringValue)
            return {};
        return std::wstring_view(texts).substr(it.run.at, it.run.size);
    }
    std::int64_t int64(const TItem& it) const {
        if (it.kind == OdResBuf::kInt64Value)
            return it.integer;
        if (it.kind == OdResBuf::kDoubleValue)
            return std::int64_t(it.real);
        return 0;
    }
    double real(const TItem& it) const {
        if (it.kind == OdResBuf::kDoubleValue)
            return it.real;
        if (it.kind == OdResBuf::kInt64Value)
            return double(it.integer);
        return 0.0;
    }
    OdGePoint3d point(const TItem& it) const {
        if (it.kind != OdResBuf::kPointValue)
            return OdGePoint3d();
        return OdGePoint3d(it.point[0], it.point[1], it.point[2]);
    }
    OdDbObjectId objectId(const TItem& it) const {
        return it.kind == OdResBuf::kObjectIdValue ? OdDbObjectId(it.id) : OdDbObjectId();
    }
    OdDbHandle handle(const TItem& it) const;
    OdBinaryData binary(const TItem& it) const;

    // The items as a chain; null when there are none.
    OdResBufPtr chain() const;
    // DXF gives a point as a run of coordinate groups (10, 20, 30); this folds each run into one point
    // item, as DWG gives it, for stores that send points out whole to either format.
    void foldPoints();
    // The filer's current item (code) as odDbReadDxfItem reads it for a chain.
    void readDxfItem(OdDbDxfFiler* filer, int code);
    // The items as odDbWriteDxfGroups writes a chain.
    void writeDxf(OdDbDxfFiler* filer) const;
};
