#include "view/CursorManager.h"

#include "app/PathHelpers.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"

namespace {

std::wstring& ExePathOverride() {
    static std::wstring path;
    return path;
}

CCursorManager::FileLoader& Loader() {
    static CCursorManager::FileLoader loader;
    return loader;
}

CCursorManager::Destroyer& DestroyerFn() {
    static CCursorManager::Destroyer destroyer;
    return destroyer;
}

HCURSOR LoadCursorFile(const std::wstring& path) {
    if (!Loader()) {
        LogDebug(L"Cursors: no cursor file reader, %s is not loaded", path.c_str());
        return nullptr;
    }
    return Loader()(path);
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

void CCursorManager::SetCursorFileFunctions(FileLoader loader, Destroyer destroyer) {
    Loader() = std::move(loader);
    DestroyerFn() = std::move(destroyer);
}

std::wstring CCursorManager::CursorFolder(const std::wstring& mainExePath) {
    const std::size_t slash = mainExePath.find_last_of(L'\\');
    std::wstring folder = slash == std::wstring::npos ? mainExePath : mainExePath.substr(0, slash + 1);
    return folder + L"data\\";
}

void CCursorManager::LoadCursors() {
    if (loaded) {
        return;
    }
    loaded = 1;
    const std::wstring folder = CursorFolder(ExePathOverride().empty() ? GetMainExePath() : ExePathOverride());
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
        if (cursor && DestroyerFn()) {
            DestroyerFn()(cursor);
        }
    }
}
