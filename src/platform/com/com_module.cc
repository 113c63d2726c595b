#include "platform/com/com_module.h"

#include <new>

namespace kestrum {
namespace {

// Each copy of the runtime (one per component library, hidden) holds its own.
ComModule* current_module = nullptr;

}  // namespace

// The standard class object: lives as long as the module, so its own
// reference count does not decide its life; only LockServer keeps the
// library loaded, as callers that keep a class object are told to use it.
class ComModule::ClassObject final : public IClassFactory {
 public:
  ClassObject(ComModule& module, const ClassEntry& entry) : module_(module), entry_(entry) {}

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return --refs_; }

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return entry_.create(outer, iid, object);
  }
  HRESULT LockServer(int lock) override {
    if (lock)
      module_.Lock();
    else
      module_.Unlock();
    return S_OK;
  }

 private:
  ComModule& module_;
  const ClassEntry& entry_;
  std::atomic<uint32_t> refs_{0};
};

ComModule::ComModule(const char* word, const TypeLibrary& library,
                     std::span<const ClassEntry> classes)
    : word_(word), library_(library), classes_(classes) {
  for (const ClassEntry& entry : classes_)
    class_objects_.push_back(std::make_unique<ClassObject>(*this, entry));
  current_module = this;
}

ComModule::~ComModule() {
  if (current_module == this) current_module = nullptr;
}

ComModule* ComModule::Current() { return current_module; }

void ComModule::LockCurrent() {
  if (current_module) current_module->Lock();
}

void ComModule::UnlockCurrent() {
  if (current_module) current_module->Unlock();
}

HRESULT ComModule::CanUnloadNow() const { return locks_.load() == 0 ? S_OK : S_FALSE; }

HRESULT ComModule::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (size_t i = 0; i < classes_.size(); ++i)
    if (*classes_[i].clsid == clsid) return class_objects_[i]->QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace kestrum
