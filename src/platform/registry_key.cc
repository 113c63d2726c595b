/*
 * Gives callers one key of the store at a time and turns its text values into strings, integers
 * and flags. Opening normalizes the path, fetches the process-wide store and creates the key;
 * store_ is set only when all of that worked, and reads and writes test it before they touch the
 * store. Plain reads go through Fetch and writes through WriteString, while IncrementInt hands a
 * callback to RegistryStore::UpdateValue so that its read and write stay one transaction.
 */
#include "platform/registry_key.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/registry_int.h"

namespace kestrum {

namespace {

// Only this machine's store exists; a caller naming this machine, as remote
// registry names are written ("\\host"), still reaches it.
bool IsLocalMachine(const char* machine) {
  if (machine == nullptr) return true;
  while (*machine == '\\') ++machine;
  if (*machine == '\0' || std::strcmp(machine, "localhost") == 0) return true;
  // The array starts zeroed and gethostname is given one byte less than its size, so the name ends
  // in a zero even when it is cut short.
  char host[256] = {};
  return ::gethostname(host, sizeof host - 1) == 0 && strcasecmp(host, machine) == 0;
}

}  // namespace

// Each object opens nothing itself: it shares the process's one connection
// to the store (RegistryStore::Shared), because an object lives for a single
// read or increment and opening SQLite costs far more than that read.
CRegistryKey::CRegistryKey(const char* valueName, const char* keyPath, RegistryRoot root,
                           const char* machine) {
  // During construction a virtual call reaches this class's own Open, even when a derived class
  // overrides it.
  Open(valueName, keyPath, root, machine);
}

CRegistryKey::~CRegistryKey() = default;

int CRegistryKey::Open(const char* valueName, const char* keyPath, RegistryRoot root, const char* machine) {
  // Dropping the old store first leaves the object closed after a failed reopen, instead of still
  // writing through the former connection.
  store_.reset();
  root_ = root;
  key_ = keyPath != nullptr ? keyPath : "";
  machine_ = machine != nullptr ? std::optional<std::string>(machine) : std::nullopt;
  valueName_ = valueName != nullptr ? std::optional<std::string>(valueName) : std::nullopt;
  // The steps stop at the first failure. Its status is kept apart from status_, which later calls
  // overwrite, so that a call on a closed key can report again why opening failed.
  openStatus_ = [&]() -> Status {
    if (!IsLocalMachine(machine))
      return Status::Error("cannot open key " + key_ + " on machine " + *machine_ +
                               ": only this machine's registry can be reached",
                           ENOTSUP);
    Result<std::string> norm = NormalizeKeyPath(key_);
    if (!norm.ok()) return norm.status();
    key_ = *norm;
    Result<std::shared_ptr<RegistryStore>> store = RegistryStore::Shared();
    if (!store.ok()) return store.status();
    Status st = (*store)->CreateKey(root_, key_);
    if (st.ok()) store_ = *store;
    return st;
  }();
  status_ = openStatus_;
  return status_.code();
}

// Null keeps the current name, whereas "" is a name like another and switches back to the key's
// default value.
void CRegistryKey::UseName(const char* valueName) {
  if (valueName != nullptr) valueName_ = valueName;
}

std::string CRegistryKey::Describe() const {
  std::string where = std::string(RegistryRootName(root_)) + (key_.empty() ? "" : "\\" + key_);
  if (!valueName_ || valueName_->empty()) return "the default value of " + where;
  return "value \"" + *valueName_ + "\" of " + where;
}

std::optional<std::string> CRegistryKey::Fetch() {
  // An empty answer has two meanings that status_ tells apart: ok for a missing value, an error
  // when the key is closed or the read failed.
  if (!store_) {
    status_ = openStatus_;
    return std::nullopt;
  }
  Result<std::optional<std::string>> value = store_->GetValue(root_, key_, valueName_.value_or(""));
  status_ = value.status();
  return value.ok() ? *value : std::nullopt;
}

int CRegistryKey::QueryValue(char* buffer, size_t size, const char* valueName) {
  UseName(valueName);
  std::optional<std::string> value = Fetch();
  if (!value) return 0;
  // The ending zero needs a byte too: "abc" fits a buffer of 4 bytes but not one of 3.
  if (buffer == nullptr || value->size() >= size) {
    status_ = Status::Error(Describe() + " holds " + std::to_string(value->size() + 1) +
                                " bytes with its end, more than the " + std::to_string(size) +
                                " the caller can take",
                            ERANGE);
    return 0;
  }
  std::memcpy(buffer, value->data(), value->size());
  buffer[value->size()] = '\0';
  return 1;
}

int CRegistryKey::ReadString(char* buffer, size_t size, const char* valueName) {
  return QueryValue(buffer, size, valueName);
}

Result<int> CRegistryKey::ReadIntChecked(const char* valueName) {
  UseName(valueName);
  std::optional<std::string> value = Fetch();
  // The status must be tested before the value, or a failed read would pass for a missing value
  // and answer 0.
  if (!status_.ok()) return status_;
  if (!value) return 0;
  if (value->size() > kMaxIntText)
    status_ = Status::Error(
        Describe() + " is longer than " + std::to_string(kMaxIntText) + " characters, too long for a number",
        ERANGE);
  else if (Result<int> n = ParseRegistryInt(*value); n.ok())
    return n;
  else
    status_ = Status::Error(Describe() + ": " + n.status().message(), n.status().code());
  return status_;
}

int CRegistryKey::ReadInt(const char* valueName) {
  Result<int> n = ReadIntChecked(valueName);
  return n.ok() ? *n : 0;
}

int CRegistryKey::ReadBool(const char* valueName) { return ReadInt(valueName) != 0 ? 1 : 0; }

int CRegistryKey::WriteString(const char* text, const char* valueName) {
  UseName(valueName);
  if (!store_) {
    status_ = openStatus_;
    return 0;
  }
  if (text == nullptr) {
    status_ = Status::Error("cannot write " + Describe() + ": no text given", EINVAL);
    return 0;
  }
  status_ = store_->SetValue(root_, key_, valueName_.value_or(""), text);
  return status_.ok() ? 1 : 0;
}

int CRegistryKey::WriteInt(int value, const char* valueName) {
  // The temporary text lives until WriteString returns, so the pointer stays valid for the whole
  // call.
  return WriteString(FormatRegistryInt(value).c_str(), valueName);
}

int CRegistryKey::WriteBool(int flag, const char* valueName) {
  return WriteInt(flag != 0 ? 1 : 0, valueName);
}

bool CRegistryKey::IncrementInt(int by, int* result, const char* valueName) {
  UseName(valueName);
  if (!store_) {
    status_ = openStatus_;
    return false;
  }
  int sum = 0;
  // UpdateValue runs this inside its transaction with the store's mutex held, so it must not call
  // a store method that locks; path() only returns a member.
  auto add = [&](const std::optional<std::string>& current) -> Result<std::string> {
    int64_t now = 0;
    if (current) {
      if (current->size() > kMaxIntText)
        return Status::Error(Describe() + " is longer than " + std::to_string(kMaxIntText) +
                                 " characters; correct it in " + store_->path(),
                             ERANGE);
      // A counter whose text was damaged must not restart: that would hand
      // out numbers a second time. Only a whole decimal number is counted on.
      if (!IsWholeRegistryInt(*current))
        return Status::Error(Describe() + " holds \"" + *current +
                                 "\", which is not a decimal number; correct it in " + store_->path(),
                             EINVAL);
      Result<int> n = ParseRegistryInt(*current);
      if (!n.ok())
        return Status::Error(Describe() + ": " + n.status().message() + "; correct it in " + store_->path(),
                             ERANGE);
      now = *n;
    }
    // The sum is formed in 64 bits so that it cannot overflow before it is tested: 2147483647 plus
    // 1 gives 2147483648 and is refused, while 41 plus 1 stores "42".
    int64_t next = now + by;
    if (next > std::numeric_limits<int>::max() || next < std::numeric_limits<int>::min())
      return Status::Error("cannot add " + std::to_string(by) + " to " + Describe() + " (" +
                               std::to_string(now) + "): the sum leaves the 32-bit range",
                           ERANGE);
    sum = static_cast<int>(next);
    return FormatRegistryInt(sum);
  };
  Result<std::string> stored = store_->UpdateValue(root_, key_, valueName_.value_or(""), add);
  status_ = stored.status();
  if (!stored.ok()) return false;
  // The callback sets sum before the commit, so it is handed out only once the commit has
  // succeeded; after a failure *result is untouched.
  if (result != nullptr) *result = sum;
  return true;
}

}  // namespace kestrum
