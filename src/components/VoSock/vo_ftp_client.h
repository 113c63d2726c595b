#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/VoSock/call_limits.h"
#include "components/VoSock/ftp_file_info.h"
#include "components/VoSock/ftp_reply.h"
#include "components/VoSock/api/ivo_ftp_client.h"
#include "components/VoSock/tcp_socket.h"
#include "components/VoSock/vosock_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

class CExpCutShort;

// The class behind voFTPClient: the FTP protocol over one control
// connection and one passive data connection per transfer. Commands end
// with a bare LF. No exception leaves a method. Every call is bounded
// (CallLimits), and no text it hands out holds the password.
class CvoFTPClient : public DispatchImpl<IvoFTPClient, kIvoFTPClientTypeInfo> {
 public:
  CvoFTPClient() = default;
  ~CvoFTPClient();

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Username(BSTR* value) override { return username_.Get(value); }
  HRESULT put_Username(BSTR value) override { return username_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }
  HRESULT get_Address(BSTR* value) override { return address_.Get(value); }
  HRESULT put_Address(BSTR value) override { return address_.Put(value); }
  HRESULT Connect() override;
  HRESULT get_Port(int16_t* value) override;
  HRESULT put_Port(int16_t value) override;
  HRESULT Disconnect() override;
  HRESULT ChangeDir(BSTR bstrDir) override;
  HRESULT CreateDir(BSTR bstrDir) override;
  HRESULT ChangeDirUp() override;
  HRESULT KeepLive() override;
  HRESULT DeleteFile(BSTR bstrFile) override;
  HRESULT DeleteDir(BSTR bstrDir) override;
  HRESULT RenameFile(BSTR oldFile, BSTR newFile) override;
  HRESULT get_DataPort(int16_t* value) override;
  HRESULT put_DataPort(int16_t value) override;
  HRESULT SetPassive() override;
  HRESULT SetType(int32_t bbinary) override;
  HRESULT WriteFile(BSTR bstrLocalFile, BSTR bstrRemoteFile) override;
  HRESULT ReadFile(BSTR bstrRemoteFile, BSTR bstrLocalFile) override;
  HRESULT ReadCurrDir() override;
  HRESULT GetFileCount(int16_t* pCount) override;
  HRESULT GetFileName(uint8_t* lpFileName, int16_t nId) override;
  HRESULT GetFileSize(int16_t* pSize, int16_t nId) override;
  HRESULT IsConnected() override;
  HRESULT get_FileList(int32_t* value) override;
  HRESULT put_FileList(int32_t value) override;
  HRESULT get_MaxFileSize(int32_t* value) override;
  HRESULT put_MaxFileSize(int32_t value) override;

 private:
  // Longest command lines sent, their LF included.
  static constexpr size_t kMaxCommand = 151;
  static constexpr size_t kMaxTransferCommand = 99;
  // Files and listings move in chunks of this size.
  static constexpr size_t kChunk = 10512;
  // Longest listing taken.
  static constexpr size_t kMaxListing = 16 * 1024 * 1024;

  // Runs `body`, turning every exception into a result code.
  template <class F>
  HRESULT Guarded(const char* what, F&& body);
  // The command line `verb` (and " " `argument`) ended by LF in *line;
  // E_INVALIDARG, naming `label`, when the argument holds a line break or the
  // line is longer than `max`.
  HRESULT BuildCommand(std::string_view verb, const std::string* argument, const char* label,
                       size_t max, std::string* line);
  // Sends a command line and reads its whole reply (a preliminary 1xx reply
  // is answered as it is; callers that expect one look at last_reply_).
  HRESULT SendCommand(std::string_view verb, const std::string* argument = nullptr,
                      const char* label = nullptr);
  HRESULT SendLine(const std::string& line, std::string_view verb);
  // Reads the next whole reply of the control connection: S_OK for 1xx-3xx,
  // E_ABORT with the reply text as error information for 4xx or 5xx, E_FAIL
  // when none came.
  HRESULT ReadReply(std::string_view verb);
  // Reads replies until one is not preliminary.
  HRESULT ReadCompleteReply(std::string_view verb);
  // Reads replies until one is not preliminary; fails unless it is positive.
  HRESULT ReadFinalReply(std::string_view verb);
  // Starts a transfer: PASV, the data connection, the command, and its
  // preliminary reply.
  HRESULT StartTransfer(CTcpSocket& data, const std::string& line, std::string_view verb);
  // Hands each piece that arrives on `data` to `sink` until the server ends
  // the transfer, then reads the final reply to `verb`. `what` names the
  // transfer in error texts; `sink` answers S_OK to go on, or a failure it
  // has reported and cleaned up after.
  template <class Sink>
  HRESULT ReceiveAll(CTcpSocket& data, std::string_view verb, const std::string& what, Sink&& sink);
  HRESULT RequireConnection(const char* what);
  // Closes the control connection after it failed or ended.
  void DropConnection();
  // Reports `text`, the password masked, as the error information.
  HRESULT Fail(HRESULT hr, const std::string& text);
  // `text` from the server, fit to quote: the password masked, control
  // characters shown as '?', at most 80 bytes.
  std::string Quote(std::string_view text) const;
  // Why a call's limits ended it.
  HRESULT CutShort(const char* what, const CExpCutShort& e);
  // The entry nId of the file list, or null with error information.
  const FTPFileInfo* Entry(int16_t nId, HRESULT* hr);

  TextProperty address_;
  TextProperty username_;
  TextProperty password_;
  int connected_ = 0;
  int32_t file_list_ = 1;
  int16_t port_ = 21;
  int16_t data_port_ = 0;
  // The most bytes a download may bring; 0: no limit.
  int32_t max_file_size_ = 0;
  CallLimits limits_;
  CTcpSocket control_{&limits_};
  FtpReplyReader replies_;
  FtpReply last_reply_;
  std::vector<std::unique_ptr<FTPFileInfo>> files_;
};

}  // namespace kestrum
