/*
 * Drives the test counter through IDispatch, as a late-bound caller would, and checks name lookup,
 * argument conversion, refusals and error reporting. The fixture creates the object in SetUp, but
 * each test calls Register() itself, because dispatch answers TYPE_E_LIBNOTREGISTERED until the
 * type library is registered. Call() turns a plain argument list into DISPPARAMS and passes it to
 * Invoke. The numeric ids used in the tests are those of the member table in test_counter.cc, so
 * the two must change together.
 */
#include "platform/com/dispatch_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "support/scoped_registry.h"
#include "test_counter.h"

namespace kestrum::test {
namespace {

class DispatchTableTest : public ::testing::Test {
 protected:
  // The factory is released on return; object_ alone keeps the counter alive through the test.
  void SetUp() override {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(TestModule().GetClassObject(CLSID_testCounter, IID_IClassFactory,
                                          factory.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, object_.ReceiveVoid()), S_OK);
  }
  void TearDown() override { UnregisterTypeLibrary(kTestLibrary); }

  void Register() { ASSERT_EQ(RegisterTypeLibrary(kTestLibrary, "/tmp/test.so"), S_OK); }

  // Calls `id` with `args` in the order of the parameter list.
  HRESULT Call(DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               EXCEPINFO* excep = nullptr, uint32_t* arg_err = nullptr) {
    // DISPPARAMS holds the arguments last first. For Add, {40, 2, out} is passed as {out, 2, 40},
    // so the parameter at position p of n sits at index n - 1 - p.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<uint32_t>(reversed.size());
    DISPID put = DISPID_PROPERTYPUT;
    // By the IDispatch convention, a property put names its new value with DISPID_PROPERTYPUT. The
    // params point at the locals `put` and `reversed`, which is enough because they are used only
    // during Invoke.
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    return object_->Invoke(id, flags, &params, result, excep, arg_err);
  }

  static VARIANT I2(int16_t v) {
    VARIANT x;
    x.vt = VT_I2;
    x.iVal = v;
    return x;
  }
  static VARIANT I4(int32_t v) {
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return x;
  }
  // Stores the pointer without copying the text, so the caller's BString must outlive the call and
  // stays its owner.
  static VARIANT Text(BSTR s) {
    VARIANT x;
    x.vt = VT_BSTR;
    x.bstrVal = s;
    return x;
  }

  // Declared before object_, so it is set up first and torn down last.
  ScopedRegistry registry_;
  ComPtr<IDispatch> object_;
};

TEST_F(DispatchTableTest, NamesMapToIdsWithoutRegardToCase) {
  Register();
  const char16_t* names[] = {u"cOuNt"};
  DISPID id = 0;
  EXPECT_EQ(object_->GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, 1);
  // One letter longer than a real name, so a match on the beginning alone would be caught.
  const char16_t* unknown[] = {u"Counts"};
  EXPECT_EQ(object_->GetIDsOfNames(unknown, 1, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(DispatchTableTest, MethodsAndPropertiesTakeTheirArgumentTypes) {
  Register();
  int32_t sum = 0;
  VARIANT out;
  // The third parameter of Add is a pointer, so it travels as a reference to `sum`, and the member
  // writes straight into the local: 40 + 2 gives 42.
  out.vt = VT_I4 | VT_BYREF;
  out.plVal = &sum;
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {I2(40), I4(2), out}), S_OK);
  EXPECT_EQ(sum, 42);
  // A 32-bit value that fits converts to a 16-bit parameter.
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {I4(-3), I2(1), out}), S_OK);
  EXPECT_EQ(sum, -2);

