// Every skin class name of the controls has a creator once the start-up registered them, and a skin
// that names a box creates that box.
#include <gtest/gtest.h>

#include "controls/ColorComboBox.h"
#include "controls/ControlClasses.h"
#include "controls/LineWeightComboBox.h"
#include "ui/core/SkinLoader.h"

namespace {

// Skins refer to classes by these strings, so renaming one breaks the skins that use it. EXPECT
// lets the loop go on, so one run lists each name without a creator.
TEST(ControlClasses, EveryNameHasACreator) {
    RegisterControlClasses();
    for (const char* name :
         {"CCstmComboBoxBase", "CCCBListItem", "CCstmComboBoxList", "CColorComboBox", "CTextColorComboBox",
          "CLayerComboBox", "CLayerComboBoxTB", "CLineStyleComboBox", "CLineWeightComboBox", "CMeasureLayerCbB",
          "CTextStyleComboBox", "CXComboBox", "CXCBListItem", "CXComboBoxList", "CQZEditEx", "CQZListBoxItem",
          "CQZListBoxFWnd", "CQZRichEdit", "CFileAssocAppOptRecord", "CSettingWnd", "CDimScaleSettingBox"}) {
        ElementCreator creator = nullptr;
        EXPECT_TRUE(FindElementClass(name, &creator) && creator) << name;
        if (creator) {
            CXElement* element = creator();
            ASSERT_NE(element, nullptr) << name;
            // The creator returns a raw pointer. Taking a reference and dropping it destroys the
            // element, as nothing here holds another.
            element->AddRef();
            element->Release();
        }
    }
}

TEST(ControlClasses, ASkinNamesBoxesThatAnswerTheBaseInterface) {
    // Called in both tests so that each can run alone; registering twice in one process has to
    // work.
    RegisterControlClasses();
    const char* skin = R"(<Skin><Panel Name="p"><Children>
        <CColorComboBox Name="colour" Rect="0,0,160,28"/>
        <CLineWeightComboBox Name="weight" Rect="0,0,160,28"/>
      </Children></Panel></Skin>)";
    XPtr<CXDockPanel> panel(new CXDockPanel());
    ASSERT_EQ(LoadSkinElementFromText(skin, "p", panel.p), S_OK);
    ASSERT_EQ(panel->GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        void* base = nullptr;
        // QueryInterface hands out a reference of its own, so each success is matched by a
        // Release. The cast from void* holds only while the returned pointer is the CXElement
        // address of the box.
        ASSERT_EQ(panel->GetChild(i)->QueryInterface(IID_CCstmComboBoxBase, &base), S_OK);
        static_cast<CXElement*>(base)->Release();
    }
    void* colour = nullptr;
    // Children keep the order of the skin text: 0 is the colour box, 1 the lineweight box.
    EXPECT_EQ(panel->GetChild(0)->QueryInterface(IID_CColorComboBox, &colour), S_OK);
    static_cast<CXElement*>(colour)->Release();
    void* weight = nullptr;
    EXPECT_EQ(panel->GetChild(1)->QueryInterface(IID_CLineWeightComboBox, &weight), S_OK);
    static_cast<CXElement*>(weight)->Release();
}

}  // namespace
