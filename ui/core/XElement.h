// The base of every object of the UI framework: COM-shaped identity and counted lifetime, a name,
// event observers called synchronously, and events delivered later through "AsyncEvent".
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Com.h"
#include "ui/core/DpiScale.h"
#include "ui/core/PropertyMap.h"
#include "ui/core/UiGuids.h"
#include "ui/services/GeneralNotify.h"

class CXElement;
class CXFrame;

// Observer of element events. Frames call OnEvent, other elements OnElementEvent.
struct IEventObserver {
    virtual UINT OnEvent(int id, CXElement* sender, INT_PTR param) = 0;
    virtual UINT OnElementEvent(int id, CXElement* sender, INT_PTR param) = 0;
    virtual ~IEventObserver() = default;
};

// Binds member functions of T to the two observer slots; an unbound slot answers 0xFFFFFFFF.
template <class T>
class TXEventObserver : public IEventObserver {
public:
    using Callback = UINT (T::*)(int id, CXElement* sender, INT_PTR param);

    TXEventObserver(T* owner = nullptr, Callback onEvent = nullptr, Callback onElementEvent = nullptr)
        : m_owner(owner), m_onEvent(onEvent), m_onElementEvent(onElementEvent) {}
    void Bind(T* owner, Callback onEvent, Callback onElementEvent = nullptr) {
        m_owner = owner;
        m_onEvent = onEvent;
        m_onElementEvent = onElementEvent;
    }
    UINT OnEvent(int id, CXElement* sender, INT_PTR param) override {
        return Call(m_onEvent, id, sender, param);
    }
    UINT OnElementEvent(int id, CXElement* sender, INT_PTR param) override {
        return Call(m_onElementEvent, id, sender, param);
    }

private:
    UINT Call(Callback fn, int id, CXElement* sender, INT_PTR param) {
        return m_owner && fn ? (m_owner->*fn)(id, sender, param) : 0xFFFFFFFFu;
    }
    T* m_owner;
    Callback m_onEvent;
    Callback m_onElementEvent;
};

template <class T>
class TXEventObserverObj : public TXEventObserver<T> {
public:
    using TXEventObserver<T>::TXEventObserver;
};

// Observer of the raw messages a frame receives, called before the frame's own handler.
struct IMessageObserver {
    virtual LRESULT OnMessage(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) = 0;
    virtual ~IMessageObserver() = default;
};

template <class T>
class TXMessageObserver : public IMessageObserver {
public:
    using Callback = LRESULT (T::*)(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);

    TXMessageObserver(T* owner = nullptr, Callback callback = nullptr)
        : m_owner(owner), m_callback(callback) {}
    LRESULT OnMessage(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override {
        if (!m_owner || !m_callback) {
            return static_cast<LRESULT>(0xFFFFFFFFu);
        }
        return (m_owner->*m_callback)(sender, msg, wParam, lParam, handled);
    }

private:
    T* m_owner;
    Callback m_callback;
};

template <class T>
class TXMessageObserverObj : public TXMessageObserver<T> {
public:
    using TXMessageObserver<T>::TXMessageObserver;
};

// The only delayed event id the framework queues.
inline constexpr int kAsyncChangeEvent = 400;

class CXElement : public IUnknown {
public:
    CXElement();
    CXElement(const CXElement&) = delete;
    CXElement& operator=(const CXElement&) = delete;

    // Slots 0 to 3.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The count starts at 0; a release of a count of 0 does nothing.
    ULONG STDMETHODCALLTYPE Release() override;
    virtual ~CXElement();

    // Slots 4 to 10.
    virtual HRESULT SetProperties(PropertyMap* map);
    virtual HRESULT SetParent(CXElement* parent);
    virtual HRESULT AddChild(CXElement* child);
    virtual HRESULT RemoveChild(CXElement* child);
    virtual HRESULT FindChild(const std::wstring& name, CXFrame** out);
    virtual HRESULT OnWindowMoved();
    virtual UINT FireEvent(int id, INT_PTR param);

    HRESULT AddEventObserver(int id, IEventObserver* observer);
    HRESULT RemoveEventObserver(int id, IEventObserver* observer);
    // Queues event 400 for delivery after the current message.
    HRESULT PostAsyncEvent();
    UINT OnGeneralNotify(std::wstring name, INT_PTR param);

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    ULONG RefCount() const { return m_refCount; }
    TDpiScale* Scale() const { return m_scale; }

protected:
    // Snapshot dispatch shared by element and frame events; frames call the observers' OnEvent.
    UINT FireToObservers(int id, INT_PTR param, bool frameSlot);

    std::wstring m_name;
    std::wstring m_reserved;
    std::map<int, std::set<IEventObserver*>> m_observers;
    std::vector<UINT> m_asyncQueue;
    TGeneralObserverObj<CXElement> m_generalObserver;
    TDpiScale* m_scale;
    ULONG m_refCount = 0;
};

// Holds a counted reference for the length of a call, but only on objects that are counted at all:
// an element nobody holds (count 0) could not be released by anyone during the call, and taking and
// dropping a first reference would destroy it.
template <class T>
class TKeepAlive {
public:
    explicit TKeepAlive(T* p) : m_p(p && p->RefCount() > 0 ? p : nullptr) {
        if (m_p) {
            m_p->AddRef();
        }
    }
    ~TKeepAlive() {
        if (m_p) {
            m_p->Release();
        }
    }
    TKeepAlive(const TKeepAlive&) = delete;
    TKeepAlive& operator=(const TKeepAlive&) = delete;

private:
    T* m_p;
};
