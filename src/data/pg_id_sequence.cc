#include "data/pg_id_sequence.h"

#include "data/id_runs.h"
#include "data/repl_columns.h"

namespace kestrum {

namespace {

// Ours, in the session's own schema: no other session sees it.
constexpr char kSequence[] = "pg_temp.kestrum_ids";

// Parameter `n` (1 to 9).
std::string Param(bool numbered, int n) {
  if (!numbered) return "?";
  std::string text = "$";
  text += static_cast<char>('0' + n);
  return text;
}

}  // namespace

std::string PgIdSequence::DropIfLeft() { return std::string("DROP SEQUENCE IF EXISTS ") + kSequence; }

std::string PgIdSequence::Drop() { return std::string("DROP SEQUENCE ") + kSequence; }

std::string PgIdSequence::Eligible(bool primaryKey, bool numbered) {
  std::string sql =
      "SELECT CASE WHEN c.relkind = 'r' AND NOT c.relhassubclass AND a.atttypid IN "
      "('pg_catalog.int4'::pg_catalog.regtype, 'pg_catalog.int8'::pg_catalog.regtype) AND "
      "pg_catalog.has_database_privilege(pg_catalog.current_database(), 'TEMPORARY')";
  if (primaryKey)
    sql += " AND EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = c.oid AND i.indisprimary)";
  return sql +
         " THEN 1 ELSE 0 END FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND "
         "NOT a.attisdropped WHERE c.oid = CAST(" + Param(numbered, 1) + " AS pg_catalog.regclass) AND a.attname = " +
         Param(numbered, 2);
}

std::string PgIdSequence::Create(size_t count) {
  // MINVALUE lies below the start: the server refuses a sequence whose
  // bounds are equal, as they would be for one row.
  return std::string("CREATE TEMPORARY SEQUENCE ") + kSequence + " AS bigint MINVALUE 0 START WITH 1 MAXVALUE " +
         std::to_string(count) + " NO CYCLE";
}

std::string PgIdSequence::Give(const std::string& table, const std::string& idColumn, bool numbered) {
  return "UPDATE " + table + " SET " + idColumn + " = CAST(" + Param(numbered, 1) + " AS bigint) + (nextval('" +
         kSequence + "') - 1) * " + std::to_string(kIdCounterStep) + " WHERE " + WithoutIdCondition(idColumn);
}

}  // namespace kestrum
