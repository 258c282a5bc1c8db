// The tests' own plug-in library: it answers JSON-RPC requests from a thread of its own, as a real
// plug-in would, and on request puts a window of its own into the host's main window and reports what
// happens to that window. NP_PLUGIN_KIND picks one of the faulty builds the load tests need.
#include <X11/Xlib.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "online/PluginSDKInterfaces.h"

// NP_PLUGIN_KIND is compared with these values when the library is built: 1 leaves CreatePluginSDK
// out, 2 makes it return null and 3 makes Initialize fail with E_FAIL. Left undefined, it counts
// as 0 in the #if lines and gives the working plug-in.
#define NP_PLUGIN_GOOD 0
#define NP_PLUGIN_NO_EXPORT 1
#define NP_PLUGIN_NULL_OBJECT 2
#define NP_PLUGIN_INIT_FAILS 3

namespace {

// Every load leaves a line where the tests look, so a library that must never load proves it did not.
struct LoadMarker {
    // Runs as a static initialiser, so the line is written while the library loads, before the
    // host can call CreatePluginSDK. Append mode keeps the lines of earlier loads.
    LoadMarker() {
        if (const char* path = std::getenv("NP_TEST_PLUGIN_MARKER")) {
            if (FILE* f = std::fopen(path, "a")) {
                std::fputs("loaded\n", f);
                std::fclose(f);
            }
        }
    }
    // Runs when the library is unloaded, or at process exit if it is still loaded then.
    ~LoadMarker() {
        if (const char* path = std::getenv("NP_TEST_PLUGIN_MARKER")) {
            if (FILE* f = std::fopen(path, "a")) {
                std::fputs("unloaded\n", f);
                std::fclose(f);
            }
        }
    }
} g_marker;

// Keeps the low byte of each character, so only ASCII text comes through unchanged; null gives an
// empty string. The attribute is needed because the build whose Initialize fails compiles out the
// callers.
[[maybe_unused]] std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// An empty indentation makes the writer put the whole message on one line.
std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// The host's threads only enqueue requests; the worker thread handles them and sends the messages.
// m_callback and m_facts are set before the worker starts, and m_callback is cleared after it is
// joined, so the worker reads both without the lock. m_lock guards m_queue and m_stop.
class TestPlugin final : public IPluginSDK {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because no member may be read after delete this.
        const ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Everything the worker reads is filled in before the thread starts on the last step.
    // Uninitialize has to run before the last Release, since destroying a std::thread that is
    // still joinable ends the process.
    HRESULT STDMETHODCALLTYPE Initialize(IPluginSDKCallback* callback) override {
#if NP_PLUGIN_KIND == NP_PLUGIN_INIT_FAILS
        (void)callback;
        return E_FAIL;
#else
        if (!callback) {
            return E_POINTER;
        }
        m_callback = callback;
        m_callback->AddRef();
        // What the host tells about itself, read once here and reported with every echo.
        void* out = reinterpret_cast<void*>(1);
        // The pointer starts as 1, not null, so the next fact can tell a host that clears it on
        // failure ("0") from one that leaves it alone ("1").
        m_facts["qi_unknown"] = std::to_string(m_callback->QueryInterface(IID_IUnknown, &out));
        m_facts["qi_unknown_untouched"] = out == reinterpret_cast<void*>(1) ? "1" : "0";
        void* self = nullptr;
        if (m_callback->QueryInterface(IID_IPluginSDKCallback, &self) == S_OK && self == m_callback) {
            m_facts["qi_callback"] = "0";
            // Gives back the reference the successful query took. If the query fails or yields
            // another pointer, the "qi_callback" fact is missing from the echo.
            m_callback->Release();
        }
        m_facts["null_message"] = std::to_string(m_callback->OnMessage(nullptr));
        m_facts["host_id"] = Narrow(m_callback->GetHostId());
        m_facts["launcher"] = Narrow(m_callback->GetLauncherId());
        m_facts["position"] = Narrow(m_callback->GetPositionId());
        m_facts["host_window"] = std::to_string(m_callback->GetHostWindow());
        m_worker = std::thread([this] { Run(); });
        return S_OK;
#endif
    }

