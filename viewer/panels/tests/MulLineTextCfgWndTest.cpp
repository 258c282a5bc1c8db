// The multi-line text window: the typed text after OK, every cancel, the spacing and height steps at
// their bounds, alignment as a radio group, defaults kept for the next new text, and the edit form of
// an existing MText with its codes read.
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbMText.h"
#include "platform/win/WinUser.h"
#include "viewer/panels/MulLineTextCfgWnd.h"
#include "viewer/panels/TextContents.h"
#include "viewer/panels/tests/PanelsTestSupport.h"

namespace np::viewer::panels::testing {
namespace {

constexpr const wchar_t* kMTextClass = L"QZQJ_MulLineTextCfgWnd_Cls";

void Press(HWND h, const wchar_t* name) {
    td::AdvanceClock(1000);
    ClickElement(h, name);
    td::PumpUntilIdle();
}

class MulLineTextCfgWndTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        MakeHost();
        m_hub = m_view.Make(400 * 25.4 / 96);
    }
    void TearDown() override {
        m_hub.reset();
        m_view.Release();
        PanelsTest::TearDown();
    }
    std::shared_ptr<TQZTextCfgResult> Show(std::function<void(HWND, CMulLineTextCfgWnd*)> fn) {
        WhenShown(kMTextClass, [fn](HWND h) { fn(h, dynamic_cast<CMulLineTextCfgWnd*>(WindowObject(h))); });
        return CMulLineTextCfgWnd::Show(m_host->m_hWnd, m_hub, nullptr);
    }
    // A multi-line text in the model with the drawing's defaults and the Standard style.
    OdSmartPtr<OdDbMText> AddMText(const std::wstring& contents) {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
        OdSmartPtr<OdDbMText> text = OdDbMText::createObject();
        text->setDatabaseDefaults(m_view.database.get());
        text->setTextStyle(m_view.database->getTextStyleStandardId());
        text->setContents(contents.c_str());
        ms->appendOdDbEntity(text.get());
        return text;
    }
    static void Type(CMulLineTextCfgWnd* w, const std::wstring& text) {
        w->Editor()->SetFocus(true);
        td::PumpUntilIdle();
        td::TypeText(text);
        td::PumpUntilIdle();
    }

    TViewWithHub m_view;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
};

TEST_F(MulLineTextCfgWndTest, TypedChineseTextAndASymbolComeBackAfterOk) {
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CMulLineTextCfgWnd* w) {
        Type(w, L"说明");
        w->OnSymbolPicked(11);
        w->OnSymbolPicked(4);
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, L"说明\\U+0082\u2248");
}

TEST_F(MulLineTextCfgWndTest, EmptyTextsAndEveryCancelGiveNoRecord) {
    for (int way = 0; way < 4; ++way) {
        const std::shared_ptr<TQZTextCfgResult> record = Show([way](HWND h, CMulLineTextCfgWnd* w) {
            if (way == 0) {
                Press(h, L"btnOK");
                return;
            }
            Type(w, L"abc");
            if (way == 1) {
                td::Key(VK_ESCAPE);  // in the editor
            } else if (way == 2) {
                Press(h, L"btnClose");
            } else {
                np::app::testing::PressAltF4(h);
            }
        });
        EXPECT_FALSE(record) << way;
    }
}

