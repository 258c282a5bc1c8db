#include "kithost/ThumImgProject.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/MessageLoop.h"
#include "app/PathHelpers.h"
#include "app/ProjectBase.h"
#include "app/QZImageData.h"
#include "app/StringHelpers.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/StringFormat.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"

namespace {

namespace fs = std::filesystem;

// The largest picture a request may ask for, the same bounds the image decoder puts on its input.
constexpr int kMinThumbSide = 5;
constexpr int kMaxThumbSide = 16384;
constexpr std::int64_t kMaxThumbPixels = std::int64_t{1} << 27;
// The largest drawing a thumbnail is made of; a bigger one would keep the worker busy for minutes.
constexpr std::uintmax_t kMaxDrawingBytes = std::uintmax_t{1} << 30;

// Whole decimal numbers only; anything else (signs, letters) is 0, which the size check refuses as too
// small. A number past the int range is the largest int, so that the check calls it over the limit.
int ParseSize(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    if (text.size() - first > 10) {
        return std::numeric_limits<int>::max();
    }
    const long long value = first == text.size() ? 0 : std::stoll(text.substr(first));
    return int(std::min<long long>(value, std::numeric_limits<int>::max()));
}

// The manager only sees the flag; a person running the worker by hand sees this line.
void ReportFailure(const std::wstring& text) {
    LogDebug(L"Thum image project:%s", text.c_str());
    std::fprintf(stderr, "ThumImg: %s\n", WideToUtf8(text).c_str());
    std::fflush(stderr);
}

// Why the request must not run, or empty when it may. Nothing is opened here: the drawing must be a
// regular file (a pipe or a device would never end), and the picture path must be new or an ordinary
// file that is not the drawing itself, since only such a file is ours to replace.
std::wstring CheckRequest(const std::wstring& drawing, const std::wstring& output, int width, int height) {
    if (drawing.find(L'\0') != std::wstring::npos) {
        return L"the drawing path holds a NUL character";
    }
    if (output.empty() || output.find(L'\0') != std::wstring::npos) {
        return L"no usable picture path (--img)";
    }
    if (width < kMinThumbSide || height < kMinThumbSide) {
        return np::FormatWide(L"picture size %dx%d is below %d per side", width, height, kMinThumbSide);
    }
    if (width > kMaxThumbSide || height > kMaxThumbSide ||
        std::int64_t{width} * height > kMaxThumbPixels) {
        return np::FormatWide(L"picture size %dx%d is over the limit of %d per side and %lld pixels", width,
                              height, kMaxThumbSide, static_cast<long long>(kMaxThumbPixels));
    }
    std::error_code error;
    const fs::path input = np::ResolvePath(drawing);
    const fs::file_status inputStatus = fs::status(input, error);
    if (!fs::exists(inputStatus)) {
        return L"drawing not found: " + drawing;
    }
    if (!fs::is_regular_file(inputStatus)) {
        return L"drawing is not a regular file: " + drawing;
    }
    const std::uintmax_t size = fs::file_size(input, error);
    if (error || size > kMaxDrawingBytes) {
        return np::FormatWide(L"drawing of %llu bytes is over the limit of %llu bytes: %s",
                              static_cast<unsigned long long>(error ? 0 : size),
                              static_cast<unsigned long long>(kMaxDrawingBytes), drawing.c_str());
    }
    const fs::path target = np::ResolvePath(output);
    const fs::file_status targetStatus = fs::symlink_status(target, error);
    if (fs::exists(targetStatus)) {
        if (!fs::is_regular_file(targetStatus)) {
            return L"picture path is not a regular file: " + output;
        }
        if (fs::equivalent(input, target, error) || error) {
            return L"picture path is the drawing itself: " + output;
        }
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(folder, error)) {
        return L"picture folder not found: " + output;
    }
    return {};
}

}  // namespace

namespace {

// Whether the picture is one the worker can save: 24-bit or 32-bit rows of its width.
bool Savable(const CQZImageData& image) {
    const int bytes = image.Kind() == CQZImageData::kBgra32 ? 4 : image.Kind() == CQZImageData::kBgr24 ? 3 : 0;
    return bytes && image.Width() > 0 && image.Height() > 0 &&
           image.ScanlineSize() >= std::uint32_t(image.Width()) * std::uint32_t(bytes);
}

// The picture as a PNG file, compressed at the fast level: the default level took a tenth of the
// worker's whole run for a thumbnail. 24-bit pictures are saved without alpha, as before.
bool SaveThumbnailPng(const CQZImageData& image, const fs::path& path) {
    const int w = image.Width(), h = image.Height();
    const bool alpha = image.Kind() == CQZImageData::kBgra32;
    const std::size_t step = alpha ? 4 : 3;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.Row(y);
        std::uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x, row += step)
            out[x] = (std::uint32_t(alpha ? row[3] : 255) << 24) | (std::uint32_t(row[2]) << 16) |
                     (std::uint32_t(row[1]) << 8) | row[0];
    }
    std::vector<std::uint8_t> png;
    if (!np::gdi::EncodePng(pixels.data(), w, h, w, alpha, png, true))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

