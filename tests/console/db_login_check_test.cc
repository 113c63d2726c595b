/*
 * Starts from a login that passes, changes one field and expects CheckDbLogin to name that field,
 * or kNone when the value still fits. Lengths are tried on both sides of each limit, and the
 * database ID must be empty or exactly two digits.
 */
#include "console/logic/db_login_check.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum::console {
namespace {

// Each field here must stay valid, or a problem reported in a test could come from a field it did
// not change.
DbLogin Good() {
  DbLogin login;
  login.dataSource = "Orders";
  login.userName = "clerk";
  login.password = "secret";
  login.databaseId = "01";
  return login;
}

// Texts that do not fit their fields are refused whole, never cut (a cut
// data source names another database); several-byte letters count by bytes.
TEST(DbLoginCheck, RefusesWhatDoesNotFitAndAcceptsWhatFitsExactly) {
  const std::string e3 = "\xE2\x82\xAC";  // a euro sign, 3 bytes
  struct Case {
    // The pointer to member lets one loop put a value into whichever field the row names.
    std::string DbLogin::*field;
    std::string value;
    DbLoginField expected;
  };
  // The longest values that fit are 254 bytes for the data source and 29 for user name and
  // password. With the euro sign, 252 + 3 = 255 bytes is refused although it is only 253
  // characters. The password with a zero byte needs its length of 5 spelled out, since the string
  // would otherwise end at "pa" and fit.
  const Case cases[] = {
      {&DbLogin::dataSource, std::string(254, 'd'), DbLoginField::kNone},
      {&DbLogin::dataSource, std::string(255, 'd'), DbLoginField::kDataSource},
      {&DbLogin::dataSource, std::string(252, 'd') + e3, DbLoginField::kDataSource},
      {&DbLogin::userName, std::string(29, 'u'), DbLoginField::kNone},
      {&DbLogin::userName, std::string(30, 'u'), DbLoginField::kUserName},
      {&DbLogin::userName, std::string(27, 'u') + e3, DbLoginField::kUserName},
      {&DbLogin::password, std::string(29, 'p'), DbLoginField::kNone},
      {&DbLogin::password, std::string(30, 'p'), DbLoginField::kPassword},
      {&DbLogin::password, std::string("pa\0ss", 5), DbLoginField::kPassword},
      {&DbLogin::databaseId, "", DbLoginField::kNone},
      {&DbLogin::databaseId, "00", DbLoginField::kNone},
      {&DbLogin::databaseId, "99", DbLoginField::kNone},
      {&DbLogin::databaseId, "7", DbLoginField::kDatabaseId},
      {&DbLogin::databaseId, "1a", DbLoginField::kDatabaseId},
      {&DbLogin::databaseId, " 1", DbLoginField::kDatabaseId},
      {&DbLogin::databaseId, "123", DbLoginField::kDatabaseId},
  };
  for (const Case& c : cases) {
    DbLogin login = Good();
    login.*c.field = c.value;
    const DbLoginProblem problem = CheckDbLogin(login);
    EXPECT_EQ(problem.field, c.expected) << c.value.size() << " bytes: " << c.value;
    // A message must be present exactly when a field is named.
    EXPECT_EQ(problem.message.empty(), c.expected == DbLoginField::kNone) << problem.message;
  }
}

TEST(DbLoginCheck, MessagesSayWhatToEnter) {
  DbLogin login = Good();
  login.databaseId = "1";
  EXPECT_EQ(CheckDbLogin(login).message, "Database ID must be two digit number.");
  // Resetting matters: the bad ID "1" would otherwise still be in the login and could be reported
  // in place of the user name.
  login = Good();
  login.userName = std::string(30, 'u');
  EXPECT_EQ(CheckDbLogin(login).message, "Please enter a username of at most 29 bytes (letters outside ASCII take 2 to 4).");
}

}  // namespace
}  // namespace kestrum::console
