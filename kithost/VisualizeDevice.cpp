/*
 * Shows one drawing in one window through the kit's render device. Create loads a display module,
 * sets up the active layout's views, colours, zoom limit and OLE frame cache, and Destroy takes
 * the device, context and editor down again. In between, changes mark parts of the picture invalid
 * and Render brings the frame up to date under the kit lock. A model tile shown alone keeps its
 * rectangle in m_maximizedViewport, and its camera passes through m_pendingCamera from Destroy to
 * the next Create. The OLE caches outlive the device, so their links to its model must be cut
 * before it goes.
 */
#include "kithost/VisualizeDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "app/PVConfigMgr.h"
#include "kit/db/CmColor.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbViewport.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/OdThreads.h"
#include "kit/runtime/RxVariantValue.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "platform/core/SystemInfo.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinUser.h"

namespace {

// Whether any object of the drawing is an OLE frame, looked at side by side. Most drawings have none,
// and then the walks through every entity of the spaces and their blocks to find them are skipped
// (some 140 ms at open on a million entities, walked one by one).
bool DrawingHasOleFrames(const OdDbDatabasePtr& database) {
    const std::vector<OdDbObjectId> ids = database->objectIds();
    std::atomic<bool> found{false};
    constexpr std::size_t kPerPart = 8192;
    // One part per 8192 objects, rounded up, and no more parts than processors: 20000 objects give
    // 3 parts on eight processors and 2 on two. An empty drawing still gets one part, which avoids
    // a division by zero below.
    const unsigned parts = static_cast<unsigned>(std::clamp<std::size_t>(
        (ids.size() + kPerPart - 1) / kPerPart, 1, std::max(1u, std::thread::hardware_concurrency())));
    odRunOnThreads(parts, [&](unsigned part) {
        // Neighbouring parts share their boundary, so no object is missed or looked at twice:
        // 20000 objects in 3 parts split at 6666 and 13333.
        const std::size_t begin = ids.size() * part / parts, end = ids.size() * (part + 1) / parts;
        // The flag just ends the other parts early, so a relaxed read is enough; seeing it late
        // costs a few more objects.
        for (std::size_t i = begin; i < end && !found.load(std::memory_order_relaxed); ++i) {
            OdDbObjectPtr object = ids[i].openObject();
            if (object && object->isKindOf(OdDbOle2Frame::desc())) {
                found = true;
            }
        }
    });
    return found;
}

constexpr wchar_t kDefaultModule[] = L"WinOpenGL.txv";

// An empty name means no override, and CreateKitDevice then asks the settings.
std::wstring& ModuleOverride() {
    static std::wstring name;
    return name;
}

// Puts a property when the device has it; a property it lacks is skipped without a word.
void PutIfPresent(OdRxDictionary* props, const wchar_t* name, const OdRxVariantValue& value) {
    if (props && props->has(name)) {
        props->putAt(name, value.get());
    }
}

// Without a view the answer is -1, below any real scale, so Render's comparison with the
// regenerated scale does not start a regeneration.
double PixelsPerUnit(OdGsView* view) {
    return view ? view->pixelsPerUnit() : -1.0;
}

OdGeExtents3d UnitBox() {
    return OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
}

// The visible device rectangle of a view mapped back into the world (plan view) plane.
OdGeExtents3d DeviceBoxInWorld(OdGsView* view) {
    const OdGsDCRect r = view->screenRect();
    OdGeMatrix3d inv = view->worldToDeviceMatrix().inverse();
    // Two opposite corners are enough, since plan view keeps the rectangle's sides parallel to the
    // axes. Their depth is dropped, so the box lies at z = 0.
    OdGePoint3d a = inv * OdGePoint3d(double(r.m_min.x), double(r.m_max.y), 0);
    OdGePoint3d b = inv * OdGePoint3d(double(r.m_max.x), double(r.m_min.y), 0);
    OdGeExtents3d box;
    box.comparingSet(OdGePoint3d(a.x, a.y, 0), OdGePoint3d(b.x, b.y, 0));
    return box;
}

// Model space to the paper through a viewport looking straight down: the viewport's view centre
// lands on its centre on the paper, scaled by its height over its view height, turned by its twist.
OdGeMatrix3d ModelToPaper(const OdDbViewport& vp) {
    // A viewport 200 high showing 1000 units gives 0.2; a view height of 0 falls back to 1 instead
    // of dividing by it.
    const double scale = vp.viewHeight() > 0 ? vp.height() / vp.viewHeight() : 1.0;
    const OdGePoint3d target = vp.viewTarget();
    const OdGeVector3d viewCentre(vp.viewCenter().x + target.x, vp.viewCenter().y + target.y, 0);
    const OdGePoint3d c = vp.centerPoint();
    // The rightmost step applies first. With scale 0.2, no twist, view centre (500, 300) and paper
    // centre (100, 80), the model point (600, 300) moves to (100, 0), shrinks to (20, 0) and lands
    // at (120, 80).
    return OdGeMatrix3d::translation(OdGeVector3d(c.x, c.y, 0)) * OdGeMatrix3d::scaling(scale) *
           OdGeMatrix3d::rotation(-vp.twistAngle(), OdGeVector3d::kZAxis) *
           OdGeMatrix3d::translation(-viewCentre);
}

// The block a reference inserts when it opens as a block table record (else null), and the
// reference's transform after the given one.
OdDbObjectId InsertedBlock(const OdDbBlockReference& ref, const OdGeMatrix3d* transform,
                           OdGeMatrix3d& combined) {
    // On a null answer the combined matrix is left as it was, so callers test the id before they
    // use it.
    if (!OdDbBlockTableRecord::cast(ref.blockTableRecord().openObject(OdDb::kForRead))) {
        return OdDbObjectId();
    }
    // The reference's own transform applies first and the enclosing one after it, which is what
    // lets nested blocks chain.
    combined = transform ? *transform * ref.blockTransform() : ref.blockTransform();
    return ref.blockTableRecord();
}

}  // namespace

