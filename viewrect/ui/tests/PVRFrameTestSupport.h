#pragma once
// What the frame window's and the frame page's tests share: the headless desktop with a message loop,
// the generated sheets, outputs of every kind that draw a page per frame and write small files (a run
// may fail or be cancelled at a chosen frame), a manager whose recognition threads are counted, and
// clicks on the window's controls.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/UsageEvents.h"
#include "app/windows/FakeProgress.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellWindows.h"
#include "output/CadPrintGpBitmap.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowImpl.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/windows/UiModule.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectOutputs.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/PVRMainPage.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace np::viewrect::test {

namespace td = np::win::test;

// The outputs' fake, named by its kind, drawing each frame as a landscape A3 paper fitted to the asked
// size (the drawing area a grey whose shade tells the page); a print leaves no file behind.
class CPagedOutput : public CFakeFrameOutput {
public:
    CPagedOutput(std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring path, ViewRectOutputType type,
                 std::wstring folder)
        : CFakeFrameOutput(std::move(kernel), std::move(path), std::move(folder)), type(type) {}

    std::wstring GetOutputName() const override { return type == vr_print ? L"打印" : L"转换"; }
    VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width, int height) override {
        ++renders;
        renderedIds.push_back(frame->id);
        askedSizes.push_back(SIZE{width, height});
        if (failPreview) {
            return {};
        }
        int pw = width;
        int ph = width * 297 / 420;
        if (ph > height) {
            ph = height;
            pw = height * 420 / 297;
        }
        const int inset = 6;
        auto data = std::make_shared<CCadPrintBitmapData>(pw - 2 * inset, ph - 2 * inset);
        const unsigned char shade = static_cast<unsigned char>(80 + (GetCurIndex() * 37) % 150);
        for (std::size_t i = 0; i + 3 < data->buffer.size(); i += 4) {
            data->buffer[i] = shade;
            data->buffer[i + 1] = shade;
            data->buffer[i + 2] = shade;
            data->buffer[i + 3] = 255;
        }
        return std::make_shared<CCadPrintGpBitmap>(SIZE{pw, ph}, RECT{inset, inset, pw - inset, ph - inset},
                                                   POINT{inset, inset}, data);
    }
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override {
        ++runs;
        CFakeFrameOutput::Output(cancel, failed, files, std::move(progress));
        if (type == vr_print) {
            for (const std::wstring& f : *files) {
                std::error_code ec;
                std::filesystem::remove(f, ec);
            }
            files->clear();
        }
    }

    ViewRectOutputType type;
    std::vector<SIZE> askedSizes;
    int runs = 0;
};

// The usage events of this test process, as "action status text".
class CRecordedUsageEvents : public IUsageEventReporter {
public:
    static std::vector<std::wstring>& Events() {
        static std::vector<std::wstring> events;
        return events;
    }
    bool QueueEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        std::lock_guard<std::mutex> lock(Mutex());
        Events().push_back(action + L" " + status + L" " + text);
        return true;
    }
    bool SendEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        return QueueEvent(action, status, text);
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
};

class FrameWindowTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        SetScale(100);
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterShellWindows();
        RegisterViewRectWindows();
        // The reporter is made by the first report of the process and kept.
        SetUsageEventReporterFactory([] { return std::make_unique<CRecordedUsageEvents>(); });
        {
            std::lock_guard<std::mutex> lock(CRecordedUsageEvents::Mutex());
            CRecordedUsageEvents::Events().clear();
        }
        // The outputs of these tests: one of each kind per manager, kept to be looked at.
        for (ViewRectOutputType type : {vr_print, vr_topdf, vr_toimg}) {
            RegisterViewRectOutputMaker(type, [this, type](const TViewRectOutputSource& source) {
                std::shared_ptr<CPagedOutput> output;
                if (!refused.count(type)) {
                    output = std::make_shared<CPagedOutput>(source.kernel, source.drawingPath, type,
                                                            (m_dir / "out").wstring() + L"/");
                    made[type] = output;
                }
                return output;
            });
        }
        std::filesystem::create_directories(m_dir / "out");
        drawingPath = (m_dir / "plan.dwg").wstring();
        CFakeProgressThread::SetStepIntervalForTesting(1);
    }
    void TearDown() override {
        np::win::test::PumpUntilIdle();
        CFakeProgressThread::SetStepIntervalForTesting(100);
        RegisterViewRectOutputs();
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        UiThreadTest::TearDown();
    }
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    }
    // A manager over the sheets whose recognition threads are counted.
    std::shared_ptr<CViewRectManager> Manager(const TSheets& s) {
        auto manager = std::make_shared<CViewRectManager>(s.db, OdGsLayoutHelperPtr(), s.extents, drawingPath,
                                                          std::wstring(), std::wstring());
        CountSurveys(*manager);
        return manager;
    }
    void CountSurveys(CViewRectManager& manager) {
        std::atomic<int>* counter = &surveys;
        manager.SetThreadFactory([counter](std::function<void()> body) {
            ++*counter;
            return std::thread(std::move(body));
        });
    }
    // Waits for the recognition of the manager to end and its completion to reach the page.
    static bool WaitForRecognition(CPVRMainPage* page) {
        return td::PumpUntil(
            [page] {
                return page->Manager() && page->Manager()->GetDiscernState() != vrds_running &&
                       !page->DiscernContext();
            },
            60000);
    }
    // Waits for the deferred preview to be made (shown or failed).
    static bool WaitForPreview(CPVRMainPage* page) {
        return td::PumpUntil(
            [page] {
                return page->stMakePreviewHint && (!page->stMakePreviewHint->IsVisible() ||
                                                   page->stMakePreviewHint->GetText() != L"生成中...");
            },
            30000);
    }
    static POINT Centre(CXFrame* element) {
        const RECT r = element->GetHostRect();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(element->GetHost()->GetHwnd(), &p);
        return p;
    }
    // A click as the user makes it, handled before this returns. Two clicks in a row land a little
    // apart, as a person's do, so that they never make a double click.
    static void ClickOn(CXFrame* element) {
        ASSERT_NE(element, nullptr);
        static bool shifted = false;
        shifted = !shifted;
        const POINT p = Centre(element);
        td::Click(p.x + (shifted ? 4 : -4), p.y);
        td::PumpUntilIdle();
    }
    template <class T>
    static T* WindowOf(HWND hwnd) {
        auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
        return base ? dynamic_cast<T*>(static_cast<CXWindow*>(base)) : nullptr;
    }
    static std::wstring ClassOf(HWND hwnd) {
        wchar_t name[128] = {};
        ::GetClassNameW(hwnd, name, 128);
        return name;
    }
    // What the next shell box that ran looked like; it is closed at once unless it closes itself (the
    // progress window ends with its run).
    struct TBoxSeen {
        bool ran = false;
        std::wstring className;
        HWND owner = nullptr;
        HWND frame = nullptr;    // the frame window to look for while it runs
        bool frameGone = false;  // that window no longer existed
        bool openFile = false;
        std::wstring title;
        std::wstring text;
        std::wstring hint;
    };
    static std::wstring LabelText(CXFrame* root, const wchar_t* name) {
        CXFrame* out = nullptr;
        if (!root || FAILED(root->FindChild(name, &out)) || !out) {
            return {};
        }
        XPtr<CXFrame> held;
        held.Attach(out);
        CXStatic* label = dynamic_cast<CXStatic*>(out);
        return label ? label->GetText() : std::wstring();
    }
    static void ProbeNextBox(TBoxSeen& seen, bool close = true) {
        CShellBox::OnNextModalRun([&seen, close](HWND hwnd) {
            seen.ran = true;
            seen.className = ClassOf(hwnd);
            seen.owner = ::GetWindow(hwnd, GW_OWNER);
            seen.frameGone = !seen.frame || !::IsWindow(seen.frame);
            // A progress window whose run ended at once may be gone already.
            CXWindow* window = ::IsWindow(hwnd) ? WindowOf<CXWindow>(hwnd) : nullptr;
            if (!window) {
                return;
            }
            CXFrame* root = window->GetRootFrame();
            seen.title = LabelText(root, L"stTitle");
            seen.text = LabelText(root, L"stText");
            seen.hint = LabelText(root, L"stHint");
            CXFrame* openFile = nullptr;
            if (root && SUCCEEDED(root->FindChild(L"btnOpenFile", &openFile)) && openFile) {
                seen.openFile = openFile->IsVisible();
                openFile->Release();
            }
            if (close) {
                window->ModalResult = kModalCancel;
                window->EndModal = 1;
            }
        });
    }
    // A probe no box took is taken by a message box of our own, so it answers nothing later.
    static void UseUpProbe(TBoxSeen& seen) {
        if (!seen.ran) {
            ShowNormalMsgBox(nullptr, L"提示", L"正文", 0);
        }
    }

    CPagedOutput* Made(ViewRectOutputType type) {
        auto it = made.find(type);
        return it == made.end() ? nullptr : it->second.get();
    }
    std::vector<std::filesystem::path> OutFiles() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir / "out")) {
            out.push_back(e.path());
        }
        return out;
    }

    CMessageLoop m_loop;
    bool m_loopAdded = false;
    std::wstring drawingPath;
    std::atomic<int> surveys{0};
    std::map<ViewRectOutputType, std::shared_ptr<CPagedOutput>> made;
    std::map<ViewRectOutputType, bool> refused;
};

}  // namespace np::viewrect::test
