// A small window that shows one drawing through the drawing view, for trying the view by hand and in
// the end-to-end checks on the X11 display. The window is built from skin XML: a title bar and the
// view filling the rest. Keys: 0 the model layout, 1 to 9 the paper layouts in the view's order,
// E zooms the shown layout to its extents, G the background grid on or off, M black on white
// on or off, H a prompt in the hint bar, C the selection-mode chooser,
// Z the zoom-window tool, R the kit's own bitmap of the view as its viewport record now holds it
// (to --live-reference, numbered), Q quits. Each finished first render and
// each layout switch prints "rendered <layout> <width>x<height>" once the view has drawn.
//
//   view_demo <drawing> [--size W H] [--scale percent] [--hint text]
//   view_demo <drawing> --reference <layout> W H <out.png>     (the kit's own bitmap of that layout)
//   view_demo <drawing> --reference-extents <layout> W H <out.png>   (the same zoomed to its extents)
//   view_demo <drawing> --reference-mono <layout> W H <out.png>      (black on white, at its extents)
//   view_demo <drawing> --layers      (one line per layer: name, then "frozen"/"thawed" and "off"/"on")
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/GsModule.h"
#include "kit/render/RenderDatabase.h"
#include "app/PathHelpers.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/ODAContext.h"
#include "kithost/QZBackgroundGrip.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/CodePage.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/XWindow.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/CursorManager.h"
#include "view/SelectEntityHint.h"
#include "view/ViewOperateHint.h"
#include "view/tools/ViewToolClasses.h"

namespace {

constexpr int kTitleHeight = 32;

std::string Skin(int width, int height) {
    char head[256];
    std::snprintf(head, sizeof(head), R"(<Wnd Name="Main" Rect="0,0,%d,%d" Border="0,0,0,0">)", width,
                  height + kTitleHeight);
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?><Skin>)") + head + R"(
  <Children>
    <CXDockPanel Name="root">
      <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
      <Children>
        <CXDockPanel Name="titleBar" DockType="1" Rect="0,0,0,32">
          <Properties><Background><CXBrush Color="245,246,248"/></Background></Properties>
        </CXDockPanel>
        <CCadView Name="view" DockType="4" Gaps="0,0,0,0"/>
      </Children>
    </CXDockPanel>
  </Children>
</Wnd></Skin>)";
}

// A layout drawn by the kit into a bitmap the way the view's device draws it; monochrome: black on
// white through the kit's own colour policy, at the layout's extents.
bool WriteReference(OdDbDatabase* db, const std::wstring& layout, int width, int height, const char* out,
                    bool monochrome = false) {
    if (db->setCurrentLayout(OdString(layout)) != eOk) {
        std::fprintf(stderr, "no layout\n");
        return false;
    }
    OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"WinOpenGL.txv", false);
    OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
    OdGsDevicePtr device = gs ? gs->createBitmapDevice() : OdGsDevicePtr();
    auto* bitmap = dynamic_cast<OdGsBitmapDevice*>(device.get());
    if (!bitmap) {
        return false;
    }
    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db);
    device->setUserGiContext(context.get());
    device->onSize(OdGsDCRect(0, width, height, 0));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
    const ODCOLORREF background = monochrome ? 0xFFFFFF : 0;
    ODCOLORREF palette[256];
    std::copy(odcmAcadPalette(background), odcmAcadPalette(background) + 256, palette);
    palette[0] = background;
    device->setLogicalPalette(palette, 256);
    device->setBackgroundColor(background);
    context->setPaletteBackground(background);
    device->onSize(OdGsDCRect(0, width, height, 0));
    if (monochrome) {
        // Sized as the kit's offline renderer sizes its devices, so the extents come out alike.
        device->onSize(OdGsDCRect(0, width, 0, height));
        odGsSetProperty(device.get(), L"ColorPolicy", OdVariant(std::int32_t{1}));
        if (helper && helper->activeView()) {
            odGsZoomExtents(helper->activeView(), 1.02);
        }
    }
    device->update();
    return bitmap->writePng(out);
}

class CDemoWindow : public CXWindow {
public:
    CCadView* view = nullptr;
    std::string liveReference;
    int liveCount = 0;
    int width = 0;
    int height = 0;

