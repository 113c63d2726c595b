/*
 * Packs files into cabinets and unpacks them in temporary directories, with cabextract, libgcab
 * and the gcab tool as independent readers and writers. PackFile and UnpackFile answer 1 or 0,
 * their last argument asks for the input to be deleted after success, and Failure gives the reason
 * after a 0. Besides the answer, many tests compare the whole directory listing, which also
 * reveals leftover or missing files. PackFile takes a single source, so cabinets with several
 * files are made by the outside writers.
 */
#include "engine/transport/cabinet_packer.h"

#include <libgcab.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/local_time.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::Exists;
using test::ListDir;
using test::ReadFile;
using test::RunTool;
using test::TempDir;
using test::WriteFile;

// The same seed gives the same bytes on every call, so a test can compute the expected content
// again instead of keeping it. Such bytes hardly compress, which makes the cabinet about as large
// as its input.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// cabextract, a reader independent of the one we write with, checks every
// checksum of the cabinet.
void ExpectCabextractAccepts(const std::string& cab) {
  std::string out;
  EXPECT_EQ(RunTool({"cabextract", "-t", cab}, &out), 0) << out;
}

// Writes a cabinet holding `files` (stored name, content) with libgcab, the
// way a partner other than this system might.
void WriteForeignCabinet(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& files,
                         int compression = GCAB_COMPRESSION_MSZIP) {
  GCabCabinet* cab = gcab_cabinet_new();
  GCabFolder* folder = gcab_folder_new(compression);
  for (const auto& [name, bytes] : files) {
    GBytes* b = g_bytes_new(bytes.data(), bytes.size());
    // The name is stored as given, which lets a test put a path or ".." into a cabinet.
    GCabFile* f = gcab_file_new_with_bytes(name.c_str(), b);
    ASSERT_TRUE(gcab_folder_add_file(folder, f, FALSE, nullptr, nullptr));
    // The folder holds its own reference to the file, and the file one to its bytes, so the local
    // references can be dropped here.
    g_object_unref(f);
    g_bytes_unref(b);
  }
  ASSERT_TRUE(gcab_cabinet_add_folder(cab, folder, nullptr));
  GFile* file = g_file_new_for_path(path.c_str());
  GFileOutputStream* out = g_file_replace(file, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(gcab_cabinet_write_simple(cab, G_OUTPUT_STREAM(out), nullptr, nullptr, nullptr, nullptr));
  // The output is closed explicitly so that the finished cabinet is in place under its path before
  // the caller reads it.
  g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, nullptr);
  g_object_unref(out);
  g_object_unref(file);
  g_object_unref(folder);
  g_object_unref(cab);
}

void SetModified(const std::string& path, time_t t) {
  // Access and modification time both get whole seconds, so the value can be compared exactly with
  // st_mtime.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t Modified(const std::string& path) {
  // Zeroed first, so a file that cannot be examined yields 0 and fails the comparison in the test.
  struct stat sb {};
  stat(path.c_str(), &sb);
  return sb.st_mtime;
}

TEST(CabinetPacker, RoundTripsContentsThatCabextractAccepts) {
  // The sizes lie around the cabinet block of 32768 bytes: none, exactly one, one byte into a
  // second, and many. Random bytes cover data that does not shrink, repeated letters data that
  // shrinks a lot.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"short text", "VOREPL_ID;NAME\n1;one\n"},
      {"incompressible, several blocks", RandomBytes(200000, 7)},
      {"exactly one block", RandomBytes(32768, 8)},
      {"one byte past a block", std::string(32768, 'q') + "r"},
      {"compressible, many blocks", std::string(3000000, 'a') + "tail"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Packing and unpacking use separate directories, so the result can only come from the
    // cabinet's bytes and not from a file left by the packing.
    TempDir out, in;
    WriteFile(out.File("kst01M.dat"), bytes);
    CCabinetPacker packer;
    ASSERT_EQ(packer.PackFile(out.File("kst01M.01M").c_str(), out.File("kst01M.dat").c_str(), true), 1)
        << packer.Failure();
    // The single name proves two things: the source was deleted, as asked, and no temporary file
    // stayed behind.
    EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"kst01M.01M"});
    ExpectCabextractAccepts(out.File("kst01M.01M"));

    WriteFile(in.File("kst01M.01M"), ReadFile(out.File("kst01M.01M")));
    ASSERT_EQ(packer.UnpackFile(in.File("kst01M.01M").c_str(), true), 1) << packer.Failure();
    EXPECT_EQ(ListDir(in.path()), std::vector<std::string>{"kst01M.dat"});
    // Compared inside EXPECT_TRUE so that a failure does not print up to three million bytes.
    EXPECT_TRUE(ReadFile(in.File("kst01M.dat")) == bytes);
  }
}

