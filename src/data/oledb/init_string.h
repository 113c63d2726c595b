#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kestrum {

// The data source text of a database link of type 2: items "key=value"
// separated by ";", keys without regard to case, values optionally quoted
// with '"' or '\'' (the quote doubled inside). Parsed into items and handed
// to the client as keyword/value pairs, so no value can add or override an
// item; a text that names the data source is always built from the items
// without the password.
class OleDbInitString final {
 public:
  // The longest data source text a link stores.
  static constexpr size_t kMaxLength = 254;

  // One known item, by its canonical key.
  enum class Key { kProvider, kDataSource, kPort, kInitialCatalog, kUserId, kPassword, kPersistSecurityInfo,
                   kConnectTimeout, kSslMode };
  struct Item {
    Key key;
    std::string value;
  };

  // Parses `text`. Refused with the reason (which never quotes a value) when
  // it is longer than 254 characters, an item has no "=", a quote is not
  // closed, a key is unknown or given twice, or the provider is missing or
  // not PostgreSQL.
  [[nodiscard]] static Result<OleDbInitString> Parse(std::string_view text);
  // Items given directly (the picker's choice), checked as Parse checks.
  [[nodiscard]] static Result<OleDbInitString> FromItems(std::vector<Item> items);

  const std::vector<Item>& items() const { return items_; }
  // The value of `key`; empty when the string has no such item.
  std::string Get(Key key) const;
  bool Has(Key key) const;
  // Sets or, with an empty value, removes `key` (the provider stays).
  void Set(Key key, std::string value);

  // The string again, every value quoted where it must be, without the
  // password item: for messages, the stored data source and the picker.
  std::string WithoutPassword() const;

  // The keyword/value pairs for the client library; the password is
  // `fallbackPassword` when the string holds none (an empty one adds none).
  std::vector<std::pair<std::string, std::string>> ClientParameters(const std::string& fallbackPassword) const;

  // The canonical spelling of `key` ("Data Source").
  static const char* KeyName(Key key);

 private:
  static Status Check(const std::vector<Item>& items);

  std::vector<Item> items_;
};

}  // namespace kestrum
