// The CLIPBOARD selection of an X display: what the program copies is offered to other X clients as
// text and rich text (large ones in pieces, INCR), and what another client copies is fetched on
// request with a bounded wait.
// Private to the X11 backend, which calls it with its display lock held.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace np::win {

class X11Clipboard {
public:
    // helper: a window of ours that selects PropertyChangeMask; it owns the selection and receives
    // what other clients send.
    X11Clipboard(Display* display, ::Window helper);

    // Takes the selection for this text, rich text (bytes of an RTF document) and further targets
    // (name, bytes); with none of them the selection is given up. False when the server did not
    // make us the owner.
    bool Publish(const std::wstring& text, const std::string& rtf,
                 const std::vector<std::pair<std::string, std::string>>& extras = {});
    bool Owned() const { return m_owned; }

    // Another client's text (UTF8_STRING, else STRING) or rich text (text/rtf); our own while we
    // own the selection. False when nobody owns it, the owner refuses, or it does not answer in time.
    bool ReadText(std::wstring& out);
    bool ReadRtf(std::string& out);
    // Another client's data for a target of that name (or ours while we own the selection).
    bool ReadFormat(const std::string& name, std::string& out);

    // Answers a SelectionRequest for the selection we own.
    void Serve(const XSelectionRequestEvent& request);
    // A PropertyNotify; true when it belongs to the clipboard (a piece of a large answer taken by
    // its requestor, or an event of a requestor's window) and nothing else wants it.
    bool PropertyChanged(const XPropertyEvent& ev);
    // A SelectionClear; true when it ends our current ownership (one left over from an earlier
    // ownership, already taken back, is ignored).
    bool Cleared(const XSelectionClearEvent& clear);

private:
    enum class Got { Data, Refused, Failed };
    Got Fetch(Atom target, std::string& data, Atom& type);
    bool WaitFor(int type, Atom atom, XEvent& ev, std::chrono::steady_clock::time_point deadline);
    Time ServerTime();
    size_t MaxPropertyBytes() const;
    size_t PieceBytes() const;
    void StartSending(::Window requestor, Atom property, Atom type, const std::string& bytes);

    struct Sending {
        ::Window requestor;
        Atom property;
        Atom type;
        std::string bytes;
        size_t offset;
        std::chrono::steady_clock::time_point expires;
    };

    Display* m_display;
    ::Window m_helper;
    Atom m_clipboard;
    Atom m_targets;
    Atom m_timestamp;
    Atom m_utf8;
    Atom m_text;
    Atom m_plainUtf8;
    Atom m_rtf;
    Atom m_incr;
    Atom m_transfer;
    Atom m_timeProbe;
    bool m_owned = false;
    Time m_ownedSince = 0;
    std::string m_utf8Text;
    std::string m_rtfText;
    std::vector<std::pair<Atom, std::string>> m_extras;
    bool m_hasText = false;
    // How long a read waits for the owner's answer, and for each piece of a large one: long enough for
    // a busy program, short enough that a hung one does not freeze ours.
    std::chrono::milliseconds m_timeout{1000};
    std::vector<Sending> m_sending;  // large answers on their way, in pieces
    ::Window m_silentOwner = 0;      // the owner that last let a request go unanswered, and until when
    std::chrono::steady_clock::time_point m_silentUntil;
};

}  // namespace np::win
