// A DWG drawing taken through DXF 2018 and written back as DWG in its own release is the drawing it
// was, object by object: handles, classes, owners, links, every row of the field tables, extended
// data and what the kit keeps as read. What DXF cannot carry is named below by kind with the reason.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>
#include "kit/io/dwg/DwgBitReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbModelerSab.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbRegion.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBuf.h"
#include "kit/db/tests/FakeFilers.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

class RoundTripEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();  // installs the translation of kept DWG data to DXF groups
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RoundTripEnvironment);

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

std::vector<uint64_t> liveHandles(const OdDbObjectIdArray& ids) {
    std::vector<uint64_t> out;
    for (const OdDbObjectId& id : ids)
        if (!id.isNull() && !id.isErased())
            out.push_back(handleOf(id));
    return out;
}

// DXF gives angles in degrees: radians to degrees and back may move the last bit.
bool sameAngle(double a, double b) {
    return std::fabs(a - b) <= 4e-15 * std::max(1.0, std::fabs(a));
}

// The differences of a comparison by kind ("AcDbText rotation"), with the first object of each.
class Differences {
public:
    void add(const OdDbObject* obj, uint64_t handle, const std::string& what,
             const std::string& detail = "") {
        const std::string key = obj->isA()->name().toUtf8() + " " + what;
        auto [it, added] = m_counts.try_emplace(key, 0);
        ++it->second;
        if (added)
            m_first[key] = m_drawing + " #" + hex(handle) + detail;
    }
    void setDrawing(const std::string& name) { m_drawing = name; }
    const std::map<std::string, size_t>& counts() const { return m_counts; }
    // Biggest first, for a readable failure.
    std::string report(const std::map<std::string, size_t>& counts) const {
        std::vector<std::pair<size_t, std::string>> rows;
        for (const auto& [key, n] : counts)
            rows.emplace_back(n, key);
        std::sort(rows.rbegin(), rows.rend());
        std::ostringstream out;
        for (const auto& [n, key] : rows)
            out << "  " << n << " x " << key << " (first " << m_first.at(key) << ")\n";
        return out.str();
    }

private:
    std::map<std::string, size_t> m_counts;
    std::map<std::string, std::string> m_first;
    std::string m_drawing;
    static std::string hex(uint64_t h) {
        std::ostringstream out;
        out << std::hex << std::uppercase << h;
        return out.str();
    }
};

// What a custom row writes to DWG, as a list of values.
std::deque<ListDwgFiler::Item> customRowValues(const OdDbObject* obj, const OdDbFieldDef& def,
                                               OdDb::DwgVersion release) {
    ListDwgFiler filer(release, obj->database());
    if (def.io && def.io->dwgOut)
        def.io->dwgOut(obj, &filer);
    return std::move(filer.items());
}

bool sameItems(const std::deque<ListDwgFiler::Item>& a, const std::deque<ListDwgFiler::Item>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].code != b[i].code)
            return false;
        const auto* ia = std::get_if<OdDbObjectId>(&a[i].value);
        const auto* ib = std::get_if<OdDbObjectId>(&b[i].value);
        const auto* da = std::get_if<double>(&a[i].value);
        const auto* db = std::get_if<double>(&b[i].value);
        if (ia && ib) {
            if (handleOf(*ia) != handleOf(*ib))
                return false;
        } else if (da && db) {
            // Rows of their own form carry angles among their numbers.
            if (!sameAngle(*da, *db))
                return false;
        } else if (!(a[i].value == b[i].value)) {
            return false;
        }
    }
    return true;
}

void compareXData(const OdDbObject* a, const OdDbObject* b, uint64_t h, Differences& diff) {
    if (a->xDataChains().size() != b->xDataChains().size()) {
        diff.add(a, h, "extended data chains");
        return;
    }
    for (size_t i = 0; i < a->xDataChains().size(); ++i) {
        const OdResBuf* x = a->xDataChains()[i].get();
        const OdResBuf* y = b->xDataChains()[i].get();
        for (; x && y; x = x->next().get(), y = y->next().get()) {
            if (x->restype() != y->restype()) {
                diff.add(a, h, "extended data group " + std::to_string(x->restype()));
                return;
            }
            const bool same = x->restype() == 1005 ? x->getHandle() == y->getHandle() : *x == *y;
            if (!same)
                diff.add(a, h, "extended data group " + std::to_string(x->restype()));
        }
        if (x || y)
            diff.add(a, h, "extended data length");
    }
}

using test::sameKeptValue;

std::string keptValueText(const DwgKeptValue& v) {
    std::ostringstream out;
    out.precision(17);
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, DwgColor>)
                out << "colour " << x.index << "/" << std::hex << x.rgb << std::dec << "/" << x.transparency;
            else if constexpr (std::is_same_v<T, std::wstring>)
                out << '"' << OdString(x.c_str()).toUtf8() << '"';
            else
                out << x;
        },
        v);
    return out.str();
}

// The modeler data of a solid as tokens of their text form.
std::vector<std::string> modelerTokens(const OdDbProxyData& kept) {
    return test::modelerTextTokens(odDbSatTextOfKept(kept));
}

void compareKeptData(const OdDbObject* a, const OdDbObject* b, uint64_t h, Differences& diff) {
    const OdDbProxyData* ka = odDbKeptDataOf(a);
    if (!ka)
        return;
    const OdDbProxyData* kb = odDbKeptDataOf(b);
    if (!kb) {
        diff.add(a, h, "kept data");
        return;
    }
    if (ka->originalDxfName != kb->originalDxfName)
        diff.add(a, h, "kept type name",
                 ": \"" + ka->originalDxfName.toUtf8() + "\" read back as \"" + kb->originalDxfName.toUtf8() +
                     "\"");
    if (ka->originalClassName != kb->originalClassName)
        diff.add(a, h, "kept class name",
                 ": \"" + ka->originalClassName.toUtf8() + "\" read back as \"" +
                     kb->originalClassName.toUtf8() + "\"");
    if (ka->applicationName != kb->applicationName)
        diff.add(a, h, "kept application",
                 ": \"" + ka->applicationName.toUtf8() + "\" read back as \"" + kb->applicationName.toUtf8() +
                     "\"");
    if (ka->dwgClassNumber != kb->dwgClassNumber && ka->dwgClassNumber < 500)
        diff.add(a, h, "kept type number",
                 ": " + std::to_string(ka->dwgClassNumber) + " read back as " +
                     std::to_string(kb->dwgClassNumber));
    if (ka->wasEntity != kb->wasEntity)
        diff.add(a, h, "kept entity flag");
    if (int(ka->dwgVersion) != int(kb->dwgVersion))
        diff.add(a, h, "kept release");
    // A table or table content of 2010 on keeps in DWG what DXF has no groups for (the content's formats
    // and the cells' geometry in the table, the geometry in the content): through DXF it is what DXF gives.
    const OdString cls = a->isA()->name();
    if (((cls == OdString(L"AcDbTable") && ka->dwgVersion >= OdDb::vAC24) ||
         (cls == OdString(L"AcDbTableContent") && ka->dwgVersion >= OdDb::vAC21)) &&
        dwgKeptClassIsConvertible(a)) {
        const OdResBufPtr ga = odDbKeptDxfGroups(a, *ka), gb = odDbKeptDxfGroups(b, *kb);
        if (ga.isNull() || gb.isNull()) {
            diff.add(a, h, "kept groups");
            return;
        }
        int at = 0;
        const OdResBuf *x = ga.get(), *y = gb.get();
        // References by the handle they name: the two drawings' objects are their own.
        auto same = [](const OdResBuf* p, const OdResBuf* q) {
            if (p->restype() != q->restype())
                return false;
            const OdDbObjectId ip = p->getObjectId(), iq = q->getObjectId();
            return !ip.isNull() || !iq.isNull() ? ip.getHandle() == iq.getHandle() : *p == *q;
        };
        for (; x && y && same(x, y); x = x->next().get(), y = y->next().get())
            ++at;
        if (x || y)
            diff.add(a, h, "kept groups",
                     ": group " + std::to_string(at) + " of code " + std::to_string(x ? x->restype() : -1) +
                         " read back as code " + std::to_string(y ? y->restype() : -1));
        return;
    }
    // Classes of known layout are written field by field from whatever form they were kept in.
    if (dwgKeptClassIsConvertible(a)) {
        std::vector<DwgKeptValue> fa, fb;
        if (!dwgDecodeKeptFields(a, *ka, fa) || !dwgDecodeKeptFields(b, *kb, fb) || fa.size() != fb.size()) {
            diff.add(a, h, "kept fields");
            return;
        }
        for (size_t i = 0; i < fa.size(); ++i) {
            if (!sameKeptValue(fa[i], fb[i]))
                diff.add(a, h, "kept field " + std::to_string(i),
                         ": " + keptValueText(fa[i]) + " read back as " + keptValueText(fb[i]));
        }
        return;
    }
    if (ka->dwgDataBits != kb->dwgDataBits || !(ka->dwgData == kb->dwgData)) {
        // A solid's record of its own release holds the modeler data, the wireframe drawn from them and
        // (2013 on) the revision of the data: only the wireframe may differ, and where the modeler data
        // went through SAB (DXF 2013 on) the spelling of their numbers, and for R14's text of the first
        // modeler releases the release (it comes back as 2000's, with the same values).
        const std::string sat = odDbSatTextOfKept(*ka);
        OdDbModelerRecord ra, rb;
        const bool sameModeler = int(ka->dwgVersion) == int(kb->dwgVersion) && !sat.empty() &&
                                 (modelerTokens(*ka) == modelerTokens(*kb) ||
                                  test::modelerTextTokens(odDbSatTextForRelease(sat, OdDb::vAC15)) ==
                                      test::modelerTextTokens(odDbSatTextForRelease(odDbSatTextOfKept(*kb), OdDb::vAC15))) &&
                                 odDbDecodeModelerRecord(*ka, ra) && odDbDecodeModelerRecord(*kb, rb) &&
                                 ra.revisionFlag == rb.revisionFlag && ra.revision == rb.revision &&
                                 ra.trailer == rb.trailer && ra.trailerBits == rb.trailerBits;
        diff.add(a, h, sameModeler ? "kept wireframe" : "kept data bits");
    }
    if (ka->dwgStringBits != kb->dwgStringBits || !(ka->dwgStrings == kb->dwgStrings))
        diff.add(a, h, "kept strings");
    std::vector<uint64_t> ha, hb;
    for (const OdDbObjectId& id : ka->dwgHandles)
        ha.push_back(handleOf(id));
    for (const OdDbObjectId& id : kb->dwgHandles)
        hb.push_back(handleOf(id));
    if (ha != hb)
        diff.add(a, h, "kept references");
    if (!(ka->graphics == kb->graphics))
        diff.add(a, h, "kept graphics");
}

