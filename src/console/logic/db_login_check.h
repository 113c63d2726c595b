#pragma once

#include "console/logic/db_link_model.h"
#include "platform/status.h"

namespace kestrum::console {

// The widths of a job's database login fields, in bytes with the closing
// zero byte.
inline constexpr size_t kDataSourceWidth = 255;
inline constexpr size_t kUserNameWidth = 30;
inline constexpr size_t kPasswordWidth = 30;

// Which field of the login a refusal is about.
enum class DbLoginField { kNone, kDataSource, kUserName, kPassword, kDatabaseId };

// A refusal of a login: the field to put the focus on and the message.
struct DbLoginProblem {
  DbLoginField field = DbLoginField::kNone;
  std::string message;
};

// Checks what the "DB Login" page would store: texts that fit their fields whole (a cut data source names another database)
// and a database id of two digits or none yet. Answers the first problem,
// or one with field kNone when the login may be stored.
DbLoginProblem CheckDbLogin(const DbLogin& login);

}  // namespace kestrum::console
