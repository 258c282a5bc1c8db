// The off-screen device of a compared drawing: every entity in one colour on black, no line weights, the
// active layout's views in 2D wireframe, read back as a picture of the view size.
#include "compare/PCPCadRenderWork.h"

#include "kit/db/CmColor.h"
#include "kit/db/DbLayout.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/RenderToImage.h"

namespace pcp {

namespace {

// Empty unless a test set a name; DeviceModuleName then falls back to the default.
std::wstring& ModuleOverride() {
    static std::wstring name;
    return name;
}

// Properties the loaded module does not know are skipped instead of raising an error. T decides
// which kind of variant is stored, which is why callers spell out integer widths such as
// std::int32_t{24}.
template <typename T>
void PutIfPresent(OdRxDictionary* props, const wchar_t* name, T value) {
    if (props->has(name)) {
        props->putAt(name, OdRxVariantValue(value));
    }
}

void SizeDevice(const State& state) {
    // The order is left, right, bottom, top, with y growing downwards as in window pixels: a view
    // of 800 by 600 gives (0, 800, 600, 0).
    state->device->onSize(OdGsDCRect(0, state->viewSize[0], state->viewSize[1], 0));
}

// In model space a single view loses its border through the active view, and with two or more all
// of them do. A paper layout with at most one view is left alone; with more, the borders of all
// views go.
void HideViewportBorders(OdGsLayoutHelper* device) {
    const int views = device->numViews();
    if (device->isModelLayout()) {
        if (views < 2) {
            if (OdGsView* active = device->activeView()) {
                active->setViewportBorderVisibility(false);
            }
            return;
        }
    } else if (views <= 1) {
        return;
    }
    for (int i = 0; i < views; ++i) {
        device->viewAt(i)->setViewportBorderVisibility(false);
    }
}

OdGiRasterImagePtr RasterOf(OdGsDevice* device) {
    OdRxObjectPtr value = device->properties()->getAt(L"RasterImage");
    OdRxVariantValue variant(value);
    auto* raster = value ? dynamic_cast<OdGiRasterImage*>(variant->getRxObjectPtr().get()) : nullptr;
    if (!raster) {
        // RenderHandler does not catch this, so it travels up to RunQueue, which tells the owner
        // and ends the worker.
        throw OdError(eNotThatKindOfClass);
    }
    return OdGiRasterImagePtr(raster);
}

// Fills the state step by step and may return 0 or throw halfway through; CreateRenderDevice then
// releases whatever was already set.
int BuildDevice(const State& state) {
    state->colorConverter = CQZColorConversionCallback::createObject();
    state->colorConverter->m_mode = 5;
    // Keeps the low 24 bits, so 0xFF112233 becomes 0x112233.
    state->colorConverter->m_fixedColor = state->drawColor & 0xFFFFFF;
    state->colorConverter->m_backgroundColor = 0;

    OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(DeviceModuleName().c_str()), false);
    if (!module) {
        LogDebug(L"Graphic System Initialization Error:no module %s", DeviceModuleName().c_str());
        return 0;
    }
    OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
    if (!gs) {
        throw OdError(eNotThatKindOfClass);
    }
    OdGsDevicePtr device = gs->createBitmapDevice();
    if (!device) {
        return 0;
    }
    if (OdRxDictionary* props = device->properties()) {
        PutIfPresent(props, L"BitPerPixel", std::int32_t{24});
        PutIfPresent(props, L"DoubleBufferEnabled", false);
        PutIfPresent(props, L"EnableSoftwareHLR", false);
        PutIfPresent(props, L"DiscardBackFaces", true);
        PutIfPresent(props, L"BlocksCache", true);
        PutIfPresent(props, L"DynamicSubEntHlt", true);
        PutIfPresent(props, L"EnableMultithread", true);
        PutIfPresent(props, L"MaxRegenThreads", std::int16_t(MaxRegenThreadsFor(odGsProcessorCount())));
        PutIfPresent(props, L"UseTTFCache", false);
        PutIfPresent(props, L"ForcePartialUpdate", true);
        PutIfPresent(props, L"Deviation", -0.01);
        PutIfPresent(props, L"ShareableDevice", false);
        PutIfPresent(props, L"UseCompositeMetafiles", false);
        PutIfPresent(props, L"UseOverlays", false);
        PutIfPresent(props, L"UseSceneGraph", true);
        PutIfPresent(props, L"AA2dEnable", false);
        PutIfPresent(props, L"TextAAEnable", false);
        if (props->has(L"ColorConverter")) {
            props->putAt(L"ColorConverter", state->colorConverter.get());
        }
    }

