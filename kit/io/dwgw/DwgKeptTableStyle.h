#pragma once
// A table style of 2010 and later between its record and the older form. From 2010 on a table style
// files its rows as cell styles (the layout DwgTableContent.h walks, its fields the groups of that walk);
// up to 2007 it is a record of fixed fields, the form DXF of every release gives (DwgKeptStyles lays out
// those fields). Each way is taken only where nothing is lost: the other form made back from the result
// has to be what it was made from, otherwise the style stays whole (as a proxy).
#include <vector>

#include "kit/io/dwgw/DwgKeptObjectWriter.h"

namespace kit::dwg {

// Whether the fields are those of a record of 2010 on (groups: a code, then its value), not the older form.
bool dwgTableStyleFieldsAreRecord(const std::vector<DwgKeptValue>& fields);

// The record of `release` (2010 on) from a record of any of those releases: the first long of its head is
// what that release's records have there, the rest as it is; false when the fields are no such record
// or the release is older.
bool dwgTableStyleRecordIn(const std::vector<DwgKeptValue>& record, DwgVersion release,
                           std::vector<DwgKeptValue>& out);

// The older form's fields from a record's; false when the record holds anything that neither the older
// form nor the style's cell style map (its fields, or null) has a place for (the record made again from
// them differs).
bool dwgTableStyleOldFromRecord(const std::vector<DwgKeptValue>& record, const std::vector<DwgKeptValue>* cellStyleMap,
                                std::vector<DwgKeptValue>& old);

// The record of `release` (2010 on) from the older form's fields, the parts the older form does not hold
// from the style's cell style map (its fields, or null) or as the CAD program's records have them; false
// when the older form holds what such a record does not, or the map is none.
bool dwgTableStyleRecordFromOld(const std::vector<DwgKeptValue>& old, DwgVersion release,
                                const std::vector<DwgKeptValue>* cellStyleMap, std::vector<DwgKeptValue>& record);

}  // namespace kit::dwg
