// The value field: formatting by kind and decimals, typing filtered by kind, commits clamped to the
// bounds, and texts that are no number of the field's kind refused.
#include <gtest/gtest.h>

#include "controls/QZEditEx.h"
#include "controls/tests/ControlsTestSupport.h"

namespace np::controls::testing {
namespace {

// Checks the value field from its formatting and parsing functions up to real clicks and keys.
// MakeField creates a field on a fresh host and hooks up the commit counter; TypeIntoField clicks
// into it, replaces the text and commits with Enter. The tests then compare the kept value, the
// label, the edit's text and the number of commits. One counter serves all fields made in a test,
// so a test comparing commits notes the count beforehand.
class QZEditExTest : public ControlsUiTest {
protected:
    XPtr<CQZEditEx> MakeField(int kind) {
        MakeHost();
        XPtr<CQZEditEx> field(new CQZEditEx());
        field->SetDockType(kDockAbsolute2);
        field->SetRect(RECT{0, 0, 160, 28}, false);
        field->SetMargin(RECT{20, 20, 0, 0}, false);
        field->SetNormalBkColor(0xFFFFFF);
        field->Create(m_root.p, kind);
        field->AddEventObserver(kEditExCommit, &m_counter);
        // The field needs its place on the screen before ScreenCentre can aim a click at it.
        m_root->RelayoutTree();
        td::PumpUntilIdle();
        return field;
    }
    // With clear set, an empty text commits an emptied field. The ASSERT inside leaves only this
    // helper, so the calling test goes on after a failure.
    void TypeIntoField(CQZEditEx* field, const std::wstring& text, bool clear = true) {
        const POINT p = ScreenCentre(field);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
        ASSERT_TRUE(field->IsEditing());
        if (clear) {
            ::SendMessageW(field->Edit()->GetChildHwnd(), EM_SETSEL, 0, -1);
            td::Key(VK_BACK);
        }
        td::TypeText(text);
        td::Key(VK_RETURN);
        td::PumpUntilIdle();
    }
    struct TCounter : IEventObserver {
        int commits = 0;
        // The comma expression counts the commit and still returns 0.
        UINT OnEvent(int id, CXElement*, INT_PTR) override { return id == kEditExCommit ? ++commits, 0u : 0u; }
        UINT OnElementEvent(int, CXElement*, INT_PTR) override { return 0; }
    } m_counter;
};

TEST(RealFormat, DecimalsTrimTrailingZeros) {
    struct TCase {
        double value;
        int decimals;
        const wchar_t* text;
    };
    // With two decimals the value is rounded (0.126 gives 0.13), but with 0 it is cut towards zero
    // (2.7 gives 2, -2.7 gives -2). 0.0001 becomes 0.00 and is trimmed to "0".
    for (const auto& t : {TCase{3.5, 2, L"3.5"}, TCase{3.0, 2, L"3"}, TCase{0.126, 2, L"0.13"}, TCase{2.7, 0, L"2"},
                          TCase{-2.7, 0, L"-2"}, TCase{0.5, -1, L"0.5"}, TCase{0.0001, 2, L"0"}}) {
        EXPECT_EQ(FormatRealValue(t.value, t.decimals), t.text) << t.value << " / " << t.decimals;
    }
}

TEST(WholeNumbers, OnlyTextsThatAreEntirelyANumber) {
    int i = 7;
    double d = 7;
    // 99999999999 doesn't fit a 32-bit int and must fail, not wrap or clamp. A refused text leaves
    // the output alone, which is why i is still 7 afterwards.
    for (const wchar_t* bad : {L"1-2", L"abc", L"12a", L"", L" ", L"99999999999", L"--1"}) {
        EXPECT_FALSE(ParseWholeInt(bad, i)) << std::wstring(bad).size();
    }
    EXPECT_EQ(i, 7);
    // The C library's number parsing takes "nan" and "inf" and would read "1e" as 1, so success
    // there is not enough for a text to pass.
    for (const wchar_t* bad : {L"1-2", L"1.2.3", L"e", L"1e", L"nan", L"inf"}) {
        EXPECT_FALSE(ParseWholeReal(bad, d));
    }
    // Blanks around a number are accepted, though a lone blank is not.
    EXPECT_TRUE(ParseWholeInt(L" -12 ", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ParseWholeReal(L"5e12", d));
    EXPECT_DOUBLE_EQ(d, 5e12);
}

TEST_F(QZEditExTest, RealFieldShowsDecimalsAndSuffix) {
    XPtr<CQZEditEx> field = MakeField(CQZEditEx::kReal);
    field->Decimals = 2;
    field->Suffix = L"mm";
    field->SetRealValue(3.5);
    // The suffix goes on the label only; the edit keeps the bare number, which can be parsed again
    // on commit.
    EXPECT_EQ(field->Label()->GetText(), L"3.5mm");
    EXPECT_EQ(field->Edit()->GetText(), L"3.5");
    // The comparison is far finer than 1e-11, so it would notice if the new value had been taken.
    field->SetRealValue(3.5 + 1e-11);
    EXPECT_DOUBLE_EQ(*field->RealValue, 3.5) << "within 1e-10 nothing changes";
}

TEST_F(QZEditExTest, IntegerCommitIsClampedAndEmptyRemovesTheValue) {
    XPtr<CQZEditEx> field = MakeField(CQZEditEx::kInteger);
    field->SetIntRange(std::make_shared<int>(1), std::make_shared<int>(100));
    field->SetIntValue(5);
    TypeIntoField(field.p, L"250");
    ASSERT_TRUE(field->IntValue);
    EXPECT_EQ(*field->IntValue, 100);
    EXPECT_EQ(field->Label()->GetText(), L"100");
    EXPECT_EQ(field->ChangedByUser, 1);
    TypeIntoField(field.p, L"");
    // An empty commit leaves IntValue null, not 0 or the minimum; the "1" on the label is only a
    // display text.
    EXPECT_FALSE(field->IntValue);
    EXPECT_EQ(field->Label()->GetText(), L"1") << "no hint: the minimum";
    field->HintText = L"请输入";
    field->SetIntValue(3);
    TypeIntoField(field.p, L"");
    EXPECT_EQ(field->Label()->GetText(), L"请输入");
}

TEST_F(QZEditExTest, TypedLettersAreDroppedAndNonNumbersRefused) {
    XPtr<CQZEditEx> field = MakeField(CQZEditEx::kInteger);
    field->SetIntValue(42);
    TypeIntoField(field.p, L"7x");
    EXPECT_EQ(*field->IntValue, 7) << "the letter never reached the field";
    // "1-2" can be typed (positions are not checked) but is no number: refused, the value stays.
    const int commitsBefore = m_counter.commits;
    TypeIntoField(field.p, L"1-2");
    EXPECT_EQ(*field->IntValue, 7);
    EXPECT_EQ(field->Label()->GetText(), L"7");
    EXPECT_EQ(field->Edit()->GetText(), L"7");
    EXPECT_GT(m_counter.commits, commitsBefore) << "the commit event comes all the same";
    // Pasted letters (typed with Ctrl held pass the filter) are refused the same way.
    XPtr<CQZEditEx> real = MakeField(CQZEditEx::kReal);
    real->SetRealValue(2.5);
    const POINT p = ScreenCentre(real.p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
    ::SetWindowTextW(real->Edit()->GetChildHwnd(), L"abc");
    td::Key(VK_RETURN);
    td::PumpUntilIdle();
    EXPECT_DOUBLE_EQ(*real->RealValue, 2.5);
}

TEST_F(QZEditExTest, EnterWithoutChangesStillReports) {
    XPtr<CQZEditEx> field = MakeField(CQZEditEx::kText);
    field->SetStringValue(L"甲");
    const POINT p = ScreenCentre(field.p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
    td::Key(VK_RETURN);
    td::PumpUntilIdle();
    // The event comes even without an edit; a listener tells the two cases apart by ChangedByUser,
    // which stays 0 here and was 1 after a real change.
    EXPECT_EQ(m_counter.commits, 1);
    EXPECT_EQ(field->ChangedByUser, 0);
}

TEST_F(QZEditExTest, DoubleClickModeTakesOnlyTheFocusOnAClick) {
    XPtr<CQZEditEx> field = MakeField(CQZEditEx::kText);
    field->EditOnDoubleClick = 1;
    const POINT p = ScreenCentre(field.p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
    // A single click opens the editor in the default mode, as TypeIntoField relies on; with this
    // switch it must not.
    EXPECT_FALSE(field->IsEditing());
}

}  // namespace
}  // namespace np::controls::testing
