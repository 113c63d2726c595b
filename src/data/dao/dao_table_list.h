#pragma once

#include "data/table_list.h"

namespace kestrum {

// The table list of a database of type 1: the tables of its main schema
// and their fields (CDaoConnection::ReadCatalogue).
class CDaoTableList final : public CTableList {};

}  // namespace kestrum
