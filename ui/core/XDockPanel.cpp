#include "ui/core/XDockPanel.h"

#include <algorithm>

HRESULT CXDockPanel::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXDockPanel || iid == IID_CXFrame) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXElement::QueryInterface(iid, object);
}

HRESULT CXDockPanel::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (auto* v = np::ui::FindProperty(*map, "Gaps")) {
        RECT g = np::ui::ParseRect(v->Text);
        m_scale->ScaleRect(g);
        m_gaps = g;
    }
    return CXFrame::SetProperties(map);
}

HRESULT CXDockPanel::Relayout() {
    const RECT own = GetRect();
    const int PW = own.right - own.left;
    const int PH = own.bottom - own.top;
    int x0 = m_gaps.left, y0 = m_gaps.top, x1 = PW - m_gaps.right, y1 = PH - m_gaps.bottom;
    auto half = [](int v) { return v / 2; };

    const int n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CXFrame* child = GetChild(i);
        if (!child || !child->IsVisible()) {
            continue;
        }
        RECT m = child->GetMargin();
        int mL = m.left, mT = m.top, mR = m.right, mB = m.bottom;
        const int marginType = child->GetMarginType();
        const RECT cr = child->GetRect();
        int w = cr.right - cr.left;
        int h = cr.bottom - cr.top;
        const EDockType d = child->GetDockType();
        const bool autoW = child->IsAutoWidth();
        const bool autoH = child->IsAutoHeight();
        if (autoW || autoH) {
            if ((d == kDockTop || d == kDockBottom) && autoH && !autoW) {
                child->SetWidth(x1 - x0 - mR - mL, false);
            } else if ((d == kDockLeft || d == kDockRight) && autoW && !autoH) {
                child->SetHeight(y1 - y0 - mB - mT, false);
                w = child->GetDesiredSize().cx;
            } else {
                SIZE desired = child->GetDesiredSize();
                if (autoW) {
                    w = desired.cx;
                }
            }
            if (autoH) {
                h = child->GetDesiredSize().cy;
            }
        }
        const int a = y1 - y0;
        const int b = x1 - x0;
        int L = 0, T = 0, R = 0, B = 0;
        switch (d) {
            case kDockLeft:
                if (marginType & 2) {
                    mT = mB = half(a - h);
                }
                L = x0 + mL;
                T = y0 + mT;
                R = L + w;
                B = (autoH && h < a - mB - mT) ? T + h : y1 - mB;
                x0 = R + mR;
                break;
            case kDockTop:
                if (marginType == 1) {
                    mL = mR = half(b - w);
                }
                T = y0 + mT;
                L = x0 + mL;
                R = (autoW && w < x1 - L - mR) ? L + w : x1 - mR;
                B = T + h;
                y0 = B + mB;
                break;
            case kDockRight:
                if (marginType & 2) {
                    mT = half(a - h);
                    mB = (a - h) - mT;
                }
                R = x1 - mR;
                L = R - w;
                T = y0 + mT;
                B = (autoH && h < a - mB - mT) ? T + h : y1 - mB;
                x1 = L - mL;
                break;
            case kDockBottom:
                if (marginType == 1) {
                    mL = mR = half(b - w);
                }
                B = y1 - mB;
                T = B - h;
                L = x0 + mL;
                R = (autoW && w < x1 - L - mR) ? L + w : x1 - mR;
                y1 = T - mT;
                break;
            case kDockFill:
                if (marginType & 1) {
                    mL = half(b - w);
                    mR = (b - w) - mL;
                }
                if (marginType & 2) {
                    mT = half(a - h);
                    mB = (a - h) - mT;
                }
                L = std::max(x0 + mL, x0);
                T = std::max(y0 + mT, y0);
                R = std::min(x1 - mR, x1);
                B = std::min(y1 - mB, y1);
                x0 = y0 = x1 = y1 = 0;
                break;
            case kDockCenter:
                L = x0 + half(b - w) + mL;
                T = y0 + half(a - h) + mT;
                R = L + w;
                B = T + h;
                break;
            case kDockAbsolute:
            case kDockAbsolute2:
                L = mL;
                T = mT;
                R = mL + w;
                B = mT + h;
                break;
            case kDockTopRight:
            case kDockTopRight2:
                R = PW - mR;
                L = R - w;
                T = mT;
                B = mT + h;
                break;
            case kDockBottomLeft:
                L = mL;
                R = mL + w;
                B = PH - mB;
                T = B - h;
                break;
            case kDockBottomRight:
                R = PW - mR;
                L = R - w;
                B = PH - mB;
                T = B - h;
                break;
            case kDockTopEdge:
                L = mL;
                R = PW - mR;
                T = mT;
                B = mT + h;
                break;
            case kDockBottomEdge:
                L = mL;
                R = PW - mR;
                T = PH - mB - h;
                B = T + h;
                break;
            case kDockRightEdge:
                L = PW - mR - w;
                R = L + w;
                T = mT;
                B = PH - mB;
                break;
            default:
                continue;  // not placed: the child keeps its rectangle
        }
        child->SetRect(RECT{L, T, R, B}, false);
    }
    UpdateHostRect();
    for (int i = 0; i < n; ++i) {
        CXFrame* child = GetChild(i);
        if (child && child->IsVisible()) {
            XPtr<CXFrame> keep(child);
            child->Relayout();
        }
    }
    m_layoutPending = false;
    return S_OK;
}
