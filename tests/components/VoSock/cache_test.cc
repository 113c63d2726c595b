// voCache in file and memory mode, its argument checks (direct and
// late-bound), and voFTPShellFile's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/VoSock/api/ivo_cache.h"
#include "components/VoSock/api/ivo_ftp_shell_file.h"
#include "platform/com/com_runtime.h"
#include "platform/com/variant.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

class CacheTest : public VoSockTest {
 protected:
  void SetUp() override {
    VoSockTest::SetUp();
    HRESULT hr = CoCreateInstance(CLSID_voCache, nullptr, CLSCTX_INPROC_SERVER, IID_IvoCache,
                                  cache_.ReceiveVoid());
    ASSERT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  }
  void TearDown() override {
    // Released here because members are destroyed after TearDown, when the base fixture has
    // already undone its own set-up.
    cache_.Reset();
    VoSockTest::TearDown();
  }

  void UseFile(const std::string& path) {
    ASSERT_EQ(PutText(cache_.get(), &IvoCache::put_CacheName, path), S_OK);
  }
  HRESULT Write(const std::string& bytes, int32_t* size_out = nullptr) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // The extra byte keeps data.data() non-null for an empty string, so a size of 0 is not mixed
    // up with a null buffer. It is not counted in size, which carries the wanted count in and the
    // written count out.
    data.push_back(0);
    int32_t size = static_cast<int32_t>(bytes.size());
    HRESULT hr = cache_->Write(data.data(), &size);
    if (size_out) *size_out = size;
    return hr;
  }
  // Reads up to `size` bytes; *out gets what came.
  HRESULT Read(int32_t size, std::string* out) {
    // The '#' filler shows up in *out if the cache reports more bytes than it stored, and the
    // spare byte keeps the buffer non-empty for a size of 0.
    std::vector<uint8_t> data(static_cast<size_t>(size) + 1, '#');
    int32_t n = size;
    HRESULT hr = cache_->Read(data.data(), &n);
    out->assign(data.begin(), data.begin() + std::max(n, 0));
    return hr;
  }
  int32_t Eof() {
    int32_t eof = -1;
    EXPECT_EQ(cache_->GetEOF(&eof), S_OK);
    return eof;
  }

  ComPtr<IvoCache> cache_;
  TempDir dir_;
};

TEST_F(CacheTest, StartsInFileModeAndSupportsErrorInfo) {
  int16_t type = -1;
  EXPECT_EQ(cache_->get_Type(&type), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(GetText(cache_.get(), &IvoCache::get_CacheName), "");
  EXPECT_EQ(Eof(), 0);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(cache_->QueryInterface(IID_ISupportErrorInfo, support.ReceiveVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IvoCache), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IvoFTPClient), S_FALSE);
  const char16_t* names[] = {u"Type",   u"Open",     u"Close", u"CacheName", u"Write",
                             u"Commit", u"RollBack", u"Read",  u"GetEOF"};
  // Dispatch ids run from 1 in the order of the array: Type is 1 and GetEOF is 9. Late-bound
  // callers depend on these numbers, so names must stay in this order.
  for (DISPID expected = 1; expected <= 9; ++expected) {
    DISPID id = 0;
    EXPECT_EQ(cache_->GetIDsOfNames(&names[expected - 1], 1, &id), S_OK);
    EXPECT_EQ(id, expected);
  }
}

TEST_F(CacheTest, FileModeReadsBackWhatWasCommitted) {
  UseFile(dir_.File("cache.bin"));
  int32_t written = 0;
  ASSERT_EQ(Write("0123456789", &written), S_OK);
  EXPECT_EQ(written, 10);
  ASSERT_EQ(cache_->Commit(), S_OK);
  EXPECT_EQ(ReadFile(dir_.File("cache.bin")), "0123456789");

  std::string got;
  // Asking for 100 bytes when 10 are stored succeeds with the 10, and this short read is what sets
  // end-of-file. Open then clears the flag again.
  ASSERT_EQ(Read(100, &got), S_OK);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(Eof(), 1);
  EXPECT_EQ(cache_->Open(), S_OK);
  EXPECT_EQ(Eof(), 0);

  // Exactly what is left: no end-of-file yet; the next Read gets nothing.
  ASSERT_EQ(cache_->Commit(), S_OK);
  ASSERT_EQ(Read(10, &got), S_OK);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(Eof(), 0);
  ASSERT_EQ(Read(10, &got), S_OK);
  EXPECT_EQ(got, "");
  EXPECT_EQ(Eof(), 1);
}

