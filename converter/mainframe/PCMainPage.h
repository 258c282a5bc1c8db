// The converter's start page: a side list of the seven conversions and the panel of the chosen one.
// Files given at start-up or handed over later go to the shown panel at once and wait in the others
// until each is next shown.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"
#include "ui/core/XElement.h"

// The panel keys in side-list order; "topdf" is the default.
inline constexpr const wchar_t* kPCPanelKeys[] = {L"topdf", L"toimage", L"frompdf", L"chgver",
                                                   L"cvtfmt", L"fromdxf", L"tot3"};
inline constexpr int kPCPanelCount = 7;

// The index of a key in any letter case; an empty, unknown or plain "pdf" key is the to-PDF panel.
int PCPanelIndexOfKey(const std::wstring& key);
// True when the conversion of that index is built into this program.
bool IsPCPanelBuilt(int index);

class CPCMainPage : public CXDockPanel {
public:
    CPCMainPage();
    ~CPCMainPage() override;
    static CXElement* CreateInstance();

    HRESULT SetParent(CXElement* parent) override;

    // Shows the panel of the key (see PCPanelIndexOfKey); the selected one again changes nothing.
    void SelectPanel(const std::wstring& key);
    int SelectedIndex() const { return m_selected; }
    // The shown panel takes the files now (warning about those already listed); the others keep
    // them for their next show. An empty list changes nothing.
    void AddFiles(const std::vector<std::wstring>& files);
    // Dropped files: only the shown panel takes them, one by one, warning about each one already listed.
    void DropFiles(const std::vector<std::wstring>& files);
    // The panel element of an index.
    CXFrame* Panel(int index) const { return m_panels[index].p; }
    CXButton* TabButton(int index) const { return m_tabs[index].p; }
    // True while some panel still converts.
    bool IsConverting() const;

    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

private:
    void ShowIndex(int index);

    XPtr<CXButton> m_tabs[kPCPanelCount];
    XPtr<CXFrame> m_panels[kPCPanelCount];
    int m_selected = -1;
    TXEventObserverObj<CPCMainPage> m_observer;
};

void RegisterPCMainPageClass();
