#include "ui/core/XElement.h"

#include <cwchar>
#include <cwctype>

namespace {
const std::wstring kAsyncEventName = L"AsyncEvent";
}

CXElement::CXElement() : m_generalObserver(this, &CXElement::OnGeneralNotify), m_scale(GetDpiScale()) {}

CXElement::~CXElement() {
    if (!m_asyncQueue.empty()) {
        RemoveGeneralObserver(kAsyncEventName, &m_generalObserver);
    }
}

HRESULT CXElement::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_XElementObject) {
        *object = this;
        return S_OK;
    }
    return E_FAIL;
}

ULONG CXElement::AddRef() {
    return ++m_refCount;
}

ULONG CXElement::Release() {
    if (m_refCount == 0) {
        return 0;
    }
    if (--m_refCount != 0) {
        return m_refCount;
    }
    delete this;
    return 0;
}

HRESULT CXElement::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (const PropertyValue* v = np::ui::FindProperty(*map, "Name")) {
        m_name = v->Text;
    }
    return S_OK;
}

HRESULT CXElement::SetParent(CXElement* parent) {
    if (parent) {
        parent->AddChild(this);
    }
    return S_OK;
}

HRESULT CXElement::AddChild(CXElement*) {
    return S_OK;
}

HRESULT CXElement::RemoveChild(CXElement*) {
    return S_OK;
}

HRESULT CXElement::FindChild(const std::wstring&, CXFrame**) {
    return S_OK;
}

HRESULT CXElement::OnWindowMoved() {
    return S_OK;
}

UINT CXElement::FireEvent(int id, INT_PTR param) {
    return FireToObservers(id, param, false);
}

UINT CXElement::FireToObservers(int id, INT_PTR param, bool frameSlot) {
    // Observers added or removed by a callback take effect from the next event on.
    const auto snapshot = m_observers;
    auto it = snapshot.find(id);
    if (it == snapshot.end()) {
        return 0;
    }
    UINT result = 0;
    for (IEventObserver* observer : it->second) {
        result = frameSlot ? observer->OnEvent(id, this, param) : observer->OnElementEvent(id, this, param);
    }
    return result;
}

HRESULT CXElement::AddEventObserver(int id, IEventObserver* observer) {
    if (!observer) {
        return E_FAIL;
    }
    m_observers[id].insert(observer);
    return S_OK;
}

HRESULT CXElement::RemoveEventObserver(int id, IEventObserver* observer) {
    auto it = m_observers.find(id);
    if (it != m_observers.end() && observer) {
        it->second.erase(observer);
    }
    return S_OK;
}

HRESULT CXElement::PostAsyncEvent() {
    AddGeneralObserver(kAsyncEventName, &m_generalObserver);
    PostGeneralNotify(kAsyncEventName);
    m_asyncQueue.push_back(kAsyncChangeEvent);
    return S_OK;
}

UINT CXElement::OnGeneralNotify(std::wstring name, INT_PTR) {
    if (name != kAsyncEventName) {
        return 0;
    }
    RemoveGeneralObserver(kAsyncEventName, &m_generalObserver);
    std::vector<UINT> queued;
    queued.swap(m_asyncQueue);
    for (UINT id : queued) {
        FireEvent(static_cast<int>(id), 0);
    }
    return 0;
}

namespace np::ui {

bool ParseBool(const std::wstring& text) {
    return text == L"true";
}

namespace {

// Reads one "%d": white space, an optional sign, digits. Advances pos; false without digits.
bool ReadInt(const std::wstring& text, size_t& pos, int& value) {
    size_t p = pos;
    while (p < text.size() && std::iswspace(static_cast<wint_t>(text[p]))) {
        ++p;
    }
    bool negative = false;
    if (p < text.size() && (text[p] == L'-' || text[p] == L'+')) {
        negative = text[p] == L'-';
        ++p;
    }
    const size_t digits = p;
    long long v = 0;
    while (p < text.size() && text[p] >= L'0' && text[p] <= L'9') {
        if (v < 0x80000000LL) {
            v = v * 10 + (text[p] - L'0');
        }
        ++p;
    }
    if (p == digits) {
        return false;
    }
    if (negative) {
        v = -v;
    }
    if (v > 0x7FFFFFFFLL) {
        v = 0x7FFFFFFFLL;
    } else if (v < -0x80000000LL) {
        v = -0x80000000LL;
    }
    value = static_cast<int>(v);
    pos = p;
    return true;
}

}  // namespace

int ParseInt(const std::wstring& text) {
    size_t pos = 0;
    int value = 0;
    return ReadInt(text, pos, value) ? value : 0;
}

int ParseIntList(const std::wstring& text, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        values[i] = 0;
    }
    size_t pos = 0;
    int read = 0;
    while (read < count) {
        if (read > 0) {
            if (pos >= text.size() || text[pos] != L',') {
                break;
            }
            ++pos;
        }
        int v = 0;
        if (!ReadInt(text, pos, v)) {
            break;
        }
        values[read++] = v;
    }
    return read;
}

RECT ParseRect(const std::wstring& text) {
    int v[4];
    ParseIntList(text, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

COLORREF ParseColor(const std::wstring& text) {
    int v[3];
    ParseIntList(text, v, 3);
    auto channel = [](int c) { return static_cast<COLORREF>(static_cast<unsigned>(c) & 0xFFu); };
    return channel(v[0]) | (channel(v[1]) << 8) | (channel(v[2]) << 16);
}

const PropertyValue* FindProperty(const PropertyMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace np::ui