    // The screen's display context, its colours given by the converter.
    CQZGiContextForDbDatabasePtr context = CQZGiContextForDbDatabase::CreateObject();
    context->setDatabase(state->database.get());
    context->setColorConverter(state->colorConverter.get());
    state->displayContext = context;
    device->setUserGiContext(context.get());
    // The size first: the layout's views fit their saved view to the device's shape.
    device->onSize(OdGsDCRect(0, state->viewSize[0], state->viewSize[1], 0));
    // From here on state->device is the layout helper around the bitmap device; the bitmap device
    // itself is reached through underlyingDevice().
    state->device = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
    if (!state->device) {
        throw OdError(eNotInitializedYet);
    }
    // Changes the layout object of the loaded database, not a setting of the device.
    if (OdDbLayoutPtr layout = OdDbLayout::cast(state->device->layoutId().openObject(OdDb::kForWrite))) {
        layout->setFlag(OdDbPlotSettings::kPrintLineweights, false);
        layout->setFlag(OdDbPlotSettings::kScaleLineweights, false);
    }

    // Palette, device and context all take the converter's background, so the four agree on what
    // lies behind the entities.
    const ODCOLORREF background = state->colorConverter->m_backgroundColor;
    device->setLogicalPalette(odcmAcadPalette(background), 256);
    device->setBackgroundColor(background);
    context->setPaletteBackground(background);
    // The earlier call sized the bare device; this one goes through the helper, now that the
    // layout's views exist.
    SizeDevice(state);

    // A model space split into several viewports is shown as one: the active view is stretched
    // over the whole picture, (0,0) to (1,1) being fractions of the device, and the others are
    // hidden.
    if (state->device->isModelLayout() && state->device->numViews() >= 2) {
        OdGsView* active = state->device->activeView();
        active->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
        for (int i = 0; i < state->device->numViews(); ++i) {
            if (state->device->viewAt(i) != active) {
                state->device->viewAt(i)->hide();
            }
        }
    }
    HideViewportBorders(state->device.get());
    if (OdGsView* active = GetActiveView(state->device.get())) {
        if (active->mode() != OdGsView::k2DOptimized) {
            active->setMode(OdGsView::k2DOptimized);
        }
    }
    return 1;
}

}  // namespace

const std::wstring& DeviceModuleName() {
    static const std::wstring kDefault = L"WinOpenGL.txv";
    return ModuleOverride().empty() ? kDefault : ModuleOverride();
}

// Turns every failure into 0 and a log line, so a display module that cannot be used does not end
// the worker the way an escaping kit error would.
int CreateRenderDevice(const State& state) {
    int result = 0;
    try {
        result = BuildDevice(state);
    } catch (const OdError& error) {
        LogDebug(L"Graphic System Initialization Error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Graphic System Initialization Error: Unknown exception is caught...");
    }
    if (!result) {
        DestroyRenderDevice(state);
    }
    return result;
}

void DestroyRenderDevice(const State& state) {
    try {
        // The device goes first because it was set up with the context and the converter as plain
        // pointers. Releasing an empty pointer does nothing, so this also works on a half-built
        // device.
        state->device.release();
        state->displayContext.release();
        state->colorConverter.release();
    } catch (const OdError& error) {
        LogDebug(L"Destory render device err:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Destory render device err:Unknown");
    }
}

// Without wholeModel the views are redrawn from the geometry already cached, which is enough after
// a camera change. With it the cached geometry is dropped and built again, as a new colour or a
// finer scale needs.
void InvalidateView(const State& state, bool wholeModel) {
    if (!state->device) {
        return;
    }
    state->device->invalidate();
    if (wholeModel) {
        if (OdGsModel* model = state->device->gsModel()) {
            model->invalidate(OdGsModel::kInvalidateAll);
        }
    }
    if (state->overlayModel) {
        // Overlay models repaint over the retained picture of the main drawing.
        state->device->underlyingDevice()->invalidateOverlays();
    }
}

