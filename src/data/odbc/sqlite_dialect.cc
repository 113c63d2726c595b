#include "data/odbc/sqlite_dialect.h"

#include <algorithm>

#include "data/repl_columns.h"

namespace kestrum {

namespace {

// The table alias of the target and the name of the rows of parameters;
// neither is visible outside the statement, so a table of either name is
// still told apart.
constexpr char kRows[] = "kestrum_v";
constexpr char kTarget[] = "kestrum_t";
constexpr char kKeyCount[] = "kestrum_k";

// "WITH kestrum_v(c0, ..., cN) AS (VALUES (?, ...), ...) " for `rows` rows
// of `width` parameters.
std::string WithRows(size_t width, size_t rows) {
  std::string text = std::string("WITH ") + kRows + "(";
  for (size_t c = 0; c < width; ++c) text += (c ? ", c" : "c") + std::to_string(c);
  std::string row = "(";
  for (size_t c = 0; c < width; ++c) row += c ? ", ?" : "?";
  row += ")";
  text += ") AS (VALUES ";
  text.reserve(text.size() + rows * (row.size() + 2) + 2);
  for (size_t r = 0; r < rows; ++r) {
    if (r) text += ", ";
    text += row;
  }
  return text + ") ";
}

// kestrum_v.cN
std::string Value(size_t column) { return std::string(kRows) + ".c" + std::to_string(column); }

}  // namespace

size_t SqliteDialect::RowsPerStatement(size_t width, size_t wanted) {
  if (width == 0) return std::max<size_t>(wanted, 1);
  return std::clamp<size_t>(kMaxParameters / width, 1, std::max<size_t>(wanted, 1));
}

size_t SqliteDialect::NextPageRows(size_t rows, size_t bytes) {
  rows = std::max<size_t>(rows, 1);
  const size_t width = std::max<size_t>(bytes / rows, 1);
  const size_t fit = std::max<size_t>(kExportPageBytes / width, 1);
  const size_t grown = rows > kExportPageRows / 8 ? kExportPageRows : rows * 8;
  return std::min({fit, grown, kExportPageRows});
}

std::string SqliteDialect::InsertRows(const std::string& table, const std::vector<std::string>& columns,
                                      size_t rows) {
  std::string targets, values;
  for (size_t c = 0; c < columns.size(); ++c) {
    targets += (c ? ", " : "") + columns[c];
    values += (c ? ", " : "") + Value(c);
  }
  return WithRows(columns.size(), rows) + "INSERT INTO " + table + " (" + targets + ") SELECT " + values + " FROM " +
         kRows;
}

std::string SqliteDialect::UpdateRows(const std::string& table, const std::vector<std::string>& columns,
                                      const std::string& idColumn, size_t rows, UpdateScope scope,
                                      const std::vector<size_t>& kept) {
  auto isKept = [&](size_t c) { return std::find(kept.begin(), kept.end(), c) != kept.end(); };
  std::string sets, same;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (scope != UpdateScope::kAll && isKept(c)) {
      // Compared as storing the value would leave it: with the column's
      // affinity applied to the value, and byte for byte.
      same += (same.empty() ? "" : " AND ") + std::string(kTarget) + "." + columns[c] + " IS " + Value(c) +
              " COLLATE BINARY";
      if (scope == UpdateScope::kKeptEqual) continue;
    }
    sets += (sets.empty() ? "" : ", ") + columns[c] + " = " + Value(c);
  }
  // The row is found through the index on its id: the rows of parameters
  // are few, the table may be large.
  std::string text = WithRows(columns.size() + 1, rows) + "UPDATE " + table + " AS " + kTarget + " SET " + sets +
                     " FROM " + kRows + " WHERE " + kTarget + "." + idColumn + " = " + Value(columns.size());
  if (!same.empty()) text += scope == UpdateScope::kKeptEqual ? " AND " + same : " AND NOT (" + same + ")";
  return text;
}

std::string SqliteDialect::DeleteRows(const std::string& table, const std::string& idColumn, size_t ids) {
  return WithRows(1, ids) + "DELETE FROM " + table + " WHERE " + idColumn + " IN (SELECT c0 FROM " + kRows + ")";
}

std::string SqliteDialect::IdRange(const std::string& table, const std::string& idColumn,
                                   const std::string& updColumn) {
  return "SELECT " + idColumn + ", " + updColumn + " FROM " + table + " WHERE " + idColumn +
         " BETWEEN ? AND ? LIMIT ?";
}

std::string SqliteDialect::SetRowIds(const std::string& table, const std::vector<std::string>& keyColumns,
                                     const std::string& idColumn, size_t rows, bool onlyKeysOfOneRow) {
  // The rows a key finds, as `alias` names the table.
  auto found = [&](const std::string& alias) {
    std::string where;
    for (size_t c = 0; c < keyColumns.size(); ++c) where += alias + "." + keyColumns[c] + " = " + Value(c) + " AND ";
    return where + WithoutIdCondition(alias + "." + idColumn);
  };
  std::string text = WithRows(keyColumns.size() + 1, rows) + "UPDATE " + table + " AS " + kTarget + " SET " +
                     idColumn + " = " + Value(keyColumns.size()) + " FROM " + kRows + " WHERE " + found(kTarget);
  // Two rows found by one key would both take its id, and a key finding
  // nothing would hide them from a count of the rows changed: a key counts
  // its rows first, the statement's rows all read before any is changed.
  if (onlyKeysOfOneRow)
    text += std::string(" AND (SELECT COUNT(*) FROM ") + table + " AS " + kKeyCount + " WHERE " + found(kKeyCount) +
            ") = 1";
  return text;
}

