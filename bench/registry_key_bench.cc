// How long a CRegistryKey takes for the short pieces of work it lives for:
// open and read one value, open and increment a counter.
//   registry_key_bench [iterations]     (uses $KESTRUM_REGISTRY, else a temporary file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry_key.h"

namespace {

template <typename F>
double MicrosPerCall(int n, F f) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  using kestrum::CRegistryKey;
  int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::string temp;
  if (std::getenv("KESTRUM_REGISTRY") == nullptr) {
    char dir[] = "/tmp/kestrum-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    temp = std::string(dir) + "/registry.db";
    setenv("KESTRUM_REGISTRY", temp.c_str(), 1);
  }
  const char* key = "SOFTWARE\\Vornak\\Kestrum\\Job1001";
  CRegistryKey("LastSuccDate", key).WriteString("1990-01-01 01:01:01");
  double read = MicrosPerCall(n, [&] {
    char buf[32];
    CRegistryKey(nullptr, key).ReadString(buf, sizeof buf, "LastSuccDate");
  });
  double increment = MicrosPerCall(n / 10 + 1, [&] {
    int last;
    CRegistryKey("ExchangeSeq", key).IncrementInt(1, &last);
  });
  std::printf("open + read:      %8.1f us\nopen + increment: %8.1f us\n", read, increment);
  if (!temp.empty()) std::printf("store: %s\n", temp.c_str());
  return 0;
}
