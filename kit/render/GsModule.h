#pragma once
// Graphics modules by the names the program loads them by: the display modules ("WinOpenGL.txv",
// "WinDirectX.txv", "WinGDI.txv", "WinBitmap.txv") make bitmap devices, "TD_SvgExport" makes SVG
// devices and "TD_PdfExport" PDF devices. odRenderRegisterModules offers them to the dynamic linker.
#include "kit/gs/GsDevice.h"
#include "kit/runtime/RxModule.h"

class OdGsModule : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdGsModule);

public:
    enum Kind { kDisplay, kSvg, kPdf };
    OdGsModule() = default;
    explicit OdGsModule(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    // The module's device: for display modules a screen device (it paints the window given by its
    // "WindowHWND" property), an SVG or PDF device for the export modules.
    virtual OdGsDevicePtr createDevice();
    // A bitmap device; export modules have none.
    virtual OdGsDevicePtr createBitmapDevice();

private:
    Kind m_kind = kDisplay;
};
using OdGsModulePtr = OdSmartPtr<OdGsModule>;

void odRenderRegisterModules();