// Integer division: 8 processors give 4 threads, 5 give 2 and 1 gives 0.
std::uint16_t MaxRegenThreadsFor(unsigned processors) {
    return static_cast<std::uint16_t>(processors / 2);
}

// The comparison is exact, case included. An empty setting takes the default silently, while any
// other name is logged first.
std::wstring ChooseRenderModuleName(const std::wstring& configured) {
    if (configured == L"WinOpenGL.txv" || configured == L"WinDirectX.txv") {
        return configured;
    }
    if (!configured.empty()) {
        LogDebug(L"Render device: \"%s\" is not a display module, \"%s\" is used", configured.c_str(),
                 kDefaultModule);
    }
    return kDefaultModule;
}

void CVisualizeDevice::SetModuleNameOverrideForTest(const std::wstring& name) {
    ModuleOverride() = name;
}

// ---------------------------------------------------------------------------------------------------
// Colour converter

OdSmartPtr<CQZColorConversionCallback> CQZColorConversionCallback::createObject() {
    return OdSmartPtr<CQZColorConversionCallback>(new CQZColorConversionCallback);
}

// Red sits in the lowest byte, then green, then blue. Modes 1 to 4 keep the top byte of the input
// and give red, blue, grey and black; mode 5 returns the fixed colour whole, its own top byte
// included, and any other mode changes nothing.
ODCOLORREF CQZColorConversionCallback::convert(ODCOLORREF c) const {
    const ODCOLORREF top = c & 0xFF000000u;
    switch (m_mode) {
        case 1:
            return top | 0x0000FFu;
        case 2:
            return top | 0xFF0000u;
        case 3: {
            const double r = double(c & 0xFF);
            const double g = double((c >> 8) & 0xFF);
            const double b = double((c >> 16) & 0xFF);
            const double sum = 0.587 * g + 0.2989 * r + 0.114 * b;
            // The fraction is cut off: pure red gives 76.2 and so 76. The weights add up to
            // 0.9999, so white becomes 254 and the remainder by 256 does not alter any result.
            const unsigned grey = static_cast<unsigned>(static_cast<long long>(sum) % 256);
            return top | grey | (grey << 8) | (grey << 16);
        }
        case 4:
            return top;
        case 5:
            return m_fixedColor;
        default:
            return c;
    }
}

// ---------------------------------------------------------------------------------------------------
// Life

CVisualizeDevice::CVisualizeDevice(HWND window, int width, int height, OdDbDatabase* database,
                                   std::shared_ptr<CDocStatus> status, int onlyActiveViewport)
    : m_window(window),
      m_width(width),
      m_height(height),
      m_database(database),
      m_status(std::move(status)),
      m_minimumZoomScale(std::make_shared<double>(-1.0)),
      m_viewExtents(UnitBox()),
      m_onlyActiveViewport(onlyActiveViewport) {
    // Without a status the lineweight display is turned off.
    if (m_database) {
        m_database->setLWDISPLAY(m_status && m_status->lineweightShown != 0);
    }
}

// The cache links go first because they point into the device's model. Destroy keeps the model and
// layout caches for the next Create, so they are dropped here.
CVisualizeDevice::~CVisualizeDevice() {
    ClearCurrentOleCache();
    m_layoutOleCaches.clear();
    m_modelOleCache.reset();
    if (m_layoutDevice) {
        Destroy();
    }
    m_converter.release();
}

// The same cache object may also be held by m_modelOleCache or m_layoutOleCaches and live on.
// Dropping the pointer is therefore not enough: markModified holds a raw pointer to the device's
// model and must be cleared before that model goes.
void CVisualizeDevice::ClearCurrentOleCache() {
    if (m_currentOleCache) {
        m_currentOleCache->ResetGraphicsOwners();
        m_currentOleCache->markModified = nullptr;
        m_currentOleCache.reset();
    }
}

// Just stores the size; the device learns of it from ResizeKitDevice or the next Create.
void CVisualizeDevice::SetClientSize(int width, int height) {
    m_width = width;
    m_height = height;
}

void CVisualizeDevice::ResizeKitDevice() {
    if (m_layoutDevice) {
        // The lower edge is the height and the upper edge 0, as window rows count downwards.
        m_layoutDevice->onSize(OdGsDCRect(0, m_width, m_height, 0));
    }
}

// Returns 1 when the device is ready and 0 otherwise. Exceptions of the set-up end here: they are
// logged, and Destroy clears what was built up to that point.
int CVisualizeDevice::Create(ICadViewDeviceHost* view) {
    try {
        return CreateKitDevice(view);
    } catch (const OdError& error) {
        LogDebug(L"Graphic System Initialization Error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Graphic System Initialization Error: Unknown exception is caught...");
    }
    Destroy();
    return 0;
}

