#pragma once

#include <memory>

#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"

class OdDbAttributeDefinition;

// The text of a multi-line attribute or attribute definition: a multi-line text the attribute holds
// (placed in world coordinates like the attribute), with what a DWG record keeps beside it: the
// embedded text's own entity header, and two flags.
struct OdDbAttributeMText {
    OdDbMTextPtr text;
    int mode = 2;
    std::int32_t reactorCount = 0;
    bool xdicMissing = true;
    bool dataStoreData = false;
    std::int16_t color = 256;
    double linetypeScale = 1.0;
    int linetypeFlags = 0;
    int plotStyleFlags = 0;
    int materialFlags = 0;
    std::uint8_t shadow = 0;
    bool fullVisualStyle = false;
    bool faceVisualStyle = false;
    bool edgeVisualStyle = false;
    std::int16_t invisibility = 0;
    std::uint8_t lineweight = 29;  // by layer
    OdDbObjectId layer;
    bool annotationFlag = false;
    bool reallyLocked = false;

    OdDbAttributeMText() = default;
    OdDbAttributeMText(const OdDbAttributeMText& other);
    OdDbAttributeMText& operator=(const OdDbAttributeMText&) = delete;
};

// The value of an attribute on a block reference, owned by the reference.
class OdDbAttribute : public OdDbText {
    ODRX_DECLARE_MEMBERS(OdDbAttribute);
    ODDB_DECLARE_FIELDS();

    enum {
        kAttVersion = OdDbText::kFieldCount,
        kAttType,
        kMText,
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
    // Multi-line: the attribute shows its multi-line text rather than its single-line one.
    bool isMTextAttribute() const { return m_mtext != nullptr; }
    // The multi-line text (null for a single-line attribute); a copy, or the held one itself.
    OdDbMTextPtr getMTextAttribute() const;
    const OdDbMText* mtextAttribute() const { return m_mtext ? m_mtext->text.get() : nullptr; }
    // Makes the attribute multi-line with a copy of `text`, or single-line again with null.
    void setMTextAttribute(const OdDbMText* text);
    // What the files keep beside the text (null for a single-line attribute).
    const OdDbAttributeMText* mtextData() const { return m_mtext.get(); }
    OdDbAttributeMText* mtextData() { return m_mtext.get(); }
    // Takes tag, flags and text properties from a definition, placed by the block transform.
    void setAttributeFromBlock(const OdDbAttributeDefinition* def, const OdGeMatrix3d& blockTransform);

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdString dxfSubclass() const override { return L"AcDbAttribute"; }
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
using OdDbAttributePtr = OdSmartPtr<OdDbAttribute>;
