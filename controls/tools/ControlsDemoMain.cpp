// A skin-built window with the CAD property boxes filled from a drawing, for the X11 display: each pick
// is reported on standard output, so a driver clicking like a person can check what the boxes report.
//   controls_demo <drawing> <skin folder> [--custom-colour RRGGBB]
// prints "ready", then "box <name> <x> <y> <width> <height> <row height>" per box (screen pixels).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/ColorComboBox.h"
#include "controls/ControlClasses.h"
#include "controls/CustomColorDialog.h"
#include "controls/LayerComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/MeasureLayerCbB.h"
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

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Utf8(const std::wstring& text) {
    return np::Utf8FromWide(text);
}

template <class T>
T* Find(CXWindow* window, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (!window->GetRootFrame() || FAILED(window->GetRootFrame()->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return dynamic_cast<T*>(out);
}

void Prepare(CCstmComboBoxBase* box, int rowWidth) {
    box->ApplyDefaultLook();
    box->SetListItemSize(SIZE{rowWidth, 28}, true);
}

std::string ColourText(const OdCmColor& c) {
    char text[96];
    std::snprintf(text, sizeof text, "colour method %d rgb %d %d %d index %d", int(c.colorMethod()), c.red(),
                  c.green(), c.blue(), c.isByACI() ? int(c.colorIndex()) : -1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: controls_demo <drawing> <skin folder> [--custom-colour RRGGBB]\n");
        return 2;
    }
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    unsigned long custom = 0x3366CC;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--custom-colour") == 0) {
            custom = std::strtoul(argv[i + 1], nullptr, 16);
        }
    }
    // The colour dialog's answer comes from the command line, as scripted answers do in the tests.
    SetCustomColorProvider([custom](const TCustomColorRequest&, COLORREF& picked) {
        picked = RGB((custom >> 16) & 0xFF, (custom >> 8) & 0xFF, custom & 0xFF);
        return true;
    });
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
    layers->GetMeasureLayerInfos(categories);
    CCadLineStyleCacheMge lineStyles(db);
    lineStyles.Build();
    CCadTextStyleCacheMge textStyles(db);
    textStyles.Build();

    GetSkinFileManager()->Source().Open(np::WideFromUtf8(argv[2]));
    CreateUIAsyncWindow();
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
    if (!layer || !colour || !linetype || !lineweight || !measure || !textstyle) {
        std::fprintf(stderr, "a box of the skin was not created\n");
        return 1;
    }
    LayerEntries layerEntries;
    layers->GetLayerList(layerEntries);
    Prepare(layer, 240);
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
    window->GetRootFrame()->Relayout();
    window->GetRootFrame()->RelayoutTree();
    UpdateWindow(window->m_hWnd);
    Say("ready");
    for (CCstmComboBoxBase* box : std::initializer_list<CCstmComboBoxBase*>{layer, colour, linetype, lineweight, measure, textstyle}) {
        const RECT face = box->GetHostRect();
        POINT tl{face.left, face.top};
        ::ClientToScreen(window->m_hWnd, &tl);
        char line[160];
        std::snprintf(line, sizeof line, "box %s %d %d %d %d %d", Utf8(box->GetName()).c_str(), int(tl.x), int(tl.y),
                      int(face.right - face.left), int(face.bottom - face.top), ScaleDpi(28));
        Say(line);
    }
    for (const auto& e : layerEntries) {
        Say("listed layer " + Utf8(e->name));
    }
    for (const auto& s : styles) {
        Say("listed linetype " + Utf8(s->name));
    }
    for (const auto& s : texts) {
        Say("listed textstyle " + Utf8(s->name));
    }
    Say("listed done");
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    return 0;
}