// Can run again on the same object: the old device and context are released first and the
// per-device values reset. A missing database, module or device returns 0, while a module of the
// wrong kind or a failed view set-up throws to Create.
int CVisualizeDevice::CreateKitDevice(ICadViewDeviceHost* view) {
    ClearCurrentOleCache();
    m_layoutDevice.release();
    m_context.release();
    m_activeLayout = OdDbObjectId();
    *m_minimumZoomScale = -1.0;
    m_regeneratedScale = -1.0;
    m_viewExtents = UnitBox();
    if (!m_database) {
        Destroy();
        return 0;
    }

    // The override comes before the settings and is not checked against the known module names.
    std::wstring name = ModuleOverride();
    if (name.empty()) {
        std::shared_ptr<TPVSettingData> settings = CPVConfigMgr::GetInstance()->GetSettingData();
        name = ChooseRenderModuleName(settings ? settings->odavdname : std::wstring());
    }
    OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(name), false);
    if (!module) {
        Destroy();
        return 0;
    }
    OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
    if (!gs) {
        throw OdError(eNotThatKindOfClass);
    }
    OdGsDevicePtr device = gs->createDevice();
    if (!device) {
        Destroy();
        return 0;
    }

    // One list serves different modules, because PutIfPresent passes over properties a device
    // lacks. The values are set before the layout's views are created on the device.
    if (OdRxDictionary* props = device->properties()) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        PutIfPresent(props, L"WindowHWND",
                     OdRxVariantValue(std::int64_t(reinterpret_cast<std::intptr_t>(m_window))));
        PutIfPresent(props, L"DoubleBufferEnabled", OdRxVariantValue(true));
        PutIfPresent(props, L"EnableSoftwareHLR", OdRxVariantValue(false));
        PutIfPresent(props, L"DiscardBackFaces", OdRxVariantValue(true));
        PutIfPresent(props, L"BlocksCache", OdRxVariantValue(true));
        PutIfPresent(props, L"DynamicSubEntHlt", OdRxVariantValue(true));
        PutIfPresent(props, L"EnableMultithread", OdRxVariantValue(true));
        PutIfPresent(props, L"MaxRegenThreads",
                     OdRxVariantValue(std::int16_t(MaxRegenThreadsFor(info.dwNumberOfProcessors))));
        PutIfPresent(props, L"UseTTFCache", OdRxVariantValue(false));
        PutIfPresent(props, L"ForcePartialUpdate", OdRxVariantValue(true));
        PutIfPresent(props, L"Deviation", OdRxVariantValue(-0.01));
        // The pointer is turned into its base class before it becomes a number, since the number
        // carries no type that could adjust the address later. m_logger is a member and so must
        // outlive the device's use of it.
        PutIfPresent(props, L"Logger",
                     OdRxVariantValue(std::int64_t(
                         reinterpret_cast<std::intptr_t>(static_cast<OdLoggerBase*>(&m_logger)))));
        PutIfPresent(props, L"UseCompositeMetafiles", OdRxVariantValue(false));
        PutIfPresent(props, L"UseOverlays", OdRxVariantValue(false));
        PutIfPresent(props, L"UseSceneGraph", OdRxVariantValue(true));
        PutIfPresent(props, L"AA2dEnable", OdRxVariantValue(false));
        PutIfPresent(props, L"TextAAEnable", OdRxVariantValue(false));
        // Destroy keeps the converter, so a device created anew starts with the same colour
        // conversion.
        if (m_converter && props->has(L"ColorConverter")) {
            props->putAt(L"ColorConverter", m_converter.get());
        }
    }

    m_context = OdGiContextForDbDatabase::createObject();
    m_context->setDatabase(m_database);
    if (m_converter) {
        m_context->setColorConverter(m_converter.get());
    }
    device->setUserGiContext(m_context.get());
    // The size first: the layout's views fit their saved view to the device's shape.
    device->onSize(OdGsDCRect(0, m_width, m_height, 0));
    m_layoutDevice = OdDbGsManager::setupActiveLayoutViews(device.get(), m_context.get());
    if (!m_layoutDevice) {
        throw OdError(eNotInitializedYet);
    }
    m_activeLayout = m_layoutDevice->layoutId();

    // The layout is opened for writing and changed in the open database itself, so other readers
    // of this layout see both flags cleared.
    if (OdDbLayoutPtr layout = OdDbLayout::cast(m_activeLayout.openObject(OdDb::kForWrite))) {
        layout->setFlag(OdDbPlotSettings::kScaleLineweights, false);
        layout->setFlag(OdDbPlotSettings::kPrintLineweights, false);
    }

    // An active converter decides the background, then the document's status; without either it is
    // 0, black.
    const ODCOLORREF background =
        m_converter ? m_converter->m_backgroundColor : (m_status ? m_status->backgroundColor : 0);
    ApplyPalette(background, true);
    device->onSize(OdGsDCRect(0, m_width, m_height, 0));

    // The screen is painted again in the new colours. The layout's model is new and its cache holds
    // no colour (the palette is applied as it is painted), so what the views' set-up vectorised is kept:
    // on a large drawing that is a whole second vectorisation before the first picture.
    device->invalidate();
    if (m_editor) {
        m_editor->InvalidateModel();
    }

    // Must come before the camera is restored: it creates the m_maximizedViewport record that
    // RestoreCamera works from.
    SetViewportRect(m_onlyActiveViewport);
    const bool modelLayout = m_layoutDevice->isModelLayout();
    // The camera that Destroy saved goes back to the tile shown alone. If the model layout shows
    // all its tiles, the camera is dropped; on a paper layout it stays for a later Create on the
    // model layout.
    if (m_maximizedViewport && modelLayout) {
        if (m_pendingCamera) {
            m_maximizedViewport->camera = std::move(m_pendingCamera);
            int changed = 0;
            RestoreCamera(&changed);
        }
    } else if (!m_maximizedViewport && modelLayout) {
        m_pendingCamera.reset();
    }
    UpdateLayout();

    OdGsView* active = GetActiveView();
    // An up vector along Y counts as plan view, and RefreshVisibleOleFrames then compares frames
    // in world coordinates.
    m_planView = active && active->upVector().isEqualTo(OdGeVector3d(0, 1, 0)) ? 1 : 0;
    if (active) {
        if (active->mode() != OdGsView::k2DOptimized) {
            active->setMode(OdGsView::k2DOptimized);
        }
        OdGePoint3d lo, hi;
        // If the view has no extents, the unit box set at the start remains.
        if (active->drawingExtents(lo, hi)) {
            m_viewExtents = OdGeExtents3d(lo, hi);
        }
        UpdateZoomOutLimit(m_viewExtents, view);
        // The starting point for Render, which regenerates once the view is zoomed in beyond this
        // scale.
        m_regeneratedScale = PixelsPerUnit(active);
    }

    // Built once and kept over later devices. It must exist before a layout cache is built,
    // because the layout's viewports take their frames from it.
    if (!m_modelOleCache) {
        m_modelOleCache = BuildModelCache();
    }
    if (m_layoutDevice->blockId() == m_database->getModelSpaceId()) {
        m_currentOleCache = m_modelOleCache;
    } else {
        // Each paper layout gets its own cache on first use, which is found again by its id when
        // the layout returns.
        auto it = m_layoutOleCaches.find(m_activeLayout);
        if (it == m_layoutOleCaches.end()) {
            it = m_layoutOleCaches
                     .emplace(m_activeLayout, BuildLayoutCache(m_activeLayout, active, m_modelOleCache))
                     .first;
        }
        m_currentOleCache = it->second;
    }
    // A kept cache may still hold the refresh state of an earlier device, which means nothing to
    // the new one.
    m_currentOleCache->pendingKeys.clear();
    m_currentOleCache->refreshedObjects.clear();
    OdGsModel* model = m_layoutDevice->gsModel();
    // The model is captured as a raw pointer, so ClearCurrentOleCache has to run before the device
    // is released.
    m_currentOleCache->markModified = [model](const OdDbObjectId& id) {
        if (model) {
            model->onModified(id, OdDbObjectId());
        }
    };
    return 1;
}

