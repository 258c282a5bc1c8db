// A counted reference to a framework object. Unlike CComPtr it does not overload unary &, so it
// can live in standard containers.
#pragma once

#include <memory>
#include <utility>

template <class T>
class XPtr {
public:
    XPtr() = default;
    XPtr(T* p) : p(p) {
        if (p) {
            p->AddRef();
        }
    }
    XPtr(const XPtr& other) : XPtr(other.p) {}
    XPtr(XPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~XPtr() { Release(); }
    XPtr& operator=(T* other) {
        if (other) {
            other->AddRef();
        }
        Release();
        p = other;
        return *this;
    }
    XPtr& operator=(const XPtr& other) { return *this = other.p; }
    XPtr& operator=(XPtr&& other) noexcept {
        if (this != std::addressof(other)) {
            Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }
    void Release() {
        if (T* old = std::exchange(p, nullptr)) {
            old->Release();
        }
    }
    // Takes over a reference the caller already holds.
    void Attach(T* other) {
        Release();
        p = other;
    }
    T* Detach() { return std::exchange(p, nullptr); }
    T* get() const { return p; }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }

    T* p = nullptr;
};
