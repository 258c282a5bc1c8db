// Whole databases written as R2000 files read back through our reader equal to the source.
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbModelerSab.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbMLineStyle.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwg/db/DwgProxyData.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgKeptMLeader.h"
#include "kit/io/dwgw/DwgKeptStyles.h"
#include "kit/io/dwgw/DwgKeptAssoc.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgKeptTable.h"
#include "kit/io/dwgw/DwgModelerData.h"
#include "kit/io/dwgw/DwgOutFiler.h"
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
#include "kit/io/dxf/DxfFileFormat.h"
#include "platform/core/Process.h"
#endif

namespace kit::dwg {
namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

bool loadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

bool sameValue(const OdDbFieldValue& a, const OdDbFieldValue& b) {
    auto ia = std::get_if<OdDbObjectId>(&a);
    auto ib = std::get_if<OdDbObjectId>(&b);
    if (ia && ib)
        return handleOf(*ia) == handleOf(*ib);
    return a == b;
}

// References to objects that exist and are not erased: one to an object erased before the write reads
// back naming a handle the file has no object for.
std::vector<uint64_t> liveHandles(const OdDbObjectIdArray& ids) {
    std::vector<uint64_t> out;
    for (const OdDbObjectId& id : ids)
        if (!id.isNull() && !id.isErased() && !id.openObject().isNull())
            out.push_back(handleOf(id));
    return out;
}

// Extended data chains item by item; handles (1005) are compared as handles, and a point given as
// coordinate items of its own (as DXF gives them) as the one point DWG keeps.
void expectSameXData(const OdDbObject* a, const OdDbObject* b, uint64_t h, size_t& items) {
    ASSERT_EQ(a->xDataChains().size(), b->xDataChains().size()) << h;
    for (size_t i = 0; i < a->xDataChains().size(); ++i) {
        const OdResBuf* x = a->xDataChains()[i].get();
        const OdResBuf* y = b->xDataChains()[i].get();
        for (; x && y; x = x->next().get(), y = y->next().get(), ++items) {
            ASSERT_EQ(x->restype(), y->restype()) << h;
            if (x->restype() == 1005) {
                EXPECT_EQ(x->getHandle(), y->getHandle()) << h;
            } else if (x->restype() >= 1010 && x->restype() <= 1013 && !x->next().isNull() &&
                       x->next()->restype() == x->restype() + 10) {
                OdGePoint3d p = x->getPoint3d();
                x = x->next().get();
                p.y = x->getDouble();
                if (!x->next().isNull() && x->next()->restype() == x->restype() + 10) {
                    x = x->next().get();
                    p.z = x->getDouble();
                }
                EXPECT_EQ(p, y->getPoint3d()) << h;
            } else {
                EXPECT_TRUE(*x == *y) << h << " group " << x->restype();
            }
        }
        EXPECT_TRUE(!x && !y) << h << ": chains differ in length";
    }
}

DwgVersion dwgVersionOf(OdDb::DwgVersion v) {
    DwgVersion out = DwgVersion::R2018;
    dwgVersionOfDb(v, out);
    return out;
}

// A solid, region or body whose record the writer made reads back as a whole record of the release it
// is in (decoding to its end, its modeler data in the record) with the modeler data it had, so far as
// every release it went through (`weakest` the oldest of them) holds them: SAB where it had SAB and they
// all hold it (2004 on), SAB too in 2013 and later; else SAT text: the same values, where the text went
// through a release of another modeler release the same in the oldest of those; a 3-D solid's history
// where they all have one (2007 on), and the revision of the modeler data (2013 on).
void expectSameModelerRecord(const OdDbObject* a, const OdDbProxyData& ka, const OdDbProxyData& kb, uint64_t h,
                             OdDb::DwgVersion weakest) {
    const std::string kind = a->isA()->name().toUtf8();
    EXPECT_EQ(kb.dwgClassNumber, kind == "AcDbRegion" ? 37 : kind == "AcDb3dSolid" ? 38 : 39) << h;
    EXPECT_FALSE(kb.modelerDataApart) << h;
    OdDbModelerRecord rb;
    ASSERT_TRUE(odDbDecodeModelerRecord(kb, rb)) << h << " " << kind;
    const OdBinaryData sab = odDbSabOfKept(ka);
    EXPECT_EQ(rb.form, kb.dwgVersion >= OdDb::vAC27 || (!sab.empty() && weakest >= OdDb::vAC18) ? 2u : 1u) << h;
    if (!sab.empty() && weakest >= OdDb::vAC18) {
        EXPECT_TRUE(sab == odDbSabOfKept(kb)) << h;
    } else {
        const std::string sat = odDbSatTextOfKept(ka);
        ASSERT_FALSE(sat.empty()) << h;
        const OdDb::DwgVersion oldest = std::min(test::releaseHolding(sat), weakest);
        EXPECT_EQ(test::modelerTextTokens(odDbSatTextForRelease(odDbSatTextOfKept(kb), oldest)),
                  test::modelerTextTokens(odDbSatTextForRelease(sat, oldest)))
            << h;
    }
    // The wireframe a DWG record had goes with it where its wires fit the release (no wires, or the
    // colours of the same width), bit for bit.
    if (OdDbModelerRecord ra; odDbDecodeModelerRecord(ka, ra) &&
                              (!ra.wireframeHasWires || (ka.dwgVersion >= OdDb::vAC18) == (weakest >= OdDb::vAC18))) {
        auto bits = [](const OdDbProxyData& k, const OdDbModelerRecord& r) {
            std::vector<bool> out;
            for (uint64_t i = r.wireframeBegin; i < r.wireframeEnd; ++i)
                out.push_back(((k.dwgData[i / 8] >> (7 - i % 8)) & 1) != 0);
            return out;
        };
        EXPECT_EQ(bits(ka, ra), bits(kb, rb)) << h << " wireframe";
    }
    if (kb.dwgVersion >= OdDb::vAC27) {
        bool fa = false, fb = false;
        OdDbModelerRevision ra, rv;
        if (weakest >= OdDb::vAC27)
            odDbModelerRevisionOf(ka, fa, ra);
        odDbModelerRevisionOf(kb, fb, rv);
        EXPECT_EQ(fa, fb) << h;
        EXPECT_TRUE(ra == rv) << h << " " << odDbModelerRevisionText(ra) << " read back as " << odDbModelerRevisionText(rv);
    }
    if (kind == "AcDb3dSolid" && kb.dwgVersion >= OdDb::vAC21) {
        ASSERT_EQ(kb.dwgHandles.size(), 1u) << h;
        uint64_t history = 0;
        if (ka.dwgVersion == OdDb::kDHL_Unknown) {
            const OdResBuf* group = OdDbKeptDataEntity::cast(a)->keptGroup(350);
            history = group ? handleOf(group->getObjectId()) : 0;
        } else if (weakest >= OdDb::vAC21 && ka.dwgVersion >= OdDb::vAC21 && !ka.dwgHandles.empty()) {
            history = handleOf(ka.dwgHandles.front());
        }
        EXPECT_EQ(history, handleOf(kb.dwgHandles.front())) << h;
    }
}

// Data an object keeps as read are the same in both: the class it stands for, and its DWG data of
// their release (bits, strings, references) or its DXF groups. Classes the writer rewrites field by
// field (unless written back into their own release, which takes their data as they are) are compared
// by their fields (the associative objects' here, the others' elsewhere); placeholders have no data of
// their own.
void expectSameKeptData(const OdDbObject* a, const OdDbObject* b, uint64_t h, size_t* keptCompared,
                        OdDb::DwgVersion through) {
    const OdDbProxyData* ka = odDbKeptDataOf(a);
    if (!ka || a->isA()->name() == OdString(L"AcDbPlaceHolder"))
        return;
    const OdDbProxyData* kb = odDbKeptDataOf(b);
    ASSERT_NE(kb, nullptr) << h;
    // The associative objects hold numbers, texts, references and colours kept in one form: their values
    // come back exactly, in any release.
    if (dwgKeptClassIsConvertible(a) && dwgIsKeptAssoc(a)) {
        std::vector<DwgKeptValue> fa, fb;
        ASSERT_TRUE(dwgDecodeKeptFields(a, *ka, fa)) << h;
        ASSERT_TRUE(dwgDecodeKeptFields(b, *kb, fb)) << h;
        ASSERT_EQ(fa.size(), fb.size()) << h;
        for (size_t i = 0; i < fa.size(); ++i)
            EXPECT_TRUE(fa[i].index() == fb[i].index() &&
                        (std::get_if<DwgColor>(&fa[i])
                             ? std::get<DwgColor>(fa[i]).rgb == std::get<DwgColor>(fb[i]).rgb &&
                                   std::get<DwgColor>(fa[i]).index == std::get<DwgColor>(fb[i]).index
                         : std::get_if<int64_t>(&fa[i]) ? std::get<int64_t>(fa[i]) == std::get<int64_t>(fb[i])
                         : std::get_if<double>(&fa[i]) ? std::get<double>(fa[i]) == std::get<double>(fb[i])
                         : std::get_if<uint64_t>(&fa[i]) ? std::get<uint64_t>(fa[i]) == std::get<uint64_t>(fb[i])
                                                         : std::get<std::wstring>(fa[i]) == std::get<std::wstring>(fb[i])))
                << h << " value " << i;
        if (keptCompared)
            ++*keptCompared;
        return;
    }
    // Other classes the writer rewrites field by field are compared by their fields elsewhere.
    if (dwgKeptClassIsConvertible(a) && (through != OdDb::kDHL_Unknown || ka->dwgVersion == OdDb::kDHL_Unknown ||
                                         kb->dwgVersion != ka->dwgVersion))
        return;
    // The class a proxy stands for, or the class record DWG data were read under; groups of a class the
    // kit has are named by that class.
    const bool isProxy = !OdDbProxyObject::cast(a).isNull() || !OdDbProxyEntity::cast(a).isNull();
    if (isProxy || ka->dwgVersion != OdDb::kDHL_Unknown) {
        EXPECT_EQ(ka->originalDxfName.toUtf8(), kb->originalDxfName.toUtf8()) << h;
        EXPECT_EQ(ka->originalClassName.toUtf8(), kb->originalClassName.toUtf8()) << h;
        EXPECT_EQ(ka->applicationName.toUtf8(), kb->applicationName.toUtf8()) << h;
    }
    // Solids, regions and bodies read from DXF, from another release or with their modeler data in the
    // data store are written as the record of the release written; so are they when they come back into
    // their own release from another (`through`).
    if (DwgVersion written; dwgVersionOfDb(kb->dwgVersion, written) &&
                            (dwgMakesModelerRecord(a, *ka, written) ||
                             (through != OdDb::kDHL_Unknown && dwgMakesModelerRecord(a, *ka, dwgVersionOf(through))))) {
        expectSameModelerRecord(a, *ka, *kb, h, through == OdDb::kDHL_Unknown ? kb->dwgVersion : std::min(through, kb->dwgVersion));
        if (keptCompared)
            ++*keptCompared;
        return;
    }
    // Data the same in every release go into another one as they are, and read back as its data; so do
    // the VX table's among R13, R14 and 2000.
    if (!dwgKeptDataFitsEveryRelease(a, *ka) && !(odDbKeptIsVxTable(a) && kb->dwgVersion <= OdDb::vAC15)) {
        ASSERT_EQ(int(ka->dwgVersion), int(kb->dwgVersion)) << h << " " << a->isA()->name().toUtf8();
    }
    if (ka->dwgVersion == OdDb::kDHL_Unknown) {
        // A solid's SAB kept apart comes back as SAT text in its groups.
        const OdResBufPtr modeler = odDbModelerGroups(OdDbEntity::cast(a).get(), *ka, false);
        const OdResBuf* x = modeler ? modeler.get() : ka->dxfGroups.get();
        const OdResBuf* y = kb->dxfGroups.get();
        for (; x && y; x = x->next().get(), y = y->next().get()) {
            ASSERT_EQ(x->restype(), y->restype()) << h;
            if (dwgProxyGroupKind(x->restype()) == DwgProxyGroupKind::Reference)
                EXPECT_EQ(handleOf(x->getObjectId()), handleOf(y->getObjectId())) << h;
            else
                EXPECT_TRUE(*x == *y) << h << " group " << x->restype();
        }
        EXPECT_TRUE(!x && !y) << h << ": kept groups differ in number";
    } else {
        if (ka->dwgClassNumber < 500) {
            EXPECT_EQ(ka->dwgClassNumber, kb->dwgClassNumber) << h;
        }
        EXPECT_EQ(ka->wasEntity, kb->wasEntity) << h;
        EXPECT_EQ(ka->dwgDataBits, kb->dwgDataBits) << h << " " << a->isA()->name().toUtf8();
        EXPECT_TRUE(ka->dwgData == kb->dwgData) << h;
        EXPECT_EQ(ka->dwgStringBits, kb->dwgStringBits) << h;
        EXPECT_TRUE(ka->dwgStrings == kb->dwgStrings) << h;
        EXPECT_EQ(liveHandles(ka->dwgHandles).size(), liveHandles(kb->dwgHandles).size()) << h;
        ASSERT_EQ(ka->dwgHandles.size(), kb->dwgHandles.size()) << h;
        for (size_t i = 0; i < ka->dwgHandles.size(); ++i)
            EXPECT_EQ(handleOf(ka->dwgHandles[i]), handleOf(kb->dwgHandles[i])) << h;
    }
    if (keptCompared)
        ++*keptCompared;
}

// Whether a release has a place for a row (custom rows name their own range).
bool rowInRelease(const OdDbFieldDef& def, OdDb::DwgVersion release) {
    if (def.type == OdDbField::kCustom)
        return release >= def.dwgFrom && release <= def.dwgTo;
    return def.inDwg(release);
}

// The VX controls (none or one) a drawing holds.
size_t vxControlCount(OdDbDatabase* db) {
    size_t n = 0;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && !id.isErased() && odDbKeptIsVxTable(obj.get()) &&
            odDbKeptDataOf(obj.get())->dwgClassNumber == 0x46)
            ++n;
    });
    return n;
}

