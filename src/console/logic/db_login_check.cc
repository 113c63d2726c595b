/*
 * Checks the login's fields in a fixed order, data source, user name, password and database id,
 * and stops at the first problem. Nothing is changed or shortened here.
 */
#include "console/logic/db_login_check.h"

#include <string>

namespace kestrum::console {

namespace {

// The strict comparison keeps a byte for the closing zero: a width of 30 takes 29 bytes. A zero
// byte inside the text would end it early when read back from the field.
bool Fits(const std::string& text, size_t width) {
  return text.size() < width && text.find('\0') == std::string::npos;
}

std::string TooLong(const char* what, size_t width) {
  return std::string("Please enter ") + what + " of at most " + std::to_string(width - 1) +
         " bytes (letters outside ASCII take 2 to 4).";
}

}  // namespace

DbLoginProblem CheckDbLogin(const DbLogin& login) {
  if (!Fits(login.dataSource, kDataSourceWidth))
    return {DbLoginField::kDataSource, TooLong("a datasource name", kDataSourceWidth)};
  if (!Fits(login.userName, kUserNameWidth)) return {DbLoginField::kUserName, TooLong("a username", kUserNameWidth)};
  if (!Fits(login.password, kPasswordWidth)) return {DbLoginField::kPassword, TooLong("a password", kPasswordWidth)};
  // Empty: not set up yet (the job cannot exchange until it is).
  const std::string& id = login.databaseId;
  // "07" passes, while "7", "007" and "a7" are refused.
  const bool twoDigits = id.size() == 2 && id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9';
  if (!id.empty() && !twoDigits)
    return {DbLoginField::kDatabaseId, "Database ID must be two digit number."};
  return {};
}

}  // namespace kestrum::console
