// Per-thread message queues: posting, sending (also across threads), retrieval in Windows' order
// (sent, posted, input, quit, paint, timers), dispatching and timers.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/core/WinError.h"
#include "platform/win/Backend.h"
#include "platform/win/WaitSource.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

constexpr std::uint64_t kHungAfterMs = 5000;
std::mutex g_queuesMutex;
std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>& QueueTable() {
    static auto* table = new std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>();
    return *table;
}

// Set once a thread's queue is gone (a plain flag outlives the holder): what a thread still does
// after that, such as a window held in a static that is destroyed at process exit killing its
// timer, works on a queue of its own instead of on the destroyed holder.
thread_local bool t_queueGone = false;

struct QueueHolder {
    QueuePtr queue;
    ~QueueHolder() {
        if (!queue) {
            t_queueGone = true;
            return;
        }
        // A thread that ends takes its windows with it, as on Windows. The main thread ends with the
        // process, where nothing is destroyed.
        if (queue->tid != static_cast<DWORD>(::getpid())) {
            DestroyThreadWindows(queue->tid);
        }
        {
            std::lock_guard<std::mutex> lock(g_queuesMutex);
            QueueTable().erase(queue->tid);
        }
        // Senders waiting on this thread get 0: the thread will never answer.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(queue->m);
            pending.swap(queue->sent);
        }
        for (auto& s : pending) {
            if (s->sender) {
                std::lock_guard<std::mutex> lock(s->sender->m);
                s->done = true;
                s->result = 0;
            }
            if (s->sender) {
                s->sender->Wake();
            }
        }
        t_queueGone = true;
        queue.reset();
    }
};
thread_local QueueHolder t_queue;

bool MatchesFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (m.hwnd != nullptr) {
            return false;
        }
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (lo == 0 && hi == 0) {
        return true;
    }
    return m.message >= lo && m.message <= hi;
}

void StampMessage(MSG& m) {
    m.time = static_cast<DWORD>(NowMs());
    POINT pt;
    GetCursorPos(&pt);
    m.pt = pt;
}

// A posted message joins the end of the thread's queue and wakes the thread.
void PostToQueue(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    StampMessage(m);
    {
        std::lock_guard<std::mutex> lock(q.m);
        q.posted.push_back(m);
    }
    q.Wake();
}

// A sent message joins the thread's sent queue and wakes the thread; the sender waits for the
// result unless it is a notification.
std::shared_ptr<SentMessage> QueueSent(ThreadQueue& target, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       QueuePtr sender, bool notify) {
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->notify = notify;
    s->sender = std::move(sender);
    {
        std::lock_guard<std::mutex> lock(target.m);
        target.sent.push_back(s);
    }
    target.Wake();
    return s;
}

// Handles every message sent to this thread from elsewhere. Returns true when one was handled.
bool HandleIncomingSends(ThreadQueue& q) {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> lock(q.m);
            if (q.sent.empty()) {
                return any;
            }
            s = q.sent.front();
            q.sent.pop_front();
            q.handling.push_back(s);
        }
        any = true;
        LRESULT r = 0;
        if (Find(s->hwnd)) {
            r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
        }
        bool alreadyReplied;
        {
            std::lock_guard<std::mutex> lock(q.m);
            q.handling.erase(std::find(q.handling.begin(), q.handling.end(), s));
        }
        if (s->sender) {
            {
                std::lock_guard<std::mutex> lock(s->sender->m);
                alreadyReplied = s->done;
                if (!alreadyReplied) {
                    s->result = r;
                    s->done = true;
                }
            }
            s->sender->Wake();
        }
    }
}

thread_local std::vector<IWaitSource*> t_waitSources;

