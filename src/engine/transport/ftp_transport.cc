#include "engine/transport/ftp_transport.h"

#include <algorithm>
#include <cstdint>

#include "engine/transport/ftp_address.h"
#include "engine/transport/transport_exp.h"
#include "platform/com/bstr.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"

namespace kestrum {

namespace {

// The client hands out names of at most 42 bytes and their zero byte.
constexpr size_t kListedNameSize = 43;

// Drops error information that an earlier call left on the thread, so that
// the next failure is not explained by it.
void ClearErrorInfo() { SetErrorInfo(0, nullptr); }

}  // namespace

CFTPTransport::CFTPTransport(JobLog log, uint64_t maxCabinetBytes)
    : CTransport(log), maxCabinetBytes_(maxCabinetBytes) {}

CFTPTransport::~CFTPTransport() = default;

std::string CFTPTransport::Reason(HRESULT hr) {
  std::string reason = TakeErrorText();
  if (!reason.empty()) return reason;
  return std::string("the FTP client answered ") + HresultName(hr);
}

int CFTPTransport::Open() {
  ClearErrorInfo();
  HRESULT hr = CoCreateInstance(CLSID_voFTPClient, nullptr, CLSCTX_INPROC_SERVER, IID_IvoFTPClient,
                                client_.ReceiveVoid());
  if (SUCCEEDED(hr) && client_) {
    // A server could otherwise stream until the disk is full.
    client_->put_MaxFileSize(static_cast<int32_t>(std::min<uint64_t>(maxCabinetBytes_, INT32_MAX)));
    return 0;
  }
  client_.Reset();
  openFailure_ = "the FTP client (VoSock.voFTPClient) cannot be created: " + Reason(hr);
  return 1;
}

void CFTPTransport::Disconnect() {
  if (client_) client_->Disconnect();
}

int CFTPTransport::Connect(const char* address, const char* userName, const char* password) {
  CTransport::Connect(address, userName, password);
  std::string shown = address ? address : "";
  const std::string failed = "Unable to connect to remote mailbox " + shown + ": ";
  if (!client_) {
    throw CvoTransportExp(
        failed + (openFailure_.empty() ? "the FTP client was not created" : openFailure_), 19);
  }
  FtpAddress server;
  std::string why;
  if (!ParseFtpAddress(shown, &server, &why)) throw CvoTransportExp(failed + why, 19);
  BString host = BString::FromUtf8(server.host);
  BString user = BString::FromUtf8(userName ? userName : "");
  BString secret = BString::FromUtf8(password ? password : "");
  client_->put_Address(host.get());
  client_->put_Username(user.get());
  client_->put_Password(secret.get());
  if (server.port != 0) client_->put_Port(static_cast<int16_t>(server.port));
  ClearErrorInfo();
  HRESULT hr = client_->Connect();
  if (FAILED(hr)) throw CvoTransportExp(failed + Reason(hr), 19);
  return 0;
}

int CFTPTransport::Transfer() {
  if (!client_ || client_->IsConnected() != S_OK) return 1;
  RemoveLeftovers();
  EnterMailbox();
  if (GetDirection() == kSend) return Send();
  if (GetDirection() == kReceive) return Receive();
  return 1;
}

void CFTPTransport::EnterMailbox() {
  const std::string& dir = GetRemoteDirectory();
  // CWD needs a directory; without one the cabinets would land wherever the
  // login put us.
  RequireRemoteDirectory();
  BString remote = BString::FromUtf8(dir);
  ClearErrorInfo();
  HRESULT hr = client_->ChangeDir(remote.get());
  if (FAILED(hr)) throw CvoTransportExp("Unable to reach remote mailbox " + dir + ": " + Reason(hr), 12);
}

void CFTPTransport::ReadMailbox() {
  listIndex_ = 0;
  ClearErrorInfo();
  HRESULT hr = client_->ReadCurrDir();
  if (FAILED(hr))
    throw CvoTransportExp("Unable to read remote mailbox " + GetRemoteDirectory() + ": " + Reason(hr), 13);
}

int CFTPTransport::Send() {
  ReadMailbox();
  // The node's earlier cabinets make way for the new one. One that cannot
  // be deleted is replaced by the rename, or that rename fails and says so.
  std::string name;
  while (FindNextMatch(&name, GetTag())) {
    BString remote = BString::FromUtf8(name);
    client_->DeleteFile(remote.get());
  }
  ClearErrorInfo();
  PackOrUnpack();

  const std::string finalName = GetCurrentName() + GetTag();
  const std::string tempName = finalName + "_";
  BString local = BString::FromUtf8(GetCabinetPath());
  BString temp = BString::FromUtf8(tempName);
  BString target = BString::FromUtf8(finalName);
  // A cabinet sent as text could arrive changed: without binary mode there
  // is no upload.
  HRESULT hr = client_->SetType(1);
  if (SUCCEEDED(hr)) hr = client_->WriteFile(local.get(), temp.get());
  if (FAILED(hr)) throw CvoTransportExp("Unable to write to file " + tempName + ": " + Reason(hr), 15);
  ClearErrorInfo();
  hr = client_->RenameFile(temp.get(), target.get());
  if (FAILED(hr)) throw CvoTransportExp("Unable to rename file " + tempName + ": " + Reason(hr), 16);
  return 0;
}

int CFTPTransport::Receive() {
  ClearFileList();
  // A listing that fails would look like an empty mailbox: say so instead.
  ReadMailbox();
  std::string name;
  while (FindNextMatch(&name, GetTag())) {
    BString remote = BString::FromUtf8(name);
    BString local = BString::FromUtf8(LocalPath(name));
    ClearErrorInfo();
    HRESULT hr = client_->SetType(1);
    if (SUCCEEDED(hr)) hr = client_->ReadFile(remote.get(), local.get());
    if (FAILED(hr)) throw CvoTransportExp("Unable to read file " + name + ": " + Reason(hr), 18);
    ReceiveCabinet(name);
  }
  return 0;
}

bool CFTPTransport::FindNextMatch(std::string* name, std::string_view suffix) {
  int16_t count = 0;
  if (!client_ || FAILED(client_->GetFileCount(&count))) return false;
  for (int i = listIndex_; i < count; ++i) {
    listIndex_ = i + 1;
    uint8_t buffer[kListedNameSize] = {};
    if (FAILED(client_->GetFileName(buffer, static_cast<int16_t>(i)))) continue;
    buffer[kListedNameSize - 1] = 0;
    std::string listed(reinterpret_cast<const char*>(buffer));
    if (!IsPartnerCabinet(listed, suffix)) continue;
    *name = std::move(listed);
    return true;
  }
  return false;
}

}  // namespace kestrum