TEST_F(MulLineTextCfgWndTest, StepsStopAtTheirBounds) {
    struct Case {
        const char* what;
        float start;
        const wchar_t* button;
        double expected;
    };
    const Case cases[] = {
        {"char", 3.98f, L"btnAddCharSF", 4.0},      {"char", 0.78f, L"btnDecCharSF", 0.75},
        {"char", 4.0f, L"btnAddCharSF", 4.0},       {"line", 0.3f, L"btnDecLineSF", 0.25},
        {"line", 3.9f, L"btnAddLineSF", 4.0},       {"height", 999950, L"btnAddFontSize", 1000000},
        {"height", 1000000, L"btnAddFontSize", 1000000}, {"height", 50, L"btnDecFontSize", 0.01},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        CPVConfigMgr::GetInstance()->mtextcharspacingf = what == "char" ? c.start : 1.0f;
        CPVConfigMgr::GetInstance()->mtextlinespacingf = what == "line" ? c.start : 1.0f;
        m_hub->SetAutoTextHeight(nullptr, false);
        m_hub->SetTextHeight(nullptr, what == "height" ? c.start : 100.0f);
        double value = -1;
        Show([&](HWND h, CMulLineTextCfgWnd* w) {
            Press(h, c.button);
            value = what == "char" ? w->Record()->widthFactor
                    : what == "line" ? w->Record()->lineSpacing
                                     : w->Record()->height;
            Press(h, L"btnClose");
        });
        EXPECT_NEAR(value, c.expected, 1e-6) << c.what << " " << c.start;
    }
    // For a new text the spacing stays the default after a cancel.
    EXPECT_NEAR(CPVConfigMgr::GetInstance()->mtextcharspacingf, 1.0, 1e-6);
    CPVConfigMgr::GetInstance()->mtextcharspacingf = 3.98f;
    Show([](HWND h, CMulLineTextCfgWnd*) {
        Press(h, L"btnAddCharSF");
        Press(h, L"btnClose");
    });
    EXPECT_NEAR(CPVConfigMgr::GetInstance()->mtextcharspacingf, 4.0, 1e-6);
}

TEST_F(MulLineTextCfgWndTest, AlignmentButtonsActAsOneRadioGroup) {
    CPVConfigMgr::GetInstance()->mtextalitype = 7;  // no such alignment: left
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CMulLineTextCfgWnd* w) {
        EXPECT_EQ(w->Record()->alignment, 0);
        EXPECT_EQ(dynamic_cast<CXButton*>(FindElement(h, L"btnLeftAli"))->State, kStatePushed);
        Press(h, L"btnRightAli");
        EXPECT_EQ(dynamic_cast<CXButton*>(FindElement(h, L"btnRightAli"))->State, kStatePushed);
        EXPECT_EQ(dynamic_cast<CXButton*>(FindElement(h, L"btnLeftAli"))->State, kStateNormal);
        Type(w, L"x");
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->alignment, 2);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->mtextalitype, 2);
}

TEST_F(MulLineTextCfgWndTest, TheEditFormReadsTheMTextAndItsCodes) {
    OdSmartPtr<OdDbMText> text = AddMText(L"\\W0.8;{\\C1;技术要求}");
    text->setTextHeight(350);
    text->setAttachment(OdDbMText::kMiddleCenter);
    text->setColor(OdCmColor(OdCmEntityColor::kByBlock));
    auto unedited = std::make_shared<TQZTextCfgResult>();
    WhenShown(kMTextClass, [](HWND h) {
        auto* w = dynamic_cast<CMulLineTextCfgWnd*>(WindowObject(h));
        EXPECT_TRUE(w->IsEditMode());
        EXPECT_EQ(w->SizeList()->GetText(), L"350");
        EXPECT_EQ(w->SizeList()->Strings().front(), L"3.5") << "no automatic height when editing";
        EXPECT_EQ(w->CharSpacingEdit()->Label()->GetText(), L"0.8");
        Press(h, L"btnOK");
    });
    const std::shared_ptr<TQZTextCfgResult> record = CMulLineTextCfgWnd::ShowForEdit(
        m_host->m_hWnd, OdDbEntityPtr(text.get()), m_hub, nullptr, nullptr, unedited);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, L"技术要求");
    EXPECT_DOUBLE_EQ(record->height, 350);
    EXPECT_EQ(record->alignment, 1);
    EXPECT_NEAR(record->widthFactor, 0.8, 1e-12);
    EXPECT_EQ(record->color.colorIndex(), 1) << "the leading colour code";
    EXPECT_TRUE(unedited->color.isByBlock()) << "the unedited copy keeps by block";
    EXPECT_FALSE(CMulLineTextCfgWnd::ShowForEdit(m_host->m_hWnd, OdDbEntityPtr(), m_hub, nullptr, nullptr, unedited));
}

