/*
 * Tests a reference-counted callback built on the IDispatch base for objects without type
 * information, and the clearing of variants that own a reference or a string. The callback
 * supplies the IUnknown methods and its own OnTimer; the remaining IDispatch methods come from the
 * base template. Calls made through the interface pointer must reach the same object.
 */
#include "platform/core/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A callback interface in the shape the timer service uses: IDispatch slots, then its own.
struct ITestCallback : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE OnTimer(int id) = 0;

protected:
    // Being protected and not virtual, it stops a caller from deleting through the interface; an
    // object goes away through Release.
    ~ITestCallback() = default;
};

class Callback final : public np::DispatchWithoutTypeInfo<ITestCallback> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because refs no longer exists once the object has
        // deleted itself.
        ULONG n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE OnTimer(int id) override {
        last = id;
        return S_OK;
    }
    // The count starts at 1, which is the creator's reference, so each test ends with one Release
    // of its own.
    std::atomic<ULONG> refs{1};
    int last = 0;

private:
    ~Callback() = default;
};

TEST(Dispatch, ObjectsWithoutTypeInfoAnswerAsSuch) {
    auto* cb = new Callback;
    // The out values start as something other than the expected answer, 7 here and a non-null
    // pointer below, so the checks prove that the call wrote them.
    UINT count = 7;
    EXPECT_EQ(cb->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(cb);
    EXPECT_EQ(cb->GetTypeInfo(0, 0, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info, nullptr);
    wchar_t name[] = L"OnTimer";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(cb->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(cb->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    ITestCallback* asCallback = cb;
    EXPECT_EQ(asCallback->OnTimer(1200), S_OK);
    EXPECT_EQ(cb->last, 1200);
    cb->Release();
}

TEST(Dispatch, VariantClearReleasesWhatItOwns) {
    auto* cb = new Callback;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_DISPATCH;
    v.pdispVal = cb;
    // The variant gets a reference of its own, making 2. VariantClear gives that one back, so 1 is
    // left for the final Release.
    cb->AddRef();
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(cb->refs.load(), 1u);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"text");
    EXPECT_EQ(VariantClear(&v), S_OK);  // freed; the sanitizer build would see a leak otherwise
    cb->Release();
}

}  // namespace
