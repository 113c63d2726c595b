/*
 * Runs one SQL statement at a time on an ODBC handle and reads its rows as text or raw bytes.
 * Prepare and ExecDirect both start from a fresh handle made by Begin; Execute runs a prepared
 * text again, and Finish sends the values held back until execution. Fetch moves on a row, and
 * GetValue loads its columns on demand into a cache that the next Fetch marks stale. The driver
 * keeps addresses of parameters and bound columns, so these must stay put while it may use them.
 * ReportError throws or, when the statement was attached not to, keeps the error in last_error_
 * and answers 0.
 */
#include "data/odbc/odbc_statement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_diagnostic.h"

namespace kestrum {

namespace {

// Long values go to the driver in pieces of this size.
constexpr SQLLEN kPutPiece = 30000;
// First piece of a value read with SQLGetData; longer values are read on.
constexpr SQLLEN kGetPiece = 500;
// The first buffer of a BindText parameter; a longer value gets a larger
// one, kept for the values after it.
constexpr size_t kHeldTextBytes = 64;

}  // namespace

COdbcStatement::~COdbcStatement() { Close(); }

void COdbcStatement::Attach(COdbcDatabase* database, bool throwOnError) {
  // Comes before database_ changes, because Close frees the handle only while the connection it
  // belongs to is there to ask.
  Close();
  database_ = database;
  throw_on_error_ = throwOnError;
  text_.clear();
  cache_.clear();
  column_types_.clear();
  column_count_ = 0;
  row_index_ = -1;
  end_ = 0;
  parameters_.clear();
  column_indicators_.clear();
  cursor_name_.clear();
}

// Takes the diagnostic from the statement if there is a handle, else from the connection, where a
// failed allocation leaves its reason. The error is stored before it is thrown, so last_error_ has
// it either way, and the 0 lets a caller return this call's answer as its own failure.
int COdbcStatement::ReportError() {
  OdbcDiagnostic d = handle_ != SQL_NULL_HSTMT ? ReadDiagnostic(SQL_HANDLE_STMT, handle_)
                     : database_ != nullptr    ? ReadDiagnostic(SQL_HANDLE_DBC, database_->Handle())
                                               : OdbcDiagnostic{};
  if (d.message.empty()) {
    d.message = database_ == nullptr || !database_->IsConnected()
                    ? "the statement has no connected database"
                    : "the ODBC driver reported a failure without a reason";
  }
  last_error_ = CSQLException(d.native_error, d.sql_state, d.message);
  if (throw_on_error_) throw last_error_;
  return 0;
}

// Expects that no handle is held, since handle_ is overwritten; Begin and Attach close the old one
// first.
int COdbcStatement::Allocate() {
  if (database_ == nullptr || !database_->IsConnected()) return ReportError();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, database_->Handle(), &handle_))) {
    // With the handle null, ReportError reads the connection's diagnostic.
    handle_ = SQL_NULL_HSTMT;
    return ReportError();
  }
  char name[32];
  std::snprintf(name, sizeof name, "VOC%d", database_->NextCursorNumber());
  cursor_name_ = name;
  SQLRETURN rc = SQLSetCursorName(handle_, reinterpret_cast<SQLCHAR*>(name), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    // Drivers without positioned statements may not name cursors at all;
    // the name serves only those statements.
    const std::string state = ReadDiagnostic(SQL_HANDLE_STMT, handle_).sql_state;
    // IM001 means a function the driver lacks, HYC00 an optional feature it does not implement.
    // Another state fails the call with the handle still held, and the next Close frees it.
    if (state != "IM001" && state != "HYC00") return ReportError();
  }
  return 1;
}

