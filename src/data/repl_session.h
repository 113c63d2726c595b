#pragma once

#include "platform/status.h"

namespace kestrum {

// The transaction calls of a connection, as its replicated table uses them
// to give ids in one transaction.
class ReplTransactions {
 public:
  virtual ~ReplTransactions() = default;
  // Each failure carries the database's reason.
  [[nodiscard]] virtual Status BeginTrans() = 0;
  [[nodiscard]] virtual Status Commit() = 0;
  [[nodiscard]] virtual Status Rollback() = 0;
};

// What an import did, counted by the replicated table on its connection.
struct ReplStatistics {
  int RowsInserted = 0;
  int RowsUpdated = 0;
  // Delete statements run by the import: one per deleted id received.
  int RowsDeleted = 0;

  void ResetStatistics() { RowsInserted = RowsUpdated = RowsDeleted = 0; }
};

}  // namespace kestrum
