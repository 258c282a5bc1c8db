#pragma once

#include "kit/db/DbText.h"

class OdDbAttributeDefinition;

// The value of an attribute on a block reference, owned by the reference.
class OdDbAttribute : public OdDbText {
    ODRX_DECLARE_MEMBERS(OdDbAttribute);
    ODDB_DECLARE_FIELDS();

    enum {
        kAttVersion = OdDbText::kFieldCount,
        kAttType,
        kTag,
        kFieldLength,
        kAttFlags,
        kLockPosition,
        kFieldCount
    };

    OdDbAttribute() = default;

    OdString tag() const { return fieldString(kTag); }
    void setTag(const OdString& t);
    bool isInvisible() const { return (fieldInt(kAttFlags) & 1) != 0; }
    void setInvisible(bool v);
    bool isConstant() const { return (fieldInt(kAttFlags) & 2) != 0; }
    bool isVerifiable() const { return (fieldInt(kAttFlags) & 4) != 0; }
    bool isPreset() const { return (fieldInt(kAttFlags) & 8) != 0; }
    bool lockPositionInBlock() const { return fieldBool(kLockPosition); }
    bool isMTextAttribute() const { return fieldInt(kAttType) > 1; }
    // Takes tag, flags and text properties from a definition, placed by the block transform.
    void setAttributeFromBlock(const OdDbAttributeDefinition* def, const OdGeMatrix3d& blockTransform);

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdString dxfSubclass() const override { return L"AcDbAttribute"; }
private:
    // While a DXF record is read: the text part's placement, which a multi-line attribute's own part
    // overwrites (see the reader).
    OdDbTextDxfPlacement m_dxfTextPart;
};
using OdDbAttributePtr = OdSmartPtr<OdDbAttribute>;
