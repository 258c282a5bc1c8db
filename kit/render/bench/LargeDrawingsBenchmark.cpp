// Large drawings side by side in one run: three generated drawings (1,000,000 lines + 100,000 texts;
// 200,000 polylines of 20 vertices; 50,000 references of a 50-entity block + 2,000 hatches), each
// written as DXF 2018 and DWG 2018 with our writers, then for each, interleaved run by run:
//   - our read of the DXF and of the DWG from the file on disk (`readFile`), freeing the database apart,
//     each in a process of its own so its peak memory is its own, with what stays resident after the
//     read (the database and what the read left) and, beside them, the same read of an empty drawing
//     (the fixed part of such a process: the program's code and libraries, the kit's start-up);
//   - ezdxf's `readfile` of the same DXF, timed inside its Python process, with its peak memory;
//   - our picture of the DXF at 1920 x 1080 to PNG, to PDF and to SVG (whole process: start-up, read,
//     drawing, writing), as the figures before were taken, and apart the drawing and writing after the read;
//   - our save of the drawing read from the DWG (`writeFile`, as the viewer saves: the write and the
//     check that the file reads back) as DWG 2000, 2004 and 2018 and as DXF 2018 ASCII and binary.
// Medians of the runs are printed beside the figures measured before (the "before" columns) and the
// targets. Not a test:
//   kit_large_drawings_benchmark [--runs N] [--scale F] [--folder DIR] [--keep] [--saves]
// --scale shrinks every entity count (0.1 gives a quick look); --keep leaves the generated files;
// --saves times only our reads and saves (no ezdxf, no pictures).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/runtime/OdError.h"
#include "kit/testdata/LargeDrawing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One of the process's memory figures in MB (VmHWM: the peak; VmRSS: now), as the kernel counts it.
double StatusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, n, key) == 0) {
            return std::atof(line.c_str() + n) / 1024.0;
        }
    }
    return -1;
}

double PeakMegabytes() {
    return StatusMegabytes("VmHWM:");
}

struct TDrawing {
    const char* name;
    const char* before;  // the figures measured before this benchmark existed
    OdLargeDrawingOptions options;
};

std::vector<TDrawing> Drawings(double scale) {
    auto scaled = [scale](int n) { return std::max(n > 0 ? 1 : 0, int(n * scale)); };
    OdLargeDrawingOptions lines;
    lines.lines = scaled(1000000);
    lines.texts = scaled(100000);
    OdLargeDrawingOptions polylines;
    polylines.lines = 0;
    polylines.texts = 0;
    polylines.polylines = scaled(200000);
    OdLargeDrawingOptions blocks;
    blocks.lines = 0;
    blocks.texts = 0;
    blocks.blockReferences = scaled(50000);
    blocks.blockEntities = 50;
    blocks.hatches = scaled(2000);
    blocks.hatchPattern = L"ANSI31";
    OdLargeDrawingOptions empty;
    empty.lines = 0;
    empty.texts = 0;
    return {{"empty", "", empty},
            {"lines", "read 4.0-5.1 s, PNG 3.7-4.1 s, PDF 24-27 s, peak 1650 MB (PNG) / 1950 MB (PDF)", lines},
            {"polylines", "read 1.9-2.3 s, PNG 3.2-3.4 s, PDF 27-28 s, peak 860 MB", polylines},
            {"blocks", "read 0.17-0.23 s, PNG 8.0-9.9 s, PDF 72-82 s, peak 890 MB", blocks}};
}

// ---- the child processes: each prints one line of "key=value" figures ----

int ChildGenerate(const TDrawing& d, const std::string& dxf, const std::string& dwg) {
    OdDbDatabasePtr db = odGenerateLargeDrawing(d.options);
    if (db->writeFile(OdString::fromUtf8(dxf), OdDb::kDxf, OdDb::vAC32) != eOk ||
        db->writeFile(OdString::fromUtf8(dwg), OdDb::kDwg, OdDb::vAC32) != eOk) {
        std::fprintf(stderr, "cannot write %s\n", d.name);
        return 1;
    }
    return 0;
}

