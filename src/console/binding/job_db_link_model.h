#pragma once

#include "console/logic/db_link_model.h"

namespace kestrum {
class CJob;
}

namespace kestrum::console {

// The database link of `job`, the working copy a "User Job Properties"
// dialog edits (not owned; it outlives this object and does not run).
class JobDbLinkModel final : public DbLinkModel {
 public:
  explicit JobDbLinkModel(CJob& job) : job_(job) {}

  DbLogin Login() const override;
  void SetLogin(const DbLogin& login) override;
  [[nodiscard]] Status TestLink() override;
  [[nodiscard]] Status ReadTables() override;
  std::vector<TableEntry> Tables() const override;
  void SetTables(const std::vector<TableEntry>& tables) override;
  int TablesVersion() const override { return version_; }
  [[nodiscard]] Result<DataLinkFields> ParseDataLink(const std::string& dataSource,
                                                     const std::string& password) const override;
  [[nodiscard]] Result<std::string> ComposeDataLink(const DataLinkFields& fields) const override;
  [[nodiscard]] Status TestDataLink(const DataLinkFields& fields) override;
  [[nodiscard]] Result<std::vector<std::string>> OdbcDataSources() override;

 private:
  // Opens the job's link: ok, or why it cannot be opened (it is then closed).
  Status Open();

  CJob& job_;
  int version_ = 0;
};

}  // namespace kestrum::console
