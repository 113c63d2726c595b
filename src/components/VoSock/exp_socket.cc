/*
 * Builds the errors of the TCP layer: the errno value picks a short message that ends in its
 * number, and Reason looks up the system's own text only when asked.
 */
#include "components/VoSock/exp_socket.h"

#include <cerrno>
#include <cstdio>

#include "platform/status.h"

namespace kestrum {
namespace {

std::string MessageFor(int err) {
  const char* format = "Error Socket : %d";
  if (err == ECONNRESET) format = "Error connection reset : %d";
  else if (err == ESHUTDOWN) format = "Error connection shutdown : %d";
  else if (err == ECONNREFUSED) format = "Error connection refused : %d";
  char text[80];
  std::snprintf(text, sizeof text, format, err);
  return text;
}

}  // namespace

CExpSocket::CExpSocket(int err) : CExpComm(err, MessageFor(err)) {}

// SendData reports ETIMEDOUT too, as a CExpSocket, so the type rather than the code tells a passed
// deadline from a quiet connection.
CExpCutShort::CExpCutShort(Why why)
    : CExpComm(why == Why::kStop ? ECANCELED : ETIMEDOUT,
               why == Why::kStop ? "Stop requested" : "Deadline passed"),
      why_(why) {}

std::string CExpSocket::Reason() const { return ErrnoText(code()); }

}  // namespace kestrum
