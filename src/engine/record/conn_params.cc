/*
 * Stores the login fields that job settings and dial-up records put ahead of their own.
 */
#include "engine/record/conn_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

// The widths fix the layout, 30 + 30 + 255 + 60 = 375 bytes; changing one shifts whatever a
// derived record reads next.
int CConnParams::Load(CStateStream& stream) {
  stream.ReadField(userName, kUserNameWidth, "a user name");
  stream.ReadField(password, kPasswordWidth, "a password");
  stream.ReadField(address, kAddressWidth, "an address");
  stream.ReadField(domain, kDomainWidth, "a domain");
  return stream.failed() ? 1 : 0;
}

int CConnParams::Save(CStateStream& stream) const {
  stream.WriteField(userName, kUserNameWidth);
  stream.WriteField(password, kPasswordWidth);
  stream.WriteField(address, kAddressWidth);
  stream.WriteField(domain, kDomainWidth);
  return 0;
}

}  // namespace kestrum
