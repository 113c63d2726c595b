#pragma once

#include <string>

namespace kestrum {

// What a database connection is given to connect: the data source (an ODBC
// data source name for ODBC), the user name and the password.
class CDBLinkInfo {
 public:
  CDBLinkInfo() = default;
  CDBLinkInfo(std::string dataSource, std::string userName, std::string userPassword)
      : data_source(std::move(dataSource)), user_name(std::move(userName)), password(std::move(userPassword)) {}
  virtual ~CDBLinkInfo() = default;

  std::string data_source;
  std::string user_name;
  std::string password;
};

}  // namespace kestrum