// Needs the device to be in place, so CreateKitDevice calls it after the views are set up; without
// a device it does nothing.
void CVisualizeDevice::ApplyPalette(ODCOLORREF background, bool toContext) {
    OdGsDevice* device = GetGsDevice();
    if (!device) {
        return;
    }
    const ODCOLORREF* standard = odcmAcadPalette(background);
    ODCOLORREF palette[256];
    // The standard palette is read-only and picked by the background, so entry 0 is replaced with
    // the background in a copy.
    std::copy(standard, standard + 256, palette);
    palette[0] = background;
    device->setLogicalPalette(palette, 256);
    device->setBackgroundColor(background);
    if (toContext && m_context) {
        m_context->setPaletteBackground(background);
    }
}

// The order matters: the editor holds a raw pointer to the layout device, and SaveCamera reads the
// active view, so both steps come before the release. Calling it again with nothing left is
// harmless.
void CVisualizeDevice::Destroy() {
    if (m_editor) {
        m_editor->Detach();
        m_editor.reset();
    }
    if (m_maximizedViewport) {
        int changed = 0;
        SaveCamera(&changed);
        // Moved out of the record before that is dropped, so the next Create can show the tile
        // with the same camera.
        m_pendingCamera = m_maximizedViewport->camera;
        m_maximizedViewport.reset();
    }
    m_activeLayout = OdDbObjectId();
    m_layoutDevice.release();
    m_context.release();
    ClearCurrentOleCache();
}

// There is one editor per device. While it exists, further calls return it and ignore the
// callbacks passed in; without a device the answer is null.
std::shared_ptr<ICadEditorBase> CVisualizeDevice::CreateEditor(
    ICadViewDeviceHost* view, std::function<void(CadViewEventType)> viewChanged,
    std::function<void(int)> toolState) {
    if (!m_editor && m_layoutDevice) {
        TCadEditorCreateParam param;
        param.toolStateCallback = std::move(toolState);
        param.view = view;
        param.database = m_database;
        param.layoutDevice = m_layoutDevice.get();
        // The editor shares this number, so a limit written later by UpdateZoomOutLimit reaches it
        // without a call.
        param.minimumZoomScale = m_minimumZoomScale;
        param.viewChanged = [this, viewChanged](CadViewEventType event) { OnViewEvent(viewChanged, event); };
        m_editor = CreateCadEditor(param);
        if (m_editor) {
            m_editor->Init(m_status);
        }
    }
    return m_editor;
}

// A zoom changes the size of every OLE frame on the screen, so all are marked pending before the
// visible ones are refreshed. A pan step refreshes without marking them all again. The caller's
// callback runs last, when the frames are already up to date.
void CVisualizeDevice::OnViewEvent(const std::function<void(CadViewEventType)>& viewChanged,
                                   CadViewEventType event) {
    if (event == kCadViewZoomed) {
        if (m_currentOleCache) {
            m_currentOleCache->MarkAllPending();
            RefreshVisibleOleFrames();
        }
    } else if (event == kCadViewPanStep) {
        RefreshVisibleOleFrames();
    }
    if (viewChanged) {
        viewChanged(event);
    }
}

// ---------------------------------------------------------------------------------------------------
// Rendering

