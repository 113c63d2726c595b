#pragma once

#include "data/table_list.h"

namespace kestrum {

// The table list of a database of type 2: the base tables on the search
// path and their columns (COleDbConnection::ReadCatalogue).
class COleDbTableList final : public CTableList {};

}  // namespace kestrum
