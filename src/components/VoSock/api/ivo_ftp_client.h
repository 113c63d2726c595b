#pragma once

#include <cstdint>

#include "components/VoSock/api/vosock_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoFTPClient = MakeGuid("{C9F034AF-5120-11D3-9F10-204C4F4F5020}");

// VoSock's FTP client: passive data connections only, one control
// connection, a file list from the last listing. Methods answer S_OK on
// success; a server's refusal (4xx or 5xx) answers E_ABORT with the reply
// text as error information; other failures E_FAIL (E_ABORT for Connect);
// a local file that cannot be opened or created E_HANDLE; an argument that
// cannot be sent (a line break, too long, no list entry) E_INVALIDARG.
// A call ends with E_FAIL once the server has had a minute for it (a
// transfer more while it keeps moving data) or the calling thread is asked
// to stop, and no error text holds the password.
class IvoFTPClient : public IDispatch {
 public:
  virtual HRESULT get_Username(BSTR* value) = 0;
  virtual HRESULT put_Username(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;
  virtual HRESULT get_Address(BSTR* value) = 0;
  virtual HRESULT put_Address(BSTR value) = 0;
  // Opens the control connection to Address and Port and logs in.
  virtual HRESULT Connect() = 0;
  virtual HRESULT get_Port(int16_t* value) = 0;
  virtual HRESULT put_Port(int16_t value) = 0;
  // Sends QUIT and closes the control connection.
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ChangeDir(BSTR bstrDir) = 0;
  virtual HRESULT CreateDir(BSTR bstrDir) = 0;
  virtual HRESULT ChangeDirUp() = 0;
  virtual HRESULT KeepLive() = 0;
  virtual HRESULT DeleteFile(BSTR bstrFile) = 0;
  virtual HRESULT DeleteDir(BSTR bstrDir) = 0;
  // RNFR then, only when that was accepted, RNTO.
  virtual HRESULT RenameFile(BSTR oldFile, BSTR newFile) = 0;
  virtual HRESULT get_DataPort(int16_t* value) = 0;
  virtual HRESULT put_DataPort(int16_t value) = 0;
  // PASV; takes the port of the next data connection from the reply.
  virtual HRESULT SetPassive() = 0;
  // TYPE I when `bbinary` is non-zero, TYPE A when 0.
  virtual HRESULT SetType(int32_t bbinary) = 0;
  // Uploads the local file under the remote name (STOR).
  virtual HRESULT WriteFile(BSTR bstrLocalFile, BSTR bstrRemoteFile) = 0;
  // Downloads the remote file (RETR); the local file is replaced only by a
  // whole, confirmed download.
  virtual HRESULT ReadFile(BSTR bstrRemoteFile, BSTR bstrLocalFile) = 0;
  // Lists the current remote directory into the file list (NLST when
  // FileList is non-zero, else LIST).
  virtual HRESULT ReadCurrDir() = 0;
  virtual HRESULT GetFileCount(int16_t* pCount) = 0;
  // Copies entry nId's name with its zero byte into a buffer of 43 bytes.
  virtual HRESULT GetFileName(uint8_t* lpFileName, int16_t nId) = 0;
  // Entry nId's size, cut to 16 bits.
  virtual HRESULT GetFileSize(int16_t* pSize, int16_t nId) = 0;
  // S_OK when connected, else S_FALSE.
  virtual HRESULT IsConnected() = 0;
  virtual HRESULT get_FileList(int32_t* value) = 0;
  virtual HRESULT put_FileList(int32_t value) = 0;
  // The most bytes ReadFile takes: a larger download is stopped as soon as
  // it passes this size, and leaves no local file. 0 (the default): no limit.
  virtual HRESULT get_MaxFileSize(int32_t* value) = 0;
  virtual HRESULT put_MaxFileSize(int32_t value) = 0;

 protected:
  ~IvoFTPClient() = default;
};

}  // namespace kestrum
