/*
 * Finds a table in the data source's catalogue from a loosely spelled name and keeps what is
 * needed to write SQL about it. Resolve matches the name against the base tables, checks that the
 * driver can express the catalogue's spelling, reads the columns and then flags the generated
 * ones. The quote string must be stored before the SQL name is built, because Quote reads it.
 * Later column lookups apply the same matching rule to the stored list, without asking the
 * database again.
 */
#include "data/odbc/odbc_table_info.h"

#include <cctype>
#include <cstdlib>

#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_statement.h"
#include "data/odbc/odbc_tables_recordset.h"

namespace kestrum {

namespace {

// Only a to z change, whatever the locale; bytes of other letters, as in UTF-8, must match
// exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool PlainIdentifier(std::string_view s) {
  // The cast matters because the character tests are undefined for negative values, which a plain
  // char above 127 may hold.
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The index among `names` of the match for `wanted`: the exact spelling,
// else the only one equal in any case. -1 when none, -2 when ambiguous.
template <typename T, typename Name>
int Match(const std::vector<T>& items, std::string_view wanted, Name name) {
  int found = -1;
  int count = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // An exact match returns at once, even after looser ones were counted: with "Orders" and
    // "ORDERS" listed, "ORDERS" gives 1, while "orders" counts both and gives -2.
    if (name(items[i]) == wanted) return static_cast<int>(i);
    if (SameNameAnyCase(name(items[i]), wanted)) {
      if (count == 0) found = static_cast<int>(i);
      ++count;
    }
  }
  return count > 1 ? -2 : found;
}

// The server's version as a number (120000 for 12.0), 0 when unknown.
int PostgresVersion(COdbcStatement& st) {
  if (!st.Prepare("SELECT current_setting('server_version_num')", COdbcStatement::kDriverDefault) || !st.Execute())
    return 0;
  const char* text = st.Fetch(true) ? st.GetValue(0) : nullptr;
  // The number is taken before Close, which frees the cache that the text points into.
  const int version = text != nullptr ? std::atoi(text) : 0;
  st.Close();
  return version;
}

// Marks the generated columns of `info` where the database tells them in
// its information schema; a database without one (SQLite, whose catalogue
// leaves them out) marks none. PostgreSQL from version 12, which has the
// catalogue column, is asked its own catalogue: its information schema's
// view of the columns takes the server 10 ms to plan and run, on every
// job's every table.
void MarkGeneratedColumns(COdbcDatabase& database, const std::string& schema, const std::string& table,
                          std::vector<OdbcTableInfo::Column>* columns) {
  // With throwing off, a failed query ends this step early and leaves the flags false instead of
  // making Resolve fail.
  COdbcStatement st;
  st.Attach(&database, false);
  // Both queries take the schema first and the table second, so the same two bindings serve
  // either.
  const char* sql = database.IsPostgres() && PostgresVersion(st) >= 120000
                        ? "SELECT a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = "
                          "a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? "
                          "AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated <> ''"
                        : "SELECT column_name FROM information_schema.columns WHERE table_schema = ? AND "
                          "table_name = ? AND is_generated = 'ALWAYS'";
  if (!st.Prepare(sql, COdbcStatement::kDriverDefault)) return;
  st.BindParameter(0, SQL_CHAR, schema.data(), static_cast<int>(schema.size()), 0, SQL_PARAM_INPUT);
  st.BindParameter(1, SQL_CHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  if (!st.Execute()) return;
  while (st.Fetch(true)) {
    const char* name = st.GetValue(0);
    if (name == nullptr) continue;
    // Compared exactly, since both spellings come from the database.
    for (OdbcTableInfo::Column& c : *columns)
      if (c.name == name) c.generated = true;
  }
  st.Close();
}

}  // namespace

bool SameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

Result<OdbcTableInfo> OdbcTableInfo::Resolve(COdbcDatabase& database, std::string_view name) {
  const std::vector<ListedTable> tables = ListBaseTables(database);
  int at = Match(tables, name, [](const ListedTable& c) -> const std::string& { return c.name; });
  if (at == -2)
    return Status::Error("the name " + std::string(name) +
                         " matches several tables that differ only in the case of their names; rename one");
  if (at < 0) return Status::Error("the database has no table named " + std::string(name));

  OdbcTableInfo info;
  info.schema_ = tables[at].schema;
  info.name_ = tables[at].name;
  info.quote_ = database.IdentifierQuote();
  // Without a quote string names go into statements bare, so "order_items" passes but "order
  // items" or "2024" is refused.
  if (info.quote_.empty() && (!PlainIdentifier(info.name_) || (!info.schema_.empty() && !PlainIdentifier(info.schema_))))
    return Status::Error("the driver cannot quote names, and the table name " + info.name_ +
                         " is not a plain name of letters, digits and underscores");
  // With a double quote as the quote string, schema public and table Orders give
  // "public"."Orders".
  info.sql_name_ = (info.schema_.empty() ? "" : info.Quote(info.schema_) + ".") + info.Quote(info.name_);
  for (ListedColumn& c : ListColumns(database, tables[at])) info.columns_.push_back({std::move(c.name), c.type});
  if (info.columns_.empty()) return Status::Error("the catalogue lists no columns for table " + info.name_);
  // Runs after the columns are read, because it only sets flags on entries already in the list.
  if (!info.schema_.empty()) MarkGeneratedColumns(database, info.schema_, info.name_, &info.columns_);
  return info;
}

int OdbcTableInfo::FindColumn(std::string_view name) const {
  int at = Match(columns_, name, [](const Column& c) -> const std::string& { return c.name; });
  // An ambiguous name (-2) is reported like a missing one.
  return at >= 0 ? at : -1;
}

std::string OdbcTableInfo::SqlColumn(std::string_view name) const {
  int at = FindColumn(name);
  // Also empty when the column exists but its name would need quotes the driver lacks.
  if (at < 0 || (quote_.empty() && !PlainIdentifier(columns_[at].name))) return std::string();
  return Quote(columns_[at].name);
}

std::string OdbcTableInfo::Quote(std::string_view identifier) const {
  if (quote_.empty()) return std::string(identifier);
  std::string out = quote_;
  for (char c : identifier) {
    out += c;
    // A one-character quote inside the name is doubled so that it doesn't end the identifier: a"b
    // becomes "a""b".
    if (quote_.size() == 1 && c == quote_[0]) out += c;
  }
  return out + quote_;
}

}  // namespace kestrum
