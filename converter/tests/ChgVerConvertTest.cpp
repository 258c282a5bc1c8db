// The version change worker on real drawings: every entry of the version box read back by our reader
// with its release and the source's entities, the 2000 output listed by GDAL's ogrinfo like its source,
// "R12" refused by name with no file, the numbering in the source's own folder and a corrupt drawing.
#include <map>

#include "app/PathHelpers.h"
#include "converter/panels/CadChgVerThreader.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "converter/tests/ConverterTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/ChildProcess.h"

namespace np::converter::testing {
namespace {

// What a drawing and its converted copy are compared by. The "#" in "#layouts" keeps that entry
// apart from the class names, and ExpectSameEntities treats keys that start with it separately.
struct TCensus {
    OdDb::DwgVersion version = OdDb::kDHL_Unknown;
    std::map<std::string, int> entities;  // model-space entities by class, and "#layouts"
};

TCensus Census(const fs::path& path) {
    TCensus out;
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(path.string()));
    out.version = db->originalFileVersion();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        // An id whose object does not open is left out of the count, so a copy with such an entity
        // shows up as one entity short.
        if (OdDbObjectPtr e = id.openObject()) {
            ++out.entities[e->isA()->name().toUtf8()];
        }
    }
    out.entities["#layouts"] = static_cast<int>(db->countLayouts());
    return out;
}

// Every entity comes back: of its own class, or kept as a proxy where an older release has no record
// of that class.
void ExpectSameEntities(const std::map<std::string, int>& source, std::map<std::string, int> copy) {
    // Example: a source with 10 lines, 2 texts and 1 proxy becomes a copy with 10 lines and 3
    // proxies. Both totals are 13, toProxies is 2, and 1 + 2 gives the 3 proxies expected at the
    // end.
    int total = 0, copyTotal = 0, toProxies = 0;
    for (const auto& [cls, n] : source) {
        if (cls[0] == '#') {
            EXPECT_EQ(n, copy[cls]) << cls;
            continue;
        }
        total += n;
        if (cls != "AcDbProxyEntity") {
            // The copy may have fewer of a class but not more. Indexing adds a class it lacks with
            // the count 0, which is why the map is taken by value; such entries do not change the
            // totals.
            EXPECT_LE(copy[cls], n) << cls;
            toProxies += n - copy[cls];
        }
    }
    for (const auto& [cls, n] : copy) {
        if (cls[0] != '#') {
            copyTotal += n;
        }
    }
    EXPECT_EQ(total, copyTotal) << "no entity is lost";
    const auto proxies = source.find("AcDbProxyEntity");
    EXPECT_EQ((proxies == source.end() ? 0 : proxies->second) + toProxies, copy["AcDbProxyEntity"]);
}

// Layers and the count of each entity type as GDAL's CAD driver lists a file; empty when it cannot open it.
std::map<std::string, int> OgrListing(const fs::path& path) {
    std::map<std::string, int> listing;
    np::TChildOptions options;
    options.captureErrors = true;
    const std::string text =
        np::RunProgram({"/usr/bin/timeout", "120", "/usr/bin/ogrinfo", "-ro", "-al", path.string()}, options).output;
    // Success is judged by this line of the text and not by the exit code. Without it the map
    // stays empty.
    if (text.find("using driver `CAD' successful") == std::string::npos) {
        return listing;
    }
    std::istringstream in(text);
    std::string line, layer;
    const std::string layerTag = "Layer name: ", typeTag = "  cadgeom_type (String) = ";
    while (std::getline(in, line)) {
        if (line.rfind(layerTag, 0) == 0) {
            layer = line.substr(layerTag.size());
            // Gives each layer an entry of its own, so a layer without entities still counts in
            // the comparison. The type lines that follow are booked under the layer name read
            // last.
            listing[layer + " #layer"] = 1;
        } else if (line.rfind(typeTag, 0) == 0) {
            ++listing[layer + " " + line.substr(typeTag.size())];
        }
    }
    return listing;
}

class ChgVerConvertTest : public ConverterTest {
protected:
    // Converts one file with the version change worker; the output path, empty on failure.
    std::wstring Convert(const fs::path& source, int code, const std::wstring& dstDir = L"") {
        // The callback sets out and done together under this lock on the worker's thread, so
        // whoever sees done as true also sees the finished path.
        std::mutex lock;
        std::wstring out;
        // A separate flag is needed because a failed conversion gives an empty path too, and out
        // alone could not tell failed from still running.
        bool done = false;
        auto t = std::make_shared<CCadChgVerThreader>(
            NextCvtThreaderId(), nullptr,
            [&](const TPCDocFileInfoPtr&, int, const std::wstring& path) {
                std::lock_guard<std::mutex> g(lock);
                out = path;
                done = true;
            },
            nullptr);
        auto file = std::make_shared<TPCDocFileInfo>();
        file->strFilePath = W(source);
        file->strFileName = W(source.filename());
        auto param = std::make_shared<TCadCvtOutputNormalParam>();
        param->strDstDir = dstDir;
        param->strExt = L"dwg";
        param->nVersion = code;
        t->AddTask(file, 0, param);
        t->Start();
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(lock);
            return done;
        }));
        t->Stop();
        return out;
    }
};

