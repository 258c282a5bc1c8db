#include "platform/win/X11Clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/core/CodePage.h"

namespace np::win {

namespace {

// A transfer larger than this is not a clipboard text any program of ours wants; it is dropped
// rather than held in memory.
constexpr size_t kMaxFetchBytes = 64u << 20;
// Larger answers are sent in pieces of this size.
constexpr size_t kPieceBytes = 256u << 10;
// Transfers in pieces at the same time, and how long one waits for its requestor to take a piece.
constexpr size_t kMaxSending = 8;
constexpr auto kSendingLifetime = std::chrono::seconds(30);
// How long an owner that did not answer is left alone.
constexpr auto kSilentPause = std::chrono::seconds(5);

// Windows text ends its lines with CR LF, X clients with LF.
std::string UnixLines(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::wstring WindowsLines(const std::wstring& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\n' && (i == 0 || s[i - 1] != L'\r')) {
            out.push_back(L'\r');
        }
        out.push_back(s[i]);
    }
    return out;
}

// STRING is ISO 8859-1 by convention; what it cannot carry becomes a question mark.
std::string Latin1FromUtf8(const std::string& utf8) {
    std::string out;
    for (wchar_t c : WideFromUtf8(utf8)) {
        out.push_back(static_cast<std::uint32_t>(c) <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

std::wstring WideFromLatin1(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

struct EventMatch {
    ::Window window;
    int type;
    Atom atom;  // the selection of a SelectionNotify, the property of a PropertyNotify
};

Bool Matches(Display*, XEvent* ev, XPointer arg) {
    const auto* m = reinterpret_cast<const EventMatch*>(arg);
    if (ev->type != m->type || ev->xany.window != m->window) {
        return False;
    }
    if (ev->type == SelectionNotify) {
        return ev->xselection.selection == m->atom ? True : False;
    }
    if (ev->type == PropertyNotify) {
        return ev->xproperty.atom == m->atom && ev->xproperty.state == PropertyNewValue ? True : False;
    }
    return True;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* display, ::Window helper) : m_display(display), m_helper(helper) {
    m_clipboard = XInternAtom(display, "CLIPBOARD", False);
    m_targets = XInternAtom(display, "TARGETS", False);
    m_timestamp = XInternAtom(display, "TIMESTAMP", False);
    m_utf8 = XInternAtom(display, "UTF8_STRING", False);
    m_text = XInternAtom(display, "TEXT", False);
    m_plainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    m_rtf = XInternAtom(display, "text/rtf", False);
    m_incr = XInternAtom(display, "INCR", False);
    m_transfer = XInternAtom(display, "NP_CLIPBOARD", False);
    m_timeProbe = XInternAtom(display, "NP_TIME_PROBE", False);
}

bool X11Clipboard::WaitFor(int type, Atom atom, XEvent& ev, std::chrono::steady_clock::time_point deadline) {
    EventMatch match{m_helper, type, atom};
    for (;;) {
        if (XCheckIfEvent(m_display, &ev, Matches, reinterpret_cast<XPointer>(&match))) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

Time X11Clipboard::ServerTime() {
    // Appending nothing to a property of ours makes the server tell us its time.
    XChangeProperty(m_display, m_helper, m_timeProbe, m_timeProbe, 8, PropModeAppend, nullptr, 0);
    XFlush(m_display);
    XEvent ev;
    if (WaitFor(PropertyNotify, m_timeProbe, ev, std::chrono::steady_clock::now() + m_timeout)) {
        return ev.xproperty.time;
    }
    return CurrentTime;
}

size_t X11Clipboard::MaxPropertyBytes() const {
    long units = XExtendedMaxRequestSize(m_display);
    if (units == 0) {
        units = XMaxRequestSize(m_display);
    }
    // Room for the request's own header.
    return static_cast<size_t>(units) * 4 - 64;
}

bool X11Clipboard::Publish(const std::wstring& text, const std::string& rtf,
                           const std::vector<std::pair<std::string, std::string>>& extras) {
    m_hasText = !text.empty();
    m_utf8Text = UnixLines(Utf8FromWide(text));
    m_rtfText = rtf;
    m_extras.clear();
    for (const auto& [name, bytes] : extras) {
        m_extras.emplace_back(XInternAtom(m_display, name.c_str(), False), bytes);
    }
    if (text.empty() && rtf.empty() && m_extras.empty()) {
        // Nothing the desktop can take: other programs must not paste what we offered before.
        if (m_owned) {
            XSetSelectionOwner(m_display, m_clipboard, None, m_ownedSince);
            // Done when we return: a paste in another program right after must find it empty.
            XSync(m_display, False);
        }
        m_owned = false;
        return false;
    }
    // Taken again even when we think we own it: another program may have taken it a moment ago.
    m_ownedSince = ServerTime();
    XSetSelectionOwner(m_display, m_clipboard, m_helper, m_ownedSince);
    m_owned = XGetSelectionOwner(m_display, m_clipboard) == m_helper;
    XFlush(m_display);
    return m_owned;
}

bool X11Clipboard::Cleared(const XSelectionClearEvent& clear) {
    if (clear.selection != m_clipboard || !m_owned) {
        return false;
    }
    if (m_ownedSince != CurrentTime && clear.time != CurrentTime && clear.time < m_ownedSince) {
        return false;
    }
    // Times are milliseconds, and both takings may fall in the same one: the server knows whether
    // we took the selection back after the notice was sent.
    if (XGetSelectionOwner(m_display, m_clipboard) == m_helper) {
        return false;
    }
    m_owned = false;
    m_utf8Text.clear();
    m_rtfText.clear();
    m_extras.clear();
    return true;
}

void X11Clipboard::Serve(const XSelectionRequestEvent& req) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = req.display;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    // Requests from before we took the selection ask for what someone else owned then.
    const bool current = m_owned && req.selection == m_clipboard &&
                         (req.time == CurrentTime || m_ownedSince == CurrentTime || req.time >= m_ownedSince);
    if (current) {
        // Clients from before ICCCM 2 name no property: the target stands for it.
        const Atom property = req.property == None ? req.target : req.property;
        auto put = [&](Atom type, const std::string& bytes) {
            if (bytes.size() > PieceBytes()) {
                StartSending(req.requestor, property, type, bytes);
                reply.property = property;
                return;
            }
            XChangeProperty(m_display, req.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            reply.property = property;
        };
        const bool rtf = !m_rtfText.empty();
        if (req.target == m_targets) {
            std::vector<Atom> targets{m_targets, m_timestamp};
            if (m_hasText) {
                targets.insert(targets.end(), {m_utf8, m_plainUtf8, XA_STRING, m_text});
            }
            if (rtf) {
                targets.push_back(m_rtf);
            }
            for (const auto& [atom, bytes] : m_extras) {
                targets.push_back(atom);
            }
            XChangeProperty(m_display, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()),
                            static_cast<int>(targets.size()));
            reply.property = property;
        } else if (req.target == m_timestamp) {
            long when = static_cast<long>(m_ownedSince);
            XChangeProperty(m_display, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&when), 1);
            reply.property = property;
        } else if (m_hasText && (req.target == m_utf8 || req.target == m_plainUtf8)) {
            put(req.target, m_utf8Text);
        } else if (m_hasText && req.target == m_text) {
            // TEXT lets the owner choose the encoding; UTF-8 carries every character.
            put(m_utf8, m_utf8Text);
        } else if (m_hasText && req.target == XA_STRING) {
            put(XA_STRING, Latin1FromUtf8(m_utf8Text));
        } else if (rtf && req.target == m_rtf) {
            put(m_rtf, m_rtfText);
        } else {
            for (const auto& [atom, bytes] : m_extras) {
                if (req.target == atom) {
                    put(atom, bytes);
                    break;
                }
            }
        }
    }
    XSendEvent(m_display, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(m_display);
}

size_t X11Clipboard::PieceBytes() const {
    return std::min<size_t>(kPieceBytes, MaxPropertyBytes());
}

void X11Clipboard::StartSending(::Window requestor, Atom property, Atom type, const std::string& bytes) {
    // Too large for one property: the requestor takes it in pieces, each time deleting the
    // property for the next. A requestor that already has a transfer of this property starts over.
    std::erase_if(m_sending,
                  [&](const Sending& t) { return t.requestor == requestor && t.property == property; });
    if (m_sending.size() >= kMaxSending) {
        // Requestors that stopped reading are dropped, the oldest first.
        m_sending.erase(m_sending.begin());
    }
    XSelectInput(m_display, requestor, PropertyChangeMask);
    long size = static_cast<long>(bytes.size());
    XChangeProperty(m_display, requestor, property, m_incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    m_sending.push_back(
        Sending{requestor, property, type, bytes, 0, std::chrono::steady_clock::now() + kSendingLifetime});
}

bool X11Clipboard::PropertyChanged(const XPropertyEvent& ev) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_sending, [&](const Sending& t) { return t.expires < now; });
    auto it = std::find_if(m_sending.begin(), m_sending.end(), [&](const Sending& t) {
        return t.requestor == ev.window && t.property == ev.atom;
    });
    if (it == m_sending.end()) {
        return ev.window != m_helper;
    }
    if (ev.state != PropertyDelete) {
        return true;
    }
    // The requestor took the last piece: the next one, or an empty one to say that was all.
    const size_t n = std::min(PieceBytes(), it->bytes.size() - it->offset);
    XChangeProperty(m_display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes.data() + it->offset),
                    static_cast<int>(n));
    it->offset += n;
    it->expires = now + kSendingLifetime;
    if (n == 0) {
        XSelectInput(m_display, it->requestor, NoEventMask);
        m_sending.erase(it);
    }
    XFlush(m_display);
    return true;
}

X11Clipboard::Got X11Clipboard::Fetch(Atom target, std::string& data, Atom& type) {
    data.clear();
    // An owner that just let a request go unanswered is not asked again for a while: a paste
    // question (text? ANSI text? rich text?) would otherwise wait once per format, each time.
    const ::Window owner = XGetSelectionOwner(m_display, m_clipboard);
    const auto now = std::chrono::steady_clock::now();
    if (owner == None || (owner == m_silentOwner && now < m_silentUntil)) {
        return Got::Failed;
    }
    // An answer that came after an earlier read gave up must not be taken for this one.
    XEvent stale;
    EventMatch old{m_helper, SelectionNotify, m_clipboard};
    while (XCheckIfEvent(m_display, &stale, Matches, reinterpret_cast<XPointer>(&old))) {
    }
    XDeleteProperty(m_display, m_helper, m_transfer);
    XConvertSelection(m_display, m_clipboard, target, m_transfer, m_helper, CurrentTime);
    XFlush(m_display);
    XEvent ev;
    for (;;) {
        if (!WaitFor(SelectionNotify, m_clipboard, ev, std::chrono::steady_clock::now() + m_timeout)) {
            m_silentOwner = owner;
            m_silentUntil = std::chrono::steady_clock::now() + kSilentPause;
            return Got::Failed;
        }
        if (ev.xselection.target == target) {
            break;
        }
    }
    if (ev.xselection.property == None) {
        return Got::Refused;
    }
    auto readProperty = [&](std::string& into, Atom& gotType) {
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(m_display, m_helper, m_transfer, 0, static_cast<long>(kMaxFetchBytes / 4),
                               True, AnyPropertyType, &gotType, &format, &count, &after, &bytes) != Success) {
            return false;
        }
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        if (bytes) {
            into.assign(reinterpret_cast<const char*>(bytes), count * unit);
            XFree(bytes);
        }
        return after == 0;
    };
    if (!readProperty(data, type)) {
        return Got::Failed;
    }
    if (type != m_incr) {
        return Got::Data;
    }
    // A large answer comes in pieces: each one we take (and delete) makes the owner put the next;
    // an empty piece ends it. Each piece gets the whole wait, so a slow owner is not cut short.
    data.clear();
    type = None;
    for (;;) {
        if (!WaitFor(PropertyNotify, m_transfer, ev, std::chrono::steady_clock::now() + m_timeout)) {
            return Got::Failed;
        }
        std::string piece;
        Atom pieceType = None;
        if (!readProperty(piece, pieceType)) {
            return Got::Failed;
        }
        if (pieceType == None) {
            continue;  // the notice of the announcement itself, or of a piece already taken
        }
        if (piece.empty()) {
            return Got::Data;
        }
        type = pieceType;
        data += piece;
        if (data.size() > kMaxFetchBytes) {
            return Got::Failed;
        }
    }
}

bool X11Clipboard::ReadText(std::wstring& out) {
    if (m_owned) {
        if (!m_hasText) {
            return false;
        }
        out = WindowsLines(WideFromUtf8(m_utf8Text));
        return true;
    }
    std::string data;
    Atom type = None;
    Got got = Fetch(m_utf8, data, type);
    if (got == Got::Refused) {
        // Older programs offer ISO 8859-1 only.
        got = Fetch(XA_STRING, data, type);
    }
    if (got != Got::Data) {
        return false;
    }
    out = WindowsLines(type == XA_STRING ? WideFromLatin1(data) : WideFromUtf8(data));
    return true;
}

bool X11Clipboard::ReadRtf(std::string& out) {
    if (m_owned) {
        out = m_rtfText;
        return !out.empty();
    }
    Atom type = None;
    return Fetch(m_rtf, out, type) == Got::Data && !out.empty();
}

bool X11Clipboard::ReadFormat(const std::string& name, std::string& out) {
    const Atom target = XInternAtom(m_display, name.c_str(), False);
    if (m_owned) {
        for (const auto& [atom, bytes] : m_extras) {
            if (atom == target) {
                out = bytes;
                return true;
            }
        }
        return false;
    }
    Atom type = None;
    return Fetch(target, out, type) == Got::Data;
}

}  // namespace np::win