std::string valueText(const OdDbFieldValue& v) {
    std::ostringstream out;
    out.precision(17);
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out << "(custom)";
            else if constexpr (std::is_same_v<T, OdString>)
                out << '"' << x.toUtf8() << '"';
            else if constexpr (std::is_same_v<T, OdGePoint3d>)
                out << x.x << "," << x.y << "," << x.z;
            else if constexpr (std::is_same_v<T, OdDbObjectId>)
                out << "#" << std::hex << handleOf(x);
            else
                out << x;
        },
        v);
    return out.str();
}

std::string itemsText(const std::deque<ListDwgFiler::Item>& items) {
    std::ostringstream out;
    out.precision(17);
    out << items.size() << " items:";
    for (size_t i = 0; i < items.size() && i < 40; ++i) {
        out << " " << items[i].code << "=";
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, OdString>)
                    out << '"' << x.toUtf8() << '"';
                else if constexpr (std::is_same_v<T, OdGePoint3d>)
                    out << x.x << "," << x.y << "," << x.z;
                else if constexpr (std::is_same_v<T, OdDbObjectId>)
                    out << "#" << std::hex << handleOf(x) << std::dec;
                else if constexpr (std::is_same_v<T, OdBinaryData>)
                    out << x.size() << " bytes";
                else
                    out << x;
            },
            items[i].value);
    }
    return out.str();
}

void compareRows(const OdDbObject* a, const OdDbObject* b, uint64_t h, OdDb::DwgVersion release,
                 Differences& diff) {
    if (a->numFields() != b->numFields()) {
        diff.add(a, h, "row count");
        return;
    }
    for (unsigned row = 0; row < a->numFields(); ++row) {
        const OdDbFieldDef& def = a->fieldDef(row);
        bool same = true;
        if (def.type == OdDbField::kCustom) {
            auto ia = customRowValues(a, def, release), ib = customRowValues(b, def, release);
            if (!sameItems(ia, ib)) {
                std::string kind = def.name;
                // The text frame of 2018: its column type is the eleventh value and the last, 0 for no
                // columns.
                if (!OdDbMText::cast(a).isNull() && kind == "columns" && ia.size() == 11 &&
                    ia[10].value == ListDwgFiler::Value(std::int64_t{0}))
                    kind += " of a text without columns";
                diff.add(a, h, kind, ": " + itemsText(ia) + " read back as " + itemsText(ib));
            }
            continue;
        } else {
            const OdDbFieldValue& va = a->getField(row);
            const OdDbFieldValue& vb = b->getField(row);
            const auto* ia = std::get_if<OdDbObjectId>(&va);
            const auto* ib = std::get_if<OdDbObjectId>(&vb);
            const auto* da = std::get_if<double>(&va);
            const auto* db = std::get_if<double>(&vb);
            if (ia && ib)
                same = handleOf(*ia) == handleOf(*ib);
            else if (def.type == OdDbField::kAngle && da && db)
                same = sameAngle(*da, *db);
            else
                same = va == vb;
        }
        if (!same)
            diff.add(a, h, def.name,
                     ": " + valueText(a->getField(row)) + " read back as " + valueText(b->getField(row)));
    }
}

void compareEntity(const OdDbEntity* a, const OdDbEntity* b, uint64_t h, Differences& diff) {
    if (handleOf(a->layerId()) != handleOf(b->layerId()))
        diff.add(a, h, "layer");
    auto linetype = [](const OdDbEntity* e) {
        const OdDbObjectId id = e->linetypeId();
        return handleOf(id.isNull() ? e->database()->getLinetypeByLayerId() : id);
    };
    if (linetype(a) != linetype(b))
        diff.add(a, h, "linetype");
    if (handleOf(a->materialId()) != handleOf(b->materialId()))
        diff.add(a, h, "material");
    if (a->color().color() != b->color().color())
        diff.add(a, h, "colour");
    if (a->linetypeScale() != b->linetypeScale())
        diff.add(a, h, "linetype scale");
    if (a->lineWeight() != b->lineWeight())
        diff.add(a, h, "lineweight");
    if (a->visibility() != b->visibility())
        diff.add(a, h, "visibility");
    if (a->transparency().serializeOut() != b->transparency().serializeOut())
        diff.add(a, h, "transparency");
    if (a->plotStyleName() != b->plotStyleName())
        diff.add(a, h, "plot style");
    if (a->isInPaperSpace() != b->isInPaperSpace())
        diff.add(a, h, "paper space");
}

std::string handlesText(const std::vector<uint64_t>& handles) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (uint64_t h : handles)
        out << "#" << h << " ";
    return out.str();
}

// Every live object of `a` against the object of its handle in `b`.
void compareDatabases(OdDbDatabase* a, OdDbDatabase* b, OdDb::DwgVersion release, Differences& diff,
                      size_t& compared) {
    a->forEachObject([&](const OdDbObjectId& id) {
        if (id.isErased())
            return;
        OdDbObjectPtr oa = id.openObject();
        if (oa.isNull())
            return;
        ++compared;
        const uint64_t h = handleOf(id);
        OdDbObjectPtr ob = b->getOdDbObjectId(id.getHandle()).openObject();
        if (ob.isNull() || b->getOdDbObjectId(id.getHandle()).isErased()) {
            const OdDbProxyData* kept = odDbKeptDataOf(oa.get());
            const bool ownedByAnObject = !OdDbEntity::cast(oa.get()).isNull() &&
                                         OdDbBlockTableRecord::cast(oa->ownerId().openObject()).isNull() &&
                                         OdDbEntity::cast(oa->ownerId().openObject()).isNull();
            diff.add(oa.get(), h,
                     odDbKeptIsVxTable(oa.get()) ? "of the VX table, missing"
                     : ownedByAnObject           ? "owned by an object, missing"
                                                 : "missing",
                     kept ? ": kept as " + kept->originalDxfName.toUtf8() : "");
            return;
        }
        if (oa->isA() != ob->isA()) {
            const OdDbProxyData* kept = odDbKeptDataOf(ob.get());
            diff.add(oa.get(), h, "read back as " + ob->isA()->name().toUtf8(),
                     kept ? ": kept as " + kept->originalDxfName.toUtf8() : "");
            return;
        }
        if (handleOf(oa->ownerId()) != handleOf(ob->ownerId()))
            diff.add(oa.get(), h, "owner");
        if (handleOf(oa->extensionDictionary()) != handleOf(ob->extensionDictionary()))
            diff.add(oa.get(), h, "extension dictionary");
        if (auto ra = liveHandles(oa->getPersistentReactors()), rb = liveHandles(ob->getPersistentReactors());
            ra != rb)
            diff.add(oa.get(), h, "reactors", ": " + handlesText(ra) + " read back as " + handlesText(rb));
        compareXData(oa.get(), ob.get(), h, diff);
        compareKeptData(oa.get(), ob.get(), h, diff);
        compareRows(oa.get(), ob.get(), h, release, diff);
        if (auto ta = OdDbSymbolTable::cast(oa.get()); !ta.isNull()) {
            auto sa = liveHandles(ta->recordIds()),
                 sb = liveHandles(OdDbSymbolTable::cast(ob.get())->recordIds());
            std::sort(sa.begin(), sa.end());
            std::sort(sb.begin(), sb.end());
            if (sa != sb)
                diff.add(oa.get(), h, "records");
        }
        if (auto ba = OdDbBlockTableRecord::cast(oa.get()); !ba.isNull()) {
            if (liveHandles(ba->entityIds()) !=
                liveHandles(OdDbBlockTableRecord::cast(ob.get())->entityIds()))
                diff.add(oa.get(), h, "entities");
        }
        if (auto ea = OdDbEntity::cast(oa.get()); !ea.isNull())
            compareEntity(ea.get(), OdDbEntity::cast(ob.get()).get(), h, diff);
    });
}