  BString name = BString::FromUtf8("job");
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Text(name.get())}), S_OK);
  VARIANT result;
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(Utf8FromBstr(result.bstrVal), "job");
  // The text returned by the property get belongs to the caller. It has to be freed before
  // `result` is used again for the next call.
  VariantClear(&result);

  EXPECT_EQ(Call(3, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I2);
  EXPECT_EQ(result.iVal, 7);

  uint8_t buffer[8] = {};
  VARIANT buf;
  buf.vt = VT_UI1 | VT_BYREF;
  buf.pbVal = buffer;
  EXPECT_EQ(Call(7, DISPATCH_METHOD, {buf}), S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
  // S_FALSE is an answer, not a failure: it reaches the caller.
  EXPECT_EQ(Call(6, DISPATCH_METHOD, {}), S_FALSE);
}

TEST_F(DispatchTableTest, BadCallsAreRefusedBeforeTheMemberRuns) {
  Register();
  int32_t sum = 99;
  VARIANT out;
  out.vt = VT_I4 | VT_BYREF;
  out.plVal = &sum;
  // A value no three-argument call could produce, so the check below shows that Invoke really
  // wrote the index.
  uint32_t arg_err = 77;
  BString text = BString::FromUtf8("x");
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {I2(1), Text(text.get()), out}, nullptr, nullptr, &arg_err),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 1u);  // the second parameter, as rgvarg counts
  // 70000 is above 32767, the largest value of the 16-bit first parameter, so it is refused
  // instead of being cut down.
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {I4(70000), I2(1), out}), DISP_E_OVERFLOW);
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {I2(1), out}), DISP_E_BADPARAMCOUNT);
  // Still the starting value, which shows that Add ran in none of the three refused calls above.
  EXPECT_EQ(sum, 99);
  EXPECT_EQ(Call(3, DISPATCH_PROPERTYPUT, {I2(1)}), DISP_E_MEMBERNOTFOUND);  // read-only
  EXPECT_EQ(Call(99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  // Id 4 exists, but as a method. The flags have to suit the kind of member as well as its id.
  EXPECT_EQ(Call(4, DISPATCH_PROPERTYGET, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchTableTest, AReferenceWithoutStorageIsRefusedNotFollowed) {
  Register();
  int32_t sum = 99;
  VARIANT out;
  out.vt = VT_I4 | VT_BYREF;
  out.plVal = &sum;
  // Each null reference stands for the first parameter of Add(short, long, long*)
  // or the second; the call must refuse it without reading through it.
  struct Case {
    VARTYPE vt;
    bool second;
  };
  // The cases cover a reference of the parameter's own type (short, then long) and one that would
  // need conversion (a byte for a short).
  for (const Case& c : {Case{VT_I2 | VT_BYREF, false}, Case{VT_UI1 | VT_BYREF, false},
                        Case{VT_I4 | VT_BYREF, true}}) {
    VARIANT null_ref;
    null_ref.vt = c.vt;
    if (c.vt == (VT_I2 | VT_BYREF)) null_ref.piVal = nullptr;
    else if (c.vt == (VT_I4 | VT_BYREF)) null_ref.plVal = nullptr;
    else null_ref.pbVal = nullptr;
    std::vector<VARIANT> args =
        c.second ? std::vector<VARIANT>{I2(1), null_ref, out} : std::vector<VARIANT>{null_ref, I4(1), out};
    uint32_t arg_err = 77;
    EXPECT_EQ(Call(4, DISPATCH_METHOD, args, nullptr, nullptr, &arg_err), DISP_E_TYPEMISMATCH)
        << "vt " << c.vt;
    // With three arguments stored in reverse, the first parameter has index 2 and the second has
    // index 1.
    EXPECT_EQ(arg_err, c.second ? 1u : 2u) << "vt " << c.vt;
  }
  EXPECT_EQ(sum, 99);

  VARIANT null_text;
  null_text.vt = VT_BSTR | VT_BYREF;
  null_text.pbstrVal = nullptr;
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {null_text}), DISP_E_TYPEMISMATCH);
  // A slot that holds a null text is an empty text, not a missing reference.
  BSTR empty = nullptr;
  // The reference itself is valid now; only the BSTR it leads to is null, and that is an accepted
  // text value.
  null_text.pbstrVal = &empty;
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {null_text}), S_OK);
}

TEST_F(DispatchTableTest, AFailingMemberHandsItsCodeAndTextToTheCaller) {
  Register();
  BString why = BString::FromUtf8("550 No such file");
  EXCEPINFO excep;
  // Fail returns E_ABORT after ReportError. Invoke answers DISP_E_EXCEPTION instead and moves the
  // member's own code to scode, with the reported text and source beside it.
  EXPECT_EQ(Call(5, DISPATCH_METHOD, {Text(why.get())}, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_ABORT);
  EXPECT_EQ(Utf8FromBstr(excep.bstrDescription), "550 No such file");
  EXPECT_EQ(Utf8FromBstr(excep.bstrSource), "KestrumTest.testCounter.1");
  // Invoke handed both strings over to the caller, who must free them.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
}

TEST_F(DispatchTableTest, WithoutARegisteredTypeLibraryOnlyTheInterfaceWorks) {
  const char16_t* names[] = {u"Count"};
  DISPID id = 0;
  EXPECT_EQ(object_->GetIDsOfNames(names, 1, &id), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYGET, {}), TYPE_E_LIBNOTREGISTERED);
  const TypeInfo* info = nullptr;
  EXPECT_EQ(object_->GetTypeInfo(0, &info), TYPE_E_LIBNOTREGISTERED);

  ComPtr<ITestCounter> counter;
  ASSERT_EQ(object_->QueryInterface(IID_ITestCounter, counter.ReceiveVoid()), S_OK);
  // A direct call through the interface needs no type information, so it works while the library
  // is unregistered.
  EXPECT_EQ(counter->put_Count(5), S_OK);

  Register();
  // The same object, created before registration, now answers: registration is looked up at the
  // time of the call, not fixed at creation.
  ASSERT_EQ(object_->GetTypeInfo(0, &info), S_OK);
  EXPECT_EQ(info->HelpString(), "ITestCounter Interface");
  EXPECT_EQ(MemberHelpString(*info->Find(1)), "property Count");
  EXPECT_EQ(MemberHelpString(*info->Find(4)), "method Add");
  VARIANT result;
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  // The 5 stored through the interface comes back through dispatch, so both paths reach the same
  // object.
  EXPECT_EQ(result.lVal, 5);
}

}  // namespace
}  // namespace kestrum::test
