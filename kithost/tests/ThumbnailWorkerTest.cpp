// The thumbnail worker started exactly as the thumbnail manager starts it: the program with the work
// mode's command line, a result block made by the test, and the PNG checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/PathHelpers.h"
#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "kithost/ThumImgProject.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/StringFormat.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/WinUser.h"

namespace fs = std::filesystem;

namespace {

fs::path DrawingsDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

std::vector<fs::path> SharedDrawings() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(DrawingsDir(), ec)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            out.push_back(entry.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The manager's result block: 8 bytes holding 1 until a worker reports its picture.
class CResultBlock {
public:
    CResultBlock() {
        m_name = np::FormatWide(L"%s_%s", kThumbResultBlockPrefix, CreateGuidString().c_str());
        m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, m_name.c_str());
        if (m_mapping) {
            m_view =
                static_cast<volatile std::int64_t*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 8));
        }
        if (m_view) {
            *m_view = 1;
        }
    }
    ~CResultBlock() {
        if (m_view) {
            UnmapViewOfFile(const_cast<std::int64_t*>(m_view));
        }
        if (m_mapping) {
            CloseHandle(m_mapping);
        }
    }
    bool Valid() const { return m_view != nullptr; }
    std::int64_t Flag() const { return *m_view; }
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    HANDLE m_mapping = nullptr;
    volatile std::int64_t* m_view = nullptr;
};

// The command line as the manager formats it, for the lean worker the manager starts or for the
// viewer's executable in the same work mode; returns the worker's exit code, or -1 when it did not run.
int RunWorker(const std::wstring& drawing, const std::wstring& png, int width, int height,
              const std::wstring& blockName, const char* programPath = NP_THUMB_WORKER_PATH) {
    const std::wstring program = Utf8ToWide(programPath);
    std::wstring line = np::FormatWide(L"\"%s\" %s%s=%s %s=\"%s\" %s=\"%s\" %s=%d %s=%d", program.c_str(),
                                       L"--WorkMode=start ", L"--Project", L"ThumImg", L"--Data",
                                       EncodeCmdLineData(drawing, L"", L"").c_str(), L"--img", png.c_str(),
                                       L"--width", width, L"--height", height);
    if (!blockName.empty()) {
        line += L" --rsn=" + blockName;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return -1;
    }
    // Generous: the manager itself waits five minutes.
    const DWORD wait = WaitForSingleObject(info.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return wait == WAIT_OBJECT_0 ? static_cast<int>(code) : -1;
}

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ink (pixels away from black) of a picture on a grid of cells.
struct TInk {
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    std::vector<char> cells;
    int Count() const { return static_cast<int>(std::count(cells.begin(), cells.end(), 1)); }
};

TInk InkOf(const fs::path& png, int cell) {
    TInk ink;
    Gdiplus::Bitmap bitmap(np::WidePath(png.string()).c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) {
        return ink;
    }
    ink.width = static_cast<int>(bitmap.GetWidth());
    ink.height = static_cast<int>(bitmap.GetHeight());
    ink.columns = (ink.width + cell - 1) / cell;
    ink.rows = (ink.height + cell - 1) / cell;
    ink.cells.assign(static_cast<size_t>(ink.columns * ink.rows), 0);
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            if (c.GetR() + c.GetG() + c.GetB() > 96) {
                ink.cells[static_cast<size_t>((y / cell) * ink.columns + x / cell)] = 1;
            }
        }
    }
    return ink;
}

// F-score of two ink grids of the same size; a cell matches when the other has ink within one cell.
double InkSimilarity(const TInk& a, const TInk& b) {
    auto near = [](const TInk& g, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < g.columns && ny < g.rows && g.cells[ny * g.columns + nx]) {
                    return true;
                }
            }
        }
        return false;
    };
    int aInk = 0, aHit = 0, bInk = 0, bHit = 0;
    for (int y = 0; y < a.rows; ++y) {
        for (int x = 0; x < a.columns; ++x) {
            if (a.cells[y * a.columns + x]) {
                ++aInk;
                aHit += near(b, x, y) ? 1 : 0;
            }
            if (b.cells[y * b.columns + x]) {
                ++bInk;
                bHit += near(a, x, y) ? 1 : 0;
            }
        }
    }
    if (aInk == 0 || bInk == 0) {
        return 0;
    }
    const double recall = double(aHit) / aInk, precision = double(bHit) / bInk;
    return 2 * recall * precision / (recall + precision);
}

