/*
 * Implements the test counter and the tables that expose it to the COM runtime. The module finds
 * the class through kClasses, while kTestCounterTypeInfo joins the interface to kMembers, which
 * dispatch uses to turn an id or a name into a method call.
 */
#include "test_counter.h"

#include <cstring>

#include "platform/com/com_object.h"
#include "platform/com/error_info.h"

namespace kestrum::test {

std::atomic<int> TestCounter::living{0};

const TypeLibrary kTestLibrary{LIBID_TestLib, "KestrumTest", 1, 0};

namespace {

using I = ITestCounter;
// The numbers are the dispatch ids that the tests pass to Invoke. Argument types are not listed,
// since they follow from each method pointer's signature.
const DispatchMember kMembers[] = {
    DispProperty<&I::get_Count, &I::put_Count>(1, "Count"),
    DispProperty<&I::get_Name, &I::put_Name>(2, "Name"),
    DispReadOnlyProperty<&I::get_Step>(3, "Step"),
    DispMethod<&I::Add>(4, "Add"),
    DispMethod<&I::Fail>(5, "Fail"),
    DispMethod<&I::Maybe>(6, "Maybe"),
    DispMethod<&I::Fill>(7, "Fill"),
};

const ClassEntry kClasses[] = {
    {&CLSID_testCounter, "testCounter", &CreateComInstance<TestCounter>},
};

ComModule module("KestrumTest", kTestLibrary, kClasses);

}  // namespace

const TypeInfo kTestCounterTypeInfo{"ITestCounter", &IID_ITestCounter, &kTestLibrary, kMembers};

ComModule& TestModule() { return module; }

HRESULT TestCounter::get_Count(int32_t* value) {
  *value = count_;
  return S_OK;
}

HRESULT TestCounter::put_Count(int32_t value) {
  count_ = value;
  return S_OK;
}

HRESULT TestCounter::get_Step(int16_t* value) {
  *value = 7;
  return S_OK;
}

HRESULT TestCounter::Add(int16_t a, int32_t b, int32_t* sum) {
  *sum = a + b;
  return S_OK;
}

HRESULT TestCounter::Fail(BSTR why) {
  return ReportError(IID_ITestCounter, u"KestrumTest.testCounter.1", Utf8FromBstr(why), E_ABORT);
}

HRESULT TestCounter::Fill(uint8_t* buffer) {
  // Four bytes: three letters and the terminating zero. The caller's buffer must have room for
  // them.
  std::memcpy(buffer, "abc", 4);
  return S_OK;
}

}  // namespace kestrum::test
