/*
 * Keeps registry keys and values as rows of two SQLite tables and picks the file they live in.
 * Shared finds or opens the connection for the default path, and Prepare sets its journal mode and
 * creates the tables before anyone else sees it. The public key and value methods normalize the
 * path, take mu_ and then run prepared statements, so the helpers ending in Locked expect a
 * normalized key and a held mutex. Writes that need more than one statement run inside a
 * Transaction, which rolls back on every return that comes before its Commit.
 */
#include "platform/registry_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <map>
#include <thread>

namespace kestrum {

namespace {

// Prepare compares this with the file's user_version. Raising it alone does not alter older files:
// the schema's IF NOT EXISTS leaves a table that is already there as it is.
constexpr int kSchemaVersion = 1;
// The refusal text in NormalizeKeyPath spells out 255, so the two must change together.
constexpr size_t kMaxKeyNameBytes = 255;
// MachineDirWritable tests the parent directory by its own literal, which has to follow a change
// made here.
constexpr const char* kMachineDir = "/var/lib/kestrum";

// Plain tables so that users can query and mend them with the sqlite3
// command. NOCASE folds ASCII only; a collation of our own would make the
// file unreadable to that command.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    " root TEXT NOT NULL,"
    " path TEXT NOT NULL COLLATE NOCASE,"
    " PRIMARY KEY (root, path));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    " root TEXT NOT NULL,"
    " key TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY (root, key, name));";

// An errno-style code for a SQLite failure, so callers can tell a busy file
// from a full disk without knowing SQLite.
int CodeFor(sqlite3* db, int rc) {
  // Where the operating system reported an error of its own, that number is preferred below for
  // read-only, full, I/O and open failures, because it is more exact than the general code.
  int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
  // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and
  // 517 & 0xff gives 5, SQLITE_BUSY.
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EBUSY;
    case SQLITE_READONLY:
      return sys != 0 ? sys : EROFS;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return EACCES;
    case SQLITE_NOMEM:
      return ENOMEM;
    case SQLITE_FULL:
      return sys != 0 ? sys : ENOSPC;
    case SQLITE_IOERR:
      return sys != 0 ? sys : EIO;
    case SQLITE_CANTOPEN:
      return sys != 0 ? sys : ENOENT;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return EILSEQ;
    default:
      // No errno fits; callers test for a code above 0 and otherwise build a status without one.
      return -1;
  }
}

// One prepared statement, finalized when it goes.
class Statement final {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The result of preparing; SQLITE_OK when the statement can run.
  int prepared() const { return rc_; }
  void Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may be a
    // temporary.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE or a failure.
  int Step() { return sqlite3_step(stmt_); }
  // Makes the statement ready to run again with new bindings.
  void Reset() {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // comes before Bind on each further run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // Column `i` of the current row as bytes (a value may hold any).
  std::string Column(int i) {
    // The pointer is good only until the statement moves on, hence the copy. SQLite gives a null
    // pointer for an empty value, which becomes an empty string, and the explicit length keeps
    // zero bytes inside a value.
    const void* p = sqlite3_column_blob(stmt_, i);
    int n = sqlite3_column_bytes(stmt_, i);
    return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), static_cast<size_t>(n));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// A LIKE pattern matching every key below `key` ("" matches every key).
std::string DescendantPattern(const std::string& key) {
  if (key.empty()) return "%";
  std::string out;
  // Wildcards in a key name are escaped with "!", which the queries declare as their ESCAPE
  // character: "a_b" becomes "a!_b\%". Unescaped, it would also match keys below "axb". The
  // backslash is then an ordinary character, and because it is required the key itself does not
  // match.
  for (char c : key) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  return out + "\\%";
}

Status MakeDirectories(const std::string& dir) {
  std::error_code ec;
  // The error_code form reports failure without throwing, and a directory that already exists is
  // no error.
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return Status::Error("cannot create the directory " + dir + " for the registry store: " + ec.message(),
                         ec.value());
  return Status::Ok();
}

// The user's state directory: $XDG_STATE_HOME, else ~/.local/state.
Result<std::string> UserStateDir() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative path is passed over, since the store's place would then depend on the working
  // directory.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (h.empty()) {
    // The password entry lies in storage that a later lookup may overwrite, so the directory is
    // copied at once.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) h = pw->pw_dir;
  }
  if (h.empty())
    return Status::Error(
        "no home directory to keep the registry store in: set KESTRUM_REGISTRY "
        "to the file to use",
        ENOENT);
  return h + "/.local/state";
}

