// The system's web-view engine: the desktop's web toolkit (WebKitGTK) in a GTK plug inside the display
// window the program gives it. The toolkit's main context is served by the program's message wait
// through the event source below, so every callback arrives on the program's UI thread. The module is
// never unloaded (GTK cannot be).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "online/WebViewInterfaces.h"

namespace {

// The cast relies on wchar_t being four bytes holding one code point each, as it is on Linux. Null
// text, or text GLib cannot convert, gives an empty string; g_free accepts the null result.
std::string Utf8(const wchar_t* text) {
    if (!text) {
        return {};
    }
    gchar* out = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text), -1, nullptr, nullptr, nullptr);
    std::string result = out ? out : "";
    g_free(out);
    return result;
}

// The reverse of Utf8, with the same reliance on four-byte wchar_t. count is in characters, not
// bytes, and invalid UTF-8 gives an empty string.
std::wstring Wide(const char* text) {
    if (!text) {
        return {};
    }
    glong count = 0;
    gunichar* out = g_utf8_to_ucs4(text, -1, nullptr, &count, nullptr);
    std::wstring result = out ? std::wstring(reinterpret_cast<const wchar_t*>(out), static_cast<std::size_t>(count))
                              : std::wstring();
    g_free(out);
    return result;
}

// GTK on the X display, once, on the thread that asks (the UI thread).
bool EnsureToolkit() {
    // -1 means not tried yet, 0 failed and 1 ready. The result is kept, so a failed first attempt
    // is not repeated even if DISPLAY is set later.
    static int state = -1;
    if (state < 0) {
        const char* display = g_getenv("DISPLAY");
        state = 0;
        if (display && *display) {
            // Has to come before GTK is initialised: the plug and the window ids used here exist
            // only on X11, and GTK might otherwise pick another backend. gtk_init_check reports a
            // failure where gtk_init would end the program.
            gdk_set_allowed_backends("x11");
            state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
        }
    }
    return state == 1;
}

// The toolkit's main context, run by the program's message wait.
class CMainContextSource final : public VrnWebView::IWebViewEventSource {
public:
    // The first half of one GLib loop turn: acquire, prepare and query. The caller then polls the
    // descriptors and passes them in the same order to Dispatch, which checks and dispatches. A
    // timeout of -1 means no limit.
    int Prepare(VrnWebView::TWaitDescriptor* fds, int room, int* timeoutMs) override {
        // The descriptors are copied as raw bytes, so TWaitDescriptor has to match GPollFD in
        // layout as well; only the size is checked here.
        static_assert(sizeof(GPollFD) == sizeof(VrnWebView::TWaitDescriptor));
        GMainContext* context = g_main_context_default();
        if (!m_owned) {
            // Ownership is taken once and kept, which ties the context to this thread. If another
            // thread owns it, Prepare returns 0, leaves the timeout untouched and tries again next
            // time, and Dispatch does nothing.
            m_owned = g_main_context_acquire(context);
        }
        m_prepared = m_owned;
        if (!m_owned) {
            return 0;
        }
        g_main_context_prepare(context, &m_priority);
        m_fds.resize(16);
        int timeout = -1;
        int count = g_main_context_query(context, m_priority, &timeout, m_fds.data(), static_cast<gint>(m_fds.size()));
        // The query returns the number needed, not the number stored: with 20 descriptors the
        // first call fills 16 and returns 20, then the second fills all 20.
        if (count > static_cast<int>(m_fds.size())) {
            m_fds.resize(static_cast<std::size_t>(count));
            count = g_main_context_query(context, m_priority, &timeout, m_fds.data(), count);
        }
        m_count = count;
        *timeoutMs = timeout;
        // Copies no more than the caller has room for: with 20 descriptors and room for 8, 8 are
        // handed over and the other 12 count as not ready this turn.
        const int given = count < room ? count : room;
        std::memcpy(fds, m_fds.data(), sizeof(GPollFD) * static_cast<std::size_t>(given));
        return given;
    }
    void Dispatch(VrnWebView::TWaitDescriptor* fds, int count) override {
        if (!m_prepared) {
            return;
        }
        // Cleared before any callback runs, because a callback may wait for messages itself and so
        // enter Prepare and Dispatch again. It also makes a Dispatch without a Prepare harmless.
        m_prepared = false;
        for (int i = 0; i < count && i < m_count; ++i) {
            m_fds[static_cast<std::size_t>(i)].revents = static_cast<gushort>(fds[i].revents);
        }
        GMainContext* context = g_main_context_default();
        // Takes the full count from the query, not the number handed to the caller, since GLib
        // expects the same array back.
        if (g_main_context_check(context, m_priority, m_fds.data(), m_count)) {
            g_main_context_dispatch(context);
        }
    }

private:
    bool m_owned = false;
    bool m_prepared = false;
    gint m_priority = 0;
    int m_count = 0;
    std::vector<GPollFD> m_fds;
};

