// A skin-built window with the CAD property boxes filled from a drawing, for the X11 display: each pick
// is reported on standard output, so a driver clicking like a person can check what the boxes report.
//   controls_demo <drawing> <skin folder> [--custom-colour RRGGBB] [--settings]
// prints "ready", then "box <name> <x> <y> <width> <height> <row height>" per box (screen pixels).
// With --settings the settings window opens over it on the stored settings: "element <page> <name> <x>
// <y>" gives the centres of its controls page by page; after the window ends the result is printed and
// the stored record is read back by a fresh configuration manager ("stored <key> <value>").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ConfigMgrBase.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/PVConfigMgr.h"
#include "controls/ColorComboBox.h"
#include "controls/ControlClasses.h"
#include "controls/CustomColorDialog.h"
#include "controls/LayerComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/MeasureLayerCbB.h"
#include "controls/SettingWnd.h"
#include "controls/TextStyleComboBox.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/CadTextStyleCacheMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/CodePage.h"
#include "platform/win/Display.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"

namespace {

// Builds a window from the skin text below, fills its six boxes from a drawing and prints what a
// driver needs in order to click them. main selects the X11 backend, opens the drawing and builds
// the layer, line style and text style caches; only then does it load the skin, look the boxes up
// by the names given here and hand them their entries. Each box's handler prints a line when a
// pick changes its selection. main then either runs the message loop or, with --settings, calls
// RunSettings, which reports the settings window and the stored values.
const char* const kDemoSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin>
  <Wnd Name="ControlsDemo" Rect="40,40,340,380" Border="0,0,0,0">
    <Children>
      <CXDockPanel Name="root">
        <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
        <Children>
          <CLayerComboBox Name="layer" DockType="14" Rect="0,0,240,28" Margin="20,20,0,0"/>
          <CColorComboBox Name="colour" DockType="14" Rect="0,0,240,28" Margin="20,68,0,0"/>
          <CLineStyleComboBox Name="linetype" DockType="14" Rect="0,0,240,28" Margin="20,116,0,0"/>
          <CLineWeightComboBox Name="lineweight" DockType="14" Rect="0,0,240,28" Margin="20,164,0,0"/>
          <CMeasureLayerCbB Name="measure" DockType="14" Rect="0,0,240,28" Margin="20,212,0,0"/>
          <CTextStyleComboBox Name="textstyle" DockType="14" Rect="0,0,240,28" Margin="20,260,0,0"/>
        </Children>
      </CXDockPanel>
    </Children>
  </Wnd>
</Skin>)";

// Standard output to a pipe is normally buffered in blocks, so without the flush a driver waiting
// for a line would not see it in time.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Utf8(const std::wstring& text) {
    return np::Utf8FromWide(text);
}