bool MachineDirWritable() {
  if (::access(kMachineDir, W_OK) == 0) return true;
  // A missing directory counts as writable when its parent is, because Shared creates it before
  // opening the file. Any other failure, such as a denied permission, sends the caller on to the
  // user's directory.
  return errno == ENOENT && ::access("/var/lib", W_OK) == 0;
}

// The process's open stores by path. Never destroyed: worker threads may
// still read a counter while the process exits.
struct SharedStores {
  // Guards the members below, and is held while a store is opened so that two threads cannot open
  // the same path twice.
  std::mutex mu;
  pid_t pid = 0;
  std::map<std::string, std::shared_ptr<RegistryStore>> open;
  // A forked child must not use its parent's connections, nor close them
  // (closing could disturb the parent's locks): they are parked here.
  std::vector<std::shared_ptr<RegistryStore>> inherited;
};

SharedStores& Stores() {
  // Initialization of a function's static runs once even when several threads arrive together, and
  // the object is deliberately left allocated.
  static SharedStores* stores = new SharedStores;
  return *stores;
}

}  // namespace

// These names are also what the root columns hold, so changing one would cut existing rows off
// from their root.
const char* RegistryRootName(RegistryRoot root) {
  return root == RegistryRoot::kClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

Result<std::string> NormalizeKeyPath(std::string_view path) {
  size_t begin = 0;
  size_t end = path.size();
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  while (begin < end && sep(path[begin])) ++begin;
  while (end > begin && sep(path[end - 1])) --end;
  std::string out;
  if (begin == end) return out;
  size_t name_start = begin;
  // The loop runs one step past the last character so that the final name is flushed like the
  // others; the test of i < end keeps it from reading there. For "\Soft/App\" the trimmed range is
  // "Soft/App", the names are flushed at "/" and at the end, and the result is "Soft\App".
  for (size_t i = begin; i <= end; ++i) {
    if (i < end && !sep(path[i])) continue;
    size_t len = i - name_start;
    // Only a doubled separator inside the path leads here, as those at the ends were trimmed:
    // "Soft//App" is refused.
    if (len == 0)
      return Status::Error("key path \"" + std::string(path) + "\" has an empty key name", EINVAL);
    if (len > kMaxKeyNameBytes)
      return Status::Error("key path \"" + std::string(path) + "\" has a key name longer than 255 bytes",
                           EINVAL);
    if (!out.empty()) out += '\\';
    out.append(path.substr(name_start, len));
    name_start = i + 1;
  }
  return out;
}

Result<std::string> DefaultRegistryPath() {
  const char* env = std::getenv("KESTRUM_REGISTRY");
  // An empty variable counts as unset, and Shared applies the same test when it decides whether to
  // create the directory.
  if (env != nullptr && env[0] != '\0') return std::string(env);
  if (MachineDirWritable()) return std::string(kMachineDir) + "/registry.db";
  Result<std::string> dir = UserStateDir();
  if (!dir.ok()) return dir.status();
  return *dir + "/kestrum/registry.db";
}

// A write transaction taken at once (BEGIN IMMEDIATE), so a read-modify-write
// never has to upgrade a read lock that another writer may beat it to. Rolls
// back unless committed.
class RegistryStore::Transaction final {
 public:
  // The caller must hold mu_ and check status() before going on: when BEGIN fails there is no
  // transaction, and later statements would each commit by themselves.
  explicit Transaction(RegistryStore& store) : store_(store) { status_ = store_.Exec("BEGIN IMMEDIATE"); }
  // Statements declared after the transaction are destroyed before it, so they are finalized by
  // the time the rollback runs, and the lock declared earlier is still held.
  ~Transaction() {
    if (status_.ok() && !done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  const Status& status() const { return status_; }
  Status Commit() {
    // Marked before the attempt because Commit does its own rollback on failure, so the destructor
    // has nothing left to undo.
    done_ = true;
    Status st = store_.Exec("COMMIT");
    // A COMMIT that fails, for instance with SQLITE_BUSY, can leave the transaction open, and the
    // next BEGIN on this connection would then fail. The status was built first, as the rollback
    // replaces SQLite's error message.
    if (!st.ok()) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return st;
  }

 private:
  RegistryStore& store_;
  Status status_;
  bool done_ = false;
};

Result<std::shared_ptr<RegistryStore>> RegistryStore::Open(const std::string& path, int busy_timeout_ms) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection; mu_ takes its place, so each use of
  // db_ must happen under it once the store is shared.
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // Both message and code are taken before the close; the handle is null only when SQLite could
    // not allocate it.
    std::string msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = CodeFor(db, rc);
    sqlite3_close(db);
    Status st = code > 0 ? Status::FromErrno("cannot open the registry store " + path + ": " + msg, code)
                         : Status::Error("cannot open the registry store " + path + ": " + msg);
    return st;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  // From here the store owns the connection, so a failing Prepare closes it through the
  // destructor. The constructor is private, which rules out make_shared.
  std::shared_ptr<RegistryStore> store(new RegistryStore(db, path));
  store->busyTimeoutMs_ = busy_timeout_ms;
  Status st = store->Prepare();
  if (!st.ok()) return st;
  return store;
}

Status RegistryStore::Prepare() {
  std::lock_guard<std::mutex> lock(mu_);
  // WAL lets readers go on while another process writes; FULL makes each
  // commit reach the disk, so a counter never hands out a number twice after
  // a power cut.
  // Switching a new file to WAL needs a moment's exclusive access, for which
  // SQLite does not wait: when another process opens the same new store at
  // the same moment, try again until the busy time-out has passed.
  int rc = SQLITE_OK;
  // The wait is counted in sleeps, and the limit is tested after each try, so at least one try is
  // made. With a time-out of 25 the tries come at 0, 10, 20 and 30 ms.
  for (int waited = 0;; waited += 10) {
    rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_BUSY || waited >= busyTimeoutMs_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Status st = rc == SQLITE_OK ? Status::Ok() : Fail(rc, "run \"PRAGMA journal_mode=WAL\"");
  // Unlike the WAL mode, which the file remembers, this setting belongs to the connection and has
  // to be made at each open.
  if (st.ok()) st = Exec("PRAGMA synchronous=FULL");
  if (!st.ok()) return st;
  int version = 0;
  {
    // The enclosing braces finalize this statement, and so end its read, before the write
    // transaction below begins.
    Statement q(db_, "PRAGMA user_version");
    if (q.prepared() != SQLITE_OK) return Fail(q.prepared(), "read the schema version");
    int step = q.Step();
    if (step != SQLITE_ROW) return Fail(step, "read the schema version");
    version = std::atoi(q.Column(0).c_str());
  }
  if (version == kSchemaVersion) return Status::Ok();
  if (version > kSchemaVersion)
    return Status::Error("the registry store " + path_ + " was written by a newer Kestrum (schema " +
                         std::to_string(version) + "); use that version or another store file");
  // A new file reports version 0 and comes here. Two processes may both have read 0; the second
  // waits at BEGIN, and IF NOT EXISTS then makes its run harmless. The version is set in the same
  // transaction as the tables, so a file never carries it without them.
  Transaction tx(*this);
  if (!tx.status().ok()) return tx.status();
  st = Exec(kSchema);
  if (st.ok()) st = Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  if (!st.ok()) return st;
  return tx.Commit();
}

// sqlite3_close refuses while statements are open; here they are locals of the methods and are
// gone before the last reference is.
RegistryStore::~RegistryStore() { sqlite3_close(db_); }

Result<std::shared_ptr<RegistryStore>> RegistryStore::Shared() {
  // The path is worked out anew at each call, so a changed environment leads to another store,
  // while those already opened stay in the map.
  Result<std::string> path = DefaultRegistryPath();
  if (!path.ok()) return path.status();
  SharedStores& stores = Stores();
  std::lock_guard<std::mutex> lock(stores.mu);
  // The pid differs after a fork and also at the very first call, when it is still 0 and there is
  // nothing to move. Holding the old pointers in inherited keeps their count above zero, so the
  // child does not close them.
  if (stores.pid != ::getpid()) {
    for (auto& [name, store] : stores.open) stores.inherited.push_back(std::move(store));
    stores.open.clear();
    stores.pid = ::getpid();
  }
  auto it = stores.open.find(*path);
  if (it != stores.open.end()) return it->second;
  const char* env = std::getenv("KESTRUM_REGISTRY");
  if (env == nullptr || env[0] == '\0') {
    // Only the default location is created; a named file's directory must
    // exist, so that a mistyped name does not scatter directories.
    Status st = MakeDirectories(std::filesystem::path(*path).parent_path().string());
    if (!st.ok()) return st;
  }
  Result<std::shared_ptr<RegistryStore>> opened = Open(*path);
  // A failure is not remembered, so the next call tries to open the file again.
  if (opened.ok()) stores.open[*path] = *opened;
  return opened;
}

Status RegistryStore::Exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(rc, std::string("run \"") + sql + "\"");
  return Status::Ok();
}

Status RegistryStore::Fail(int rc, const std::string& what) {
  // sqlite3_errmsg speaks of the connection's most recent call, so another SQLite call made before
  // this one would replace the message.
  std::string msg = "cannot " + what + " in the registry store " + path_ + ": " + sqlite3_errmsg(db_);
  if ((rc & 0xff) == SQLITE_BUSY)
    msg += " (another process kept it locked; close any sqlite3 session left open on it)";
  int code = CodeFor(db_, rc);
  return code > 0 ? Status::FromErrno(msg, code) : Status::Error(msg);
}

Result<bool> RegistryStore::KeyExistsLocked(RegistryRoot root, const std::string& key) {
  // The roots have no row of their own. Answering true here also means that CreateKey never
  // inserts an empty path.
  if (key.empty()) return true;
  Statement q(db_, "SELECT 1 FROM registry_keys WHERE root = ?1 AND path = ?2");
  if (q.prepared() != SQLITE_OK) return Fail(q.prepared(), "look up key " + key);
  q.Bind(1, RegistryRootName(root));
  q.Bind(2, key);
  int rc = q.Step();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Fail(rc, "look up key " + key);
}

Status RegistryStore::CreateKey(RegistryRoot root, std::string_view key) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  // Most opens find the key: answer them with a read alone.
  Result<bool> exists = KeyExistsLocked(root, *norm);
  if (!exists.ok()) return exists.status();
  if (*exists) return Status::Ok();
  Transaction tx(*this);
  if (!tx.status().ok()) return tx.status();
  // IGNORE skips parents that already exist and keeps their spelling. It also covers a key that
  // another process created between the read above and this transaction.
  Statement ins(db_, "INSERT OR IGNORE INTO registry_keys(root, path) VALUES (?1, ?2)");
  if (ins.prepared() != SQLITE_OK) return Fail(ins.prepared(), "create key " + *norm);
  // Every parent first, then the key itself.
  for (size_t end = norm->find('\\');; end = norm->find('\\', end + 1)) {
    // For "A\B\C" the prefixes are "A", "A\B" and, when find gives npos, the whole key; the loop
    // then stops before npos is used as a position.
    std::string prefix = norm->substr(0, end);
    ins.Reset();
    ins.Bind(1, RegistryRootName(root));
    ins.Bind(2, prefix);
    int rc = ins.Step();
    if (rc != SQLITE_DONE) return Fail(rc, "create key " + prefix);
    if (end == std::string::npos) break;
  }
  return tx.Commit();
}

Result<bool> RegistryStore::KeyExists(RegistryRoot root, std::string_view key) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  return KeyExistsLocked(root, *norm);
}

