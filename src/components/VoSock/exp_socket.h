#pragma once

#include <string>

namespace kestrum {

// An error of VoSock's TCP layer: a numeric code and a short message.
class CExpComm {
 public:
  CExpComm(int code, std::string message) : code_(code), message_(std::move(message)) {}
  virtual ~CExpComm() = default;

  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  int code_;
  std::string message_;
};

// A failed socket call, carrying its errno value. Thrown by value inside
// VoSock and turned into a result code before any method returns.
class CExpSocket final : public CExpComm {
 public:
  explicit CExpSocket(int err);
  // The operating system's text for the errno value ("Connection refused").
  std::string Reason() const;
};

// A wait of the TCP layer ended by the call's limits rather than by the
// connection: the deadline passed, or the calling thread was asked to stop.
class CExpCutShort final : public CExpComm {
 public:
  enum class Why { kDeadline, kStop };
  explicit CExpCutShort(Why why);
  Why why() const { return why_; }

 private:
  Why why_;
};

}  // namespace kestrum
