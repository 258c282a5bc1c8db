// Start-up of the kit: registers the database's classes and the DXF and DWG formats with the format
// registry, so that OdDbDatabase::readFile/writeFile know them. Safe to call more than once and from
// any thread; only the first call registers.
#pragma once

void odKitInitialize();
