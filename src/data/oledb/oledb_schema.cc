/*
 * Looks up tables and columns in the PostgreSQL catalogue. Resolve lists the visible tables, picks
 * one through Match, then reads that table's columns by its oid; FindColumn applies the same
 * matching to the columns already held. ReadOleDbCatalogue takes a separate path, with one query
 * that brings the tables and their columns together.
 */
#include "data/oledb/oledb_schema.h"

#include <cstdlib>

#include "data/oledb/oledb_types.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

// Base tables (partitioned ones included, their partitions not) that an
// unqualified name reaches; views and the server's own tables are not listed.
constexpr char kTables[] =
    "SELECT c.oid, n.nspname, c.relname FROM pg_catalog.pg_class c "
    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind IN ('r', 'p') AND NOT c.relispartition AND pg_catalog.pg_table_is_visible(c.oid) "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') ORDER BY c.relname, c.oid";

// A varchar(20) column yields "character varying(20)" in the third field and the type's bare
// qualified name in the fifth. Attribute numbers below 1 are the server's system columns, and a
// dropped column keeps its row in pg_attribute, so both are filtered out.
constexpr char kColumns[] =
    "SELECT a.attname, CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END, "
    "pg_catalog.format_type(a.atttypid, a.atttypmod), a.attgenerated <> '', "
    "pg_catalog.quote_ident(tn.nspname) || '.' || pg_catalog.quote_ident(t.typname) "
    "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
    "JOIN pg_catalog.pg_namespace tn ON tn.oid = t.typnamespace "
    "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

// Ordering by oid after the name keeps the rows of one table together, which ReadOleDbCatalogue
// relies on to know where a new table starts.
constexpr char kAllColumns[] =
    "SELECT c.oid, c.relname, a.attname, CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END "
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
    "WHERE c.relkind IN ('r', 'p') AND NOT c.relispartition AND pg_catalog.pg_table_is_visible(c.oid) "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') ORDER BY c.relname, c.oid, a.attnum";

// Oids are unsigned 32-bit numbers sent as text, so one above 2147483647 would not fit a signed
// int.
uint32_t Oid(const PGresult* r, int row, int col) {
  return static_cast<uint32_t>(std::strtoul(PQgetvalue(r, row, col), nullptr, 10));
}

// The index among `names` of `wanted`: the exact spelling, else the only
// one equal in any case. -1 when none, -2 when ambiguous.
int Match(const std::vector<std::string>& names, std::string_view wanted) {
  int found = -1;
  int count = 0;
  const std::string upper = UpperCaseName(wanted);
  for (size_t i = 0; i < names.size(); ++i) {
    // An exact match wins at once, even after a looser one was counted: with Orders and ORDERS,
    // "ORDERS" gives 1, while "orders" counts both and gives -2.
    if (names[i] == wanted) return static_cast<int>(i);
    if (UpperCaseName(names[i]) == upper) {
      if (count == 0) found = static_cast<int>(i);
      ++count;
    }
  }
  return count > 1 ? -2 : found;
}

}  // namespace

Result<OleDbTableInfo> OleDbTableInfo::Resolve(OleDbSession& session, std::string_view name) {
  Result<PgResult> tables = session.Run(kTables);
  if (!tables.ok()) return Status::Error("the tables cannot be listed: " + tables.status().message());
  const PGresult* r = tables->get();
  std::vector<std::string> names;
  // The names keep the order of the rows, so the index from Match also picks the row of r.
  for (int i = 0; i < PQntuples(r); ++i) names.emplace_back(PQgetvalue(r, i, 2));
  const int at = Match(names, name);
  if (at == -2)
    return Status::Error("the name " + std::string(name) +
                         " matches several tables that differ only in the case of their names; rename one");
  if (at < 0) return Status::Error("the database has no table named " + std::string(name));

  OleDbTableInfo info;
  info.oid_ = Oid(r, at, 0);
  info.schema_ = PQgetvalue(r, at, 1);
  info.name_ = names[at];
  info.sql_name_ = QuotePgName(info.schema_) + "." + QuotePgName(info.name_);
  Result<PgResult> columns = session.Run(kColumns, {OleDbParam::Text(std::to_string(info.oid_))});
  if (!columns.ok())
    return Status::Error("the columns of table " + info.name_ + " cannot be read: " + columns.status().message());
  const PGresult* c = columns->get();
  // The braces fill Column in the order its fields are declared, so the select list of kColumns
  // and the struct must change together. The server writes a true boolean as "t".
  for (int i = 0; i < PQntuples(c); ++i)
    info.columns_.push_back(
        {PQgetvalue(c, i, 0), Oid(c, i, 1), PQgetvalue(c, i, 2), PQgetvalue(c, i, 3)[0] == 't', PQgetvalue(c, i, 4)});
  if (info.columns_.empty()) return Status::Error("table " + info.name_ + " has no columns");
  return info;
}

int OleDbTableInfo::FindColumn(std::string_view name) const {
  std::vector<std::string> names;
  for (const Column& c : columns_) names.push_back(c.name);
  return Match(names, name);
}

Status ReadOleDbCatalogue(OleDbSession& session, std::vector<CatalogueTable>* tables) {
  tables->clear();
  Result<PgResult> rows = session.Run(kAllColumns);
  if (!rows.ok()) return Status::Error("the tables cannot be listed: " + rows.status().message());
  const PGresult* r = rows->get();
  uint32_t current = 0;
  for (int i = 0; i < PQntuples(r); ++i) {
    const uint32_t oid = Oid(r, i, 0);
    // The test for an empty list opens the first table whatever its oid; after that, oids 10, 10,
    // 12 open entries at the first and third rows.
    if (tables->empty() || oid != current) {
      tables->push_back({PQgetvalue(r, i, 1), {}});
      current = oid;
    }
    tables->back().columns.push_back({PQgetvalue(r, i, 2), static_cast<short>(MapPgType(Oid(r, i, 3)).db_type)});
  }
  return Status::Ok();
}

}  // namespace kestrum
