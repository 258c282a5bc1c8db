// What the tests' stand-in engine module records and lets the tests steer. The module finds the test's
// record through NP_FAKE_ENGINE_STATE (its address in this process), so every copy of the module that
// a test loads shares it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/WebViewInterfaces.h"

struct TFakeView;

struct TFakeEngineState {
    bool supported = true;
    bool refuseCreate = false;
    int factoryCalls = 0;
    std::vector<TFakeView*> views;  // every view made, closed ones too (never freed while the test runs)
};

struct TFakeView final : VrnWebView::IWebView {
    TFakeView() = default;
    TFakeView(const TFakeView&) = delete;
    TFakeView& operator=(const TFakeView&) = delete;
    // The engine owns the functions registered with it.
    ~TFakeView() {
        for (auto& [name, function] : functions) {
            function->Delete();
        }
    }

    void SetListener(VrnWebView::IWebViewListener* l) override { listener = l; }
    void Navigate(const wchar_t* address, int) override { addresses.emplace_back(address); }
    void Show(int show) override { shown = show != 0; }
    void SetBounds(const RECT& rect) override { bounds = rect; }
    void Close() override { closed = true; }
    HRESULT GetOption(const wchar_t*, void*, std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetOption(const wchar_t* name, const void* value, std::uint32_t bytes) override {
        if (bytes == 0) {
            options.emplace_back(name, static_cast<const wchar_t*>(value));
        } else if (bytes == 4) {
            options.emplace_back(name, std::to_wstring(*static_cast<const std::int32_t*>(value)));
        }
        return S_OK;
    }
    HRESULT RegisterFunction(const wchar_t* name, VrnWebView::IWebViewExecuteFunction* function) override {
        functions.emplace_back(name, function);
        return S_OK;
    }

    std::uint64_t parent = 0;
    RECT bounds{};
    VrnWebView::IWebViewListener* listener = nullptr;
    std::vector<std::wstring> addresses;  // the address it was made with, then every navigation
    std::vector<std::pair<std::wstring, std::wstring>> options;
    std::vector<std::pair<std::wstring, VrnWebView::IWebViewExecuteFunction*>> functions;
    bool shown = false;
    bool closed = false;
};