    // The kit's bitmap of the drawing as its viewport record holds it now, and the world point under
    // the cursor, for checking the editor's view changes from outside.
    void WriteLiveReference() {
        std::vector<std::wstring> names;
        const int index = view->GetLayoutNames(names);
        const std::string out = liveReference + std::to_string(++liveCount) + ".png";
        const bool ok =
            index >= 0 && WriteReference(view->GetDatabase().get(), names[index], width, height, out.c_str());
        OdGePoint3d world;
        if (auto editor = view->GetEditor(); editor && editor->GetActiveView()) {
            const POINT c = view->GetCursorClientPos();
            world = DeviceToWorld(editor->GetActiveView(), OdGePoint3d(c.x, c.y, 0));
        }
        std::printf("reference %s %s %.9g %.9g\n", ok ? "ok" : "failed", out.c_str(), world.x, world.y);
        std::fflush(stdout);
    }
    std::wstring pendingLayout;
    std::wstring hint = L"长度测量：点击指定起点，Esc或右键退出";

    void Report() {
        std::vector<std::wstring> names;
        const int index = view->GetLayoutNames(names);
        const RECT r = view->GetLastHostRect();
        std::printf("rendered %s %dx%d\n", index >= 0 ? np::Utf8FromWide(names[index]).c_str() : "-",
                    r.right - r.left, r.bottom - r.top);
        std::fflush(stdout);
    }