Result<bool> RegistryStore::DeleteKey(RegistryRoot root, std::string_view key) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  // Without this test the pattern for "" would be "%", and every key and value under the root
  // would be deleted.
  if (norm->empty())
    return Status::Error(std::string("cannot delete the root ") + RegistryRootName(root), EINVAL);
  std::lock_guard<std::mutex> lock(mu_);
  Transaction tx(*this);
  if (!tx.status().ok()) return tx.status();
  std::string pattern = DescendantPattern(*norm);
  Statement vals(db_, "DELETE FROM registry_values WHERE root = ?1 AND (key = ?2 OR key LIKE ?3 ESCAPE '!')");
  Statement keys(db_, "DELETE FROM registry_keys WHERE root = ?1 AND (path = ?2 OR path LIKE ?3 ESCAPE '!')");
  // Values go first and keys last, because sqlite3_changes below reports the latest statement
  // alone: it must count deleted keys, not values, or a key without values would seem not to have
  // existed.
  for (Statement* s : {&vals, &keys}) {
    if (s->prepared() != SQLITE_OK) return Fail(s->prepared(), "delete key " + *norm);
    s->Bind(1, RegistryRootName(root));
    s->Bind(2, *norm);
    s->Bind(3, pattern);
    int rc = s->Step();
    if (rc != SQLITE_DONE) return Fail(rc, "delete key " + *norm);
  }
  bool existed = sqlite3_changes(db_) > 0;
  Status st = tx.Commit();
  if (!st.ok()) return st;
  return existed;
}

