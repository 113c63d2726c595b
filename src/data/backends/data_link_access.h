#pragma once

#include <string>
#include <string_view>

#include "data/oledb/data_link.h"
#include "platform/status.h"

namespace kestrum {

// The data-link picker's data half of database type 2, for callers above the
// data layer, which reach back-ends only through this folder.
using DataLink = OleDbDataLink;

// The fields of a type-2 data source text; its password item, if any, in
// the password field. An empty text gives the fields' defaults.
[[nodiscard]] Result<DataLink> ParseDataLink(std::string_view text);
// The data source text of `link`, without its password; refused when it
// cannot be stored (254 characters at most) or an item is bad.
[[nodiscard]] Result<std::string> ComposeDataLink(const DataLink& link);
// Connects to `link` and disconnects; the reason, without the password,
// when it cannot.
[[nodiscard]] Status TestDataLinkConnection(const DataLink& link);

}  // namespace kestrum