class ThumbnailWorker : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / fs::path("kithost_thumb_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(m_dir);
        // Under the leak checker the worker inherits this: fontconfig keeps blocks of its configuration
        // without a pointer to them for the life of a process, which is the library's, not ours.
        const fs::path suppressions = m_dir / "lsan.supp";
        std::ofstream(suppressions) << "leak:libfontconfig.so\n";
        ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 0);
        // The debug log is not what these tests read: a debug marker beside the program (the run
        // command puts one there while it runs) must not add lines to the worker's standard error.
        ::setenv("NP_DEBUG_OUTPUT", "none", 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::wstring Wide(const fs::path& p) const { return np::WidePath(p.string()); }
    fs::path m_dir;
};

TEST_F(ThumbnailWorker, EveryDrawingBecomesAPictureWithTheReferenceInk) {
    const auto drawings = SharedDrawings();
    if (drawings.empty()) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    constexpr int kWidth = 320, kHeight = 240;
    // The reference pictures, drawn by an independent reader from each DXF (a DWG's twin is its DXF).
    std::map<std::string, fs::path> reference;
    const fs::path script = fs::path(NP_SOURCE_DIR) / "kit/render/tests/ezdxf_reference.py";
    std::string command =
        "/usr/bin/python3 -c 'import ezdxf, matplotlib' >/dev/null 2>&1 && /usr/bin/python3 '" +
        script.string() + "' " + std::to_string(kWidth) + " " + std::to_string(kHeight);
    for (const auto& d : drawings) {
        if (d.extension() == ".dxf") {
            reference[d.stem().string()] = m_dir / (d.stem().string() + "_ref.png");
            command += " '" + d.string() + "' '" + reference[d.stem().string()].string() + "'";
        }
    }
    const bool haveReference = std::system((command + " >/dev/null 2>&1").c_str()) == 0;

    for (const auto& drawing : drawings) {
        SCOPED_TRACE(drawing.filename().string());
        CResultBlock block;
        ASSERT_TRUE(block.Valid());
        const fs::path png = m_dir / (drawing.filename().string() + ".png");
        ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), kWidth, kHeight, block.Name()), 0);
        EXPECT_EQ(block.Flag(), 0);
        // The viewer's executable in the same work mode draws the very same picture.
        const fs::path viewerPng = m_dir / (drawing.filename().string() + ".viewer.png");
        ASSERT_EQ(RunWorker(Wide(drawing), Wide(viewerPng), kWidth, kHeight, L"", NP_PROGRAM_PATH), 0);
        EXPECT_TRUE(FileText(png) == FileText(viewerPng)) << "the lean worker's picture differs from the viewer's";
        const TInk ink = InkOf(png, 4);
        ASSERT_EQ(ink.width, kWidth);
        ASSERT_EQ(ink.height, kHeight);
        EXPECT_GT(ink.Count(), 20) << "the picture shows the drawing";
        const auto ref = reference.find(drawing.stem().string());
        if (haveReference && ref != reference.end() && fs::exists(ref->second)) {
            EXPECT_GT(InkSimilarity(ink, InkOf(ref->second, 4)), 0.6) << "ink where the reference has it";
        }
    }
    if (!haveReference) {
        GTEST_SKIP() << "python3 with ezdxf and matplotlib is needed for the reference pictures";
    }
}