int CVisualizeDevice::Render() {
    if (!m_layoutDevice) {
        return kRenderNoDevice;
    }
    std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
    OdGsDevice* device = GetGsDevice();
    OdRxDictionary* props = device->properties();
    // A device that does not paint the window itself (WindowHWND) draws into its own bitmap, which
    // is copied onto the window here; one that takes a device context gets the window's for the pass.
    const bool ownsWindow = props && props->has(L"WindowHWND");
    // No device context is fetched when the device paints the window itself, and the copy at the
    // end is then skipped.
    HDC dc = !ownsWindow && m_window ? ::GetDC(m_window) : nullptr;
    const bool takesDc = dc && props && props->has(L"WindowHDC");
    if (takesDc) {
        props->putAt(L"WindowHDC", OdRxVariantValue(std::int64_t(reinterpret_cast<std::intptr_t>(dc))).get());
    }
    int result = kRenderDone;
    try {
        m_layoutDevice->update();
        if (props && props->has(L"RegenCoef")) {
            const double coef = odGsGetDoubleProperty(device, L"RegenCoef", 0.0);
            if (coef >= 1.0) {
                const double x = PixelsPerUnit(GetActiveView());
                // With a coefficient of at least 1, zooming in past the last regenerated scale
                // rebuilds everything and updates again. After a regeneration at 2 pixels per
                // unit, a view at 5 triggers one and 5 is remembered; going back to 3 does not.
                if (x > m_regeneratedScale) {
                    m_regeneratedScale = x;
                    device->invalidate();
                    if (OdGsModel* model = m_layoutDevice->gsModel()) {
                        model->invalidate(OdGsModel::kInvalidateAll);
                    }
                    m_layoutDevice->update();
                }
            }
        }
        // The window gets the whole kept frame: a pass that found nothing invalid still answers a
        // paint, and the device's own copy takes the device rectangle's corners as they come.
        if (dc) {
            if (auto* bitmap = dynamic_cast<OdGsBitmapDevice*>(device); bitmap && bitmap->surface()) {
                if (cairo_t* out = GdiBeginCairo(dc)) {
                    cairo_set_source_surface(out, bitmap->surface(), 0, 0);
                    // SOURCE replaces the window's pixels instead of blending the frame over what
                    // was there.
                    cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
                    cairo_paint(out);
                    GdiEndCairo(dc, out);
                }
            }
        }
    } catch (const OdError& error) {
        LogDebug(L"Rendering err:%s", error.description().c_str());
        result = kRenderKitError;
    } catch (...) {
        LogDebug(L"Rendering err: Unknown exception is caught...");
        result = kRenderOtherError;
    }
    // Runs after a failed pass too, so the device is not left with a handle that is released just
    // below.
    if (takesDc) {
        props->putAt(L"WindowHDC", OdRxVariantValue(std::int64_t(0)).get());
    }
    if (dc) {
        ::ReleaseDC(m_window, dc);
    }
    return result;
}

// Marks what has to be painted and paints nothing itself; the next Render does that. The
// whole-model way also throws away the vectorised content, which colour changes need and which is
// slow on large drawings.
void CVisualizeDevice::InvalidateModel(bool wholeModel) {
    if (!m_layoutDevice) {
        return;
    }
    OdGsDevice* device = GetGsDevice();
    if (wholeModel) {
        device->invalidate();
        if (OdGsModel* model = m_layoutDevice->gsModel()) {
            model->invalidate(OdGsModel::kInvalidateAll);
        }
    } else {
        // The kit knows what moved and what changed (cameras, logged entity changes, overlays): the
        // next update paints just that and keeps the rest of its retained picture.
        device->invalidateModelChanges();
        device->invalidateOverlays();
    }
    if (m_editor) {
        m_editor->InvalidateModel();
    }
}

// An entity with graphics of its own is logged as modified and, unless it is a block reference,
// that is all. A block reference, or an entity without graphics of its own, also has its owners
// marked and the whole view invalidated.
void CVisualizeDevice::UpdateEntityDisplay(OdDbEntity* entity) {
    OdGsModel* model = m_layoutDevice ? m_layoutDevice->gsModel() : nullptr;
    if (!entity || !model) {
        return;
    }
    if (HasGraphicsNode(entity)) {
        if (!OdDbBlockReference::cast(entity)) {
            // The model logs where the entity was and where it is now: the next update paints those
            // parts, not the whole view (a million entities at extents).
            model->onModified(entity->objectId(), OdDbObjectId());
            GetGsDevice()->invalidateModelChanges();
            return;
        }
        model->onModified(entity->objectId(), OdDbObjectId());
    }
    InvalidateOwnerChain(entity->ownerId());
    GetGsDevice()->invalidate();
}

// Climbs from owner to owner until one has graphics of its own, and marks that one. For a line in
// a block inserted twice, the climb reaches the block, which may have no graphics itself, and goes
// on from both references.
void CVisualizeDevice::InvalidateOwnerChain(OdDbObjectId owner) {
    OdGsModel* model = m_layoutDevice ? m_layoutDevice->gsModel() : nullptr;
    // The counter bounds the climb within one call; each recursive call counts anew.
    for (int guard = 0; guard < 10000 && !owner.isNull() && model; ++guard) {
        OdDbObjectPtr object = owner.isErased() ? OdDbObjectPtr() : owner.openObject(OdDb::kForRead);
        if (!object) {
            return;
        }
        if (HasGraphicsNode(object.get())) {
            model->onModified(owner, OdDbObjectId());
            return;
        }
        if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(object)) {
            // A layout's block is the top of the chain, so there are no references to follow from
            // it.
            if (block->isLayout()) {
                return;
            }
            OdDbObjectIdArray refs;
            block->getBlockReferenceIds(refs, true, false);
            for (const OdDbObjectId& ref : refs) {
                InvalidateOwnerChain(ref);
            }
            return;
        }
        owner = object->ownerId();
    }
}