// Prepares every source of the thread, waits (with its own descriptors too) and lets each source run
// what is due. A source's own limit shortens the wait.
int ServeWaitSources(std::vector<pollfd>& fds, int timeoutMs) {
    constexpr int kRoom = 64;
    const std::size_t own = fds.size();
    std::vector<std::pair<IWaitSource*, std::vector<TWaitFd>>> prepared;
    const std::vector<IWaitSource*> sources = t_waitSources;
    for (IWaitSource* source : sources) {
        std::vector<TWaitFd> wanted(kRoom);
        int limit = -1;
        const int count = std::clamp(source->Prepare(wanted.data(), kRoom, &limit), 0, kRoom);
        wanted.resize(static_cast<std::size_t>(count));
        for (const TWaitFd& w : wanted) {
            fds.push_back(pollfd{w.fd, w.events, 0});
        }
        if (limit >= 0 && (timeoutMs < 0 || limit < timeoutMs)) {
            timeoutMs = limit;
        }
        prepared.emplace_back(source, std::move(wanted));
    }
    const int result = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
    std::size_t at = own;
    for (auto& [source, wanted] : prepared) {
        for (TWaitFd& w : wanted) {
            w.revents = result > 0 ? fds[at].revents : 0;
            ++at;
        }
        source->Dispatch(wanted.data(), static_cast<int>(wanted.size()));
    }
    fds.resize(own);
    return result;
}

// Waits until the queue is woken, the display has events or the timeout passes.
void WaitForWork(ThreadQueue& q, int timeoutMs) {
    Backend& backend = CurrentBackend();
    std::vector<pollfd> fds;
    fds.push_back(pollfd{q.eventFd, POLLIN, 0});
    if (backend.EventFd() >= 0 && backend.EventThread() == q.tid) {
        backend.Flush();
        fds.push_back(pollfd{backend.EventFd(), POLLIN, 0});
    }
    if (t_waitSources.empty()) {
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
    } else {
        ServeWaitSources(fds, timeoutMs);
    }
    std::uint64_t drained;
    while (::read(q.eventFd, &drained, sizeof drained) > 0) {
    }
}

// A queue that never runs dry (animation ticks, steady posts) still shows its paints: the display is
// brought up to date at least every few frames' time.
void PresentIfDue(ThreadQueue& q) {
    Backend& backend = CurrentBackend();
    if (backend.EventThread() != q.tid) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point last = Clock::now();
    const auto now = Clock::now();
    if (now - last >= std::chrono::milliseconds(30)) {
        last = now;
        backend.Flush();
    }
}

void PumpDisplay(ThreadQueue& q) {
    // A thread that never runs out of messages still serves its sources on the way.
    if (!t_waitSources.empty()) {
        std::vector<pollfd> none;
        ServeWaitSources(none, 0);
    }
    Backend& backend = CurrentBackend();
    if (backend.EventThread() == q.tid) {
        backend.ProcessEvents();
    }
}

bool TakeTimer(ThreadQueue& q, HWND hwnd, UINT lo, UINT hi, bool remove, MSG& out) {
    std::lock_guard<std::mutex> lock(q.m);
    const std::uint64_t now = NowMs();
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (t.due > now) {
            continue;
        }
        MSG probe;
        probe.hwnd = t.hwnd;
        probe.message = WM_TIMER;
        if (!MatchesFilter(probe, hwnd, lo, hi)) {
            continue;
        }
        if (!best || t.due < best->due) {
            best = &t;
        }
    }
    if (!best) {
        return false;
    }
    out = MSG{};
    out.hwnd = best->hwnd;
    out.message = WM_TIMER;
    out.wParam = best->id;
    out.lParam = reinterpret_cast<LPARAM>(best->proc);
    if (remove) {
        // However many periods went by, one WM_TIMER stands for them all.
        best->due = now + best->interval;
    }
    return true;
}

