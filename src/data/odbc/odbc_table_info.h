#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kestrum {

class COdbcDatabase;

// A table of an ODBC data source as its catalogue spells it, with its
// columns, and the SQL that names them. Names from the job set and from a
// partner's file are matched against it without regard to case, and only
// the catalogue's own spelling, quoted, ever reaches a statement.
class OdbcTableInfo final {
 public:
  struct Column {
    std::string name;  // as the catalogue spells it
    int type = 0;      // the SQL data type
    bool generated = false;  // computed by the database: never written
  };

  // Finds table `name` (any case) among the data source's tables and reads
  // its columns. An exact spelling wins over others; a name that only
  // differs in case from two tables is refused. Throws CSQLException when
  // the driver fails.
  [[nodiscard]] static Result<OdbcTableInfo> Resolve(COdbcDatabase& database, std::string_view name);

  const std::string& name() const { return name_; }
  // The table's schema; empty when the driver has none.
  const std::string& schema() const { return schema_; }
  // The table as a statement names it: quoted, with its schema when it has one.
  const std::string& sql_name() const { return sql_name_; }
  const std::vector<Column>& columns() const { return columns_; }

  // The index of column `name` (any case, exact spelling first), -1 when
  // the table has none.
  int FindColumn(std::string_view name) const;
  // Column `name` quoted for a statement, or empty when the table has none.
  std::string SqlColumn(std::string_view name) const;
  // `identifier` between the driver's quotes, the quote doubled inside.
  std::string Quote(std::string_view identifier) const;

 private:
  std::string schema_;
  std::string name_;
  std::string quote_;
  std::string sql_name_;
  std::vector<Column> columns_;
};

// True when `a` and `b` are equal once ASCII letters are upper-cased.
bool SameNameAnyCase(std::string_view a, std::string_view b);

}  // namespace kestrum
