#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/com/com_module.h"
#include "platform/com/unknown.h"

namespace kestrum {

// A component class T made creatable: adds reference counting and identity
// to T, which implements its interfaces and answers, in
// `void* FindInterface(const IID&)`, the pointer for each IID it offers
// (IUnknown included) or null. Each living object holds a module lock.
template <class T>
class ComObject final : private ModuleLock, public T {
 public:
  ComObject() = default;

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = T::FindInterface(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~ComObject() = default;
  std::atomic<uint32_t> refs_{0};
};

// T aggregated into an outer object: T's interfaces hand identity and
// reference counting to the outer object; only the inner IUnknown that the
// outer object holds counts the inner object's own references.
template <class T>
class ComAggObject final : private ModuleLock, public IUnknown {
 public:
  explicit ComAggObject(IUnknown* outer) : inner_(outer) {}

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = inner_.FindInterface(iid);
    if (!*object) return E_NOINTERFACE;
    inner_.AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  class Contained final : public T {
   public:
    explicit Contained(IUnknown* outer) : outer_(outer) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
      return outer_->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return outer_->AddRef(); }
    uint32_t Release() override { return outer_->Release(); }

   private:
    IUnknown* outer_;
  };

  ~ComAggObject() = default;
  std::atomic<uint32_t> refs_{0};
  Contained inner_;
};

// Queries a new object (reference count 0) for `iid`; the object is gone
// again when it does not offer it.
template <class O>
HRESULT QueryNewObject(O* obj, const IID& iid, void** object) {
  obj->AddRef();
  HRESULT hr = obj->QueryInterface(iid, object);
  obj->Release();
  return hr;
}

// The creation function of a class entry for T: a new object (aggregated
// when `outer` is set) queried for `iid`. An object that does not offer
// `iid` is destroyed again; no memory answers E_OUTOFMEMORY. Only the class
// object calls it, having refused an aggregation that asks for anything but
// IUnknown.
template <class T>
HRESULT CreateComInstance(IUnknown* outer, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  try {
    if (outer) return QueryNewObject(new ComAggObject<T>(outer), iid, object);
    return QueryNewObject(new ComObject<T>(), iid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace kestrum