// One attempt to find a message for the calling thread. Sent messages are handled on the way.
bool TryRetrieve(ThreadQueue& q, MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
    const bool remove = (flags & PM_REMOVE) != 0;
    {
        std::lock_guard<std::mutex> lock(q.m);
        q.lastLook = NowMs();
    }
    PumpDisplay(q);
    HandleIncomingSends(q);
    CheckHover(q);
    {
        std::lock_guard<std::mutex> lock(q.m);
        for (auto* source : {&q.posted, &q.input}) {
            for (auto it = source->begin(); it != source->end(); ++it) {
                if (!MatchesFilter(*it, hwnd, lo, hi)) {
                    continue;
                }
                *msg = *it;
                if (remove) {
                    source->erase(it);
                }
                q.lastTime = static_cast<LONG>(msg->time);
                q.lastPos = msg->pt;
                if (source == &q.input && remove) {
                    InputMessageRetrieved(*msg);
                }
                return true;
            }
        }
        if (q.quit) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(q.quitCode);
            StampMessage(*msg);
            if (remove) {
                q.quit = false;
            }
            return true;
        }
    }
    MSG paint;
    if (PaintPending(q.tid, hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) ? nullptr : hwnd,
                     paint) &&
        MatchesFilter(paint, hwnd, lo, hi)) {
        StampMessage(paint);
        *msg = paint;
        return true;
    }
    if (TakeTimer(q, hwnd, lo, hi, remove, *msg)) {
        StampMessage(*msg);
        return true;
    }
    return false;
}

}  // namespace

DWORD ThreadId() {
    thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

ThreadQueue::ThreadQueue() : tid(ThreadId()) {
    eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    lastLook = NowMs();
}

ThreadQueue::~ThreadQueue() {
    if (eventFd >= 0) {
        ::close(eventFd);
    }
}

void ThreadQueue::Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(eventFd, &one, sizeof one);
}

QueuePtr CurrentQueue() {
    if (t_queueGone) {
        return std::make_shared<ThreadQueue>();
    }
    if (!t_queue.queue) {
        t_queue.queue = std::make_shared<ThreadQueue>();
        std::lock_guard<std::mutex> lock(g_queuesMutex);
        QueueTable()[t_queue.queue->tid] = t_queue.queue;
    }
    return t_queue.queue;
}

QueuePtr QueueOf(DWORD tid) {
    if (tid == ThreadId()) {
        return CurrentQueue();
    }
    std::lock_guard<std::mutex> lock(g_queuesMutex);
    auto it = QueueTable().find(tid);
    return it == QueueTable().end() ? nullptr : it->second.lock();
}

void WakeAllQueues() {
    std::vector<QueuePtr> all;
    {
        std::lock_guard<std::mutex> lock(g_queuesMutex);
        for (auto& [tid, weak] : QueueTable()) {
            if (auto q = weak.lock()) {
                all.push_back(q);
            }
        }
    }
    for (auto& q : all) {
        q->Wake();
    }
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace {

// Sends to a window of another thread and waits, handling messages sent to this thread meanwhile.
bool SendAcrossThreads(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs,
                       LRESULT* result) {
    QueuePtr target = QueueOf(tid);
    if (!target) {
        *result = 0;
        return true;
    }
    QueuePtr self = CurrentQueue();
    auto s = QueueSent(*target, hwnd, msg, wParam, lParam, self, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(self->m);
            if (s->done) {
                *result = s->result;
                return true;
            }
        }
        // A thread waiting for an answer still answers what is sent to it, so two threads that
        // send to each other do not deadlock.
        if (HandleIncomingSends(*self)) {
            continue;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // Too late: withdraw the message if it was not taken yet, and never let the
                // receiver write into a result nobody reads.
                std::lock_guard<std::mutex> lock(target->m);
                auto it = std::find(target->sent.begin(), target->sent.end(), s);
                if (it != target->sent.end()) {
                    target->sent.erase(it);
                }
                std::lock_guard<std::mutex> lock2(self->m);
                if (s->done) {
                    *result = s->result;
                    return true;
                }
                s->done = true;
                return false;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fd{self->eventFd, POLLIN, 0};
        ::poll(&fd, 1, wait);
        std::uint64_t drained;
        while (::read(self->eventFd, &drained, sizeof drained) > 0) {
        }
    }
}

}  // namespace

void AddWaitSource(IWaitSource* source) {
    if (source && std::find(t_waitSources.begin(), t_waitSources.end(), source) == t_waitSources.end()) {
        t_waitSources.push_back(source);
    }
}

void RemoveWaitSource(IWaitSource* source) {
    t_waitSources.erase(std::remove(t_waitSources.begin(), t_waitSources.end(), source), t_waitSources.end());
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            return 0;
        }
        tid = w->tid;
    }
    if (tid == ThreadId()) {
        return CallProc(hwnd, msg, wParam, lParam);
    }
    LRESULT r = 0;
    SendAcrossThreads(tid, hwnd, msg, wParam, lParam, -1, &r);
    return r;
}

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            return;
        }
        tid = w->tid;
    }
    QueuePtr q = QueueOf(tid);
    if (!q) {
        return;
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    StampMessage(m);
    {
        std::lock_guard<std::mutex> lock(q->m);
        // As on Windows, a mouse move still waiting is replaced by the newer one.
        if ((msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) && !q->input.empty() &&
            q->input.back().hwnd == hwnd && q->input.back().message == msg) {
            q->input.back() = m;
        } else {
            q->input.push_back(m);
        }
    }
    q->Wake();
}