// The box grows and does not shrink: if it ends at x = 100 and the entity reaches 140, it then
// ends at 140, while an entity within it changes nothing. Entities without valid extents are
// passed over.
void CVisualizeDevice::OnEntityChanged(OdDbEntity* entity, ICadViewDeviceHost* view) {
    if (!entity) {
        return;
    }
    OdGeExtents3d ext;
    if (entity->getGeomExtents(ext) != eOk || !ext.isValidExtents()) {
        return;
    }
    OdGePoint3d lo = m_viewExtents.minPoint();
    OdGePoint3d hi = m_viewExtents.maxPoint();
    bool changed = false;
    auto lower = [&changed](double& v, double w) {
        if (w < v) {
            v = w;
            changed = true;
        }
    };
    auto raise = [&changed](double& v, double w) {
        if (w > v) {
            v = w;
            changed = true;
        }
    };
    lower(lo.x, ext.minPoint().x);
    lower(lo.y, ext.minPoint().y);
    raise(hi.x, ext.maxPoint().x);
    raise(hi.y, ext.maxPoint().y);
    if (changed) {
        m_viewExtents = OdGeExtents3d(lo, hi);
        UpdateZoomOutLimit(m_viewExtents, view);
    }
}

void CVisualizeDevice::UpdateZoomOutLimit(const OdGeExtents3d& box, ICadViewDeviceHost* view) {
    const double a = std::fabs(box.maxPoint().x - box.minPoint().x);
    const double b = std::fabs(box.maxPoint().y - box.minPoint().y);
    const double p = view ? view->ScaleDpiF(150.0) : 150.0;
    const double span = a > b ? a : b;
    // An empty or degenerate box gives no limit at all rather than an infinite one: zooming out
    // stays possible.
    double scale = span > 0 && std::isfinite(span) ? p / span : 0.0;
    // Written as "not greater than 0" so that a NaN is caught as well.
    if (!(scale > 0) || !std::isfinite(scale)) {
        scale = 0.0;
    }
    *m_minimumZoomScale = scale;
}

// On paper this is the overall view of the sheet, even if a viewport in it is active. Code that
// deals with model tiles asks the layout device for its activeView directly.
OdGsView* CVisualizeDevice::GetActiveView() const {
    if (!m_layoutDevice) {
        return nullptr;
    }
    if (auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_layoutDevice.get())) {
        return paper->overallView();
    }
    return m_layoutDevice->activeView();
}

// ---------------------------------------------------------------------------------------------------
// Layout, viewports, cameras

void CVisualizeDevice::UpdateLayout() {
    if (!m_layoutDevice) {
        return;
    }
    const ODCOLORREF* palette = odcmAcadPalette(m_status ? m_status->backgroundColor : 0);
    const int n = m_layoutDevice->numViews();
    OdGsView* active = m_layoutDevice->activeView();
    if (m_layoutDevice->isModelLayout()) {
        if (n >= 2 && !m_maximizedViewport) {
            for (int i = 0; i < n; ++i) {
                OdGsView* v = m_layoutDevice->viewAt(i);
                if (v == active) {
                    v->setViewportBorderVisibility(true);
                    v->setViewportBorderProperties(palette[150], 4);
                } else {
                    v->setViewportBorderVisibility(false);
                }
            }
        } else if (active) {
            active->setViewportBorderVisibility(false);
        }
    } else if (n >= 2) {
        for (int i = 0; i < n; ++i) {
            m_layoutDevice->viewAt(i)->setViewportBorderVisibility(false);
        }
    }
}

// Shows the active model tile alone over the whole window, or brings all tiles back, and returns 1
// if the views were changed. It has an effect on a model layout with at least two views.
int CVisualizeDevice::SetViewportRect(int showAlone) {
    const bool modelWithTiles =
        m_layoutDevice && m_layoutDevice->isModelLayout() && m_layoutDevice->numViews() >= 2;
    OdGsView* active = m_layoutDevice ? m_layoutDevice->activeView() : nullptr;
    if (showAlone) {
        if (!modelWithTiles || !active) {
            return 0;
        }
        auto record = std::make_shared<TViewportRect>();
        // The tile's rectangle is read before it is widened, as it is needed to put the tile back
        // later. Viewport corners are fractions of the device, so (0, 0) to (1, 1) fills it.
        active->getViewport(record->lowerLeft, record->upperRight);
        active->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
        for (int i = 0; i < m_layoutDevice->numViews(); ++i) {
            if (m_layoutDevice->viewAt(i) != active) {
                m_layoutDevice->viewAt(i)->hide();
            }
        }
        m_maximizedViewport = record;
        return 1;
    }
    if (!m_maximizedViewport) {
        return 0;
    }
    if (modelWithTiles && active) {
        active->setViewport(m_maximizedViewport->lowerLeft, m_maximizedViewport->upperRight);
        for (int i = 0; i < m_layoutDevice->numViews(); ++i) {
            m_layoutDevice->viewAt(i)->show();
        }
        m_maximizedViewport.reset();
        return 1;
    }
    // The tiles this record belonged to are not on the device, so there is nothing to put back and
    // the record is dropped.
    m_maximizedViewport.reset();
    return 0;
}

// Reports 1 if a camera was saved, which takes a tile shown alone and an active view. The view is
// left in its tile's rectangle; RestoreCamera widens it again.
void CVisualizeDevice::SaveCamera(int* result) {
    if (result) {
        *result = 0;
    }
    OdGsView* active = m_layoutDevice ? m_layoutDevice->activeView() : nullptr;
    if (!m_maximizedViewport || !active) {
        return;
    }
    auto camera = std::make_shared<TViewportCameraParam>();
    camera->position = active->position();
    camera->target = active->target();
    camera->upVector = active->upVector();
    camera->fieldWidth = active->fieldWidth();
    camera->fieldHeight = active->fieldHeight();
    camera->perspective = active->isPerspective();
    m_maximizedViewport->camera = camera;
    // Must come before the write to the database, or the drawing would record the tile as filling
    // the whole window.
    active->setViewport(m_maximizedViewport->lowerLeft, m_maximizedViewport->upperRight);
    // The record of the tile gets its own rectangle back with the camera shown alone.
    m_layoutDevice->writeViewsToDatabase();
    if (result) {
        *result = 1;
    }
}

