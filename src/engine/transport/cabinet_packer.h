#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// Turns one exchange file into an MSZIP cabinet (one folder, one file) and a
// cabinet back into its files. Every call stands alone, so jobs may pack and
// unpack at the same time, each with a packer of its own.
class CCabinetPacker final {
 public:
  // The largest file a pack takes and the most that an unpack writes (all
  // files of one cabinet together), in bytes.
  static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
  // No cabinet of a file within kMaxFileBytes is larger than this: a block
  // that does not compress is stored with a few bytes of framing per 32 KiB.
  static constexpr uint64_t kMaxCabinetBytes = kMaxFileBytes + kMaxFileBytes / 64;

  // A packer whose limit is `maxFileBytes`.
  explicit CCabinetPacker(uint64_t maxFileBytes = kMaxFileBytes);

  // Writes `sourcePath` into the cabinet `cabinetPath` under the source's base
  // name, with its time and read-only flag; answers 1 when the cabinet was
  // written, else 0 and Failure() says why. The cabinet appears whole under its
  // name or not at all. With `deleteSource` the source goes after success.
  int PackFile(const char* cabinetPath, const char* sourcePath, bool deleteSource);

  // Extracts every file of `cabinetPath` into the directory the cabinet lies
  // in; answers 1 when all were written, else 0, having written none, and
  // Failure() says why. With `deleteCabinet` the cabinet goes after success.
  // With `onlyName` the cabinet must hold exactly one file of that name: a
  // partner's cabinet then cannot overwrite any other file of the directory.
  int UnpackFile(const char* cabinetPath, bool deleteCabinet, const char* onlyName = nullptr);

  // Why the last PackFile or UnpackFile answered 0; empty after a success.
  const std::string& Failure() const { return failure_; }

 private:
  uint64_t maxFileBytes_;
  std::string failure_;
};

}  // namespace kestrum