// The type indexes both tables: 0 asks for a forward-only, read-only cursor, 1 for a static one
// with SQL_CONCUR_ROWVER. A number outside 0 to 3 changes nothing and counts as success. Must run
// before the text is prepared or executed, as ODBC refuses these attributes afterwards.
int COdbcStatement::SetCursorType(int cursorType) {
  static const SQLULEN kConcurrency[] = {SQL_CONCUR_READ_ONLY, SQL_CONCUR_ROWVER, SQL_CONCUR_ROWVER,
                                         SQL_CONCUR_ROWVER};
  static const SQLULEN kCursor[] = {SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_STATIC, SQL_CURSOR_DYNAMIC,
                                    SQL_CURSOR_KEYSET_DRIVEN};
  if (cursorType < 0 || cursorType > 3) return 1;
  if (!Check(SQLSetStmtAttr(handle_, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(kConcurrency[cursorType]), 0)))
    return 0;
  return Check(SQLSetStmtAttr(handle_, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(kCursor[cursorType]), 0))
             ? 1
             : 0;
}

// Replaces the handle, and with it every parameter and column binding, so binding has to follow
// Prepare and be done again after each new Prepare.
int COdbcStatement::Begin(const std::string& text, int cursorType) {
  if (handle_ != SQL_NULL_HSTMT) Close();
  if (database_ == nullptr) return ReportError();
  text_ = text;
  column_types_.clear();
  column_count_ = 0;
  ResetRow();
  if (!Allocate()) return 0;
  if (cursorType != kDriverDefault && !SetCursorType(cursorType)) return 0;
  return 1;
}

int COdbcStatement::Prepare(const std::string& text, int cursorType) {
  if (!Begin(text, cursorType)) return 0;
  if (!Check(SQLPrepare(handle_, reinterpret_cast<SQLCHAR*>(text_.data()), static_cast<SQLINTEGER>(text_.size()))))
    return 0;
  end_ = 0;
  return 1;
}

// No parameter can be bound here, as Begin has just made the handle: the text must carry its
// values itself.
int COdbcStatement::ExecDirect(const std::string& text, int cursorType) {
  if (!Begin(text, cursorType)) return 0;
  return Finish(SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(text_.data()), static_cast<SQLINTEGER>(text_.size())));
}

// Entries are only marked unloaded, so their strings keep their storage for the next rows. The
// index starts at -1 because Fetch counts up before it reads: the first row is 0.
void COdbcStatement::ResetRow() {
  for (CacheEntry& e : cache_) e.loaded = false;
  row_index_ = -1;
  end_ = 0;
}

// Runs the prepared text with what the bound buffers hold at this moment, so a caller may change
// the values between runs without binding again. SQL_CLOSE leaves the prepared text and the
// bindings as they are, and does nothing when no cursor is open.
int COdbcStatement::Execute() {
  if (handle_ == SQL_NULL_HSTMT) return ReportError();
  // A cursor left open by an earlier run would make the driver refuse.
  SQLFreeStmt(handle_, SQL_CLOSE);
  ResetRow();
  return Finish(SQLExecute(handle_));
}

// Completes a run whose binary values were bound to be sent at execution. SQLParamData names the
// next value wanted and, once all are sent, runs the statement and answers for it. With two such
// values it is called three times: twice it gives a token for PutData, and the third code is the
// result checked below.
int COdbcStatement::Finish(SQLRETURN rc) {
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    rc = SQLParamData(handle_, &token);
    if (rc == SQL_NEED_DATA) {
      if (!PutData(static_cast<Parameter*>(token))) return 0;
    }
  }
  // A statement that changes no row is no failure.
  if (rc == SQL_NO_DATA) return 1;
  if (!Check(rc)) return 0;
  end_ = 0;
  return 1;
}

// Reads the caller's buffer now, not when it was bound, so the buffer must still exist. A value of
// 70000 bytes goes out as pieces of 30000, 30000 and 10000.
int COdbcStatement::PutData(Parameter* parameter) {
  const char* data = static_cast<const char*>(parameter->data);
  SQLLEN left = parameter->length;
  if (left == 0) {
    // An empty value is sent as zero bytes: NULL is bound otherwise.
    return Check(SQLPutData(handle_, const_cast<char*>(""), 0)) ? 1 : 0;
  }
  while (left > 0) {
    SQLLEN n = std::min(left, kPutPiece);
    if (!Check(SQLPutData(handle_, const_cast<char*>(data), n))) return 0;
    data += n;
    left -= n;
  }
  return 1;
}