// A worker per thumbnail: the shared libraries of the viewer's network, crypto, directory and archive
// services cost every start and draw nothing.
TEST(ThumbnailWorkerProgram, LinksNoLibraryOfTheViewersServices) {
    FILE* pipe = ::popen(("ldd '" + std::string(NP_THUMB_WORKER_PATH) + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        listing += buffer;
    }
    ASSERT_EQ(::pclose(pipe), 0) << "ldd could not list the worker";
    ASSERT_NE(listing.find("libcairo"), std::string::npos) << listing;
    for (const char* unwanted : {"libcurl", "libssl", "libcrypto", "libgssapi", "libkrb5", "libldap", "libsqlite3",
                                 "libarchive", "libunarr", "libxlsxwriter", "libfreexl"}) {
        EXPECT_EQ(listing.find(unwanted), std::string::npos) << unwanted << " in\n" << listing;
    }
}

struct TArgumentCase {
    const char* name;
    int width;
    int height;
    bool written;
};

TEST_F(ThumbnailWorker, SizesBelowFiveAreRefused) {
    const fs::path drawing = DrawingsDir() / "sample_2000.dxf";
    if (!fs::exists(drawing)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const TArgumentCase cases[] = {{"width 4", 4, 100, false},
                                   {"height 4", 100, 4, false},
                                   {"5 x 5", 5, 5, true},
                                   {"0 x 0", 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResultBlock block;
        const fs::path png = m_dir / (std::string(c.name) + ".png");
        ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), c.width, c.height, block.Name()), 0);
        EXPECT_EQ(fs::exists(png), c.written);
        EXPECT_EQ(block.Flag(), c.written ? 0 : 1);
        if (c.written) {
            const TInk ink = InkOf(png, 1);
            EXPECT_EQ(ink.width, c.width);
            EXPECT_EQ(ink.height, c.height);
        }
    }
}

TEST_F(ThumbnailWorker, DamagedDrawingLeavesFlagOneAndTheOldPictureAsItWas) {
    const fs::path damaged = m_dir / "damaged.dwg";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "AC1032" << std::string(200, '\x7f') << "not a drawing";
    }
    const fs::path png = m_dir / "old.png";
    {
        std::ofstream out(png, std::ios::binary);
        out << "a picture of an earlier request";
    }
    CResultBlock block;
    EXPECT_EQ(RunWorker(Wide(damaged), Wide(png), 64, 64, block.Name()), 0);
    EXPECT_EQ(block.Flag(), 1) << "the flag tells the manager there is no new picture";
    std::ifstream in(png, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a picture of an earlier request")
        << "a failed request replaces nothing";
}

// A drawing cut short (a copy broken off, a download stopped) opens in the viewer with what it still
// holds; its picture in the recent list shows that much too.
TEST_F(ThumbnailWorker, ADrawingCutShortGetsAPictureOfWhatItStillHolds) {
    std::ifstream whole(fs::path(NP_SOURCE_DIR) / "samples" / "office_plan.dxf", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(whole), {});
    const std::size_t entities = text.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    // Three quarters on, just after a group code, so that its value is missing.
    const std::size_t cut = text.find("\n 10\r\n", entities + (text.size() - entities) * 3 / 4);
    ASSERT_NE(cut, std::string::npos);
    const fs::path drawing = m_dir / "cut short.dxf";
    std::ofstream(drawing, std::ios::binary) << text.substr(0, cut + 6);
    const fs::path png = m_dir / "cut.png";
    CResultBlock block;
    ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 160, 120, block.Name()), 0);
    EXPECT_EQ(block.Flag(), 0) << "the recovering read took what the strict one refused";
    EXPECT_GT(InkOf(png, 4).Count(), 20) << "the picture shows the drawing's first part";
}