// What differs by kind, with the reason; nothing else may differ.
struct KnownDifference {
    const char* kind;
    const char* reason;
};
// Data that DXF has no groups for, and that nothing DXF carries tells.
const KnownDifference kDxfCannotCarry[] = {
    {"AcDbMText columns of a text without columns",
     "the 2018 text frame (its version, default flag, application link and extents) has DXF groups only "
     "for texts in columns; the CAD program's own DXF files leave it out as well"},
    {"AcDbViewport handles", "a 2000 viewport's link to its VX record: a VIEWPORT in DXF names no VX record"},
    {"AcDbProxyObject of the VX table, missing",
     "the VX control and records, which DWG derives from the paper-space viewports: the DXF twins hold "
     "none, and the DWG made from DXF gets a VX control of its own with no records"},
    {"AcDbLayout viewportIds",
     "a layout's list of viewports (2004 on): DXF names only the last active one, and the list is no "
     "function of the block's viewports (Layout1 of the example drawings lists none of its own)"},
    {"AcDbLayout viewportCount", "the count of that list"},
    {"AcDbProxyEntity owned by an object, missing",
     "an entity that a dictionary owns (the plot configuration proxy of 2000 files): DXF holds entities "
     "in blocks only, and readers drop one found among the objects"},
    {"AcDbLinetypeTableRecord dashes",
     "the shape scale of a dash without a shape: DXF gives a scale (46) only to dashes with a shape or text"},
    {"AcDbRegion kept wireframe",
     "a solid's record beside its modeler data and their revision (which come back the same): the "
     "wireframe drawn from them (isolines, silhouettes), which DXF has no groups for"},
    {"AcDb3dSolid kept wireframe", "as above"},
};
// What a script prints of DXF `text`, read by ezdxf as `doc`; empty when ezdxf is missing.
std::string ezdxfSays(const std::string& text, const std::string& script) {
    const auto file =
        std::filesystem::temp_directory_path() / ("np_ezdxf_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    std::ofstream(file) << text;
    const std::string seen = runPython("import ezdxf\ndoc = ezdxf.readfile('" + file.string() + "')\n" + script);
    std::filesystem::remove(file);
    return seen;
}

// A shared DWG drawing as read (`source`), and as read from the DXF 2018 it is saved as (`fromDxf`).
::testing::AssertionResult readThroughDxf(const std::string& path, OdDbDatabasePtr& source,
                                          OdDbDatabasePtr& fromDxf) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(path, bytes))
        return ::testing::AssertionFailure() << "cannot load " << path;
    source = OdDbDatabase::createObject();
    if (odDwgReadDatabase(source.get(), bytes.data(), bytes.size(), nullptr) != eOk)
        return ::testing::AssertionFailure() << "cannot read " << path;
    std::string text, message;
    if (dxf::DxfWriteDatabase(source.get(), OdDb::vAC32, false, text, message) != eOk)
        return ::testing::AssertionFailure() << "DXF write: " << message;
    fromDxf = OdDbDatabase::createObject();
    if (dxf::DxfReadDatabase(fromDxf.get(), text, message) != eOk)
        return ::testing::AssertionFailure() << "DXF read: " << message;
    return ::testing::AssertionSuccess();
}

TEST(DwgDatabaseWriter, DrawingsThroughDxfAndBackAreTheSame) {
    std::vector<std::string> files = test::sharedDwgFiles();
    for (std::string& f : files)
        f = test::drawingsDir() + "/" + f;
    if (files.empty())
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    Differences diff;
    size_t compared = 0, drawings = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        OdDbDatabasePtr source, fromDxf;
        ASSERT_TRUE(readThroughDxf(path, source, fromDxf));
        const OdDb::DwgVersion own = source->originalFileVersion();
        // R13 is read, not written.
        if (own < OdDb::vAC14)
            continue;
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), own, back));
        diff.setDrawing(std::filesystem::relative(path, test::drawingsDir()).string());
        compareDatabases(source.get(), back.get(), own, diff, compared);
        ++drawings;
    }
    std::map<std::string, size_t> unexpected = diff.counts();
    for (const KnownDifference& known : kDxfCannotCarry)
        unexpected.erase(known.kind);
    EXPECT_TRUE(unexpected.empty()) << "of " << compared << " objects in " << drawings << " drawings:\n"
                                    << diff.report(unexpected);
    EXPECT_EQ(drawings, files.size() - 1) << "every drawing but the R13 one, a release we read, not write";
    EXPECT_GT(compared, 9000u);
}

// Multilines read from DXF go to DWG as multiline records, field for field; one whose groups do not make
// a whole multiline (more vertices counted than given) goes whole in a proxy, and the save still succeeds.
TEST(DwgDatabaseWriter, DxfMultilinesAreWrittenAsMultilines) {
    const std::string path = test::drawingsDir() + "/entities-2000/Multiline.dwg";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " not found";
    OdDbDatabasePtr source, fromDxf;
    ASSERT_TRUE(readThroughDxf(path, source, fromDxf));
    OdDbObjectId mline;
    fromDxf->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && obj->isA()->name() == OdString(L"AcDbMline"))
            mline = id;
    });
    ASSERT_FALSE(mline.isNull());
    OdDbObjectPtr a = source->getOdDbObjectId(mline.getHandle()).openObject();
    std::vector<DwgKeptValue> fa;
    ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), fa));
    constexpr OdDb::DwgVersion kReleases[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC32};
    for (OdDb::DwgVersion release : kReleases) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, back));
        OdDbObjectPtr b = back->getOdDbObjectId(mline.getHandle()).openObject();
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(b->isA()->name().toUtf8(), "AcDbMline");
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->dwgClassNumber, 47);
        std::vector<DwgKeptValue> fb;
        ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kb, fb));
        EXPECT_TRUE(std::equal(fa.begin(), fa.end(), fb.begin(), fb.end(), sameKeptValue));
    }
    OdDbObjectPtr broken = mline.openObject(OdDb::kForWrite);
    OdResBuf* count = odDbKeptDataOf(broken.get())->dxfGroups.get();
    while (count && count->restype() != 72)
        count = count->next().get();
    ASSERT_NE(count, nullptr);
    count->setValue(count->getInt64() + 1);
    for (OdDb::DwgVersion release : kReleases) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, back));
        OdDbObjectPtr b = back->getOdDbObjectId(mline.getHandle()).openObject();
        ASSERT_FALSE(b.isNull());
        // R14 reads a proxy record back as a proxy; later releases as the class it names, with the
        // groups as they were, the broken count with them.
        if (release == OdDb::vAC14) {
            EXPECT_EQ(b->isA()->name().toUtf8(), "AcDbProxyEntity");
            continue;
        }
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->dwgVersion, OdDb::kDHL_Unknown);
        const OdResBuf* c = kb->dxfGroups.get();
        while (c && c->restype() != 72)
            c = c->next().get();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getInt64(), count->getInt64());
    }
}

