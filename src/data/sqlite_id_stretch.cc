#include "data/sqlite_id_stretch.h"

#include "data/repl_columns.h"

namespace kestrum {

std::string SqliteIdStretch::Span(const std::string& table, const std::string& idColumn,
                                  const std::string& rowAddress, bool byIndex) {
  if (!byIndex)
    return "SELECT COUNT(*), min(" + rowAddress + "), max(" + rowAddress + ") FROM " + table + " WHERE " +
           WithoutIdCondition(idColumn);
  const std::string from = " FROM " + table + " WHERE " + idColumn;
  const std::string kinds[] = {from + " IS NULL", from + " = 0"};
  // Alone in its query, min() or max() of the row address is one seek of
  // an index led by the id.
  auto end = [&](const std::string& f) {
    const std::string a = "(SELECT " + f + "(" + rowAddress + ")" + kinds[0] + ")";
    const std::string b = "(SELECT " + f + "(" + rowAddress + ")" + kinds[1] + ")";
    // min() and max() of several values answer NULL where one is NULL.
    return f + "(coalesce(" + a + ", " + b + "), coalesce(" + b + ", " + a + "))";
  };
  return "SELECT (SELECT COUNT(*)" + kinds[0] + ") + (SELECT COUNT(*)" + kinds[1] + "), " + end("min") + ", " +
         end("max");
}

std::string SqliteIdStretch::AnyKeyNull(const std::string& table, const std::string& idColumn,
                                        const std::vector<std::string>& keyColumns) {
  std::string anyNull;
  for (const std::string& column : keyColumns) anyNull += (anyNull.empty() ? "" : " OR ") + column + " IS NULL";
  return "SELECT EXISTS (SELECT 1 FROM " + table + " WHERE (" + anyNull + ") AND " + WithoutIdCondition(idColumn) + ")";
}

std::string SqliteIdStretch::Give(const std::string& table, const std::string& idColumn,
                                  const std::string& rowAddress) {
  // NOT INDEXED: the range of row addresses is the way in, where an index
  // of the id would collect every row without id before the update.
  return "UPDATE " + table + " NOT INDEXED SET " + idColumn + " = ? + (" + rowAddress + " - ?) * ? WHERE " +
         rowAddress + " BETWEEN ? AND ? AND " + WithoutIdCondition(idColumn);
}

}  // namespace kestrum
