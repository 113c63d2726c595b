#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/db_link_info.h"

namespace kestrum::test {

// One value of a query result; nullopt for NULL. Bytes come raw.
using NodeValue = std::optional<std::string>;
using NodeRow = std::vector<NodeValue>;

// A fresh, empty database of one node kind, with the test's own access to
// it, independent of the classes under test: set-up and checks go through
// Execute and Query, which throw std::runtime_error on failure. Dropped
// when destroyed.
class NodeDatabase {
 public:
  virtual ~NodeDatabase() = default;

  // What a job of this kind connects with.
  virtual CDBLinkInfo Link() const = 0;
  // Runs one statement outside any transaction.
  virtual void Execute(const std::string& sql) = 0;
  // Runs a query and answers its rows, every value as text (bytes raw).
  virtual std::vector<NodeRow> Query(const std::string& sql) = 0;
  // The column type for byte strings, and a literal of `bytes`.
  virtual std::string BinaryType() const = 0;
  virtual std::string BinaryLiteral(const std::string& bytes) const = 0;
  // The column type for a timestamp.
  virtual std::string TimestampType() const { return "TIMESTAMP"; }

  // The single value of a query that answers one row of one column.
  NodeValue Scalar(const std::string& sql);
};

}  // namespace kestrum::test
