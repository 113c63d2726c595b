// OwnVsftpd forks its server from a threaded test program: between the fork
// and the exec the child must not allocate, since another thread may have
// held the allocator's lock at the fork. This program counts, in memory the
// child shares with it, every operator new made by a process other than the
// test's own.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "support/own_vsftpd.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

const pid_t testPid = getpid();

std::atomic<int>* ChildAllocations() {
  static std::atomic<int>* shared = [] {
    void* p = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) std::atomic<int>(0);
  }();
  return shared;
}

void* Allocate(std::size_t n) {
  if (testPid != 0 && getpid() != testPid) {
    if (std::atomic<int>* count = ChildAllocations()) count->fetch_add(1);
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kestrum::test {
namespace {

TEST(OwnVsftpd, TheForkedChildOnlyExecs) {
  ASSERT_NE(ChildAllocations(), nullptr);
  TempDir dir;
  // vsftpd refuses a setting it does not know and ends at once: the test
  // needs the fork, not a server.
  WriteFile(dir.File("base.conf"), "listen=YES\nno_such_setting=YES\n");
  OwnVsftpd server;
  const std::string why = server.Start(dir.File("base.conf"), "");
  EXPECT_NE(why, "") << "vsftpd took a setting it does not know";
  EXPECT_EQ(ChildAllocations()->load(), 0) << "the child allocated between fork and exec";
}

}  // namespace
}  // namespace kestrum::test