// Every live object of `a` is in `b` under its handle, of its class, with its owner, rows and links.
// With `release` (a drawing written into another release than its own), rows that release has no
// place for are not compared, nor the table records' referenced and xref-dependent bits from 2007 on.
void expectSameDatabase(OdDbDatabase* a, OdDbDatabase* b, size_t* xdataItems = nullptr,
                        OdDb::DwgVersion release = OdDb::kDHL_Unknown, size_t* keptCompared = nullptr) {
    size_t items = 0;
    size_t count = 0;
    a->forEachObject([&](const OdDbObjectId& id) {
        if (id.isErased())
            return;
        OdDbObjectPtr oa = id.openObject();
        OdDbObjectPtr ob = b->getOdDbObjectId(id.getHandle()).openObject();
        if (oa.isNull())
            return;
        ++count;
        const uint64_t h = handleOf(id);
        // The releases from 2004 on have no VX table: a drawing that went through one comes back without.
        if (release >= OdDb::vAC18 && odDbKeptIsVxTable(oa.get())) {
            EXPECT_TRUE(ob.isNull()) << h;
            return;
        }
        ASSERT_FALSE(ob.isNull()) << h;
        // R14 proxy records cannot say which release their data are of: objects the kit keeps only as
        // another release's data stay proxies there.
        if (const OdDbProxyData* kept = odDbKeptDataOf(oa.get());
            release == OdDb::vAC14 && kept && kept->dwgVersion != OdDb::vAC14 &&
            (!OdDbProxyObject::cast(ob.get()).isNull() || !OdDbProxyEntity::cast(ob.get()).isNull()))
            return;
        ASSERT_EQ(oa->isA(), ob->isA())
            << h << " " << oa->isA()->name().toUtf8() << " read back as " << ob->isA()->name().toUtf8();
        EXPECT_EQ(handleOf(oa->ownerId()), handleOf(ob->ownerId())) << h;
        EXPECT_EQ(handleOf(oa->extensionDictionary()), handleOf(ob->extensionDictionary())) << h;
        EXPECT_EQ(liveHandles(oa->getPersistentReactors()), liveHandles(ob->getPersistentReactors())) << h;
        expectSameXData(oa.get(), ob.get(), h, items);
        expectSameKeptData(oa.get(), ob.get(), h, keptCompared, release);
        const bool tableRecord = !OdDbSymbolTableRecord::cast(oa.get()).isNull();
        for (unsigned row = 0; row < oa->numFields(); ++row) {
            if (release != OdDb::kDHL_Unknown && !rowInRelease(oa->fieldDef(row), release))
                continue;
            if (release >= OdDb::vAC21 && tableRecord && row == OdDbSymbolTableRecord::kFlags) {
                EXPECT_EQ(oa->fieldInt(row) & ~0x50, ob->fieldInt(row) & ~0x50) << h;
                continue;
            }
            EXPECT_TRUE(sameValue(oa->getField(row), ob->getField(row)))
                << h << " " << oa->isA()->name().toUtf8() << " " << oa->fieldDef(row).name;
        }
        if (auto ta = OdDbSymbolTable::cast(oa.get()); !ta.isNull()) {
            auto sa = liveHandles(ta->recordIds()),
                 sb = liveHandles(OdDbSymbolTable::cast(ob.get())->recordIds());
            std::sort(sa.begin(), sa.end());
            std::sort(sb.begin(), sb.end());
            EXPECT_EQ(sa, sb) << h;
        }
        if (auto ba = OdDbBlockTableRecord::cast(oa.get()); !ba.isNull()) {
            EXPECT_EQ(liveHandles(ba->entityIds()),
                      liveHandles(OdDbBlockTableRecord::cast(ob.get())->entityIds()))
                << h;
        }
        if (auto ea = OdDbEntity::cast(oa.get()); !ea.isNull()) {
            auto eb = OdDbEntity::cast(ob.get());
            EXPECT_EQ(handleOf(ea->layerId()), handleOf(eb->layerId())) << h;
            // No linetype (as DXF leaves it) is BYLAYER, which DWG names.
            auto linetype = [](const OdDbEntity* e) {
                const OdDbObjectId id = e->linetypeId();
                return handleOf(id.isNull() ? e->database()->getLinetypeByLayerId() : id);
            };
            EXPECT_EQ(linetype(ea.get()), linetype(eb.get())) << h;
            // R14 has colour indexes only and no lineweights.
            const bool r14 = release == OdDb::vAC14;
            if (!r14 || ea->color().colorMethod() != OdCmEntityColor::kByColor) {
                EXPECT_EQ(ea->color().colorMethod(), eb->color().colorMethod()) << h;
                EXPECT_EQ(ea->color().colorIndex(), eb->color().colorIndex()) << h;
            }
            if (!r14) {
                EXPECT_EQ(ea->lineWeight(), eb->lineWeight()) << h;
            }
        }
    });
    EXPECT_GT(count, 0u);
    // Block records without begin and end markers (as DXF files may leave them), and a drawing without a
    // VX control written into R13-2000, get theirs above the seed.
    if (release == OdDb::kDHL_Unknown && vxControlCount(a) == vxControlCount(b)) {
        EXPECT_EQ(a->handseed(), b->handseed());
    } else {
        EXPECT_GE(b->handseed(), a->handseed());
    }
    if (xdataItems)
        *xdataItems += items;
}

