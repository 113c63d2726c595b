/*
 * Forwards data-link parsing, composing and testing to the OLE DB functions, adding only a
 * shortcut for blank text.
 */
#include "data/backends/data_link_access.h"

namespace kestrum {

Result<DataLink> ParseDataLink(std::string_view text) {
  // Text of only spaces and tabs, or none, never reaches the parser.
  if (text.find_first_not_of(" \t") == std::string_view::npos) return DataLink{};
  return DataLinkFromString(text);
}

Result<std::string> ComposeDataLink(const DataLink& link) { return DataLinkToString(link); }

Status TestDataLinkConnection(const DataLink& link) { return TestDataLink(link); }

}  // namespace kestrum