// The splines of the CAD program's DXF files (fit-point method given in group 70, control points and fit
// points both) saved as DWG take the form that program's DWG files of the release give them: scenario,
// method flags and parameterisation as in the DWG twin, the fit points as the data.
TEST(DwgDatabaseWriter, DxfSplinesTakeTheDwgFormOfTheirRelease) {
    struct Twin {
        const char* name;
        OdDb::DwgVersion release;
    };
    size_t compared = 0;
    for (const Twin& twin : {Twin{"example_r14", OdDb::vAC14}, Twin{"example_2000", OdDb::vAC15},
                             Twin{"example_2013", OdDb::vAC27}, Twin{"example_2018", OdDb::vAC32}}) {
        SCOPED_TRACE(twin.name);
        const std::string base = test::drawingsDir() + "/" + twin.name;
        std::vector<uint8_t> dwgBytes, dxfBytes;
        if (!test::loadFile(base + ".dwg", dwgBytes) || !test::loadFile(base + ".dxf", dxfBytes))
            GTEST_SKIP() << base << " not found";
        OdDbDatabasePtr dwg = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(dwg.get(), dwgBytes.data(), dwgBytes.size(), nullptr), eOk);
        OdDbDatabasePtr dxf = OdDbDatabase::createObject();
        std::string message;
        ASSERT_EQ(dxf::DxfReadDatabase(dxf.get(), std::string(dxfBytes.begin(), dxfBytes.end()), message), eOk)
            << message;
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), twin.release, back));
        dwg->forEachObject([&](const OdDbObjectId& id) {
            OdDbSplinePtr a = OdDbSpline::cast(id.openObject().get());
            if (a.isNull())
                return;
            OdDbSplinePtr b = OdDbSpline::cast(back->getOdDbObjectId(id.getHandle()).openObject().get());
            ASSERT_FALSE(b.isNull());
            for (int row : {int(OdDbSpline::kScenario), int(OdDbSpline::kDegree)})
                EXPECT_TRUE(sameItems(customRowValues(a.get(), a->fieldDef(row), twin.release),
                                      customRowValues(b.get(), b->fieldDef(row), twin.release)))
                    << a->fieldDef(row).name;
            EXPECT_EQ(a->fieldInt(OdDbSpline::kSplineFlags1), b->fieldInt(OdDbSpline::kSplineFlags1));
            EXPECT_EQ(a->fieldInt(OdDbSpline::kKnotParam), b->fieldInt(OdDbSpline::kKnotParam));
            EXPECT_EQ(a->numFitPoints(), b->numFitPoints());
            EXPECT_EQ(a->numControlPoints(), b->numControlPoints());
            ++compared;
        });
    }
    EXPECT_EQ(compared, 8u);
}

// A 2018 text in columns goes to DXF with its frame and columns as the text's embedded object, after
// its text style: an independent reader (ezdxf) finds the text where it is, its style, and its columns.
TEST(DwgDatabaseWriter, TextColumnsGoToDxfAsTheEmbeddedObject) {
    const std::string path = test::drawingsDir() + "/entities-2018/Text.dwg";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " not found";
    OdDbDatabasePtr source, fromDxf;
    ASSERT_TRUE(readThroughDxf(path, source, fromDxf));
    std::ostringstream expected;
    expected.precision(12);
    source->forEachObject([&](const OdDbObjectId& id) {
        OdDbMTextPtr m = OdDbMText::cast(id.openObject().get());
        if (m.isNull())
            return;
        const auto items = customRowValues(m.get(), m->fieldDef(OdDbMText::kColumns), OdDb::vAC32);
        if (items.size() < 14 || items[10].value == ListDwgFiler::Value(std::int64_t{0}))
            return;
        auto number = [&](size_t i) {
            const auto* d = std::get_if<double>(&items[i].value);
            return d ? *d : double(std::get<std::int64_t>(items[i].value));
        };
        OdDbSymbolTableRecordPtr style = OdDbSymbolTableRecord::cast(m->fieldId(OdDbMText::kTextStyle).openObject());
        ASSERT_FALSE(style.isNull());
        expected << std::hex << std::uppercase << handleOf(id) << std::dec << " " << m->location().x << " "
                 << m->location().y << " " << style->getName().toUtf8() << " " << number(10) << " " << number(11) << " " << number(12)
                 << " " << number(13) << "\n";
    });
    ASSERT_FALSE(expected.str().empty()) << "the drawing has a text in columns";
    std::string text, message;
    ASSERT_EQ(dxf::DxfWriteDatabase(source.get(), OdDb::vAC32, false, text, message), eOk) << message;
    const std::string seen = ezdxfSays(
        text,
        "for m in doc.modelspace().query('MTEXT'):\n"
        "    if m.has_columns:\n"
        "        c = m.columns\n"
        "        print('%s %.12g %.12g %s %.12g %.12g %.12g %.12g' % (m.dxf.handle, m.dxf.insert.x, "
        "m.dxf.insert.y, m.dxf.style, c.column_type, c.count, c.width, c.gutter_width))\n"
        "print('done')\n");
    if (seen.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(seen, expected.str() + "done\n");
}

// The 2018 column block of the texts the column tests make: two columns of manual height, 13 wide with a
// gutter of 1.5, of heights 5 and 4 (type, count, width, gutter, auto height, flow reversed, the heights).
void expectTwoColumnsOfManualHeight(const std::deque<ListDwgFiler::Item>& items) {
    ASSERT_EQ(items.size(), 18u) << itemsText(items);
    EXPECT_EQ(items[10].value, ListDwgFiler::Value(std::int64_t{2}));
    EXPECT_EQ(items[11].value, ListDwgFiler::Value(std::int64_t{2}));
    EXPECT_EQ(items[12].value, ListDwgFiler::Value(13.0));
    EXPECT_EQ(items[13].value, ListDwgFiler::Value(1.5));
    EXPECT_EQ(items[16].value, ListDwgFiler::Value(5.0));
    EXPECT_EQ(items[17].value, ListDwgFiler::Value(4.0));
}

// The other way: a text in columns of another program's DXF 2018 reads with its place, its columns and
// their heights; the embedded object's groups (10, 11, 40 ...) are not taken for the text's own.
TEST(DwgDatabaseWriter, TextColumnsReadFromTheEmbeddedObject) {
    const auto file = std::filesystem::temp_directory_path() / ("np_columns_in_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    const std::string made = runPython(
        "import ezdxf\n"
        "doc = ezdxf.new('R2018')\n"
        "m = doc.modelspace().add_mtext_dynamic_manual_height_columns('a b c', width=13.0, gutter_width=1.5, "
        "heights=[5.0, 4.0], dxfattribs={'insert': (5, 6), 'char_height': 0.25})\n"
        "doc.saveas('" + file.string() + "')\n"
        "print(m.dxf.handle)\n");
    if (made.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(test::loadFile(file.string(), bytes));
    std::filesystem::remove(file);
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    ASSERT_EQ(dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message), eOk) << message;
    OdDbMTextPtr m = OdDbMText::cast(
        db->getOdDbObjectId(OdDbHandle(std::stoull(made, nullptr, 16))).openObject().get());
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->location(), OdGePoint3d(5, 6, 0));
    EXPECT_EQ(m->fieldDouble(OdDbMText::kWidth), 13.0);
    const auto items = customRowValues(m.get(), m->fieldDef(OdDbMText::kColumns), OdDb::vAC32);
    expectTwoColumnsOfManualHeight(items);
}

// The solids, regions and bodies of a drawing with their modeler data, by handle.
std::map<uint64_t, std::vector<std::string>> modelerDataOf(OdDbDatabase* db) {
    std::map<uint64_t, std::vector<std::string>> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        const OdString kind = obj->isA()->name();
        if (kind != OdString(L"AcDbRegion") && kind != OdString(L"AcDb3dSolid") && kind != OdString(L"AcDbBody"))
            return;
        const OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        out[handleOf(id)] = kept ? modelerTokens(*kept) : std::vector<std::string>();
    });
    return out;
}

// Each solid's faces and edges as "HANDLE faces edges" lines in the order of handles: counted on its
// records, or as ezdxf finds them when it loads the body from a DXF file ("HANDLE refused" when it
// does not), followed there by the number of errors its audit of the file finds.
std::string facesAndEdges(const std::map<uint64_t, std::vector<std::string>>& data) {
    std::ostringstream out;
    for (const auto& [handle, tokens] : data) {
        size_t faces = 0, edges = 0;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i - 1] == "#") {
                faces += tokens[i] == "face";
                edges += tokens[i] == "edge";
            }
        }
        out << std::hex << std::uppercase << handle << std::dec << " " << faces << " " << edges << "\n";
    }
    return out.str();
}

// What modeler data made into another modeler release (SAT text into SAB of the newer releases, with the
// fields they add; newer text into an older one, without them) keep of the source, by solid: where its
// vertices lie and the planes of its faces (the numbers of each point and plane record after its
// references and history), and its faces and edges.
std::map<uint64_t, std::vector<std::string>> shapeOf(const std::map<uint64_t, std::vector<std::string>>& data) {
    std::map<uint64_t, std::vector<std::string>> out;
    for (const auto& [handle, tokens] : data) {
        std::vector<std::string>& shape = out[handle];
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i - 1] != "#" || (tokens[i] != "point" && tokens[i] != "plane-surface"))
                continue;
            size_t end = i;
            while (end < tokens.size() && tokens[end] != "#")
                ++end;
            // Past the references first and the history between them.
            size_t k = i + 1;
            while (k < end && (tokens[k][0] == '$' || (k + 1 < end && tokens[k + 1][0] == '$')))
                ++k;
            const size_t keep = tokens[i] == "point" ? 3 : 9;
            if (end - k < keep)
                return {};
            shape.push_back(tokens[i]);
            shape.insert(shape.end(), tokens.begin() + std::ptrdiff_t(k), tokens.begin() + std::ptrdiff_t(k + keep));
        }
    }
    return out;
}

