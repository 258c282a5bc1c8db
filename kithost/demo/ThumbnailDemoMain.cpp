// A small window for trying the thumbnail manager as a person would on an X display: one row per
// drawing of a folder with its thumbnail (160 x 120) and a remove button. Real worker processes make
// the pictures; the record store lives in the given data folder, so a second run finds them again.
//
//   thumbnail_demo <drawings folder> <data folder> <program>
//
// Prints "ready workers=<n>" once every row has its answer, "removed <row>" after a remove button
// has been pressed and the window redrawn. Row r starts at y = 10 + 130 r; its picture is at x = 10,
// its button spans x 200..280, y +45..+75.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CadFileMge.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/Display.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"

namespace {

constexpr int kThumbW = 160;
constexpr int kThumbH = 120;
constexpr int kRowH = 130;

struct TRow {
    std::wstring path;
    std::wstring name;
    bool answered = false;
    std::shared_ptr<CQZGpBitmap> bitmap;
};

std::vector<TRow> g_rows;
CThumnailImageMge* g_manager = nullptr;
HWND g_window = nullptr;
bool g_ready = false;

void CheckReady() {
    if (!g_ready && std::all_of(g_rows.begin(), g_rows.end(), [](const TRow& r) { return r.answered; })) {
        g_ready = true;
        InvalidateRect(g_window, nullptr, TRUE);
        UpdateWindow(g_window);
        std::printf("ready workers=%d\n", g_manager->WorkersStarted());
        std::fflush(stdout);
    }
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &client, white);
        DeleteObject(white);
        HBRUSH button = CreateSolidBrush(RGB(200, 60, 60));
        Gdiplus::Graphics graphics(dc);
        for (size_t i = 0; i < g_rows.size(); ++i) {
            const int top = 10 + kRowH * static_cast<int>(i);
            if (g_rows[i].bitmap && g_rows[i].bitmap->GetBitmap()) {
                graphics.DrawImage(g_rows[i].bitmap->GetBitmap(), 10, top, kThumbW, kThumbH);
            }
            RECT b{200, top + 45, 280, top + 75};
            FillRect(dc, &b, button);
            TextOutW(dc, 300, top + 50, g_rows[i].name.c_str(), static_cast<int>(g_rows[i].name.size()));
        }
        DeleteObject(button);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        for (size_t i = 0; i < g_rows.size(); ++i) {
            const int top = 10 + kRowH * static_cast<int>(i);
            if (x >= 200 && x < 280 && y >= top + 45 && y < top + 75) {
                g_manager->RemoveThumbnails(g_rows[i].path);
                g_rows[i].bitmap.reset();
                InvalidateRect(hwnd, nullptr, TRUE);
                UpdateWindow(hwnd);
                std::printf("removed %zu\n", i);
                std::fflush(stdout);
            }
        }
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <drawings> <data folder> <program>\n", argv[0]);
        return 2;
    }
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<std::filesystem::path> drawings;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            drawings.push_back(e.path());
        }
    }
    std::sort(drawings.begin(), drawings.end());
    for (const auto& d : drawings) {
        g_rows.push_back(TRow{Utf8ToWide(d.string()), Utf8ToWide(d.filename().string()), false, nullptr});
    }
    const std::filesystem::path data = argv[2];
    std::filesystem::create_directories(data / "ThumImg");
    TCadFileMgeSetup storeSetup;
    storeSetup.dbFolder = Utf8ToWide((data / "DB").string());
    CCadFileMge store(storeSetup);
    TThumbnailMgeSetup setup;
    setup.store = &store;
    setup.folder = Utf8ToWide((data / "ThumImg").string()) + L"/";
    setup.program = Utf8ToWide(argv[3]);
    CThumnailImageMge manager(setup);
    g_manager = &manager;

    if (!CreateUIAsyncWindow()) {
        return 1;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = L"NpThumbnailDemo";
    RegisterClassExW(&wc);
    const int height = 20 + kRowH * static_cast<int>(g_rows.size());
    g_window = CreateWindowExW(0, L"NpThumbnailDemo", L"Thumbnails", WS_POPUP | WS_VISIBLE, 0, 0, 560, height,
                               nullptr, nullptr, nullptr, nullptr);
    if (!g_window) {
        return 1;
    }
    manager.Start();
    // The list asks from the last row to the first, so the first picture comes first.
    for (size_t i = g_rows.size(); i-- > 0;) {
        manager.RequestThumbnail(g_rows[i].path, kThumbW, kThumbH,
                                 [i](std::shared_ptr<CQZGpBitmap> bitmap) {
                                     g_rows[i].bitmap = std::move(bitmap);
                                     g_rows[i].answered = true;
                                     InvalidateRect(g_window, nullptr, TRUE);
                                     CheckReady();
                                 },
                                 &g_rows[i]);
    }
    CheckReady();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    manager.Stop();
    return 0;
}
