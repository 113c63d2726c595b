#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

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

// Where a table list reads the catalogue: a database connection.
class CatalogueSource {
 public:
  virtual ~CatalogueSource() = default;
  virtual bool IsConnected() const = 0;
  // The base tables of the database and their columns, in catalogue order.
  [[nodiscard]] virtual Status ReadCatalogue(std::vector<CatalogueTable>* tables) = 0;
};

}  // namespace kestrum
