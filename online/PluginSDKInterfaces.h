// The interfaces between this program and the sibling image viewer's plug-in library: the plug-in
// object the library's CreatePluginSDK makes, and the callback object the program hands it. Both sides
// keep the slot order below; texts are wide (the program's wchar_t) except the JSON-RPC messages,
// which are NUL-terminated UTF-8.
#pragma once

#include <cstdint>

#include "platform/core/Com.h"

inline constexpr IID IID_IPluginSDKCallback = np::MakeGuid("236B8A61-D68A-4A9A-A634-5AA94CA5E843");

struct IPluginSDKCallback : IUnknown {
    // The display id of the host's main window (its X window); 0 without one.
    virtual std::uint64_t STDMETHODCALLTYPE GetHostWindow() = 0;
    // 36 characters: a GUID in upper-case hexadecimal, 8-4-4-4-12, no braces.
    virtual const wchar_t* STDMETHODCALLTYPE GetHostId() = 0;
    virtual const wchar_t* STDMETHODCALLTYPE GetLauncherId() = 0;
    virtual const wchar_t* STDMETHODCALLTYPE GetPositionId() = 0;
    // One JSON-RPC reply or notification; may be called on any thread of the plug-in.
    virtual HRESULT STDMETHODCALLTYPE OnMessage(const char* text) = 0;

protected:
    ~IPluginSDKCallback() = default;
};

struct IPluginSDK : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize(IPluginSDKCallback* callback) = 0;
    // One JSON-RPC request.
    virtual HRESULT STDMETHODCALLTYPE Invoke(const char* text) = 0;
    virtual void STDMETHODCALLTYPE Uninitialize() = 0;

protected:
    ~IPluginSDK() = default;
};

// The library's one export: CreatePluginSDK(0) gives the plug-in object or null.
using PFN_CreatePluginSDK = IPluginSDK* (*)(int reserved);
inline constexpr char kCreatePluginSDKName[] = "CreatePluginSDK";
