#include "components/VoFile/name_pattern.h"

namespace kestrum {
namespace {

// The length of the UTF-8 character that starts at `text[at]`; a stray byte
// counts as a character of its own.
size_t CharLength(std::string_view text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (at + n > text.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  return n;
}

}  // namespace

bool NamePattern::HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool NamePattern::Matches(std::string_view name) const {
  if (name.empty() || name == "." || name == "..") return false;
  if (pattern_ == "*.*") return true;
  // Greedy matching with one point to return to after the last `*`.
  std::string_view p = pattern_;
  size_t pi = 0, ni = 0;
  size_t star = std::string_view::npos, star_name = 0;
  while (ni < name.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = ++pi;
      star_name = ni;
    } else if (pi < p.size() && p[pi] == '?') {
      ++pi;
      ni += CharLength(name, ni);
    } else if (pi < p.size() && p[pi] == name[ni]) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star;
      star_name += CharLength(name, star_name);
      ni = star_name;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace kestrum