int ChildRead(const std::string& path) {
    const Clock::time_point start = Clock::now();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path)) != eOk) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const double read = Since(start);
    const double peak = PeakMegabytes();
    const double after = StatusMegabytes("VmRSS:");
    const Clock::time_point freeing = Clock::now();
    db.release();
    const double freed = Since(freeing);
    std::printf("read=%f free=%f peak=%f after=%f left=%f\n", read, freed, peak, after, StatusMegabytes("VmRSS:"));
    return 0;
}

int ChildRender(const std::string& path, const std::string& out) {
    const Clock::time_point start = Clock::now();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path)) != eOk) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const double read = Since(start);
    const Clock::time_point drawing = Clock::now();
    // 1920 x 1080 pixels; the PDF page and the SVG picture have the same size at 96 pixels to the inch.
    const std::string ext = out.size() > 4 ? out.substr(out.size() - 4) : std::string();
    const OdResult res = ext == ".pdf"   ? odRenderDatabaseToPdf(db.get(), out, 1440, 810)
                         : ext == ".svg" ? odRenderDatabaseToSvg(db.get(), out, 1440, 810)
                                         : odRenderDatabaseToPng(db.get(), out, 1920, 1080);
    if (res != eOk) {
        std::fprintf(stderr, "cannot render %s\n", path.c_str());
        return 1;
    }
    std::printf("read=%f render=%f peak=%f\n", read, Since(drawing), PeakMegabytes());
    // As the command-line tools end once their picture is written: without freeing the drawing.
    odRenderEndProcess(0);
}

// The saves a person can choose, each timed from the same drawing read once.
struct TSave {
    const char* key;
    const char* label;
    OdDb::SaveType type;
    OdDb::DwgVersion version;
    const char* extension;
};

const TSave kSaves[] = {
    {"dwg2000", "save DWG 2000", OdDb::kDwg, OdDb::vAC15, ".2000.dwg"},
    {"dwg2004", "save DWG 2004", OdDb::kDwg, OdDb::vAC18, ".2004.dwg"},
    {"dwg2018", "save DWG 2018", OdDb::kDwg, OdDb::vAC32, ".2018.dwg"},
    {"dxf2018", "save DXF 2018 ASCII", OdDb::kDxf, OdDb::vAC32, ".2018.dxf"},
    {"dxb2018", "save DXF 2018 binary", OdDb::kDxb, OdDb::vAC32, ".2018.bin.dxf"},
};

// Reads `path`, then saves it in every kind of kSaves beside `out` (out + the kind's extension).
int ChildWrite(const std::string& path, const std::string& out) {
    const Clock::time_point start = Clock::now();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path)) != eOk) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::printf("read=%f", Since(start));
    for (const TSave& s : kSaves) {
        const Clock::time_point saving = Clock::now();
        if (db->writeFile(OdString::fromUtf8(out + s.extension), s.type, s.version) != eOk) {
            std::fprintf(stderr, "cannot save %s as %s\n", path.c_str(), s.label);
            return 1;
        }
        std::printf(" %s=%f", s.key, Since(saving));
    }
    std::printf(" peak=%f\n", PeakMegabytes());
    odRenderEndProcess(0);
}

// ---- the driver ----

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

struct TRun {
    std::map<std::string, double> values;
    double wall = 0;
    bool ok = false;
};

// Runs a command, timing the whole process and reading its "key=value" line.
TRun Run(const std::string& command) {
    TRun run;
    const Clock::time_point start = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    run.ok = ::pclose(pipe) == 0;
    run.wall = Since(start);
    std::istringstream words(output);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) {
            run.values[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
        }
    }
    return run;
}

const char* kEzdxf =
    "import resource, sys, time\n"
    "import ezdxf\n"
    "t = time.perf_counter()\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "r = time.perf_counter() - t\n"
    "print('read=%f entities=%d peak=%f' % (r, len(doc.modelspace()), "
    "resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0))\n";