Result<std::vector<std::string>> RegistryStore::ListSubkeys(RegistryRoot root, std::string_view key) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  Statement q(db_,
              "SELECT path FROM registry_keys WHERE root = ?1 AND path LIKE ?2 ESCAPE '!' "
              "ORDER BY path COLLATE NOCASE");
  if (q.prepared() != SQLITE_OK) return Fail(q.prepared(), "list the subkeys of " + *norm);
  q.Bind(1, RegistryRootName(root));
  // The pattern matches all depths, so deeper keys are read too and dropped in the loop.
  q.Bind(2, DescendantPattern(*norm));
  // ASCII case folding keeps byte lengths, so the stored prefix is as long as ours.
  size_t skip = norm->empty() ? 0 : norm->size() + 1;
  std::vector<std::string> names;
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    // For the key "A\B" skip is 4: "A\B\C" leaves "C", which is kept, and "A\B\C\D" leaves "C\D",
    // whose separator shows that it is no direct subkey.
    std::string rest = q.Column(0).substr(skip);
    if (rest.find('\\') == std::string::npos) names.push_back(std::move(rest));
  }
  if (rc != SQLITE_DONE) return Fail(rc, "list the subkeys of " + *norm);
  return names;
}

Result<std::optional<std::string>> RegistryStore::GetValueLocked(RegistryRoot root, const std::string& key,
                                                                 std::string_view name) {
  // The keys table is not consulted, so a deleted key gives the same empty answer as a missing
  // value.
  Statement q(db_, "SELECT value FROM registry_values WHERE root = ?1 AND key = ?2 AND name = ?3");
  if (q.prepared() != SQLITE_OK) return Fail(q.prepared(), "read a value of key " + key);
  q.Bind(1, RegistryRootName(root));
  q.Bind(2, key);
  q.Bind(3, name);
  int rc = q.Step();
  if (rc == SQLITE_ROW) return std::optional<std::string>(q.Column(0));
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  return Fail(rc, "read value \"" + std::string(name) + "\" of key " + key);
}

