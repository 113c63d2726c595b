#include "engine/transport/mszip_cabinet_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrum {

namespace {

// The sizes and fields of the cabinet format: one header, one folder, one
// file entry, then the data blocks.
constexpr size_t kHeaderBytes = 36;
constexpr size_t kFolderBytes = 8;
constexpr size_t kFileFixedBytes = 16;
constexpr size_t kDataHeaderBytes = 8;
constexpr size_t kBlockBytes = 32768;
constexpr uint16_t kCompressMszip = 1;
constexpr uint16_t kNameIsUtf8 = 0x80;
// Fastest deflate: twice the speed of the default level for about a tenth
// more bytes, and exchange files compress well at either.
constexpr int kDeflateLevel = 1;
// Blocks a thread deflates per round; a round holds threads times this
// many blocks of the source in memory.
constexpr size_t kBlocksPerThread = 16;
constexpr unsigned kMostThreads = 4;

void Put16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xff);
  b += static_cast<char>(v >> 8);
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The format's checksum: the XOR of the little-endian 32-bit words, the
// last partial word taken with its first byte highest.
uint32_t Checksum(const unsigned char* data, size_t bytes, uint32_t seed) {
  uint32_t sum = seed;
  size_t i = 0;
  for (; i + 4 <= bytes; i += 4)
    sum ^= static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
           static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
  uint32_t last = 0;
  for (; i < bytes; ++i) last = last << 8 | data[i];
  return sum ^ last;
}

Status WriteAll(int fd, const char* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("write the cabinet", errno);
    }
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