int NextDueMs(ThreadQueue& q) {
    std::lock_guard<std::mutex> lock(q.m);
    if (q.timers.empty()) {
        return -1;
    }
    const std::uint64_t now = NowMs();
    std::uint64_t next = UINT64_MAX;
    for (auto& t : q.timers) {
        next = std::min(next, t.due);
    }
    return next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF));
}

}  // namespace np::win

using namespace np::win;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            Guard g(Lock());
            tops = TopLevels();
        }
        for (HWND h : tops) {
            PostMessageW(h, msg, wParam, lParam);
        }
        return TRUE;
    }
    if (hwnd == nullptr) {
        return PostThreadMessageW(ThreadId(), msg, wParam, lParam);
    }
    if (IsRemote(hwnd)) {
        LRESULT ignored;
        return SendRemote(hwnd, msg, wParam, lParam, 0, &ignored) ? TRUE : FALSE;
    }
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        tid = w->tid;
    }
    QueuePtr q = QueueOf(tid);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToQueue(*q, hwnd, msg, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    QueuePtr q = QueueOf(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PostToQueue(*q, nullptr, msg, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            Guard g(Lock());
            tops = TopLevels();
        }
        for (HWND h : tops) {
            Send(h, msg, wParam, lParam);
        }
        return 0;
    }
    if (IsRemote(hwnd)) {
        LRESULT r = 0;
        SendRemote(hwnd, msg, wParam, lParam, 0xFFFFFFFF, &r);
        return r;
    }
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return Send(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result) {
    LRESULT r = 0;
    if (IsRemote(hwnd)) {
        if (!SendRemote(hwnd, msg, wParam, lParam, timeoutMs, &r)) {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        if (result) {
            *result = static_cast<DWORD_PTR>(r);
        }
        return 1;
    }
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        tid = w->tid;
    }
    if (tid != ThreadId() && (flags & SMTO_ABORTIFHUNG)) {
        // Like Windows: a thread that has not looked at its queue for five seconds is hung, and
        // the caller asked not to wait for it.
        QueuePtr target = QueueOf(tid);
        if (target) {
            std::lock_guard<std::mutex> lock(target->m);
            const std::uint64_t now = NowMs();
            if (now > target->lastLook && now - target->lastLook > kHungAfterMs) {
                SetLastError(ERROR_TIMEOUT);
                return 0;
            }
        }
    }
    if (tid == ThreadId()) {
        r = CallProc(hwnd, msg, wParam, lParam);
    } else if (!SendAcrossThreads(tid, hwnd, msg, wParam, lParam,
                                  static_cast<int>(std::min<UINT>(timeoutMs, 0x7FFFFFFF)), &r)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result) {
        *result = static_cast<DWORD_PTR>(r);
    }
    return 1;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        tid = w->tid;
    }
    if (tid == ThreadId()) {
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    QueuePtr target = QueueOf(tid);
    if (!target) {
        return FALSE;
    }
    QueueSent(*target, hwnd, msg, wParam, lParam, nullptr, true);
    return TRUE;
}

BOOL InSendMessage() {
    QueuePtr q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->m);
    return q->handling.empty() ? FALSE : TRUE;
}

