#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kestrum {

struct TypeLibrary;

// One creatable class of a component library.
struct ClassEntry {
  const CLSID* clsid;
  // The class name as registered: "voFTPClient" gives "VoSock.voFTPClient.1".
  const char* name;
  // Makes an instance, aggregated when `outer` is set, queried for `iid`.
  HRESULT (*create)(IUnknown* outer, const IID& iid, void** object);
};

// The state of one component library: its classes in registration order,
// their class objects, its type library and its lock count (living objects
// plus locks taken through the class objects). Each library defines exactly
// one, as a static object; its four exported entry points call it.
class ComModule final {
 public:
  // `word` is the library's word ("VoSock"), used in ProgIDs.
  ComModule(const char* word, const TypeLibrary& library, std::span<const ClassEntry> classes);
  ~ComModule();
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

  // The module of the library this code is linked into, or null in a
  // program that holds none.
  static ComModule* Current();
  // Raise and lower the current module's lock count (nothing without one).
  static void LockCurrent();
  static void UnlockCurrent();

  void Lock() { ++locks_; }
  void Unlock() { --locks_; }

  const char* word() const { return word_; }
  const TypeLibrary& library() const { return library_; }
  std::span<const ClassEntry> classes() const { return classes_; }

  // S_OK when the lock count is 0, else S_FALSE.
  HRESULT CanUnloadNow() const;
  // The class object of `clsid` queried for `iid`; CLASS_E_CLASSNOTAVAILABLE
  // for a class that is not in this library.
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);

 private:
  class ClassObject;

  const char* word_;
  const TypeLibrary& library_;
  std::span<const ClassEntry> classes_;
  std::vector<std::unique_ptr<ClassObject>> class_objects_;
  std::atomic<long> locks_{0};
};

// Holds a lock on the current module for as long as it lives. A component
// object derives from it first, so that the lock goes only after the
// object's own members are gone.
class ModuleLock {
 public:
  ModuleLock() { ComModule::LockCurrent(); }
  ~ModuleLock() { ComModule::UnlockCurrent(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace kestrum
