#pragma once
// Solids, regions and bodies carry their shape as modeler data, in the SAT text form or (newer releases)
// the binary SAB form. A viewer without the modeler can still show their edges: lines, circular and
// elliptic arcs and B-splines between the edges' vertices, placed by the body's transform.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/db/DbModelerText.h"

class OdGiDbVectorizer;

// Draws the edges of the SAT text; false when the text is not SAT or holds no edge we can draw. Damaged
// records are skipped, never read past.
bool odGiDrawAcisWireframe(OdGiDbVectorizer* v, const std::string& sat);
