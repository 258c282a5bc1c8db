// The interfaces between the program and a web-view engine module: the factory the module's
// GetWebViewFactory hands out, the web view it makes, the listener the program gives it and the
// script functions the program registers. Both sides keep the slot order below; texts are the
// program's wide texts. The engine calls the listener and the functions on the UI thread.
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"

namespace VrnWebView {

struct IWebView;

// A native function a page may call by name.
struct IWebViewExecuteFunction {
    // result: a new text the engine hands back through FreeResult; left untouched for no result.
    virtual HRESULT Execute(const wchar_t* name, const wchar_t* const* args, std::uint32_t count,
                            wchar_t** result) = 0;
    virtual void FreeResult(wchar_t* result) = 0;
    // The engine owns a registered function and ends it here.
    virtual void Delete() = 0;

protected:
    ~IWebViewExecuteFunction() = default;
};

struct IWebViewListener {
    virtual void OnWebViewCreated(IWebView* view) = 0;
    virtual void OnLoadStarted(IWebView* view) = 0;
    virtual void OnTitleChanged(IWebView* view, const wchar_t* title) = 0;
    virtual void OnLoadError(IWebView* view, const wchar_t* address) = 0;
    virtual void OnLoadComplete(IWebView* view) = 0;
    virtual void OnNavigated(IWebView* view, const wchar_t* address) = 0;
    virtual void OnEventOne(IWebView* view, const wchar_t* text) = 0;
    virtual void OnEventTwo(IWebView* view, const wchar_t* text) = 0;

protected:
    ~IWebViewListener() = default;
};

struct IWebView {
    virtual void SetListener(IWebViewListener* listener) = 0;
    virtual void Navigate(const wchar_t* address, int flags) = 0;
    virtual void Show(int show) = 0;
    // The rectangle in the parent window the view was made in.
    virtual void SetBounds(const RECT& rect) = 0;
    // Destroys the view; the pointer is dead afterwards.
    virtual void Close() = 0;
    // bytes: in, the room of value; out, what was written.
    virtual HRESULT GetOption(const wchar_t* name, void* value, std::uint32_t* bytes) = 0;
    // bytes 0: value is a wide text.
    virtual HRESULT SetOption(const wchar_t* name, const void* value, std::uint32_t bytes) = 0;
    virtual HRESULT RegisterFunction(const wchar_t* name, IWebViewExecuteFunction* function) = 0;

protected:
    ~IWebView() = default;
};

struct IWebViewFactory {
    // parent: the display id of the window the view goes into; rect: its place there.
    virtual IWebView* CreateWebView(int engineType, std::uint64_t parent, const RECT& rect, const wchar_t* address,
                                    const wchar_t* extra) = 0;

protected:
    ~IWebViewFactory() = default;
};

// What the program's message wait needs to serve the engine's own event sources on the UI thread.
struct TWaitDescriptor {
    int fd;
    short events;
    short revents;
};
struct IWebViewEventSource {
    // Fills up to room descriptors to wait on and the longest wait (-1: none); returns how many it wants.
    virtual int Prepare(TWaitDescriptor* fds, int room, int* timeoutMs) = 0;
    // After the wait: runs whatever is due.
    virtual void Dispatch(TWaitDescriptor* fds, int count) = 0;

protected:
    ~IWebViewEventSource() = default;
};

}  // namespace VrnWebView

// The engine type of the system's engine, asked of IsSupportedWebViewEngine.
inline constexpr int kWebViewEngineType = 2;

using PFN_GetWebViewFactory = VrnWebView::IWebViewFactory* (*)();
using PFN_IWebViewToIWebViewEx = void* (*)(VrnWebView::IWebView*);
using PFN_IsSupportedWebViewEngine = int (*)(int engineType, int reserved);
// Our modules' fourth export: the event source to serve on the UI thread (null when none).
using PFN_GetWebViewEventSource = VrnWebView::IWebViewEventSource* (*)();