double Median(std::vector<double> v) {
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct TFigures {
    std::map<std::string, std::vector<double>> samples;
    void Add(const std::string& key, const TRun& run, const std::string& value) {
        if (run.ok && run.values.count(value)) {
            samples[key].push_back(run.values.at(value));
        }
    }
    void AddWall(const std::string& key, const TRun& run) {
        if (run.ok) {
            samples[key].push_back(run.wall);
        }
    }
    double operator[](const std::string& key) const {
        auto it = samples.find(key);
        return it == samples.end() ? -1 : Median(it->second);
    }
};

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s < 0 ? "failed" : "%.2f s", s);
    return text;
}

std::string Megabytes(double mb) {
    char text[32];
    std::snprintf(text, sizeof text, mb < 0 ? "failed" : "%.0f MB", mb);
    return text;
}

std::string Verdict(bool met) {
    return met ? "met" : "NOT met";
}

int Driver(int runs, double scale, fs::path folder, bool keep, bool savesOnly, const std::string& self) {
    fs::create_directories(folder);
    std::printf("Large drawings, %d run(s), medians; entity counts x %.3g; files in %s\n\n", runs, scale,
                folder.c_str());
    TFigures empty;  // the reads of the empty drawing, taken first
    for (const TDrawing& d : Drawings(scale)) {
        const std::string dxf = (folder / (std::string(d.name) + ".dxf")).string();
        const std::string dwg = (folder / (std::string(d.name) + ".dwg")).string();
        const std::string png = (folder / (std::string(d.name) + ".png")).string();
        const std::string pdf = (folder / (std::string(d.name) + ".pdf")).string();
        const std::string svg = (folder / (std::string(d.name) + ".svg")).string();
        const TRun made = Run(Quote(self) + " --child generate " + d.name + " " + Quote(dxf) + " " + Quote(dwg) +
                              " --scale " + std::to_string(scale));
        if (!made.ok) {
            std::printf("%s: the drawing could not be generated\n", d.name);
            continue;
        }
        TFigures f;
        double ezdxfEntities = 0;
        for (int r = 0; r < runs; ++r) {
            // Ours and the peer's interleaved, so a busy moment of the machine falls on both.
            const TRun dxfRead = Run(Quote(self) + " --child read " + Quote(dxf));
            f.Add("dxf read", dxfRead, "read");
            f.Add("dxf free", dxfRead, "free");
            f.Add("dxf peak", dxfRead, "peak");
            f.Add("dxf after", dxfRead, "after");
            f.Add("dxf left", dxfRead, "left");
            f.AddWall("dxf process", dxfRead);
            const TRun dwgRead = Run(Quote(self) + " --child read " + Quote(dwg));
            f.Add("dwg read", dwgRead, "read");
            f.Add("dwg free", dwgRead, "free");
            f.Add("dwg peak", dwgRead, "peak");
            f.Add("dwg after", dwgRead, "after");
            f.Add("dwg left", dwgRead, "left");
            if (!d.before[0]) {
                continue;  // the empty drawing: its reads alone
            }
            const std::string saved = (folder / (std::string(d.name) + ".saved")).string();
            const TRun save = Run(Quote(self) + " --child write " + Quote(dwg) + " " + Quote(saved));
            for (const TSave& s : kSaves) {
                f.Add(s.key, save, s.key);
            }
            f.Add("save peak", save, "peak");
            for (const TSave& s : kSaves) {
                std::error_code ec;
                fs::remove(saved + s.extension, ec);
            }
            if (savesOnly) {
                continue;
            }
            const TRun ez = Run("/usr/bin/python3 -c " + Quote(kEzdxf) + " " + Quote(dxf));
            f.Add("ezdxf read", ez, "read");
            f.Add("ezdxf peak", ez, "peak");
            if (ez.ok) {
                ezdxfEntities = ez.values.at("entities");
            }
            const TRun toPng = Run(Quote(self) + " --child render " + Quote(dxf) + " " + Quote(png));
            f.AddWall("png", toPng);
            f.Add("png drawing", toPng, "render");
            f.Add("png peak", toPng, "peak");
            const TRun toPdf = Run(Quote(self) + " --child render " + Quote(dxf) + " " + Quote(pdf));
            f.AddWall("pdf", toPdf);
            f.Add("pdf drawing", toPdf, "render");
            f.Add("pdf peak", toPdf, "peak");
            const TRun toSvg = Run(Quote(self) + " --child render " + Quote(dxf) + " " + Quote(svg));
            f.AddWall("svg", toSvg);
            f.Add("svg drawing", toSvg, "render");
            f.Add("svg peak", toSvg, "peak");
        }
        std::error_code ec;
        if (!d.before[0]) {
            empty = f;
            for (const std::string& p : {dxf, dwg}) {
                fs::remove(p, ec);
            }
            continue;
        }
        std::printf("== %s: DXF %.0f MB, DWG %.0f MB, %.0f entities in model space (ezdxf)\n", d.name,
                    double(fs::file_size(dxf, ec)) / 1e6, double(fs::file_size(dwg, ec)) / 1e6, ezdxfEntities);
        std::printf("   before: %s\n", d.before);
        std::printf("   %-34s %12s %12s\n", "", "ours", "ezdxf");
        std::printf("   %-34s %12s %12s\n", "read DXF (readFile / readfile)", Seconds(f["dxf read"]).c_str(),
                    Seconds(f["ezdxf read"]).c_str());
        std::printf("   %-34s %12s\n", "  freeing the database", Seconds(f["dxf free"]).c_str());
        std::printf("   %-34s %12s\n", "  whole process (start-up, read)", Seconds(f["dxf process"]).c_str());
        std::printf("   %-34s %12s\n", "read DWG", Seconds(f["dwg read"]).c_str());
        std::printf("   %-34s %12s\n", "  freeing the database", Seconds(f["dwg free"]).c_str());
        std::printf("   %-34s %12s %12s\n", "peak memory after the DXF read", Megabytes(f["dxf peak"]).c_str(),
                    Megabytes(f["ezdxf peak"]).c_str());
        std::printf("   %-34s %12s\n", "  that of an empty drawing", Megabytes(empty["dxf peak"]).c_str());
        std::printf("   %-34s %12s\n", "peak memory after the DWG read", Megabytes(f["dwg peak"]).c_str());
        std::printf("   %-34s %12s\n", "  that of an empty drawing", Megabytes(empty["dwg peak"]).c_str());
        std::printf("   %-34s %12s\n", "resident after the DXF read", Megabytes(f["dxf after"]).c_str());
        std::printf("   %-34s %12s\n", "resident after the DWG read", Megabytes(f["dwg after"]).c_str());
        std::printf("   %-34s %12s\n", "resident once the DXF's is freed", Megabytes(f["dxf left"]).c_str());
        std::printf("   %-34s %12s\n", "resident once the DWG's is freed", Megabytes(f["dwg left"]).c_str());
        std::printf("   %-34s %12s  (peak %s)\n", "PNG 1920 x 1080, whole process", Seconds(f["png"]).c_str(),
                    Megabytes(f["png peak"]).c_str());
        std::printf("   %-34s %12s\n", "  drawing and writing, after read",
                    Seconds(f["png drawing"]).c_str());
        std::printf("   %-34s %12s  (peak %s)\n", "PDF 1920 x 1080, whole process", Seconds(f["pdf"]).c_str(),
                    Megabytes(f["pdf peak"]).c_str());
        std::printf("   %-34s %12s\n", "  drawing and writing, after read",
                    Seconds(f["pdf drawing"]).c_str());
        std::printf("   %-34s %12s  (peak %s)\n", "SVG 1920 x 1080, whole process", Seconds(f["svg"]).c_str(),
                    Megabytes(f["svg peak"]).c_str());
        std::printf("   %-34s %12s\n", "  drawing and writing, after read",
                    Seconds(f["svg drawing"]).c_str());
        for (const TSave& s : kSaves) {
            std::printf("   %-34s %12s\n", (std::string(s.label) + ", after read").c_str(), Seconds(f[s.key]).c_str());
        }
        std::printf("   %-34s %12s\n", "peak memory of the saves", Megabytes(f["save peak"]).c_str());
        const double peak = std::max({f["dxf peak"], f["png peak"], f["pdf peak"]});
        const double readPeak = std::max(f["dxf peak"], f["dwg peak"]);
        std::printf("   targets: reads < 1 s: %s; DWG read <= DXF read: %s; PNG < 1 s: %s; PDF < 3 s: %s; "
                    "read peaks <= ezdxf / 5: %s; peak < 400 MB and <= ezdxf / 5: %s\n\n",
                    Verdict(f["dxf read"] >= 0 && f["dxf read"] < 1 && f["dwg read"] >= 0 && f["dwg read"] < 1).c_str(),
                    Verdict(f["dwg read"] >= 0 && f["dwg read"] <= f["dxf read"]).c_str(),
                    Verdict(f["png"] >= 0 && f["png"] < 1).c_str(), Verdict(f["pdf"] >= 0 && f["pdf"] < 3).c_str(),
                    Verdict(f["dxf peak"] >= 0 && f["dwg peak"] >= 0 && f["ezdxf peak"] > 0 &&
                            readPeak <= f["ezdxf peak"] / 5)
                        .c_str(),
                    Verdict(peak >= 0 && peak < 400 && f["ezdxf peak"] > 0 && peak <= f["ezdxf peak"] / 5).c_str());
        std::fflush(stdout);
        if (!keep) {
            for (const std::string& p : {dxf, dwg, png, pdf, svg}) {
                fs::remove(p, ec);
            }
        }
    }
    if (!keep) {
        std::error_code ec;
        fs::remove(folder, ec);
    }
    return 0;
}

