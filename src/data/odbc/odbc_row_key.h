#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum {

class COdbcDatabase;
class OdbcTableInfo;

// The columns that pick out one row of `table` for an update, as the
// catalogue spells them: its primary key, else the driver's best row
// identifier. Refused, naming the table, when the driver knows neither.
// Throws CSQLException when the driver fails.
Result<std::vector<std::string>> FindRowKey(COdbcDatabase& database, const OdbcTableInfo& table);

}  // namespace kestrum