std::string SqliteDialect::ChangedRowsPage(const std::string& table, const std::vector<std::string>& columns,
                                           const std::string& rowAddress, const std::string& upd, size_t updAt,
                                           ExportPaging paging, bool first, size_t rows) {
  std::string select = "SELECT ";
  for (const std::string& column : columns) select += column + ", ";
  select += rowAddress + " FROM " + table;
  const std::string limit = " LIMIT " + std::to_string(rows);
  if (paging == ExportPaging::kByUpdate) {
    if (first) return select + " WHERE " + upd + " >= ? ORDER BY " + upd + ", " + rowAddress + limit;
    // The rows of the last one's VOREPL_UPD after it, then those of later
    // ones: each branch a range of the index, merged in its order. One
    // comparison of the pair would seek by VOREPL_UPD alone and read again
    // every earlier row sharing it.
    const std::string lastUpd = "(SELECT " + upd + " FROM " + table + " WHERE " + rowAddress + " = ?)";
    return select + " WHERE " + upd + " = " + lastUpd + " AND " + rowAddress + " > ? UNION ALL " + select +
           " WHERE " + upd + " > " + lastUpd + " ORDER BY " + std::to_string(updAt) + ", " +
           std::to_string(columns.size() + 1) + limit;
  }
  // NOT INDEXED: a scan in row address order, never an index of VOREPL_UPD
  // that the query would then sort again for every page.
  return select + " NOT INDEXED WHERE " + upd + " >= ?" + (first ? "" : " AND " + rowAddress + " > ?") +
         " ORDER BY " + rowAddress + limit;
}

std::string SqliteDialect::KeyValueTypes(const std::string& table, const std::vector<std::string>& keyColumns) {
  std::string text = "SELECT COUNT(*)";
  for (const std::string& k : keyColumns)
    text += ", TOTAL(typeof(" + k + ") = 'integer'), TOTAL(typeof(" + k + ") = 'text' AND instr(CAST(" + k +
            " AS BLOB), x'00') = 0)";
  return text + " FROM " + table;
}

std::string SqliteDialect::ChangedRowsPageByKey(const std::string& table, const std::vector<std::string>& columns,
                                                const std::vector<std::string>& keyColumns, const std::string& upd,
                                                size_t updAt, ExportPaging paging, bool first, size_t rows) {
  std::string select = "SELECT ";
  for (const std::string& column : columns) select += column + ", ";
  // The key as one row value: one comparison that SQLite seeks by.
  std::string key, marks;
  for (size_t k = 0; k < keyColumns.size(); ++k) {
    key += (k == 0 ? "" : ", ") + keyColumns[k];
    marks += k == 0 ? "?" : ", ?";
  }
  select += key + " FROM " + table;
  const std::string limit = " LIMIT " + std::to_string(rows);
  if (paging == ExportPaging::kByUpdateKey) {
    if (first) return select + " WHERE " + upd + " >= ? ORDER BY " + upd + ", " + key + limit;
    // As ChangedRowsPage's kByUpdate, the key standing for the row address.
    const std::string lastUpd = "(SELECT " + upd + " FROM " + table + " WHERE (" + key + ") = (" + marks + "))";
    std::string order = std::to_string(updAt);
    for (size_t k = 0; k < keyColumns.size(); ++k) order += ", " + std::to_string(columns.size() + k + 1);
    return select + " WHERE " + upd + " = " + lastUpd + " AND (" + key + ") > (" + marks + ") UNION ALL " + select +
           " WHERE " + upd + " > " + lastUpd + " ORDER BY " + order + limit;
  }
  select += " WHERE " + upd + " >= ?";
  if (!first) select += " AND (" + key + ") > (" + marks + ")";
  return select + " ORDER BY " + key + limit;
}

bool SqliteDialect::KeySeekInPlan(const std::string& plan, const std::vector<std::string>& keyNames,
                                  const std::string& updName, ExportPaging paging) {
  if (keyNames.empty() || plan.find("TEMP B-TREE") != std::string::npos) return false;
  std::string names, marks;
  for (size_t k = 0; k < keyNames.size(); ++k) {
    names += (k == 0 ? "" : ",") + keyNames[k];
    marks += k == 0 ? "?" : ",?";
  }
  const std::string after = keyNames.size() == 1 ? names + ">?" : "(" + names + ")>(" + marks + ")";
  if (paging != ExportPaging::kByUpdateKey) return plan.find("USING PRIMARY KEY (" + after + ")") != std::string::npos;
  // Both branches seek the index of VOREPL_UPD, the first by the key too.
  return plan.find(" (" + updName + "=? AND " + after + ")") != std::string::npos &&
         plan.find(" (" + updName + ">?)") != std::string::npos &&
         plan.find("SCAN ") == std::string::npos;
}

}  // namespace kestrum
