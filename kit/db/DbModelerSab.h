#pragma once
// Modeler data in its binary form (SAB) made from its text form (SAT), for the releases whose files hold
// only the binary form; its text in the modeler release each file release holds; and the words the text
// form gives the logical values of each kind of record. The text form gives no types: a number may be a
// long or a double, three numbers a position or three doubles; the kinds of record we know say which, and
// which fields each modeler release adds. Data holding a record of another kind are left as they are
// rather than guessed at.
#include <string>
#include <string_view>

#include "kit/db/Db.h"
#include "kit/db/ResBuf.h"

// The SAB of `sat` ("ACIS BinaryFile", its records and values in the layout of the CAD program's 2013 and
// 2018 files, into which text of an older release is made), or empty when the text is no modeler text or
// holds a record or value we cannot type.
OdBinaryData odDbSabOfSatText(std::string_view sat);

// `sat` in the layout of the text the CAD program's files of `release` hold (2000 and before: release 400
// of the modeler; 2004: 20800; 2007: 21200; 2010: 21500), for text of a newer release: the fields that
// release does not have dropped. The text as it is when it is of that release or an older one, or holds a
// kind of record we do not know.
std::string odDbSatTextForRelease(std::string_view sat, OdDb::DwgVersion release);

struct OdDbProxyData;
// The SAB a release holding only that form gets for a solid, region or body: the SAB it keeps, else its
// SAT text made into SAB; empty when it holds neither or its text cannot be typed.
OdBinaryData odDbSabForKept(const OdDbProxyData& kept);

// The text form of the `index`-th logical value of a record of type `type` ("face", "plane-surface"):
// its own word ("forward", "double", "forward_v"), for a bound of an interval "F" when the bound follows
// (`value` true) and "I" when there is none; "T" or "F" where the kind of record is not known.
const char* odDbSatLogicalWord(std::string_view type, unsigned index, bool value);
