#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/oledb/init_string.h"
#include "platform/status.h"

namespace kestrum {

// What the data-link dialog shows and edits: the items of a type-2
// initialization string. Empty fields are left to the client library's
// environment and ~/.pgpass. The password is never part of the string the
// dialog hands back; it travels separately, for a masked field.
struct OleDbDataLink {
  std::string provider = "PostgreSQL";
  std::string server;    // host name, address or socket directory
  std::string port;
  std::string database;
  std::string user;
  std::string password;
  std::string connect_timeout;  // seconds
  std::string ssl_mode;

  bool operator==(const OleDbDataLink&) const = default;
};

// The fields of initialization string `text`; its password item, if any,
// goes to the password field. Refused as OleDbInitString::Parse refuses.
[[nodiscard]] Result<OleDbDataLink> DataLinkFromString(std::string_view text);
// `link` as the initialization string a link stores, without the password;
// refused when the provider is not PostgreSQL, a number field is no number,
// or the string would pass 254 characters.
[[nodiscard]] Result<std::string> DataLinkToString(const OleDbDataLink& link);
// `link` as parsed items, the password included when it is set.
[[nodiscard]] Result<OleDbInitString> DataLinkItems(const OleDbDataLink& link);
// Connects to `link` and disconnects: the test-connection call. The reason
// on failure names the data source without its password.
[[nodiscard]] Status TestDataLink(const OleDbDataLink& link);

// The dialog: edits *link in place, answers false when the user cancelled.
using DataLinkPrompt = std::function<bool(OleDbDataLink* link)>;

}  // namespace kestrum