TEST(CabinetPacker, StoresTheSourceBaseNameAndUnpacksBesideTheCabinet) {
  // The source lies in one directory and the cabinet in the other, which shows where the unpacked
  // file goes.
  TempDir a, c;
  WriteFile(a.File("b.dat"), "rows");
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile(c.File("b.x").c_str(), a.File("b.dat").c_str(), false), 1) << packer.Failure();
  EXPECT_EQ(ReadFile(a.File("b.dat")), "rows") << "the source stays without the delete flag";
  std::string listing;
  RunTool({"cabextract", "-l", c.File("b.x")}, &listing);
  // The name follows the column separator directly, so no directory part was stored with it.
  EXPECT_NE(listing.find("| b.dat"), std::string::npos) << listing;

  ASSERT_EQ(packer.UnpackFile(c.File("b.x").c_str(), false), 1) << packer.Failure();
  EXPECT_EQ(ReadFile(c.File("b.dat")), "rows");
  EXPECT_TRUE(Exists(c.File("b.x"))) << "the cabinet stays without the delete flag";
}

TEST(CabinetPacker, HeaderCarriesTheSystemSetId) {
  TempDir dir;
  WriteFile(dir.File("x.dat"), "x");
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile(dir.File("x.cab").c_str(), dir.File("x.dat").c_str(), true), 1);
  std::string cab = ReadFile(dir.File("x.cab"));
  // The set id occupies the bytes 0x20 and 0x21, so the cabinet must be longer than 0x21 bytes
  // before they are read.
  ASSERT_GT(cab.size(), 0x22u);
  EXPECT_EQ(cab.substr(0, 4), "MSCF");
  // The low byte comes first: 12345 is 0x3039, stored as 0x39 and then 0x30. The casts keep a byte
  // above 0x7F from turning negative.
  EXPECT_EQ(static_cast<unsigned char>(cab[0x20]) | static_cast<unsigned char>(cab[0x21]) << 8, 12345);
  ExpectCabextractAccepts(dir.File("x.cab"));
}

TEST(CabinetPacker, PathsWithoutDirectoryUseTheCurrentDirectory) {
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  WriteFile("b.dat", "here");
  CCabinetPacker packer;
  // The current directory belongs to the whole process. Results are therefore only collected here
  // and checked after the old directory is restored, since a failed assertion in between would
  // leave later tests in the wrong place.
  int packed = packer.PackFile("x.cab", "b.dat", true);
  int unpacked = packer.UnpackFile("x.cab", true);
  std::vector<std::string> names = ListDir(".");
  std::string content = ReadFile("b.dat");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(packed, 1);
  EXPECT_EQ(unpacked, 1) << packer.Failure();
  EXPECT_EQ(names, std::vector<std::string>{"b.dat"});
  EXPECT_EQ(content, "here");
}

TEST(CabinetPacker, KeepsTheLocalModificationTime) {
  test::ScopedEnv zone("TZ", "Europe/Berlin");
  TempDir dir;
  WriteFile(dir.File("t.dat"), "t");
  // The seconds are even because a cabinet stores times in steps of two seconds; an odd value
  // could not come back exactly.
  time_t when = test::LocalTime(2001, 7, 3, 4, 5, 6);  // summer time, UTC+2
  SetModified(dir.File("t.dat"), when);
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile(dir.File("t.cab").c_str(), dir.File("t.dat").c_str(), true), 1);
  std::string listing;
  RunTool({"cabextract", "-l", dir.File("t.cab")}, &listing);
  // UTC would show 02:05:06 here, two hours earlier.
  EXPECT_NE(listing.find("03.07.2001 04:05:06"), std::string::npos) << "stored as local time\n" << listing;
  ASSERT_EQ(packer.UnpackFile(dir.File("t.cab").c_str(), true), 1);
  EXPECT_EQ(Modified(dir.File("t.dat")), when);
}

TEST(CabinetPacker, CarriesTheReadOnlyFlag) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    TempDir dir;
    WriteFile(dir.File("r.dat"), "r");
    // A read-only source can still be deleted after packing, because deleting needs write
    // permission on the directory, not on the file.
    chmod(dir.File("r.dat").c_str(), readOnly ? 0444 : 0644);
    CCabinetPacker packer;
    ASSERT_EQ(packer.PackFile(dir.File("r.cab").c_str(), dir.File("r.dat").c_str(), true), 1);
    ASSERT_EQ(packer.UnpackFile(dir.File("r.cab").c_str(), true), 1);
    struct stat sb {};
    ASSERT_EQ(stat(dir.File("r.dat").c_str(), &sb), 0);
    // Read-only means that no write bit is left for anyone: 0444 & 0222 is 0, while 0644 & 0222 is
    // 0200.
    EXPECT_EQ((sb.st_mode & 0222) == 0, readOnly) << std::oct << sb.st_mode;
  }
}

