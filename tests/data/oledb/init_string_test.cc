// The initialization string of database type 2: its items, the refusals,
// and that a password never leaves it in a text.
#include "data/oledb/init_string.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrum {
namespace {

using Key = OleDbInitString::Key;

// Gathers the parameters into a sorted map, so the tests compare them whatever order
// ClientParameters gives them in. The fallback stands for the link's own password; left empty, it
// adds no password entry.
std::map<std::string, std::string> ClientMap(const OleDbInitString& s, const std::string& fallback = "") {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : s.ClientParameters(fallback)) out[k] = v;
  return out;
}

TEST(OleDbInitString, ItemsAreReadWithoutRegardToCaseAndWithTheirQuotes) {
  struct Case {
    // The whole expected map, so an unexpected parameter fails a case just as a missing one does.
    const char* text;
    std::map<std::string, std::string> client;
  };
  // Inside quotes a separator is plain text and a doubled quote stands for one: 'it''s' gives
  // it's, and "a;b=c" stays one value. Provider and Persist Security Info are accepted but yield
  // no client parameter.
  const Case cases[] = {
      {"Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=sales;User ID=anna",
       {{"host", "db.local"}, {"port", "5433"}, {"dbname", "sales"}, {"user", "anna"}}},
      {"provider=postgresql; DATA SOURCE = /run/pg ;initial catalog=x;", {{"host", "/run/pg"}, {"dbname", "x"}}},
      {"Provider=PostgreSQL;Initial Catalog=\"a;b=c\"", {{"dbname", "a;b=c"}}},
      {"Provider=PostgreSQL;Initial Catalog='it''s'", {{"dbname", "it's"}}},
      {"Provider=PostgreSQL;Initial Catalog=\"say \"\"hi\"\"\"", {{"dbname", "say \"hi\""}}},
      {"Provider=PostgreSQL;Persist Security Info=False;Connect Timeout=5;SSL Mode=require",
       {{"connect_timeout", "5"}, {"sslmode", "require"}}},
      // An empty value leaves the item to the client's environment.
      {"Provider=PostgreSQL;User ID=;;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<OleDbInitString> s = OleDbInitString::Parse(c.text);
    ASSERT_TRUE(s.ok()) << s.status().message();
    EXPECT_EQ(ClientMap(*s), c.client);
  }
}

TEST(OleDbInitString, BadStringsAreRefusedWithAReasonThatQuotesNoValue) {
  struct Case {
    std::string text;
    // A fragment of the message, enough to tell which rule refused the text.
    const char* reason;
  };
  // The last text is 20 + 16 + 16 + 230 = 282 characters long, and would still be over the limit
  // at 266 without its password item.
  const Case cases[] = {
      {"Data Source=x", "names no provider"},
      {"Provider=SQLOLEDB;Data Source=x", "PostgreSQL only"},
      {"Provider=PostgreSQL;Pwd=secret", "unknown key \"Pwd\""},
      {"Provider=PostgreSQL;secret", "has no \"=\""},
      {"Provider=PostgreSQL;Password=\"secret", "no closing quote"},
      {"Provider=PostgreSQL;Password=\"se\"cret", "followed by more text"},
      {"Provider=PostgreSQL;Port=5432;port=5433", "Port twice"},
      {"Provider=PostgreSQL;Port=54x", "no number"},
      {"Provider=PostgreSQL;Password=secret;Initial Catalog=" + std::string(230, 'd'), "at most 254"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<OleDbInitString> s = OleDbInitString::Parse(c.text);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.status().message().find(c.reason), std::string::npos) << s.status().message();
    // An unknown key may be quoted but not its value, and an item without "=" is not quoted at
    // all, since it may be a piece of a password.
    EXPECT_EQ(s.status().message().find("secret"), std::string::npos) << s.status().message();
  }
  // The limit itself is allowed: "Provider=PostgreSQL;" is 20 characters and "Initial Catalog="
  // 16, so 218 more make exactly 254.
  EXPECT_TRUE(OleDbInitString::Parse("Provider=PostgreSQL;Initial Catalog=" + std::string(218, 'd')).ok());
}

// A password is one value whatever it holds: it can add or override no item.
TEST(OleDbInitString, APasswordHoldingSeparatorsStaysAPassword) {
  Result<OleDbInitString> s =
      OleDbInitString::Parse("Provider=PostgreSQL;Data Source=good;Password=\"pw;Data Source=evil\"");
  ASSERT_TRUE(s.ok()) << s.status().message();
  // If the semicolon inside the quotes ended the item, the rest would read as a second Data
  // Source; the host staying "good" shows that it does not.
  EXPECT_EQ(ClientMap(*s), (std::map<std::string, std::string>{{"host", "good"}, {"password", "pw;Data Source=evil"}}));
  // The link's password, given separately, is one value too.
  Result<OleDbInitString> plain = OleDbInitString::Parse("Provider=PostgreSQL;Data Source=good");
  ASSERT_TRUE(plain.ok());
  // The fallback is not parsed as an initialization string, so it needs no quotes around its
  // semicolon.
  EXPECT_EQ(ClientMap(*plain, "x;Data Source=evil"),
            (std::map<std::string, std::string>{{"host", "good"}, {"password", "x;Data Source=evil"}}));
}

TEST(OleDbInitString, TheLinksPasswordIsUsedOnlyWhenTheStringHoldsNone) {
  for (const char* text : {"Provider=PostgreSQL;Password=inner", "Provider=PostgreSQL;password=inner",
                           "Provider=PostgreSQL;PASSWORD = inner"}) {
    Result<OleDbInitString> s = OleDbInitString::Parse(text);
    ASSERT_TRUE(s.ok()) << text;
    // If the password were missing, the subscript would insert an empty string and the comparison
    // would fail.
    EXPECT_EQ(ClientMap(*s, "link")["password"], "inner") << text;
  }
  // An empty password item is still the string's own: the link's stays out.
  Result<OleDbInitString> empty = OleDbInitString::Parse("Provider=PostgreSQL;Password=");
  ASSERT_TRUE(empty.ok());
  // Counted rather than read by subscript, which would give an empty string for an absent entry
  // and an empty one alike.
  EXPECT_EQ(ClientMap(*empty, "link").count("password"), 0u);
}

TEST(OleDbInitString, EverySpellingOfThePasswordIsLeftOutOfTheTextAndTheRestReadsBack) {
  for (const char* text :
       {"Provider=PostgreSQL;Data Source=h;Password=secret;User ID=u", "Provider=PostgreSQL;password=secret;Data Source=h;User ID=u",
        "Provider=PostgreSQL;Data Source=h;User ID=u;PASSWORD = 'secret'", "Provider=PostgreSQL;Data Source=h;User ID=u;pAsSwOrD=\"sec;ret\""}) {
    SCOPED_TRACE(text);
    Result<OleDbInitString> s = OleDbInitString::Parse(text);
    ASSERT_TRUE(s.ok()) << s.status().message();
    const std::string shown = s->WithoutPassword();
    // Only the first three letters are sought, because the last text's password is "sec;ret" and a
    // search for "secret" would miss it.
    EXPECT_EQ(shown.find("sec"), std::string::npos) << shown;
    // Without its first letter the word matches both "Password" and "password".
    EXPECT_EQ(shown.find("assword"), std::string::npos) << shown;
    Result<OleDbInitString> back = OleDbInitString::Parse(shown);
    ASSERT_TRUE(back.ok()) << shown;
    EXPECT_EQ(back->Get(Key::kDataSource), "h");
    EXPECT_EQ(back->Get(Key::kUserId), "u");
  }
  // Values that need quotes are quoted so they read back as themselves.
  Result<OleDbInitString> odd = OleDbInitString::Parse("Provider=PostgreSQL;Initial Catalog=\"a;\"\"b'=\"");
  ASSERT_TRUE(odd.ok());
  Result<OleDbInitString> back = OleDbInitString::Parse(odd->WithoutPassword());
  ASSERT_TRUE(back.ok()) << odd->WithoutPassword();
  EXPECT_EQ(back->Get(Key::kInitialCatalog), "a;\"b'=");
}

}  // namespace
}  // namespace kestrum
