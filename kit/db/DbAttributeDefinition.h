#pragma once

#include "kit/db/DbAttribute.h"

// The template of an attribute in a block: tag, prompt, default text (the text string) and flags.
class OdDbAttributeDefinition : public OdDbText {
    ODRX_DECLARE_MEMBERS(OdDbAttributeDefinition);
    ODDB_DECLARE_FIELDS();

    enum {
        kAttVersion = OdDbText::kFieldCount,
        kAttType,
        kMText,
        kPrompt,
        kTag,
        kFieldLength,
        kAttFlags,
        kLockPosition,
        kAttDefUnknown,
        kPromptDwg,
        kFieldCount
    };

    OdDbAttributeDefinition() = default;

    OdString tag() const { return fieldString(kTag); }
    void setTag(const OdString& t);
    OdString prompt() const { return fieldString(kPrompt); }
    void setPrompt(const OdString& p) { setFieldString(kPrompt, p); }
    bool isInvisible() const { return (fieldInt(kAttFlags) & 1) != 0; }
    void setInvisible(bool v);
    bool isConstant() const { return (fieldInt(kAttFlags) & 2) != 0; }
    void setConstant(bool v);
    bool isVerifiable() const { return (fieldInt(kAttFlags) & 4) != 0; }
    bool isPreset() const { return (fieldInt(kAttFlags) & 8) != 0; }
    bool lockPositionInBlock() const { return fieldBool(kLockPosition); }
    // Multi-line: the definition's default value is a multi-line text.
    bool isMTextAttributeDefinition() const { return m_mtext != nullptr; }
    // The multi-line text (null for a single-line definition); a copy, or the held one itself.
    OdDbMTextPtr getMTextAttributeDefinition() const;
    const OdDbMText* mtextAttributeDefinition() const { return m_mtext ? m_mtext->text.get() : nullptr; }
    // Makes the definition multi-line with a copy of `text`, or single-line again with null.
    void setMTextAttributeDefinition(const OdDbMText* text);
    const OdDbAttributeMText* mtextData() const { return m_mtext.get(); }
    OdDbAttributeMText* mtextData() { return m_mtext.get(); }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdString dxfSubclass() const override { return L"AcDbAttributeDefinition"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbAttributeMTextIo;
    std::unique_ptr<OdDbAttributeMText> m_mtext;
    // While a DXF record is read: the text part's placement, which a multi-line attribute's own part
    // overwrites (see the reader).
    OdDbTextDxfPlacement m_dxfTextPart;
};
using OdDbAttributeDefinitionPtr = OdSmartPtr<OdDbAttributeDefinition>;