// FindChild hands out a counted reference, which is released here, so the result is borrowed and
// stays valid only while the window's tree holds the element. A name that is not found, or an
// element of another class than T, gives null.
template <class T>
T* Find(CXWindow* window, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (!window->GetRootFrame() || FAILED(window->GetRootFrame()->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return dynamic_cast<T*>(out);
}

// Called for each box before its entries are set with Create. The item height of 28 is the one
// main reports, scaled, as the row height; the two have to change together or a driver's row
// clicks land wrong.
void Prepare(CCstmComboBoxBase* box, int rowWidth) {
    box->ApplyDefaultLook();
    box->SetListItemSize(SIZE{rowWidth, 28}, true);
}

// The index is given only for colours set by ACI, with -1 for others: ACI red gives "rgb 255 0 0
// index 1", while the custom colour 123456 gives "rgb 18 52 86 index -1".
std::string ColourText(const OdCmColor& c) {
    char text[96];
    std::snprintf(text, sizeof text, "colour method %d rgb %d %d %d index %d", int(c.colorMethod()), c.red(),
                  c.green(), c.blue(), c.isByACI() ? int(c.colorIndex()) : -1);
    return text;
}

}  // namespace

// Runs the settings window over the demo, tells where its controls are, and reports what was stored.
void RunSettings(HWND owner) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->Load();
    std::shared_ptr<TPVSettingData> record = config->GetSettingData();
    // Printed before the window opens, while the record still holds what was loaded, so a driver
    // can tell afterwards which values changed.
    Say("initial onlyviewportformodel " + std::to_string(record->onlyviewportformodel));
    Say("initial isshowmeasureresultwnd " + std::to_string(record->isshowmeasureresultwnd));
    Say("initial measureautosize " + std::to_string(record->measureautosize));
    Say("initial backupmaxcount " + std::to_string(record->backupmaxcount));
    // ShowSettingWnd below returns only with the window's result, so this report is posted
    // beforehand and runs while the window is up. If the window cannot be found by then, one line
    // says so and no positions follow.
    PostUITask([] {
        HWND h = ::FindWindowW(L"QZQJ_SettingWnd_Cls", nullptr);
        auto* base = h ? static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(h)) : nullptr;
        auto* wnd = base ? dynamic_cast<CSettingWnd*>(static_cast<CXWindow*>(base)) : nullptr;
        if (!wnd) {
            Say("settings window missing");
            return;
        }
        // The position in this list is the page number passed to ShowPage, so the rows must keep
        // the order of the window's pages.
        const std::vector<std::vector<const wchar_t*>> pages = {
            {L"ckFileMonitor", L"ckDevDirectX", L"ckDevOpenGL"},
            {L"ckFileAssoc"},
            {L"ckOnlyViewportForModel"},
            {L"ckManualDimSize", L"ckAutoDimSize"},
            {L"ckShowMeasureResWnd", L"ckSaveMeasureEnt"},
            {L"ckNAutoBackup", L"dpNBTInterval", L"btnNAddBMaxCount", L"btnNDecBMaxDay"},
        };
        for (int page = 0; page < 6; ++page) {
            // Each page is shown before its controls are measured, so the positions are those the
            // controls have when a driver has switched to that page.
            wnd->ShowPage(page);
            for (const wchar_t* name : pages[std::size_t(page)]) {
                // A name the window does not know prints no line; a driver notices it only when it
                // looks the name up.
                if (CXFrame* f = wnd->Control(name)) {
                    const RECT r = f->GetHostRect();
                    // Centre in window coordinates, then moved to the screen: a control from
                    // 20,100 to 120,124 has its centre at 70,112, and a client area starting at
                    // 200,50 makes that 270,162.
                    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    ::ClientToScreen(h, &p);
                    Say("element " + std::to_string(page) + " " + Utf8(name) + " " + std::to_string(p.x) + " " +
                        std::to_string(p.y));
                }
            }
        }
        // These buttons are listed apart from the pages, so a dash stands in place of the page
        // number to keep the number of words per line the same.
        for (const wchar_t* name : {L"btnNormal", L"btnModel", L"btnDimension", L"btnMeasure", L"btnBackup",
                                    L"btnOK", L"btnCancel"}) {
            if (CXFrame* f = wnd->Control(name)) {
                const RECT r = f->GetHostRect();
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ::ClientToScreen(h, &p);
                Say("element - " + Utf8(name) + " " + std::to_string(p.x) + " " + std::to_string(p.y));
            }
        }
        RECT w{};
        ::GetWindowRect(h, &w);
        // There is no control to ask for here, so the point is an offset from the window's corner:
        // a window at 100,50 gives 160,70.
        Say("element - title " + std::to_string(w.left + 60) + " " + std::to_string(w.top + 20));
        // Returns to the first page before the closing line, so a driver starts from a known page.
        wnd->ShowPage(0);
        Say("settings shown");
    });
    const int result = ShowSettingWnd(owner, record, 0, nullptr);
    Say("result " + std::to_string(result));
    // Only result 1 writes the record to the file. After another result the lines below still
    // appear, with what the file already held.
    if (result == 1) {
        config->SetSettingData(record);
        config->Save();
    }
    // A second manager loads from the file, so the lines show what was really written and not the
    // record still held in memory by the singleton.
    CPVConfigMgr fresh;
    fresh.Load();
    auto back = fresh.GetSettingData();
    Say("stored backuptinterval " + std::to_string(back->backuptinterval));
    Say("stored backupmaxcount " + std::to_string(back->backupmaxcount));
    Say("stored backupmaxday " + std::to_string(back->backupmaxday));
    Say("stored onlyviewportformodel " + std::to_string(back->onlyviewportformodel));
    Say("stored isshowmeasureresultwnd " + std::to_string(back->isshowmeasureresultwnd));
    Say("stored measureautosize " + std::to_string(back->measureautosize));
    Say("stored odavdname " + Utf8(back->odavdname));
    // This switch is read from its own file, not from the record, and a missing key reads as 1; a
    // printed 0 therefore means that it was written.
    Say("stored fmenable " +
        std::to_string(CConfigMgrBase::ReadInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 1)));
    Say("stored file " + Utf8(CPVConfigMgr::GetFilePath()));
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: controls_demo <drawing> <skin folder> [--custom-colour RRGGBB]\n");
        return 2;
    }
    // The backend is chosen before anything creates a window. Exit code 2 stands for bad usage or
    // no display, 1 for a drawing, skin or window that failed.
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    unsigned long custom = 0x3366CC;
    bool settings = false;
    for (int i = 3; i < argc; ++i) {
        settings = settings || std::strcmp(argv[i], "--settings") == 0;
    }
    // Stopping one short of the end keeps argv[i + 1] inside the arguments; the option given last
    // without a value is ignored and the default colour stays.
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--custom-colour") == 0) {
            custom = std::strtoul(argv[i + 1], nullptr, 16);
        }
    }
    // The colour dialog's answers come from the command line, as scripted answers do in the tests.
    for (int i = 0; i < 8; ++i) {
        // The argument is in RRGGBB order, so red is the top byte: 123456 gives 18, 52, 86. One
        // answer is queued per turn, enough for eight openings of the dialog.
        np::win::PushScriptedColorDialogAnswer({true, RGB((custom >> 16) & 0xFF, (custom >> 8) & 0xFF, custom & 0xFF)});
    }
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db;
    try {
        db = services->readFile(OdString(np::WideFromUtf8(argv[1])));
    } catch (const OdError& e) {
        std::fprintf(stderr, "cannot read the drawing: %s\n", e.what());
        return 1;
    }
    // The name is looked up first because a drawing may already hold it, and a symbol table takes
    // a name only once.
    if (db->symbolIdByName(OdDbField::kRegAppTable, L"QZPLANORA").isNull()) {
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(L"QZPLANORA");
        OdDbSymbolTable::cast(db->getRegAppTableId().openObject(OdDb::kForWrite).get())->add(app.get());
    }
    db->disableUndoRecording(true);
    auto layers = std::make_shared<CCadLayerCacheMge>(db, [] {});
    layers->LoadLayerCache();
    // A category of the user's besides the default one, current, so that picking the default reports it.
    auto own = layers->AddCustomMeasureLayer(L"演示分类", OdCmColor::fromACI(4));
    if (own) {
        layers->SetCurrentMeasureLayer(own->id);
    }
    MeasureLayerEntries categories;
    // Fetched after the category above was added, so the measure box lists that one too.
    layers->GetMeasureLayerInfos(categories);
    CCadLineStyleCacheMge lineStyles(db);
    lineStyles.Build();
    CCadTextStyleCacheMge textStyles(db);
    textStyles.Build();

    GetSkinFileManager()->Source().Open(np::WideFromUtf8(argv[2]));
    CreateUIAsyncWindow();
    // The skin text names the box classes as tags, so they are registered before it is loaded.
    RegisterControlClasses();
    XPtr<CXWindow> window(new CXWindow());
    if (FAILED(LoadSkinElementFromText(kDemoSkin, "ControlsDemo", window.p))) {
        std::fprintf(stderr, "the demo skin did not load\n");
        return 1;
    }
    auto* layer = Find<CLayerComboBox>(window.p, L"layer");
    auto* colour = Find<CColorComboBox>(window.p, L"colour");
    auto* linetype = Find<CLineStyleComboBox>(window.p, L"linetype");
    auto* lineweight = Find<CLineWeightComboBox>(window.p, L"lineweight");
    auto* measure = Find<CMeasureLayerCbB>(window.p, L"measure");
    auto* textstyle = Find<CTextStyleComboBox>(window.p, L"textstyle");
    // Find gives null for a missing name as well as for a wrong class, so this one test covers
    // both before the pointers are used.
    if (!layer || !colour || !linetype || !lineweight || !measure || !textstyle) {
        std::fprintf(stderr, "a box of the skin was not created\n");
        return 1;
    }
    LayerEntries layerEntries;
    layers->GetLayerList(layerEntries);
    Prepare(layer, 240);
    // This handler and others below capture locals of main by reference. That holds because the
    // message loop runs inside main, so the caches and lists are still alive when a pick arrives.
    layer->SetSelChangedHandler([&](OdDbObjectId id) { Say("layer " + Utf8(layers->GetLayerName(id))); });
    layer->SetLayers({db->getCLAYER()});
    layer->Create(nullptr, layerEntries);
    Prepare(colour, 160);
    colour->SetTextGap(9);
    colour->SetSelChangedHandler([](const OdCmColor& c) { Say(ColourText(c)); });
    colour->SetColor(OdCmColor(OdCmEntityColor::kByLayer));
    colour->Create(nullptr, true, false);
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
    lineStyles.GetLineStyles(styles, 1);
    Prepare(linetype, 240);
    // The box reports only an id, so the name is found by searching the same list the box was
    // filled from.
    linetype->SetSelChangedHandler([&](OdDbObjectId id) {
        for (const auto& s : styles) {
            if (s->id == id) {
                Say("linetype " + Utf8(s->name));
            }
        }
    });
    linetype->Create(nullptr, styles, lineStyles.GetSpecialLinetypeIds());
    Prepare(lineweight, 200);
    lineweight->SetSelChangedHandler([](int w) { Say("lineweight " + std::to_string(w)); });
    lineweight->SetLineWeight(-1);
    lineweight->Create(nullptr);
    Prepare(measure, 240);
    measure->SetLeftPadding(8);
    measure->SetSwatchSize(14, 14);
    measure->SetSelChangedHandler([&](OdDbObjectId id) {
        Say("measure " + Utf8(layers->GetMeasureLayerName(id)) + " on " + Utf8(layers->GetLayerName(id)));
    });
    measure->SetCurrentLayer(layers->GetCurrentMeasureLayerId());
    measure->Create(nullptr, categories);
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> texts;
    textStyles.GetTextStyles(texts);
    Prepare(textstyle, 240);
    textstyle->SetSelChangedHandler([&](OdDbObjectId id) {
        for (const auto& s : texts) {
            if (s->id == id) {
                Say("textstyle " + Utf8(s->name));
            }
        }
    });
    textstyle->Create(nullptr, texts);

    const RECT r = window->GetInitialRect();
    if (!window->Create(nullptr, &r, L"NorvoPlanora controls", WS_POPUP | WS_VISIBLE)) {
        std::fprintf(stderr, "window creation failed\n");
        return 1;
    }
    // Layout is finished before "ready" is printed and the rectangles are read, so the positions
    // sent out are the final ones.
    window->GetRootFrame()->Relayout();
    window->GetRootFrame()->RelayoutTree();
    UpdateWindow(window->m_hWnd);
    Say("ready");
    // The element type is spelled out because the six pointers have different classes, from which
    // a plain braced list could not deduce a common one.
    for (CCstmComboBoxBase* box : std::initializer_list<CCstmComboBoxBase*>{layer, colour, linetype, lineweight, measure, textstyle}) {
        const RECT face = box->GetHostRect();
        POINT tl{face.left, face.top};
        ::ClientToScreen(window->m_hWnd, &tl);
        char line[160];
        // For a client area at 40,40 and a face at 20,20 measuring 240 by 28, without scaling,
        // this gives "box layer 60 60 240 28 28".
        std::snprintf(line, sizeof line, "box %s %d %d %d %d %d", Utf8(box->GetName()).c_str(), int(tl.x), int(tl.y),
                      int(face.right - face.left), int(face.bottom - face.top), ScaleDpi(28));
        Say(line);
    }
    // The lists are printed in the order in which they were handed to the boxes, so a driver can
    // match line numbers with rows. The name comes last on the line because it may contain spaces.
    for (const auto& e : layerEntries) {
        Say("listed layer " + Utf8(e->name));
    }
    for (const auto& s : styles) {
        Say("listed linetype " + Utf8(s->name));
    }
    for (const auto& s : texts) {
        Say("listed textstyle " + Utf8(s->name));
    }
    // The lists vary in length with the drawing, so this line tells the driver where to stop
    // reading.
    Say("listed done");
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    // In this mode the loop is registered but not run: the program ends once the settings window
    // has closed and the stored values are printed.
    if (settings) {
        RunSettings(window->m_hWnd);
        GetUiModule().RemoveMessageLoop();
        return 0;
    }
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    return 0;
}
