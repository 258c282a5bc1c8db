#pragma once
// The tests' way to compare an object's DXF groups: each group as a comparable value (a point's
// coordinates as groups of their own, references by the handle they name), the drawings read from DWG
// and DXF to take them from, and the environment the kept objects' tests run in.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgKeptStyles.h"
#include "kit/io/dwgw/DwgOutFiler.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg::test {

// The kit's classes and the translation of kept DWG data to DXF groups, for the tests of kept objects.
class KeptEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();
    }
};

// One DXF group as a comparable value: a point's coordinates as groups of their own, references by
// the handle they name.
struct Group {
    int code = 0;
    bool real = false;
    double number = 0;
    std::string text;  // an integer, a text or a reference ("#1F")
};

inline Group realGroup(int code, double v) {
    Group g;
    g.code = code;
    g.real = true;
    g.number = v;
    return g;
}

inline Group textGroup(int code, std::string v) {
    Group g;
    g.code = code;
    g.text = std::move(v);
    return g;
}

inline std::vector<Group> flatten(const OdResBuf* rb) {
    std::vector<Group> out;
    for (; rb; rb = rb->next().get()) {
        const int c = rb->restype();
        if (rb->holdsPoint()) {
            const OdGePoint3d p = rb->getPoint3d();
            out.push_back(realGroup(c, p.x));
            out.push_back(realGroup(c + 10, p.y));
            out.push_back(realGroup(c + 20, p.z));
            continue;
        }
        switch (OdDxfCode::_getType(c)) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point:
                out.push_back(realGroup(c, rb->getDouble()));
                break;
            case OdDxfCode::Bool:
            case OdDxfCode::Integer8:
            case OdDxfCode::Integer16:
            case OdDxfCode::Integer32:
            case OdDxfCode::Integer64:
                out.push_back(textGroup(c, std::to_string(rb->getInt64())));
                break;
            case OdDxfCode::BinaryChunk: {
                // As DXF writes it: hexadecimal digits.
                std::string hex;
                for (uint8_t byte : rb->getBinaryChunk()) {
                    hex.push_back("0123456789ABCDEF"[byte >> 4]);
                    hex.push_back("0123456789ABCDEF"[byte & 15]);
                }
                out.push_back(textGroup(c, hex));
                break;
            }
            case OdDxfCode::SoftPointerId:
            case OdDxfCode::HardPointerId:
            case OdDxfCode::SoftOwnershipId:
            case OdDxfCode::HardOwnershipId:
                out.push_back(textGroup(c, "#" + std::to_string(static_cast<uint64_t>(rb->getObjectId().getHandle()))));
                break;
            default:
                out.push_back(textGroup(c, rb->getString().toUtf8()));
                break;
        }
    }
    return out;
}

inline std::string text(const Group& g) {
    std::ostringstream out;
    out.precision(17);
    out << g.code << "=";
    if (g.real)
        out << g.number;
    else
        out << g.text;
    return out.str();
}

// Codes in the same order, numbers within 1e-9, texts and references the same.
inline ::testing::AssertionResult sameGroups(const OdResBuf* want, const OdResBuf* got) {
    const std::vector<Group> a = flatten(want), b = flatten(got);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size())
            return ::testing::AssertionFailure()
                   << "group " << i << ": " << (i < a.size() ? text(a[i]) : "nothing") << " wanted, "
                   << (i < b.size() ? text(b[i]) : "nothing") << " given";
        const bool same = a[i].code == b[i].code && a[i].real == b[i].real &&
                          (a[i].real ? std::fabs(a[i].number - b[i].number) <= 1e-9 * std::max(1.0, std::fabs(a[i].number))
                                     : a[i].text == b[i].text);
        if (!same)
            return ::testing::AssertionFailure() << "group " << i << ": " << text(a[i]) << " wanted, "
                                                 << text(b[i]) << " given";
    }
    return ::testing::AssertionSuccess();
}

