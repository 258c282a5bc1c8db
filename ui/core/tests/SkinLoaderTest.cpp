// The class registry and the skin XML loader: registered names, definitions chosen by "Name",
// attributes and object properties, nested children, refusal of damaged files, and the packed and
// folder forms of one skin giving the same tree.
#include <tinyxml.h>

#include <filesystem>
#include <fstream>

#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/PackageWriter.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

// An element that records how the loader treats it.
class CProbeElement : public CXDockPanel {
public:
    // Together with the destructor this counts the live probes, which lets a test see whether the
    // loader left an object behind.
    CProbeElement() { ++alive; }
    ~CProbeElement() override { --alive; }
    HRESULT SetProperties(PropertyMap* map) override {
        // The parent and the child count are noted before the base class applies anything, so they
        // show the state in which the loader makes this call.
        hadParentWhenSet = GetParent() != nullptr;
        childrenWhenSet = GetChildCount();
        for (auto& [key, value] : *map) {
            seen[key] = value;
        }
        return CXDockPanel::SetProperties(map);
    }
    // Shared by the tests in this process, so compare it with a value taken earlier and not with
    // zero.
    static inline int alive = 0;
    bool hadParentWhenSet = false;
    // The value -1 means that SetProperties has not run, as distinct from 0, which means it ran
    // before there were children.
    int childrenWhenSet = -1;
    std::map<std::string, PropertyValue> seen;
};

class SkinLoaderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Runs before each test. That is harmless to the registry, since registering a name again
        // replaces its creator and adds no second entry.
        RegisterElementClass("CProbeElement", [] { return static_cast<CXElement*>(new CProbeElement()); });
        std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-loader-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs a string that
        // can be modified.
        m_dir = ::mkdtemp(pattern.data());
        m_skin = m_dir / "skin";
        fs::create_directories(m_skin / "dlg");
        GetSkinFileManager()->Source().Open(m_skin.wstring());
    }
    void TearDown() override {
        std::error_code ec;
        // With an error code this overload reports a failed deletion without throwing, so the base
        // class is still torn down.
        fs::remove_all(m_dir, ec);
        UiTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test loads it. Binary mode keeps the bytes unchanged.
        std::ofstream(m_skin / name, std::ios::binary) << text;
    }
    fs::path m_dir, m_skin;
};

// Holds several choices for the loader at once: two definitions named Dialog, a Background given
// both as attribute and as element, a property element without content, class names that cannot be
// created, and a second Children block.
const char* kDialogXml = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- a dialog of two definitions -->
<Skin>
  <Wnd Name="Other" Rect="1,1,1,1"/>
  <Wnd Name="Dialog" Rect="0,0,300,200" Title="甲&amp;乙" Background="plain">
    <Properties>
      <Background><CXBrush Color="255,0,0"/></Background>
      <Background2/>
      <Icon><CSDImage File="\none.png" DrawType="2"/></Icon>
    </Properties>
    <Children>
      <CProbeElement Name="panel" DockType="1" Rect="0,0,0,40">
        <Children>
          <CXFrame Name="inner" Rect="1,2,3,4"/>
          <cxframe Name="wrongCase"/>
          <CMeasureResultWnd Name="notYetBuilt"/>
          <CXFrame Name="afterSkipped"/>
        </Children>
        <Children><CXFrame Name="secondChildrenIgnored"/></Children>
      </CProbeElement>
      <CXDockPanel Name="body" Gaps="4,4,4,4"/>
    </Children>
  </Wnd>
  <Wnd Name="Dialog" Rect="9,9,9,9"/>
</Skin>
)";