// Solids, regions and bodies read from DXF go into R14 and 2000 as their own records, holding their SAT
// text as those releases' files do, whichever form the DXF gave it in (SAT text of 2000, or SAB in the
// data store of 2018): they read back as the entity they are, with the text the CAD program itself wrote
// for each into its DXF 2000 of the same drawing.
TEST(DwgDatabaseWriter, DxfSolidsGoIntoR14And2000AsTheirRecords) {
    auto read = [](const char* name, OdDbDatabasePtr& db) {
        std::vector<uint8_t> bytes;
        if (!test::loadFile(test::drawingsDir() + "/" + name, bytes))
            return false;
        db = OdDbDatabase::createObject();
        std::string message;
        return dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message) == eOk;
    };
    OdDbDatabasePtr own;
    if (!read("example_2000.dxf", own))
        GTEST_SKIP() << "example_2000.dxf not found";
    const auto expected = modelerDataOf(own.get());
    ASSERT_EQ(expected.size(), 3u);
    size_t compared = 0;
    for (const char* name : {"example_2000.dxf", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr dxf;
        ASSERT_TRUE(read(name, dxf));
        for (OdDb::DwgVersion release : {OdDb::vAC14, OdDb::vAC15}) {
            SCOPED_TRACE(int(release));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), release, back));
            EXPECT_EQ(modelerDataOf(back.get()), expected);
            for (const auto& [handle, tokens] : expected) {
                OdDbObjectPtr a = dxf->getOdDbObjectId(OdDbHandle(handle)).openObject();
                OdDbObjectPtr b = back->getOdDbObjectId(OdDbHandle(handle)).openObject();
                ASSERT_FALSE(b.isNull());
                const OdString kind = a->isA()->name();
                EXPECT_EQ(b->isA()->name().toUtf8(), kind.toUtf8());
                const OdDbProxyData* kb = odDbKeptDataOf(b.get());
                ASSERT_NE(kb, nullptr);
                EXPECT_EQ(int(kb->dwgVersion), int(release));
                EXPECT_EQ(kb->dwgClassNumber, kind == OdString(L"AcDbRegion") ? 37 : 38);
                // The record ends the last line too.
                EXPECT_EQ(odDbSatTextOfKept(*kb).back(), '\n');
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 12u);
}

const char* const kEzdxfFacesAndEdges =
    "from ezdxf.acis import api as acis\n"
    "for e in sorted(doc.modelspace().query('3DSOLID REGION BODY'), key=lambda e: int(e.dxf.handle, 16)):\n"
    "    try:\n"
    "        faces = [f for b in acis.load_dxf(e) for l in b.lumps() for s in l.shells() for f in s.faces()]\n"
    "        edges = set(id(c.edge) for f in faces for lo in f.loops() for c in lo.coedges())\n"
    "        print(e.dxf.handle, len(faces), len(edges))\n"
    "    except Exception:\n"
    "        print(e.dxf.handle, 'refused')\n"
    "print('audit errors', len(doc.audit().errors))\n";

// Solids, regions and bodies, of the shared drawings (SAT text of 2000 to 2010, SAB of 2013 on) and made
// by another program (ezdxf: a cube as SAT text in DXF 2000, as SAB in DXF 2013), go into every release
// as their own records: into DWG holding SAT text before 2004, SAB from 2013 on, and in between the form
// the DXF gave; into DXF as SAT text in the record up to 2010 and as SAB in the data store from 2013 on.
// SAT text of a newer modeler release than the file's goes in that of the file's, SAB in the one of 2013
// and 2018. They read back with the modeler data of the source, or where these were made into another
// release's with its vertices, planes, faces and edges. Every saved DXF gives ezdxf each body with the
// faces and edges of its source, where it holds SAB or SAT text of a release up to 2004's (the later ones
// give vertices a number its text reader does not expect, the CAD program's own files of 2007 and 2010 as
// much as ours).
TEST(DwgDatabaseWriter, SolidsGoIntoEveryReleaseAsTheirRecords) {
    const auto dir = std::filesystem::temp_directory_path() / ("np_solids_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    const std::string made = runPython(
        "import ezdxf\n"
        "from ezdxf.acis import api as acis\n"
        "from ezdxf.render import forms\n"
        "body = acis.body_from_mesh(forms.cube().scale_uniform(2).translate(5, 6, 0))\n"
        "for release, binary in (('R2000', False), ('R2013', True)):\n"
        "    doc = ezdxf.new(release)\n"
        "    s = doc.modelspace().add_3dsolid()\n"
        "    if binary:\n"
        "        s.sab = acis.export_sab([body])\n"
        "    else:\n"
        "        s.sat = acis.export_sat([body])\n"
        "    doc.saveas('" + dir.string() + "/' + release + '.dxf')\n"
        "    print(s.dxf.handle)\n");
    const bool haveEzdxf = !made.empty();
    struct Source {
        std::string path;
        bool sab;      // the DXF gives SAB (else SAT text)
        int release;   // of the modeler data
    };
    std::vector<Source> sources;
    for (auto [name, release] : {std::pair{"example_r13", 106}, {"example_r14", 106}, {"example_2000", 400},
                                 {"example_2004", 20800}, {"example_2007", 21200}, {"example_2010", 21500}})
        sources.push_back({test::drawingsDir() + "/" + name + ".dxf", false, release});
    for (const char* name : {"example_2013", "example_2018"})
        sources.push_back({test::drawingsDir() + "/" + name + ".dxf", true, 21800});
    if (haveEzdxf) {
        sources.push_back({(dir / "R2000.dxf").string(), false, 700});
        sources.push_back({(dir / "R2013.dxf").string(), true, 21800});
    }
    // The release of the modeler data the CAD program's files of each release hold.
    auto modelerRelease = [](OdDb::DwgVersion release) {
        return release <= OdDb::vAC15 ? 400 : release == OdDb::vAC18 ? 20800 : release == OdDb::vAC21 ? 21200
                                                                       : release == OdDb::vAC24 ? 21500
                                                                                                : 21800;
    };
    // Whether SAT text of the modeler release `modeler` is made into another for a file of `release`: a
    // newer one into the release's, the first releases' (R13's and R14's) from 2000 on into 2000's.
    auto madeInto = [&](int modeler, OdDb::DwgVersion release) {
        return modeler > modelerRelease(release) || (modeler < 400 && release >= OdDb::vAC15);
    };
    size_t compared = 0;
    for (const Source& from : sources) {
        SCOPED_TRACE(from.path);
        std::vector<uint8_t> bytes;
        if (!test::loadFile(from.path, bytes))
            continue;
        OdDbDatabasePtr dxf = OdDbDatabase::createObject();
        std::string message;
        ASSERT_EQ(dxf::DxfReadDatabase(dxf.get(), std::string(bytes.begin(), bytes.end()), message), eOk) << message;
        const auto data = modelerDataOf(dxf.get());
        ASSERT_FALSE(data.empty());
        for (const auto& [handle, tokens] : data)
            ASSERT_GT(tokens.size(), 20u) << std::hex << handle;
        const std::string counts = facesAndEdges(data);
        const auto shape = shapeOf(data);
        ASSERT_FALSE(shape.begin()->second.empty());
        // The modeler data read back: those of the source, or where they were made into another layout
        // (SAT text into SAB, newer text or SAB into the oldest text), its shape.
        auto expectSameModelerData = [&](const std::map<uint64_t, std::vector<std::string>>& seen, bool made) {
            if (!made) {
                EXPECT_EQ(seen, data);
                return;
            }
            EXPECT_EQ(shapeOf(seen), shape);
            EXPECT_EQ(facesAndEdges(seen), counts);
        };
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE("DWG " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), release, back));
            const bool sab = release >= OdDb::vAC27 || (from.sab && release >= OdDb::vAC18);
            expectSameModelerData(modelerDataOf(back.get()), sab ? !from.sab : madeInto(from.release, release));
            for (const auto& [handle, tokens] : data) {
                OdDbObjectPtr b = back->getOdDbObjectId(OdDbHandle(handle)).openObject();
                ASSERT_FALSE(b.isNull());
                const OdDbProxyData& kept = *odDbKeptDataOf(b.get());
                EXPECT_EQ(int(kept.dwgVersion), int(release));
                EXPECT_EQ(kept.dwgClassNumber, OdDbRegion::cast(b.get()).isNull() ? 38 : 37);
                OdDbModelerRecord record;
                ASSERT_TRUE(odDbDecodeModelerRecord(kept, record));
                EXPECT_EQ(record.form, sab ? 2u : 1u);
            }
            ++compared;
        }
        for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32})
            for (bool binary : {false, true}) {
                SCOPED_TRACE("DXF " + std::to_string(int(release)) + (binary ? " binary" : ""));
                std::string text;
                ASSERT_EQ(dxf::DxfWriteDatabase(dxf.get(), release, binary, text, message), eOk) << message;
                OdDbDatabasePtr again = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(again.get(), text, message), eOk) << message;
                expectSameModelerData(modelerDataOf(again.get()),
                                      release >= OdDb::vAC27 ? !from.sab : madeInto(from.release, release));
                ++compared;
                // ezdxf's text reader takes the modeler data of releases up to 2004's, from binary files as
                // from text files (SAT text holds 'A' as a caret, which goes as "^ " in both).
                const bool ezdxfTakesTheText = std::min(from.release, modelerRelease(release)) <= 20800;
                if (!haveEzdxf || (release < OdDb::vAC27 && !ezdxfTakesTheText))
                    continue;
                EXPECT_EQ(ezdxfSays(text, kEzdxfFacesAndEdges), counts + "audit errors 0\n");
            }
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(compared, sources.size() * 19);
}

