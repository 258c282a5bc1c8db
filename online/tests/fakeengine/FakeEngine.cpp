// The tests' stand-in for a web-view engine module: it makes views that only record what the program
// asks of them; the tests play the engine's part by calling the listener themselves.
#include <cstdlib>
#include <string>

#include "online/tests/FakeEngineState.h"

namespace {

TFakeEngineState* State() {
    const char* text = std::getenv("NP_FAKE_ENGINE_STATE");
    return text ? reinterpret_cast<TFakeEngineState*>(std::strtoull(text, nullptr, 16)) : nullptr;
}

class FakeFactory final : public VrnWebView::IWebViewFactory {
public:
    VrnWebView::IWebView* CreateWebView(int, std::uint64_t parent, const RECT& rect, const wchar_t* address,
                                        const wchar_t*) override {
        TFakeEngineState* state = State();
        if (!state) {
            return nullptr;
        }
        ++state->factoryCalls;
        if (state->refuseCreate) {
            return nullptr;
        }
        auto* view = new TFakeView();
        view->parent = parent;
        view->bounds = rect;
        view->addresses.emplace_back(address);
        state->views.push_back(view);
        return view;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) VrnWebView::IWebViewFactory* GetWebViewFactory() {
    static FakeFactory factory;
    return &factory;
}

extern "C" __attribute__((visibility("default"))) void* IWebViewToIWebViewEx(VrnWebView::IWebView* view) {
    return view;
}

extern "C" __attribute__((visibility("default"))) int IsSupportedWebViewEngine(int type, int) {
    TFakeEngineState* state = State();
    return state && state->supported && type == kWebViewEngineType ? 1 : 0;
}