// A file opened by Write gives Read no bytes, and one opened by Read takes none from Write. Both
// calls still return S_OK, so the counts are what tells; Commit in between lets the other
// direction open the file.
TEST_F(CacheTest, TheOpenFileServesOnlyTheDirectionThatOpenedIt) {
  UseFile(dir_.File("cache.bin"));
  ASSERT_EQ(Write("abc"), S_OK);
  // Starts non-empty so that the empty result below proves that the Read replaced it.
  std::string got = "x";
  EXPECT_EQ(Read(3, &got), S_OK);
  EXPECT_EQ(got, "");
  EXPECT_EQ(Eof(), 1);
  ASSERT_EQ(cache_->Commit(), S_OK);
  ASSERT_EQ(Read(1, &got), S_OK);
  int32_t written = -1;
  EXPECT_EQ(Write("zzz", &written), S_OK);
  EXPECT_EQ(written, 0);
  ASSERT_EQ(cache_->Commit(), S_OK);
  EXPECT_EQ(ReadFile(dir_.File("cache.bin")), "abc");
}

TEST_F(CacheTest, RollBackDeletesTheFile) {
  UseFile(dir_.File("cache.bin"));
  ASSERT_EQ(Write("abc"), S_OK);
  EXPECT_EQ(cache_->RollBack(), S_OK);
  EXPECT_FALSE(Exists(dir_.File("cache.bin")));
  std::string got;
  // RollBack keeps the cache name, so this Read tries to open the deleted file and the error text
  // names it.
  EXPECT_EQ(Read(3, &got), E_HANDLE);
  EXPECT_NE(TakeErrorText().find("cache.bin"), std::string::npos);

  // Before any Write: nothing to close, but a file of that name still goes.
  WriteFile(dir_.File("old.bin"), "old");
  UseFile(dir_.File("old.bin"));
  EXPECT_EQ(cache_->Commit(), S_OK);
  EXPECT_EQ(cache_->RollBack(), S_OK);
  EXPECT_FALSE(Exists(dir_.File("old.bin")));
}

TEST_F(CacheTest, FilesThatCannotBeMadeOrKeptAreFailures) {
  std::string got;
  // No name, and a folder that does not exist.
  EXPECT_EQ(Write("abc"), E_HANDLE);
  UseFile(dir_.File("missing/cache.bin"));
  EXPECT_EQ(Write("abc"), E_HANDLE);
  EXPECT_NE(TakeErrorText().find("No such file or directory"), std::string::npos);
  // A flush that fails at Commit, and a write too large for the buffer.
  UseFile("/dev/full");
  // Writes to /dev/full fail with "no space", but three bytes fit in the buffer, so the failure
  // first appears when Commit flushes them.
  ASSERT_EQ(Write("abc"), S_OK);
  EXPECT_EQ(cache_->Commit(), E_FAIL);
  EXPECT_NE(TakeErrorText().find("No space left on device"), std::string::npos);
  int32_t written = -1;
  // 1 MiB does not fit in the buffer, so the device's error reaches this Write itself, and the
  // count must come back below 1048576.
  EXPECT_EQ(Write(std::string(1 << 20, 'x'), &written), E_FAIL);
  EXPECT_LT(written, 1 << 20);
  EXPECT_EQ(cache_->Commit(), E_FAIL);  // closes it
  // A name that cannot be deleted (never RollBack with /dev/full: root may
  // delete it).
  UseFile(dir_.path());
  // The cache name is now a folder, which RollBack cannot delete; the error has to say which name
  // it was.
  EXPECT_EQ(cache_->RollBack(), E_FAIL);
  EXPECT_NE(TakeErrorText().find(dir_.path()), std::string::npos);
}

