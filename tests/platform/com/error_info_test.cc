/*
 * Checks the error-information slot that carries a failure's description from the failing code to
 * its caller. ReportError and SetErrorInfo fill the slot, and GetErrorInfo takes the content out
 * and leaves it empty. Every thread has a slot of its own, so a test must read on the thread that
 * reported.
 */
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com_ptr.h"

namespace kestrum {
namespace {

constexpr IID kSomeInterface = MakeGuid("{11111111-2222-3333-4444-555555555555}");

std::string Description(IErrorInfo* info) {
  BString text;
  info->GetDescription(text.Receive());
  return text.Utf8();
}

TEST(ErrorInfoTest, ReportErrorReachesTheCallerOnceAndAnswersTheCode) {
  // The code passed in is also the return value, so a failing method can report and return in one
  // statement, as TestCounter::Fail does.
  EXPECT_EQ(ReportError(kSomeInterface, u"Lib.Class.1", "550 Failed to open file.", E_ABORT),
            E_ABORT);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Receive()), S_OK);
  Guid guid;
  info->GetGUID(&guid);
  EXPECT_EQ(guid, kSomeInterface);
  BString source;
  info->GetSource(source.Receive());
  EXPECT_EQ(source.Utf8(), "Lib.Class.1");
  EXPECT_EQ(Description(info.get()), "550 Failed to open file.");

  // Taken once: the slot is empty afterwards.
  ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.Receive()), S_FALSE);
  EXPECT_EQ(again.get(), nullptr);
}

TEST(ErrorInfoTest, CreatedObjectsTravelThroughSetErrorInfo) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Receive()), S_OK);
  create->SetDescription(u"disk full");
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, info.ReceiveVoid()), S_OK);
  ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
  info.Reset();
  create.Reset();  // the slot keeps its own copy

  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.Receive()), S_OK);
  EXPECT_EQ(Description(got.get()), "disk full");

  ReportError(kSomeInterface, u"", "stale", E_FAIL);
  // Setting null discards the pending "stale" report, so the read below finds nothing.
  ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(GetErrorInfo(0, got.Receive()), S_FALSE);
}

TEST(ErrorInfoTest, EachThreadHasItsOwnSlot) {
  ReportError(kSomeInterface, u"", "main thread", E_FAIL);
  std::thread other([] {
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Receive()), S_FALSE);
    ReportError(kSomeInterface, u"", "other thread", E_FAIL);
  });
  // Joining first makes sure the other thread has already reported when this slot is read, so an
  // overwrite would show.
  other.join();
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Receive()), S_OK);
  EXPECT_EQ(Description(info.get()), "main thread");
}

}  // namespace
}  // namespace kestrum
