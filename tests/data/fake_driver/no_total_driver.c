/* A minimal ODBC driver that tests load through unixODBC to meet a driver
 * that cannot tell the length of a long value: SQLGetData answers
 * SQL_NO_TOTAL for every piece but the last. "SELECT CHAR n" and
 * "SELECT BINARY n" give one row with one column of n bytes. */
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <string.h>

/* One struct serves all three kinds of handle; the fields from type on are used by statements
   only. An empty state means that there is no diagnostic to report. */
typedef struct {
  int kind; /* SQL_HANDLE_ENV, _DBC or _STMT */
  char state[6];
  char message[128];
  SQLSMALLINT type;
  char* value;
  SQLLEN length;
  SQLLEN offset;
  int rows_left;
} Handle;

static Handle* NewHandle(int kind) {
  /* The zeroed memory is a valid start: no diagnostic, no value to free, and no row to fetch
     before a statement has run. */
  Handle* h = calloc(1, sizeof(Handle));
  h->kind = kind;
  return h;
}

static SQLRETURN Fail(Handle* h, const char* state, const char* message) {
  strcpy(h->state, state);
  /* The last byte of message is never written and stays zero from calloc, so a longer text is cut
     but still ends. */
  strncpy(h->message, message, sizeof h->message - 1);
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  (void)input;
  *output = NewHandle(type);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  (void)type;
  /* Only a statement that has run owns a value; for other handles this is free(NULL), which does
     nothing. */
  if (handle) free(((Handle*)handle)->value);
  free(handle);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER length) {
  (void)env, (void)attr, (void)value, (void)length;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER length) {
  (void)dbc, (void)attr, (void)value, (void)length;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT st, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER length) {
  (void)st, (void)attr, (void)value, (void)length;
  return SQL_SUCCESS;
}

/* Any data source name, user and password connect, as none of them is looked at. */
SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT n1, SQLCHAR* user, SQLSMALLINT n2,
                             SQLCHAR* password, SQLSMALLINT n3) {
  (void)dbc, (void)dsn, (void)n1, (void)user, (void)n2, (void)password, (void)n3;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
  (void)dbc;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
  (void)type, (void)handle, (void)completion;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT info, SQLPOINTER value, SQLSMALLINT length,
                             SQLSMALLINT* out) {
  (void)dbc;
  if (info == SQL_DRIVER_ODBC_VER) {
    strncpy(value, "03.00", length);
    if (out) *out = 5;
  } else if (info == SQL_STATIC_CURSOR_ATTRIBUTES1) {
    /* Claimed so that the driver manager puts no cursor library between. */
    *(SQLUINTEGER*)value = 0xffffffffu;
  } else if (value && length >= 4) {
    /* Zeros can be read as an empty text or as the number 0, so one answer fits both kinds of
       information. */
    memset(value, 0, length);
  }
  return SQL_SUCCESS;
}

/* Takes n from the text, builds the whole value at once and makes one row ready. SQLFetch then
   releases that row and SQLGetData hands the value out in pieces. */
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT st, SQLCHAR* text, SQLINTEGER length) {
  Handle* h = st;
  char sql[64] = {0};
  h->state[0] = '\0';
  size_t n = length == SQL_NTS ? strlen((char*)text) : (size_t)length;
  /* At most 63 bytes are copied, so the zeroed buffer always keeps a closing zero for atol. */
  memcpy(sql, text, n < sizeof sql - 1 ? n : sizeof sql - 1);
  int binary = strncmp(sql, "SELECT BINARY ", 14) == 0;
  if (!binary && strncmp(sql, "SELECT CHAR ", 12) != 0) return Fail(h, "42000", "only SELECT CHAR n or SELECT BINARY n");
  h->length = atol(sql + (binary ? 14 : 12));
  h->type = binary ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
  /* A statement can run again on the same handle; the value of the run before is released here. */
  free(h->value);
  h->value = malloc(h->length + 1);
  /* The patterns repeat every 251 or 26 bytes, so a lost or doubled piece shows: a second piece of
     1024 binary bytes starts with 20, not with 0. */
  for (SQLLEN i = 0; i < h->length; ++i) h->value[i] = binary ? (char)(i % 251) : (char)('a' + i % 26);
  h->rows_left = 1;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT st, SQLSMALLINT* count) {
  (void)st;
  *count = 1;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT st, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT length,
                                 SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  Handle* h = st;
  (void)column;
  if (name && length > 1) strncpy((char*)name, "V", length);
  if (name_length) *name_length = 1;
  if (type) *type = h->type;
  /* Size 0 stands for unknown, so the caller cannot learn the length here either and has to read
     until the last piece. */
  if (size) *size = 0;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT st) {
  Handle* h = st;
  if (h->rows_left <= 0) return SQL_NO_DATA;
  --h->rows_left;
  /* Each fetched row is read from its first byte. */
  h->offset = 0;
  return SQL_SUCCESS;
}

/* Hands out the next piece and moves the offset on. For "SELECT CHAR 10" and a 5-byte buffer the
   calls give 4, 4 and 2 characters: the first two with SQL_NO_TOTAL and state 01004, the third
   with the indicator 2. A fourth call answers SQL_NO_DATA. */
SQLRETURN SQL_API SQLGetData(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN size, SQLLEN* indicator) {
  Handle* h = st;
  (void)column;
  h->state[0] = '\0';
  /* Without the test for offset > 0 a value of 0 bytes would be reported as no data instead of as
     empty. */
  if (h->offset > 0 && h->offset >= h->length) return SQL_NO_DATA;
  SQLLEN terminator = c_type == SQL_C_CHAR ? 1 : 0;
  /* Text needs one byte of the buffer for its closing zero, binary data none. */
  SQLLEN room = size - terminator;
  SQLLEN left = h->length - h->offset;
  SQLLEN n = left < room ? left : room;
  memcpy(target, h->value + h->offset, n);
  if (terminator) ((char*)target)[n] = '\0';
  h->offset += n;
  /* A piece that exactly takes the rest is the last one and gets its true length. */
  if (n < left) {
    *indicator = SQL_NO_TOTAL;
    strcpy(h->state, "01004");
    strcpy(h->message, "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  *indicator = n;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT st, SQLUSMALLINT option) {
  (void)option;
  ((Handle*)st)->rows_left = 0;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT st) { return SQLFreeStmt(st, SQL_CLOSE); }

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT st, SQLCHAR* name, SQLSMALLINT length) {
  (void)st, (void)name, (void)length;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT length, SQLSMALLINT* out) {
  Handle* h = handle;
  (void)type;
  /* A handle keeps one diagnostic at most, so a caller looping over the records ends at the
     second. */
  if (record != 1 || h == NULL || h->state[0] == '\0') return SQL_NO_DATA;
  strcpy((char*)state, h->state);
  if (native) *native = 0;
  if (message && length > 0) {
    strncpy((char*)message, h->message, length - 1);
    message[length - 1] = '\0';
  }
  /* Reports the full length even if the message was cut to fit the buffer. */
  if (out) *out = (SQLSMALLINT)strlen(h->message);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT length, SQLSMALLINT* out) {
  Handle* h = handle;
  (void)type, (void)length, (void)out;
  /* Record 0 is the header, and the number of records, 0 or 1, is the only field answered. */
  if (record == 0 && field == SQL_DIAG_NUMBER) {
    *(SQLINTEGER*)value = h && h->state[0] ? 1 : 0;
    return SQL_SUCCESS;
  }
  return SQL_NO_DATA;
}
