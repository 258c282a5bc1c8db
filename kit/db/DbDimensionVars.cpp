// The dimension variables a dimension draws with, read through its effective style, and written as the
// dimension's own overrides in its extended data.
#include "kit/db/DbDimStyleOverride.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"

namespace {

// The style table hands integers out as 64 bits while a colour index takes 16, so the value is
// narrowed here. Fields holding a colour index fit that width.
OdCmColor colorOfIndex(std::int64_t index) {
    OdCmColor color;
    color.setColorIndex(std::int16_t(index));
    return color;
}

OdCmColor styleColor(const OdDbDimension* d, unsigned row) {
    return colorOfIndex(d->effectiveStyle()->fieldInt(row));
}

// Nothing is kept between calls: each getter asks for the effective style again and reads one row
// of it.
double styleReal(const OdDbDimension* d, unsigned row) {
    return d->effectiveStyle()->fieldDouble(row);
}

// Stores one colour override under the given group code. The colour is checked before write access
// is asserted, so a refused colour throws with the dimension untouched. ByLayer and ByBlock pass
// because they too are expressed as an index. A failed store is turned into an exception, since
// the setters return nothing.
void writeColor(OdDbDimension* d, std::int16_t code, const OdCmColor& color) {
    // The overrides keep colour indices only; a colour without one cannot be kept faithfully.
    if (!color.isByACI() && !color.isByLayer() && !color.isByBlock()) {
        throw OdError(eNotApplicable);
    }
    d->assertWriteEnabled();
    const OdResult r = odDbSetDimStyleOverride(d, code, OdResBuf::newRb(OdResBuf::kDxfXdInteger16, color.colorIndex()));
    if (r != eOk) {
        throw OdError(r);
    }
}

void writeReal(OdDbDimension* d, std::int16_t code, double v, bool positive) {
    // Both tests are negated so that NaN, which fails every comparison, is refused too. With
    // positive set, 0.0 throws; without it 0.0 is kept and -1.0 throws.
    if (positive ? !(v > 0.0) : !(v >= 0.0)) {
        throw OdError(eInvalidInput);
    }
    d->assertWriteEnabled();
    const OdResult r = odDbSetDimStyleOverride(d, code, OdResBuf::newRb(OdResBuf::kDxfXdReal, v));
    if (r != eOk) {
        throw OdError(r);
    }
}

}  // namespace

OdCmColor OdDbDimension::dimclrd() const {
    return styleColor(this, OdDbDimStyleTableRecord::kDIMCLRD);
}
OdCmColor OdDbDimension::dimclre() const {
    return styleColor(this, OdDbDimStyleTableRecord::kDIMCLRE);
}
OdCmColor OdDbDimension::dimclrt() const {
    return styleColor(this, OdDbDimStyleTableRecord::kDIMCLRT);
}
double OdDbDimension::dimtxt() const {
    return styleReal(this, OdDbDimStyleTableRecord::kDIMTXT);
}
double OdDbDimension::dimasz() const {
    return styleReal(this, OdDbDimStyleTableRecord::kDIMASZ);
}
double OdDbDimension::dimgap() const {
    return styleReal(this, OdDbDimStyleTableRecord::kDIMGAP);
}
double OdDbDimension::dimexe() const {
    return styleReal(this, OdDbDimStyleTableRecord::kDIMEXE);
}
double OdDbDimension::dimexo() const {
    return styleReal(this, OdDbDimStyleTableRecord::kDIMEXO);
}

void OdDbDimension::setDimclrd(const OdCmColor& color) {
    // The setters name a variable by its DXF group code, here 176, while the getters use the row
    // number in the style table. The two must be kept in step for each variable.
    writeColor(this, 176, color);
}
void OdDbDimension::setDimclre(const OdCmColor& color) {
    writeColor(this, 177, color);
}
void OdDbDimension::setDimclrt(const OdCmColor& color) {
    writeColor(this, 178, color);
}
void OdDbDimension::setDimtxt(double v) {
    // A text height must be above zero, unlike the sizes and offsets below, which may be zero.
    writeReal(this, 140, v, true);
}
void OdDbDimension::setDimasz(double v) {
    writeReal(this, 41, v, false);
}
void OdDbDimension::setDimgap(double v) {
    // A negative gap is the boxed-text form of the variable, so any value is kept.
    assertWriteEnabled();
    // This goes round writeReal() because both of its range tests refuse negatives: a gap of -0.09
    // is stored as -0.09.
    const OdResult r = odDbSetDimStyleOverride(this, 147, OdResBuf::newRb(OdResBuf::kDxfXdReal, v));
    if (r != eOk) {
        throw OdError(r);
    }
}
void OdDbDimension::setDimexe(double v) {
    writeReal(this, 44, v, false);
}
void OdDbDimension::setDimexo(double v) {
    writeReal(this, 42, v, false);
}
