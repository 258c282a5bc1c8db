// The frame that places its children by dock type: strips from the sides of the free space, fill,
// centre, or pinned to the panel's corners and edges, shaped by margins, centring and gaps.
#pragma once

#include "ui/core/XFrame.h"

class CXDockPanel : public CXFrame {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Relayout() override;

    void SetGaps(RECT gaps) { m_gaps = gaps; }
    RECT GetGaps() const { return m_gaps; }

protected:
    RECT m_gaps{};
    int m_reserved = 0;
};