TEST_F(CacheTest, MemoryModeReadsBackWhatWasWritten) {
  ASSERT_EQ(cache_->put_Type(1), S_OK);
  std::string got;
  // With nothing written there is no memory to read from, which gives E_POINTER where file mode
  // gives E_HANDLE.
  EXPECT_EQ(Read(5, &got), E_POINTER);
  ASSERT_EQ(Write("hello"), S_OK);
  ASSERT_EQ(Write(" world"), S_OK);
  // The two writes are joined into 11 bytes. Reading 5 leaves 6, so the next request for 100 gets
  // 6, falls short and sets end-of-file.
  ASSERT_EQ(Read(5, &got), S_OK);
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(Eof(), 0);
  ASSERT_EQ(Read(100, &got), S_OK);
  EXPECT_EQ(got, " world");
  EXPECT_EQ(Eof(), 1);
  // Commit reads again from the start, RollBack drops the bytes.
  ASSERT_EQ(cache_->Commit(), S_OK);
  ASSERT_EQ(Read(100, &got), S_OK);
  EXPECT_EQ(got, "hello world");
  ASSERT_EQ(cache_->RollBack(), S_OK);
  EXPECT_EQ(Read(5, &got), E_POINTER);
  EXPECT_TRUE(ListDir(dir_.path()).empty());
}

TEST_F(CacheTest, OtherTypesDoNothing) {
  // Type 2 is accepted, but it is neither file (0) nor memory (1): calls report success and no
  // file appears.
  ASSERT_EQ(cache_->put_Type(2), S_OK);
  UseFile(dir_.File("cache.bin"));
  std::string got;
  EXPECT_EQ(Write("abc"), S_OK);
  EXPECT_EQ(Read(3, &got), S_OK);
  EXPECT_EQ(cache_->Commit(), S_OK);
  EXPECT_EQ(cache_->RollBack(), S_OK);
  EXPECT_FALSE(Exists(dir_.File("cache.bin")));
}

TEST_F(CacheTest, SizesAndBuffersAreChecked) {
  uint8_t byte = 'x';
  for (int16_t type : {0, 1}) {
    ASSERT_EQ(cache_->put_Type(type), S_OK);
    UseFile(dir_.File("checked.bin"));
    // Shared by both calls, so the refused Write must leave it at -1 for the Read check and the
    // error text to hold.
    int32_t negative = -1;
    EXPECT_EQ(cache_->Write(&byte, &negative), E_INVALIDARG);
    EXPECT_EQ(cache_->Read(&byte, &negative), E_INVALIDARG);
    EXPECT_NE(TakeErrorText().find("-1"), std::string::npos);
    int32_t one = 1;
    EXPECT_EQ(cache_->Write(nullptr, &one), E_POINTER);
    EXPECT_EQ(cache_->Read(nullptr, &one), E_POINTER);
    EXPECT_EQ(cache_->Write(&byte, nullptr), E_POINTER);
  }
}