// The program asks the page to take the keyboard (its element got the focus): the plug takes the
// display's keyboard and tells itself it is active and focused, as its embedder does on a request.
void FocusPlug(GtkWidget* plug) {
    // A plug that is not realized has no window yet, and the request is then dropped.
    GdkWindow* window = gtk_widget_get_window(plug);
    if (!window) {
        return;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    const ::Window xid = GDK_WINDOW_XID(window);
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    // Builds an XEMBED client message: time, message number, detail. Sent with an empty event
    // mask, it goes to the client that created the window, here this process, so GTK handles it in
    // a later turn of the loop.
    auto send = [&](long message, long detail) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = xembed;
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;
        event.xclient.data.l[2] = detail;
        XSendEvent(display, xid, False, NoEventMask, &event);
    };
    XSetInputFocus(display, xid, RevertToParent, CurrentTime);
    send(1, 0);  // window activate
    send(4, 0);  // focus in, the current element
    // Pushes the requests out now; otherwise they could stay in Xlib's buffer until something else
    // flushes it.
    XFlush(display);
}

// Lives from CreateWebView to Close, which deletes it; the private destructor keeps others from
// doing so. The toolkit's callbacks hold a bare pointer to it, so each one connected here has to
// be disconnected in Close.
class CWebView final : public VrnWebView::IWebView {
public:
    CWebView(std::uint64_t parent, const RECT& rect, const wchar_t* address) : m_address(Utf8(address)) {
        m_content = webkit_user_content_manager_new();
        // The name "npBridge" has to be the same here, in the signal's detail below and in the
        // script RegisterFunction builds, or calls from the page do not arrive.
        webkit_user_content_manager_register_script_message_handler_with_reply(m_content, "npBridge", nullptr);
        g_signal_connect(m_content, "script-message-with-reply-received::npBridge", G_CALLBACK(OnScriptMessage),
                         this);
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(m_content));
        WebKitSettings* settings = webkit_web_view_get_settings(m_view);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(m_view, "notify::uri", G_CALLBACK(OnUri), this);
        m_plug = gtk_plug_new(static_cast<::Window>(parent));
        // The container takes over the view's floating reference, so destroying the plug in Close
        // lets go of the view too.
        gtk_container_add(GTK_CONTAINER(m_plug), GTK_WIDGET(m_view));
        SetBounds(rect);
        // The program's window is the embedder: it maps the plug and sizes it to the holder.
        gtk_widget_show_all(m_plug);
        // The engine reports the view on the next turn of the loop, and only then loads the page, so the
        // program's script functions are in place for the first page.
        m_idle = g_idle_add(OnCreatedIdle, this);
    }

    void SetListener(VrnWebView::IWebViewListener* listener) override { m_listener = listener; }
    // Before the first load only the address is replaced, and OnCreatedIdle loads the latest one;
    // after that the page loads at once.
    void Navigate(const wchar_t* address, int) override {
        m_address = Utf8(address);
        if (m_started) {
            m_failed = false;
            webkit_web_view_load_uri(m_view, m_address.c_str());
        }
    }
    void Show(int show) override {
        if (GdkWindow* window = gtk_widget_get_window(m_plug)) {
            show ? gdk_window_show(window) : gdk_window_hide(window);
        }
    }
    // Only the size is used, not the position. GTK does not accept a size of zero, so each side is
    // at least 1: a rectangle 10,10,10,50 gives 1 by 40.
    void SetBounds(const RECT& rect) override {
        const int w = rect.right - rect.left > 1 ? rect.right - rect.left : 1;
        const int h = rect.bottom - rect.top > 1 ? rect.bottom - rect.top : 1;
        gtk_window_resize(GTK_WINDOW(m_plug), w, h);
    }
    // The pending idle call and the signal handlers go first, so that tearing down the widgets
    // cannot call back into this object. The pointer is invalid once this returns.
    void Close() override {
        if (m_idle) {
            g_source_remove(m_idle);
        }
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_signal_handlers_disconnect_by_data(m_content, this);
        gtk_widget_destroy(m_plug);
        // Drops the reference the constructor got when it created the content manager.
        g_object_unref(m_content);
        for (auto& [name, function] : m_functions) {
            function->Delete();
        }
        delete this;
    }
    // bytes is the room on the way in, at least 4, and the size written on the way out. Any other
    // name or a smaller buffer gives E_FAIL with value left alone.
    HRESULT GetOption(const wchar_t* name, void* value, std::uint32_t* bytes) override {
        if (Utf8(name) == "root_window" && value && bytes && *bytes >= 4) {
            const auto id = static_cast<std::uint32_t>(gtk_plug_get_id(GTK_PLUG(m_plug)));
            std::memcpy(value, &id, 4);
            *bytes = 4;
            return S_OK;
        }
        return E_FAIL;
    }
    // Returns S_OK for unknown names as well, so the result does not tell whether an option had an
    // effect. A special_command comes with a size of 0 and is read as null-terminated wide text.
    HRESULT SetOption(const wchar_t* name, const void* value, std::uint32_t bytes) override {
        const std::string key = Utf8(name);
        if (key == "special_command" && bytes == 0 && value) {
            Command(Utf8(static_cast<const wchar_t*>(value)));
        } else if (key == "disable_gpu" && bytes == 4) {
            // Always without the GPU here: drawn by the processor, as on a display without one.
        } else if (key == "focus") {
            FocusPlug(m_plug);
        }
        return S_OK;
    }
    // Takes ownership of function: its Delete is called when the same name is registered again or
    // when the view closes.
    HRESULT RegisterFunction(const wchar_t* name, VrnWebView::IWebViewExecuteFunction* function) override {
        const std::string n = Utf8(name);
        auto it = m_functions.find(n);
        if (it != m_functions.end()) {
            it->second->Delete();
        }
        m_functions[n] = function;
        // A global function answering a promise of its text; the arguments go as texts.
        const std::string script = "window[" + Quote(n) + "] = function() { return window.webkit.messageHandlers"
                                   ".npBridge.postMessage([" + Quote(n) +
                                   "].concat(Array.prototype.map.call(arguments, String))); };";
        // Runs at the start of every later document in the top frame, ahead of the page's own
        // scripts. For a function "add", the page's call add(1, "x") posts ["add", "1", "x"],
        // which OnScriptMessage takes apart.
        WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content, user);
        webkit_user_script_unref(user);
        // A document that is already there does not get the script added above, so it is also run
        // in the current page.
        if (m_started) {
            webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
        }
        return S_OK;
    }