    // S_OK means queued, not answered: the reply comes later through OnMessage on the worker
    // thread. Null text, text that does not parse and the method "refuse" fail at once and reach
    // neither the request file nor the queue.
    HRESULT STDMETHODCALLTYPE Invoke(const char* text) override {
        if (!text) {
            return E_POINTER;
        }
        Json::Value request;
        std::istringstream in(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        if (!Json::parseFromStream(builder, in, &request, &errors)) {
            return E_INVALIDARG;
        }
        if (request["method"].asString() == "refuse") {
            return static_cast<HRESULT>(0x80070057u);
        }
        // Tests that drive the plug-in through a program's own commands read what it was asked here.
        if (const char* path = std::getenv("NP_TEST_PLUGIN_REQUESTS")) {
            // Written and closed before the request is queued, so the method's line is in the file
            // by the time the host can see a reply.
            if (FILE* f = std::fopen(path, "a")) {
                std::fprintf(f, "%s\n", request["method"].asString().c_str());
                std::fclose(f);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back({request, text});
        }
        m_wake.notify_one();
        return S_OK;
    }

    // Requests still queued when the stop flag is seen are dropped without a reply. A second call
    // does nothing, because the thread is no longer joinable and the callback is null.
    void STDMETHODCALLTYPE Uninitialize() override {
        {
            // Setting the flag under the lock keeps the worker from missing it between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable()) {
            // The join has to come before the callback is released, because the worker may still
            // be sending through it.
            m_worker.join();
        }
        if (m_callback) {
            m_callback->Release();
            m_callback = nullptr;
        }
    }

private:
    struct Request {
        Json::Value value;
        std::string text;
    };

    ~TestPlugin() = default;

    void Send(const Json::Value& message) { m_callback->OnMessage(Compact(message).c_str()); }

    void Reply(const Json::Value& request, const Json::Value& result) {
        Json::Value reply;
        reply["jsonrpc"] = "2.0";
        // The id is copied as the JSON value it was, number or string, so the host can match the
        // reply to its request.
        reply["id"] = request["id"];
        reply["result"] = result;
        Send(reply);
    }

    void Notify(const std::string& method, const Json::Value& params) {
        Json::Value note;
        note["jsonrpc"] = "2.0";
        note["method"] = method;
        note["params"] = params;
        Send(note);
    }

    // Called without m_lock held, so the host may call Invoke again from inside OnMessage without
    // a deadlock.
    void Handle(const Request& r) {
        const std::string method = r.value["method"].asString();
        const Json::Value& params = r.value["params"];
        if (method == "raw") {
            // Whatever text the test wants the host to receive from this thread.
            m_callback->OnMessage(params["text"].asCString());
            return;
        }
        if (method == "window") {
            // This sends the reserve_area notification first, so the host hears of the window
            // before it gets the reply. With hwnd "5" the notification names 5, while the reply
            // still carries the real window id.
            OpenWindow(params["hwnd"].asString());
            Json::Value result;
            result["window"] = std::to_string(m_window);
            Reply(r.value, result);
            return;
        }
        Json::Value result;
        result["request"] = r.text;
        result["method"] = method;
        result["thread"] = "plugin";
        for (const auto& [name, value] : m_facts) {
            result[name] = value;
        }
        Reply(r.value, result);
    }

    // A window inside the host's main window; hwnd (when given) is what the notification names instead.
    void OpenWindow(const std::string& hwnd) {
        // The connection is opened on first use by the worker and used by that thread alone. Later
        // calls keep the existing window and only send the notification again.
        if (!m_display) {
            m_display = XOpenDisplay(nullptr);
        }
        const ::Window host = static_cast<::Window>(m_callback->GetHostWindow());
        if (m_display && host && !m_window) {
            m_window = XCreateSimpleWindow(m_display, host, 0, 0, 40, 20, 0, 0, 0xE04020);
            XSelectInput(m_display, m_window, ButtonPressMask | StructureNotifyMask);
            XMapWindow(m_display, m_window);
            // Waits until the server has carried out the creation and the mapping, so the window
            // already exists for the host's own connection when its id is sent.
            XSync(m_display, False);
        }
        Json::Value params;
        params["hwnd"] = hwnd.empty() ? std::to_string(m_window) : hwnd;
        Notify("notification/reserve_area", params);
    }

    void PollWindow() {
        // XPending does not block, so this drains what has arrived and returns. Other structure
        // events, such as the one for mapping, are read and ignored.
        while (m_display && XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            Json::Value params;
            if (event.type == ButtonPress) {
                params["x"] = event.xbutton.x;
                params["y"] = event.xbutton.y;
                Notify("notification/clicked", params);
            } else if (event.type == ConfigureNotify) {
                params["x"] = event.xconfigure.x;
                params["y"] = event.xconfigure.y;
                params["width"] = event.xconfigure.width;
                params["height"] = event.xconfigure.height;
                Notify("notification/configured", params);
            }
        }
    }

    void Run() {
        // As the sibling's plug-in does in a real program: it shows its window without being asked.
        if (std::getenv("NP_TEST_PLUGIN_SHOW")) {
            OpenWindow({});
        }
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            // X events do not signal the condition variable, so the wait ends after 20 ms at the
            // latest to let PollWindow run; a new request or a stop ends it sooner.
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop || !m_queue.empty(); });
            while (!m_queue.empty() && !m_stop) {
                // Copied out before the pop, because the queue is unlocked during Handle and may
                // change.
                Request r = m_queue.front();
                m_queue.pop_front();
                lock.unlock();
                Handle(r);
                lock.lock();
            }
            lock.unlock();
            PollWindow();
            lock.lock();
        }
        lock.unlock();
        // The window and the connection are closed on the thread that opened them, before
        // Uninitialize's join returns.
        if (m_display) {
            if (m_window) {
                XDestroyWindow(m_display, m_window);
            }
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }

    std::atomic<ULONG> m_refs{0};
    IPluginSDKCallback* m_callback = nullptr;
    std::map<std::string, std::string> m_facts;
    std::thread m_worker;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    bool m_stop = false;
    Display* m_display = nullptr;
    ::Window m_window = 0;
};

}  // namespace

#if NP_PLUGIN_KIND != NP_PLUGIN_NO_EXPORT
// The object starts with a reference count of zero, so the caller has to AddRef it before any
// Release; a Release first would wrap the count and never delete it.
extern "C" __attribute__((visibility("default"))) IPluginSDK* CreatePluginSDK(int) {
#if NP_PLUGIN_KIND == NP_PLUGIN_NULL_OBJECT
    return nullptr;
#else
    return new TestPlugin();
#endif
}
#endif
