#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

// Reads a number typed into a dialog: optional blanks, an optional sign and
// decimal digits, optional blanks. Text that is no number reads as 0, as
// the dialogs have always taken it; a number beyond 64 bits reads as the
// nearest 64-bit value (out of every dialog's range either way).
[[nodiscard]] int64_t ReadSignedDecimal(std::string_view text);

// The refusal for a number outside `low`..`high`: "<what> must be in
// <low> - <high> range"; nothing when it lies inside.
[[nodiscard]] std::optional<std::string> RangeRefusal(std::string_view what, int64_t value, int64_t low,
                                                      int64_t high);

// The refusal for a text longer than the `maxBytes` bytes its field holds
// (UTF-8, as stored): cutting it in silence would store another value.
[[nodiscard]] std::optional<std::string> LengthRefusal(std::string_view what, std::string_view text,
                                                       size_t maxBytes);

}  // namespace kestrum