// Curved solids' modeler data, in the layout of the CAD program's newer files: a cylinder (a cone's
// surface and two planes, its edges circles) with a colour, a sphere with a name of words and a blank, a
// torus, and a face on a spline surface bounded by an edge on a spline curve with its curve on the
// surface, each in braces; and the cylinder in the oldest layout.
// The modeler's header record and a body of one lump and one shell, whose first face follows.
const char* const kBodyOfOneShell =
    R"(asmheader $-1 -1 @12 221.0.0.1504 #
body $-1 -1 $-1 $2 $-1 $-1 #
lump $-1 -1 $-1 $-1 $3 $1 #
shell $-1 -1 $-1 $-1 $-1 $4 $-1 $2 #
)";

const char* const kCylinder =
    R"(face $5 -1 $-1 $6 $11 $3 $-1 $8 forward single #
rgb_color-st-attrib $-1 -1 $-1 $-1 $4 0.5 0.25 1 #
face $-1 -1 $-1 $7 $13 $3 $-1 $9 forward single #
face $-1 -1 $-1 $-1 $14 $3 $-1 $10 forward single #
cone-surface $-1 -1 $-1 0 0 0 0 0 1 5 0 0 1 I I 0 1 5 forward I I I I #
plane-surface $-1 -1 $-1 0 0 10 0 0 1 1 0 0 forward_v I I I I #
plane-surface $-1 -1 $-1 0 0 0 0 0 -1 -1 0 0 forward_v I I I I #
loop $-1 -1 $-1 $12 $15 $4 #
loop $-1 -1 $-1 $-1 $16 $4 #
loop $-1 -1 $-1 $-1 $17 $6 #
loop $-1 -1 $-1 $-1 $18 $7 #
coedge $-1 -1 $-1 $15 $15 $18 $19 reversed $11 0 $-1 #
coedge $-1 -1 $-1 $16 $16 $17 $20 reversed $12 0 $-1 #
coedge $-1 -1 $-1 $17 $17 $16 $20 forward $13 0 $-1 #
coedge $-1 -1 $-1 $18 $18 $15 $19 forward $14 0 $-1 #
edge $-1 -1 $-1 $21 0 $21 6.2831853071795862 $18 $23 forward @7 unknown #
edge $-1 -1 $-1 $22 0 $22 6.2831853071795862 $17 $24 forward @7 unknown #
vertex $-1 -1 $-1 $19 0 $25 #
vertex $-1 -1 $-1 $20 0 $26 #
ellipse-curve $-1 -1 $-1 0 0 0 0 0 -1 5 0 0 1 I I #
ellipse-curve $-1 -1 $-1 0 0 10 0 0 1 5 0 0 1 I I #
point $-1 -1 $-1 5 0 0 #
point $-1 -1 $-1 5 0 10 #
)";

const char* const kSphere =
    R"(face $5 -1 $-1 $-1 $-1 $3 $-1 $6 forward single #
name_attrib-gen-attrib $-1 -1 $-1 $-1 $4 keep_keep rotate_keep reflect_keep shear_keep @8 the ball #
sphere-surface $-1 -1 $-1 1 2 3 4.5 1 0 0 0 0 1 forward_v I I I I #
)";

const char* const kTorus =
    R"(face $-1 -1 $-1 $-1 $-1 $3 $-1 $5 reversed single #
torus-surface $-1 -1 $-1 0 0 0 0 0 1 20 2.5 1 0 0 reverse_v I I I I #
)";

const char* const kSplineFace =
    R"(face $-1 -1 $-1 $-1 $6 $3 $-1 $5 forward double out #
spline-surface $-1 -1 $-1 forward { exactsur nubs 1 1 open open none none 2 2
0 1 1 1
0 1 1 1
0 0 0
10 0 0
0 10 0
10 10 0.5
0
F 0 F 1 F 0 F 1
} I I I I #
loop $-1 -1 $-1 $-1 $7 $4 #
coedge $-1 -1 $-1 $7 $7 $-1 $8 forward $6 0 $11 #
edge $-1 -1 $-1 $9 0 $9 1 $7 $10 forward @7 unknown #
vertex $-1 -1 $-1 $8 0 $12 #
intcurve-curve $-1 -1 $-1 forward { exactcur full nubs 1 open 2
0 1 1 1
0 0 0
10 0 0
0
null_surface
null_surface
nullbs
nullbs
F 0 F 1
} I I #
pcurve $-1 -1 $-1 0 forward { exp_par_cur nubs 1 open 2
0 1 1 1
0 0
1 0
0
spline forward { ref 0 }
0 0 0
} 0 0 #
point $-1 -1 $-1 0 0 0 #
)";

const char* const kCylinderOfRelease400 =
    R"(body $-1 $1 $-1 $-1 #
lump $-1 $-1 $2 $0 #
shell $-1 $-1 $-1 $3 $-1 $1 #
face $4 $5 $10 $2 $-1 $7 forward single #
rgb_color-st-attrib $-1 $-1 $-1 $3 0.5 0.25 1 #
face $-1 $6 $12 $2 $-1 $8 forward single #
face $-1 $-1 $13 $2 $-1 $9 forward single #
cone-surface $-1 0 0 0 0 0 1 5 0 0 1 I I 0 1 forward I I I I #
plane-surface $-1 0 0 10 0 0 1 1 0 0 forward_v I I I I #
plane-surface $-1 0 0 0 0 0 -1 -1 0 0 forward_v I I I I #
loop $-1 $11 $14 $3 #
loop $-1 $-1 $15 $3 #
loop $-1 $-1 $16 $5 #
loop $-1 $-1 $17 $6 #
coedge $-1 $14 $14 $17 $18 reversed $10 $-1 #
coedge $-1 $15 $15 $16 $19 reversed $11 $-1 #
coedge $-1 $16 $16 $15 $19 forward $12 $-1 #
coedge $-1 $17 $17 $14 $18 forward $13 $-1 #
edge $-1 $20 $20 $17 $22 forward #
edge $-1 $21 $21 $16 $23 forward #
vertex $-1 $18 $24 #
vertex $-1 $19 $25 #
ellipse-curve $-1 0 0 0 0 0 -1 5 0 0 1 I I #
ellipse-curve $-1 0 0 10 0 0 1 5 0 0 1 I I #
point $-1 5 0 0 #
point $-1 5 0 10 #
)";