// Damaged DWG files (cut short, bytes changed in the middle) refused by the strict read get a picture
// of what the recovering read keeps of them. The damaged copies are made here from the shared drawings.
TEST_F(ThumbnailWorker, DamagedDwgCopiesGetAPictureOfWhatIsLeft) {
    struct TCase {
        const char* drawing;
        double keep;       // share of the file kept
        bool flipMiddle;   // change a run of bytes half way in
    };
    const TCase cases[] = {{"example_2018.dwg", 0.75, false},
                           {"example_2000.dwg", 0.50, false},
                           {"example_2010.dwg", 0.90, false},
                           {"example_2004.dwg", 1.0, true},
                           {"example_r14.dwg", 1.0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.drawing);
        std::ifstream whole(DrawingsDir() / c.drawing, std::ios::binary);
        if (!whole) {
            GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
        }
        std::string bytes(std::istreambuf_iterator<char>(whole), {});
        bytes.resize(static_cast<std::size_t>(bytes.size() * c.keep));
        if (c.flipMiddle) {
            for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) {
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
            }
        }
        const fs::path drawing = m_dir / (std::string("damaged ") + c.drawing);
        std::ofstream(drawing, std::ios::binary) << bytes;
        const fs::path png = m_dir / (std::string(c.drawing) + ".png");
        CResultBlock block;
        ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 160, 120, block.Name()), 0);
        EXPECT_EQ(block.Flag(), 0) << "the recovering read kept a drawing";
        ASSERT_TRUE(fs::exists(png));
        EXPECT_GT(InkOf(png, 4).Count(), 20) << "the picture shows what is left";
    }
}

// A damaged drawing the recovering read opens with nothing left in it (cut just after the start of its
// entities, or in its header) gets a picture like a sound empty drawing: blank, of the size asked for.
TEST_F(ThumbnailWorker, ADrawingRecoveredEmptyGetsABlankPicture) {
    std::ifstream whole(fs::path(NP_SOURCE_DIR) / "samples" / "office_plan.dxf", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(whole), {});
    const std::size_t entities = text.find("ENTITIES");
    const std::size_t header = text.find("$EXTMAX");
    ASSERT_NE(entities, std::string::npos);
    ASSERT_NE(header, std::string::npos);
    struct Case {
        const char* name;
        std::size_t cut;
    };
    for (const Case& c : {Case{"cut in entities.dxf", text.find("\n", entities) + 1},
                          Case{"cut in header.dxf", text.find("\n", header) + 1}}) {
        const fs::path drawing = m_dir / c.name;
        std::ofstream(drawing, std::ios::binary) << text.substr(0, c.cut) << " 10\r\n";
        const fs::path png = m_dir / (std::string(c.name) + ".png");
        CResultBlock block;
        ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 96, 64, block.Name()), 0) << c.name;
        EXPECT_EQ(block.Flag(), 0) << c.name << ": a picture was written";
        ASSERT_TRUE(fs::exists(png)) << c.name;
        const TInk ink = InkOf(png, 4);
        EXPECT_EQ(ink.width, 96) << c.name;
        EXPECT_EQ(ink.height, 64) << c.name;
        EXPECT_EQ(ink.Count(), 0) << c.name << ": nothing of the drawing is left to show";
    }
}

// The worker started from an argument list with its standard error read back; gives up (and ends
// the worker) after 30 s so that a worker stuck on an endless input fails the test instead of hanging.
struct TWorkerRun {
    bool ended = false;
    int code = -1;
    std::string errors;
};

