/*
 * SetCursor returns the cursor it replaces, which the destructor restores.
 */
#include "view/BusyCursor.h"

CBusyCursor::CBusyCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

CBusyCursor::~CBusyCursor() {
    ::SetCursor(m_previous);
}