// A DXF 2000 of 3-D solids holding the SAT text given (after the first line and the header's), shifted
// and with its carets escaped as the files hold them.
std::string solidsDxf(const std::vector<std::pair<uint64_t, std::string>>& solids) {
    std::ostringstream out;
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFF\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const auto& [handle, sat] : solids) {
        out << "0\n3DSOLID\n5\n" << std::hex << std::uppercase << handle << std::dec
            << "\n100\nAcDbEntity\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n";
        std::istringstream lines(sat);
        for (std::string line; std::getline(lines, line);) {
            out << "1\n";
            for (char c : line) {
                const char shifted = static_cast<unsigned char>(c) > 32 ? char(159 - c) : c;
                out << shifted << (shifted == '^' ? " " : "");
            }
            out << "\n";
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return out.str();
}

// Curved solids of both layouts go into DXF and DWG of every release from 2000 on, as SAB from 2013 on
// and as each release's text before: each reads back with the modeler data of its source, compared in
// the source's layout where the file's is as new (the fields of the newer layout, cones' scales and
// edges' angles, made from the oldest), and in the oldest layout otherwise. ezdxf finds in every DXF it
// reads modeler data of (SAB, and text up to 2004's) the faces and edges of the source, and no audit
// error.
TEST(DwgDatabaseWriter, CurvedSolidsGoIntoEveryReleaseAsTheirRecords) {
    const std::string newer = "21800 0 1 0\n16 Autodesk AutoCAD 19 ASM 221.0.0.1504 NT 24 Tue Mar 19 09:41:00 2013\n"
                              "1 9.9999999999999995e-07 1e-10\n";
    const std::string oldest = "400 26 1 0\n16 Autodesk AutoCAD 19 ASM 221.0.0.1504 NT 24 Tue Mar 19 09:41:00 2013\n"
                               "1 9.9999999999999995e-07 1e-10\n";
    struct Solid {
        const char* what;
        std::string sat;
        OdDb::DwgVersion layout;  // a release whose files hold text of its layout
    };
    const Solid solids[] = {
        {"cylinder", newer + kBodyOfOneShell + kCylinder, OdDb::vAC32},
        {"sphere", newer + kBodyOfOneShell + kSphere, OdDb::vAC32},
        {"torus", newer + kBodyOfOneShell + kTorus, OdDb::vAC32},
        {"spline face", newer + kBodyOfOneShell + kSplineFace, OdDb::vAC32},
        {"cylinder of the oldest layout", oldest + kCylinderOfRelease400, OdDb::vAC15},
    };
    std::vector<std::pair<uint64_t, std::string>> sources;
    for (const Solid& s : solids)
        sources.emplace_back(0x100 + sources.size(), s.sat);
    OdDbDatabasePtr dxf = OdDbDatabase::createObject();
    std::string message;
    ASSERT_EQ(dxf::DxfReadDatabase(dxf.get(), solidsDxf(sources), message), eOk) << message;
    const auto data = modelerDataOf(dxf.get());
    ASSERT_EQ(data.size(), std::size(solids));
    for (const auto& [handle, sat] : sources)
        ASSERT_EQ(data.at(handle), test::modelerTextTokens(sat)) << std::hex << handle;
    const std::string counts = facesAndEdges(data);
    // Faces and edges: the cylinders 3 and 2, the sphere's and the torus's single face has no edge.
    EXPECT_EQ(counts, "100 3 2\n101 1 0\n102 1 0\n103 1 1\n104 3 2\n");
    const bool haveEzdxf = !runPython("import ezdxf\nprint('yes')\n").empty();
    auto modelerRelease = [](OdDb::DwgVersion release) {
        return release <= OdDb::vAC15 ? 400 : release == OdDb::vAC18 ? 20800 : release == OdDb::vAC21 ? 21200
                                                                       : release == OdDb::vAC24 ? 21500
                                                                                                : 21800;
    };
    // The modeler data read back, solid by solid, as the source's.
    auto expectSource = [&](OdDbDatabase* back, OdDb::DwgVersion release) {
        std::map<uint64_t, std::string> seen;
        back->forEachObject([&](const OdDbObjectId& id) {
            OdDbObjectPtr obj = id.openObject();
            if (const OdDbProxyData* kept = OdDb3dSolid::cast(obj.get()).isNull() ? nullptr : odDbKeptDataOf(obj.get()))
                seen[handleOf(id)] = odDbSatTextOfKept(*kept);
        });
        ASSERT_EQ(seen.size(), sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(solids[i].what);
            const std::string& sat = seen[sources[i].first];
            const OdDb::DwgVersion compared =
                modelerRelease(release) >= modelerRelease(solids[i].layout) ? solids[i].layout : OdDb::vAC15;
            EXPECT_EQ(test::modelerTextTokens(odDbSatTextForRelease(sat, compared)),
                      test::modelerTextTokens(odDbSatTextForRelease(solids[i].sat, compared)));
        }
    };
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32}) {
        {
            SCOPED_TRACE("DWG " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), release, back));
            expectSource(back.get(), release);
            for (const auto& [handle, sat] : sources) {
                OdDbModelerRecord record;
                OdDbObjectPtr b = back->getOdDbObjectId(OdDbHandle(handle)).openObject();
                ASSERT_FALSE(b.isNull());
                ASSERT_TRUE(odDbDecodeModelerRecord(*odDbKeptDataOf(b.get()), record));
                EXPECT_EQ(record.form, release >= OdDb::vAC27 ? 2u : 1u) << std::hex << handle;
            }
        }
        for (bool binary : {false, true}) {
            SCOPED_TRACE("DXF " + std::to_string(int(release)) + (binary ? " binary" : ""));
            std::string text;
            ASSERT_EQ(dxf::DxfWriteDatabase(dxf.get(), release, binary, text, message), eOk) << message;
            // From 2013 on SAB in the data store, nothing of it as text in the records.
            EXPECT_EQ(text.find("AcDbModelerGeometry") != std::string::npos &&
                          text.find("ACDSDATA") != std::string::npos,
                      release >= OdDb::vAC27);
            OdDbDatabasePtr again = OdDbDatabase::createObject();
            ASSERT_EQ(dxf::DxfReadDatabase(again.get(), text, message), eOk) << message;
            expectSource(again.get(), release);
            if (haveEzdxf && (release >= OdDb::vAC27 || modelerRelease(release) <= 20800)) {
                EXPECT_EQ(ezdxfSays(text, kEzdxfFacesAndEdges), counts + "audit errors 0\n");
            }
            // Kept as SAB, they go back into the older releases as their text (which ezdxf reads up to
            // 2004's): the logical values read from SAB take the words of their kind of record.
            if (release != OdDb::vAC32 || binary)
                continue;
            for (OdDb::DwgVersion older : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC24}) {
                SCOPED_TRACE("from SAB into DXF " + std::to_string(int(older)));
                std::string oldText;
                ASSERT_EQ(dxf::DxfWriteDatabase(again.get(), older, false, oldText, message), eOk) << message;
                OdDbDatabasePtr back = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(back.get(), oldText, message), eOk) << message;
                expectSource(back.get(), older);
                if (haveEzdxf && modelerRelease(older) <= 20800) {
                    EXPECT_EQ(ezdxfSays(oldText, kEzdxfFacesAndEdges), counts + "audit errors 0\n");
                }
            }
        }
    }
}

// A text in columns of a DXF of 2007 to 2013 (plain groups from 75 on, a 50 for each column's height)
// keeps its columns: saved as DXF of those releases it gives the same groups back, its rotation kept;
// saved as DWG 2018 and read back it has them as the record's column block, and ezdxf finds them in
// the DXF 2018 saved from there, with the text's place and heights.
TEST(DwgDatabaseWriter, ColumnsOfAnOlderDxfTextAreKept) {
    const std::string columns = "75\n2\n76\n2\n78\n0\n79\n0\n48\n13\n49\n1.5\n50\n5\n50\n4\n";
    const std::string data =
        "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2F\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n5\n20\n6\n30\n0\n"
        "40\n0.25\n41\n13\n46\n9\n71\n1\n1\na b c\n50\n30\n" + columns + "0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    ASSERT_EQ(dxf::DxfReadDatabase(db.get(), data, message), eOk) << message;
    const OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(0x2F));
    auto columnItems = [](const OdDbObjectId& text) {
        OdDbMTextPtr m = OdDbMText::cast(text.openObject().get());
        return m.isNull() ? std::deque<ListDwgFiler::Item>()
                          : customRowValues(m.get(), m->fieldDef(OdDbMText::kColumns), OdDb::vAC32);
    };
    const auto items = columnItems(id);
    expectTwoColumnsOfManualHeight(items);
    // The frame repeats the text's place and size.
    EXPECT_EQ(items[5].value, ListDwgFiler::Value(OdGePoint3d(5, 6, 0)));
    EXPECT_EQ(items[6].value, ListDwgFiler::Value(13.0));
    EXPECT_EQ(items[7].value, ListDwgFiler::Value(9.0));
    OdDbMTextPtr text = OdDbMText::cast(id.openObject().get());
    EXPECT_NEAR(text->rotation(), std::acos(-1.0) / 6, 1e-12);
    for (OdDb::DwgVersion release : {OdDb::vAC21, OdDb::vAC24, OdDb::vAC27}) {
        SCOPED_TRACE(int(release));
        std::string out;
        ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), release, false, out, message), eOk) << message;
        // The text's groups as "code=value", as the writer formats the values.
        std::istringstream lines(out);
        std::vector<std::string> pairs;
        bool inText = false;
        auto trim = [](std::string v) {
            v.erase(0, v.find_first_not_of(' '));
            while (!v.empty() && (v.back() == '\r' || v.back() == ' '))
                v.pop_back();
            return v;
        };
        for (std::string code, value; std::getline(lines, code) && std::getline(lines, value);) {
            const std::string pair = trim(code) + "=" + trim(value);
            if (trim(code) == "0") {
                if (inText)
                    break;
                inText = pair == "0=MTEXT";
            }
            if (inText)
                pairs.push_back(pair);
        }
        const auto at = std::find(pairs.begin(), pairs.end(), "75=2");
        ASSERT_NE(at, pairs.end());
        const std::vector<std::string> tail(at, pairs.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"75=2", "76=2", "78=0", "79=0", "48=13.0", "49=1.5", "50=5.0",
                                                   "50=4.0"}));
        OdDbDatabasePtr again = OdDbDatabase::createObject();
        ASSERT_EQ(dxf::DxfReadDatabase(again.get(), out, message), eOk) << message;
        EXPECT_TRUE(sameItems(columnItems(again->getOdDbObjectId(OdDbHandle(0x2F))), items));
        OdDbMTextPtr reread = OdDbMText::cast(again->getOdDbObjectId(OdDbHandle(0x2F)).openObject().get());
        ASSERT_FALSE(reread.isNull());
        EXPECT_NEAR(reread->rotation(), std::acos(-1.0) / 6, 1e-12);
    }
    OdDbDatabasePtr back;
    ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), OdDb::vAC32, back));
    EXPECT_TRUE(sameItems(columnItems(back->getOdDbObjectId(OdDbHandle(0x2F))), items))
        << itemsText(columnItems(back->getOdDbObjectId(OdDbHandle(0x2F))));
    std::string out;
    ASSERT_EQ(dxf::DxfWriteDatabase(back.get(), OdDb::vAC32, false, out, message), eOk) << message;
    const std::string seen = ezdxfSays(
        out,
        "for m in doc.modelspace().query('MTEXT'):\n"
        "    c = m.columns\n"
        "    print(m.dxf.handle, m.dxf.insert.x, m.dxf.insert.y, c.column_type, c.count, c.width, c.gutter_width, "
        "list(c.heights))\n");
    if (seen.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(seen, "2F 5.0 6.0 2 2 13.0 1.5 [5.0, 4.0]\n");
}


