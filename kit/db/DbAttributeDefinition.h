#pragma once

#include "kit/db/DbText.h"

// The template of an attribute in a block: tag, prompt, default text (the text string) and flags.
class OdDbAttributeDefinition : public OdDbText {
    ODRX_DECLARE_MEMBERS(OdDbAttributeDefinition);
    ODDB_DECLARE_FIELDS();

    enum {
        kAttVersion = OdDbText::kFieldCount,
        kAttType,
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
    bool isMTextAttributeDefinition() const { return fieldInt(kAttType) > 1; }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdString dxfSubclass() const override { return L"AcDbAttributeDefinition"; }
private:
    // While a DXF record is read: the text part's placement, which a multi-line attribute's own part
    // overwrites (see the reader).
    OdDbTextDxfPlacement m_dxfTextPart;
};
using OdDbAttributeDefinitionPtr = OdSmartPtr<OdDbAttributeDefinition>;
