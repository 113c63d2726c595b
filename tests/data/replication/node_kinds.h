#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "data/exchange_format.h"
#include "data/replication/node_database.h"

namespace kestrum::test {

// One kind of node the replication suite runs on: a database type and the
// kind of database behind it. A back-end joins the suite by adding its row
// to NodeKinds().
struct NodeKind {
  std::string name;  // a test-name part: letters and digits only
  int database_type;
  // The environment variable of a service the kind needs ("" for none).
  std::string service;
  // How this kind's files carry a VOREPL_UPD given as "YYYY-MM-DD HH:MM:SS".
  std::function<std::string(const std::string& iso)> time_text;
  // A fresh, empty database; null with *why set when it cannot be made.
  std::function<std::unique_ptr<NodeDatabase>(std::string* why)> make;
  // For a kind whose files carry binary values: turns a section written as
  // the text kinds write it (ODBC type numbers, decimal ids, texts; times
  // already given by time_text) into this kind's columns and values. A
  // value that is no number of its column stays as it is. Null: as written.
  std::function<void(std::vector<ExchangeColumn>* columns, std::vector<NodeRow>* rows)> own_file;
};

// Every node kind: ODBC on SQLite, ODBC on PostgreSQL, database type 1, ...
const std::vector<NodeKind>& NodeKinds();
const NodeKind& FindNodeKind(const std::string& name);

// The kinds' names; the pairs of kinds of one database type (each kind with
// itself included); the pairs of kinds of different types.
std::vector<std::string> NodeKindNames();
std::vector<std::tuple<std::string, std::string>> SameTypePairs();
std::vector<std::tuple<std::string, std::string>> CrossTypePairs();

std::string NodeParamName(const ::testing::TestParamInfo<std::string>& info);
std::string NodePairParamName(const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info);

// Makes the database of kind `name` into *db, or skips (or fails, when the
// services are required) the calling test when its service is missing.
void MakeNodeDatabase(const std::string& name, std::unique_ptr<NodeDatabase>* db);

// Fixture for a behaviour written once and run on every node kind.
class EachNode : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { MakeNodeDatabase(GetParam(), &db_); }
  NodeDatabase& db() { return *db_; }
  const NodeKind& kind() const { return FindNodeKind(GetParam()); }

 private:
  std::unique_ptr<NodeDatabase> db_;
};

// Fixture for a behaviour between two nodes: a pair of kinds.
class NodePair : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {
 protected:
  void SetUp() override {
    MakeNodeDatabase(std::get<0>(GetParam()), &source_);
    if (IsSkipped() || HasFatalFailure()) return;
    MakeNodeDatabase(std::get<1>(GetParam()), &target_);
  }
  NodeDatabase& source() { return *source_; }
  NodeDatabase& target() { return *target_; }
  const NodeKind& source_kind() const { return FindNodeKind(std::get<0>(GetParam())); }
  const NodeKind& target_kind() const { return FindNodeKind(std::get<1>(GetParam())); }

 private:
  std::unique_ptr<NodeDatabase> source_;
  std::unique_ptr<NodeDatabase> target_;
};

}  // namespace kestrum::test

// Runs every test of `suite` (derived from EachNode) on every node kind.
#define KESTRUM_ON_EACH_NODE(suite) \
  INSTANTIATE_TEST_SUITE_P(Node, suite, ::testing::ValuesIn(::kestrum::test::NodeKindNames()), \
                           ::kestrum::test::NodeParamName)
// Runs every test of `suite` (derived from NodePair) on every pair of one database type.
#define KESTRUM_ON_SAME_TYPE_PAIRS(suite) \
  INSTANTIATE_TEST_SUITE_P(Pair, suite, ::testing::ValuesIn(::kestrum::test::SameTypePairs()), \
                           ::kestrum::test::NodePairParamName)
// Runs every test of `suite` (derived from NodePair) on every pair of different types.
#define KESTRUM_ON_CROSS_TYPE_PAIRS(suite) \
  INSTANTIATE_TEST_SUITE_P(Pair, suite, ::testing::ValuesIn(::kestrum::test::CrossTypePairs()), \
                           ::kestrum::test::NodePairParamName)