BOOL ReplyMessage(LRESULT result) {
    QueuePtr q = CurrentQueue();
    std::shared_ptr<SentMessage> s;
    {
        std::lock_guard<std::mutex> lock(q->m);
        if (q->handling.empty()) {
            return FALSE;
        }
        s = q->handling.back();
    }
    if (!s->sender) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(s->sender->m);
        if (s->done) {
            return FALSE;
        }
        s->result = result;
        s->done = true;
    }
    s->sender->Wake();
    return TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QueuePtr q = CurrentQueue();
    if (TryRetrieve(*q, msg, hwnd, filterMin, filterMax, removeFlags)) {
        return TRUE;
    }
    CurrentBackend().Flush();
    return FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    QueuePtr q = CurrentQueue();
    for (;;) {
        if (TryRetrieve(*q, msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
            PresentIfDue(*q);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        int timeout = TestClockActive() ? -1 : NextDueMs(*q);
        int hover = LastTimerOrHoverDue();
        if (!TestClockActive() && hover >= 0 && (timeout < 0 || hover < timeout)) {
            timeout = hover;
        }
        WaitForWork(*q, timeout);
    }
}

BOOL WaitMessage() {
    QueuePtr q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q->m);
        if (!q->posted.empty() || !q->input.empty() || !q->sent.empty()) {
            return TRUE;
        }
    }
    int timeout = TestClockActive() ? -1 : NextDueMs(*q);
    WaitForWork(*q, timeout);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    QueuePtr q = CurrentQueue();
    DWORD status = 0;
    {
        std::lock_guard<std::mutex> lock(q->m);
        if (!q->posted.empty()) {
            status |= QS_POSTMESSAGE;
        }
        if (!q->sent.empty()) {
            status |= QS_SENDMESSAGE;
        }
        for (auto& m : q->input) {
            status |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY
                      : m.message == WM_MOUSEMOVE                           ? QS_MOUSEMOVE
                                                                            : QS_MOUSEBUTTON;
        }
    }
    MSG paint;
    if (PaintPending(q->tid, nullptr, paint)) {
        status |= QS_PAINT;
    }
    if (NextDueMs(*q) == 0) {
        status |= QS_TIMER;
    }
    status &= flags;
    return (status << 16) | status;
}

LONG GetMessageTime() {
    return CurrentQueue()->lastTime;
}

