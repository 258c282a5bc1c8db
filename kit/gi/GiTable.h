#pragma once
// Drawing of tables (ACAD_TABLE). The anonymous block that holds the picture the writing program made is
// drawn as it stands; a table whose block is missing or empty is drawn from its cells: fills, the grid
// as its borders say, merged cells as one, texts as multiline text with the cell's alignment, and block
// content, each as the cell overrides or its row's part of the table style give it.
class OdDbEntity;
class OdGiDbVectorizer;

// Draws table `e` (from its block, else from its cells); false when it is not a table or nothing of it
// could be drawn.
bool odGiDrawTable(OdGiDbVectorizer* v, const OdDbEntity* e);

// Draws table `e` from its cells alone, whatever its block holds; false when its cells are not known
// (data that does not decode) or it is not a table.
bool odGiDrawTableCells(OdGiDbVectorizer* v, const OdDbEntity* e);
