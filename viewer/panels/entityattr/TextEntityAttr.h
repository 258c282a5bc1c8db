// Single-line texts (attribute definitions and attributes among them) and multi-line texts: style,
// text as stored (control codes and inline format codes shown and written unchanged), height and
// rotation. The two kinds share everything but their kit calls and titles.
#pragma once

#include "viewer/panels/entityattr/EntityAttrTypedMge.h"

// How one kind of text is read and written.
struct TTextKitCalls {
    // The class that the other functions expect. They take a plain entity and cast it unchecked,
    // so the caller tests against this first.
    const OdRxClass* (*kind)();
    CString (*text)(const OdDbEntity*);
    double (*height)(const OdDbEntity*);
    // In radians, as the kit has it; the record converts in both directions.
    double (*rotation)(const OdDbEntity*);
    OdDbObjectId (*style)(const OdDbEntity*);
    void (*setText)(OdDbEntity*, const CString&);
    void (*setHeight)(OdDbEntity*, double);
    void (*setRotation)(OdDbEntity*, double);
    void (*setStyle)(OdDbEntity*, const OdDbObjectId&);
};

class CTextEntityAttrBase : public CEntityAttrBase {
public:
    CTextEntityAttrBase(const OdDbEntity* entity, EntityAttrEventCallback callback,
                        const TTextKitCalls& calls);
    // The getters return what was last read or set, without opening the entity.
    const OdDbObjectId& GetTextStyle() const { return m_textStyle; }
    const CString& GetText() const { return m_text; }
    double GetHeight() const { return m_height; }
    double GetRotation() const { return m_rotation; }
    void SetTextStyle(const OdDbObjectId& id);
    void SetText(const CString& text);
    // A height of 0 or less reaches the kit, which refuses it.
    void SetHeight(double height);
    // Takes degrees, the unit GetRotation returns.
    void SetRotation(double degrees);

protected:
    // Also run by the constructor, so it may rely on nothing but m_calls being set.
    void ReadOwnFrom(const OdDbEntity* entity) override;

    // A reference, so the table must outlive the record; the static tables of the two functions
    // below do.
    const TTextKitCalls& m_calls;
    OdDbObjectId m_textStyle;
    CString m_text;
    double m_height = 0;
    double m_rotation = 0;
};

const TTextKitCalls& SingleLineTextCalls();
const TTextKitCalls& MultiLineTextCalls();

class CTextEntityAttr : public CTextEntityAttrBase {
public:
    // The constructor's one decision is the table, which fixes the kind of entity this record
    // accepts.
    CTextEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CTextEntityAttrBase(e, std::move(cb), SingleLineTextCalls()) {}
};

class CMTextEntityAttr : public CTextEntityAttrBase {
public:
    CMTextEntityAttr(const OdDbEntity* e, EntityAttrEventCallback cb)
        : CTextEntityAttrBase(e, std::move(cb), MultiLineTextCalls()) {}
};

template <class Record>
class CTextEntAttrMgeBase : public CTypedEntAttrMge<Record> {
public:
    // Adds each differing style once, so ten texts in one style give one entry. The qualified
    // this-> is required, because m_typed belongs to a base that depends on the template
    // parameter.
    void GetTextStyles(std::vector<OdDbObjectId>& list) {
        for (const auto& r : this->m_typed) {
            AddDistinctObjectId(list, r->GetTextStyle());
        }
    }
    void GetTexts(std::vector<CString>& list) {
        for (const auto& r : this->m_typed) {
            AddDistinctString(list, r->GetText());
        }
    }
    void GetHeights(std::vector<double>& list) { this->Distinct(list, &Record::GetHeight); }
    void GetRotations(std::vector<double>& list) { this->Distinct(list, &Record::GetRotation); }
    void SetTextStyle(const OdDbObjectId& id) {
        // The id is captured by reference, so EachTyped has to finish with the lambda before this
        // method returns. Each record decides for itself whether the value is new to it.
        this->EachTyped([&id](Record& r) { r.SetTextStyle(id); });
    }
    void SetText(const CString& text) {
        this->EachTyped([&text](Record& r) { r.SetText(text); });
    }
    void SetHeight(double height) {
        this->EachTyped([height](Record& r) { r.SetHeight(height); });
    }
    void SetRotation(double degrees) {
        this->EachTyped([degrees](Record& r) { r.SetRotation(degrees); });
    }
    void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) override;
};

class CTextEntAttrMge : public CTextEntAttrMgeBase<CTextEntityAttr> {
public:
    // Declares Create and CreateEntityAttr, which the source file defines for this class.
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
};

class CMTextEntAttrMge : public CTextEntAttrMgeBase<CMTextEntityAttr> {
public:
    NP_TYPED_ENT_ATTR_MGE_FACTORY
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
};