TEST_F(SkinLoaderTest, TheRegistryKnowsEverySkinClassName) {
    const std::vector<std::string> names = RegisteredElementClasses();
    const size_t expected = 184 + 1;  // and this test's probe
    EXPECT_EQ(names.size(), expected);
    ElementCreator creator = nullptr;
    ASSERT_TRUE(FindElementClass("CXFrame", &creator));
    ASSERT_NE(creator, nullptr);
    CXElement* a = creator();
    CXElement* b = creator();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->RefCount(), 0u);
    void* frame = nullptr;
    EXPECT_EQ(a->QueryInterface(IID_CXFrame, &frame), S_OK);
    // A new element starts with no references, and QueryInterface gave this one its first, so
    // Release brings it back to zero and destroys it. The other was never referenced and is
    // deleted directly.
    a->Release();
    delete b;
    // Finding a name does not mean that an element can be made: the creator may be null, so
    // callers have to check it before use.
    ASSERT_TRUE(FindElementClass("CMeasureResultWnd", &creator));
    EXPECT_EQ(creator, nullptr) << "known by name until its code registers a creator";
    EXPECT_FALSE(FindElementClass("cxframe"));
    EXPECT_TRUE(FindElementClass("CMeasureResultWnd"));
    // A second registration replaces the creator and keeps one entry.
    RegisterElementClass("CProbeElement", [] { return static_cast<CXElement*>(new CProbeElement()); });
    EXPECT_EQ(RegisteredElementClasses().size(), expected);
}

TEST_F(SkinLoaderTest, ADefinitionBuildsItsTreeWithPropertiesAndChildren) {
    Write("dlg/dialog.xml", kDialogXml);
    XPtr<CProbeElement> target(new CProbeElement());
    ASSERT_EQ(LoadSkinElement(L"\\dlg\\dialog.xml", "Dialog", target.p), S_OK);
    EXPECT_EQ(target->seen["Rect"].Text, L"0,0,300,200") << "the first definition of the name";
    EXPECT_EQ(target->seen["Title"].Text, L"甲&乙");
    EXPECT_TRUE(target->seen["Background"].Text.empty()) << "the property element replaces the attribute";
    ASSERT_TRUE(target->seen["Background"].Object);
    EXPECT_EQ(target->GetBackground()->GetName(), L"") << "the brush became the background";
    EXPECT_FALSE(target->seen["Background2"].Object) << "a property element without a child";
    EXPECT_TRUE(target->seen.count("Background2"));
    EXPECT_TRUE(target->seen["Icon"].Object) << "an image whose file is missing is still created";
    ASSERT_EQ(target->GetChildCount(), 2);
    auto* panel = dynamic_cast<CProbeElement*>(target->GetChild(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), L"panel");
    // Shows the order of loading: an element is attached to its parent first, then gets its
    // properties, and its own children come last.
    EXPECT_TRUE(panel->hadParentWhenSet);
    EXPECT_EQ(panel->childrenWhenSet, 0);
    EXPECT_EQ(panel->GetDockType(), kDockTop);
    std::vector<std::wstring> inner;
    for (int i = 0; i < panel->GetChildCount(); ++i) {
        inner.push_back(panel->GetChild(i)->GetName());
    }
    // The second Children block contributes nothing either, and a skipped element does not stop
    // the siblings after it from loading.
    EXPECT_EQ(inner, (std::vector<std::wstring>{L"inner", L"afterSkipped"}))
        << "unknown, wrongly cased and not yet built classes are skipped with their subtrees";
    EXPECT_EQ(panel->GetChild(0)->GetRect().bottom, 4);
    auto* body = dynamic_cast<CXDockPanel*>(target->GetChild(1));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetGaps().left, 4);
    CXFrame* found = nullptr;
    ASSERT_EQ(target->FindChild(L"inner", &found), S_OK);
    found->Release();
}

TEST_F(SkinLoaderTest, ObjectsNobodyKeepsAreDestroyedWithTheLoad) {
    Write("dlg/kept.xml",
          R"(<S><D Name="D"><Properties><Extra><CProbeElement/></Extra></Properties></D></S>)");
    const int before = CProbeElement::alive;
    // A plain CXFrame is used because a probe would copy the property values into its own map.
    // Here the Extra object has no other holder, so it must be gone once the load returns.
    XPtr<CXFrame> target(new CXFrame());
    ASSERT_EQ(LoadSkinElement(L"\\dlg\\kept.xml", "D", target.p), S_OK);
    EXPECT_EQ(CProbeElement::alive, before);
}