// The second header's copy of the root handles equals what the header variables name.
void expectSecondHeaderRoots(const std::vector<uint8_t>& file, const DwgFile& parsed) {
    const uint8_t start[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                               0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
    auto at = std::search(file.begin(), file.end(), start, start + 16);
    ASSERT_NE(at, file.end());
    const size_t offset = size_t(at - file.begin());
    DwgBitReader r(file.data() + offset + 16, file.size() - offset - 16, DwgVersion::R2000);
    r.readRL();
    EXPECT_EQ(r.readBL(), offset);
    for (int i = 0; i < 11 + 2; ++i)  // version text, maintenance release, header byte 0x0C
        r.readRC();
    r.readBS();
    r.readRS();
    const uint16_t sections = r.readBS();
    for (uint16_t i = 0; i < sections; ++i) {
        r.readRC();
        r.readBL();
        r.readBL();
    }
    ASSERT_EQ(r.readBS(), 14);
    const char* names[14] = {"HANDSEED",
                             "BLOCK_CONTROL",
                             "LAYER_CONTROL",
                             "STYLE_CONTROL",
                             "LTYPE_CONTROL",
                             "VIEW_CONTROL",
                             "UCS_CONTROL",
                             "VPORT_CONTROL",
                             "APPID_CONTROL",
                             "DIMSTYLE_CONTROL",
                             "VX_CONTROL",
                             "DICTIONARY_NAMED_OBJECTS",
                             "DICTIONARY_ACAD_MLINESTYLE",
                             "DICTIONARY_ACAD_GROUP"};
    for (int i = 0; i < 14; ++i) {
        const uint8_t n = r.readRC();
        EXPECT_EQ(r.readRC(), i);
        uint64_t h = 0;
        for (uint8_t b = 0; b < n; ++b)
            h = (h << 8) | r.readRC();
        EXPECT_EQ(h, parsed.header().getHandle(names[i])) << names[i];
    }
    EXPECT_TRUE(r.ok());
}

std::vector<std::string> drawings2000() {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    std::vector<std::string> paths;
    if (!std::filesystem::exists(dir))
        return paths;
    paths = {dir + "/example_2000.dwg", dir + "/sample_2000.dwg"};
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/entities-2000"))
        if (entry.path().extension() == ".dwg")
            paths.push_back(entry.path().string());
    return paths;
}

// The class-to-type table agrees with the types the real files give the same objects.
TEST(DwgDatabaseWriter, FixedTypesMatchRealFiles) {
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t checked = 0;
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        DwgFile file;
        ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        for (const DwgObjectLocation& loc : file.objectMap()) {
            DwgObjectRecord r;
            if (!file.openRecord(loc, r).ok() || r.type() >= 500)
                continue;
            OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(loc.handle)).openObject();
            if (obj.isNull() || !OdDbProxyObject::cast(obj.get()).isNull() ||
                !OdDbProxyEntity::cast(obj.get()).isNull() || !OdDbKeptDataObject::cast(obj.get()).isNull() ||
                !OdDbKeptDataEntity::cast(obj.get()).isNull())
                continue;
            EXPECT_EQ(odDwgFixedTypeOf(obj->isA()->name()), r.type()) << path << " " << r.typeName();
            ++checked;
        }
    }
    EXPECT_GT(checked, 100u);
}

TEST(DwgDatabaseWriter, DrawingsWrittenAs2000ReadBackEqual) {
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t xdataItems = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), OdDb::vAC15, out, &message), eOk) << message.toUtf8();

        DwgFile check;
        DwgError e = check.read(out.data(), out.size());  // every checksum verified
        ASSERT_TRUE(e.ok()) << e.message;
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        EXPECT_EQ(back->getDWGCODEPAGE(), db->getDWGCODEPAGE());
        expectSecondHeaderRoots(out, check);
        expectSameDatabase(db.get(), back.get(), &xdataItems);
    }
    // The drawings carry extended data, so the comparison above covered it.
    EXPECT_GT(xdataItems, 0u);
}

bool isKeptVerbatim(const OdDbObject* obj) {
    return !OdDbProxyEntity::cast(obj).isNull() || !OdDbProxyObject::cast(obj).isNull() ||
           !OdDbKeptDataEntity::cast(obj).isNull() || !OdDbKeptDataObject::cast(obj).isNull();
}

// Erases every object the kit keeps as read (proxies and the classes kept verbatim).
void eraseKeptVerbatim(OdDbDatabase* db) {
    std::vector<OdDbObjectId> ids;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && !id.isErased() && isKeptVerbatim(obj.get()))
            ids.push_back(id);
    });
    for (const OdDbObjectId& id : ids) {
        OdDbObjectPtr obj = id.openObject(OdDb::kForWrite);
        if (!obj.isNull())
            obj->erase();
    }
}

