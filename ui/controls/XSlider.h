// The horizontal and vertical sliders: a value between 0 and a maximum, shown as a background band, a
// fill from the slider's start to the thumb, and a thumb image of fixed size that is dragged, or moved
// by clicking beside it (a jump to the click, or a step toward it).
#pragma once

#include <cstdint>

#include "ui/controls/XThumbTrack.h"

// Slider events.
inline constexpr int kSliderChanged = 1202;  // param: address of the previous value (int64_t)
inline constexpr int kSliderDone = 1203;     // param: the previous value's address, or the slider
inline constexpr int kSliderBegin = 1208;    // param: the slider, or the previous value's address

// How a click beside the thumb moves the value.
enum : int { kSliderJump = 0, kSliderStep = 1 };

// What both sliders share; only CXHSlider and CXVSlider are made.
class CXSlider : public CXThumbTrack {
public:
    ~CXSlider() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    // E_FAIL while the range is 0: the thumb stays where it was.
    HRESULT Relayout() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT Paint(HDC dc, RECT rect) override;
    // The background image's size, or 0 x 0.
    SIZE GetDesiredSize() override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    // Moves the value by n steps, kept within 0..range - length.
    void StepBy(int n) override;
    // The keys of a slider that has the keyboard (after a press on it): the arrows step toward or
    // away from the value's growth, Page Down and Page Up ten steps, Home and End to either end.
    bool OnKey(WPARAM key);

    XPtr<CXDraw> Fill[3];
    XPtr<CXDraw> ThumbImage[3];
    RECT BandRect{};
    int64_t Range = 0;
    int64_t Value = 0;
    int64_t ValueAtPress = 0;
    BOOL FromTop = TRUE;
    int SliderType = kSliderJump;

protected:
    explicit CXSlider(bool vertical);
    void DragTo(POINT cursor);
    void ClickAt(POINT cursor);
    void RequestRelayout();
    // The thumb image's length along the slider (its minimum size without an image).
    int ThumbLength();
};

class CXHSlider : public CXSlider {
public:
    CXHSlider();
};

class CXVSlider : public CXSlider {
public:
    CXVSlider();
};
