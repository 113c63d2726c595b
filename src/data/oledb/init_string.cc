/*
 * Turns the text of a type-2 data source into a list of items and back. Parse and FromItems both
 * refuse repeated keys and pass their items through Check before an object is made. From the
 * items, WithoutPassword writes text that can be shown or stored, and ClientParameters gives the
 * pairs for the client library, the password among them. The order of the items is kept
 * throughout, and one key table serves reading, writing and passing on.
 */
#include "data/oledb/init_string.h"

#include <cctype>

namespace kestrum {

namespace {

struct KeyEntry {
  OleDbInitString::Key key;
  const char* name;
  const char* client;  // the client library's keyword; null when not passed on
};

// One row per Key. Parse matches the names without regard to case, KeyName writes them as spelled
// here, and ClientParameters passes on only the rows with a client keyword. A Key added without a
// row would be named Provider, since EntryOf falls back to the first row.
constexpr KeyEntry kKeys[] = {
    {OleDbInitString::Key::kProvider, "Provider", nullptr},
    {OleDbInitString::Key::kDataSource, "Data Source", "host"},
    {OleDbInitString::Key::kPort, "Port", "port"},
    {OleDbInitString::Key::kInitialCatalog, "Initial Catalog", "dbname"},
    {OleDbInitString::Key::kUserId, "User ID", "user"},
    {OleDbInitString::Key::kPassword, "Password", "password"},
    {OleDbInitString::Key::kPersistSecurityInfo, "Persist Security Info", nullptr},
    {OleDbInitString::Key::kConnectTimeout, "Connect Timeout", "connect_timeout"},
    {OleDbInitString::Key::kSslMode, "SSL Mode", "sslmode"},
};

constexpr char kProviderName[] = "PostgreSQL";

// The sizes are compared first because the loop indexes b by a's length. The casts are needed as
// std::tolower is undefined for a negative char.
bool SameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const KeyEntry& EntryOf(OleDbInitString::Key key) {
  for (const KeyEntry& e : kKeys)
    if (e.key == key) return e;
  return kKeys[0];
}

// `value` as it must stand in the string to be read back as itself.
std::string QuoteValue(const std::string& value) {
  // Parse trims unquoted values, drops blanks at the ends and stops at ";", so such values need
  // quotes, as does an empty one here. Examples: a;b becomes "a;b", and say "hi" becomes "say
  // ""hi""".
  bool plain = !value.empty() && Trim(value).size() == value.size();
  for (char c : value)
    if (c == ';' || c == '"' || c == '\'' || c == '=') plain = false;
  if (plain) return value;
  std::string out = "\"";
  for (char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

const char* OleDbInitString::KeyName(Key key) { return EntryOf(key).name; }

Result<OleDbInitString> OleDbInitString::Parse(std::string_view text) {
  if (text.size() > kMaxLength)
    return Status::Error("the initialization string has " + std::to_string(text.size()) +
                         " characters; at most 254 are stored");
  std::vector<Item> items;
  size_t at = 0;
  // Counts the items that are not empty, for the message about a missing "=": in Port=1;;x the
  // empty item is taken back below, and x is reported as item 2.
  int number = 0;
  while (at < text.size()) {
    // The key runs to "=".
    size_t end = at;
    while (end < text.size() && text[end] != '=' && text[end] != ';') ++end;
    const std::string_view key = Trim(text.substr(at, end - at));
    ++number;
    if (end >= text.size() || text[end] == ';') {
      if (!key.empty())
        return Status::Error("item " + std::to_string(number) + " of the initialization string has no \"=\"");
      at = end + 1;  // an empty item, as after a closing ";"
      --number;
      continue;
    }
    // An item that starts with "=" has an empty key, which matches no row and is refused as
    // unknown.
    const KeyEntry* entry = nullptr;
    for (const KeyEntry& e : kKeys)
      if (SameAnyCase(e.name, key)) entry = &e;
    if (entry == nullptr)
      return Status::Error("the initialization string holds the unknown key \"" + std::string(key) +
                           "\"; known keys are Provider, Data Source, Port, Initial Catalog, User ID, Password, "
                           "Persist Security Info, Connect Timeout and SSL Mode");
    // The value: quoted, or up to the next ";".
    size_t v = end + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
    std::string value;
    // Inside quotes a ";" is ordinary text and so is the other kind of quote; the quote itself is
    // written twice. Thus 'it''s;"x"' is read as it's;"x".
    if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
      const char quote = text[v++];
      bool closed = false;
      while (v < text.size()) {
        if (text[v] == quote) {
          if (v + 1 < text.size() && text[v + 1] == quote) {
            value += quote;
            v += 2;
            continue;
          }
          closed = true;
          ++v;
          break;
        }
        value += text[v++];
      }
      if (!closed)
        return Status::Error(std::string("the value of ") + entry->name +
                             " in the initialization string has no closing quote");
      while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v]))) ++v;
      if (v < text.size() && text[v] != ';')
        return Status::Error(std::string("the quoted value of ") + entry->name +
                             " in the initialization string is followed by more text before the next \";\"");
      // v stands on the ";" or at the end of the text; in the latter case at passes the size and
      // the loop ends.
      at = v + 1;
    } else {
      // Only ";" ends an unquoted value, so a further "=" belongs to it: Data Source=a=b gives
      // a=b. A quote after the first character is kept as it is.
      size_t stop = v;
      while (stop < text.size() && text[stop] != ';') ++stop;
      value = std::string(Trim(text.substr(v, stop - v)));
      at = stop + 1;
    }
    // Compared by Key and not by spelling, so port=1;PORT=1 is refused too, even though the values
    // agree.
    for (const Item& item : items)
      if (item.key == entry->key)
        return Status::Error(std::string("the initialization string gives ") + entry->name + " twice");
    items.push_back({entry->key, std::move(value)});
  }
  if (Status st = Check(items); !st.ok()) return st;
  OleDbInitString out;
  out.items_ = std::move(items);
  return out;
}