std::vector<std::string> allDwgDrawings() {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    std::vector<std::string> paths;
    if (!std::filesystem::exists(dir))
        return paths;
    for (const char* sub : {"", "/entities-2000", "/entities-2018"})
        for (const auto& entry : std::filesystem::directory_iterator(dir + sub))
            if (entry.path().extension() == ".dwg")
                paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Writes `db` as `release` and reads it back through the reader with every checksum verified.
void expectWrittenReadBackEqual(OdDbDatabase* db, OdDb::DwgVersion release, const std::vector<uint8_t>& out,
                                size_t* keptCompared = nullptr) {
    const bool otherRelease = release != db->originalFileVersion();
    DwgFile check;
    DwgError e = check.read(out.data(), out.size());
    ASSERT_TRUE(e.ok()) << e.message;
    DwgVersion expected = DwgVersion::R2000;
    ASSERT_TRUE(dwgVersionOfDb(release, expected));
    EXPECT_EQ(check.version(), expected);
    OdDbDatabasePtr back = OdDbDatabase::createObject();
    DwgReadReport report;
    ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
    EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
    EXPECT_TRUE(report.inexact.empty()) << report.inexact.front();
    EXPECT_EQ(back->getDWGCODEPAGE(), db->getDWGCODEPAGE());
    expectSameDatabase(db, back.get(), nullptr, otherRelease ? release : OdDb::kDHL_Unknown, keptCompared);
}

const OdDb::DwgVersion kWrittenReleases[] = {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                             OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
// R14 as well: its proxy records cannot carry other releases' data back, so the proxy round trips
// below leave it out.
const OdDb::DwgVersion kReleasesReadBack[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                              OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

// Every DWG drawing we have, written in every release we write: the file passes all of the reader's
// checksums and reads back equal to the source, with every object kept as read (proxies, classes the
// kit keeps verbatim) carrying the same data: verbatim in its own release, in a proxy record in any
// other.
TEST(DwgDatabaseWriter, DrawingsWrittenInEachReleaseReadBackEqual) {
    const auto paths = allDwgDrawings();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t inOwnRelease = 0, ownReleaseWritable = 0, keptCompared = 0;
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk) << path;
        const auto own = db->originalFileVersion();
        if (std::find(std::begin(kReleasesReadBack), std::end(kReleasesReadBack), own) !=
            std::end(kReleasesReadBack))
            ++ownReleaseWritable;
        for (OdDb::DwgVersion release : kReleasesReadBack) {
            SCOPED_TRACE(path + " as " + std::to_string(int(release)));
            std::vector<uint8_t> out;
            OdString message;
            ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
            expectWrittenReadBackEqual(db.get(), release, out, &keptCompared);
            if (release == own)
                ++inOwnRelease;
        }
    }
    // Every drawing whose own release we write went back into it.
    EXPECT_GT(ownReleaseWritable, 30u);
    EXPECT_EQ(inOwnRelease, ownReleaseWritable);
    // (Classes the writer converts into other releases are compared by their fields elsewhere.)
    EXPECT_GT(keptCompared, 4000u);
}

// Every multi-line text of the shared drawings has its text style, as read and after a save in each
// release: in R2018 files with the annotation block the block's app handle follows the style.
TEST(DwgDatabaseWriter, MTextsKeepTheirTextStyle) {
    const auto paths = allDwgDrawings();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t checked = 0, in2018 = 0;
    auto styles = [](OdDbDatabase* db, const std::string& where) {
        std::map<uint64_t, uint64_t> byText;
        db->forEachObject([&](const OdDbObjectId& id) {
            OdDbMTextPtr text = OdDbMText::cast(id.openObject().get());
            if (text.isNull())
                return;
            const OdDbObjectId style = text->textStyle();
            EXPECT_TRUE(!style.isNull() && OdDbTextStyleTableRecord::cast(style.openObject().get()))
                << where << " MTEXT " << std::hex << handleOf(id);
            byText[handleOf(id)] = handleOf(style);
        });
        return byText;
    };
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk) << path;
        const auto read = styles(db.get(), path);
        checked += read.size();
        if (db->originalFileVersion() >= OdDb::vAC32)
            in2018 += read.size();
        for (OdDb::DwgVersion release : kReleasesReadBack) {
            std::vector<uint8_t> out;
            OdString message;
            ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
            OdDbDatabasePtr back = OdDbDatabase::createObject();
            ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
            EXPECT_EQ(styles(back.get(), path + " as " + std::to_string(int(release))), read);
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_GT(in2018, 0u);
}

// A drawing taken into another release and back: the proxies read from the other release's file give
// the kept objects again, which go back into their own release verbatim, bit for bit as first read.
TEST(DwgDatabaseWriter, DrawingsChangeReleaseAndBack) {
    const auto paths = allDwgDrawings();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t roundTrips = 0;
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk) << path;
        const OdDb::DwgVersion own = db->originalFileVersion();
        if (std::find(std::begin(kWrittenReleases), std::end(kWrittenReleases), own) ==
            std::end(kWrittenReleases))
            continue;
        for (OdDb::DwgVersion other : kWrittenReleases) {
            if (other == own)
                continue;
            SCOPED_TRACE(path + " through " + std::to_string(int(other)));
            std::vector<uint8_t> there, back;
            OdString message;
            ASSERT_EQ(odDwgWriteDatabase(db.get(), other, there, &message), eOk) << message.toUtf8();
            OdDbDatabasePtr middle = OdDbDatabase::createObject();
            ASSERT_EQ(odDwgReadDatabase(middle.get(), there.data(), there.size(), nullptr), eOk);
            ASSERT_EQ(odDwgWriteDatabase(middle.get(), own, back, &message), eOk) << message.toUtf8();
            OdDbDatabasePtr home = OdDbDatabase::createObject();
            DwgReadReport report;
            ASSERT_EQ(odDwgReadDatabase(home.get(), back.data(), back.size(), nullptr, nullptr, &report),
                      eOk);
            EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
            // Back in its own release no object is a proxy record of ours any more.
            DwgFile file;
            ASSERT_TRUE(file.read(back.data(), back.size()).ok());
            size_t proxies = 0;
            for (const DwgObjectLocation& loc : file.objectMap()) {
                DwgObjectRecord r;
                if (file.openRecord(loc, r).ok() &&
                    (r.type() == kDwgProxyEntityType || r.type() == kDwgProxyObjectType))
                    ++proxies;
            }
            size_t sourceProxies = 0;
            db->forEachObject([&](const OdDbObjectId& id) {
                const OdDbProxyData* k = odDbKeptDataOf(id.openObject().get());
                if (k &&
                    (k->dwgClassNumber == kDwgProxyEntityType || k->dwgClassNumber == kDwgProxyObjectType))
                    ++sourceProxies;
            });
            EXPECT_EQ(proxies, sourceProxies);
            expectSameDatabase(db.get(), home.get(), nullptr, other);
            ++roundTrips;
        }
    }
    EXPECT_GT(roundTrips, 150u);
}

// Decoded fields of two kept objects agree; colours by what they mean. When `b` was written into
// `written`, a multileader's fields that release does not store are expected at their defaults.
void expectSameKeptFields(const OdDbObject* a, const OdDbObject* b, size_t& compared,
                          OdDb::DwgVersion written = OdDb::kDHL_Unknown) {
    const OdDbProxyData* ka = odDbKeptDataOf(a);
    const OdDbProxyData* kb = odDbKeptDataOf(b);
    ASSERT_TRUE(ka && kb);
    std::vector<DwgKeptValue> fa, fb;
    ASSERT_TRUE(dwgDecodeKeptFields(a, *ka, fa)) << a->isA()->name().toUtf8();
    ASSERT_TRUE(dwgDecodeKeptFields(b, *kb, fb)) << b->isA()->name().toUtf8();
    if (DwgVersion v; written != OdDb::kDHL_Unknown && dwgVersionOfDb(written, v) &&
                      (a->isA()->name() == OdString(L"AcDbMLeader") || dwgIsKeptStyle(a) || dwgIsTableContent(a))) {
        std::vector<DwgKeptValue> stored;
        ASSERT_TRUE(dwgIsKeptStyle(a)         ? dwgKeptStyleFieldsAsStoredIn(a, fa, v, stored)
                    : dwgIsTableContent(a) ? dwgTableContentFieldsAsStoredIn(fa, v, stored)
                                           : dwgMLeaderFieldsAsStoredIn(fa, v, stored));
        fa = std::move(stored);
    }
    // A table's record of 2010 on keeps its own part after the old form's cells, each release's own (a
    // table of another release gets one made for it): the old form is what they share.
    if (a->isA()->name() == OdString(L"AcDbTable"))
        for (std::vector<DwgKeptValue>* f : {&fa, &fb})
            for (size_t i = 0; i + 1 < f->size(); i += 2)
                if (const int64_t* code = std::get_if<int64_t>(&(*f)[i]); code && *code == 0) {
                    f->resize(i);
                    break;
                }
    ASSERT_EQ(fa.size(), fb.size()) << a->isA()->name().toUtf8();
    for (size_t i = 0; i < fa.size(); ++i) {
        const DwgColor* ca = std::get_if<DwgColor>(&fa[i]);
        const DwgColor* cb = std::get_if<DwgColor>(&fb[i]);
        if (ca && cb) {
            // By what they mean: BYLAYER, BYBLOCK, the index (files before 2004 give the index alone) or
            // the true colour.
            auto meaning = [](const DwgColor& c) {
                switch (c.rgb >> 24) {
                    case 0xC0:
                        return 256;
                    case 0xC1:
                        return 0;
                    case 0xC2:
                        return int(0x1000000 | (c.rgb & 0xFFFFFF));
                    case 0xC3:
                        return int(c.rgb & 0xFF);
                    default:
                        return int(c.index);
                }
            };
            // Releases before 2004 keep a true colour as its nearest index, unless the object went into
            // them whole.
            DwgVersion release;
            const bool older = written != OdDb::kDHL_Unknown && written < OdDb::vAC18 &&
                               dwgVersionOfDb(written, release) && !dwgKeptGoesAsProxy(a, release);
            const bool trueColor = ca->rgb >> 24 == 0xC2;
            const DwgColor want = older && trueColor ? dwgKeptColorFor(*ca, DwgVersion::R2000) : *ca;
            EXPECT_EQ(meaning(want), meaning(*cb)) << i;
        } else if (const double* da = std::get_if<double>(&fa[i])) {
            const double* db = std::get_if<double>(&fb[i]);
            ASSERT_NE(db, nullptr) << i;
            // DXF gives 16 digits, which leave large values short of their last bits.
            EXPECT_NEAR(*da, *db, 1e-12 * std::max(1.0, std::fabs(*da))) << i;
        } else if (const std::wstring* sa = std::get_if<std::wstring>(&fa[i])) {
            const std::wstring* sb = std::get_if<std::wstring>(&fb[i]);
            ASSERT_NE(sb, nullptr) << i;
            EXPECT_EQ(*sa, *sb) << i;
        } else if (const int64_t* ia = std::get_if<int64_t>(&fa[i])) {
            const int64_t* ib = std::get_if<int64_t>(&fb[i]);
            ASSERT_NE(ib, nullptr) << i;
            EXPECT_EQ(*ia, *ib) << a->isA()->name().toUtf8() << " field " << i;
        } else {
            const uint64_t* ha = std::get_if<uint64_t>(&fa[i]);
            const uint64_t* hb = std::get_if<uint64_t>(&fb[i]);
            ASSERT_TRUE(ha && hb) << i;
            EXPECT_EQ(*ha, *hb) << a->isA()->name().toUtf8() << " field " << i;
        }
        ++compared;
    }
}

