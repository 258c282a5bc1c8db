// What the region pick and the proportion line share: tools started for another part of the program
// that hand it one result through a callback. The start shows the first prompt and the tool's cursor,
// keeps the cursor in the view and pushes the tool's snap context; a result is delivered at most
// once, and a tool that ends without having delivered one reports an empty result, exactly once.
#pragma once

#include <functional>
#include <memory>

#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ToolPrompt.h"

template <class TResult>
class CQZPickDragger : public CQZDraggerBase {
public:
    using Callback = std::function<void(std::shared_ptr<TResult>)>;

    ~CQZPickDragger() override {
        // The derived tool has dropped its step by now.
        EndToolPrompt();
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ClipCursorToView(false);
        }
        if (Callback callback = std::move(m_callback)) {
            m_callback = nullptr;
            callback(nullptr);
        }
        m_model.release();
    }

protected:
    void StartPick(int toolId, OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
                   IQZSnapManagerPtr snapManager, Callback callback, const wchar_t* prompt, HCURSOR cursor) {
        Init(toolId, view, helperView, snapManager);
        m_model = model;
        m_callback = std::move(callback);
        ShowToolPrompt(prompt);
        ShowCursor(cursor);
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ClipCursorToView(true);
        }
        if (m_snapManager) {
            const TSnapSettings settings;
            m_snapManager->PushSnapContext(this, m_view, m_helperView, m_model, &settings);
        }
    }

    // Hands the result over once. The receiver may end this tool from inside its callback; the callback
    // is cleared first so that the end does not report an abandoned pick as well, and the tool stays
    // alive until the callback returns.
    void Deliver(std::shared_ptr<TResult> result) {
        ::HideToolPrompt(ViewWnd());
        if (Callback callback = std::move(m_callback)) {
            m_callback = nullptr;
            CQZDraggerBasePtr keep(this);
            callback(std::move(result));
        }
    }

    void Rebind(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model) {
        m_view = view;
        m_helperView = helperView;
        m_model = model;
    }

    OdGsModelPtr m_model;
    Callback m_callback;
};
