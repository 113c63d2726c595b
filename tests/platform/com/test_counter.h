#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/com_module.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum::test {

// A small component of the tests' own, built on the runtime as the
// component libraries are, and registered from this test program.
inline constexpr Guid LIBID_TestLib = MakeGuid("{6B1D4C20-0000-4000-8000-0000000000A0}");
inline constexpr CLSID CLSID_testCounter = MakeGuid("{6B1D4C20-0000-4000-8000-0000000000C1}");
inline constexpr IID IID_ITestCounter = MakeGuid("{6B1D4C20-0000-4000-8000-0000000000B1}");
inline constexpr IID IID_ITestOther = MakeGuid("{6B1D4C20-0000-4000-8000-0000000000B2}");

class ITestCounter : public IDispatch {
 public:
  virtual HRESULT get_Count(int32_t* value) = 0;
  virtual HRESULT put_Count(int32_t value) = 0;
  virtual HRESULT get_Name(BSTR* value) = 0;
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_Step(int16_t* value) = 0;
  // *sum := a + b.
  virtual HRESULT Add(int16_t a, int32_t b, int32_t* sum) = 0;
  // E_ABORT with `why` as error information.
  virtual HRESULT Fail(BSTR why) = 0;
  // S_FALSE.
  virtual HRESULT Maybe() = 0;
  // Copies "abc" and a zero byte into the buffer.
  virtual HRESULT Fill(uint8_t* buffer) = 0;

 protected:
  ~ITestCounter() = default;
};

extern const TypeLibrary kTestLibrary;
extern const TypeInfo kTestCounterTypeInfo;

class TestCounter : public DispatchImpl<ITestCounter, kTestCounterTypeInfo> {
 public:
  TestCounter() { ++living; }
  ~TestCounter() { --living; }
  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Count(int32_t* value) override;
  HRESULT put_Count(int32_t value) override;
  HRESULT get_Name(BSTR* value) override { return name_.Get(value); }
  HRESULT put_Name(BSTR value) override { return name_.Put(value); }
  HRESULT get_Step(int16_t* value) override;
  HRESULT Add(int16_t a, int32_t b, int32_t* sum) override;
  HRESULT Fail(BSTR why) override;
  HRESULT Maybe() override { return S_FALSE; }
  HRESULT Fill(uint8_t* buffer) override;

  // Objects alive now.
  static std::atomic<int> living;

 private:
  int32_t count_ = 0;
  TextProperty name_;
};

// The test program's module ("KestrumTest", the one class above).
ComModule& TestModule();

}  // namespace kestrum::test
