/*
 * Gives transports their common base: on a send it packs the job's exchange file into a cabinet,
 * on a receive it unpacks a cabinet back into an exchange file. Connection steps do nothing here
 * beyond emptying the file list. Direction, current name, tag and local directory are shared state
 * that must be set before Transfer, because PackOrUnpack builds its paths from them. The remaining
 * helpers screen mailbox names and clear scratch files.
 */
#include "engine/transport/transport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/transport/cabinet_packer.h"
#include "engine/transport/plain_name.h"
#include "engine/transport/transport_exp.h"
#include "platform/scratch_files.h"

namespace kestrum {

namespace {

// The exchange file a fetched cabinet gives: its name with the last three
// characters replaced by "dat" (kst02S.02S gives kst02S.dat).
std::string ExchangeNameFor(const std::string& cabinetName) {
  // The test keeps the unsigned subtraction from wrapping; a name of two characters keeps nothing
  // and gives just "dat".
  size_t keep = cabinetName.size() >= 3 ? cabinetName.size() - 3 : 0;
  return cabinetName.substr(0, keep) + "dat";
}

}  // namespace

CTransport::CTransport(JobLog log) : log_(log) {}

CTransport::~CTransport() = default;

int CTransport::Open() { return 0; }

void CTransport::Disconnect() {}

int CTransport::Connect(const char*, const char*, const char*) {
  ClearFileList();
  return 0;
}

int CTransport::Transfer() { return PackOrUnpack(); }

void CTransport::DeleteCabinet() {
  // The path is forgotten whether or not unlink succeeds, so a second call does nothing.
  if (cabinetPath_.empty()) return;
  ::unlink(cabinetPath_.c_str());
  cabinetPath_.clear();
}

void CTransport::SetLocalDirectory(std::string_view dir) {
  localDirectory_ = dir;
  // Converting first lets a trailing "\" count as the separator: "out\kst\" becomes "out/kst/"
  // with no second slash. An empty directory stays empty, and LocalPath then gives the bare name.
  std::replace(localDirectory_.begin(), localDirectory_.end(), '\\', '/');
  if (!localDirectory_.empty() && localDirectory_.back() != '/') localDirectory_ += '/';
}

int CTransport::PackOrUnpack() {
  CCabinetPacker packer;
  if (direction_ == kSend) {
    std::string exchangePath = LocalPath(currentName_ + "dat");
    // Set before packing, so the path is still known to DeleteCabinet if the pack throws.
    cabinetPath_ = LocalPath(currentName_ + tag_);
    if (!packer.PackFile(cabinetPath_.c_str(), exchangePath.c_str(), true))
      throw CvoTransportExp("Error compressing file " + exchangePath + ": " + packer.Failure(), 10);
    return 0;
  }
  // On a receive the current name is already the cabinet's whole file name, so no tag is added.
  std::string cabinetPath = LocalPath(currentName_);
  cabinetPath_.clear();
  // Only the exchange file the cabinet's name promises may come out of it.
  if (!packer.UnpackFile(cabinetPath.c_str(), true, ExchangeNameFor(currentName_).c_str())) {
    // The partner's copy stays in the mailbox; nothing of it stays here.
    ::unlink(cabinetPath.c_str());
    throw CvoTransportExp("Error decompressing file " + cabinetPath + ": " + packer.Failure(), 11);
  }
  return 0;
}

void CTransport::ReceiveCabinet(const std::string& name) {
  // PackOrUnpack reads the name from this member, and unpacks only if the direction is already
  // kReceive. When it throws, the list is left without an entry for this cabinet.
  currentName_ = name;
  PackOrUnpack();
  fileList_.Add(std::make_unique<std::string>(LocalPath(ExchangeNameFor(name))));
}

void CTransport::RemoveLeftovers() const {
  if (localDirectory_.empty()) return;
  RemoveAbandonedScratchFiles(localDirectory_, [](std::string_view name) {
    // A download's "<name>.part-<pid>-<n>-<n>".
    size_t part = name.rfind(".part-");
    // Something must stand before the marker, and only digits and dashes after it:
    // "a.02S.part-12-3-4" matches, "a.part-old" does not and is not tried against the second form.
    if (part != std::string_view::npos && part > 0) {
      std::string_view tail = name.substr(part + 6);
      return !tail.empty() && tail.find_first_not_of("0123456789-") == std::string_view::npos;
    }
    // A pack's or unpack's "<name>.XXXXXX_".
    if (name.size() < 9 || name.back() != '_' || name[name.size() - 8] != '.') return false;
    // Nine characters is the shortest match: in "a.Ab12Cd_" the dot is at index 1 and these six
    // characters start at index 2.
    std::string_view random = name.substr(name.size() - 7, 6);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  });
}

bool CTransport::AcceptPartnerName(const std::string& name) const {
  if (IsPlainBaseName(name)) return true;
  Log("Passed over mailbox file with unsafe name ", name);
  return false;
}

bool CTransport::IsPartnerCabinet(const std::string& name, std::string_view suffix) const {
  // The suffix is tested first, so unrelated mailbox files are skipped without a log line.
  return !suffix.empty() && name.ends_with(suffix) && AcceptPartnerName(name);
}

void CTransport::RequireRemoteDirectory() const {
  if (remoteDirectory_.empty())
    throw CvoTransportExp("Unable to reach remote mailbox (no mailbox directory is set in the action)",
                          12);
}

void CTransport::Log(const char* message, const std::string& parameter) const {
  log_.Write(message, parameter.c_str());
}

}  // namespace kestrum
