// A type-1 node (database "07") over a SQLite file of its own, and a raw
// connection to that file for shaping and reading it behind the node's back.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "data/db_link_info.h"
#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

class DaoFileFixture : public ::testing::Test {
 protected:
  // Creates the file by `schema`, run in order, and selects its table ITEMS.
  void Open(std::initializer_list<const char*> schema) {
    path_ = dir_.File("node.db");
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    for (const char* sql : schema) Exec(sql);
    node_.emplace(1, CDBLinkInfo(path_, "", ""), "07", dir_.path());
    node_->Select("ITEMS");
  }
  void TearDown() override { sqlite3_close(db_); }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
  }

  ScopedRegistry registry_;
  TempDir dir_;
  std::string path_;
  sqlite3* db_ = nullptr;
  std::optional<ReplNode> node_;
};

}  // namespace kestrum::test
