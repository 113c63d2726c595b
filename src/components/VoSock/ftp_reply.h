#pragma once

#include <string>

namespace kestrum {

class CTcpSocket;

// One whole reply of an FTP server: its three-digit code and the text of
// its first line after the code and the separator.
struct FtpReply {
  int code = 0;
  std::string text;

  bool Preliminary() const { return code / 100 == 1; }
  bool Positive() const { return code / 100 == 2; }
  bool Intermediate() const { return code / 100 == 3; }
  // A 4xx or 5xx code: the server refused.
  bool Negative() const { return code / 100 == 4 || code / 100 == 5; }
};

// Reads the replies of a control connection line by line, however the
// bytes are split into reads: a multi-line reply is collected up to its
// last line, a reply split over several reads is joined, and bytes after a
// reply stay for the next one.
class FtpReplyReader final {
 public:
  enum class Outcome {
    kReply,      // a whole reply was read
    kSilent,     // nothing (more) came within the wait time
    kClosed,     // the server closed the connection
    kMalformed,  // a line that is not an FTP reply; `text` holds it
    kTooLong,    // a reply longer than any server sends
  };
  // Longest reply accepted, all lines together.
  static constexpr size_t kMaxReply = 64 * 1024;

  // Reads the next reply from `socket` into *reply.
  Outcome Read(CTcpSocket& socket, FtpReply* reply);
  // Forgets buffered bytes, for a new connection.
  void Reset() { buffer_.clear(); }

 private:
  // Parses a whole reply at the start of the buffer; false when more bytes
  // are needed.
  bool TakeReply(FtpReply* reply, Outcome* outcome);

  std::string buffer_;
};

}  // namespace kestrum