    void OnKey(WPARAM key) {
        if (key == 'Q') {
            ::PostQuitMessage(0);
            return;
        }
        if (key == 'E') {
            if (OdGsView* v = view->GetRenderDevice() ? view->GetRenderDevice()->GetActiveView() : nullptr) {
                odGsZoomExtents(v, 1.02);
                view->InvalidateModel(false);
                view->Invalidate(true);
                PostUITask([this] { SetUITimeout(50, [this] { Report(); }); });
            }
            return;
        }
        if (key == 'M') {
            if (std::shared_ptr<CVisualizeDevice> device = view->GetRenderDevice()) {
                if (device->GetColorConverter()) {
                    device->ClearColorConverter();
                } else {
                    device->SetColorConverter();
                }
                view->Invalidate(true);
                PostUITask([this] { SetUITimeout(50, [this] { Report(); }); });
            }
            return;
        }
        if (key == 'G') {
            std::shared_ptr<CDocStatus> status = view->GetDocStatus();
            view->ShowBackgroundGrid(!(status && status->gridShown));
            PostUITask([this] { SetUITimeout(50, [this] { Report(); }); });
            return;
        }
        if (key == 'H') {
            view->GetSelectEntityHint()->SetVisible(false);
            view->GetOperateHint()->SetHintText(hint);
            RECT bar{};
            RECT area{};
            ::GetWindowRect(view->GetOperateHint()->GetChildWindow(), &bar);
            ::GetWindowRect(view->GetHwnd(), &area);
            std::printf("hint shown %d %d %d %d in %d %d %d %d\n", int(bar.left), int(bar.top),
                        int(bar.right - bar.left), int(bar.bottom - bar.top), int(area.left), int(area.top),
                        int(area.right - area.left), int(area.bottom - area.top));
            std::fflush(stdout);
            return;
        }
        if (key == 'Z') {
            if (auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get())) {
                editor->StartTool(2);
            }
            std::printf("tool %d\n", view->GetEditor() ? view->GetEditor()->GetActiveToolId() : 0);
            std::fflush(stdout);
            return;
        }
        if (key == 'R') {
            WriteLiveReference();
            return;
        }
        if (key == 'C') {
            view->GetOperateHint()->SetVisible(false);
            view->GetSelectEntityHint()->ShowSelectModes(nullptr, 1, 1, 0);
            std::printf("chooser shown\n");
            std::fflush(stdout);
            return;
        }
        if (key >= '0' && key <= '9') {
            std::vector<std::wstring> names;
            view->GetLayoutNames(names);
            const std::size_t i = std::size_t(key - '0');
            if (i < names.size()) {
                view->SwitchLayout(names[i]);
                // Reported after the pass the switch asked for.
                PostUITask([this] { SetUITimeout(50, [this] { Report(); }); });
            }
        }
    }

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override {
        if (mapId == 0 && msg == WM_KEYDOWN) {
            OnKey(wParam);
            result = 0;
            return TRUE;
        }
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_demo <drawing> [--size W H] [--scale percent]\n");
        return 2;
    }
    const std::wstring path = np::WideFromUtf8(argv[1]);
    int width = 800;
    int height = 560;
    int scale = 100;
    const char* reference = nullptr;
    bool extents = false;
    bool monochrome = false;
    std::string liveReference = "/tmp/view-live-";
    std::wstring referenceLayout;
    std::wstring hint;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            width = std::atoi(argv[i + 1]);
            height = std::atoi(argv[i + 2]);
            i += 2;
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--hint") == 0 && i + 1 < argc) {
            hint = np::WideFromUtf8(argv[++i]);
        } else if (std::strcmp(argv[i], "--live-reference") == 0 && i + 1 < argc) {
            liveReference = argv[++i];
        } else if ((std::strcmp(argv[i], "--reference") == 0 ||
                    std::strcmp(argv[i], "--reference-extents") == 0 ||
                    std::strcmp(argv[i], "--reference-mono") == 0) &&
                   i + 4 < argc) {
            extents = std::strcmp(argv[i], "--reference-extents") == 0;
            monochrome = std::strcmp(argv[i], "--reference-mono") == 0;
            referenceLayout = np::WideFromUtf8(argv[i + 1]);
            width = std::atoi(argv[i + 2]);
            height = std::atoi(argv[i + 3]);
            reference = argv[i + 4];
            i += 4;
        }
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    // The reference draws texts as the program does: with the default SHX fonts beside the program.
    services->AddSearchFolders({GetExeDirPath(L"..\\bin\\Fonts"), GetExeDirPath(L"Fonts")});
    OdDbDatabasePtr db;
    try {
        // As the viewer reads: a damaged drawing the strict read refuses is recovered.
        db = services->ReadOrRecoverFile(OdString(path));
        odDbResolveAllXrefs(db);
    } catch (const OdError& error) {
        std::fprintf(stderr, "cannot read: %s\n", np::Utf8FromWide(error.description().c_str()).c_str());
        return 1;
    }
    if (argc > 2 && std::strcmp(argv[2], "--layers") == 0) {
        // What the end-to-end checks compare a saved drawing's layers by.
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject().get());
        if (layers.isNull()) {
            return 1;
        }
        for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(it->getRecord().get());
            if (!layer.isNull()) {
                std::printf("%s\t%s\t%s\n", np::Utf8FromWide(layer->getName().c_str()).c_str(),
                            layer->isFrozen() ? "frozen" : "thawed", layer->isOff() ? "off" : "on");
            }
        }
        return 0;
    }
    if (reference && extents) {
        // The kit's own offline rendering of the layout at its extents, lineweights off as in the view.
        if (db->setCurrentLayout(OdString(referenceLayout)) != eOk) {
            return 1;
        }
        OdRenderOptions options;
        options.lineWeights = 0;
        return odRenderDatabaseToPng(db.get(), reference, width, height, options) == eOk ? 0 : 1;
    }
    if (reference) {
        return WriteReference(db.get(), referenceLayout, width, height, reference, monochrome) ? 0 : 1;
    }

    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    if (scale != 100) {
        *GetDpiScale() = TDpiScale{scale, true};
    }
    CreateUIAsyncWindow();
    RegisterCadViewElementClass();
    CCursorManager::GetInstance()->LoadCursors();
    // The program's built skin, for the pictures of the overlays' controls.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (const std::filesystem::path& skin :
         {exe / "Skin" / "NorvoPlanoraQev", exe / ".." / "bin" / "Skin" / "NorvoPlanoraQev"}) {
        if (std::filesystem::exists(skin.string() + ".skn") || std::filesystem::is_directory(skin)) {
            GetSkinFileManager()->Source().Open(skin.wstring());
            break;
        }
    }
    RegisterDraggerBaseClasses();
    RegisterViewToolClasses();
    CQZBackgroundGrip::RegisterClass();
    InstallCadEditorFactory();

    XPtr<CDemoWindow> window(new CDemoWindow());
    if (!hint.empty()) {
        window->hint = hint;
    }
    window->liveReference = liveReference;
    window->width = width;
    window->height = height;
    // Square corners: the view reaches the window's bottom corners, which a rounded window would cut.
    window->RoundRegionEnabled = FALSE;
    RECT r{0, 0, width, height + kTitleHeight};
    if (!window->Create(nullptr, &r, L"NorvoPlanora view", WS_POPUP | WS_VISIBLE)) {
        std::fprintf(stderr, "window creation failed\n");
        return 1;
    }
    LoadSkinElementFromText(Skin(width, height), "Main", window.p);
    CXFrame* found = nullptr;
    if (CXFrame* root = window->GetRootFrame()) {
        root->FindChild(L"view", &found);
    }
    window->view = dynamic_cast<CCadView*>(found);
    if (!window->view) {
        std::fprintf(stderr, "no view in the skin\n");
        return 1;
    }
    CDemoWindow* self = window.p;
    window->view->Create(nullptr, SIZE{width, height}, [self](int state) {
        if (state == kDocViewFirstRender) {
            self->Report();
        }
    });
    window->GetRootFrame()->RelayoutTree();
    window->GetRootFrame()->Relayout();
    window->view->ShowDrawing(db, path);
    ::UpdateWindow(window->m_hWnd);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    window->view->CloseDrawing();
    return 0;
}
