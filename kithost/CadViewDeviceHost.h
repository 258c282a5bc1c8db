// What the render device needs of the view and of the editor that live above it. The view and the
// editor implement these; the editor's maker is installed at start-up by the folder that builds it.
// Until it is installed the device makes no editor and the view works without one.
#pragma once

#include <functional>
#include <memory>

#include "kit/ge/GePoint3d.h"

class OdDbDatabase;
class OdGsLayoutHelper;

// The two world corners of a window picked with the window-rectangle tool (the view picks it, the frame
// window narrows its recognition to it).
struct TSelectedWindowRect {
    OdGePoint3d first;
    OdGePoint3d second;
};

// The per-document display state shared by the view, the render device and the editor.
struct CDocStatus {
    int gridShown = 0;                 // background grid shown (0/1)
    int gridSnap = 0;                  // grid snap on (0/1)
    int lineweightShown = 0;           // lineweight display on (0/1)
    unsigned int backgroundColor = 0;  // 0x00BBGGRR
};

// View changes the editor reports through the device to the view.
enum CadViewEventType : int {
    kCadViewZoomed = 0,
    kCadViewPanStep = 1,
    kCadViewTopBottomSwitched = 4,
    kCadViewRotated = 5,
};

// The view as the device sees it.
class ICadViewDeviceHost {
public:
    virtual ~ICadViewDeviceHost() = default;
    // A length scaled by the UI scale.
    virtual double ScaleDpiF(double length) = 0;
};

// The editor as the device sees it.
class ICadEditorBase {
public:
    virtual ~ICadEditorBase() = default;
    virtual void Init(const std::shared_ptr<CDocStatus>& status) = 0;
    // Lets go of the views and the device; the device is about to go.
    virtual void Detach() = 0;
    // The editor's own graphics model (tools, grid) must be drawn again.
    virtual void InvalidateModel() = 0;
};

// Everything the editor's maker receives.
struct TCadEditorCreateParam {
    std::function<void(int)> toolStateCallback;
    ICadViewDeviceHost* view = nullptr;
    OdDbDatabase* database = nullptr;
    OdGsLayoutHelper* layoutDevice = nullptr;
    std::shared_ptr<double> minimumZoomScale;
    std::function<void(CadViewEventType)> viewChanged;
};

using CadEditorFactory = std::function<std::shared_ptr<ICadEditorBase>(const TCadEditorCreateParam&)>;

// Installed once at start-up; an empty factory uninstalls it.
void SetCadEditorFactory(CadEditorFactory factory);
bool HasCadEditorFactory();
// Null (with one log line) while no factory is installed.
std::shared_ptr<ICadEditorBase> CreateCadEditor(const TCadEditorCreateParam& param);
