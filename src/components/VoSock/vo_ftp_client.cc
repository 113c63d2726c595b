/*
 * Runs the client side of FTP: text commands and replies travel over one control connection, and
 * file or listing bytes over a passive data connection opened for one transfer. Public commands
 * run inside Guarded, which starts the call's time limit and turns exceptions into result codes;
 * Connect does the same by hand because its codes differ. Each command line is built, sent and
 * answered through last_reply_, which later steps inspect to choose their path. Commands need a
 * successful Connect first, and any failure that leaves the dialogue out of step closes the
 * control connection, so Connect must be called again. ReadCurrDir fills files_, from which the
 * GetFile methods answer without network traffic.
 */
#include "components/VoSock/vo_ftp_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <new>

#include "components/VoSock/download_file.h"
#include "components/VoSock/exp_socket.h"
#include "platform/com/error_info.h"
#include "platform/file_util.h"

namespace kestrum {
namespace {

constexpr char16_t kSource[] = u"VoSock.voFTPClient.1";
// Error texts quote the server's reply up to this many bytes.
constexpr size_t kReplyTextBytes = 80;

// At most `max` bytes of `text`, not cut inside a UTF-8 character, with
// control characters shown as '?'.
std::string Printable(std::string_view text, size_t max) {
  if (text.size() > max) {
    // Steps back from the cut to the start of the character there. With max 80 and a two-byte
    // character at bytes 79 and 80, byte 80 is a continuation byte, so n falls to 79 and the
    // character is left out whole.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text = text.substr(0, n);
  }
  std::string out(text);
  // The cast to unsigned matters: where char is signed, the bytes of UTF-8 characters are negative
  // and would all count as below 0x20.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// `text` with every occurrence of `secret` replaced by asterisks.
std::string MaskSecret(std::string text, const std::string& secret) {
  // An empty string is found at every position, so the loop below would insert masks without end.
  if (secret.empty()) return text;
  static constexpr char kMask[] = "********";
  // The search goes on behind the eight asterisks just written; a password of "*" would otherwise
  // be found in its own mask forever.
  for (size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + sizeof kMask - 1))
    text.replace(at, secret.size(), kMask);
  return text;
}

// `ms` as seconds, with a decimal only when it is not whole.
std::string SecondsText(int ms) {
  // The decimal is cut, not rounded: 30000 gives "30", 1500 gives "1.5" and 1590 also gives "1.5".
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
}

// Reads the next bytes of an open file, retrying interrupted reads.
ssize_t ReadSome(int fd, char* buffer, size_t length) {
  for (;;) {
    // Zero means the end of the file and -1 an error still held in errno, which the caller must
    // save before making other calls.
    ssize_t n = read(fd, buffer, length);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

CvoFTPClient::~CvoFTPClient() = default;

// Calls can nest: StartTransfer runs SetPassive, itself guarded, inside a guarded transfer. The
// inner call then starts the limits anew and hands the outer one a result code, not an exception.
template <class F>
HRESULT CvoFTPClient::Guarded(const char* what, F&& body) {
  limits_.StartCall();
  try {
    return body();
  } catch (const CExpCutShort& e) {
    return CutShort(what, e);
  } catch (const CExpSocket& e) {
    // Only the control connection's failures get here: the connection is gone.
    DropConnection();
    return Fail(E_FAIL, std::string("The connection to the FTP server failed during ") + what +
                            ": " + e.Reason());
  } catch (const std::bad_alloc&) {
    // No error text is built here, since that would need memory too.
    return E_OUTOFMEMORY;
  } catch (...) {
    return Fail(E_FAIL, std::string("The FTP command ") + what + " failed unexpectedly");
  }
}

HRESULT CvoFTPClient::Fail(HRESULT hr, const std::string& text) {
  // A server may quote the password back (in a refusal, say): it never
  // leaves the client.
  std::string password = password_.Utf8();
  // The second pass finds the password in the form Printable gives it, where a tab or other
  // control character has become '?'. Passing the password's own size as the limit keeps it from
  // being shortened.
  std::string masked = MaskSecret(MaskSecret(text, password), Printable(password, password.size()));
  return ReportError(IID_IvoFTPClient, kSource, masked, hr);
}

// Masking comes before shortening. The other way round, a password lying across the 80-byte cut
// would leave its first part unrecognised and readable.
std::string CvoFTPClient::Quote(std::string_view text) const {
  return Printable(MaskSecret(std::string(text), password_.Utf8()), kReplyTextBytes);
}

HRESULT CvoFTPClient::CutShort(const char* what, const CExpCutShort& e) {
  // The server is in the middle of the command: the dialogue cannot go on.
  DropConnection();
  // Any reason other than a stop request is reported as a missed time limit.
  if (e.why() == CExpCutShort::Why::kStop)
    return Fail(E_FAIL, std::string("The FTP command ") + what +
                            " was cut short: the job was asked to stop");
  return Fail(E_FAIL, "The FTP server " + control_.host() + " took too long over " + what +
                          ": a command must be answered within " + SecondsText(limits_.budget_ms()) +
                          " seconds, and a transfer must move at least " +
                          std::to_string(CallLimits::kMinBytesPerSecond) + " bytes a second");
}

// The reply reader is reset with the socket, because anything it still held would belong to the
// old dialogue. last_reply_ and files_ are kept, so a reply can still be quoted and a listing
// still read after the drop.
void CvoFTPClient::DropConnection() {
  control_.CloseConnection();
  replies_.Reset();
  connected_ = 0;
}

// Tests the socket, not connected_, because USER and PASS pass through here before the login is
// complete and connected_ is set.
HRESULT CvoFTPClient::RequireConnection(const char* what) {
  if (control_.IsOpen()) return S_OK;
  return Fail(E_FAIL, std::string("Cannot run ") + what +
                          ": the FTP client is not connected to a server (call Connect first)");
}

// Without an argument the line is just the verb and LF, and label may be null because neither
// error text can then arise for the short verbs used.
HRESULT CvoFTPClient::BuildCommand(std::string_view verb, const std::string* argument,
                                   const char* label, size_t max, std::string* line) {
  line->assign(verb);
  if (argument) {
    // A line break would end the command early and start another one.
    if (argument->find_first_of("\r\n") != std::string::npos)
      return Fail(E_INVALIDARG, std::string(label) + " for " + std::string(verb) +
                                    " holds a line break, which an FTP command cannot carry");
    line->append(" ").append(*argument);
  }
  line->push_back('\n');
  // The limit counts UTF-8 bytes and the LF. With max 151, "CWD " and the LF leave 146 bytes for
  // the directory; with max 99, "RETR " and the LF leave 93 for the file name.
  if (line->size() > max)
    return Fail(E_INVALIDARG, std::string(label) + " for " + std::string(verb) +
                                  " is too long: a command line holds at most " +
                                  std::to_string(max - 1) + " characters");
  return S_OK;
}

HRESULT CvoFTPClient::ReadReply(std::string_view verb) {
  std::string what(verb);
  switch (replies_.Read(control_, &last_reply_)) {
    case FtpReplyReader::Outcome::kReply:
      // A 4xx or 5xx reply is a refusal in a working dialogue, so the connection stays open.
      // E_ABORT also tells the transfer methods that the server's own reason is already reported.
      if (last_reply_.Negative())
        return Fail(E_ABORT, Quote(last_reply_.text));
      return S_OK;
    // Without a reply the dialogue is out of step: the connection is dropped.
    case FtpReplyReader::Outcome::kSilent:
      DropConnection();
      return Fail(E_FAIL, "The FTP server " + control_.host() + " did not answer " + what +
                              " within " + std::to_string(CTcpSocket::kWaitMs / 1000) +
                              " seconds");
    case FtpReplyReader::Outcome::kClosed:
      DropConnection();
      return Fail(E_FAIL, "The FTP server " + control_.host() +
                              " closed the connection instead of answering " + what);
    case FtpReplyReader::Outcome::kMalformed:
      DropConnection();
      return Fail(E_FAIL, "The FTP server " + control_.host() + " answered " + what +
                              " with a line that is no FTP reply: \"" +
                              Quote(last_reply_.text) + "\"");
    case FtpReplyReader::Outcome::kTooLong:
      DropConnection();
      return Fail(E_FAIL, "The FTP server " + control_.host() + " answered " + what +
                              " with a reply longer than " +
                              std::to_string(FtpReplyReader::kMaxReply) + " bytes");
  }
  return E_FAIL;
}

// The exception ends up in Guarded or Connect, which close the connection. A failed read ends the
// loop before last_reply_ is consulted.
HRESULT CvoFTPClient::ReadCompleteReply(std::string_view verb) {
  HRESULT hr;
  do {
    // Endless preliminary replies would otherwise hold the call.
    if (limits_.Passed()) throw CExpCutShort(CExpCutShort::Why::kDeadline);
    hr = ReadReply(verb);
  } while (hr == S_OK && last_reply_.Preliminary());
  return hr;
}

// Stricter than SendCommand, which also lets a 3xx reply pass as S_OK: after a transfer only 2xx
// means that it is complete.
HRESULT CvoFTPClient::ReadFinalReply(std::string_view verb) {
  HRESULT hr = ReadCompleteReply(verb);
  if (hr != S_OK || last_reply_.Positive()) return hr;
  return Fail(E_FAIL, "The FTP server answered " + std::string(verb) +
                          " with an unexpected reply: " + std::to_string(last_reply_.code) +
                          " " + Quote(last_reply_.text));
}

// A failed send throws and is handled by Guarded or Connect. StartTransfer sends its line itself,
// because this method would read past the preliminary reply it has to see.
HRESULT CvoFTPClient::SendLine(const std::string& line, std::string_view verb) {
  control_.SendData(line.data(), line.size());
  return ReadCompleteReply(verb);
}

// The argument is checked before the connection, so a bad name gives E_INVALIDARG even when
// offline. S_OK covers both 2xx and 3xx; a caller that must tell them apart looks at last_reply_.
HRESULT CvoFTPClient::SendCommand(std::string_view verb, const std::string* argument,
                                  const char* label) {
  std::string line;
  HRESULT hr = BuildCommand(verb, argument, label, kMaxCommand, &line);
  if (FAILED(hr)) return hr;
  hr = RequireConnection(std::string(verb).c_str());
  if (FAILED(hr)) return hr;
  return SendLine(line, verb);
}

HRESULT CvoFTPClient::Connect() {
  limits_.StartCall();
  try {
    // A second Connect abandons the earlier connection without QUIT and starts a new dialogue.
    DropConnection();
    std::string host = address_.Utf8();
    // The property is a signed 16-bit number, so high ports are held as negatives: -25536 becomes
    // port 40000 here.
    uint16_t port = static_cast<uint16_t>(port_);
    std::string why;
    try {
      if (!control_.OpenConnection(host, port, &why))
        return Fail(E_ABORT, "The FTP server address \"" + host + "\" cannot be resolved: " + why);
    } catch (const CExpSocket& e) {
      return Fail(E_ABORT, "No connection to the FTP server " + host + " on port " +
                               std::to_string(port) + ": " + e.Reason());
    }
    // The server speaks first. Its greeting must be read before USER is sent, or it would be taken
    // for the answer to USER.
    HRESULT hr = ReadCompleteReply("the greeting");
    if (FAILED(hr)) {
      DropConnection();
      // The failed read has already reported its text; only the result code is changed, as with
      // the refused logins below, which answer E_FAIL.
      return E_ABORT;
    }
    if (!last_reply_.Positive()) {
      DropConnection();
      return Fail(E_ABORT, "The FTP server " + host + " greeted with an unexpected reply: " +
                               Quote(last_reply_.text));
    }

    std::string user = username_.Utf8();
    hr = SendCommand("USER", &user, "The user name");
    if (hr != S_OK) {
      DropConnection();
      return E_FAIL;
    }
    // The password goes only to a server that asks for it.
    if (last_reply_.Intermediate()) {
      std::string password = password_.Utf8();
      hr = SendCommand("PASS", &password, "The password");
      if (hr != S_OK) {
        DropConnection();
        return E_FAIL;
      }
      // After PASS a 3xx reply still counts as S_OK in SendCommand, so the request for an account
      // has to be caught here.
      if (!last_reply_.Positive()) {
        DropConnection();
        return Fail(E_FAIL, "The FTP server " + host +
                                " asks for an account after the password, which is not supported");
      }
    }
    connected_ = 1;
    return S_OK;
  } catch (const CExpCutShort& e) {
    // CutShort has closed the connection and reported the reason; its E_FAIL gives way to E_ABORT.
    CutShort("the login", e);
    return E_ABORT;
  } catch (const CExpSocket& e) {
    DropConnection();
    return Fail(E_ABORT, "The connection to the FTP server failed while logging in: " + e.Reason());
  } catch (const std::bad_alloc&) {
    DropConnection();
    return E_OUTOFMEMORY;
  } catch (...) {
    DropConnection();
    return Fail(E_ABORT, "Connecting to the FTP server failed unexpectedly");
  }
}

// Without an open connection this succeeds at once. Otherwise the connection is closed whatever
// the answer to QUIT is, and a refusal is still returned to the caller.
HRESULT CvoFTPClient::Disconnect() {
  connected_ = 0;
  if (!control_.IsOpen()) return S_OK;
  HRESULT hr = Guarded("QUIT", [&] { return SendCommand("QUIT"); });
  DropConnection();
  return hr;
}

HRESULT CvoFTPClient::ChangeDir(BSTR bstrDir) {
  return Guarded("CWD", [&] {
    // The text is converted inside the guarded body, so that running out of memory here becomes a
    // result code too.
    std::string dir = Utf8FromBstr(bstrDir);
    return SendCommand("CWD", &dir, "The directory name");
  });
}

HRESULT CvoFTPClient::CreateDir(BSTR bstrDir) {
  return Guarded("MKD", [&] {
    std::string dir = Utf8FromBstr(bstrDir);
    return SendCommand("MKD", &dir, "The directory name");
  });
}

HRESULT CvoFTPClient::ChangeDirUp() {
  return Guarded("CDUP", [&] { return SendCommand("CDUP"); });
}

// NOOP changes nothing on the server but needs an answer, so a connection found dead is dropped
// here and IsConnected then says so.
HRESULT CvoFTPClient::KeepLive() {
  return Guarded("NOOP", [&] { return SendCommand("NOOP"); });
}

HRESULT CvoFTPClient::DeleteFile(BSTR bstrFile) {
  return Guarded("DELE", [&] {
    std::string file = Utf8FromBstr(bstrFile);
    return SendCommand("DELE", &file, "The file name");
  });
}

HRESULT CvoFTPClient::DeleteDir(BSTR bstrDir) {
  return Guarded("RMD", [&] {
    std::string dir = Utf8FromBstr(bstrDir);
    return SendCommand("RMD", &dir, "The directory name");
  });
}

HRESULT CvoFTPClient::RenameFile(BSTR oldFile, BSTR newFile) {
  return Guarded("RNFR", [&] {
    std::string from = Utf8FromBstr(oldFile), to = Utf8FromBstr(newFile);
    // Both names are checked before the first is sent, so that a refused
    // new name leaves no rename half begun.
    std::string line;
    HRESULT hr = BuildCommand("RNTO", &to, "The new file name", kMaxCommand, &line);
    if (FAILED(hr)) return hr;
    hr = SendCommand("RNFR", &from, "The file name");
    if (hr != S_OK) return hr;
    // RNTO has to be the very next command after RNFR, whose 3xx answer counts as success above.
    return SendLine(line, "RNTO");
  });
}

HRESULT CvoFTPClient::SetPassive() {
  return Guarded("PASV", [&]() -> HRESULT {
    HRESULT hr = SendCommand("PASV");
    if (hr != S_OK) return hr;
    // The port is the last two of six numbers after the last "(".
    const std::string& text = last_reply_.text;
    // The last parenthesis is used, so that one earlier in the server's wording does no harm.
    size_t open = text.rfind('(');
    int n[6];
    int found = 0;
    if (open != std::string::npos) {
      const char* p = text.c_str() + open + 1;
      // Spaces are allowed around the numbers, and every number but the first needs a comma before
      // it. Any mismatch leaves found below 6.
      for (; found < 6; ++found) {
        while (*p == ' ') ++p;
        if (found > 0) {
          if (*p != ',') break;
          ++p;
          while (*p == ' ') ++p;
        }
        // Requiring a digit keeps strtol from accepting a sign, so v is never negative. A number
        // too long for it comes back as the largest long and fails the check against 255.
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (v > 255) break;
        n[found] = static_cast<int>(v);
        p = end;
      }
    }
    if (found != 6)
      return Fail(E_FAIL, "The FTP server's answer to PASV names no data port: \"" +
                              Quote(text) + "\"");
    // Numbers ending in 19,137 give 19 * 256 + 137 = 5001. For 200,10 the port is 51210, which the
    // signed field holds as -14326 until StartTransfer casts it back.
    data_port_ = static_cast<int16_t>(static_cast<uint16_t>(n[4] * 256 + n[5]));
    return S_OK;
  });
}

// The server keeps the type for later transfers, and WriteFile and ReadFile do not set it, so it
// must be chosen before they are called.
HRESULT CvoFTPClient::SetType(int32_t bbinary) {
  return Guarded("TYPE", [&] {
    std::string mode = bbinary ? "I" : "A";
    return SendCommand("TYPE", &mode, "The type");
  });
}

HRESULT CvoFTPClient::StartTransfer(CTcpSocket& data, const std::string& line,
                                    std::string_view verb) {
  // PASV makes the server listen, so it must come before the data connection. It also overwrites
  // data_port_, so a value stored through put_DataPort does not steer a transfer.
  HRESULT hr = SetPassive();
  if (hr != S_OK) return hr;
  uint16_t port = static_cast<uint16_t>(data_port_);
  try {
    // Data connections go to the server of the control connection, whatever
    // address its PASV reply names.
    data.OpenConnection(control_.PeerAddress(), port);
  } catch (const CExpSocket& e) {
    // Caught here because Guarded takes a socket failure for one of the control connection, which
    // is still usable.
    return Fail(E_FAIL, "No data connection to the FTP server " + control_.host() + " on port " +
                            std::to_string(port) + ": " + e.Reason());
  }
  control_.SendData(line.data(), line.size());
  // Reads exactly one reply: the 1xx reply is the sign that the transfer has begun, and the final
  // one comes only after the data.
  hr = ReadReply(verb);
  if (FAILED(hr)) return hr;
  if (last_reply_.Preliminary()) return S_OK;
  return Fail(E_FAIL, "The FTP server answered " + std::string(verb) +
                          " without starting a transfer: " + std::to_string(last_reply_.code) +
                          " " + Quote(last_reply_.text));
}

HRESULT CvoFTPClient::WriteFile(BSTR bstrLocalFile, BSTR bstrRemoteFile) {
  return Guarded("STOR", [&]() -> HRESULT {
    std::string local = Utf8FromBstr(bstrLocalFile), remote = Utf8FromBstr(bstrRemoteFile);
    std::string line;
    HRESULT hr = BuildCommand("STOR", &remote, "The remote file name", kMaxTransferCommand, &line);
    if (FAILED(hr)) return hr;
    hr = RequireConnection("STOR");
    if (FAILED(hr)) return hr;
    // The local file is opened first, so that a missing one leaves nothing
    // on the server.
    struct stat st;
    Result<int> opened = OpenForReading(local, &st);
    if (!opened.ok())
      return Fail(E_HANDLE, "The local file " + local + " cannot be opened: " +
                                ErrnoText(opened.status().code()));
    const UniqueFd file(*opened);
    // Opening can succeed for directories and devices as well; these are refused before the server
    // is contacted.
    if (!S_ISREG(st.st_mode))
      return Fail(E_HANDLE, "The local file " + local + " is not a regular file");

    CTcpSocket data(&limits_);
    hr = StartTransfer(data, line, "STOR");
    if (hr != S_OK) return hr;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    // From here the minimum rate applies in place of the answer time, measured by the bytes
    // AddMoved reports.
    limits_.StartTransfer();
    for (;;) {
      ssize_t n = ReadSome(file.get(), chunk.get(), kChunk);
      if (n < 0) {
        // errno is saved first, because closing the socket and reading the reply may change it.
        int err = errno;
        data.CloseConnection();
        // The reply is read only to keep the dialogue in step; left unread, it would be taken for
        // the answer to the next command. The local error is then reported in its place.
        ReadFinalReply("STOR");
        return Fail(E_FAIL, "Reading the local file " + local + " failed: " + ErrnoText(err));
      }
      if (n == 0) break;
      try {
        data.SendData(chunk.get(), static_cast<size_t>(n));
      } catch (const CExpSocket& e) {
        data.CloseConnection();
        // The server may say why it ended the transfer.
        if (ReadFinalReply("STOR") == E_ABORT) return E_ABORT;
        return Fail(E_FAIL, "The upload of " + remote + " was cut off: " + e.Reason());
      }
      limits_.AddMoved(static_cast<uint64_t>(n));
    }
    // Closing the data connection is what marks the end of the file. Until then the server waits
    // for more and sends no final reply.
    data.CloseConnection();
    // The final reply gets a fresh time limit, however long the upload took.
    limits_.StartCall();
    return ReadFinalReply("STOR");
  });
}

// Leaves the control connection in step or closed on each path, so that ReadFile and ReadCurrDir
// need only deal with the bytes.
template <class Sink>
HRESULT CvoFTPClient::ReceiveAll(CTcpSocket& data, std::string_view verb, const std::string& what,
                                 Sink&& sink) {
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  limits_.StartTransfer();
  for (;;) {
    size_t n;
    try {
      n = data.ReceiveData(chunk.get(), kChunk);
    } catch (const CExpSocket& e) {
      data.CloseConnection();
      if (ReadFinalReply(verb) == E_ABORT) return E_ABORT;
      return Fail(E_FAIL, what + " was cut off: " + e.Reason());
    }
    // Zero bytes can mean silence or the end of the data; only TimedOut tells them apart. After
    // silence the server may still be in the transfer, so the control connection goes as well.
    if (n == 0 && data.TimedOut()) {
      data.CloseConnection();
      DropConnection();
      return Fail(E_FAIL, what + " stalled: no data came for " +
                              std::to_string(CTcpSocket::kWaitMs / 1000) + " seconds");
    }
    if (n == 0) break;
    HRESULT hr = sink(chunk.get(), n);
    if (hr != S_OK) return hr;
    limits_.AddMoved(n);
  }
  data.CloseConnection();
  limits_.StartCall();
  return ReadFinalReply(verb);
}

HRESULT CvoFTPClient::ReadFile(BSTR bstrRemoteFile, BSTR bstrLocalFile) {
  return Guarded("RETR", [&]() -> HRESULT {
    std::string remote = Utf8FromBstr(bstrRemoteFile), local = Utf8FromBstr(bstrLocalFile);
    std::string line;
    HRESULT hr = BuildCommand("RETR", &remote, "The remote file name", kMaxTransferCommand, &line);
    if (FAILED(hr)) return hr;
    hr = RequireConnection("RETR");
    if (FAILED(hr)) return hr;
    // Created before the transfer starts, so that a local path that cannot be used costs no
    // download.
    DownloadFile file;
    Status s = file.Create(local);
    if (!s.ok()) return Fail(E_HANDLE, s.message());

    CTcpSocket data(&limits_);
    hr = StartTransfer(data, line, "RETR");
    if (hr != S_OK) return hr;
    uint64_t received = 0;
    const uint64_t limit = max_file_size_ > 0 ? static_cast<uint64_t>(max_file_size_) : 0;
    hr = ReceiveAll(data, "RETR", "The download of " + remote, [&](const char* bytes, size_t n) -> HRESULT {
      received += n;
      // Checked as the bytes come, so that a server cannot fill the disk.
      if (limit != 0 && received > limit) {
        // Both connections are closed, since waiting for the final reply could mean waiting for
        // the rest of the file. With a limit of 1000, byte 1000 is accepted and byte 1001 stops
        // the download before its chunk is written.
        data.CloseConnection();
        DropConnection();
        return Fail(E_FAIL, "The download of " + remote + " was stopped: the file is larger than " +
                                std::to_string(limit) + " bytes, the most it may be");
      }
      s = file.Write(bytes, n);
      if (s.ok()) return S_OK;
      data.CloseConnection();
      // After a local write error the server's reply is read and ignored, which can keep the
      // control connection usable.
      ReadFinalReply("RETR");
      return Fail(E_FAIL, s.message());
    });
    if (hr != S_OK) return hr;
    // Reached only after the server's positive final reply, so a download that was cut off is
    // never committed.
    s = file.Commit();
    if (!s.ok()) return Fail(E_HANDLE, s.message());
    return S_OK;
  });
}

HRESULT CvoFTPClient::ReadCurrDir() {
  // Cleared before anything can fail, so a failed call leaves an empty list, not that of an
  // earlier directory.
  files_.clear();
  const char* verb = file_list_ ? "NLST" : "LIST";
  return Guarded(verb, [&]() -> HRESULT {
    HRESULT hr = RequireConnection(verb);
    if (FAILED(hr)) return hr;
    CTcpSocket data(&limits_);
    hr = StartTransfer(data, std::string(verb) + "\n", verb);
    if (hr != S_OK) return hr;
    std::string text;
    hr = ReceiveAll(data, verb, "The directory listing", [&](const char* bytes, size_t n) -> HRESULT {
      // Checked before the bytes are added, so text never grows beyond 16777216 bytes.
      if (text.size() + n > kMaxListing) {
        data.CloseConnection();
        DropConnection();
        return Fail(E_FAIL, "The directory listing is longer than " +
                                std::to_string(kMaxListing) + " bytes");
      }
      text.append(bytes, n);
      return S_OK;
    });
    if (hr != S_OK) return hr;
    // NLST and LIST replies differ in form, so the parser is told which one was asked for.
    files_ = ParseListing(text, file_list_ != 0);
    return S_OK;
  });
}

// Indexes start at 0, so three entries answer to 0, 1 and 2. *hr is written only on failure. The
// entry belongs to files_ and is valid until the next ReadCurrDir.
const FTPFileInfo* CvoFTPClient::Entry(int16_t nId, HRESULT* hr) {
  if (nId >= 0 && static_cast<size_t>(nId) < files_.size()) return files_[nId].get();
  *hr = Fail(E_INVALIDARG, "The file list has no entry " + std::to_string(nId) + ": it holds " +
                               std::to_string(files_.size()) + " entries");
  return nullptr;
}

// A list of 40000 entries is reported as 32767.
HRESULT CvoFTPClient::GetFileCount(int16_t* pCount) {
  if (!pCount) return E_POINTER;
  // Entries beyond the reach of a 16-bit index are not counted.
  *pCount = static_cast<int16_t>(std::min<size_t>(files_.size(), INT16_MAX));
  return S_OK;
}

HRESULT CvoFTPClient::GetFileName(uint8_t* lpFileName, int16_t nId) {
  if (!lpFileName) return E_POINTER;
  HRESULT hr = S_OK;
  const FTPFileInfo* entry = Entry(nId, &hr);
  if (!entry) return hr;
  std::memcpy(lpFileName, entry->name, std::strlen(entry->name) + 1);
  return S_OK;
}

// Only the low 16 bits are handed out: a size of 70000 reads as 4464, and 40000 as -25536.
HRESULT CvoFTPClient::GetFileSize(int16_t* pSize, int16_t nId) {
  if (!pSize) return E_POINTER;
  HRESULT hr = S_OK;
  const FTPFileInfo* entry = Entry(nId, &hr);
  if (!entry) return hr;
  *pSize = static_cast<int16_t>(static_cast<uint16_t>(entry->size & 0xFFFF));
  return S_OK;
}

// Gives the last known state without asking the server. S_FALSE is a success code too, so callers
// must compare with S_OK and not use SUCCEEDED.
HRESULT CvoFTPClient::IsConnected() { return connected_ == 1 ? S_OK : S_FALSE; }

HRESULT CvoFTPClient::get_Port(int16_t* value) {
  if (!value) return E_POINTER;
  *value = port_;
  return S_OK;
}

// Takes effect at the next Connect; an open connection keeps its port.
HRESULT CvoFTPClient::put_Port(int16_t value) {
  port_ = value;
  return S_OK;
}

HRESULT CvoFTPClient::get_DataPort(int16_t* value) {
  if (!value) return E_POINTER;
  *value = data_port_;
  return S_OK;
}

HRESULT CvoFTPClient::put_DataPort(int16_t value) {
  data_port_ = value;
  return S_OK;
}

HRESULT CvoFTPClient::get_FileList(int32_t* value) {
  if (!value) return E_POINTER;
  *value = file_list_;
  return S_OK;
}

HRESULT CvoFTPClient::put_FileList(int32_t value) {
  file_list_ = value;
  return S_OK;
}

HRESULT CvoFTPClient::get_MaxFileSize(int32_t* value) {
  if (!value) return E_POINTER;
  *value = max_file_size_;
  return S_OK;
}

HRESULT CvoFTPClient::put_MaxFileSize(int32_t value) {
  // A refused value leaves the earlier limit in force; zero is accepted and lifts it.
  if (value < 0) return Fail(E_INVALIDARG, "MaxFileSize cannot be negative");
  max_file_size_ = value;
  return S_OK;
}

}  // namespace kestrum
