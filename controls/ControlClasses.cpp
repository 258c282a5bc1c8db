/*
 * Ties class names to factory functions in the UI framework's registry, so that elements can be
 * created from a name. Two small templates produce the factories, one for frames and one for
 * windows, and RegisterControlClasses enters them after the shell windows, once per process.
 */
#include "controls/ControlClasses.h"

#include "app/windows/ShellWindows.h"
#include "controls/ColorComboBox.h"
#include "controls/CstmComboBoxList.h"
#include "controls/DimScaleSettingBox.h"
#include "controls/LayerComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/MeasureLayerCbB.h"
#include "controls/QZEditEx.h"
#include "controls/QZListBoxFWnd.h"
#include "controls/QZRichEdit.h"
#include "controls/SettingWnd.h"
#include "controls/TextColorComboBox.h"
#include "controls/TextStyleComboBox.h"
#include "controls/XComboBox.h"
#include "ui/core/SkinLoader.h"

namespace {

// For controls that derive from CXFrame: the pointer is converted to CXFrame first and from there
// to CXElement. With several base classes the address may change on the way, so a caller must go
// back to T by a proper cast.
template <class T>
CXElement* Make() {
    return static_cast<CXFrame*>(new T());
}

// For the list and settings windows, which are converted to CXElement directly, without the step
// through CXFrame.
template <class T>
CXElement* MakeWindow() {
    return static_cast<CXElement*>(new T());
}

}  // namespace

void RegisterControlClasses() {
    // The initialiser of a local static runs once, and other threads wait for it to finish.
    // Nothing called inside it may call RegisterControlClasses again, since re-entering such an
    // initialiser is undefined behaviour. A new control needs its line here, with the name spelled
    // exactly as it will be looked up.
    static const bool registered = [] {
        RegisterShellWindows();
        RegisterElementClass("CCstmComboBoxBase", &Make<CCstmComboBoxBase>);
        RegisterElementClass("CCCBListItem", &Make<CCCBListItem>);
        RegisterElementClass("CCstmComboBoxList", &MakeWindow<CCstmComboBoxList>);
        RegisterElementClass("CColorComboBox", &Make<CColorComboBox>);
        RegisterElementClass("CTextColorComboBox", &Make<CTextColorComboBox>);
        RegisterElementClass("CLayerComboBox", &Make<CLayerComboBox>);
        RegisterElementClass("CLayerComboBoxTB", &Make<CLayerComboBoxTB>);
        RegisterElementClass("CLineStyleComboBox", &Make<CLineStyleComboBox>);
        RegisterElementClass("CLineWeightComboBox", &Make<CLineWeightComboBox>);
        RegisterElementClass("CMeasureLayerCbB", &Make<CMeasureLayerCbB>);
        RegisterElementClass("CTextStyleComboBox", &Make<CTextStyleComboBox>);
        RegisterElementClass("CXComboBox", &Make<CXComboBox>);
        RegisterElementClass("CXCBListItem", &Make<CXCBListItem>);
        RegisterElementClass("CXComboBoxList", &MakeWindow<CXComboBoxList>);
        RegisterElementClass("CQZEditEx", &Make<CQZEditEx>);
        RegisterElementClass("CQZListBoxItem", &Make<CQZListBoxItem>);
        RegisterElementClass("CQZListBoxFWnd", &MakeWindow<CQZListBoxFWnd>);
        RegisterElementClass("CQZRichEdit", &Make<CQZRichEdit>);
        RegisterElementClass("CFileAssocAppOptRecord", &Make<CFileAssocAppOptRecord>);
        RegisterElementClass("CSettingWnd", &MakeWindow<CSettingWnd>);
        RegisterElementClass("CDimScaleSettingBox", &MakeWindow<CDimScaleSettingBox>);
        return true;
    }();
    (void)registered;
}
