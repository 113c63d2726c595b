/*
 * Cuts whole server replies out of a byte buffer that lives across calls. Read asks TakeReply
 * first and receives only while the buffer holds no complete reply, so replies that arrived
 * together are answered without waiting. An unfinished reply leaves the buffer untouched and is
 * parsed again from its start after the next chunk.
 */
#include "components/VoSock/ftp_reply.h"

#include <cctype>
#include <string_view>

#include "components/VoSock/tcp_socket.h"

namespace kestrum {
namespace {

bool StartsWithCode(std::string_view line) {
  return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

// A line without its LF and a CR before it.
std::string_view LineAt(std::string_view buffer, size_t start, size_t lf) {
  std::string_view line = buffer.substr(start, lf - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool FtpReplyReader::TakeReply(FtpReply* reply, Outcome* outcome) {
  std::string_view buffer(buffer_);
  size_t lf = buffer.find('\n');
  if (lf == std::string_view::npos) return false;
  std::string_view first = LineAt(buffer, 0, lf);
  if (!StartsWithCode(first) || (first.size() > 3 && first[3] != ' ' && first[3] != '-')) {
    // Kept whole (the reader bounds it): whoever shows it cuts it, at a
    // character boundary.
    reply->code = 0;
    reply->text = std::string(first);
    buffer_.erase(0, lf + 1);
    *outcome = Outcome::kMalformed;
    return true;
  }
  size_t end = lf + 1;
  if (first.size() > 3 && first[3] == '-') {
    // A multi-line reply ends with a line of the same code and a blank.
    for (;;) {
      size_t next = buffer.find('\n', end);
      if (next == std::string_view::npos) return false;
      std::string_view line = LineAt(buffer, end, next);
      end = next + 1;
      // Of the lines "220-Hi", "221 x" and "220 Ready" only the third ends the reply; the one with
      // another code is skipped as part of the text.
      if (line.size() >= 3 && line.substr(0, 3) == first.substr(0, 3) &&
          (line.size() == 3 || line[3] == ' '))
        break;
    }
  }
  // `first` points into buffer_, so the code and the text are copied out before the erase.
  reply->code = (first[0] - '0') * 100 + (first[1] - '0') * 10 + (first[2] - '0');
  reply->text = first.size() > 4 ? std::string(first.substr(4)) : std::string();
  buffer_.erase(0, end);
  *outcome = Outcome::kReply;
  return true;
}

FtpReplyReader::Outcome FtpReplyReader::Read(CTcpSocket& socket, FtpReply* reply) {
  Outcome outcome;
  while (!TakeReply(reply, &outcome)) {
    // Checked before each receive, so the buffer can pass kMaxReply by one chunk at most.
    if (buffer_.size() > kMaxReply) return Outcome::kTooLong;
    char chunk[1024];
    size_t n = socket.ReceiveData(chunk, sizeof chunk);
    if (n == 0) return socket.TimedOut() ? Outcome::kSilent : Outcome::kClosed;
    buffer_.append(chunk, n);
  }
  return outcome;
}

}  // namespace kestrum