// Widens the tile to the whole device again and, if a camera was saved, applies it. The result is
// 1 even when there was no camera to apply.
void CVisualizeDevice::RestoreCamera(int* result) {
    if (result) {
        *result = 0;
    }
    OdGsView* active = m_layoutDevice ? m_layoutDevice->activeView() : nullptr;
    if (!m_maximizedViewport || !active) {
        return;
    }
    active->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
    // Moving the camera out means a saved one is applied once; a second call leaves the view's
    // present camera alone.
    if (std::shared_ptr<TViewportCameraParam> camera = std::move(m_maximizedViewport->camera)) {
        active->setView(camera->position, camera->target, camera->upVector, camera->fieldWidth,
                        camera->fieldHeight,
                        camera->perspective ? OdGsView::kPerspective : OdGsView::kParallel);
    }
    if (result) {
        *result = 1;
    }
}

// ---------------------------------------------------------------------------------------------------
// Colours

void CVisualizeDevice::SetColorConverter() {
    OdGsDevice* device = GetGsDevice();
    if (!device) {
        return;
    }
    if (!m_converter) {
        m_converter = CQZColorConversionCallback::createObject();
        if (device->properties() && device->properties()->has(L"ColorConverter")) {
            device->properties()->putAt(L"ColorConverter", m_converter.get());
        }
        if (m_context) {
            m_context->setColorConverter(m_converter.get());
        }
    }
    m_converter->m_mode = 4;
    m_converter->m_backgroundColor = 0xFFFFFF;
    if (device->getBackgroundColor() != 0xFFFFFF) {
        SetBackgroundColor(0xFFFFFF);
    }
    // Colours may already be part of the vectorised content, so the whole model is invalidated and
    // not just the changes.
    InvalidateModel(true);
}

// Undoes SetColorConverter. The device and the context let go of the converter before it is
// released here, and the background returns to the document's own.
void CVisualizeDevice::ClearColorConverter() {
    OdGsDevice* device = GetGsDevice();
    if (!device) {
        return;
    }
    if (device->properties() && device->properties()->has(L"ColorConverter")) {
        device->properties()->putAt(L"ColorConverter", nullptr);
    }
    if (m_context) {
        m_context->setColorConverter(nullptr);
    }
    m_converter.release();
    const ODCOLORREF background = m_status ? m_status->backgroundColor : 0;
    if (device->getBackgroundColor() != background) {
        SetBackgroundColor(background);
    }
    InvalidateModel(true);
}

// The borders take their colour from a palette too, so UpdateLayout follows the new palette.
void CVisualizeDevice::SetBackgroundColor(ODCOLORREF color) {
    ApplyPalette(color, true);
    UpdateLayout();
}

// ---------------------------------------------------------------------------------------------------
// OLE frames

void CVisualizeDevice::CollectBlockOleFrames(OdDbObjectId blockId, const OdGeMatrix3d* transform,
                                             CGsModelByDeviation& cache) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForRead));
    if (!block) {
        return;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (!entity) {
            continue;
        }
        if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(entity)) {
            OdGeMatrix3d m;
            if (OdDbObjectId inserted = InsertedBlock(*ref, transform, m); !inserted.isNull()) {
                CollectBlockOleFrames(inserted, &m, cache);
            }
            continue;
        }
        if (OdDbOle2Frame::cast(entity)) {
            // The transform is copied because the caller's matrix is a local variable of the
            // recursion and is gone when the walk returns, while the cache entry stays.
            cache.AddEntity(entity.get(), transform ? std::make_shared<OdGeMatrix3d>(*transform) : nullptr);
        }
    }
}

// Follows the same nesting as CollectBlockOleFrames. The matrix goes unused here, as RemoveEntity
// needs just the entity.
void CVisualizeDevice::RemoveBlockOleFrames(OdDbObjectId blockId, CGsModelByDeviation& cache) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForRead));
    if (!block) {
        return;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(entity)) {
            OdGeMatrix3d m;
            if (OdDbObjectId inserted = InsertedBlock(*ref, nullptr, m); !inserted.isNull()) {
                RemoveBlockOleFrames(inserted, cache);
            }
        } else if (OdDbOle2Frame::cast(entity)) {
            cache.RemoveEntity(entity.get());
        }
    }
}

// Without OLE frames the answer is an empty cache and not null, so CreateKitDevice can use it
// without a test. The check for the model space comes first and throws to Create if it fails.
std::shared_ptr<CGsModelByDeviation> CVisualizeDevice::BuildModelCache() {
    auto cache = std::make_shared<CGsModelByDeviation>();
    OdDbObjectPtr space = m_database->getModelSpaceId().openObject(OdDb::kForRead);
    if (!OdDbBlockTableRecord::cast(space)) {
        throw OdError(eNotThatKindOfClass);
    }
    if (DrawingHasOleFrames(m_database)) {
        CollectBlockOleFrames(m_database->getModelSpaceId(), nullptr, *cache);
    }
    return cache;
}

// Like BuildModelCache, but the walk also takes in the model's frames that are seen through the
// layout's viewports.
std::shared_ptr<CGsModelByDeviation> CVisualizeDevice::BuildLayoutCache(
    const OdDbObjectId& layoutId, OdGsView* overall, const std::shared_ptr<CGsModelByDeviation>& model) {
    auto cache = std::make_shared<CGsModelByDeviation>();
    OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.openObject(OdDb::kForRead));
    if (!layout || !OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject(OdDb::kForRead))) {
        throw OdError(eNotThatKindOfClass);
    }
    if (DrawingHasOleFrames(m_database)) {
        CollectLayoutOleFrames(layout->getBlockTableRecordId(), nullptr, overall, model, *cache);
    }
    return cache;
}

