#pragma once

#include <string>
#include <vector>

namespace kestrum::test {

// Small file helpers for tests that work on real directories.

// Writes `bytes` to `path`, replacing it; fails the calling test on error.
void WriteFile(const std::string& path, const std::string& bytes);
// The content of `path`, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names in `dir`, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);
// Runs `argv` without a shell; answers its exit status (-1 when it could not
// run) and puts what it wrote to stdout and stderr into `output`.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace kestrum::test