Result<std::optional<std::string>> RegistryStore::GetValue(RegistryRoot root, std::string_view key,
                                                           std::string_view name) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  return GetValueLocked(root, *norm, name);
}

Status RegistryStore::SetValueLocked(RegistryRoot root, const std::string& key, std::string_view name,
                                     std::string_view value) {
  // The tables are not linked by a foreign key, so this check is what keeps values from being
  // stored under a deleted key. It holds only because the callers have already begun a write
  // transaction; otherwise another process could delete the key before the insert.
  Result<bool> exists = KeyExistsLocked(root, key);
  if (!exists.ok()) return exists.status();
  if (!*exists)
    return Status::Error("cannot write value \"" + std::string(name) + "\": key " + key + " under " +
                             RegistryRootName(root) + " was deleted; open the key again to create it",
                         ENOENT);
  // On a conflict only the value changes. As names compare without case, writing "COUNT" over
  // "Count" updates that row and keeps the spelling "Count".
  Statement up(db_,
               "INSERT INTO registry_values(root, key, name, value) VALUES (?1, ?2, ?3, ?4) "
               "ON CONFLICT(root, key, name) DO UPDATE SET value = excluded.value");
  if (up.prepared() != SQLITE_OK) return Fail(up.prepared(), "write a value of key " + key);
  up.Bind(1, RegistryRootName(root));
  up.Bind(2, key);
  up.Bind(3, name);
  up.Bind(4, value);
  int rc = up.Step();
  if (rc != SQLITE_DONE) return Fail(rc, "write value \"" + std::string(name) + "\" of key " + key);
  return Status::Ok();
}