TEST(CabinetPacker, ExtractingOverALongerFileLeavesExactlyTheNewContent) {
  TempDir dir;
  WriteFile(dir.File("b.dat"), "new");
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile(dir.File("b.cab").c_str(), dir.File("b.dat").c_str(), true), 1);
  // The old file has 10000 bytes and the new content 3. If the old file were not cut, 9997 old
  // bytes would follow "new".
  WriteFile(dir.File("b.dat"), std::string(10000, 'o'));
  ASSERT_EQ(packer.UnpackFile(dir.File("b.cab").c_str(), true), 1);
  EXPECT_EQ(ReadFile(dir.File("b.dat")), "new");
}

TEST(CabinetPacker, UnpacksCabinetsOtherToolsWrote) {
  TempDir src, dir;
  WriteFile(src.File("kst02S.dat"), std::string(100000, 'z') + "rows");
  WriteFile(src.File("extra.txt"), "second file");
  for (bool zip : {true, false}) {
    SCOPED_TRACE(zip ? "gcab -z" : "gcab, stored");
    std::string out;
    // With -n the tool stores bare file names. Otherwise the directories of the source paths would
    // be part of the names, and the unpacking refuses such names.
    std::vector<std::string> argv = {"gcab", "-c", "-n"};
    if (zip) argv.push_back("-z");
    argv.insert(argv.end(), {dir.File("kst02S.02S"), src.File("kst02S.dat"), src.File("extra.txt")});
    ASSERT_EQ(RunTool(argv, &out), 0) << out;
    CCabinetPacker packer;
    // Deleting the cabinet lets the second round create it afresh under the same name. That round
    // also extracts over the two files left by the first.
    ASSERT_EQ(packer.UnpackFile(dir.File("kst02S.02S").c_str(), true), 1) << packer.Failure();
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"extra.txt", "kst02S.dat"}));
    EXPECT_EQ(ReadFile(dir.File("kst02S.dat")), ReadFile(src.File("kst02S.dat")));
    EXPECT_EQ(ReadFile(dir.File("extra.txt")), "second file");
  }
}

TEST(CabinetPacker, RefusesDamagedCabinetsAndKeepsThem) {
  TempDir dir;
  // Random content keeps the cabinet large, so the byte changed below, 100 from the end, lies
  // within the file data and not in a header.
  WriteFile(dir.File("good.dat"), RandomBytes(50000, 3));
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile(dir.File("good.cab").c_str(), dir.File("good.dat").c_str(), true), 1);
  std::string good = ReadFile(dir.File("good.cab"));
  std::string flipped = good;
  // Flips a single bit. The size and all the headers stay intact, so only a check of the data
  // itself can notice it.
  flipped[good.size() - 100] ^= 0x01;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not a cabinet", "VOREPL_ID;NAME\n"},
      {"empty", ""},
      {"a byte of the data changed", flipped},
      {"cut short", good.substr(0, good.size() / 2)},
      {"only the header", good.substr(0, 36)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TempDir in;
    WriteFile(in.File("kst02S.02S"), bytes);
    EXPECT_EQ(packer.UnpackFile(in.File("kst02S.02S").c_str(), true), 0);
    // The message has to name the cabinet, so that a log line built from it tells which file was
    // refused.
    EXPECT_NE(packer.Failure().find(in.File("kst02S.02S")), std::string::npos) << packer.Failure();
    EXPECT_EQ(ListDir(in.path()), std::vector<std::string>{"kst02S.02S"}) << "no half file, cabinet kept";
    EXPECT_TRUE(ReadFile(in.File("kst02S.02S")) == bytes);
  }
}

TEST(CabinetPacker, RefusesStoredNamesThatAreNotPlain) {
  // The names climb out of the directory, enter a subdirectory or start at the root, with either
  // kind of slash. The last one is plain but equals the cabinet's own name, so extracting it would
  // overwrite the file being read.
  for (const char* name : {"..\\evil.dat", "sub\\x.dat", "/tmp/x.dat", "..", "a/../b.dat", "kst02S.02S"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    // The harmless file comes first. That it is missing from the listing afterwards shows that all
    // names are checked before anything is written.
    WriteForeignCabinet(dir.File("kst02S.02S"), {{"kst02S.dat", "fine"}, {name, "escape"}});
    CCabinetPacker packer;
    EXPECT_EQ(packer.UnpackFile(dir.File("kst02S.02S").c_str(), true), 0);
    EXPECT_NE(packer.Failure().find("nothing was extracted"), std::string::npos) << packer.Failure();
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"kst02S.02S"});
  }
}

