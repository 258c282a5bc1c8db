#pragma once
// A drag source of another program for tests and tries under Xvfb: it speaks XDND to a window and
// serves its file list through the XDND selection. Include Xlib's headers before this one (after
// gtest, whose names Xlib's macros would take).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <map>
#include <string>

namespace np::win::testing {

// A small drag source of another program: it speaks XDND to our window and serves its file list
// through the XDND selection.
class XdndSource {
public:
    explicit XdndSource(const std::string& display) {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display) {
            return;
        }
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        for (const char* name :
             {"XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection",
              "XdndActionCopy", "text/uri-list", "text/plain", "XdndAware"}) {
            m_atoms[name] = XInternAtom(m_display, name, False);
        }
        XSetSelectionOwner(m_display, m_atoms["XdndSelection"], m_window, CurrentTime);
        XSync(m_display, False);
    }
    ~XdndSource() {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    bool Ok() const { return m_display != nullptr; }

    long AwareVersion(unsigned long target) {
        Atom type;
        int format;
        unsigned long n;
        unsigned long after;
        unsigned char* data = nullptr;
        long version = -1;
        if (XGetWindowProperty(m_display, target, m_atoms["XdndAware"], 0, 1, False, XA_ATOM, &type, &format,
                               &n, &after, &data) == Success &&
            data && n == 1) {
            version = *reinterpret_cast<long*>(data);
        }
        if (data) {
            XFree(data);
        }
        return version;
    }

    void Enter(unsigned long target, const char* type) {
        Send(target, "XdndEnter", 5L << 24, static_cast<long>(m_atoms[type]), 0, 0);
    }
    void Position(unsigned long target, int x, int y) {
        Send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
             static_cast<long>(m_atoms["XdndActionCopy"]));
    }
    void Drop(unsigned long target) { Send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

    // Handles what arrived; call while the other side runs.
    void Serve(const std::string& list) {
        while (XPending(m_display)) {
            XEvent ev;
            XNextEvent(m_display, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == m_atoms["XdndStatus"]) {
                status = (ev.xclient.data.l[1] & 1) ? 1 : 0;
            } else if (ev.type == ClientMessage && ev.xclient.message_type == m_atoms["XdndFinished"]) {
                finished = (ev.xclient.data.l[1] & 1) ? 1 : 0;
            } else if (ev.type == SelectionRequest) {
                const XSelectionRequestEvent& r = ev.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = None;
                if (r.target == m_atoms["text/uri-list"]) {
                    XChangeProperty(m_display, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list.data()),
                                    static_cast<int>(list.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(m_display, r.requestor, False, NoEventMask, &reply);
                XFlush(m_display);
            }
        }
    }

    int status = -1;
    int finished = -1;

private:
    void Send(unsigned long target, const char* type, long l1, long l2, long l3, long l4) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = target;
        ev.xclient.message_type = m_atoms[type];
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(m_window);
        ev.xclient.data.l[1] = l1;
        ev.xclient.data.l[2] = l2;
        ev.xclient.data.l[3] = l3;
        ev.xclient.data.l[4] = l4;
        XSendEvent(m_display, target, False, NoEventMask, &ev);
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    ::Window m_window = 0;
    std::map<std::string, Atom> m_atoms;
};

}  // namespace np::win::testing
