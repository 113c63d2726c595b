#pragma once

#include <sql.h>

#include <string>

#include "data/odbc/odbc_catalog_recordset.h"

namespace kestrum {

class COdbcDatabase;

// The columns of a table as SQLColumns lists them, one row at a time.
class COdbcColumnsRecordset final : public OdbcCatalogRecordset {
 public:
  COdbcColumnsRecordset() = default;

  // Lists the columns of `table` in `schema` (null: any), both names rather
  // than patterns, whose names match `columnPattern` (null: all). 1 when
  // done; throws a CSQLException when the driver fails.
  int Open(COdbcDatabase& database, const char* schema, const char* table, const char* columnPattern);

  std::string Catalog() const { return Text(catalog_, 0); }
  std::string Schema() const { return Text(schema_, 1); }
  std::string TableName() const { return Text(table_name_, 2); }
  std::string ColumnName() const { return Text(column_name_, 3); }
  int DataType() const { return data_type_; }
  std::string TypeName() const { return Text(type_name_, 5); }
  int ColumnSize() const { return column_size_; }
  int BufferLength() const { return buffer_length_; }
  int DecimalDigits() const { return decimal_digits_; }
  int NumPrecRadix() const { return num_prec_radix_; }
  int Nullable() const { return nullable_; }
  std::string Remarks() const { return Text(remarks_, 11); }

 private:
  char catalog_[128] = {0};
  char schema_[128] = {0};
  char table_name_[128] = {0};
  char column_name_[128] = {0};
  SQLINTEGER data_type_ = 0;
  char type_name_[128] = {0};
  SQLINTEGER column_size_ = 0;
  SQLINTEGER buffer_length_ = 0;
  SQLINTEGER decimal_digits_ = 0;
  SQLINTEGER num_prec_radix_ = 0;
  SQLINTEGER nullable_ = 0;
  char remarks_[254] = {0};
};

}  // namespace kestrum
