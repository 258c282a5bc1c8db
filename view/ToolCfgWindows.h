// What the drawing tools know of their settings windows, which live in the viewer above them: the
// record a tool hands to its window (both then work on that one record), each window class's own
// interface id, and the few operations a tool calls on the window the view handed out.
#pragma once

#include <functional>

#include "ui/core/XFrame.h"

// Base of every tool parameter record a settings window edits; the window finds its record's kind
// behind it.
struct TQZDrawToolParam {
    virtual ~TQZDrawToolParam() = default;
};

inline constexpr IID IID_CDrawLineNormalCfgWnd = np::MakeGuid("A0C67924-C395-414A-BB40-4FC65FC0BB22");
inline constexpr IID IID_CDrawArrowheadLineCfgWnd = np::MakeGuid("6570912E-40CD-48B7-AA3F-E647A154DBAB");
inline constexpr IID IID_CDrawPolylineCfgWnd = np::MakeGuid("605665E3-9FF5-4D5A-977F-49EAC98BDB0B");
inline constexpr IID IID_CDrawHatchClrCfgWnd = np::MakeGuid("C88F5068-AE38-4E9C-92D7-4073671B5A9C");
inline constexpr IID IID_CDrawSingleLineCfgWnd = np::MakeGuid("4E0F3A57-9D21-4C6B-8E13-7A52C0D9B6F1");
inline constexpr IID IID_CDrawLeaderDimCfgWnd = np::MakeGuid("B44DC603-A008-45F4-AC1F-4DCE67461A80");
inline constexpr IID IID_CDrawLTLeaderDimCfgWnd = np::MakeGuid("D1D1E8E7-5617-4AB2-987A-1E69B9C231A2");
inline constexpr IID IID_CDrawMLeaderDimCfgWnd = np::MakeGuid("0BFC2089-366E-4384-9B2B-644DE4039108");
// Answered by every tool settings window, whatever its class.
inline constexpr IID IID_IDrawToolCfgWnd = np::MakeGuid("9B1C6E24-53A8-4F0D-A6E7-2D84F1C05B39");

class IDrawToolCfgWnd {
public:
    virtual ~IDrawToolCfgWnd() = default;
    // Closes the window if it is still its class's open one; the tool's handler is dropped either way.
    virtual void Close() = 0;
    // Called with the window's change code after each change the user makes there.
    virtual void SetNotifyHandler(std::function<void(int)> handler) = 0;
    // The polyline window shows what the tool itself changed in the record.
    virtual void UpdateSegmentTypeChecks() {}
    virtual void ShowConstantWidth() {}
    virtual void ShowStartWidth() {}
    virtual void ShowEndWidth() {}
};

// The window behind a frame the view handed out when it is of the class iid names; null otherwise. No
// reference is kept for the answer: the caller holds the frame.
inline IDrawToolCfgWnd* AsDrawToolCfgWnd(CXFrame* frame, REFIID iid = IID_IDrawToolCfgWnd) {
    if (!frame) {
        return nullptr;
    }
    void* object = nullptr;
    if (FAILED(frame->QueryInterface(iid, &object)) || !object) {
        return nullptr;
    }
    frame->Release();
    return static_cast<IDrawToolCfgWnd*>(object);
}