TEST_F(SkinLoaderTest, MissingDamagedAndUnmatchedFiles) {
    Write("dlg/broken.xml",
          R"(<S><D Name="D" Rect="1,2,3,4"><Children><CXFrame Name="a"/></Children></D><Oops></S>)");
    Write("dlg/empty.xml", "");
    Write("dlg/nodefs.xml", "<S/>");
    Write("dlg/text.xml", "just text");
    XPtr<CXFrame> target(new CXFrame());
    // The definition of D is complete and comes before the unclosed tag, yet neither its Rect nor
    // its child is applied. The whole file has to parse before the target is changed.
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\broken.xml", "D", target.p), E_FAIL) << "a damaged file loads nothing";
    EXPECT_EQ(target->GetChildCount(), 0);
    EXPECT_EQ(target->GetRect().right, 0);
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\missing.xml", "D", target.p), E_FAIL);
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\empty.xml", "D", target.p), E_FAIL);
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\text.xml", "D", target.p), E_FAIL);
    // A well formed file without a matching definition counts as success, so S_OK does not prove
    // that the target was filled.
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\nodefs.xml", "D", target.p), S_OK);
    Write("dlg/dialog.xml", kDialogXml);
    EXPECT_EQ(LoadSkinElement(L"\\dlg\\dialog.xml", "dialog", target.p), S_OK) << "names match byte for byte";
    EXPECT_EQ(target->GetChildCount(), 0);
    EXPECT_EQ(CreateElementFromXml(nullptr, nullptr, target.p), E_FAIL);
    TiXmlElement lone("CXFrame");
    EXPECT_EQ(CreateElementFromXml(&lone, nullptr, nullptr), E_FAIL) << "neither out nor parent";
}

// The tree as text: class-independent names, rectangles and child order.
std::wstring Describe(CXFrame* f, int depth = 0) {
    RECT r = f->GetRect();
    std::wstring s = std::wstring(static_cast<size_t>(depth) * 2, L' ') + f->GetName() + L" " +
                     std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                     std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L"\n";
    for (int i = 0; i < f->GetChildCount(); ++i) {
        s += Describe(f->GetChild(i), depth + 1);
    }
    return s;
}

TEST_F(SkinLoaderTest, PackedAndFolderFormsGiveTheSameTree) {
    Write("dlg/dialog.xml", kDialogXml);
    XPtr<CXFrame> fromFolder(new CXFrame());
    ASSERT_EQ(LoadSkinElement(L"\\dlg\\dialog.xml", "Dialog", fromFolder.p), S_OK);
    PackageWriter pkg;
    // The entry name differs in case from the path requested below, so the load also shows that
    // names in a package are matched without regard to case.
    pkg.Add("DLG/Dialog.XML", kDialogXml);
    const std::vector<std::uint8_t> bytes = pkg.Bytes();
    std::ofstream(m_skin.string() + ".skn", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // With the loose file gone, the second load can get its data from the package alone.
    fs::remove(m_skin / "dlg" / "dialog.xml");
    // Opening the same path again makes the source notice the package that now lies beside the
    // folder.
    ASSERT_EQ(GetSkinFileManager()->Source().Open(m_skin.wstring()), S_OK);
    XPtr<CXFrame> fromPackage(new CXFrame());
    ASSERT_EQ(LoadSkinElement(L"\\dlg\\dialog.xml", "Dialog", fromPackage.p), S_OK);
    EXPECT_EQ(Describe(fromPackage.p), Describe(fromFolder.p));
    // Guards the comparison above, since two empty trees would also be equal.
    EXPECT_EQ(fromPackage->GetChildCount(), 2);
}

}  // namespace
}  // namespace np::ui::testing
