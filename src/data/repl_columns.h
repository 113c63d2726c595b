#pragma once

#include <string>

namespace kestrum {

// The two columns that make a table replicable: the row's id, unique across
// databases, and the time of its last change. Catalogue names are compared
// with these after upper-casing.
inline constexpr char kReplIdColumn[] = "VOREPL_ID";
inline constexpr char kReplUpdColumn[] = "VOREPL_UPD";

// The condition of a row that has no id yet, its id column written as
// `idColumn` (quoted, with its table's alias where one is needed).
inline std::string WithoutIdCondition(const std::string& idColumn) {
  return "(" + idColumn + " IS NULL OR " + idColumn + " = 0)";
}

}  // namespace kestrum
