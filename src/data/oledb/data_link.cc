/*
 * Converts between the dialog's fields and OleDbInitString, and tries a link out. DataLinkToString
 * and TestDataLink both go through DataLinkItems, so a link meets the same checks whether it is
 * stored or tested.
 */
#include "data/oledb/data_link.h"

#include "data/oledb/oledb_session.h"

namespace kestrum {

using Key = OleDbInitString::Key;

Result<OleDbDataLink> DataLinkFromString(std::string_view text) {
  Result<OleDbInitString> init = OleDbInitString::Parse(text);
  if (!init.ok()) return init.status();
  OleDbDataLink link;
  // Get answers an empty string for an absent item. Persist Security Info has no field here, so a
  // string rebuilt from the link no longer carries it.
  link.provider = init->Get(Key::kProvider);
  link.server = init->Get(Key::kDataSource);
  link.port = init->Get(Key::kPort);
  link.database = init->Get(Key::kInitialCatalog);
  link.user = init->Get(Key::kUserId);
  link.password = init->Get(Key::kPassword);
  link.connect_timeout = init->Get(Key::kConnectTimeout);
  link.ssl_mode = init->Get(Key::kSslMode);
  return link;
}

Result<OleDbInitString> DataLinkItems(const OleDbDataLink& link) {
  // The provider goes in even when empty, so that FromItems judges it; the other fields are left
  // out when empty.
  std::vector<OleDbInitString::Item> items = {{Key::kProvider, link.provider}};
  const std::pair<Key, const std::string*> fields[] = {
      {Key::kDataSource, &link.server},       {Key::kPort, &link.port},
      {Key::kInitialCatalog, &link.database}, {Key::kUserId, &link.user},
      {Key::kPassword, &link.password},       {Key::kConnectTimeout, &link.connect_timeout},
      {Key::kSslMode, &link.ssl_mode}};
  for (const auto& [key, value] : fields)
    if (!value->empty()) items.push_back({key, *value});
  return OleDbInitString::FromItems(std::move(items));
}

Result<std::string> DataLinkToString(const OleDbDataLink& link) {
  Result<OleDbInitString> init = DataLinkItems(link);
  if (!init.ok()) return init.status();
  std::string text = init->WithoutPassword();
  // Measured on the finished text, since quoting adds characters: a"b is 3 in the field but "a""b"
  // is 6 here. The password does not count.
  if (text.size() > OleDbInitString::kMaxLength)
    return Status::Error("the initialization string would have " + std::to_string(text.size()) +
                         " characters; a link stores at most 254");
  return text;
}

Status TestDataLink(const OleDbDataLink& link) {
  Result<OleDbInitString> init = DataLinkItems(link);
  if (!init.ok()) return init.status();
  OleDbSession session;
  if (Status st = session.Open(*init, std::string()); !st.ok())
    return Status::Error("Unable to connect to " + init->WithoutPassword() + ": " + st.message());
  return Status::Ok();
}

}  // namespace kestrum
