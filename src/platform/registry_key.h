#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/registry_store.h"
#include "platform/status.h"

namespace kestrum {

// One key of the registry, opened (or created with its parents) for a short
// piece of work; reads and writes its string values, integers as decimal
// text. A value name given to a call becomes the current one; a call without
// one addresses the current value, which is the key's unnamed default value
// until a name is given. A store that cannot be reached makes reads answer
// 0 (missing) and writes 0 (failed); status() then tells why. One object
// serves one thread; any number of objects may use one key at once.
class CRegistryKey {
 public:
  // The longest text ReadInt reads; a longer value reads as missing.
  static constexpr size_t kMaxIntText = 250;

  // Open(valueName, keyPath, root, machine).
  CRegistryKey(const char* valueName, const char* keyPath, RegistryRoot root = HKEY_LOCAL_MACHINE,
               const char* machine = nullptr);
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // WriteInt of 1 for a non-zero flag, else of 0.
  virtual int WriteBool(int flag, const char* valueName = nullptr);
  // Writes the value in decimal ("%d"); 1 written, 0 failed.
  virtual int WriteInt(int value, const char* valueName = nullptr);
  // Writes the text as the value; 1 written, 0 failed.
  virtual int WriteString(const char* text, const char* valueName = nullptr);
  // 1 when ReadInt is not 0, else 0.
  virtual int ReadBool(const char* valueName = nullptr);
  // The value read as a decimal integer (see ParseRegistryInt); 0 when it is
  // missing, longer than kMaxIntText, or out of the 32-bit range.
  virtual int ReadInt(const char* valueName = nullptr);
  // QueryValue; the buffer is left as it was when the answer is 0.
  virtual int ReadString(char* buffer, size_t size, const char* valueName = nullptr);
  // Opens the key at `keyPath` below `root` on `machine` (null, "" or this
  // host's name: the local machine), creating it and its parents when
  // missing. 0 on success, else an errno-style code (see status()).
  virtual int Open(const char* valueName, const char* keyPath, RegistryRoot root = HKEY_LOCAL_MACHINE,
                   const char* machine = nullptr);
  // Closes the key.
  virtual ~CRegistryKey();
  // Copies the value and its terminating zero into `buffer` of `size` bytes:
  // 1 read, 0 missing or longer than the buffer (which is left as it was).
  virtual int QueryValue(char* buffer, size_t size, const char* valueName = nullptr);

  // Adds `by` to the value (missing reads as 0) and answers the sum in
  // *result, in one step no other thread or process can interleave: the
  // numbers *result-by+1 .. *result are the caller's. Fails, changing
  // nothing, when the sum leaves the 32-bit range or the value cannot be
  // read as ReadInt reads it, or the store fails.
  bool IncrementInt(int by, int* result, const char* valueName = nullptr);
  // ReadInt that tells a failure apart from 0: a missing value is 0, a value
  // out of range or too long and a failing store are errors.
  Result<int> ReadIntChecked(const char* valueName = nullptr);

  // The outcome of the last call: ok, or why it failed. A missing value is
  // no failure.
  const Status& status() const { return status_; }
  // Whether the key is open.
  bool IsOpen() const { return store_ != nullptr; }

 private:
  void UseName(const char* valueName);
  // The current value; nullopt when missing. Records failures in status_.
  std::optional<std::string> Fetch();
  // "value "X" of HKEY_...\path".
  std::string Describe() const;

  std::shared_ptr<RegistryStore> store_;
  RegistryRoot root_ = HKEY_LOCAL_MACHINE;
  std::string key_;
  // Copies, so the caller's texts need not outlive the object.
  std::optional<std::string> machine_;
  std::optional<std::string> valueName_;
  Status openStatus_;
  Status status_;
};

}  // namespace kestrum
