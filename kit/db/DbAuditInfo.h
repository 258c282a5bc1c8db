#pragma once

#include "kit/runtime/OdString.h"

class OdDbObject;

// Collects what an audit finds and tells objects whether to fix it.
class OdDbAuditInfo {
public:
    enum PrintDest { kSilent = 0, kCmdLine = 1, kFile = 2, kBoth = 3 };

    OdDbAuditInfo() = default;
    virtual ~OdDbAuditInfo() = default;

    bool fixErrors() const { return m_fix; }
    void setFixErrors(bool fix) { m_fix = fix; }
    PrintDest getPrintDest() const { return m_dest; }
    void setPrintDest(PrintDest d) { m_dest = d; }
    int numErrors() const { return m_errors; }
    int numFixes() const { return m_fixes; }
    void errorsFound(int n) { m_errors += n; }
    void errorsFixed(int n) { m_fixes += n; }

    // An error on an object (null when it concerns no object): its value, what a valid value is, and
    // the value it is set to when fixing.
    virtual void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                            const OdString& defaultValue);
    // An error on a named item that is not an object.
    virtual void printError(const OdString& name, const OdString& value, const OdString& validation,
                            const OdString& defaultValue);
    virtual void printInfo(const OdString& info) { (void)info; }

private:
    bool m_fix = false;
    PrintDest m_dest = kSilent;
    int m_errors = 0;
    int m_fixes = 0;
};
