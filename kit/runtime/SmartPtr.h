#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

class OdRxObject;
class OdRxClass;

// Passed to a smart pointer to take over a reference the caller already holds.
enum OdRxObjMod { kOdRxObjAttach };

// Raises the kit's not-that-kind-of-class error; out of line so this header needs no error header.
[[noreturn]] void odThrowNotThatKindOfClass();
// Whether obj is of cls or a class derived from it; out of line for the same reason.
bool odIsKindOf(const OdRxObject* obj, const OdRxClass* cls);

// Counted reference to a kit object. Built from a pointer of another type it checks the object's class
// and raises the not-that-kind-of-class error when it does not fit, like the kit's own casts.
template <class T>
class OdSmartPtr {
public:
    OdSmartPtr() = default;
    OdSmartPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    OdSmartPtr(T* p) : m_p(p) {    // NOLINT(google-explicit-constructor)
        if (m_p)
            m_p->addRef();
    }
    OdSmartPtr(T* p, OdRxObjMod) : m_p(p) {}
    OdSmartPtr(const OdSmartPtr& o) : OdSmartPtr(o.m_p) {}
    OdSmartPtr(OdSmartPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    OdSmartPtr(const OdSmartPtr<U>& o) {  // NOLINT(google-explicit-constructor)
        assignChecked(o.get());
    }
    template <class U>
    OdSmartPtr(U* p)  // NOLINT(google-explicit-constructor)
        requires(!std::is_same_v<U, T>) {
        assignChecked(p);
    }
    ~OdSmartPtr() { release(); }

    OdSmartPtr& operator=(const OdSmartPtr& o) {
        if (o.m_p)
            o.m_p->addRef();
        release();
        m_p = o.m_p;
        return *this;
    }
    OdSmartPtr& operator=(OdSmartPtr&& o) noexcept {
        if (this != &o) {
            release();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    OdSmartPtr& operator=(T* p) {
        if (p)
            p->addRef();
        release();
        m_p = p;
        return *this;
    }
    template <class U>
    OdSmartPtr& operator=(const OdSmartPtr<U>& o) {
        OdSmartPtr tmp(o);
        return *this = std::move(tmp);
    }
    OdSmartPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool isNull() const { return m_p == nullptr; }
    operator T*() const { return m_p; }  // NOLINT(google-explicit-constructor)

    void release() {
        if (m_p)
            std::exchange(m_p, nullptr)->release();
    }
    // Hands the reference to the caller; the pointer becomes empty.
    T* detach() { return std::exchange(m_p, nullptr); }
    void attach(T* p) {
        release();
        m_p = p;
    }

private:
    template <class U>
    void assignChecked(U* p) {
        if constexpr (std::is_convertible_v<U*, T*>) {
            m_p = p;
        } else {
            if (p && !odIsKindOf(p, T::desc()))
                odThrowNotThatKindOfClass();
            m_p = static_cast<T*>(static_cast<OdRxObject*>(p));
        }
        if (m_p)
            m_p->addRef();
    }

    T* m_p = nullptr;
};

template <class T, class U>
bool operator==(const OdSmartPtr<T>& a, const OdSmartPtr<U>& b) {
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
}
template <class T>
bool operator==(const OdSmartPtr<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}
