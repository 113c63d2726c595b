/*
 * Types 0, 1 and 2 must each give a connection and a table list, while -1 and 7 must come back as
 * a failed result whose text names the number.
 */
#include "data/backends/backend_registry.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(BackendRegistry, BuiltTypesMakeTheirObjectsOthersAreRefusedByNumber) {
  for (int type : {0, 1, 2}) {
    EXPECT_TRUE(CreateDBConnection(type).ok()) << type;
    EXPECT_TRUE(CreateTableList(type).ok()) << type;
  }
  for (int type : {-1, 7}) {
    Result<std::unique_ptr<CDBConnection>> conn = CreateDBConnection(type);
    ASSERT_FALSE(conn.ok());
    EXPECT_NE(conn.status().message().find("database type " + std::to_string(type)), std::string::npos);
    EXPECT_FALSE(CreateTableList(type).ok());
  }
  EXPECT_EQ(FindBackend(7), nullptr);
}

}  // namespace
}  // namespace kestrum