// Erases what the kit keeps as read except the classes it rewrites field by field (and placeholders,
// which have no data of their own).
void eraseKeptVerbatimExceptConvertible(OdDbDatabase* db) {
    std::vector<OdDbObjectId> ids;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (obj.isNull() || id.isErased() || !isKeptVerbatim(obj.get()))
            return;
        if (dwgKeptClassIsConvertible(obj.get()) || obj->isA()->name() == OdString(L"AcDbPlaceHolder"))
            return;
        ids.push_back(id);
    });
    for (const OdDbObjectId& id : ids)
        id.openObject(OdDb::kForWrite)->erase();
}

// Multiline styles, dictionary variables, scales, wipeout variables, multilines, multileaders, their
// styles and table styles kept from one release are rewritten field by field into every other: their
// fields read back equal (a multileader's and a style's as far as the release stores them).
TEST(DwgDatabaseWriter, KeptObjectsOfKnownLayoutChangeRelease) {
    const auto paths = allDwgDrawings();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    size_t compared = 0;
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk) << path;
        eraseKeptVerbatimExceptConvertible(db.get());
        for (OdDb::DwgVersion release : kWrittenReleases) {
            SCOPED_TRACE(path + " as " + std::to_string(int(release)));
            std::vector<uint8_t> out;
            OdString message;
            ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
            expectWrittenReadBackEqual(db.get(), release, out);
            OdDbDatabasePtr back = OdDbDatabase::createObject();
            ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
            db->forEachObject([&](const OdDbObjectId& id) {
                OdDbObjectPtr a = id.openObject();
                if (a.isNull() || id.isErased() || !dwgKeptClassIsConvertible(a.get()))
                    return;
                OdDbObjectPtr b = back->getOdDbObjectId(id.getHandle()).openObject();
                ASSERT_FALSE(b.isNull());
                expectSameKeptFields(a.get(), b.get(), compared, release);
            });
        }
    }
    EXPECT_GT(compared, 1000u);
}

#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
// The DXF reading of kept objects agrees with their DWG data: each drawing's DXF twin holds the same
// objects under the same handles.
TEST(DwgDatabaseWriter, KeptFieldsFromDxfAgreeWithTheDwgTwin) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings/";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing at " << dir;
    odRegisterDxfFormat();
    size_t compared = 0;
    for (const char* name : {"example_2000", "example_2004", "example_2007", "example_2010", "example_2013",
                             "example_2018", "sample_2018"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(dir + name + ".dwg", bytes));
        OdDbDatabasePtr dwg = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(dwg.get(), bytes.data(), bytes.size(), nullptr), eOk);
        OdDbDatabasePtr dxf = OdDbDatabase::createObject();
        ASSERT_EQ(odDbReadDrawingFile(dxf.get(), OdString::fromUtf8(dir + name + ".dxf")), eOk);
        dwg->forEachObject([&](const OdDbObjectId& id) {
            OdDbObjectPtr a = id.openObject();
            if (a.isNull() || !dwgKeptClassIsConvertible(a.get()))
                return;
            OdDbObjectPtr b = dxf->getOdDbObjectId(id.getHandle()).openObject();
            if (b.isNull() || b->isA() != a->isA())
                return;
            // The twins of 2004, 2007 and 2018 give the Realistic visual style's lighting quality as 3
            // where its record (and the 2000 twin) give 2: there the drawings themselves differ.
            const std::string drawing = name;
            const bool realistic = static_cast<uint64_t>(id.getHandle()) == 0x28B;
            if (a->isA()->name() == OdString(L"AcDbVisualStyle") && realistic &&
                (drawing == "example_2004" || drawing == "example_2007" || drawing == "example_2018"))
                return;
            OdDbProxyData* ka = odDbKeptDataOf(a.get());
            // The twin of 2000 gives the view styles no colours: its groups make no fields to compare.
            if (drawing == "example_2000" && ka->originalDxfName.right(9) == OdString(L"VIEWSTYLE"))
                return;
            // The twins give a table style of 2010 on in the older form: made into the record of the
            // drawing's release it is the drawing's record, but for the 2018 example's, whose table has a
            // cell style of its own that DXF does not give.
            if (a->isA()->name() == OdString(L"AcDbTableStyle") && ka->dwgVersion >= OdDb::vAC24) {
                if (drawing != "example_2018")
                    expectSameKeptFields(b.get(), a.get(), compared, ka->dwgVersion);
                return;
            }
            const OdDbProxyData asRead = *ka;
            if (!OdDbTable::cast(a).isNull()) {
                // The twin holds a table as DXF of its version can: before 2007 a cell's overrides in 16 bits.
                ka->dxfGroups =
                    odDbTableGroupsForVersion(odDbKeptDxfGroups(a.get(), asRead).get(), dxf->originalFileVersion());
                ka->dwgVersion = OdDb::kDHL_Unknown;
            }
            expectSameKeptFields(a.get(), b.get(), compared);
            *ka = asRead;
        });
    }
    EXPECT_GT(compared, 300u);
}

#endif

#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
// Drawings read from DXF, written in every release: objects of known layout kept only as DXF groups
// are written as their DWG objects, every other object kept as DXF groups goes in a proxy record with
// its groups, and the file reads back equal to the source, kept groups included.
TEST(DwgDatabaseWriter, DxfDrawingsWrittenAsDwg) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing at " << dir;
    odRegisterDxfFormat();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".dxf")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    size_t compared = 0, keptCompared = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(dir + "/" + name)), eOk);
        for (OdDb::DwgVersion release : kWrittenReleases) {
            SCOPED_TRACE(std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
            expectSameDatabase(db.get(), back.get(), nullptr, release, &keptCompared);
            db->forEachObject([&](const OdDbObjectId& id) {
                OdDbObjectPtr a = id.openObject();
                if (a.isNull() || id.isErased() || !dwgKeptClassIsConvertible(a.get()))
                    return;
                OdDbObjectPtr b = back->getOdDbObjectId(id.getHandle()).openObject();
                ASSERT_FALSE(b.isNull());
                expectSameKeptFields(a.get(), b.get(), compared, release);
            });
        }
    }
    EXPECT_GT(compared, 100u);
    EXPECT_GT(keptCompared, 1000u);
}
#endif

// A point whose coordinates come as items of their own (as DXF gives them) is one point in DWG.
// A drawing made in the program (not read from a file) has block records without begin and end
// markers, which every block record of a file has: the writer adds them under new handles above the
// drawing's, and the file reads back with the drawing's objects equal and the markers in place.
TEST(DwgDatabaseWriter, NewDrawingsGetTheirBlockMarkers) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    {
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(1, 2, 0));
        line->setEndPoint(OdGePoint3d(3, 4, 0));
        model->appendOdDbEntity(line.get());
    }
    const uint64_t seed = static_cast<uint64_t>(db->handseed());
    for (OdDb::DwgVersion release : kWrittenReleases) {
        SCOPED_TRACE(int(release));
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        EXPECT_TRUE(report.inexact.empty()) << report.inexact.front();
        size_t blocks = 0;
        uint64_t highest = 0;
        back->forEachObject([&](const OdDbObjectId& id) {
            highest = std::max<uint64_t>(highest, handleOf(id));
            auto btr = OdDbBlockTableRecord::cast(id.openObject().get());
            if (btr.isNull())
                return;
            ++blocks;
            for (const OdDbObjectId& marker : {btr->blockBeginId(), btr->blockEndId()}) {
                ASSERT_FALSE(marker.isNull()) << handleOf(id);
                OdDbObjectPtr m = marker.openObject();
                ASSERT_FALSE(m.isNull()) << handleOf(id);
                EXPECT_EQ(handleOf(m->ownerId()), handleOf(id));
                EXPECT_GE(handleOf(marker), seed);
            }
        });
        EXPECT_EQ(blocks, 2u);
        EXPECT_GT(static_cast<uint64_t>(back->handseed()), highest);
        // Everything the drawing holds reads back as it was; only the seed moved past the markers.
        db->forEachObject([&](const OdDbObjectId& id) {
            if (id.isErased())
                return;
            OdDbObjectPtr a = id.openObject();
            OdDbObjectPtr b = back->getOdDbObjectId(id.getHandle()).openObject();
            ASSERT_FALSE(b.isNull()) << handleOf(id);
            EXPECT_EQ(a->isA(), b->isA()) << handleOf(id);
            for (unsigned row = 0; row < a->numFields(); ++row) {
                if (!rowInRelease(a->fieldDef(row), release))
                    continue;
                EXPECT_TRUE(sameValue(a->getField(row), b->getField(row)))
                    << handleOf(id) << " " << a->fieldDef(row).name;
            }
        });
    }
    // Saving does not change the drawing.
    EXPECT_EQ(static_cast<uint64_t>(db->handseed()), seed);
    EXPECT_TRUE(
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get())->blockBeginId().isNull());
}