TWorkerRun RunWorkerWithErrors(const std::string& data, const fs::path& png, const std::string& width,
                               const std::string& height, const std::wstring& blockName) {
    np::CChildProcess child;
    np::TChildOptions options;
    options.captureErrors = true;
    TWorkerRun run;
    if (!child.Start({NP_THUMB_WORKER_PATH, "--WorkMode=start", "--Project=ThumImg", "--Data=" + data,
                      "--img=" + png.string(), "--width=" + width, "--height=" + height,
                      "--rsn=" + WideToUtf8(blockName.c_str())},
                     options)) {
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    run.errors = child.ReadOutputUntil("\x01never printed\x01", 30000);
    // The end of the output comes a moment before the end of the process.
    while (!(run.ended = child.Ended()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!run.ended) {
        child.Signal(SIGKILL);
    }
    run.code = child.Wait().code;
    return run;
}

std::string EncodedData(const std::string& inputFileJson) {
    const std::string json = "{\"input_file\":\"" + inputFileJson + "\",\"launcher_id\":\"\",\"position_id\":\"\"}";
    return Base64EncodeA(json.data(), json.size());
}

// Every hostile request is refused before anything is read or replaced: the target keeps what it
// was, the flag stays 1, the exit code stays 0, and one line on standard error says why.
TEST_F(ThumbnailWorker, HostileRequestsAreRefusedAndNothingIsLost) {
    const fs::path source = DrawingsDir() / "sample_2000.dxf";
    if (!fs::exists(source)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const fs::path drawing = m_dir / "in.dxf";
    fs::copy_file(source, drawing, fs::copy_options::overwrite_existing);
    const std::string drawingText = FileText(drawing);
    const fs::path hardLink = m_dir / "in_twin.dxf";
    fs::create_hard_link(drawing, hardLink);
    const fs::path folderTarget = m_dir / "folder.png";
    fs::create_directories(folderTarget);
    std::ofstream(folderTarget / "inside.txt") << "kept";
    const fs::path fifo = m_dir / "pipe";
    ASSERT_EQ(std::system(("mkfifo '" + fifo.string() + "'").c_str()), 0);
    const fs::path png = m_dir / "out.png";
    // A drawing larger than the worker reads: sparse, so it costs no disk.
    const fs::path huge = m_dir / "huge.dwg";
    std::ofstream(huge, std::ios::binary) << "AC1018";
    fs::resize_file(huge, (std::uintmax_t{1} << 30) + 1);

    const std::string good = EncodedData(drawing.string());
    const struct {
        const char* name;
        std::string data;
        fs::path target;
        std::string width;
        std::string height;
    } cases[] = {
        {"target is the drawing", good, drawing, "64", "64"},
        {"target is a hard link of the drawing", good, hardLink, "64", "64"},
        {"target is a folder", good, folderTarget, "64", "64"},
        {"target is a pipe", good, fifo, "64", "64"},
        {"drawing is a pipe", EncodedData(fifo.string()), png, "64", "64"},
        {"drawing is an endless device", EncodedData("/dev/zero"), png, "64", "64"},
        {"drawing over 1 GiB", EncodedData(huge.string()), png, "64", "64"},
        {"NUL inside the drawing path", EncodedData(drawing.string() + "\\u0000.evil"), png, "64", "64"},
        {"width over 16384", good, png, "16385", "16"},
        {"height over 16384", good, png, "16", "16385"},
        {"more than 2^27 pixels", good, png, "16384", "8193"},
        {"width not a number", good, png, "99999999999999999999", "16"},
        {"missing drawing", EncodedData((m_dir / "absent.dwg").string()), png, "64", "64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResultBlock block;
        ASSERT_TRUE(block.Valid());
        const TWorkerRun run = RunWorkerWithErrors(c.data, c.target, c.width, c.height, block.Name());
        ASSERT_TRUE(run.ended) << "the worker must not hang";
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(block.Flag(), 1);
        EXPECT_NE(run.errors.find("ThumImg"), std::string::npos) << "a line on standard error: " << run.errors;
        EXPECT_TRUE(FileText(drawing) == drawingText) << "the drawing is untouched";
        EXPECT_TRUE(fs::is_directory(folderTarget / "") && fs::exists(folderTarget / "inside.txt"));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
        EXPECT_FALSE(fs::exists(png));
    }
    // The size is refused before a byte is read, with the limit in the line.
    CResultBlock block;
    const auto started = std::chrono::steady_clock::now();
    const TWorkerRun hugeRun = RunWorkerWithErrors(EncodedData(huge.string()), png, "64", "64", block.Name());
    EXPECT_NE(hugeRun.errors.find("over the limit of 1073741824 bytes"), std::string::npos) << hugeRun.errors;
    std::printf("a drawing over 1 GiB is refused after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    // A side past the range of an int is over the limit, not below it.
    for (const char* width : {"2147483647", "99999999999999999999"}) {
        SCOPED_TRACE(width);
        CResultBlock refused;
        const TWorkerRun run = RunWorkerWithErrors(good, png, width, "16", refused.Name());
        EXPECT_NE(run.errors.find("over the limit"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("below"), std::string::npos) << run.errors;
    }
    // Nothing half-written is left behind in the target's folder.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A drawing whose name is not UTF-8 (GBK bytes from a Windows archive) is found and drawn.
TEST_F(ThumbnailWorker, ADrawingNamedInGbkIsDrawn) {
    const fs::path source = DrawingsDir() / "sample_2000.dxf";
    if (!fs::exists(source)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const std::string named = m_dir.string() + "/\xCD\xBC\xD6\xBD.dxf";  // 图纸 in GBK
    fs::copy_file(source, named);
    const fs::path png = m_dir / "gbk.png";
    CResultBlock block;
    const TWorkerRun run = RunWorkerWithErrors(WideToUtf8(EncodeCmdLineData(np::WidePath(named), L"", L"")),
                                               png, "48", "32", block.Name());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(block.Flag(), 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(InkOf(png, 1).width, 48);
}

// A good request replaces the old picture in one step and leaves no temporary file beside it.
TEST_F(ThumbnailWorker, SuccessReplacesTheOldPictureAndLeavesNothingElse) {
    const fs::path source = DrawingsDir() / "sample_2000.dxf";
    if (!fs::exists(source)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const fs::path folder = m_dir / "replace";
    fs::create_directories(folder);
    const fs::path png = folder / "thumb.png";
    std::ofstream(png, std::ios::binary) << "old picture";
    CResultBlock block;
    const TWorkerRun run = RunWorkerWithErrors(EncodedData(source.string()), png, "48", "32", block.Name());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(block.Flag(), 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(InkOf(png, 1).width, 48);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"thumb.png"});
}

TEST_F(ThumbnailWorker, WritesWithoutResultBlockAndThroughBlanksAndChineseNames) {
    const fs::path source = DrawingsDir() / "example_2000.dwg";
    if (!fs::exists(source)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const fs::path folder = m_dir / "图纸 目录";
    fs::create_directories(folder);
    const fs::path drawing = folder / "样 图.dwg";
    fs::copy_file(source, drawing);
    const fs::path png = folder / "缩略 图.png";

    ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 120, 90, L""), 0);
    EXPECT_EQ(InkOf(png, 1).width, 120) << "no --rsn still writes the picture";

    CResultBlock block;
    ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 120, 90, block.Name()), 0);
    EXPECT_EQ(block.Flag(), 0);
    EXPECT_GT(InkOf(png, 4).Count(), 5);
}

TEST_F(ThumbnailWorker, MissingBlockStillWritesTheFile) {
    const fs::path drawing = DrawingsDir() / "sample_2000.dxf";
    if (!fs::exists(drawing)) {
        GTEST_SKIP() << "shared drawings not found at " << DrawingsDir().string();
    }
    const fs::path png = m_dir / "orphan.png";
    ASSERT_EQ(RunWorker(Wide(drawing), Wide(png), 40, 30, L"qz_thum_image_mge_sb_NO-SUCH-BLOCK"), 0);
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(ThumbnailWorker, MissingDrawingOrOutputWritesNothing) {
    const fs::path drawing = DrawingsDir() / "sample_2000.dxf";
    CResultBlock block;
    const fs::path png = m_dir / "none.png";
    EXPECT_EQ(RunWorker(Wide(m_dir / "absent.dwg"), Wide(png), 40, 30, block.Name()), 0);
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(block.Flag(), 1);
    EXPECT_EQ(RunWorker(Wide(drawing), L"", 40, 30, block.Name()), 0);
    EXPECT_EQ(block.Flag(), 1);
    if (fs::exists(drawing)) {
        // A picture that cannot be saved is no success.
        EXPECT_EQ(RunWorker(Wide(drawing), Wide(m_dir / "no such folder" / "a.png"), 40, 30, block.Name()),
                  0);
        EXPECT_EQ(block.Flag(), 1);
    }
}

}  // namespace
