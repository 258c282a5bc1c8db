#include "kit/db/DbField.h"

#include <algorithm>
#include <memory>

#include "kit/db/DbFieldStore.h"

OdDbFieldValue OdDbFieldDef::defaultValue() const {
    using namespace OdDbField;
    switch (type) {
        case kBool:
            return OdDbFieldValue(def[0] != 0);
        case kInt8:
        case kInt16:
        case kInt32:
        case kInt64:
            return OdDbFieldValue(std::int64_t(def[0]));
        case kDouble:
        case kAngle:
            return OdDbFieldValue(def[0]);
        case kString:
            return OdDbFieldValue(OdString(defText));
        case kPoint2d:
        case kPoint3d:
        case kVector3d:
            return OdDbFieldValue(OdGePoint3d(def[0], def[1], def[2]));
        case kObjectId:
        case kSymbolRef:
            return OdDbFieldValue(OdDbObjectId());
        case kCustom:
            return OdDbFieldValue();
    }
    return OdDbFieldValue();
}

// What a table is looked up by while objects are read: rows by DXF group code, each row's subclass
// marker, and every row's default value. Built once per table.
struct OdDbFieldIndex {
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::uint16_t kMany = 0x8000;
    static constexpr unsigned kMaxCode = 4096;

    // By group code: kNone, the one row taking the code, or kMany | the offset in `many` of a count and
    // that many rows in table order.
    std::vector<std::uint16_t> codes;
    std::vector<std::uint16_t> many;
    // The subclass marker each row is under (UTF-8; null before the first row that names one).
    std::vector<const char*> subclass;
    std::vector<OdDbFieldValue> defaults;
    std::unique_ptr<OdDbFieldLayout> layout;
    // False when the table does not fit the index (very many rows, or codes beyond kMaxCode); look-ups
    // then scan the rows.
    bool complete = true;
};

int OdDbFieldTable::find(std::string_view name) const {
    for (unsigned i = 0; i < size(); ++i) {
        if (name == (*this)[i].name)
            return int(i);
    }
    return -1;
}

namespace {

bool takesCode(const OdDbFieldDef& row, int code) {
    using namespace OdDbField;
    if (row.type == kCustom) {
        if (!row.io || !row.io->dxfIn)
            return false;
        if (row.dxf == code)
            return true;
        for (short c : row.io->dxfCodes) {
            if (c == code)
                return true;
        }
        return false;
    }
    if (row.dxf < 0)
        return false;
    if (row.dxf == code)
        return true;
    if (row.type == kPoint2d)
        return code == row.dxf + 10;
    if (row.type == kPoint3d || row.type == kVector3d)
        return code == row.dxf + 10 || code == row.dxf + 20;
    return false;
}

// The codes takesCode answers true for, each once.
std::vector<int> codesOf(const OdDbFieldDef& row) {
    using namespace OdDbField;
    std::vector<int> codes;
    auto add = [&codes](int c) {
        if (std::find(codes.begin(), codes.end(), c) == codes.end())
            codes.push_back(c);
    };
    if (row.type == kCustom) {
        if (!row.io || !row.io->dxfIn)
            return codes;
        add(row.dxf);
        for (short c : row.io->dxfCodes)
            add(c);
        return codes;
    }
    if (row.dxf < 0)
        return codes;
    add(row.dxf);
    if (row.type == kPoint2d || row.type == kPoint3d || row.type == kVector3d)
        add(row.dxf + 10);
    if (row.type == kPoint3d || row.type == kVector3d)
        add(row.dxf + 20);
    return codes;
}

// Whether a row's subclass (UTF-8, null before the first row that names one) is `name`. Called for
// groups whose code several rows take, so ASCII names are compared without making a string of them.
bool sameSubclass(const char* rowSubclass, const OdString& name) {
    if (!rowSubclass)
        return name.isEmpty();
    const std::wstring& w = name.str();
    std::size_t i = 0;
    for (; rowSubclass[i]; ++i) {
        auto c = static_cast<unsigned char>(rowSubclass[i]);
        if (c >= 0x80)
            return OdString(rowSubclass) == name;
        if (i >= w.size() || w[i] != wchar_t(c))
            return false;
    }
    return i == w.size();
}

}  // namespace

const OdDbFieldIndex& OdDbFieldTable::buildIndex() const {
    auto built = std::make_unique<OdDbFieldIndex>();
    unsigned n = size();
    built->subclass.reserve(n);
    built->defaults.reserve(n);
    std::vector<std::vector<std::uint16_t>> rowsByCode;
    const char* rowSubclass = nullptr;
    for (unsigned i = 0; i < n; ++i) {
        const OdDbFieldDef& row = (*this)[i];
        if (row.subclass)
            rowSubclass = row.subclass;
        built->subclass.push_back(rowSubclass);
        built->defaults.push_back(row.defaultValue());
        for (int code : codesOf(row)) {
            if (code < 0 || unsigned(code) >= OdDbFieldIndex::kMaxCode || i >= OdDbFieldIndex::kMany) {
                built->complete = false;
                continue;
            }
            if (rowsByCode.size() <= unsigned(code))
                rowsByCode.resize(unsigned(code) + 1);
            rowsByCode[unsigned(code)].push_back(std::uint16_t(i));
        }
    }
    built->layout = std::make_unique<OdDbFieldLayout>(*this);
    built->codes.assign(rowsByCode.size(), OdDbFieldIndex::kNone);
    for (std::size_t code = 0; code < rowsByCode.size(); ++code) {
        const auto& rows = rowsByCode[code];
        if (rows.size() == 1) {
            built->codes[code] = rows[0];
        } else if (rows.size() > 1) {
            if (built->many.size() >= OdDbFieldIndex::kMany) {
                built->complete = false;
                continue;
            }
            built->codes[code] = std::uint16_t(OdDbFieldIndex::kMany | built->many.size());
            built->many.push_back(std::uint16_t(rows.size()));
            built->many.insert(built->many.end(), rows.begin(), rows.end());
        }
    }
    // Two threads may build the index at once; the first one published is kept. Tables live as long
    // as the process, and so does their index.
    const OdDbFieldIndex* expected = nullptr;
    if (m_index.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return *built.release();
    return *expected;
}

const std::vector<OdDbFieldValue>& OdDbFieldTable::defaultValues() const {
    return index().defaults;
}

const OdDbFieldLayout& OdDbFieldTable::layout() const {
    return *index().layout;
}

int OdDbFieldTable::findDxf(int code, const OdString& currentSubclass) const {
    const OdDbFieldIndex& ix = index();
    if (ix.complete && code >= 0) {
        if (unsigned(code) >= ix.codes.size())
            return -1;
        std::uint16_t entry = ix.codes[unsigned(code)];
        if (entry == OdDbFieldIndex::kNone)
            return -1;
        if (!(entry & OdDbFieldIndex::kMany))
            return entry;
        const std::uint16_t* rows = ix.many.data() + (entry & ~OdDbFieldIndex::kMany);
        if (!currentSubclass.isEmpty()) {
            for (unsigned k = 1; k <= rows[0]; ++k) {
                if (sameSubclass(ix.subclass[rows[k]], currentSubclass))
                    return rows[k];
            }
        }
        return rows[1];
    }
    int first = -1;
    for (unsigned i = 0; i < size(); ++i) {
        if (!takesCode((*this)[i], code))
            continue;
        if (currentSubclass.isEmpty() || sameSubclass(ix.subclass[i], currentSubclass))
            return int(i);
        if (first < 0)
            first = int(i);
    }
    return first;
}
