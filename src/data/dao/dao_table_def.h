#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kestrum {

class CDaoDatabase;

// DAO data-type numbers, carried in the column entries of a type-1
// exchange file.
enum DaoType : int {
  kDaoBoolean = 1,
  kDaoByte = 2,
  kDaoInteger = 3,
  kDaoLong = 4,
  kDaoCurrency = 5,
  kDaoSingle = 6,
  kDaoDouble = 7,
  kDaoDate = 8,
  kDaoText = 10,
  kDaoLongBinary = 11,
  kDaoMemo = 12,
  kDaoGuid = 15,
  kDaoBigInt = 16,
  kDaoDecimal = 20,
};

// The DAO type of a column declared as `declared` (SQLite's free-form type
// text), by the first rule of a table of cases that matches.
int DaoTypeOf(std::string_view declared);

// One table definition of the main schema: its name as the file spells it
// and its fields (neither hidden nor generated columns: they take no value).
struct DaoTableDef {
  struct Field {
    std::string name;
    int type = 0;  // DaoType
    // Part of the primary key, and stored with INTEGER affinity (the
    // declared type holds "INT"), as the database itself decides.
    bool primaryKey = false;
    bool integerAffinity = false;
  };
  std::string name;
  std::vector<Field> fields;

  // The index of field `name` (any case, exact spelling first), -1 when none.
  int FindField(std::string_view fieldName) const;
};

// The names of the tables of the main schema, SQLite's own left out, in the
// order the file lists them.
[[nodiscard]] Result<std::vector<std::string>> ListTableDefs(CDaoDatabase& db);
// The definition of table `name` exactly as spelled.
[[nodiscard]] Result<DaoTableDef> ReadTableDef(CDaoDatabase& db, const std::string& name);
// The definition of table `name` found without regard to case (an exact
// spelling wins; a name two tables share once upper-cased is refused).
[[nodiscard]] Result<DaoTableDef> ResolveTableDef(CDaoDatabase& db, std::string_view name);

}  // namespace kestrum
