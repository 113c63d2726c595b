// voWaveSound playing wave files into ALSA's file sink.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "vosound_test.h"

namespace kestrum::test {
namespace {

class WaveSoundTest : public VoSoundTest {
 protected:
  HRESULT Play(const std::string& path, int32_t isFile = 1) {
    ComPtr<IvoWaveSound> sound = NewWaveSound();
    BString b = BString::FromUtf8(path);
    EXPECT_EQ(sound->put_Sound(b.get()), S_OK);
    EXPECT_EQ(sound->put_IsFile(isFile), S_OK);
    return sound->Execute();
  }
};

// Sample data of `frames` frames of `frameBytes` bytes each, no two alike.
std::string Data(size_t frames, size_t frameBytes) {
  std::string data;
  for (size_t i = 0; i < frames * frameBytes; ++i) data.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
  return data;
}

// The sink receives the wave's sample data exactly, whatever its layout.
TEST_F(WaveSoundTest, PlaysTheWholeSampleDataUnchanged) {
  struct Case {
    const char* name;
    uint16_t tag, channels;
    uint32_t rate;
    uint16_t bits;
  };
  const Case cases[] = {
      {"8-bit mono", 1, 1, 8000, 8},
      {"16-bit stereo", 1, 2, 44100, 16},
      {"24-bit stereo", 1, 2, 48000, 24},
      {"32-bit extensible", 0xFFFE, 1, 22050, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Data(5000, c.channels * c.bits / 8);
    const std::string path = dir_.File("sound.wav");
    WriteFile(path, MakeWave(c.tag, c.channels, c.rate, c.bits, data));
    ASSERT_EQ(Play(path), S_OK);
    EXPECT_TRUE(ReadFile(sink()) == data) << "played " << ReadFile(sink()).size() << " of " << data.size() << " bytes";
    unlink(sink().c_str());
  }
}

// A writer that never filled in the data size leaves it too large: the
// data ends with the file, in whole frames. IsFile 0 takes Sound as a
// file's path all the same.
TEST_F(WaveSoundTest, DataDeclaredLongerThanTheFileEndsWithTheFile) {
  const std::string data = Data(1000, 4);
  const std::string path = dir_.File("stream.wav");
  WriteFile(path, MakeWave(1, 2, 8000, 16, data + "xy", 0xFFFFFFFF));
  ASSERT_EQ(Play(path, /*isFile=*/0), S_OK);
  EXPECT_TRUE(ReadFile(sink()) == data);
}

// Nothing that cannot be played is reported as played, and no default
// sound stands in for it.
TEST_F(WaveSoundTest, WhatCannotBePlayedFails) {
  const std::string notWave = dir_.File("text.wav");
  WriteFile(notWave, "just some text, long enough to be read as a header\n");
  const std::string floats = dir_.File("float.wav");
  WriteFile(floats, MakeWave(3, 1, 8000, 32, Data(100, 4)));
  const std::string noData = dir_.File("nodata.wav");
  std::string cut = MakeWave(1, 1, 8000, 16, "");
  WriteFile(noData, cut.substr(0, cut.size() - 8));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"no sound named", ""},
      {"missing file", dir_.File("missing.wav")},
      {"a directory", dir_.path()},
      {"not a wave", notWave},
      {"float samples", floats},
      {"no data chunk", noData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Play(c.path), E_FAIL);
    EXPECT_FALSE(Exists(sink()));
  }
}

TEST_F(WaveSoundTest, AnUnreadableFileFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = dir_.File("locked.wav");
  WriteFile(path, MakeWave(1, 1, 8000, 16, Data(10, 2)));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_EQ(Play(path), E_FAIL);
}

TEST_F(WaveSoundTest, AMissingDeviceFails) {
  const std::string path = dir_.File("sound.wav");
  WriteFile(path, MakeWave(1, 1, 8000, 16, Data(10, 2)));
  UseMissingDevice();
  EXPECT_EQ(Play(path), E_FAIL);
}

}  // namespace
}  // namespace kestrum::test
