// The program's leader annotations (arrow leader, multi-leader, construction note) as one type: the
// shared values of a measure object, and the first and second multi-line texts of the block, shown
// and written with their codes as stored.
#pragma once

#include "viewer/panels/entityattr/MeasureEntityAttr.h"

class CCELeaderDimensionType;

class CCstmLeaderDimEntAttr : public CCustomDimEntAttrBase {
public:
    CCstmLeaderDimEntAttr(const OdDbBlockReference* reference,
                          const std::shared_ptr<CCELeaderDimensionType>& type,
                          EntityAttrEventCallback callback);
    // Null when the block has no such text.
    const std::shared_ptr<CString>& GetText1() const { return m_text1; }
    const std::shared_ptr<CString>& GetText2() const { return m_text2; }
    void SetText1(const CString& text);
    void SetText2(const CString& text);

private:
    void SetTextOf(std::shared_ptr<CString>& held, std::size_t index, const CString& text);

    std::shared_ptr<CString> m_text1;
    std::shared_ptr<CString> m_text2;
};

class CCstmLeaderDimEntAttrMge : public CCstmDimEntAttrMgeBase {
public:
    NP_ENT_ATTR_MGE_CREATE
    std::shared_ptr<CCustomDimEntAttrBase> CreateCustomAttr(
        const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) override;
    void RemoveCustomAttr(OdDbObjectId id) override;
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;

    void GetText1Values(std::vector<CString>& list);
    void GetText2Values(std::vector<CString>& list);
    void SetText1(const CString& text);
    void SetText2(const CString& text);

protected:
    CString TypeTitle() const override { return L"箭头标注"; }

private:
    std::vector<std::shared_ptr<CCstmLeaderDimEntAttr>> m_leaders;
};
