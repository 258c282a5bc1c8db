#include "app/tests/ShellUiTest.h"

#include <filesystem>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win/Display.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace np::app::testing {

std::filesystem::path BuiltSkinFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path() / "Skin" / "NorvoPlanoraQev";
}

void ShellUiTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-appwin-test-XXXXXX").string();
    m_runtime = ::mkdtemp(pattern.data());
    ::setenv("NP_RUNTIME_DIR", m_runtime.c_str(), 1);
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    td::UseTestClock(true);
    td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    td::SetSystemDpi(96);
    *GetDpiScale() = TDpiScale{};
    const std::filesystem::path skin = BuiltSkinFolder();
    ASSERT_TRUE(std::filesystem::exists(skin.string() + ".skn") || std::filesystem::is_directory(skin))
        << "the built skin is missing at " << skin;
    GetSkinFileManager()->Source().Open(skin.wstring());
    ASSERT_TRUE(CreateUIAsyncWindow());
    m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
}

void ShellUiTest::SetScale(int percent) {
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
    // Pictures are cached per name; a new scale must load its own variants.
    GetSkinFileManager()->Source().Open(BuiltSkinFolder().wstring());
}

void ShellUiTest::TearDown() {
    ClearUIAsyncTasks(true);
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) {
        if (h != np::ui::test::UIAsyncWindow()) {
            DestroyWindow(h);
        }
    }
    ReleaseCapture();
    td::PumpUntilIdle();
    ClearUIAsyncTasks(true);
    if (m_loopAdded) {
        GetUiModule().RemoveMessageLoop();
    }
    *GetDpiScale() = TDpiScale{};
    std::error_code ec;
    std::filesystem::remove_all(m_runtime, ec);
}

CXWindow* WindowObject(HWND hwnd) {
    auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
    return base ? static_cast<CXWindow*>(base) : nullptr;
}

HWND FindShellWindow(const wchar_t* className) {
    HWND found = FindWindowW(className, nullptr);
    return found && IsWindowVisible(found) ? found : nullptr;
}

CXFrame* FindElement(HWND hwnd, const wchar_t* name) {
    CXWindow* window = WindowObject(hwnd);
    CXFrame* root = window ? window->GetRootFrame() : nullptr;
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

POINT ElementCentre(HWND hwnd, const wchar_t* name) {
    CXFrame* e = FindElement(hwnd, name);
    EXPECT_NE(e, nullptr) << "no element named " << std::string(name, name + wcslen(name));
    if (!e) {
        return POINT{-1, -1};
    }
    const RECT r = e->GetHostRect();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &p);
    return p;
}

POINT ElementCentreOf(HWND hwnd, CXFrame* element) {
    const RECT r = element ? element->GetHostRect() : RECT{};
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &p);
    return p;
}

void ClickElement(HWND hwnd, const wchar_t* name) {
    const POINT p = ElementCentre(hwnd, name);
    td::Click(p.x, p.y);
}

void PressAltF4(HWND hwnd) {
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    td::Key(VK_F4, {VK_MENU});
}

void RunInLoop(std::function<void()> fn) {
    PostUITask(std::move(fn));
}

namespace {

// Draws a premultiplied picture over out at (x, y).
void BlendOver(td::Image& out, const td::Image& picture, int x, int y) {
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            const int ox = x + px, oy = y + py;
            if (ox < 0 || oy < 0 || ox >= out.width || oy >= out.height) {
                continue;
            }
            const std::uint32_t src = picture.At(px, py);
            std::uint32_t& dst = out.pixels[static_cast<size_t>(oy) * out.width + ox];
            const std::uint32_t a = src >> 24;
            std::uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                mixed |= std::min<std::uint32_t>(255, s + d * (255 - a) / 255) << shift;
            }
            dst = mixed;
        }
    }
}

}  // namespace

td::Image CaptureWithShadow(HWND hwnd, int margin) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    td::Image out;
    out.width = r.right - r.left + 2 * margin;
    out.height = r.bottom - r.top + 2 * margin;
    // A calm backdrop, as the box would sit over the program's window.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0xFFEDEFF2u);
    std::vector<HWND> owned;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            auto* list = reinterpret_cast<std::vector<HWND>*>(lp);
            if (GetWindow(h, GW_OWNER) == list->front() && IsWindowVisible(h) &&
                (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED)) {
                list->push_back(h);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&(owned = {hwnd})));
    for (size_t i = 1; i < owned.size(); ++i) {
        RECT s{};
        GetWindowRect(owned[i], &s);
        BlendOver(out, td::CaptureWindow(owned[i]), s.left - r.left + margin, s.top - r.top + margin);
    }
    BlendOver(out, td::CaptureWindow(hwnd), margin, margin);
    return out;
}

namespace {

// Glyph edges differ a little between FreeType builds: the shell's pictures keep the allowance they
// were made with, a little wider than the controls' default.
constexpr np::ui::testing::GoldenTolerance kShellTolerance{64, 0.02, 2.5};

std::vector<std::uint32_t> Opaque(const td::Image& image) {
    std::vector<std::uint32_t> px(image.pixels.size());
    for (size_t i = 0; i < px.size(); ++i) {
        // Premultiplied pixels over white.
        const std::uint32_t p = image.pixels[i];
        const std::uint32_t a = p >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t c = (p >> shift) & 0xFF;
            out |= std::min<std::uint32_t>(255, c + (255 - a)) << shift;
        }
        px[i] = out;
    }
    return px;
}

}  // namespace

void ExpectMatchesGolden(const td::Image& image, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(NP_SOURCE_DIR) / "app" / "tests" / "golden" / (name + ".png");
    np::ui::testing::ExpectGoldenPicture(Opaque(image), image.width, image.height, golden, name,
                                         kShellTolerance);
}

}  // namespace np::app::testing