int COdbcStatement::Fetch(bool cache) {
  if (handle_ == SQL_NULL_HSTMT) return ReportError();
  for (CacheEntry& e : cache_) e.loaded = false;
  ++row_index_;
  SQLRETURN rc = SQLFetch(handle_);
  if (rc == SQL_NO_DATA) {
    // Both the end and a failure answer 0; end_ tells them apart where failures do not throw.
    end_ = 1;
    return 0;
  }
  if (!Check(rc)) return 0;
  if (cache) {
    // Also grows cache_ to the number of columns, which the loop below indexes without a check.
    if (column_count_ == 0) GetColumnCount();
    // Columns are read from left to right, the one order that every driver allows for SQLGetData.
    for (int c = 0; c < column_count_; ++c) {
      if (!cache_[c].loaded && !GetData(c, &cache_[c])) return 0;
    }
  }
  return 1;
}

int COdbcStatement::GetColumnCount() {
  if (handle_ == SQL_NULL_HSTMT) return 0;
  SQLSMALLINT n = 0;
  if (!Check(SQLNumResultCols(handle_, &n))) return 0;
  column_count_ = n;
  if (static_cast<int>(cache_.size()) < n) cache_.resize(n);
  return n;
}

// A type other than -1 is kept in column_types_, so that GetData, which asks before each value it
// reads, need not have the column described again. The name is not wanted, hence its tiny buffer.
int COdbcStatement::GetColumnType(int column) {
  if (column < 0) return -1;
  if (column >= static_cast<int>(column_types_.size())) column_types_.resize(column + 1, -1);
  int& type = column_types_[column];
  if (type == -1) {
    SQLCHAR name[2];
    SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeCol(handle_, static_cast<SQLUSMALLINT>(column + 1), name, sizeof name, &nameLength,
                                  &dataType, &size, &digits, &nullable);
    if (!Check(rc)) return -1;
    type = dataType;
  }
  return type;
}

// The driver reports a name's full length even when it cuts it. A name of 300 characters overfills
// the first 256 bytes, the buffer grows to 301 for its terminating zero, and the second attempt
// gets it whole. On failure *name is left as it was.
int COdbcStatement::DescribeColumn(int column, std::string* name) {
  std::vector<SQLCHAR> buffer(256);
  SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SQLRETURN rc = SQLDescribeCol(handle_, static_cast<SQLUSMALLINT>(column + 1), buffer.data(),
                                  static_cast<SQLSMALLINT>(buffer.size()), &nameLength, &dataType, &size, &digits,
                                  &nullable);
    if (!Check(rc)) return 0;
    if (nameLength < static_cast<SQLSMALLINT>(buffer.size())) break;
    buffer.resize(static_cast<size_t>(nameLength) + 1);
  }
  name->assign(reinterpret_cast<const char*>(buffer.data()));
  return 1;
}

// Null stands for NULL, for a negative column and for a failed read alike. Repeated calls must
// come from the cache: SQLGetData on a value already read to its end answers SQL_NO_DATA, which
// GetData would take for an empty value. Bytes with a zero among them need GetLength as well, as
// the pointer alone does not tell where they end.
const char* COdbcStatement::GetValue(int column) {
  if (column < 0) return nullptr;
  if (column >= static_cast<int>(cache_.size())) cache_.resize(column + 1);
  CacheEntry& e = cache_[column];
  if (!e.loaded && !GetData(column, &e)) return nullptr;
  return e.null ? nullptr : e.value.c_str();
}

// Loads the value if it is not cached yet. An empty value gives 0; NULL and a failed read give -1.
int COdbcStatement::GetLength(int column) {
  if (column < 0) return -1;
  if (column >= static_cast<int>(cache_.size()) || !cache_[column].loaded) GetValue(column);
  if (column >= static_cast<int>(cache_.size())) return -1;
  const CacheEntry& e = cache_[column];
  return e.loaded && !e.null ? static_cast<int>(e.value.size()) : -1;
}