private:
    ~CWebView() = default;

    // Makes a JavaScript string literal: a"b becomes "a\"b". Only quotes and backslashes are
    // escaped, so a name must not contain a line break.
    static std::string Quote(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out + "\"";
    }

    // The program's switches: its user agent and its proxy.
    void Command(const std::string& command) {
        // Cuts off the prefix and one pair of surrounding quotes, so --proxy-server="host:8080"
        // gives host:8080. The command has to start with that prefix, which the rfind tests at
        // position 0 make sure of.
        auto quoted = [&](const std::string& prefix) {
            std::string rest = command.substr(prefix.size());
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
                rest = rest.substr(1, rest.size() - 2);
            }
            return rest;
        };
        WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(m_view);
        if (command.rfind("--user-agent=", 0) == 0) {
            webkit_settings_set_user_agent(webkit_web_view_get_settings(m_view), quoted("--user-agent=").c_str());
        } else if (command.rfind("--proxy-server=", 0) == 0) {
            // The scheme is put in front here, so the switch is expected to carry only host and
            // port.
            const std::string proxy = "http://" + quoted("--proxy-server=");
            WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
            webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
            webkit_network_proxy_settings_free(settings);
        } else if (command == "--no-proxy-server") {
            webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
        } else if (command == "--proxy-auto-detect") {
            // The default mode follows the system's proxy settings, unlike the branch above, which
            // uses no proxy at all.
            webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
        }
    }

    static gboolean OnCreatedIdle(gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so the id is cleared to keep Close from
        // removing it a second time.
        self->m_idle = 0;
        if (self->m_listener) {
            // m_started is still false during this call: functions registered in it are in place
            // for the first page, and a Navigate in it only changes the address loaded below.
            self->m_listener->OnWebViewCreated(self);
        }
        self->m_started = true;
        webkit_web_view_load_uri(self->m_view, self->m_address.c_str());
        return G_SOURCE_REMOVE;
    }
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            self->m_failed = false;
            if (self->m_listener) {
                self->m_listener->OnLoadStarted(self);
            }
        } else if (event == WEBKIT_LOAD_FINISHED && !self->m_failed && self->m_listener) {
            self->m_listener->OnLoadComplete(self);
        }
    }
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        // A navigation the page itself replaced is no failure of the page.
        if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
            return FALSE;
        }
        self->m_failed = true;
        if (self->m_listener) {
            self->m_listener->OnLoadError(self, Wide(uri).c_str());
        }
        // TRUE marks the failure as handled, which keeps WebKit from showing its own error page.
        return TRUE;
    }
    // Follows the address property, so redirects and address changes within a page are reported as
    // well. A null address reaches the listener as an empty string.
    static void OnUri(WebKitWebView* view, GParamSpec*, gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        if (self->m_listener) {
            self->m_listener->OnNavigated(self, Wide(webkit_web_view_get_uri(view)).c_str());
        }
    }
    // Answers the promise made by the registered script: the first element names the function and
    // the rest are its arguments. TRUE tells WebKit that the reply is dealt with here.
    static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        JSCContext* context = jsc_value_get_context(message);
        std::vector<std::wstring> parts;
        if (jsc_value_is_array(message)) {
            JSCValue* length = jsc_value_object_get_property(message, "length");
            const int count = jsc_value_to_int32(length);
            g_object_unref(length);
            for (int i = 0; i < count; ++i) {
                JSCValue* item = jsc_value_object_get_property_at_index(message, static_cast<guint>(i));
                gchar* text = jsc_value_to_string(item);
                parts.push_back(Wide(text));
                g_free(text);
                g_object_unref(item);
            }
        }
        // A page can post anything to the handler; a message that is not an array, is empty or
        // names an unknown function rejects the promise.
        auto it = parts.empty() ? self->m_functions.end() : self->m_functions.find(Utf8(parts[0].c_str()));
        if (it == self->m_functions.end()) {
            webkit_script_message_reply_return_error_message(reply, "no such function");
            return TRUE;
        }
        // These pointers refer to the strings in parts, which must stay unchanged until Execute
        // returns.
        std::vector<const wchar_t*> args;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            args.push_back(parts[i].c_str());
        }
        wchar_t* result = nullptr;
        const HRESULT hr = it->second->Execute(parts[0].c_str(), args.data(), static_cast<std::uint32_t>(args.size()),
                                               &result);
        if (hr < 0) {
            webkit_script_message_reply_return_error_message(reply, "E_FAIL");
        } else {
            // A null result becomes undefined in the page, while an empty text stays an empty
            // string.
            JSCValue* value = result ? jsc_value_new_string(context, Utf8(result).c_str()) : jsc_value_new_undefined(context);
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        }
        if (result) {
            // Freed by the function that made it, after its text has been copied into the script
            // value, and also when Execute failed but still set a result.
            it->second->FreeResult(result);
        }
        return TRUE;
    }

    std::string m_address;
    WebKitUserContentManager* m_content = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWidget* m_plug = nullptr;
    // Borrowed, not owned: Close does not delete it. It is null until SetListener is called, so
    // every callback checks it.
    VrnWebView::IWebViewListener* m_listener = nullptr;
    std::map<std::string, VrnWebView::IWebViewExecuteFunction*> m_functions;
    guint m_idle = 0;
    bool m_started = false;
    bool m_failed = false;
};

class CFactory final : public VrnWebView::IWebViewFactory {
public:
    VrnWebView::IWebView* CreateWebView(int engineType, std::uint64_t parent, const RECT& rect, const wchar_t* address,
                                        const wchar_t*) override {
        // The toolkit is tried last, so a request for another engine or without a parent window
        // does not start GTK.
        if (engineType != kWebViewEngineType || parent == 0 || !EnsureToolkit()) {
            return nullptr;
        }
        return new CWebView(parent, rect, address);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) VrnWebView::IWebViewFactory* GetWebViewFactory() {
    static CFactory factory;
    return &factory;
}

extern "C" __attribute__((visibility("default"))) void* IWebViewToIWebViewEx(VrnWebView::IWebView* view) {
    return view;
}

// May itself initialise GTK on the first call, so it belongs on the UI thread like the rest.
extern "C" __attribute__((visibility("default"))) int IsSupportedWebViewEngine(int engineType, int) {
    return engineType == kWebViewEngineType && EnsureToolkit() ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) VrnWebView::IWebViewEventSource* GetWebViewEventSource() {
    // One object for the process, because it keeps the state of GLib's single default context
    // between Prepare and Dispatch. The caller must not delete it.
    static CMainContextSource source;
    return &source;
}
