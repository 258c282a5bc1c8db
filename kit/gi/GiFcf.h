#pragma once
// How a geometric tolerance (feature control frame) draws: each compartment's text and tolerance
// symbols boxed by frame lines.
class OdDbFcf;
class OdGiDbVectorizer;

void odGiDrawFcf(OdGiDbVectorizer* v, const OdDbFcf* fcf);
