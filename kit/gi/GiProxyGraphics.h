#pragma once
// The graphics stream a file carries for an entity of another application (and for some of the
// drawing program's own: tables, multileaders): a list of drawing commands (lines, arcs, circles,
// text, shells, meshes) with their colours, layers, linetypes, lineweights and transforms.
#include <cstddef>
#include <cstdint>

class OdDbEntity;
class OdGiDbVectorizer;

// Draws the stream through the vectorizer as the graphics of owner. The whole stream is checked
// first: a stream that is damaged anywhere draws nothing and answers false.
bool odGiDrawProxyGraphics(OdGiDbVectorizer* v, const OdDbEntity* owner, const std::uint8_t* data,
                           std::size_t size);

// Whether the stream is whole and every command in it reads within its bounds (what the drawing
// checks before it draws anything).
bool odGiProxyGraphicsIsValid(const std::uint8_t* data, std::size_t size);
