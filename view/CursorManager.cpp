/*
 * Loads the tools' cursors from files beside the program and destroys them again, with the loaded
 * flag making repeated calls of either harmless. The program path, the file loader and the
 * destroyer sit in function-local statics that tests can replace.
 */
#include "view/CursorManager.h"

#include "app/PathHelpers.h"
#include "platform/win/WinUser.h"

namespace {

std::wstring& ExePathOverride() {
    static std::wstring path;
    return path;
}

HCURSOR PlatformLoad(const std::wstring& path) {
    return ::LoadCursorFromFileW(path.c_str());
}

void PlatformDestroy(HCURSOR cursor) {
    ::DestroyCursor(cursor);
}

CCursorManager::FileLoader& Loader() {
    static CCursorManager::FileLoader loader = PlatformLoad;
    return loader;
}

CCursorManager::Destroyer& DestroyerFn() {
    static CCursorManager::Destroyer destroyer = PlatformDestroy;
    return destroyer;
}

HCURSOR LoadCursorFile(const std::wstring& path) {
    return Loader() ? Loader()(path) : nullptr;
}

}  // namespace

CCursorManager::~CCursorManager() {
    if (loaded) {
        ReleaseCursors();
    }
}

void CCursorManager::SetMainExePathForTest(const std::wstring& path) {
    ExePathOverride() = path;
}

// Change these while no cursors are loaded: ReleaseCursors destroys with the function set at that
// moment, which has to match the one that loaded them.
void CCursorManager::SetCursorFileFunctions(FileLoader loader, Destroyer destroyer) {
    Loader() = loader ? std::move(loader) : FileLoader(PlatformLoad);
    DestroyerFn() = destroyer ? std::move(destroyer) : Destroyer(PlatformDestroy);
}

// "C:\App\view.exe" gives "C:\App\data\".
std::wstring CCursorManager::CursorFolder(const std::wstring& mainExePath) {
    // The program's path may be written either way here; the folder ends at the last separator.
    const std::size_t slash = mainExePath.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? mainExePath : mainExePath.substr(0, slash + 1);
    return folder + L"data\\";
}

void CCursorManager::LoadCursors() {
    if (loaded) {
        return;
    }
    // Set before loading, so a file that fails leaves its cursor null and is not tried again until
    // after ReleaseCursors.
    loaded = 1;
    const std::wstring folder =
        CursorFolder(ExePathOverride().empty() ? GetMainExePath() : ExePathOverride());
    hand = LoadCursorFile(folder + L"hand.cur");
    hold = LoadCursorFile(folder + L"hold.cur");
    cross = LoadCursorFile(folder + L"cross.cur");
    move = ::LoadCursorW(nullptr, IDC_SIZEALL);
    zoomWindow = LoadCursorFile(folder + L"zoom_window.cur");
    select = LoadCursorFile(folder + L"sel.cur");
    pen = LoadCursorFile(folder + L"pen.cur");
}

void CCursorManager::ReleaseCursors() {
    if (!loaded) {
        return;
    }
    loaded = 0;
    // The size-all cursor is the system's, shared by everyone: never destroyed.
    for (HCURSOR cursor : {hand, hold, cross, zoomWindow, select, pen}) {
        // Null entries are cursors whose file did not load.
        if (cursor && DestroyerFn()) {
            DestroyerFn()(cursor);
        }
    }
}
