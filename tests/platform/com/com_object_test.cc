/*
 * Exercises how COM objects are created, counted and destroyed, with the test counter as the
 * sample class. The tests take a class object from TestModule(), make counters through it, and
 * check TestCounter::living and CanUnloadNow() against each other. Both reflect state shared by
 * the whole process, so an object leaked by one test would upset the checks of later ones. Outer
 * plays the aggregating side: identity queries and reference counts made on the inner counter's
 * interface come back to it.
 */
#include <gtest/gtest.h>

#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "test_counter.h"

namespace kestrum::test {
namespace {

ComPtr<IClassFactory> Factory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(TestModule().GetClassObject(CLSID_testCounter, IID_IClassFactory,
                                        factory.ReceiveVoid()),
            S_OK);
  return factory;
}

TEST(ComObjectTest, ClassObjectIsOnlyForTheLibrarysClasses) {
  ComPtr<IUnknown> unknown;
  // An interface id serves as the class id here: a well-formed GUID, but absent from the module's
  // class table.
  EXPECT_EQ(TestModule().GetClassObject(IID_ITestCounter, IID_IClassFactory,
                                        unknown.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(unknown.get(), nullptr);
}

TEST(ComObjectTest, InterfacesShareOneIdentityAndOthersAreRefused) {
  ComPtr<ITestCounter> counter;
  ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_ITestCounter, counter.ReceiveVoid()), S_OK);
  ComPtr<IUnknown> a, b;
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, a.ReceiveVoid()), S_OK);
  ASSERT_EQ(counter->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, b.ReceiveVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());

  // Starts as a non-null value, so the null check below proves that the refused query cleared the
  // pointer.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(counter->QueryInterface(IID_ITestOther, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
}

TEST(ComObjectTest, LastReleaseDestroysAndTheLockCountFollowsObjects) {
  ASSERT_EQ(TestModule().CanUnloadNow(), S_OK);
  // This class object stays alive for the whole test, yet CanUnloadNow() still answers S_OK below:
  // holding it does not keep the library loaded, only objects and LockServer do.
  ComPtr<IClassFactory> factory = Factory();
  ITestCounter* counter = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestCounter, reinterpret_cast<void**>(&counter)),
            S_OK);
  EXPECT_EQ(TestCounter::living, 1);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_FALSE);
  // The count goes from 1 to 2 and back to 1, so the object must survive this pair and go with the
  // next Release.
  counter->AddRef();
  counter->Release();
  EXPECT_EQ(TestCounter::living, 1);
  counter->Release();
  EXPECT_EQ(TestCounter::living, 0);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_OK);

  // A lock through the class object keeps the library too.
  factory->LockServer(1);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_OK);
}

TEST(ComObjectTest, AnInterfaceTheClassLacksDestroysTheNewObject) {
  void* object = nullptr;
  EXPECT_EQ(Factory()->CreateInstance(nullptr, IID_ITestOther, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(TestCounter::living, 0);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_OK);
}

// An outer object that aggregates a counter and hands out its interface.
class Outer final : public IUnknown {
 public:
  // Aggregation must ask for IID_IUnknown. What arrives in inner_ controls the counter's own
  // lifetime and is not counted in refs.
  HRESULT Init() { return Factory()->CreateInstance(this, IID_IUnknown, inner_.ReceiveVoid()); }
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    // Needs a successful Init() first, since inner_ is null until then.
    return inner_->QueryInterface(iid, object);
  }
  uint32_t AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, because the tests keep Outer on the stack.
  uint32_t Release() override { return --refs; }
  void DropInner() { inner_.Reset(); }
  int refs = 1;

 private:
  ComPtr<IUnknown> inner_;
};

TEST(ComObjectTest, AggregatedObjectHandsIdentityAndCountingToTheOuter) {
  Outer outer;
  ASSERT_EQ(outer.Init(), S_OK);
  ITestCounter* counter = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(outer.refs, 2);  // counted on the outer object
  IUnknown* identity = nullptr;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  // The two pointers had raised refs from 1 to 3, so both releases are needed to return to 1
  // before the inner object is dropped.
  identity->Release();
  counter->Release();
  EXPECT_EQ(outer.refs, 1);
  EXPECT_EQ(TestCounter::living, 1);
  outer.DropInner();
  EXPECT_EQ(TestCounter::living, 0);
  EXPECT_EQ(TestModule().CanUnloadNow(), S_OK);
}

TEST(ComObjectTest, AggregationNeedsIUnknown) {
  Outer outer;
  void* object = nullptr;
  EXPECT_EQ(Factory()->CreateInstance(&outer, IID_ITestCounter, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(TestCounter::living, 0);
}

}  // namespace
}  // namespace kestrum::test
