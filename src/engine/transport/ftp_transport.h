#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "components/VoSock/api/ivo_ftp_client.h"
#include "platform/com/com_ptr.h"
#include "engine/transport/cabinet_packer.h"
#include "engine/transport/transport.h"

namespace kestrum {

// The transport whose mailbox is a directory on an FTP server, reached
// through VoSock's FTP client, which it creates by class identifier. A send
// deletes the node's earlier cabinets from the mailbox, uploads the new one
// under its name followed by "_" and then renames it; a receive fetches and
// unpacks every listed cabinet with the partner's letter and leaves the
// mailbox as it was. Runs on a thread that has called CoInitialize.
class CFTPTransport final : public CTransport {
 public:
  // An FTP transport logging to `log`; it has no client until Open. A
  // download larger than `maxCabinetBytes` is stopped as it arrives.
  explicit CFTPTransport(JobLog log, uint64_t maxCabinetBytes = CCabinetPacker::kMaxCabinetBytes);
  // Releases the client, which closes its connection.
  ~CFTPTransport() override;

  // Creates the FTP client; answers 1 when it cannot be created, and
  // Connect then says why.
  int Open() override;
  // Sends QUIT and closes the control connection, when there is a client.
  void Disconnect() override;
  // Empties the file list and logs in to `address` ("host", or "host:port"
  // for a server off port 21). Throws "Unable to connect to remote mailbox "
  // (19) followed by the address and why. Answers 0.
  int Connect(const char* address, const char* userName, const char* password) override;
  // The mailbox work of a send or a receive; answers 1 when the client is
  // not connected, 0 when done, and throws on every other failure.
  int Transfer() override;

 private:
  int Send();
  int Receive();
  // Puts into *name the next listed name, from the list index on, that is a
  // partner's cabinet (IsPartnerCabinet); answers false once the listing is
  // used up.
  bool FindNextMatch(std::string* name, std::string_view suffix);
  // Changes to the mailbox directory; throws (12) when that fails.
  void EnterMailbox();
  // Lists the mailbox; throws "Unable to read remote mailbox " (13).
  void ReadMailbox();
  // Why the client's last call answered `hr`: its error information, or
  // the result's name when it left none.
  static std::string Reason(HRESULT hr);

  ComPtr<IvoFTPClient> client_;
  // Why Open could not create the client.
  std::string openFailure_;
  // Where the next name search in the listing starts.
  int listIndex_ = 0;
  uint64_t maxCabinetBytes_;
};

}  // namespace kestrum