// Tries a buffer on the stack first, so a short value takes one driver call, and goes on in the
// loop only when that call cut the value. The entry is marked loaded on success alone, so after a
// failure the next GetValue asks the driver again.
int COdbcStatement::GetData(int column, CacheEntry* entry) {
  const bool binary = IsBinaryType(GetColumnType(column));
  const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
  // Character pieces end with a zero byte that is not part of the value.
  const SQLLEN terminator = binary ? 0 : 1;
  const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(column + 1);
  std::string& out = entry->value;
  out.clear();
  entry->null = false;
  char piece[kGetPiece];
  SQLLEN indicator = 0;
  SQLRETURN rc = SQLGetData(handle_, number, cType, piece, sizeof piece, &indicator);
  if (rc == SQL_NO_DATA) {
    // Some drivers answer an empty value this way.
    entry->loaded = true;
    return 1;
  }
  if (!SQL_SUCCEEDED(rc)) return ReportError();
  if (indicator == SQL_NULL_DATA) {
    entry->null = true;
    entry->loaded = true;
    return 1;
  }
  bool truncated = false;
  if (rc == SQL_SUCCESS_WITH_INFO) {
    OdbcDiagnostic d = ReadDiagnostic(SQL_HANDLE_STMT, handle_);
    // 01004 is the state for data cut to its buffer; any other one ends the read as a failure.
    if (d.sql_state != "01004") return ReportError();
    truncated = true;
  }
  if (!truncated) {
    // The whole value fit; a driver that cannot tell its length ends it
    // with the zero byte of character data.
    SQLLEN n = indicator >= 0 ? std::min(indicator, static_cast<SQLLEN>(sizeof piece) - terminator)
                              : (binary ? 0 : static_cast<SQLLEN>(strnlen(piece, sizeof piece)));
    out.assign(piece, static_cast<size_t>(n));
    entry->loaded = true;
    return 1;
  }
  // A cut text fills the piece but for its terminating zero, giving 499 characters; cut binary
  // data gives all 500 bytes.
  out.assign(piece, sizeof piece - terminator);
  // Read on until the driver has no more. The indicator of each call gives
  // what was left before it, or SQL_NO_TOTAL: with a known total the rest
  // comes straight into the value, otherwise in growing pieces.
  SQLLEN total = indicator >= 0 ? indicator : -1;
  for (;;) {
    const SQLLEN have = static_cast<SQLLEN>(out.size());
    // A text of 1200 characters has 499 here, so 701 are wanted and one more call ends it. With no
    // known total the steps grow with the value: 4096 after the first 499, then 4595.
    const SQLLEN want = total > have ? total - have : std::max<SQLLEN>(have, 4096);
    const SQLLEN room = want + terminator;
    out.resize(static_cast<size_t>(have + room));
    rc = SQLGetData(handle_, number, cType, out.data() + have, room, &indicator);
    if (rc == SQL_NO_DATA) {
      // The value had ended with the piece before, so the room added for this call is taken off
      // again.
      out.resize(static_cast<size_t>(have));
      break;
    }
    if (!SQL_SUCCEEDED(rc)) {
      out.clear();
      return ReportError();
    }
    // The indicator counts what was left before this call, so the total is that plus what was
    // already held: 499 + 701 = 1200.
    total = indicator >= 0 ? have + indicator : -1;
    if (rc == SQL_SUCCESS_WITH_INFO) {
      OdbcDiagnostic d = ReadDiagnostic(SQL_HANDLE_STMT, handle_);
      if (d.sql_state != "01004") {
        out.clear();
        return ReportError();
      }
      // Cut once more: the room is full but for the terminator, which the next piece overwrites.
      out.resize(static_cast<size_t>(have + room - terminator));
      continue;
    }
    const SQLLEN got = indicator >= 0 ? std::min(indicator, room - terminator)
                       : binary       ? room
                                      : static_cast<SQLLEN>(strnlen(out.data() + have, static_cast<size_t>(room)));
    out.resize(static_cast<size_t>(have + got));
    break;
  }
  entry->loaded = true;
  return 1;
}