// Two decoded fields alike: of one type and value (colours in all their parts).
inline bool sameKeptValue(const DwgKeptValue& a, const DwgKeptValue& b) {
    if (a.index() != b.index())
        return false;
    if (const DwgColor* ca = std::get_if<DwgColor>(&a)) {
        const DwgColor& cb = std::get<DwgColor>(b);
        return ca->index == cb.index && ca->rgb == cb.rgb && ca->name == cb.name &&
               ca->bookName == cb.bookName && ca->transparency == cb.transparency;
    }
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, DwgColor>)
                return false;
            else
                return x == std::get<T>(b);
        },
        a);
}

// An object kept as DWG data (`a`) goes to DXF as the groups its DXF twin (`b`) was read with, not as a
// proxy, and both forms decode to as many fields.
inline void expectTranslatesToTwin(const OdDbObject* a, const OdDbObject* b) {
    const OdDbProxyData* kept = odDbKeptDataOf(a);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->dwgVersion, OdDb::kDHL_Unknown);
    EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a));
    OdResBufPtr translated = odDbKeptDxfGroups(a, *kept);
    ASSERT_FALSE(translated.isNull());
    EXPECT_TRUE(sameGroups(odDbKeptDataOf(b)->dxfGroups.get(), translated.get()));
    std::vector<DwgKeptValue> fa, fb;
    ASSERT_TRUE(dwgDecodeKeptFields(a, *kept, fa));
    ASSERT_TRUE(dwgDecodeKeptFields(b, *odDbKeptDataOf(b), fb));
    // A style whose DXF groups are of another form than its record (table styles of 2010 on) is
    // compared in the record's form.
    if (DwgVersion release; dwgIsKeptStyle(b) && dwgVersionOfDb(kept->dwgVersion, release)) {
        std::vector<DwgKeptValue> stored;
        ASSERT_TRUE(dwgKeptStyleFieldsAsStoredIn(b, fb, release, stored));
        fb = std::move(stored);
    }
    EXPECT_EQ(fa.size(), fb.size());
}

// The DWG record kept of an object is `want`'s: its release, data and texts to the bit, its references
// with their codes.
inline ::testing::AssertionResult sameRecord(const OdDbProxyData& want, const OdDbProxyData& got) {
    if (want.dwgVersion != got.dwgVersion)
        return ::testing::AssertionFailure()
               << "release " << int(got.dwgVersion) << ", not " << int(want.dwgVersion);
    if (want.dwgDataBits != got.dwgDataBits || want.dwgData != got.dwgData)
        return ::testing::AssertionFailure()
               << "data of " << got.dwgDataBits << " bits, not the " << want.dwgDataBits << " of the record";
    if (want.dwgStringBits != got.dwgStringBits || want.dwgStrings != got.dwgStrings)
        return ::testing::AssertionFailure() << "other texts";
    if (want.dwgHandles.size() != got.dwgHandles.size())
        return ::testing::AssertionFailure()
               << got.dwgHandles.size() << " references, not " << want.dwgHandles.size();
    for (size_t i = 0; i < want.dwgHandles.size(); ++i)
        if (want.dwgHandles[i].getHandle() != got.dwgHandles[i].getHandle() ||
            (i < want.dwgHandleCodes.size() && want.dwgHandleCodes[i] != got.dwgHandleCodes[i]))
            return ::testing::AssertionFailure() << "reference " << i << " differs";
    return ::testing::AssertionSuccess();
}

// Every release the DWG writer writes.
inline constexpr OdDb::DwgVersion kDwgWriteReleases[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                                         OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

inline OdDbDatabasePtr readDwg(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(path, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr) != eOk)
        return OdDbDatabasePtr();
    return db;
}

inline OdDbDatabasePtr readDxf(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(path, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    if (dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message) != eOk)
        return OdDbDatabasePtr();
    return db;
}

}  // namespace kit::dwg::test

#endif
