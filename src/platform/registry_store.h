#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

struct sqlite3;

namespace kestrum {

// The predefined roots under which keys live.
enum class RegistryRoot { kLocalMachine, kClassesRoot };

inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::kLocalMachine;
inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::kClassesRoot;

// The root's name as stored and shown: "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
const char* RegistryRootName(RegistryRoot root);

// The canonical form of a key path: names joined by "\". "/" separates too;
// separators at either end are dropped; "" is the root itself. An empty name
// between two separators, or a name longer than 255 bytes, is refused.
Result<std::string> NormalizeKeyPath(std::string_view path);

// The store file to use: $KESTRUM_REGISTRY when set, else
// "/var/lib/kestrum/registry.db" when that directory is (or can be made)
// writable, else "kestrum/registry.db" in the user's state directory.
Result<std::string> DefaultRegistryPath();

// Hierarchical keys holding named string values, kept in one SQLite file so
// that they outlive the process and users can read and mend them with the
// sqlite3 command. Key paths and value names compare without regard to ASCII
// case and keep the spelling they were created with. A value named "" is the
// key's unnamed default value. Every method is safe to call from any thread;
// other processes may use the same file at the same time.
class RegistryStore final {
 public:
  // How long a write waits for another process that holds the file.
  static constexpr int kDefaultBusyTimeoutMs = 15000;

  // Opens (creating when missing) the store file at `path` with a connection
  // of its own.
  static Result<std::shared_ptr<RegistryStore>> Open(const std::string& path,
                                                     int busy_timeout_ms = kDefaultBusyTimeoutMs);
  // The process's store for DefaultRegistryPath(), opened once and kept open.
  static Result<std::shared_ptr<RegistryStore>> Shared();

  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::string& path() const { return path_; }

  // Creates the key and every missing parent; an existing key is left as it is.
  Status CreateKey(RegistryRoot root, std::string_view key);
  // Whether the key exists (a root always does).
  Result<bool> KeyExists(RegistryRoot root, std::string_view key);
  // Deletes the key with its values and every key below it; answers whether
  // it existed. A root cannot be deleted.
  Result<bool> DeleteKey(RegistryRoot root, std::string_view key);
  // The names of the key's direct subkeys, sorted without regard to case.
  Result<std::vector<std::string>> ListSubkeys(RegistryRoot root, std::string_view key);

  // The value, or nullopt when the key or the value is missing.
  Result<std::optional<std::string>> GetValue(RegistryRoot root, std::string_view key, std::string_view name);
  // Sets the value of an existing key; fails with ENOENT when the key is gone.
  Status SetValue(RegistryRoot root, std::string_view key, std::string_view name, std::string_view value);
  // Deletes the value; answers whether it existed.
  Result<bool> DeleteValue(RegistryRoot root, std::string_view key, std::string_view name);
  // The names of the key's values, sorted without regard to case.
  Result<std::vector<std::string>> ListValueNames(RegistryRoot root, std::string_view key);

  // What an update makes of the current value (nullopt when missing): the
  // text to store, or a failure that leaves the value as it was.
  using Change = std::function<Result<std::string>(const std::optional<std::string>& current)>;
  // Reads the value of an existing key, applies `change` and stores its answer
  // in one write transaction, so that no other thread or process reads or
  // writes the value in between. Answers the stored text.
  Result<std::string> UpdateValue(RegistryRoot root, std::string_view key, std::string_view name,
                                  const Change& change);

 private:
  class Transaction;

  RegistryStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

  Status Prepare();
  Status Exec(const char* sql);
  Status Fail(int rc, const std::string& what);
  Result<bool> KeyExistsLocked(RegistryRoot root, const std::string& key);
  Result<std::optional<std::string>> GetValueLocked(RegistryRoot root, const std::string& key,
                                                    std::string_view name);
  Status SetValueLocked(RegistryRoot root, const std::string& key, std::string_view name,
                        std::string_view value);

  // One connection serves every thread of the process, one statement at a time.
  std::mutex mu_;
  sqlite3* db_;
  std::string path_;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};

}  // namespace kestrum