Status RegistryStore::SetValue(RegistryRoot root, std::string_view key, std::string_view name,
                               std::string_view value) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  // The check for the key and the write are two statements, which the transaction makes one step
  // for other processes.
  Transaction tx(*this);
  if (!tx.status().ok()) return tx.status();
  Status st = SetValueLocked(root, *norm, name, value);
  if (!st.ok()) return st;
  return tx.Commit();
}

Result<bool> RegistryStore::DeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  // A single statement is a transaction of its own in SQLite, so none is opened here.
  Statement del(db_, "DELETE FROM registry_values WHERE root = ?1 AND key = ?2 AND name = ?3");
  if (del.prepared() != SQLITE_OK) return Fail(del.prepared(), "delete a value of key " + *norm);
  del.Bind(1, RegistryRootName(root));
  del.Bind(2, *norm);
  del.Bind(3, name);
  int rc = del.Step();
  if (rc != SQLITE_DONE) return Fail(rc, "delete value \"" + std::string(name) + "\" of key " + *norm);
  // Read while mu_ is still held, since another thread's statement on this connection would change
  // the count.
  return sqlite3_changes(db_) > 0;
}

Result<std::vector<std::string>> RegistryStore::ListValueNames(RegistryRoot root, std::string_view key) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  std::lock_guard<std::mutex> lock(mu_);
  // The default value is listed as "", ahead of the others, and a missing key gives an empty list
  // rather than an error.
  Statement q(db_,
              "SELECT name FROM registry_values WHERE root = ?1 AND key = ?2 ORDER BY name COLLATE NOCASE");
  if (q.prepared() != SQLITE_OK) return Fail(q.prepared(), "list the values of key " + *norm);
  q.Bind(1, RegistryRootName(root));
  q.Bind(2, *norm);
  std::vector<std::string> names;
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) names.push_back(q.Column(0));
  if (rc != SQLITE_DONE) return Fail(rc, "list the values of key " + *norm);
  return names;
}

Result<std::string> RegistryStore::UpdateValue(RegistryRoot root, std::string_view key, std::string_view name,
                                               const Change& change) {
  Result<std::string> norm = NormalizeKeyPath(key);
  if (!norm.ok()) return norm.status();
  // The mutex stays locked while change runs, and it is not recursive: a callback that calls a
  // locking method of this store would deadlock.
  std::lock_guard<std::mutex> lock(mu_);
  Transaction tx(*this);
  if (!tx.status().ok()) return tx.status();
  Result<std::optional<std::string>> current = GetValueLocked(root, *norm, name);
  if (!current.ok()) return current.status();
  // If change fails, the return leaves tx uncommitted and its destructor rolls back, so the stored
  // value stays as it was. With "41" stored and a callback that adds 1, next is "42".
  Result<std::string> next = change(*current);
  if (!next.ok()) return next.status();
  Status st = SetValueLocked(root, *norm, name, *next);
  if (st.ok()) st = tx.Commit();
  if (!st.ok()) return st;
  // Reached only after the commit, so a caller never gets a text that was not stored.
  return next;
}

}  // namespace kestrum
