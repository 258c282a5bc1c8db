#pragma once
// Drawing of the entities the database keeps as read (multilines, multileaders, tables, ...): their
// DXF groups, or their DWG data translated to those groups, are read here just far enough to draw them.
class OdDbEntity;
class OdGiDbVectorizer;

// Draws e when it is a kept entity this file knows how to draw; false when it is not one of those
// (the caller then tries its other ways). Damaged data draws what can be trusted and never more.
bool odGiDrawKeptEntity(OdGiDbVectorizer* v, const OdDbEntity* e);
