/*
 * Turns a module's kind into the device it makes, and hands the dynamic linker a factory function
 * for each load name rather than a finished module.
 */
#include "kit/render/GsModule.h"

#include "kit/render/GsCairoDevices.h"
#include "kit/render/PdfExport.h"

ODRX_CONS_DEFINE_MEMBERS(OdGsModule, OdRxModule)

OdGsDevicePtr OdGsModule::createDevice() {
    switch (m_kind) {
        case kSvg:
            return OdGsDevicePtr(OdGsSvgDevice::createObject().get());
        case kPdf:
            return OdGsDevicePtr(OdGsPdfDevice::createObject().get());
        // Takes in kDisplay, the kind of a default-constructed module, so such a module makes a
        // screen device.
        default:
            return OdGsDevicePtr(OdGsScreenDevice::createObject().get());
    }
}

OdGsDevicePtr OdGsModule::createBitmapDevice() {
    if (m_kind != kDisplay)
        return OdGsDevicePtr();
    return OdGsDevicePtr(OdGsBitmapDevice::createObject().get());
}

namespace {
OdRxModule* displayModule() {
    return new OdGsModule(OdGsModule::kDisplay);
}
OdRxModule* svgModule() {
    return new OdGsModule(OdGsModule::kSvg);
}
}  // namespace

void odRenderRegisterModules() {
    OdRxDynamicLinker* linker = odrxDynamicLinker();
    // The four names share one factory, so whichever is loaded gives a module of the same kind.
    for (const wchar_t* name : {L"WinOpenGL.txv", L"WinDirectX.txv", L"WinGDI.txv", L"WinBitmap.txv"})
        linker->registerBuiltinModule(name, &displayModule);
    linker->registerBuiltinModule(L"TD_SvgExport", &svgModule);
    linker->registerBuiltinModule(L"TD_PdfExport", &odPdfExportModuleEntry);
}
