#pragma once

#include <string>
#include <vector>

namespace kestrum {

// A base table as a back-end read it from its database's catalogue, names
// as the catalogue spells them.
struct CatalogueTable {
  struct Column {
    std::string name;
    short type = 0;
  };
  std::string name;
  std::vector<Column> columns;
};

}  // namespace kestrum