TEST_F(ChgVerConvertTest, EveryVersionOfTheBoxReadsBackWithItsReleaseAndTheSourcesEntities) {
    NEED_DRAWINGS();
    const struct {
        int code;
        OdDb::DwgVersion release;
        const char* tag;
    } releases[] = {{19, OdDb::vAC12, "AC1012"}, {21, OdDb::vAC14, "AC1014"}, {23, OdDb::vAC15, "AC1015"},
                    {25, OdDb::vAC18, "AC1018"}, {27, OdDb::vAC21, "AC1021"}, {29, OdDb::vAC24, "AC1024"},
                    {31, OdDb::vAC27, "AC1027"}, {33, OdDb::vAC32, "AC1032"}};
    // Each box entry but R12 has its release here, and the box holds nothing else.
    EXPECT_EQ(std::size(kDwgVersionEntries), std::size(releases) + 1);
    for (size_t i = 0; i < std::size(releases); ++i) {
        // Entry 0 is R12, so releases[i] belongs to entry i + 1: code 19 is checked against entry
        // 1. The table above has to keep the order of the version box.
        EXPECT_EQ(DwgVersionCodeOfText(kDwgVersionEntries[i + 1].text), releases[i].code);
    }
    EXPECT_EQ(DwgVersionCodeOfText(L"R2000"), 16) << "a text of no entry gives the first code";
    for (const char* source : {"example_2018.dwg", "example_r13.dwg", "example_r14.dxf", "sample_2000.dwg"}) {
        // Taken from the shared drawing once and compared with the outputs of all eight releases.
        const TCensus original = Census(DrawingsDir() / source);
        for (const auto& r : releases) {
            SCOPED_TRACE(std::string(source) + " as " + r.tag);
            // The four sources share one folder per release. Their names differ before the
            // extension, so no output needs a number.
            const fs::path out = m_dir / (std::string(r.tag));
            fs::create_directories(out);
            const std::wstring path = Convert(Copy(source, m_dir / "src" / source), r.code, W(out) + L"/");
            ASSERT_FALSE(path.empty());
            // A DWG file starts with its six-character version string. Reading the raw bytes
            // checks the release without the reader that Census depends on.
            EXPECT_EQ(Slurp(ToNativePath(path)).substr(0, 6), r.tag);
            const TCensus copy = Census(ToNativePath(path));
            EXPECT_EQ(copy.version, r.release);
            ExpectSameEntities(original.entities, copy.entities);
        }
    }
}

TEST_F(ChgVerConvertTest, Release2000OutputIsListedByOgrinfoLikeItsSource) {
    NEED_DRAWINGS();
    if (!fs::exists("/usr/bin/ogrinfo")) {
        GTEST_SKIP() << "ogrinfo (gdal-bin) missing: skipped";
    }
    // GDAL's CAD driver reads 2000 files only.
    for (const char* source : {"example_2000.dwg", "sample_2000.dwg"}) {
        SCOPED_TRACE(source);
        const std::map<std::string, int> expected = OgrListing(DrawingsDir() / source);
        // Two failed listings would both be empty and compare as equal, so the expected one must
        // hold something first.
        ASSERT_FALSE(expected.empty());
        // Code 23 writes the 2000 release, the same as the source, so ogrinfo can open both files.
        const std::wstring path = Convert(Copy(source, m_dir / source), 23);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(OgrListing(ToNativePath(path)), expected);
    }
}

TEST_F(ChgVerConvertTest, R12IsRefusedByNameAndWritesNothing) {
    NEED_DRAWINGS();
    const fs::path source = Copy("example_2000.dwg", m_dir / "x.dwg");
    // Starts as something other than empty, so the check below cannot pass unless Convert has
    // really returned an empty path.
    std::wstring path = L"?";
    const std::string log = DebugLinesOf(m_dir / "debug.log", [&] { path = Convert(source, 16); });
    EXPECT_EQ(path, L"");
    EXPECT_NE(log.find("Save cad file fail:R12 DWG is not written by this build"), std::string::npos) << log;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(m_dir)) {
        // Adds 1 for each regular file except the log, which is written to the same folder.
        files += e.is_regular_file() && e.path().filename() != "debug.log";
    }
    EXPECT_EQ(files, 1u) << "only the source is left";
}

TEST_F(ChgVerConvertTest, OwnFolderOutputsAreNumberedAndTheSourceIsUntouched) {
    NEED_DRAWINGS();
    const fs::path dxf = Copy("example_2000.dxf", m_dir / "x" / "x.dxf");
    EXPECT_EQ(Convert(dxf, 33), W(m_dir / "x" / "x.dwg"));
    // Each call uses a new worker, so the number comes from the x.dwg found in the folder and not
    // from anything a worker remembers.
    EXPECT_EQ(Convert(dxf, 33), W(m_dir / "x" / "x(1).dwg"));
    const fs::path dwg = Copy("example_2000.dwg", m_dir / "y" / "y.dwg");
    const std::string before = Slurp(dwg);
    // Here the source itself holds the name y.dwg, so the very first output is already numbered.
    EXPECT_EQ(Convert(dwg, 33), W(m_dir / "y" / "y(1).dwg"));
    EXPECT_EQ(Slurp(dwg), before);
    EXPECT_EQ(Census(m_dir / "y" / "y(1).dwg").version, OdDb::vAC32);
}

TEST_F(ChgVerConvertTest, ACorruptDrawingFailsWithNoFileLeft) {
    NEED_DRAWINGS();
    std::string bytes = Slurp(DrawingsDir() / "example_2018.dwg");
    // Keeps the first third of the file: the version string at the start is intact, but most of
    // the data it promises is gone.
    bytes.resize(bytes.size() / 3);
    fs::create_directories(m_dir / "c");
    WriteText(m_dir / "c" / "broken.dwg", bytes);
    EXPECT_EQ(Convert(m_dir / "c" / "broken.dwg", 33), L"");
    // The source holds broken.dwg, so this is the name the output would have claimed.
    EXPECT_FALSE(fs::exists(m_dir / "c" / "broken(1).dwg"));
    // Counting the folder also catches a leftover under some other name; the one entry is the
    // source.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "c"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace np::converter::testing