TEST_F(CacheTest, LateBoundCallsTakeNoSizeBeyondTheBufferPassed) {
  ASSERT_EQ(cache_->put_Type(1), S_OK);
  // Calls a member through Invoke with two by-reference arguments. DISPPARAMS lists arguments last
  // to first, so the data pointer is in args[1] and the size in args[0]; there are no named
  // arguments. A VT_UI1 reference stands for a single byte, which limits the size that may be
  // asked for.
  auto call = [&](DISPID member, uint8_t* byte, int32_t* size, EXCEPINFO* info) {
    VARIANT args[2];
    args[1].vt = VT_UI1 | VT_BYREF;  // lpszData, first
    args[1].pbVal = byte;
    args[0].vt = VT_I4 | VT_BYREF;  // nSize
    args[0].plVal = size;
    DISPPARAMS params{args, nullptr, 2, 0};
    return cache_->Invoke(member, DISPATCH_METHOD, &params, nullptr, info, nullptr);
  };
  uint8_t byte = 'q';
  int32_t size = 4096;
  EXCEPINFO info;
  // Member 5 is Write. A size of 4096 for a one-byte buffer would read past it, so the call is
  // refused: Invoke returns DISP_E_EXCEPTION and the real code is in scode.
  EXPECT_EQ(call(5, &byte, &size, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_INVALIDARG);
  // The strings filled into EXCEPINFO belong to the caller.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  size = 1;
  ASSERT_EQ(call(5, &byte, &size, nullptr), S_OK);
  size = 2;
  uint8_t back = 0;
  EXCEPINFO read_info;
  // Member 8 is Read. Two bytes would overrun the one-byte target; the refused call must also
  // leave the read position alone, since the next one still gets 'q'.
  EXPECT_EQ(call(8, &back, &size, &read_info), DISP_E_EXCEPTION);
  EXPECT_EQ(read_info.scode, E_INVALIDARG);
  SysFreeString(read_info.bstrSource);
  SysFreeString(read_info.bstrDescription);
  size = 1;
  ASSERT_EQ(call(8, &back, &size, nullptr), S_OK);
  EXPECT_EQ(back, 'q');
  EXPECT_EQ(size, 1);
}

// Uses the base fixture because no cache object is needed.
TEST_F(VoSockTest, FtpShellFileHoldsSettingsAndCarriesOutNothing) {
  ComPtr<IvoFTPShellFile> settings;
  ASSERT_EQ(CoCreateInstance(CLSID_voFTPShellFile, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IvoFTPShellFile, settings.ReceiveVoid()),
            S_OK);
  // None of the expected defaults is -1, so a getter that stores nothing is noticed.
  int32_t create = -1, files_only = -1, show = -1;
  int16_t function = -1;
  EXPECT_EQ(settings->get_CreateDestDirectories(&create), S_OK);
  EXPECT_EQ(settings->get_FilesOnly(&files_only), S_OK);
  EXPECT_EQ(settings->get_ShowDialog(&show), S_OK);
  EXPECT_EQ(settings->get_Function(&function), S_OK);
  EXPECT_EQ(create, 1);
  EXPECT_EQ(files_only, 0);
  EXPECT_EQ(show, 0);
  EXPECT_EQ(function, 1);
  EXPECT_EQ(GetText(settings.get(), &IvoFTPShellFile::get_Server), "");

  TempDir dir;
  WriteFile(dir.File("a.txt"), "A");
  EXPECT_EQ(PutText(settings.get(), &IvoFTPShellFile::put_From, dir.File("a.txt")), S_OK);
  EXPECT_EQ(PutText(settings.get(), &IvoFTPShellFile::put_To, dir.File("b/")), S_OK);
  EXPECT_EQ(settings->put_Function(3), S_OK);
  // Execute reports success without copying: the folder still lists a.txt alone, and b/ is not
  // made although CreateDestDirectories is 1.
  EXPECT_EQ(settings->Execute(), S_OK);
  EXPECT_EQ(settings->Configure(), S_FALSE);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(GetText(settings.get(), &IvoFTPShellFile::get_To), dir.File("b/"));

  const char16_t* names[] = {u"CreateDestDirectories", u"FilesOnly", u"Function", u"ShowDialog",
                             u"From", u"To", u"Configure", u"Execute", u"Server", u"Username",
                             u"Password"};
  for (DISPID expected = 1; expected <= 11; ++expected) {
    DISPID id = 0;
    EXPECT_EQ(settings->GetIDsOfNames(&names[expected - 1], 1, &id), S_OK);
    EXPECT_EQ(id, expected);
  }
}

}  // namespace
}  // namespace kestrum::test
