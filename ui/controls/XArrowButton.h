// The split button: a main button filling the panel and a narrow button docked at its right edge
// (usually an arrow that opens a choice). A click on the main part fires 300, on the narrow part 301.
#pragma once

#include "ui/controls/XButton.h"

inline constexpr int kArrowLeftClick = 300;
inline constexpr int kArrowRightClick = 301;

class CXArrowButton : public CXDockPanel {
public:
    CXArrowButton();
    ~CXArrowButton() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    // Attaches to the parent, then docks the two parts inside itself.
    HRESULT SetParent(CXElement* parent) override;
    UINT OnPartClick(int id, CXElement* sender, INT_PTR param);

    XPtr<CXButton> LeftButton;
    XPtr<CXButton> RightButton;
    // Pixels at the UI scale once applied; the default is scaled when the parts are docked.
    int RightWidth = 20;

private:
    bool m_rightWidthScaled = false;
    TXEventObserverObj<CXArrowButton> m_observer;
};
