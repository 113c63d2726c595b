#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_table.h"
#include "data/oledb/oledb_session.h"

namespace kestrum {

// A base table of the session's search path as the catalogue spells it,
// with its columns in their order. Names from the job set and from a
// partner's file are matched against it without regard to case, within the
// table's own schema, and only the catalogue's spelling, quoted, reaches a
// statement.
class OleDbTableInfo final {
 public:
  struct Column {
    std::string name;       // as the catalogue spells it
    uint32_t type_oid = 0;  // the column's type (a domain's base type)
    std::string type_name;  // as the server names it, for messages
    bool generated = false;  // computed by the server: never written
    // The type by its own name, without length or precision: a value cast
    // to it keeps every character, and storing it applies the column's
    // own limits.
    std::string base_type;
  };

  // Finds table `name` among the base tables visible on the search path:
  // the exact spelling, else the one table equal in any case; a name that
  // two tables share in different cases is refused.
  [[nodiscard]] static Result<OleDbTableInfo> Resolve(OleDbSession& session, std::string_view name);

  const std::string& name() const { return name_; }
  // "schema"."table"
  const std::string& sql_name() const { return sql_name_; }
  const std::vector<Column>& columns() const { return columns_; }
  // The index of column `name` (exact spelling first, else the one match in
  // any case); -1 when none, -2 when ambiguous.
  int FindColumn(std::string_view name) const;

 private:
  uint32_t oid_ = 0;
  std::string schema_;
  std::string name_;
  std::string sql_name_;
  std::vector<Column> columns_;
};

// The base tables visible on the session's search path and their columns,
// as the catalogue spells them, each column with its type number (0 for a
// type that does not travel).
[[nodiscard]] Status ReadOleDbCatalogue(OleDbSession& session, std::vector<CatalogueTable>* tables);

}  // namespace kestrum