// The record of `handle` in a written file.
bool openRecordOf(const DwgFile& file, uint64_t handle, DwgObjectRecord& r) {
    for (const DwgObjectLocation& loc : file.objectMap())
        if (loc.handle == handle)
            return file.openRecord(loc, r).ok();
    return false;
}

// A drawing made by initialize() holds the kit's own "2dWireframe" visual style, known only by its
// DXF groups: it goes into every release in an ACAD_PROXY_OBJECT naming the VISUALSTYLE class and
// reads back as the visual style with the same groups.
TEST(DwgDatabaseWriter, NewDrawingsSaveInEveryRelease) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    std::vector<OdDbObjectId> styles;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (id.openObject()->isA()->name() == OdString(L"AcDbVisualStyle"))
            styles.push_back(id);
    });
    ASSERT_FALSE(styles.empty());
    const OdDbProxyData* style = odDbKeptDataOf(styles.front().openObject().get());
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->dwgVersion, OdDb::kDHL_Unknown);
    ASSERT_FALSE(style->dxfGroups.isNull());
    for (OdDb::DwgVersion release : kWrittenReleases) {
        SCOPED_TRACE(int(release));
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
        DwgFile file;
        ASSERT_TRUE(file.read(out.data(), out.size()).ok());
        DwgObjectRecord r;
        ASSERT_TRUE(openRecordOf(file, handleOf(styles.front()), r));
        EXPECT_EQ(r.type(), kDwgProxyObjectType);
        const uint32_t classId = r.data().readBL();
        const auto cls = std::find_if(file.classes().begin(), file.classes().end(),
                                      [&](const DwgClass& c) { return c.number == classId; });
        ASSERT_NE(cls, file.classes().end());
        EXPECT_EQ(cls->dxfName, L"VISUALSTYLE");
        EXPECT_EQ(cls->cppName, L"AcDbVisualStyle");
        EXPECT_FALSE(cls->isEntity);

        OdDbDatabasePtr back = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        EXPECT_TRUE(report.inexact.empty()) << report.inexact.front();
        size_t kept = 0;
        expectSameDatabase(db.get(), back.get(), nullptr, release, &kept);
        EXPECT_GE(kept, styles.size());
    }
}

// Groups of every kind a kept object can hold (texts with Chinese, integers of every width, reals,
// binary data, references of the four kinds, a null one among them) go through the proxy form of an
// object and of an entity in every release and come back as they were, with the class the proxy
// names (its application and proxy flags) written into the classes section.
TEST(DwgDatabaseWriter, ProxiesCarryEveryKindOfGroup) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    auto groups = [&db]() {
        OdResBufPtr head = OdResBuf::newRb(100, OdString(L"NpTestThing"));
        OdResBuf* tail = head.get();
        auto add = [&tail](OdResBufPtr rb) { tail = tail->setNext(rb).get(); };
        add(OdResBuf::newRb(1, OdString(L"\u95e8\u7a97 \u00e9 \U0001F600")));
        add(OdResBuf::newRb(3, OdString(L"")));
        add(OdResBuf::newRb(70, std::int64_t(-3)));
        add(OdResBuf::newRb(90, std::int64_t(123456789)));
        add(OdResBuf::newRb(160, std::int64_t(-(std::int64_t(1) << 40))));
        add(OdResBuf::newRb(280, std::int64_t(255)));
        add(OdResBuf::newRb(290, std::int64_t(1)));
        add(OdResBuf::newRb(40, 1.25));
        add(OdResBuf::newRb(10, -7.5));
        add(OdResBuf::newRb(20, 1e300));
        add(OdResBuf::newRb(50, 45.0));
        add(OdResBuf::newRb(310, OdBinaryData{0, 1, 255}));
        add(OdResBuf::newRb(5, OdString(L"1F")));
        add(OdResBuf::newRb(330, db->getLayerZeroId()));
        add(OdResBuf::newRb(340, db->getLinetypeContinuousId()));
        add(OdResBuf::newRb(350, db->getNamedObjectsDictionaryId()));
        add(OdResBuf::newRb(360, OdDbObjectId()));
        add(OdResBuf::newRb(1, OdString(L"after the references")));
        return head;
    };
    OdDbObjectId objectId, entityId;
    {
        OdSmartPtr<OdDbProxyObject> object = OdDbProxyObject::createObject();
        object->proxyData().originalDxfName = L"NP_TEST_THING";
        object->proxyData().originalClassName = L"NpTestThing";
        object->proxyData().applicationName = L"NpTests";
        object->proxyData().proxyFlags = 0x481;
        object->proxyData().dxfGroups = groups();
        OdDbDictionaryPtr root =
            OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
        objectId = root->setAt(L"NP_TEST", object.get());
        OdSmartPtr<OdDbProxyEntity> entity = OdDbProxyEntity::createObject();
        entity->proxyData().originalDxfName = L"NP_TEST_SHAPE";
        entity->proxyData().originalClassName = L"NpTestShape";
        entity->proxyData().applicationName = L"NpTests";
        entity->proxyData().dxfGroups = groups();
        entity->setLayer(db->getLayerZeroId());
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        entityId = model->appendOdDbEntity(entity.get());
    }
    for (OdDb::DwgVersion release : kWrittenReleases) {
        SCOPED_TRACE(int(release));
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
        DwgFile file;
        ASSERT_TRUE(file.read(out.data(), out.size()).ok());
        for (const auto& [id, type, dxfName, entity] :
             {std::tuple{objectId, kDwgProxyObjectType, L"NP_TEST_THING", false},
              std::tuple{entityId, kDwgProxyEntityType, L"NP_TEST_SHAPE", true}}) {
            DwgObjectRecord r;
            ASSERT_TRUE(openRecordOf(file, handleOf(id), r));
            EXPECT_EQ(r.type(), type);
            const uint32_t classId = r.data().readBL();
            const auto cls = std::find_if(file.classes().begin(), file.classes().end(),
                                          [&](const DwgClass& c) { return c.number == classId; });
            ASSERT_NE(cls, file.classes().end());
            EXPECT_EQ(cls->dxfName, dxfName);
            EXPECT_EQ(cls->appName, L"NpTests");
            EXPECT_EQ(cls->isEntity, entity);
        }
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        size_t kept = 0;
        expectSameDatabase(db.get(), back.get(), nullptr, release, &kept);
        const OdDbProxyData* object =
            odDbKeptDataOf(back->getOdDbObjectId(objectId.getHandle()).openObject().get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->proxyFlags, 0x481);
        EXPECT_EQ(odResBufChainLength(object->dxfGroups.get()), 19u);
        const OdDbProxyData* entity =
            odDbKeptDataOf(back->getOdDbObjectId(entityId.getHandle()).openObject().get());
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(odResBufChainLength(entity->dxfGroups.get()), 19u);
    }
}

// Proxy records not of the form our writer gives them (a class id no class record has, DXF groups
// that do not decode) stay what they were: proxies with their data as read, nothing lost or misread.
TEST(DwgDatabaseWriter, ForeignProxyRecordsStayOpaque) {
    struct Case {
        const char* what;
        uint32_t classId;
        bool fromDxf;
        uint32_t groups;
    };
    const Case cases[] = {
        {"a class id without a class record", 9999, false, 0},
        {"DXF groups that do not decode", 0x13, true, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        db->initialize(OdDb::kMetric);
        DwgBitWriter bits(DwgVersion::R2000);
        bits.writeBL(c.classId);
        bits.writeBL(23);
        bits.writeB(c.fromDxf);
        bits.writeBL(c.groups);
        bits.writeRC(0x5A);
        const size_t dataBits = bits.position();
        const std::vector<uint8_t> bytes = bits.take();
        OdDbObjectId id;
        {
            OdSmartPtr<OdDbProxyObject> object = OdDbProxyObject::createObject();
            OdDbProxyData& d = object->proxyData();
            d.originalDxfName = L"ACAD_PROXY_OBJECT";
            d.dwgClassNumber = kDwgProxyObjectType;
            d.dwgVersion = OdDb::vAC15;
            d.dwgData = OdBinaryData(bytes.begin(), bytes.end());
            d.dwgDataBits = dataBits;
            OdDbDictionaryPtr root =
                OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
            id = root->setAt(L"NP_FOREIGN", object.get());
        }
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), OdDb::vAC15, out, &message), eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        OdDbObjectPtr obj = back->getOdDbObjectId(id.getHandle()).openObject();
        ASSERT_FALSE(obj.isNull());
        ASSERT_EQ(obj->isA(), OdDbProxyObject::desc());
        const OdDbProxyData& d = OdDbProxyObject::cast(obj.get())->proxyData();
        EXPECT_EQ(d.dwgClassNumber, kDwgProxyObjectType);
        EXPECT_EQ(d.dwgDataBits, dataBits);
        EXPECT_TRUE(d.dwgData == OdBinaryData(bytes.begin(), bytes.end()));
    }
}

