#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// A file name pattern of the last part of a path: `*` stands for any run of
// characters, `?` for exactly one (UTF-8) character, and `*.*` for every
// name, with or without a dot. Names are compared as they are spelled.
class NamePattern final {
 public:
  explicit NamePattern(std::string pattern) : pattern_(std::move(pattern)) {}

  // Whether `text` holds `*` or `?`.
  static bool HasWildcards(std::string_view text);

  // Whether `name` matches; "." and ".." never do.
  bool Matches(std::string_view name) const;

 private:
  std::string pattern_;
};

}  // namespace kestrum
