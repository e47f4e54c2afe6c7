// The IUnknown part of the stand-in COM objects: one reference count, and
// QueryInterface answering for IUnknown and the one interface I. A stand-in
// with more to do at its end overrides onLastRelease, which runs while the
// object is still whole.
#pragma once

#include <windows.h>
#include <dxgi.h>

namespace standin {

template <class I>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(IUnknown) || riid == __uuidof(I)) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) {
      onLastRelease();
      delete this;
    }
    return n;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  virtual void onLastRelease() {}

 private:
  ULONG refs_ = 1;
};

// A DXGI stand-in, whose private data and parent nobody asks for.
template <class I>
class DxgiObject : public ComObject<I> {
 public:
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }
};

}  // namespace standin