TEST_F(MulLineTextCfgWndTest, AnExistingTextsSymbolsLinesAndColouredPartsComeBack) {
    const std::wstring face = FirstTrueTypeFace();
    ASSERT_FALSE(face.empty()) << "the font manager lists no TrueType face";
    // Symbols the editor shows as their code text (below and above 255), one it shows as a character,
    // a line break, a red part and a typed backslash.
    OdSmartPtr<OdDbMText> text =
        AddMText(L"{\\f" + face + L"|b0|i0|c134|p2;说明\\U+0082\\U+E100\\Pa{\\C1;b}c\\U+2248\\\\x}");
    std::wstring shown;
    WhenShown(kMTextClass, [&shown](HWND h) {
        auto* w = dynamic_cast<CMulLineTextCfgWnd*>(WindowObject(h));
        const int length = ::GetWindowTextLengthW(w->Editor()->GetChildHwnd());
        shown.resize(size_t(length) + 1);
        ::GetWindowTextW(w->Editor()->GetChildHwnd(), shown.data(), length + 1);
        shown.resize(size_t(length));
        Press(h, L"btnOK");
    });
    const std::shared_ptr<TQZTextCfgResult> record =
        CMulLineTextCfgWnd::ShowForEdit(m_host->m_hWnd, OdDbEntityPtr(text.get()), m_hub, nullptr, nullptr, nullptr);
    ASSERT_TRUE(record);
    const std::wstring expected = L"说明\\U+0082\\U+E100\r\nabc\u2248\\x";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(record->text, expected);
    EXPECT_EQ(record->fontName, face) << "the font code in front of the text";
    ASSERT_EQ(record->colorRuns.size(), 2u);
    EXPECT_EQ(record->colorRuns[0]->start, int(expected.find(L'b')));
    EXPECT_EQ(record->colorRuns[0]->color.colorIndex(), 1);
    EXPECT_EQ(record->colorRuns[1]->start, int(expected.find(L'b')) + 1);
    EXPECT_NE(record->colorRuns[1]->color.colorIndex(), 1) << "c is back in the text's colour";
}