// A database without the objects every file's header names is refused, not written as a file no
// reader can make sense of.
TEST(DwgDatabaseWriter, DrawingsWithoutTheirRootObjectsAreRefused) {
    OdDbDatabasePtr empty = OdDbDatabase::createObject();
    std::vector<uint8_t> out;
    OdString message;
    EXPECT_EQ(odDwgWriteDatabase(empty.get(), OdDb::vAC32, out, &message), eInvalidInput);
    EXPECT_NE(message.toUtf8().find("block table"), std::string::npos) << message.toUtf8();
    EXPECT_TRUE(out.empty());

    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    db->getPaperSpaceId().openObject(OdDb::kForWrite)->erase();
    EXPECT_EQ(odDwgWriteDatabase(db.get(), OdDb::vAC15, out, &message), eInvalidInput);
    EXPECT_NE(message.toUtf8().find("paper space"), std::string::npos) << message.toUtf8();
    EXPECT_TRUE(out.empty());
}

// Chinese names and texts in a drawing of code page 936: in the code page's bytes before 2007, as
// UTF-16 from 2007 on, they read back as written; characters the code page lacks survive as escapes.
TEST(DwgDatabaseWriter, ChineseTextInEveryRelease) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    db->setDWGCODEPAGE(L"ANSI_936");
    const OdString layerName(L"\u5899\u4f53-\u5916\u5899");          // 墙体-外墙
    const OdString text(L"\u95e8\u7a97\u8868 \u00e9\u0416 \u0e01");  // 门窗表 é Ж and a Thai letter GBK lacks
    OdDbObjectId layerId, textId;
    {
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdSmartPtr<OdDbLayerTableRecord> layer = OdDbLayerTableRecord::createObject();
        layer->setName(layerName);
        layerId = layers->add(layer.get());
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        OdSmartPtr<OdDbMText> mtext = OdDbMText::createObject();
        mtext->setContents(text);
        mtext->setLayer(layerId);
        textId = model->appendOdDbEntity(mtext.get());
    }
    for (OdDb::DwgVersion release : kWrittenReleases) {
        SCOPED_TRACE(int(release));
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
        EXPECT_EQ(back->getDWGCODEPAGE(), OdString(L"ANSI_936"));
        auto layer =
            OdDbLayerTableRecord::cast(back->getOdDbObjectId(layerId.getHandle()).openObject().get());
        ASSERT_FALSE(layer.isNull());
        EXPECT_EQ(layer->getName(), layerName);
        auto mtext = OdDbMText::cast(back->getOdDbObjectId(textId.getHandle()).openObject().get());
        ASSERT_FALSE(mtext.isNull());
        EXPECT_EQ(mtext->contents(), text);
        EXPECT_EQ(handleOf(mtext->layerId()), handleOf(layerId));
    }
}

// A text longer than a DWG length word can count fails the save instead of being cut short.
TEST(DwgDatabaseWriter, TextsTooLongForTheFormatAreRefused) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbBlockTableRecordPtr model =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdSmartPtr<OdDbMText> mtext = OdDbMText::createObject();
    mtext->setContents(OdString(std::wstring(70000, L'x').c_str()));
    model->appendOdDbEntity(mtext.get());
    model->close();
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32}) {
        std::vector<uint8_t> out;
        OdString message;
        EXPECT_NE(odDwgWriteDatabase(db.get(), release, out, &message), eOk);
        EXPECT_NE(message.toUtf8().find("65534"), std::string::npos) << message.toUtf8();
        EXPECT_TRUE(out.empty());
    }
}

// A multiline style known only by its DXF groups (as made in the program or read from DXF): its
// true colours go into 2004 and later as true colours, into 2000 as their nearest index; its
// linetypes by index before 2018 and by reference from 2018 on.
TEST(DwgDatabaseWriter, MultilineStyleFromDxfGroups) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize(OdDb::kMetric);
    OdDbObjectId styleId;
    {
        OdSmartPtr<OdDbMLineStyle> style = OdDbMLineStyle::createObject();
        OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbMlineStyle"));
        OdResBuf* tail = head.get();
        auto add = [&tail](OdResBufPtr rb) { tail = tail->setNext(rb).get(); };
        add(OdResBuf::newRb(2, OdString(L"WALL")));
        add(OdResBuf::newRb(70, std::int64_t(1)));
        add(OdResBuf::newRb(3, OdString(L"\u5899")));
        add(OdResBuf::newRb(62, std::int64_t(1)));
        add(OdResBuf::newRb(420, std::int64_t(0x123456)));
        add(OdResBuf::newRb(51, 90.0));
        add(OdResBuf::newRb(52, 45.0));
        add(OdResBuf::newRb(71, std::int64_t(2)));
        add(OdResBuf::newRb(49, 0.5));
        add(OdResBuf::newRb(62, std::int64_t(256)));
        add(OdResBuf::newRb(6, OdString(L"BYLAYER")));
        add(OdResBuf::newRb(49, -0.5));
        add(OdResBuf::newRb(62, std::int64_t(5)));
        add(OdResBuf::newRb(6, OdString(L"Continuous")));
        style->keptData().dxfGroups = head;
        style->keptData().originalDxfName = L"MLINESTYLE";
        OdDbDictionaryPtr styles =
            OdDbDictionary::cast(db->getNamedDictionaryId(L"ACAD_MLINESTYLE").openObject(OdDb::kForWrite));
        ASSERT_FALSE(styles.isNull());
        styleId = styles->setAt(L"WALL", style.get());
    }
    for (OdDb::DwgVersion release : kWrittenReleases) {
        SCOPED_TRACE(int(release));
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), release, out, &message), eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
        OdDbObjectPtr style = back->getOdDbObjectId(styleId.getHandle()).openObject();
        ASSERT_FALSE(style.isNull());
        ASSERT_EQ(style->isA(), OdDbMLineStyle::desc());
        std::vector<DwgKeptValue> f;
        ASSERT_TRUE(dwgDecodeKeptFields(style.get(), *odDbKeptDataOf(style.get()), f));
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(std::get<std::wstring>(f[0]), L"WALL");
        EXPECT_EQ(std::get<std::wstring>(f[1]), L"\u5899");
        EXPECT_EQ(std::get<int64_t>(f[2]), 1);
        const DwgColor fill = std::get<DwgColor>(f[3]);
        if (release >= OdDb::vAC18) {
            EXPECT_EQ(fill.rgb, 0xC2123456u);
        } else {
            EXPECT_EQ(fill.rgb, 0u);
            DwgColor trueColour;
            trueColour.rgb = 0xC2123456u;
            EXPECT_EQ(fill.index, dwgToCmColor(trueColour).colorIndex());
        }
        EXPECT_NEAR(std::get<double>(f[4]), std::numbers::pi / 2, 1e-12);
        EXPECT_NEAR(std::get<double>(f[5]), std::numbers::pi / 4, 1e-12);
        EXPECT_EQ(std::get<int64_t>(f[6]), 2);
        EXPECT_EQ(std::get<double>(f[7]), 0.5);
        EXPECT_EQ(std::get<uint64_t>(f[9]), handleOf(db->getLinetypeByLayerId()));
        EXPECT_EQ(std::get<double>(f[10]), -0.5);
        EXPECT_EQ(std::get<uint64_t>(f[12]), handleOf(db->getLinetypeContinuousId()));
    }
}