DWORD GetMessagePos() {
    POINT pt = CurrentQueue()->lastPos;
    return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    const int vk = static_cast<int>(msg->wParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    wchar_t ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        ch = static_cast<wchar_t>((shift != caps) ? vk : vk - 'A' + 'a');
        if (ctrl && msg->message == WM_KEYDOWN) {
            ch = static_cast<wchar_t>(vk - 'A' + 1);  // control characters, as Ctrl+C gives 3
        }
    } else if (vk >= '0' && vk <= '9') {
        static const wchar_t shifted[] = L")!@#$%^&*(";
        ch = shift ? shifted[vk - '0'] : static_cast<wchar_t>(vk);
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
    } else {
        switch (vk) {
            case VK_SPACE:
                ch = L' ';
                break;
            case VK_RETURN:
                ch = L'\r';
                break;
            case VK_BACK:
                ch = L'\b';
                break;
            case VK_TAB:
                ch = L'\t';
                break;
            case VK_ESCAPE:
                ch = 0x1B;
                break;
            case VK_OEM_MINUS:
                ch = shift ? L'_' : L'-';
                break;
            case VK_OEM_PLUS:
                ch = shift ? L'+' : L'=';
                break;
            case VK_OEM_COMMA:
                ch = shift ? L'<' : L',';
                break;
            case VK_OEM_PERIOD:
                ch = shift ? L'>' : L'.';
                break;
            case VK_OEM_1:
                ch = shift ? L':' : L';';
                break;
            case VK_OEM_2:
                ch = shift ? L'?' : L'/';
                break;
            case VK_OEM_3:
                ch = shift ? L'~' : L'`';
                break;
            case VK_OEM_4:
                ch = shift ? L'{' : L'[';
                break;
            case VK_OEM_5:
                ch = shift ? L'|' : L'\\';
                break;
            case VK_OEM_6:
                ch = shift ? L'}' : L']';
                break;
            case VK_OEM_7:
                ch = shift ? L'"' : L'\'';
                break;
            case VK_MULTIPLY:
                ch = L'*';
                break;
            case VK_ADD:
                ch = L'+';
                break;
            case VK_SUBTRACT:
                ch = L'-';
                break;
            case VK_DECIMAL:
                ch = L'.';
                break;
            case VK_DIVIDE:
                ch = L'/';
                break;
            default:
                return FALSE;
        }
    }
    if (!ch) {
        return FALSE;
    }
    QueuePtr q = CurrentQueue();
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = static_cast<WPARAM>(ch);
    {
        std::lock_guard<std::mutex> lock(q->m);
        // The character comes next, before any other posted message.
        q->posted.push_front(m);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) {
        return 0;
    }
    DWORD tid;
    {
        Guard g(Lock());
        auto w = FindLocked(msg->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        tid = w->tid;
    }
    if (tid != ThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    QueuePtr q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q->m);
        q->quit = true;
        q->quitCode = exitCode;
    }
    q->Wake();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    DWORD tid = ThreadId();
    if (hwnd) {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->tid != tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    elapseMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    QueuePtr q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->m);
    if (!hwnd) {
        // Thread timers: an existing id is reset, anything else gets a fresh id.
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
        if (it == q->timers.end()) {
            static UINT_PTR nextThreadTimer = 0x7FFF;
            do {
                nextThreadTimer = nextThreadTimer >= 0xFFFF ? 0x8000 : nextThreadTimer + 1;
            } while (std::any_of(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return !t.hwnd && t.id == nextThreadTimer; }));
            id = nextThreadTimer;
            it = q->timers.insert(q->timers.end(), Timer{});
        }
        *it = Timer{nullptr, id, elapseMs, proc, NowMs() + elapseMs};
        return id;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) {
        it = q->timers.insert(q->timers.end(), Timer{});
    }
    *it = Timer{hwnd, id, elapseMs, proc, NowMs() + elapseMs};
    // A window timer's result is nonzero on success; Windows hands back 1 when the id is 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    QueuePtr q = CurrentQueue();
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(q->m);
        auto it = std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        found = it != q->timers.end();
        q->timers.erase(it, q->timers.end());
        // A WM_TIMER already waiting for this timer goes too.
        auto p = std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) {
            return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
        });
        q->posted.erase(p, q->posted.end());
    }
    return found ? TRUE : FALSE;
}

namespace np::win {

// Drops what a destroyed window still has queued on its thread.
void ForgetWindowQueue(HWND hwnd, DWORD tid) {
    QueuePtr q = QueueOf(tid);
    if (!q) {
        return;
    }
    std::lock_guard<std::mutex> lock(q->m);
    auto t =
        std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& x) { return x.hwnd == hwnd; });
    q->timers.erase(t, q->timers.end());
    auto p = std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; });
    q->posted.erase(p, q->posted.end());
    auto i = std::remove_if(q->input.begin(), q->input.end(), [&](const MSG& m) { return m.hwnd == hwnd; });
    q->input.erase(i, q->input.end());
}

}  // namespace np::win
