#pragma once
// The DXF formats of the database's file registry: ASCII DXF (save type kDxf) and binary DXF (kDxb).

// Registers both; call once at kit start-up (a later call replaces the earlier registration).
void odRegisterDxfFormat();
