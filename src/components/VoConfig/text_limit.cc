/*
 * Compares a text's size in bytes, not letters, with its field and words the refusal.
 */
#include "components/VoConfig/text_limit.h"

namespace kestrum {

std::string TextLimitProblem(std::string_view what, std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return "";
  std::string message = std::string(what) + " is too long: it takes " + std::to_string(text.size()) +
                        " bytes, and at most " + std::to_string(maxBytes) + " fit.";
  bool wide = false;
  // With a limit of 29, 28 plain letters and one "é" make 30 bytes, which the hint explains.
  for (unsigned char c : text) wide = wide || c >= 0x80;
  if (wide) message += " Letters outside A to Z take two to four bytes each.";
  return message + " Please shorten it.";
}

}  // namespace kestrum