// Brings the device's picture up to date. Kit errors are logged and go no further, so
// RenderHandler still goes on to read the raster afterwards.
void UpdateDevice(const State& state) {
    if (!state->device) {
        return;
    }
    try {
        // The lock belongs to the shared context, so the renderers' workers update their devices
        // one after another.
        std::lock_guard<std::recursive_mutex> hold(CODAContext::GetInstance()->m_kitLock);
        state->device->update();
        OdGsDevice* device = state->device->underlyingDevice();
        if (device->properties()->has(L"RegenCoef")) {
            const double coef = odGsGetDoubleProperty(device, L"RegenCoef", 0);
            if (coef >= 1) {
                OdGsView* view = GetActiveView(state->device.get());
                const double scale = view ? GetViewPixelsPerUnit(view) : -1;
                // Geometry is built again when the view is closer than at any earlier rebuild.
                // With scales 2, 1.5 and 3 in turn, the first and last rebuild and 1.5 reuses what
                // is there. A missing view gives -1, which never exceeds the starting value 0.
                if (scale > state->regenScale) {
                    state->regenScale = scale;
                    InvalidateView(state, true);
                    state->device->update();
                }
            }
        }
        // Negative means not worked out yet. MinPixelsPerUnit turns negative values into 0, so the
        // limit is taken once, from the first update that gets this far, and then kept.
        if (state->minPixelsPerUnit < 0) {
            if (OdGsView* view = GetActiveView(state->device.get())) {
                OdGePoint3d lo, hi;
                if (view->drawingExtents(lo, hi)) {
                    state->viewExtents = OdGeExtents3d(lo, hi);
                }
                state->minPixelsPerUnit = CPCPCadRender::MinPixelsPerUnit(state->viewExtents);
            }
        }
    } catch (const OdError& error) {
        LogDebug(L"Rendering err:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Rendering err: Unknown exception is caught...");
    }
}

// A null camera renders the view as it stands. The camera is applied before the flags are looked
// at: flags 0 delivers a picture, 1 a result with a null image, and 2 or 3 nothing at all.
void RenderHandler(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, std::uint64_t flags,
                   const State& state, const Call&) {
    if (!state->device) {
        return;
    }
    if (camera) {
        if (state->correctState) {
            // A correction moves the view from the camera last shown, which this one now is.
            state->correctState->camera = camera;
        }
        if (camera->viewSize[0] != state->viewSize[0] || camera->viewSize[1] != state->viewSize[1]) {
            state->viewSize[0] = camera->viewSize[0];
            state->viewSize[1] = camera->viewSize[1];
            SizeDevice(state);
        }
        OdGePoint3d target(camera->target[0], camera->target[1], camera->target[2]);
        if (state->basePointTranslation) {
            // The shift is applied to a local copy, so the caller's camera stays as given. The
            // direction is relative to the target, so moving the target moves the whole camera: a
            // translation of (10,0,0) takes target (5,5,0) to (15,5,0).
            target = *state->basePointTranslation * target;
        }
        SetViewCamera(GetActiveView(state->device.get()), target, camera->direction, camera->upVector,
                      camera->fieldWidth, camera->fieldHeight, camera->perspective);
        InvalidateView(state, false);
    }
    if (flags & CPCPCadRender::kNoResult) {
        return;
    }
    auto result = std::make_shared<TPCPCadRenderResult>();
    result->requestNumber = number;
    result->flags = flags;
    if (!(flags & CPCPCadRender::kNoImage)) {
        UpdateDevice(state);
        OdGiRasterImagePtr raster = RasterOf(state->device->underlyingDevice());
        auto image = std::make_shared<CQZImageData>();
        AssignImageData(*image, raster, 1);
        result->image = image;
    }
    if (state->resultCallback) {
        // Runs on the worker, so the next queued call waits until the callback returns.
        state->resultCallback(result);
    }
}

void SetColorHandler(const State& state, std::uint32_t color) {
    if (!state->colorConverter) {
        return;
    }
    state->colorConverter->m_fixedColor = color & 0xFFFFFF;
    // The whole model is invalidated because the cached geometry was built with the old colour;
    // nothing is drawn until the next update.
    InvalidateView(state, true);
}

}  // namespace pcp

// The name is read when a device is built, so set it before the load; devices that already exist
// keep their module.
void CPCPCadRender::SetDeviceModuleNameForTest(const std::wstring& name) {
    pcp::ModuleOverride() = name;
}
