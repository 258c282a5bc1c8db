/*
 * Declares the dimension style record and the index of each of its rows. The accessors pass an
 * enum constant to the generic field functions, and getVar and setVar find the same rows by name,
 * so both ways see one stored value. The enum and the row table in the source file have to change
 * together.
 */
#pragma once

#include "kit/db/DbSymbolTableRecord.h"

// A dimension style: the DIMxxx variables, one row each (named as the variables), in the order DWG
// files of 2000 and later keep them.
class OdDbDimStyleTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbDimStyleTableRecord);
    ODDB_DECLARE_FIELDS();

    // Each constant is a row's index in the table, so the order must be that of kRows. A constant
    // added in one place alone makes the accessors after it read the neighbouring variable.
    enum {
        // Takes the first index after the inherited rows. It stands for the whole old DWG record,
        // not for a variable, and the lookups by name accept only rows after it.
        kR13Data = OdDbSymbolTableRecord::kFieldCount,
        kDIMPOST,
        kDIMAPOST,
        kDIMSCALE,
        kDIMASZ,
        kDIMEXO,
        kDIMDLI,
        kDIMEXE,
        kDIMRND,
        kDIMDLE,
        kDIMTP,
        kDIMTM,
        kDIMFXL,
        kDIMJOGANG,
        kDIMTFILL,
        kDIMTFILLCLR,
        kDIMTOL,
        kDIMLIM,
        kDIMTIH,
        kDIMTOH,
        kDIMSE1,
        kDIMSE2,
        kDIMTAD,
        kDIMZIN,
        kDIMAZIN,
        kDIMARCSYM,
        kDIMTXT,
        kDIMCEN,
        kDIMTSZ,
        kDIMALTF,
        kDIMLFAC,
        kDIMTVP,
        kDIMTFAC,
        kDIMGAP,
        kDIMALTRND,
        kDIMALT,
        kDIMALTD,
        kDIMTOFL,
        kDIMSAH,
        kDIMTIX,
        kDIMSOXD,
        kDIMCLRD,
        kDIMCLRE,
        kDIMCLRT,
        kDIMADEC,
        kDIMDEC,
        kDIMTDEC,
        kDIMALTU,
        kDIMALTTD,
        kDIMAUNIT,
        kDIMFRAC,
        kDIMLUNIT,
        kDIMDSEP,
        kDIMTMOVE,
        kDIMJUST,
        kDIMSD1,
        kDIMSD2,
        kDIMTOLJ,
        kDIMTZIN,
        kDIMALTZ,
        kDIMALTTZ,
        kDIMUPT,
        kDIMATFIT,
        kDIMFXLON,
        kDIMTXTDIRECTION,
        kDIMALTMZF,
        kDIMALTMZS,
        kDIMMZF,
        kDIMMZS,
        kDIMLWD,
        kDIMLWE,
        kDwgFlag,
        kDIMTXSTY,
        kDIMLDRBLK,
        kDIMBLK,
        kDIMBLK1,
        kDIMBLK2,
        kDIMLTYPE,
        kDIMLTEX1,
        kDIMLTEX2,
        // Counts the inherited rows as well as those added here.
        kFieldCount
    };

    OdDbDimStyleTableRecord() = default;

    // A variable by name ("DIMSCALE"); an unknown name gives eKeyNotFound.
    OdResult getVar(const OdString& name, OdDbFieldValue& value) const;
    // Also returns the error of the field itself when the name is known but the value is not
    // taken.
    OdResult setVar(const OdString& name, const OdDbFieldValue& value);

    // These accessors give the stored numbers as they are: dimasz() and dimtxt() are not
    // multiplied by dimscale(), so a caller that wants drawn sizes has to do that.
    double dimscale() const { return fieldDouble(kDIMSCALE); }
    void setDimscale(double v) { setFieldDouble(kDIMSCALE, v); }
    double dimasz() const { return fieldDouble(kDIMASZ); }
    void setDimasz(double v) { setFieldDouble(kDIMASZ, v); }
    double dimtxt() const { return fieldDouble(kDIMTXT); }
    void setDimtxt(double v) { setFieldDouble(kDIMTXT, v); }
    double dimexo() const { return fieldDouble(kDIMEXO); }
    double dimexe() const { return fieldDouble(kDIMEXE); }
    double dimgap() const { return fieldDouble(kDIMGAP); }
    double dimlfac() const { return fieldDouble(kDIMLFAC); }
    int dimdec() const { return int(fieldInt(kDIMDEC)); }
    void setDimdec(int v) { setFieldInt(kDIMDEC, v); }
    int dimtad() const { return int(fieldInt(kDIMTAD)); }
    OdDbObjectId dimtxsty() const { return fieldId(kDIMTXSTY); }
    void setDimtxsty(const OdDbObjectId& id) { setFieldId(kDIMTXSTY, id); }
    OdDbObjectId dimblk() const { return fieldId(kDIMBLK); }
    OdString dimpost() const { return fieldString(kDIMPOST); }

    // dxfOutFields passes this name to dxfOutRows together with the first row to write.
    OdString dxfSubclass() const override { return L"AcDbDimStyleTableRecord"; }
    void dxfOutFields(OdDbDxfFiler* filer) const override;
};
using OdDbDimStyleTableRecordPtr = OdSmartPtr<OdDbDimStyleTableRecord>;