int Main(int argc, char** argv) {
    int runs = 3;
    double scale = 1;
    bool keep = false;
    bool savesOnly = false;
    fs::path folder;
    std::vector<std::string> child;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else if (a == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (a == "--keep") {
            keep = true;
        } else if (a == "--saves") {
            savesOnly = true;
        } else if (a == "--child") {
            for (++i; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) {
                child.push_back(argv[i]);
            }
            --i;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--scale F] [--folder DIR] [--keep] [--saves]\n", argv[0]);
            return 2;
        }
    }
    if (scale <= 0 || scale > 1) {
        std::fprintf(stderr, "--scale takes a fraction above 0 and at most 1\n");
        return 2;
    }
    if (child.empty()) {
        if (folder.empty()) {
            folder = fs::temp_directory_path() / ("np-large-drawings-" + std::to_string(Clock::now().time_since_epoch().count()));
        }
        return Driver(runs, scale, folder, keep, savesOnly, fs::canonical("/proc/self/exe").string());
    }
    odKitInitialize();
    if (child[0] == "generate" && child.size() == 4) {
        for (const TDrawing& d : Drawings(scale)) {
            if (child[1] == d.name) {
                return ChildGenerate(d, child[2], child[3]);
            }
        }
    } else if (child[0] == "read" && child.size() == 2) {
        return ChildRead(child[1]);
    } else if (child[0] == "render" && child.size() == 3) {
        return ChildRender(child[1], child[2]);
    } else if (child[0] == "write" && child.size() == 3) {
        return ChildWrite(child[1], child[2]);
    }
    std::fprintf(stderr, "unknown child work\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A kit error in a child is its failure, printed, never an abort.
    try {
        return Main(argc, argv);
    } catch (const OdError& e) {
        std::fprintf(stderr, "error: %s\n", e.description().toUtf8().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