TEST(CabinetPacker, LimitsWhatAPackTakesAndAnUnpackWrites) {
  TempDir dir;
  CCabinetPacker packer(1000);
  // One byte above the limit given to the constructor. The refused source stays although deletion
  // was asked for.
  WriteFile(dir.File("big.dat"), std::string(1001, 'b'));
  EXPECT_EQ(packer.PackFile(dir.File("big.cab").c_str(), dir.File("big.dat").c_str(), true), 0);
  EXPECT_NE(packer.Failure().find("1001 bytes, more than the 1000"), std::string::npos) << packer.Failure();
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"big.dat"});

  // Each file alone is below the limit, but 600 + 401 is 1001: the limit counts the sum over the
  // whole cabinet.
  WriteForeignCabinet(dir.File("two.cab"), {{"a.dat", std::string(600, 'a')}, {"b.dat", std::string(401, 'b')}});
  EXPECT_EQ(packer.UnpackFile(dir.File("two.cab").c_str(), true), 0);
  EXPECT_NE(packer.Failure().find("would unpack to 1001 bytes"), std::string::npos) << packer.Failure();
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"big.dat", "two.cab"}));

  // Exactly 1000 bytes are still allowed, so the limit itself is included.
  WriteForeignCabinet(dir.File("fits.cab"), {{"fits.dat", std::string(1000, 'f')}});
  EXPECT_EQ(packer.UnpackFile(dir.File("fits.cab").c_str(), true), 1) << packer.Failure();
}

TEST(CabinetPacker, FailedPackLeavesSourceAndEarlierCabinet) {
  TempDir dir;
  WriteFile(dir.File("kst01M.01M"), "earlier cabinet");
  CCabinetPacker packer;
  // The source does not exist yet. The failure must be noticed before the earlier cabinet under
  // the target name is touched.
  EXPECT_EQ(packer.PackFile(dir.File("kst01M.01M").c_str(), dir.File("kst01M.dat").c_str(), true), 0);
  EXPECT_NE(packer.Failure().find("kst01M.dat"), std::string::npos) << packer.Failure();
  EXPECT_EQ(ReadFile(dir.File("kst01M.01M")), "earlier cabinet");

  WriteFile(dir.File("kst01M.dat"), "rows");
  // Now the source exists but the target directory does not. The source must survive despite the
  // delete flag, since no cabinet holds its rows.
  EXPECT_EQ(packer.PackFile(dir.File("missing/kst01M.01M").c_str(), dir.File("kst01M.dat").c_str(), true), 0);
  EXPECT_NE(packer.Failure().find("missing"), std::string::npos) << packer.Failure();
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"kst01M.01M", "kst01M.dat"}));
}

TEST(CabinetPacker, JobsPackAndUnpackAtTheSameTime) {
  TempDir dir;
  std::vector<std::thread> jobs;
  // Starts at -1, which no pair of answers can add up to. Each thread writes only its own element,
  // so no lock is needed.
  std::vector<int> results(8, -1);
  for (int i = 0; i < 8; ++i) {
    std::string sub = dir.File("MBox" + std::to_string(1000 + i));
    mkdir(sub.c_str(), 0755);
    WriteFile(sub + "/kst01M.dat", RandomBytes(100000, i) + std::string(100000, char('a' + i)));
  }
  for (int i = 0; i < 8; ++i) {
    jobs.emplace_back([&, i] {
      std::string sub = dir.File("MBox" + std::to_string(1000 + i));
      // Each thread has its own packer and its own directory, so the jobs share nothing that the
      // test itself provides.
      CCabinetPacker packer;
      results[i] = packer.PackFile((sub + "/kst01M.01M").c_str(), (sub + "/kst01M.dat").c_str(), true) +
                   packer.UnpackFile((sub + "/kst01M.01M").c_str(), true);
    });
  }
  for (std::thread& t : jobs) t.join();
  for (int i = 0; i < 8; ++i) {
    std::string sub = dir.File("MBox" + std::to_string(1000 + i));
    // Both answers must be 1.
    EXPECT_EQ(results[i], 2);
    // The expected bytes are generated again from the seed i, which differs per job, so content
    // mixed up between jobs would be noticed.
    EXPECT_TRUE(ReadFile(sub + "/kst01M.dat") == RandomBytes(100000, i) + std::string(100000, char('a' + i)));
  }
}

}  // namespace
}  // namespace kestrum
