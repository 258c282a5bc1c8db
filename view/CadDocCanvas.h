// The drawing area of a document panel until the full drawing view takes its place: the drawing's
// current layout rendered by the kit to the area's size, zoomed to its extents, on the view's
// background colour, and repainted from that picture.
#pragma once

#include <memory>
#include <string>

#include "app/QZImageData.h"
#include "kit/db/DbDatabase.h"
#include "ui/core/XFrame.h"

class CCadDocCanvas : public CXFrame {
public:
    CCadDocCanvas();
    ~CCadDocCanvas() override;

    HRESULT Paint(HDC dc, RECT rect) override;
    HRESULT OnSizeChanged(int width, int height) override;

    void SetDatabase(OdDbDatabasePtr db);
    OdDbDatabase* GetDatabase() const { return m_db.get(); }
    void SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return m_background; }
    // Shows the layout of that name (model space too); false when the drawing has none.
    bool SwitchLayout(const std::wstring& name);
    void SetLineWeightDisplay(bool on);
    // Drops the picture so the next paint renders again.
    void InvalidateModel();
    // The picture of the last paint, for tests: null before the first rendering.
    std::shared_ptr<CQZImageData> GetPicture() const { return m_picture; }
    int GetRenderCount() const { return m_renderCount; }

private:
    void Render(int width, int height);

    OdDbDatabasePtr m_db;
    COLORREF m_background = 0;
    int m_lineWeights = 0;
    std::shared_ptr<CQZImageData> m_picture;
    int m_renderCount = 0;
};