// OK on an untouched form says so, for the tool to keep what the form cannot show; a typed character
// or a new colour of a part is an edit.
TEST_F(MulLineTextCfgWndTest, OkTellsAnUntouchedTextFromAnEditedOne) {
    struct Case {
        const char* name;
        std::function<void(CMulLineTextCfgWnd*)> edit;
        bool asRead;
    } cases[] = {
        {"untouched", [](CMulLineTextCfgWnd*) {}, true},
        {"a character typed", [](CMulLineTextCfgWnd* w) { Type(w, L"x"); }, false},
        {"all of it green",
         [](CMulLineTextCfgWnd* w) {
             ::SendMessageW(w->Editor()->GetChildHwnd(), EM_SETSEL, 0, -1);
             CHARFORMAT2W format{};
             format.cbSize = sizeof(format);
             format.dwMask = CFM_COLOR;
             format.crTextColor = RGB(0, 255, 0);
             ::SendMessageW(w->Editor()->GetChildHwnd(), EM_SETCHARFORMAT, SCF_SELECTION,
                            reinterpret_cast<LPARAM>(&format));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdSmartPtr<OdDbMText> text = AddMText(L"{\\C1;\\H2x;技术}要求");
        WhenShown(kMTextClass, [&c](HWND h) {
            c.edit(dynamic_cast<CMulLineTextCfgWnd*>(WindowObject(h)));
            Press(h, L"btnOK");
        });
        const std::shared_ptr<TQZTextCfgResult> record = CMulLineTextCfgWnd::ShowForEdit(
            m_host->m_hWnd, OdDbEntityPtr(text.get()), m_hub, nullptr, nullptr, nullptr);
        ASSERT_TRUE(record);
        EXPECT_EQ(c.asRead, record->contentsAsRead);
    }
    EXPECT_FALSE(Show([](HWND h, CMulLineTextCfgWnd* w) {
                     Type(w, L"new");
                     Press(h, L"btnOK");
                 })->contentsAsRead)
        << "a new text is never as read";
}

TEST_F(MulLineTextCfgWndTest, ATextNamingNoStyleOpensWithTheStandardStyle) {
    OdSmartPtr<OdDbMText> text = AddMText(L"abc");
    text->setTextStyle(OdDbObjectId());  // as a DXF text without a style group reads
    ASSERT_TRUE(text->textStyle().isNull());
    bool shown = false;
    WhenShown(kMTextClass, [&shown](HWND h) {
        shown = true;
        Press(h, L"btnOK");
    });
    const std::shared_ptr<TQZTextCfgResult> record =
        CMulLineTextCfgWnd::ShowForEdit(m_host->m_hWnd, OdDbEntityPtr(text.get()), m_hub, nullptr, nullptr, nullptr);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, L"abc");
    EXPECT_FALSE(record->fontName.empty());
}

TEST_F(MulLineTextCfgWndTest, ColoursOfPartsOfTheTextBecomeRuns) {
    CPVConfigMgr::GetInstance()->ismtextsingleclr = 0;
    CPVConfigMgr::GetInstance()->textclr = 0;
    // Two lines, ab and cd, with cd red: one run starting at the c, the line break counted as the
    // editor's text holds it.
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CMulLineTextCfgWnd* w) {
        Type(w, L"ab");
        td::Key(VK_RETURN);
        td::TypeText(L"cd");
        td::PumpUntilIdle();
        HWND edit = w->Editor()->GetChildHwnd();
        // The editor counts a line break as one character, its window text as two.
        CHARRANGE all{0, -1};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        ::SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&all));
        CHARRANGE cd{all.cpMax - 2, all.cpMax};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cd));
        w->OnColorChanged(OdCmColor::fromACI(1));
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    const size_t c = record->text.find(L'c');
    ASSERT_NE(c, std::wstring::npos);
    EXPECT_EQ(record->text.substr(0, 2), L"ab");
    ASSERT_EQ(record->colorRuns.size(), 1u);
    EXPECT_EQ(record->colorRuns[0]->start, int(c));
    EXPECT_EQ(record->colorRuns[0]->color.colorIndex(), 1);
    EXPECT_TRUE(record->color.isByLayer()) << "the first character's colour";

    // One colour for all: no runs, the record colour is that of the first character.
    CPVConfigMgr::GetInstance()->ismtextsingleclr = 1;
    const std::shared_ptr<TQZTextCfgResult> single = Show([](HWND h, CMulLineTextCfgWnd* w) {
        Type(w, L"xyz");
        w->OnColorChanged(OdCmColor::fromACI(3));
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->colorRuns.empty());
    EXPECT_EQ(single->color.colorIndex(), 3);
}

TEST_F(MulLineTextCfgWndTest, RunsWrittenIntoTheEditorReadBackTheSame) {
    Show([](HWND h, CMulLineTextCfgWnd* w) {
        const std::shared_ptr<TQZTextCfgResult>& record = w->Record();
        record->text = L"abcd";
        record->color = OdCmColor::fromACI(5);
        for (auto [start, aci] : {std::pair{0, 1}, std::pair{2, 3}}) {
            auto run = std::make_shared<TQZTextColorRun>();
            run->start = start;
            run->color = OdCmColor::fromACI(std::int16_t(aci));
            record->colorRuns.push_back(run);
        }
        w->WriteTextToEditor();
        w->ReadTextFromEditor();
        // A run at 0 leaves nothing in the record colour in front of it: the first character is red.
        EXPECT_EQ(record->text, L"abcd");
        EXPECT_EQ(record->color.colorIndex(), 1);
        ASSERT_EQ(record->colorRuns.size(), 1u);
        EXPECT_EQ(record->colorRuns[0]->start, 2);
        EXPECT_EQ(record->colorRuns[0]->color.colorIndex(), 3);
        Press(h, L"btnClose");
    });
}

class MulLineTextPictureTest : public PanelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(MulLineTextPictureTest, LooksAsDesigned) {
    ExpectShownGolden(GetParam(), kMTextClass, L"btnClose", "mullinetextcfgwnd",
                      [](HWND host) { CMulLineTextCfgWnd::Show(host, nullptr, nullptr); });
}

INSTANTIATE_TEST_SUITE_P(Scales, MulLineTextPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::viewer::panels::testing