// Frames on the paper are added as in a model space walk. A viewport adds the model cache's
// frames, placed on the paper and limited to the viewport's rectangle.
void CVisualizeDevice::CollectLayoutOleFrames(OdDbObjectId blockId, const OdGeMatrix3d* transform,
                                              OdGsView* overall,
                                              const std::shared_ptr<CGsModelByDeviation>& model,
                                              CGsModelByDeviation& layoutCache) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForRead));
    if (!block) {
        return;
    }
    // Viewport boxes are compared in the overall view's eye coordinates; without such a view the
    // viewports are passed over below.
    const OdGeMatrix3d viewing = overall ? overall->viewingMatrix() : OdGeMatrix3d::kIdentity;
    OdDbObjectId overallViewport;
    if (OdDbLayoutPtr current = OdDbLayout::cast(m_database->currentLayoutId().openObject(OdDb::kForRead))) {
        const OdDbObjectIdArray& vps = current->getViewportArray();
        if (!vps.empty()) {
            // The first viewport of the current layout stands for the sheet itself and not for a
            // window into the model, so it must not add the model's frames.
            overallViewport = vps.front();
        }
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (!entity) {
            continue;
        }
        if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(entity)) {
            OdGeMatrix3d m;
            if (OdDbObjectId inserted = InsertedBlock(*ref, transform, m); !inserted.isNull()) {
                CollectLayoutOleFrames(inserted, &m, overall, model, layoutCache);
            }
            continue;
        }
        if (OdDbViewportPtr vp = OdDbViewport::cast(entity)) {
            if (vp->objectId() == overallViewport || !overall || !model) {
                continue;
            }
            // The kit draws a viewport inside the overall view: model space through the viewport's
            // own view into its rectangle on the paper.
            OdGeExtents3d paperBox;
            if (vp->getGeomExtents(paperBox) != eOk || !paperBox.isValidExtents()) {
                continue;
            }
            OdGeMatrix3d modelToPaper = ModelToPaper(*vp);
            // The paper box is turned into eye coordinates and flattened to z = 0, so depth plays
            // no part when frames are compared with it.
            OdGeExtents3d eyeBox = paperBox;
            eyeBox.transformBy(viewing);
            OdGeExtents3d flat(OdGePoint3d(eyeBox.minPoint().x, eyeBox.minPoint().y, 0),
                               OdGePoint3d(eyeBox.maxPoint().x, eyeBox.maxPoint().y, 0));
            model->AddViewportEntries(modelToPaper, flat, viewing, layoutCache);
            continue;
        }
        if (OdDbOle2Frame::cast(entity)) {
            layoutCache.AddEntity(entity.get(),
                                  transform ? std::make_shared<OdGeMatrix3d>(*transform) : nullptr);
        }
    }
}

// Keeps the cache in use in step with the drawing. An appended reference brings in the frames of
// its block, nested ones included, each placed by the reference's transform.
void CVisualizeDevice::OnObjectAppended(OdDbObject* object) {
    if (!m_currentOleCache || !object) {
        return;
    }
    if (OdDbOle2Frame* frame = OdDbOle2Frame::cast(object).get()) {
        m_currentOleCache->AddEntity(frame, nullptr);
    } else if (OdDbBlockReference* ref = OdDbBlockReference::cast(object).get()) {
        OdGeMatrix3d m;
        if (OdDbObjectId inserted = InsertedBlock(*ref, nullptr, m); !inserted.isNull()) {
            CollectBlockOleFrames(inserted, &m, *m_currentOleCache);
        }
    }
}

// The counterpart of OnObjectAppended: an erased reference takes the frames found in its block out
// of the cache in use.
void CVisualizeDevice::OnObjectErased(OdDbObject* object) {
    if (!m_currentOleCache || !object) {
        return;
    }
    if (OdDbOle2Frame* frame = OdDbOle2Frame::cast(object).get()) {
        m_currentOleCache->RemoveEntity(frame);
    } else if (OdDbBlockReference* ref = OdDbBlockReference::cast(object).get()) {
        OdGeMatrix3d m;
        if (OdDbObjectId inserted = InsertedBlock(*ref, nullptr, m); !inserted.isNull()) {
            RemoveBlockOleFrames(inserted, *m_currentOleCache);
        }
    }
}

// Hands the visible area to the cache in use, which refreshes the frames there. In plan view,
// world coordinates serve as they are, which saves transforming the frames.
void CVisualizeDevice::RefreshVisibleOleFrames() {
    if (!m_currentOleCache) {
        return;
    }
    OdGsView* view = GetActiveView();
    if (!view) {
        return;
    }
    if (m_planView) {
        m_currentOleCache->RefreshVisible(DeviceBoxInWorld(view));
        return;
    }
    // Not looking straight down: the frames are compared in the view's eye coordinates.
    const OdGeMatrix3d toEye = view->viewingMatrix();
    OdGeExtents3d worldBox = DeviceBoxInWorld(view);
    OdGeExtents3d eyeBox = worldBox;
    eyeBox.transformBy(toEye);
    // The box is flattened to z = 0 like the viewport boxes of a layout cache, and the same matrix
    // is passed along so that the frames can be brought into these coordinates.
    OdGeExtents3d flat(OdGePoint3d(eyeBox.minPoint().x, eyeBox.minPoint().y, 0),
                       OdGePoint3d(eyeBox.maxPoint().x, eyeBox.maxPoint().y, 0));
    m_currentOleCache->RefreshVisible(flat, toEye);
}
