// The recovering DWG read on damaged copies of the shared drawings of every release: cut short, bits
// flipped in the object data, a damaged object map. Each still gives a drawing with most of its
// entities, the audit names what was repaired, and a second audit finds nothing left to mend.
#ifdef NP_KIT_DWG_WITH_DB

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgDatabaseRecover.h"
#include "kit/io/dwg/tests/DwgTestData.h"

namespace kit::dwg {
namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

// Keeps the repairs as text, to show and to look through.
class CListingAudit : public OdDbAuditInfo {
public:
    void printError(const OdDbObject*, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        lines.push_back(value.toUtf8() + " / " + validation.toUtf8() + " / " + defaultValue.toUtf8());
    }
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        lines.push_back(name.toUtf8() + ": " + value.toUtf8() + " / " + validation.toUtf8() + " / " +
                        defaultValue.toUtf8());
    }
    std::vector<std::string> lines;
};

uint32_t rl(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Entities drawn from: those the blocks of the block table list (what is out of the table's reach is
// lost to the user however much of it was read).
size_t drawnEntities(OdDbDatabase* db) {
    size_t n = 0;
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const OdDbObjectId& id : blocks ? blocks->recordIds() : OdDbObjectIdArray())
        if (auto block = OdDbBlockTableRecord::cast(id.openObject()); !block.isNull())
            n += block->entityIds().size();
    return n;
}

// Byte ranges of the file that hold a section's data: before 2004 the locator's, from 2004 on the
// data pages of that section type (found by their headers); the 2007 layout's pages carry no header:
// it writes the preview first and the objects after it, so the span from 70 to 90 % of the file stands
// in for the object data (its maps lie at the end).
std::vector<std::pair<size_t, size_t>> rangesOf(const std::vector<uint8_t>& f, int what) {
    std::vector<std::pair<size_t, size_t>> out;
    const std::string tag(f.begin(), f.begin() + 6);
    if (tag <= "AC1015") {
        size_t classesEnd = 0, mapAt = 0, mapSize = 0;
        for (uint32_t i = 0; i < rl(f.data() + 0x15); ++i) {
            const uint8_t* rec = f.data() + 0x19 + 9 * i;
            if (rec[0] == 1)
                classesEnd = rl(rec + 1) + rl(rec + 5);
            if (rec[0] == 2)
                mapAt = rl(rec + 1), mapSize = rl(rec + 5);
        }
        if (what == 7)
            out.emplace_back(classesEnd, mapAt);
        else
            out.emplace_back(mapAt, mapAt + mapSize);
        return out;
    }
    if (tag == "AC1021") {
        if (what == 7)
            out.emplace_back(7 * f.size() / 10, 9 * f.size() / 10);
        return out;
    }
    for (size_t at = 0x100; at + 32 <= f.size(); at += 0x20) {
        const uint32_t mask = 0x4164536B ^ uint32_t(at);
        if ((rl(f.data() + at) ^ mask) != 0x4163043B || uint32_t(rl(f.data() + at + 4) ^ mask) != uint32_t(what))
            continue;
        out.emplace_back(at + 32, at + 32 + (rl(f.data() + at + 8) ^ mask));
    }
    return out;
}

struct TDamage {
    const char* name;
    double keep;     // truncation: the share kept
    int bits;        // bits flipped in the object data
    bool objectMap;  // damage the object map
};

const TDamage kDamages[] = {
    {"cut at 90%", 0.90, 0, false}, {"cut at 75%", 0.75, 0, false}, {"cut at 50%", 0.50, 0, false},
    {"1 bit flipped", 1, 1, false}, {"4 bits flipped", 1, 4, false}, {"16 bits flipped", 1, 16, false},
    {"object map damaged", 1, 0, true},
};

bool damage(std::vector<uint8_t>& f, const TDamage& d) {
    if (d.keep < 1) {
        f.resize(size_t(f.size() * d.keep));
        return true;
    }
    const auto ranges = rangesOf(f, d.objectMap ? 4 : 7);
    size_t total = 0;
    for (const auto& [from, to] : ranges)
        total += to > from ? to - from : 0;
    if (total == 0)
        return false;
    std::mt19937 random(12345);
    auto flipAt = [&](size_t k) {
        for (const auto& [from, to] : ranges) {
            if (k < to - from) {
                f[from + k] ^= uint8_t(1u << (random() % 8));
                return;
            }
            k -= to - from;
        }
    };
    if (d.objectMap) {
        // A run of changed bytes in the middle of the map.
        for (size_t k = total / 2; k < std::min(total, total / 2 + 8); ++k)
            flipAt(k);
        return true;
    }
    for (int i = 0; i < d.bits; ++i)
        flipAt(random() % total);
    return true;
}

// Whether a cut at `cut` bytes keeps at least half of the object data (what a cut page still holds
// unpacks; where in it the entities lie is the drawing's business). The 2007 layout writes the
// preview first, then the objects, then the other sections and the maps: a cut past four fifths of
// the file keeps most of the objects.
bool cutKeepsObjects(const std::vector<uint8_t>& f, size_t cut) {
    if (std::string(f.begin(), f.begin() + 6) == "AC1021")
        return cut * 5 >= f.size() * 4;
    size_t total = 0, kept = 0;
    for (const auto& [from, to] : rangesOf(f, 7)) {
        total += to - from;
        kept += std::min(cut, to) > from ? std::min(cut, to) - from : 0;
    }
    return total > 0 && kept * 2 >= total;
}

// One line of the table printed after the suite.
struct TRow {
    std::string file;
    std::string damage;
    bool strictReads;
    bool recovered;
    size_t kept;
    size_t all;
    int repairs;
};

class DwgRecover : public ::testing::TestWithParam<std::string> {
public:
    static void TearDownTestSuite() {
        std::printf("\n%-36s %-20s %-8s %-10s %9s %8s\n", "drawing", "damage", "strict", "recovery", "entities",
                    "repairs");
        size_t recovered = 0;
        for (const TRow& r : rows()) {
            const std::string entities = std::to_string(r.kept) + "/" + std::to_string(r.all);
            std::printf("%-36s %-20s %-8s %-10s %9s %8d\n", r.file.c_str(), r.damage.c_str(),
                        r.strictReads ? "reads" : "refuses", r.recovered ? "drawing" : "refused", entities.c_str(),
                        r.repairs);
            recovered += r.recovered;
        }
        std::printf("%zu of %zu damaged copies recovered\n", recovered, rows().size());
    }
    static std::vector<TRow>& rows() {
        static std::vector<TRow> all;
        return all;
    }
};

TEST_P(DwgRecover, DamagedCopiesGiveMostEntitiesAndNameTheirRepairs) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/" + GetParam(), bytes))
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    OdDbDatabasePtr clean = OdDbDatabase::createObject();
    ASSERT_EQ(eOk, odDwgReadDatabase(clean.get(), bytes.data(), bytes.size(), nullptr));
    const size_t all = drawnEntities(clean.get());
    for (const TDamage& d : kDamages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> copy = bytes;
        if (!damage(copy, d)) {
            std::cout << GetParam() << " " << d.name << ": nothing to damage\n";
            continue;
        }
        OdDbDatabasePtr strict = OdDbDatabase::createObject();
        const OdResult strictResult = odDwgReadDatabase(strict.get(), copy.data(), copy.size(), nullptr);
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        CListingAudit audit;
        OdString message;
        const OdResult res = odDwgRecoverDatabase(db.get(), copy.data(), copy.size(), &audit, &message);
        const size_t kept = res == eOk ? drawnEntities(db.get()) : 0;
        rows().push_back({GetParam(), d.name, strictResult == eOk, res == eOk, kept, all, audit.numErrors()});
        std::cout << GetParam() << " " << d.name << ": strict " << (strictResult == eOk ? "reads" : "refuses")
                  << ", recovered " << kept << " of " << all << " entities, " << audit.numErrors()
                  << " repairs" << (res == eOk ? "" : " (" + message.toUtf8() + ")") << "\n";
        for (size_t i = 0; i < std::min<size_t>(audit.lines.size(), 3); ++i)
            std::cout << "    " << audit.lines[i] << "\n";
        // Every damage that costs anything is named, whether or not a drawing is left (the 2007
        // layout's error correction mends a few flipped bits on its own).
        if (strictResult != eOk || kept < all) {
            EXPECT_GT(audit.numErrors(), 0);
            EXPECT_FALSE(audit.lines.empty());
        }
        if (d.keep < 1 && !cutKeepsObjects(bytes, copy.size())) {
            // Nothing of the objects is left: a refusal that says so, and no drawing.
            if (res != eOk) {
                EXPECT_FALSE(message.isEmpty());
            }
            continue;
        }
        ASSERT_EQ(eOk, res) << message.toUtf8();
        EXPECT_TRUE(message.isEmpty()) << message.toUtf8();
        // Flipped bits in packed data garble the rest of their page: of a drawing with a handful of
        // entities all may be gone, of a larger one most are kept.
        if (d.keep >= 1 && all >= 20) {
            EXPECT_GE(kept * 2, all);
        } else if (d.keep < 1) {
            EXPECT_GT(kept, 0u);
        }
        // Recovery never adds entities the drawing did not have.
        EXPECT_LE(kept, all);
        // The model space is shown through its layout: a drawing that had one keeps it.
        if (!clean->getLayoutDictionaryId().isNull()) {
            OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
            ASSERT_FALSE(layouts.isNull());
            EXPECT_TRUE(layouts->has(L"Model"));
        }
        // Recovery and its audit leave nothing for a second audit.
        CListingAudit again;
        again.setFixErrors(true);
        db->auditDatabase(&again);
        EXPECT_EQ(0, again.numErrors()) << (again.lines.empty() ? "" : again.lines.front());
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgRecover, ::testing::ValuesIn(test::sharedDwgFiles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kit::dwg

#endif
