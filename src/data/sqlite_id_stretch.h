#pragma once

#include <string>
#include <vector>

namespace kestrum {

// SQLite, on both of its roads: the SQL that gives the rows of a rowid
// table without id (VOREPL_ID NULL or 0), where they lie side by side,
// their ids in one UPDATE of that stretch of row addresses, in address
// order. Names come quoted; every value is a parameter ("?").
struct SqliteIdStretch {
  // One row: how many rows of `table` have no id, and the lowest and the
  // highest `rowAddress` among them (NULL where none). `byIndex` where an
  // index leads with the id: the two kinds are then read apart, so that
  // the index counts them and finds each end by one seek, where joined by
  // OR it would collect every row address first; else in one scan.
  static std::string Span(const std::string& table, const std::string& idColumn, const std::string& rowAddress,
                          bool byIndex);
  // One row, 1 when a row of `table` without id has NULL in one of
  // `keyColumns`, else 0.
  static std::string AnyKeyNull(const std::string& table, const std::string& idColumn,
                                const std::vector<std::string>& keyColumns);
  // Gives the rows of `table` without id whose `rowAddress` lies between
  // the fourth and fifth parameters the id: the first parameter, plus the
  // row's address less the second, times the third.
  static std::string Give(const std::string& table, const std::string& idColumn, const std::string& rowAddress);
};

}  // namespace kestrum
