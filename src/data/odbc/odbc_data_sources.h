#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum {

// One data source unixODBC knows of: its name and its driver's description.
struct OdbcDataSource {
  std::string name;
  std::string description;
};

// The user and system data sources of unixODBC (odbc.ini), in its order;
// fails with the driver manager's reason when it cannot be asked.
[[nodiscard]] Result<std::vector<OdbcDataSource>> ListOdbcDataSources();

}  // namespace kestrum