// The driver writes to `buffer` at each later fetch, so the caller must keep it in place. The
// indicators are allocated one by one because the driver holds their addresses, which must not
// move when the vector grows.
int COdbcStatement::BindColumn(int column, int cType, void* buffer, int size) {
  if (handle_ == SQL_NULL_HSTMT || column < 0) return ReportError();
  if (column >= static_cast<int>(column_indicators_.size())) column_indicators_.resize(column + 1);
  if (!column_indicators_[column]) column_indicators_[column] = std::make_unique<SQLLEN>(0);
  return Check(SQLBindCol(handle_, static_cast<SQLUSMALLINT>(column + 1), static_cast<SQLSMALLINT>(cType), buffer,
                          size, column_indicators_[column].get()))
             ? 1
             : 0;
}

// The length the last fetch left for a bound column; -1 for NULL and for a column never bound.
long COdbcStatement::BoundLength(int column) const {
  if (column < 0 || column >= static_cast<int>(column_indicators_.size()) || !column_indicators_[column]) return -1;
  SQLLEN n = *column_indicators_[column];
  return n == SQL_NULL_DATA ? -1 : static_cast<long>(n);
}

// Notes the caller's buffer without copying it, so it must stay valid and in place until the
// statement has run. Each Parameter is allocated on its own, since the driver keeps the address of
// its indicator while the vector may grow.
int COdbcStatement::BindParameter(int index, int type, const void* buffer, int length, int decimals, int direction) {
  if (handle_ == SQL_NULL_HSTMT || index < 0) return ReportError();
  if (index >= static_cast<int>(parameters_.size())) parameters_.resize(index + 1);
  if (!parameters_[index]) parameters_[index] = std::make_unique<Parameter>();
  Parameter* p = parameters_[index].get();
  p->data = buffer;
  p->length = length;
  // An empty text marks the parameter as not held here, so SetText refuses it until BindText is
  // called again.
  p->text.clear();
  SQLSMALLINT cType = static_cast<SQLSMALLINT>(type);
  SQLSMALLINT sqlType = static_cast<SQLSMALLINT>(type);
  SQLULEN columnSize = 0;
  SQLPOINTER value = const_cast<void*>(buffer);
  SQLLEN bufferLength = 0;
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
      cType = SQL_C_CHAR;
      // An empty value still declares a size of 1, as a driver may refuse a size of zero.
      columnSize = static_cast<SQLULEN>(std::max(length, 1));
      bufferLength = length;
      p->indicator = length;
      break;
    case SQL_INTEGER: columnSize = 10; break;
    case SQL_SMALLINT: columnSize = 5; break;
    case SQL_REAL: columnSize = 7; break;
    case SQL_FLOAT:
    case SQL_DOUBLE: columnSize = 15; break;
    case SQL_BIT: columnSize = 1; break;
    case SQL_TINYINT: columnSize = 3; break;
    // SQL_INTEGER and SQL_SMALLINT are also the codes of their C types, so `type` serves for both;
    // a signed 64-bit integer has a C code of its own.
    case SQL_BIGINT: columnSize = 20; cType = SQL_C_SBIGINT; break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      // Sent at execution time; the parameter itself is the token that
      // Execute gets back to know which value the driver wants.
      cType = SQL_C_BINARY;
      columnSize = static_cast<SQLULEN>(std::max(length, 1));
      value = p;
      // The macro folds the length into a negative indicator: 5 bytes give -105.
      p->indicator = SQL_LEN_DATA_AT_EXEC(length);
      break;
    default:
      columnSize = static_cast<SQLULEN>(std::max(length, 1));
      bufferLength = length;
      p->indicator = length;
      break;
  }
  // Overrides what the switch chose, so a null binary value is sent as NULL at once and Finish is
  // never asked for its data.
  if (buffer == nullptr) {
    value = nullptr;
    p->indicator = SQL_NULL_DATA;
  }
  SQLLEN* indicator = &p->indicator;
  return Check(SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(index + 1), static_cast<SQLSMALLINT>(direction),
                                cType, sqlType, columnSize, static_cast<SQLSMALLINT>(decimals), value, bufferLength,
                                indicator))
             ? 1
             : 0;
}

