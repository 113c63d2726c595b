#pragma once

#include <string>
#include <utility>

namespace kestrum {

// One column of a listed table: its upper-case name and the back-end's type
// code (for ODBC the SQL data type).
class CTableColumn final {
 public:
  CTableColumn(std::string name, short type) : name_(std::move(name)), type_(type) {}

  const std::string& name() const { return name_; }
  short type() const { return type_; }

 private:
  std::string name_;
  short type_;
};

}  // namespace kestrum
