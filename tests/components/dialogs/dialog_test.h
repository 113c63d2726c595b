#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <memory>
#include <string>

#include "gui_support/toolkit.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "support/com_text.h"
#include "support/scoped_registry.h"

namespace kestrum::test {

// A dialog test: the component libraries registered (by scripts/test, or
// here into a store of the test's own) and the component runtime started.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new object of class `clsid` through interface `I`.
  template <class I>
  ComPtr<I> New(const CLSID& clsid, const IID& iid) {
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid()), S_OK);
    return object;
  }

  std::unique_ptr<ScopedRegistry> ownRegistry_;
};

// A numeric property's value.
template <class I, class T>
T Number(I* object, HRESULT (I::*get)(T*)) {
  T value{};
  EXPECT_EQ((object->*get)(&value), S_OK);
  return value;
}

}  // namespace kestrum::test