// Extended data the file has no place for fails the save instead of being cut: a text longer than the
// release's item can hold.
TEST(DwgDatabaseWriter, ExtendedDataWithoutAPlaceIsRefused) {
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadFile(paths.front(), bytes));
    struct Case {
        const char* what;
        const wchar_t* app;
        size_t textLength;
        OdDb::DwgVersion release;
        bool written;
    };
    const Case cases[] = {
        {"registered, short text", L"ACAD", 40, OdDb::vAC15, true},
        {"300 bytes before 2007", L"ACAD", 300, OdDb::vAC18, false},
        {"300 characters from 2007 on", L"ACAD", 300, OdDb::vAC32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        eraseKeptVerbatim(db.get());
        OdDbObjectPtr layer = db->getLayerZeroId().openObject(OdDb::kForWrite);
        OdResBufPtr chain = OdResBuf::newRb(1001, OdString(c.app));
        chain->setNext(OdResBuf::newRb(1000, OdString(std::wstring(c.textLength, L'z').c_str())));
        ASSERT_EQ(layer->setXData(chain.get()), eOk);
        layer->close();
        std::vector<uint8_t> out;
        OdString message;
        const OdResult r = odDwgWriteDatabase(db.get(), c.release, out, &message);
        if (!c.written) {
            EXPECT_NE(r, eOk);
            EXPECT_NE(message.toUtf8().find("extended data"), std::string::npos) << message.toUtf8();
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(r, eOk) << message.toUtf8();
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
        OdResBufPtr rb = back->getLayerZeroId().openObject()->xData(OdString(c.app));
        ASSERT_FALSE(rb.isNull());
        ASSERT_FALSE(rb->next().isNull());
        EXPECT_EQ(rb->next()->getString().getLength(), int(c.textLength));
    }
}

TEST(DwgDatabaseWriter, ExtendedDataPointsFromCoordinateItems) {
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadFile(paths.front(), bytes));
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
    OdDbObjectPtr layer = db->getLayerZeroId().openObject(OdDb::kForWrite);
    ASSERT_FALSE(layer.isNull());
    OdResBufPtr chain = OdResBuf::newRb(1001, OdString(L"ACAD"));
    OdResBufPtr x = OdResBuf::newRb(1011);
    x->setPoint3d(OdGePoint3d(1.5, 0, 0));
    OdResBufPtr y = OdResBuf::newRb(1021);
    y->setDouble(2.5);
    OdResBufPtr z = OdResBuf::newRb(1031);
    z->setDouble(-3.5);
    OdResBufPtr after = OdResBuf::newRb(1070);
    after->setValue(std::int64_t{7});
    chain->setNext(x.get());
    x->setNext(y.get());
    y->setNext(z.get());
    z->setNext(after.get());
    ASSERT_EQ(layer->setXData(chain.get()), eOk);
    layer->close();

    std::vector<uint8_t> out;
    OdString message;
    ASSERT_EQ(odDwgWriteDatabase(db.get(), OdDb::vAC15, out, &message), eOk) << message.toUtf8();
    OdDbDatabasePtr back = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
    OdDbObjectPtr layerBack = back->getLayerZeroId().openObject();
    ASSERT_FALSE(layerBack.isNull());
    OdResBufPtr rb = layerBack->xData(OdString(L"ACAD"));
    ASSERT_FALSE(rb.isNull());
    OdResBufPtr point = rb->next();
    ASSERT_FALSE(point.isNull());
    EXPECT_EQ(point->restype(), 1011);
    EXPECT_EQ(point->getPoint3d(), OdGePoint3d(1.5, 2.5, -3.5));
    ASSERT_FALSE(point->next().isNull());
    EXPECT_EQ(point->next()->restype(), 1070);
    EXPECT_EQ(point->next()->getInt16(), 7);
}

TEST(DwgDatabaseWriter, OtherReleasesAreRefusedNotMiswritten) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::vector<uint8_t> out;
    OdString message;
    // R12 (and anything older) has no public description to write it from; R13 is written.
    for (OdDb::DwgVersion v : {OdDb::vAC09, OdDb::kDHL_Unknown}) {
        EXPECT_EQ(odDwgWriteDatabase(db.get(), v, out, &message), eNotImplementedYet);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST(DwgDatabaseWriter, WriteFileThroughTheFormatRegistry) {
    const std::string data = std::string(NP_TEST_DATA_DIR) + "/drawings/";
    if (!std::filesystem::exists(data))
        GTEST_SKIP() << "the shared drawings are missing";
    odRegisterDwgWriteFormat();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kdwgw-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* drawing;
        OdDb::DwgVersion release;
    };
    for (const Case c : {Case{"example_2000.dwg", OdDb::vAC15}, Case{"example_2004.dwg", OdDb::vAC18},
                         Case{"example_2007.dwg", OdDb::vAC21}, Case{"sample_2018.dwg", OdDb::vAC32}}) {
        SCOPED_TRACE(c.drawing);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(data + c.drawing, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        const std::string path = (dir / "out.dwg").string();
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(path), OdDb::kDwg, c.release), eOk);
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        EXPECT_EQ(odDbReadDrawingFile(back.get(), OdString::fromUtf8(path)), eOk);
        EXPECT_EQ(back->originalFileVersion(), c.release);
        expectSameDatabase(db.get(), back.get());
    }
    std::filesystem::remove_all(dir);
}

// A save that cannot be completed leaves the drawing already on disk as it was and reports the error:
// a release we don't write, and a write that fails (the file beside the target cannot be created).
TEST(DwgDatabaseWriter, FailedSaveKeepsTheOriginalFile) {
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
    odRegisterDwgWriteFormat();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadFile(paths.front(), bytes));
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kdwgw-fail-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path target = dir / "drawing.dwg";
    const std::vector<uint8_t> original = {'o', 'l', 'd', ' ', 'd', 'a', 't', 'a'};
    {
        std::ofstream f(target, std::ios::binary);
        f.write(reinterpret_cast<const char*>(original.data()), std::streamsize(original.size()));
    }
    struct Case {
        const char* what;
        OdDb::DwgVersion version;
        bool blockTemporaryFile;
    };
    const Case cases[] = {{"unwritten release", OdDb::vAC09, false}, {"write failure", OdDb::vAC15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder where the temporary file would go makes its creation fail, even for root.
        if (c.blockTemporaryFile)
            std::filesystem::create_directories(target.string() + ".part");
        EXPECT_NE(db->writeFile(OdString::fromUtf8(target.string()), OdDb::kDwg, c.version), eOk);
        std::vector<uint8_t> now;
        ASSERT_TRUE(loadFile(target.string(), now));
        EXPECT_EQ(now, original);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kit::dwg

namespace kit::dwg {
namespace {

// Every version code of the program saves a drawing in the release it names, R14 (21) and R13 (19)
// included, and "as the file was" keeps the release the drawing was read in; codes the kit does not know are refused.
TEST(DwgDatabaseWriter, VersionCodesSaveInTheirRelease) {
    const std::string path = std::string(NP_TEST_DATA_DIR) + "/drawings/example_r14.dwg";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "the shared drawings are missing";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadFile(path, bytes));
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
    ASSERT_EQ(db->originalFileVersion(), OdDb::vAC14);
    const struct {
        int code;
        OdDb::DwgVersion release;
        const char* tag;
    } cases[] = {{33, OdDb::vAC32, "AC1032"}, {31, OdDb::vAC27, "AC1027"}, {29, OdDb::vAC24, "AC1024"},
                 {27, OdDb::vAC21, "AC1021"}, {25, OdDb::vAC18, "AC1018"}, {23, OdDb::vAC15, "AC1015"},
                 {21, OdDb::vAC14, "AC1014"}, {19, OdDb::vAC12, "AC1012"}, {OdDb::kVersionCodeAsTheFileWas, OdDb::vAC14, "AC1014"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const OdDb::DwgVersion v = OdDb::versionOfCode(c.code, db->originalFileVersion());
        ASSERT_EQ(v, c.release);
        if (c.code != OdDb::kVersionCodeAsTheFileWas) {
            EXPECT_EQ(OdDb::codeOfVersion(v), c.code);
        }
        std::vector<uint8_t> out;
        OdString message;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), v, out, &message), eOk) << message.toUtf8();
        ASSERT_GE(out.size(), 6u);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 6), c.tag);
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(back.get(), out.data(), out.size(), nullptr), eOk);
        EXPECT_EQ(back->originalFileVersion(), c.release);
    }
    // A new drawing (or one from R12/R13) "as the file was" saves in the current release.
    EXPECT_EQ(OdDb::versionOfCode(OdDb::kVersionCodeAsTheFileWas, OdDb::kDHL_Unknown), OdDb::kDHL_CURRENT);
    EXPECT_EQ(OdDb::versionOfCode(OdDb::kVersionCodeAsTheFileWas, OdDb::vAC12), OdDb::kDHL_CURRENT);
    for (int unknown : {0, 16, 22, 35, -1})
        EXPECT_EQ(OdDb::versionOfCode(unknown), OdDb::kDHL_Unknown) << unknown;
    EXPECT_EQ(OdDb::codeOfVersion(OdDb::vAC09), 0);
}

}  // namespace
}  // namespace kit::dwg
