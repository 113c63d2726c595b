#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_dir.h"

namespace kestrum::test {

enum class DbKind { kSqlite, kPostgres };

// "SQLite" or "PostgreSQL", for test names and messages.
std::string DbKindName(DbKind kind);

// One value of a query result; nullopt for NULL. Binary columns hold raw bytes.
using DbValue = std::optional<std::string>;
using DbRow = std::vector<DbValue>;

// A fresh, empty database with a data source name of its own, reached
// through unixODBC and Debian's driver: an SQLite file in a temporary
// directory, or a database created on the PostgreSQL server that
// scripts/test started. Dropped, with its data source, when destroyed.
// Execute and Query go through a connection of their own, independent of
// the classes under test; they throw std::runtime_error on failure.
class TestDatabase final {
 public:
  // A new database of `kind`; null with *why set when it cannot be made.
  static std::unique_ptr<TestDatabase> Create(DbKind kind, std::string* why);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  DbKind kind() const { return kind_; }
  const std::string& dsn() const { return dsn_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }

  // Runs one statement with autocommit on.
  void Execute(const std::string& sql);
  // Runs a query and answers its rows.
  std::vector<DbRow> Query(const std::string& sql);
  // The single value of a query that answers one row of one column.
  DbValue Scalar(const std::string& sql);

  // The column type for byte strings: "BLOB" or "BYTEA".
  std::string BinaryType() const;
  // A literal of the bytes `bytes` in this database's SQL.
  std::string BinaryLiteral(const std::string& bytes) const;

 private:
  TestDatabase(DbKind kind) : kind_(kind) {}

  DbKind kind_;
  std::string dsn_;
  std::string user_;
  std::string password_;
  std::string pg_name_;  // the PostgreSQL database, dropped at the end
  std::unique_ptr<TempDir> dir_;
};

// Fixture for a behaviour written once and run on every database.
class EachDatabase : public ::testing::TestWithParam<DbKind> {
 protected:
  void SetUp() override;
  TestDatabase& db() { return *db_; }

 private:
  std::unique_ptr<TestDatabase> db_;
};

// Fixture for a behaviour of one kind of database: a fresh one of `kind`
// for each test, which is skipped where that kind's server is not running.
// A fixture of its own calls SetUp first and stops if it skipped or failed.
class OneDatabase : public ::testing::Test {
 protected:
  explicit OneDatabase(DbKind kind) : kind_(kind) {}
  void SetUp() override;
  TestDatabase& db() { return *db_; }

 private:
  DbKind kind_;
  std::unique_ptr<TestDatabase> db_;
};

// Fixture for a behaviour that moves data from one database to another:
// every pair of kinds, same and across.
class AcrossDatabases : public ::testing::TestWithParam<std::tuple<DbKind, DbKind>> {
 protected:
  void SetUp() override;
  TestDatabase& source() { return *source_; }
  TestDatabase& target() { return *target_; }

 private:
  std::unique_ptr<TestDatabase> source_;
  std::unique_ptr<TestDatabase> target_;
};

// The initialization string that reaches PostgreSQL database `db` as a
// database link of type 2 does (no password: the test server trusts).
std::string OleDbInitStringOf(const TestDatabase& db);

std::string DbParamName(const ::testing::TestParamInfo<DbKind>& info);
std::string DbPairParamName(const ::testing::TestParamInfo<std::tuple<DbKind, DbKind>>& info);

inline auto AllDatabases() { return ::testing::Values(DbKind::kSqlite, DbKind::kPostgres); }
inline auto AllDatabasePairs() { return ::testing::Combine(AllDatabases(), AllDatabases()); }

}  // namespace kestrum::test

// Runs every test of fixture `suite` (derived from EachDatabase) on each database.
#define KESTRUM_ON_EACH_DATABASE(suite) \
  INSTANTIATE_TEST_SUITE_P(Db, suite, ::kestrum::test::AllDatabases(), ::kestrum::test::DbParamName)

// Runs every test of fixture `suite` (derived from AcrossDatabases) on each pair.
#define KESTRUM_ACROSS_DATABASES(suite) \
  INSTANTIATE_TEST_SUITE_P(Db, suite, ::kestrum::test::AllDatabasePairs(), ::kestrum::test::DbPairParamName)