Result<OleDbInitString> OleDbInitString::FromItems(std::vector<Item> items) {
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (items[i].key == items[j].key)
        return Status::Error(std::string("the initialization string gives ") + KeyName(items[i].key) + " twice");
  if (Status st = Check(items); !st.ok()) return st;
  OleDbInitString out;
  out.items_ = std::move(items);
  return out;
}

// Expects items without repeated keys, which both callers have made sure of; the provider found is
// then the only one.
Status OleDbInitString::Check(const std::vector<Item>& items) {
  const Item* provider = nullptr;
  for (const Item& item : items)
    if (item.key == Key::kProvider) provider = &item;
  if (provider == nullptr)
    return Status::Error("the initialization string names no provider; database type 2 needs Provider=PostgreSQL");
  if (!SameAnyCase(provider->value, kProviderName))
    return Status::Error("the initialization string names the provider \"" + provider->value +
                         "\"; database type 2 reaches PostgreSQL only (Provider=PostgreSQL)");
  for (const Item& item : items) {
    // The client library takes C strings and would read such a value only up to the zero byte.
    if (item.value.find('\0') != std::string::npos)
      return Status::Error(std::string("the value of ") + KeyName(item.key) + " holds a zero byte");
    // An empty number passes, as ClientParameters leaves it out. Otherwise only digits are
    // accepted, so -1, 5s and a number with a blank in it are refused.
    if ((item.key == Key::kPort || item.key == Key::kConnectTimeout) && !item.value.empty()) {
      for (char c : item.value)
        if (c < '0' || c > '9')
          return Status::Error(std::string("the value of ") + KeyName(item.key) + " is no number: \"" + item.value + "\"");
    }
  }
  return Status::Ok();
}

// An absent item and an empty one look the same here; Has tells them apart.
std::string OleDbInitString::Get(Key key) const {
  for (const Item& item : items_)
    if (item.key == key) return item.value;
  return std::string();
}

bool OleDbInitString::Has(Key key) const {
  for (const Item& item : items_)
    if (item.key == key) return true;
  return false;
}

// An item already present keeps its place, a new one goes to the end, and an empty value for an
// absent key adds nothing.
void OleDbInitString::Set(Key key, std::string value) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key != key) continue;
    if (value.empty() && key != Key::kProvider)
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      items_[i].value = std::move(value);
    return;
  }
  if (!value.empty()) items_.push_back({key, std::move(value)});
}

std::string OleDbInitString::WithoutPassword() const {
  std::string out;
  for (const Item& item : items_) {
    if (item.key == Key::kPassword) continue;
    // The separator goes before an item once something has been written, so a skipped password
    // leaves no gap: Provider=PostgreSQL;Password=x;Port=5432 becomes
    // Provider=PostgreSQL;Port=5432.
    if (!out.empty()) out += ';';
    out += std::string(KeyName(item.key)) + "=" + (item.key == Key::kProvider ? item.value : QuoteValue(item.value));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> OleDbInitString::ClientParameters(
    const std::string& fallbackPassword) const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Item& item : items_) {
    const KeyEntry& e = EntryOf(item.key);
    // An empty item leaves the value to the client's environment.
    if (e.client != nullptr && !item.value.empty()) out.emplace_back(e.client, item.value);
  }
  // Asks Has and not Get: a string with an empty Password item gets no fallback, and as empty
  // items are not passed on either, the client receives no password at all.
  if (!Has(Key::kPassword) && !fallbackPassword.empty()) out.emplace_back("password", fallbackPassword);
  return out;
}

}  // namespace kestrum
