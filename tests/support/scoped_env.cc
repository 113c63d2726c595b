/*
 * Saves the variable's old value and puts it back at the end, so objects for the same variable
 * must go in reverse order.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace kestrum::test {

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  setenv(name_.c_str(), value.c_str(), 1);
  tzset();
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
  tzset();
}

}  // namespace kestrum::test