// Reads `bytes` bytes, or fewer only at the end of the file.
Result<size_t> ReadFull(int fd, unsigned char* data, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::read(fd, data + got, bytes - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("read the file to pack", errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

class Deflater final {
 public:
  Deflater() { ok_ = deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  bool ok() const { return ok_; }
  uLong Bound(uLong bytes) { return deflateBound(&z_, bytes); }

  // Deflates `in` as a complete raw stream into `out`; answers its length.
  Result<size_t> Block(unsigned char* in, size_t inBytes, unsigned char* out, size_t outBytes) {
    if (deflateReset(&z_) != Z_OK) return Status::Error("the compressor cannot be reset");
    z_.next_in = in;
    z_.avail_in = static_cast<uInt>(inBytes);
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(outBytes);
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return Status::Error("a block cannot be compressed");
    return outBytes - z_.avail_out;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

Status WriteMszipCabinet(int in, const CabinetEntry& entry, int out, unsigned threads) {
  const uint64_t blocks = (entry.size + kBlockBytes - 1) / kBlockBytes;
  if (blocks > 0xffff) return Status::Error("the file is too large for one cabinet folder", EFBIG);
  const size_t fileBytes = kFileFixedBytes + entry.name.size() + 1;
  const uint32_t dataStart = static_cast<uint32_t>(kHeaderBytes + kFolderBytes + fileBytes);
  uint16_t attributes = entry.attributes;
  for (unsigned char c : entry.name)
    if (c >= 0x80) attributes |= kNameIsUtf8;

  // The header's total size is written last, once known.
  std::string head;
  head += "MSCF";
  Put32(head, 0);
  Put32(head, 0);  // the cabinet's size
  Put32(head, 0);
  Put32(head, kHeaderBytes + kFolderBytes);  // the first file entry
  Put32(head, 0);
  head += static_cast<char>(3);  // format version 1.3
  head += static_cast<char>(1);
  Put16(head, 1);  // folders
  Put16(head, 1);  // files
  Put16(head, 0);  // flags
  Put16(head, entry.setId);
  Put16(head, 0);  // the cabinet's number in its set
  Put32(head, dataStart);
  Put16(head, static_cast<uint16_t>(blocks));
  Put16(head, kCompressMszip);
  Put32(head, static_cast<uint32_t>(entry.size));
  Put32(head, 0);  // offset in the folder
  Put16(head, 0);  // folder
  Put16(head, entry.dosDate);
  Put16(head, entry.dosTime);
  Put16(head, attributes);
  head += entry.name;
  head += '\0';
  if (Status st = WriteAll(out, head.data(), head.size()); !st.ok()) return st;

  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  threads = static_cast<unsigned>(std::clamp<uint64_t>(blocks / kBlocksPerThread, 1, threads));
  std::vector<std::unique_ptr<Deflater>> deflaters;
  for (unsigned t = 0; t < threads; ++t) {
    deflaters.push_back(std::make_unique<Deflater>());
    if (!deflaters.back()->ok()) return Status::Error("the compressor cannot be started");
  }
  const size_t round = threads * kBlocksPerThread;
  std::vector<unsigned char> plain(round * kBlockBytes);
  const size_t outCapacity = kDataHeaderBytes + 2 + deflaters[0]->Bound(kBlockBytes);
  std::vector<unsigned char> packed(round * outCapacity);
  std::vector<size_t> packedBytes(round);
  std::vector<Status> failures(threads);
  uint64_t total = head.size();
  uint64_t left = entry.size;
  for (uint64_t first = 0; first < blocks; first += round) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(round, blocks - first));
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, count * kBlockBytes));
    Result<size_t> got = ReadFull(in, plain.data(), want);
    if (!got.ok()) return got.status();
    if (*got != want) return Status::Error("the file to pack became shorter while it was packed");
    // Each thread deflates a run of the round's blocks into its own slots;
    // the blocks are then written in order.
    const size_t perThread = (count + threads - 1) / threads;
    auto deflate = [&](unsigned t) {
      for (size_t b = t * perThread; b < std::min(count, (t + 1) * perThread); ++b) {
        const size_t bytes = std::min(kBlockBytes, want - b * kBlockBytes);
        unsigned char* h = packed.data() + b * outCapacity;
        unsigned char* data = h + kDataHeaderBytes;
        data[0] = 'C';
        data[1] = 'K';
        Result<size_t> deflated =
            deflaters[t]->Block(plain.data() + b * kBlockBytes, bytes, data + 2, outCapacity - kDataHeaderBytes - 2);
        if (!deflated.ok()) {
          failures[t] = deflated.status();
          return;
        }
        const size_t dataBytes = *deflated + 2;
        if (dataBytes > 0xffff) {
          failures[t] = Status::Error("a block does not fit its cabinet entry");
          return;
        }
        // The checksum covers the data, then the two sizes before it.
        h[4] = static_cast<unsigned char>(dataBytes & 0xff);
        h[5] = static_cast<unsigned char>(dataBytes >> 8);
        h[6] = static_cast<unsigned char>(bytes & 0xff);
        h[7] = static_cast<unsigned char>(bytes >> 8);
        const uint32_t sum = Checksum(h + 4, 4, Checksum(data, dataBytes, 0));
        for (int i = 0; i < 4; ++i) h[i] = static_cast<unsigned char>((sum >> (8 * i)) & 0xff);
        packedBytes[b] = kDataHeaderBytes + dataBytes;
      }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(deflate, t);
      } catch (const std::system_error&) {
        deflate(t);  // no thread to be had: this one does the share
      }
    }
    deflate(0);
    for (std::thread& helper : helpers) helper.join();
    for (const Status& failure : failures)
      if (!failure.ok()) return failure;
    // Closed up behind each other (each moves no further right than it
    // stands) and written at once.
    size_t roundBytes = 0;
    for (size_t b = 0; b < count; ++b) {
      std::memmove(packed.data() + roundBytes, packed.data() + b * outCapacity, packedBytes[b]);
      roundBytes += packedBytes[b];
    }
    if (Status st = WriteAll(out, reinterpret_cast<const char*>(packed.data()), roundBytes); !st.ok()) return st;
    total += roundBytes;
    left -= want;
  }
  if (total > 0xffffffffu) return Status::Error("the cabinet would pass 4 GiB", EFBIG);
  std::string size;
  Put32(size, static_cast<uint32_t>(total));
  if (::pwrite(out, size.data(), size.size(), 8) != static_cast<ssize_t>(size.size()))
    return Status::FromErrno("write the cabinet", errno);
  return Status::Ok();
}

}  // namespace kestrum
