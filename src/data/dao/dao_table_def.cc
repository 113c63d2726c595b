/*
 * Reads SQLite's own schema to give table definitions whose fields carry DAO type numbers.
 * ListTableDefs collects the ordinary tables of the main schema, ReadTableDef turns the columns of
 * one exactly spelled table into fields, and ResolveTableDef joins the two: it looks a loosely
 * spelled name up in the list and reads the definition under the spelling found there. The type
 * number comes from the declared type text alone, without a look at stored values. Nothing is
 * cached, so a second call queries the database again.
 */
#include "data/dao/dao_table_def.h"

#include "data/dao/dao_database.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

bool Contains(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

}  // namespace

// Takes the first part found anywhere in the upper-cased text, so a longer part must stand above a
// shorter one it contains. "VARCHAR(20)" holds none of the parts before CHAR and becomes kDaoText;
// with INT above SMALLINT, or FLOA above FLOAT4, those columns would end as kDaoLong and
// kDaoDouble.
int DaoTypeOf(std::string_view declared) {
  const std::string type = UpperCaseName(declared);
  // First match wins: "BIGINT" before "INT", "DATETIME" before "TIME" does not matter (both dates).
  struct Case {
    const char* part;
    int dao;
  };
  static const Case kCases[] = {
      {"BOOL", kDaoBoolean},   {"BIT", kDaoBoolean},       {"YESNO", kDaoBoolean},
      {"TINYINT", kDaoByte},   {"BYTE", kDaoByte},         {"SMALLINT", kDaoInteger},
      {"INT2", kDaoInteger},   {"BIGINT", kDaoBigInt},     {"INT8", kDaoBigInt},
      {"INT", kDaoLong},       {"COUNTER", kDaoLong},      {"MONEY", kDaoCurrency},
      {"CURRENCY", kDaoCurrency}, {"DATE", kDaoDate},      {"TIME", kDaoDate},
      {"GUID", kDaoGuid},      {"UUID", kDaoGuid},         {"CHAR", kDaoText},
      {"CLOB", kDaoMemo},      {"TEXT", kDaoMemo},         {"MEMO", kDaoMemo},
      {"BLOB", kDaoLongBinary}, {"BINARY", kDaoLongBinary}, {"OLE", kDaoLongBinary},
      {"SINGLE", kDaoSingle},  {"FLOAT4", kDaoSingle},     {"REAL", kDaoDouble},
      {"FLOA", kDaoDouble},    {"DOUB", kDaoDouble},       {"DEC", kDaoDecimal},
      {"NUMERIC", kDaoDecimal},
  };
  for (const Case& c : kCases)
    if (Contains(type, c.part)) return c.dao;
  // No declared type keeps what it is given, bytes included.
  if (type.empty()) return kDaoLongBinary;
  // A text that no case knows, such as "STRING", has NUMERIC affinity in SQLite, hence a numeric
  // type here.
  return kDaoDecimal;
}

int DaoTableDef::FindField(std::string_view fieldName) const {
  int found = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == fieldName) return static_cast<int>(i);
    // A match in another case is only remembered, the first one kept, because a later field may
    // still match exactly.
    if (found < 0 && UpperCaseName(fields[i].name) == UpperCaseName(fieldName)) found = static_cast<int>(i);
  }
  return found;
}

Result<std::vector<std::string>> ListTableDefs(CDaoDatabase& db) {
  DaoStatement st;
  // In the order the tables were made; virtual and shadow tables are no
  // tables of this kind (pragma_table_list tells them apart).
  if (Status s = st.Prepare(db, "SELECT name FROM sqlite_schema WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name IN "
                                "(SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table') "
                                "ORDER BY rowid");
      !s.ok())
    return Status::Error("the tables of the database cannot be read: " + s.message(), s.code());
  std::vector<std::string> names;
  for (;;) {
    Result<bool> row = st.Step();
    if (!row.ok()) return Status::Error("the tables of the database cannot be read: " + row.status().message());
    if (!*row) break;
    names.emplace_back(st.ColumnText(0));
  }
  return names;
}

Result<DaoTableDef> ReadTableDef(CDaoDatabase& db, const std::string& name) {
  DaoStatement st;
  // hidden: 0 an ordinary column, 1 hidden, 2 and 3 generated.
  if (Status s = st.Prepare(db, "SELECT name, type, hidden, pk FROM pragma_table_xinfo(?) ORDER BY cid"); !s.ok())
    return Status::Error("the fields of table " + name + " cannot be read: " + s.message(), s.code());
  st.BindText(1, name);
  DaoTableDef def;
  def.name = name;
  for (;;) {
    Result<bool> row = st.Step();
    if (!row.ok())
      return Status::Error("the fields of table " + name + " cannot be read: " + row.status().message());
    if (!*row) break;
    // Skipped columns leave no gap in the fields, so a field's index can differ from the column's
    // cid.
    if (st.ColumnInt(2) != 0) continue;
    const std::string_view declared = st.ColumnText(1);
    // pk is the column's place in the primary key counted from 1, so any nonzero value means
    // membership. The affinity is tested apart from the type number: "TINYINT" is kDaoByte and
    // still has INTEGER affinity.
    def.fields.push_back({std::string(st.ColumnText(0)), DaoTypeOf(declared), st.ColumnInt(3) != 0,
                          UpperCaseName(declared).find("INT") != std::string::npos});
  }
  if (def.fields.empty()) return Status::Error("the database has no table " + name);
  return def;
}

Result<DaoTableDef> ResolveTableDef(CDaoDatabase& db, std::string_view name) {
  Result<std::vector<std::string>> names = ListTableDefs(db);
  if (!names.ok()) return names.status();
  const std::string upper = UpperCaseName(name);
  std::string found;
  int matches = 0;
  for (const std::string& n : *names) {
    // An exact spelling returns even after looser matches were counted, so several matches are
    // refused only when none is exact.
    if (n == name) return ReadTableDef(db, n);
    if (UpperCaseName(n) == upper) {
      found = n;
      ++matches;
    }
  }
  if (matches == 0) return Status::Error("the database has no table " + std::string(name));
  if (matches > 1)
    return Status::Error("the database has several tables named " + std::string(name) +
                         " in different cases; rename one of them");
  return ReadTableDef(db, found);
}

}  // namespace kestrum