void MakeThumnailImage(const std::wstring& drawing, const std::wstring& output, int width, int height,
                       volatile std::int64_t* result) {
    OdSmartPtr<CQZDbHostAppServices> services;
    OdDbDatabasePtr db;
    try {
        services = CQZDbHostAppServices::CreateObject();
        // The resolved path as a wide path (bytes of a name that is not UTF-8 stay escaped for the kit);
        // a drawing the recovering read opens gets its picture, blank when nothing of it is left.
        db = services->ReadOrRecoverFile(OdString(np::WidePath(np::ResolvePath(drawing))), true);
    } catch (const OdError& error) {
        ReportFailure(L"drawing cannot be read: " + std::wstring(error.description().c_str()));
    } catch (...) {
        ReportFailure(L"drawing cannot be read: unknown error");
    }
    if (!db) {
        return;
    }
    std::shared_ptr<CQZImageData> image = RenderDatabaseToImage(db.get(), width, height);
    if (!image || !Savable(*image)) {
        ReportFailure(L"drawing could not be drawn");
        return;
    }
    // Drawn beside the target and renamed over it only when complete: a failure leaves the old picture
    // (or no file) exactly as it was, and the rename never writes through whatever the name points at.
    const fs::path target = np::ResolvePath(output);
    const fs::path temporary =
        target.parent_path() / (target.filename().string() + "." + WideToUtf8(CreateGuidString()) + ".tmp");
    std::error_code error;
    if (!SaveThumbnailPng(*image, temporary)) {
        fs::remove(temporary, error);
        ReportFailure(L"picture could not be saved: " + output);
        return;
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        ReportFailure(L"picture could not replace the target: " + output);
        return;
    }
    // The flag says a picture was written: a failed save (full disk, missing folder) keeps it at 1.
    *result = 0;
}

void RunThumImgTask(const TProjectCmdLine& cmdLine) {
    if (cmdLine.inputFiles.empty()) {
        ReportFailure(L"no drawing named (--Data)");
        return;
    }
    const std::wstring& drawing = cmdLine.inputFiles.front();
    const std::wstring output = Utf8ToWide(cmdLine.GetOption("--img"));
    const std::wstring blockName = Utf8ToWide(cmdLine.GetOption("--rsn"));
    const int width = ParseSize(cmdLine.GetOption("--width"));
    const int height = ParseSize(cmdLine.GetOption("--height"));
    const std::wstring refusal = CheckRequest(drawing, output, width, height);
    if (!refusal.empty()) {
        ReportFailure(refusal);
        return;
    }
    std::int64_t localFlag = 1;
    volatile std::int64_t* flag = &localFlag;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    if (!blockName.empty()) {
        mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, blockName.c_str());
        if (!mapping) {
            LogDebug(L"Thum image project:open share buf fail[%s]", blockName.c_str());
        } else if (!(view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
            LogDebug(L"Thum image project:map view fail of share buf");
        } else {
            flag = static_cast<volatile std::int64_t*>(view);
            *flag = 1;
        }
    }
    MakeThumnailImage(drawing, output, width, height, flag);
    if (view) {
        UnmapViewOfFile(view);
    }
    if (mapping) {
        CloseHandle(mapping);
    }
}

int RunThumImgProject(const std::wstring& cmdLine) {
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CQZDbHostAppServices::rxInit();
    CQZDatabaseReactor::rxInit();
    CQZObjectRactor::rxInit();
    CCadFontMge::GetInstance().Init();

    CreateUIAsyncWindow();
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    PostUITask([parsed]() {
        if (parsed) {
            RunThumImgTask(*parsed);
        }
        PostQuitMessage(0);
    });
    CNpMessageLoop loop;
    const int result = loop.RunMessageLoop(true);
    ClearUIAsyncTasks(true);
    DestroyUIAsyncWindow();

    CQZDatabaseReactor::rxUninit();
    CQZObjectRactor::rxUninit();
    CQZDbHostAppServices::rxUninit();
    context->Uninitialize();
    return result;
}

void RegisterThumImgProject() {
    RegisterProjectRunner(
        L"ThumImg",
        [](CProjectBase&, const std::wstring& cmdLine, int) { return RunThumImgProject(cmdLine); },
        /*hasUI*/ false);
}