// Binds a buffer owned by the parameter, so SetText can give one value after another without a
// driver call while they fit. Until the first SetText the parameter is NULL.
int COdbcStatement::BindText(int index) {
  if (handle_ == SQL_NULL_HSTMT || index < 0) return ReportError();
  if (index >= static_cast<int>(parameters_.size())) parameters_.resize(index + 1);
  if (!parameters_[index]) parameters_[index] = std::make_unique<Parameter>();
  Parameter* p = parameters_[index].get();
  p->data = nullptr;
  p->length = 0;
  p->text.assign(kHeldTextBytes, '\0');
  p->indicator = SQL_NULL_DATA;
  return BindHeldText(index, p);
}

int COdbcStatement::SetText(int index, std::optional<std::string_view> value) {
  if (index < 0 || index >= static_cast<int>(parameters_.size()) || !parameters_[index] ||
      parameters_[index]->text.empty()) {
    last_error_ = CSQLException(0, "", "parameter " + std::to_string(index + 1) + " is not bound to a text");
    if (throw_on_error_) throw last_error_;
    return 0;
  }
  Parameter* p = parameters_[index].get();
  if (!value) {
    p->indicator = SQL_NULL_DATA;
    return 1;
  }
  // The terminating zero needs a byte too: 63 characters fit the first 64 bytes, while 64 need 65
  // and get a buffer of 128, twice the old one.
  if (value->size() + 1 > p->text.size()) {
    // A new buffer, which the driver must be told of.
    p->text.assign(std::max(value->size() + 1, 2 * p->text.size()), '\0');
    if (!BindHeldText(index, p)) return 0;
  }
  std::memcpy(p->text.data(), value->data(), value->size());
  p->text[value->size()] = '\0';
  // A zero byte within would end the value early: such a value is given by
  // its length, as BindParameter gives every value.
  p->indicator = std::memchr(value->data(), 0, value->size()) == nullptr ? SQL_NTS
                                                                           : static_cast<SQLLEN>(value->size());
  return 1;
}

// Declares the size of the buffer less its terminator, 63 for the first one, instead of that of a
// value, so the binding holds for every value that fits.
int COdbcStatement::BindHeldText(int index, Parameter* parameter) {
  return Check(SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(index + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                                static_cast<SQLULEN>(parameter->text.size() - 1), 0, parameter->text.data(),
                                static_cast<SQLLEN>(parameter->text.size()), &parameter->indicator))
             ? 1
             : 0;
}

// Ends the reading of a result but keeps the prepared text and its bindings for another Execute.
void COdbcStatement::CloseCursor() {
  if (handle_ != SQL_NULL_HSTMT) SQLFreeStmt(handle_, SQL_CLOSE);
  ResetRow();
}

// Gives -1 without a handle and on failure, as well as when the driver itself answers that it
// cannot tell.
long COdbcStatement::RowCount() {
  if (handle_ == SQL_NULL_HSTMT) return -1;
  SQLLEN n = -1;
  if (!Check(SQLRowCount(handle_, &n))) return -1;
  return static_cast<long>(n);
}

// May be called again, as the handle is null after the first time. The handle goes before the
// parameters and indicators, whose addresses the driver holds until then.
void COdbcStatement::Close() {
  if (handle_ != SQL_NULL_HSTMT && database_ != nullptr && database_->IsConnected())
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  // Without a connection the driver manager freed the handle with it.
  handle_ = SQL_NULL_HSTMT;
  cache_.clear();
  column_types_.clear();
  column_count_ = 0;
  parameters_.clear();
  column_indicators_.clear();
  text_.clear();
}

}  // namespace kestrum