// How many records of each proxy kind DXF text holds.
std::map<std::string, size_t> proxyRecords(const std::string& text) {
    std::map<std::string, size_t> out;
    std::istringstream in(text);
    bool code0 = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (code0 && (line == "ACAD_PROXY_OBJECT" || line == "ACAD_PROXY_ENTITY"))
            ++out[line];
        code0 = line == "  0";
    }
    return out;
}

// The DWG data kept of `b` is `a`'s: to the bit, or (`exact` false) the same fields and references.
void expectSameData(const OdDbObject* a, const OdDbObject* b, bool exact) {
    const OdDbProxyData& ka = *odDbKeptDataOf(a);
    const OdDbProxyData& kb = *odDbKeptDataOf(b);
    if (exact) {
        EXPECT_TRUE(test::sameRecord(ka, kb));
        return;
    }
    std::vector<DwgKeptValue> fa, fb;
    ASSERT_TRUE(dwgDecodeKeptFields(a, ka, fa));
    ASSERT_TRUE(dwgDecodeKeptFields(b, kb, fb));
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i)
        EXPECT_TRUE(test::sameKeptValue(fa[i], fb[i])) << "field " << i;
    OdDbProxyData refs = ka;
    refs.dwgData = kb.dwgData;
    refs.dwgDataBits = kb.dwgDataBits;
    EXPECT_TRUE(test::sameRecord(refs, kb));
}

// The R13 and R14 DXF twins carry the objects of classes DXF had no groups for yet as records of the
// file's release DWG data (zombies in R13), naming no release or format: read, each is the DWG twin's
// object of its handle, its class and record to the bit. Saved as DXF 2000 and 2018 they go as the DWG
// twin's do (translated, not as proxies) and ezdxf audits the files clean; saved as DWG R14 and 2018 they
// read back as the DWG twin's objects saved so. The R14 file gives texts without the end zero its DWG gives them, so there
// the data is compared by its fields.
TEST(DwgDatabaseWriter, OldDxfZombiesReadAsTheirDwgRecords) {
    for (auto [name, release] : {std::pair{"example_r13", OdDb::vAC12}, {"example_r14", OdDb::vAC14}}) {
        SCOPED_TRACE(name);
        const std::string base = test::drawingsDir() + "/" + name;
        std::vector<uint8_t> dxfBytes;
        OdDbDatabasePtr dwg = test::readDwg(base + ".dwg");
        if (dwg.isNull() || !test::loadFile(base + ".dxf", dxfBytes))
            GTEST_SKIP() << base << " not found";
        const std::string source(dxfBytes.begin(), dxfBytes.end());
        OdDbDatabasePtr dxf = OdDbDatabase::createObject();
        std::string message;
        ASSERT_EQ(dxf::DxfReadDatabase(dxf.get(), source, message), eOk) << message;

        size_t taken = 0, left = 0, leftModelled = 0;
        dxf->forEachObject([&](const OdDbObjectId& id) {
            OdDbObjectPtr b = id.openObject();
            const OdDbProxyData* kb = b.isNull() ? nullptr : odDbKeptDataOf(b.get());
            if (!kb)
                return;
            OdDbObjectPtr a = dwg->getOdDbObjectId(id.getHandle()).openObject();
            const OdDbProxyData* ka = a.isNull() ? nullptr : odDbKeptDataOf(a.get());
            SCOPED_TRACE(OdDbHandle(id.getHandle()).ascii().toUtf8() + " " + kb->originalDxfName.toUtf8());
            // What stays as the record's groups is what the DWG twin does not keep as that record: an
            // XRECORD (which we model, and which the DWG may not hold at all), or a proxy of the source
            // whose data begins with its ids.
            const OdResBuf* first = kb->dxfGroups.get();
            if (first && first->restype() == 100 &&
                (first->getString() == L"AcDbZombieObject" || first->getString() == L"AcDbProxyObject" ||
                 first->getString() == L"AcDbProxyEntity")) {
                if (ka) {
                    EXPECT_EQ(ka->originalDxfName, L"ACAD_PROXY_OBJECT");
                } else {
                    ++leftModelled;
                }
                ++left;
                return;
            }
            if (kb->dwgVersion == OdDb::kDHL_Unknown)
                return;
            ASSERT_NE(ka, nullptr);
            EXPECT_EQ(a->isA()->name(), b->isA()->name());
            EXPECT_EQ(ka->originalDxfName, kb->originalDxfName);
            EXPECT_EQ(kb->dwgVersion, release);
            expectSameData(a.get(), b.get(), release == OdDb::vAC12);
            ++taken;
        });
        // Every record of DWG data the file holds was taken.
        size_t inSource = 0;
        for (const auto& [kind, count] : proxyRecords(source))
            inSource += count;
        EXPECT_GT(taken, 0u);
        EXPECT_EQ(taken + left, inSource);

        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC15, OdDb::vAC32}) {
            SCOPED_TRACE("DXF " + std::to_string(int(dxfRelease)));
            std::string fromDwg, fromDxf;
            ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), dxfRelease, false, fromDwg, message), eOk) << message;
            ASSERT_EQ(dxf::DxfWriteDatabase(dxf.get(), dxfRelease, false, fromDxf, message), eOk) << message;
            // Only the XRECORDs left as their records go as proxies where the DWG twin's objects do not.
            size_t proxiesFromDxf = 0, proxiesFromDwg = 0;
            for (const auto& [kind, count] : proxyRecords(fromDxf))
                proxiesFromDxf += count;
            for (const auto& [kind, count] : proxyRecords(fromDwg))
                proxiesFromDwg += count;
            EXPECT_EQ(proxiesFromDxf, proxiesFromDwg + leftModelled);
            const std::string seen = ezdxfSays(fromDxf, "print('errors', len(doc.audit().errors))\n");
            if (!seen.empty()) {
                EXPECT_EQ(seen, "errors 0\n");
            }
        }

        for (OdDb::DwgVersion dwgRelease : {OdDb::vAC14, OdDb::vAC32}) {
            SCOPED_TRACE("DWG " + std::to_string(int(dwgRelease)));
            OdDbDatabasePtr backDwg, backDxf;
            ASSERT_TRUE(test::writeAndReadBackDwg(dwg.get(), dwgRelease, backDwg));
            ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), dwgRelease, backDxf));
            dxf->forEachObject([&](const OdDbObjectId& id) {
                const OdDbProxyData* kept = odDbKeptDataOf(id.openObject().get());
                if (!kept || kept->dwgVersion == OdDb::kDHL_Unknown)
                    return;
                SCOPED_TRACE(OdDbHandle(id.getHandle()).ascii().toUtf8());
                OdDbObjectPtr a = backDwg->getOdDbObjectId(id.getHandle()).openObject();
                OdDbObjectPtr b = backDxf->getOdDbObjectId(id.getHandle()).openObject();
                ASSERT_TRUE(!a.isNull() && !b.isNull());
                EXPECT_STREQ(a->isA()->name(), b->isA()->name());
                ASSERT_EQ(odDbKeptDataOf(a.get()) == nullptr, odDbKeptDataOf(b.get()) == nullptr);
                if (odDbKeptDataOf(a.get()))
                    expectSameData(a.get(), b.get(), release == OdDb::vAC12);
            });
        }
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
