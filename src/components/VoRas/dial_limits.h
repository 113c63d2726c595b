#pragma once

#include <cstddef>

namespace kestrum {

// The longest entry, user name and password pppd takes whole (the
// passwordfd plugin reads 255 bytes); domains are NetBIOS names. A dial
// passes the user as DOMAIN\user when both are set.
inline constexpr size_t kMaxDialUserBytes = 255;
inline constexpr size_t kMaxDialPasswordBytes = 255;
inline constexpr size_t kMaxDialDomainBytes = 15;

}  // namespace kestrum
