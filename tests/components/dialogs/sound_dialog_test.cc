// The "Beep" and "Wave Sound" dialogs with real widgets (Xvfb).
#include <wx/dialog.h>

#include "components/VoSound/api/ivo_beep.h"
#include "components/VoSound/api/ivo_wave_sound.h"
#include "dialog_test.h"

namespace kestrum::test {
namespace {

// Tests take a new object from these helpers and count on its starting values, frequency 100 and
// duration 1, which the refused rows check again after the dialog has closed.
class SoundDialogTest : public DialogTest {
 protected:
  ComPtr<IvoBeep> NewBeep() { return New<IvoBeep>(CLSID_voBeep, IID_IvoBeep); }
  ComPtr<IvoWaveSound> NewWaveSound() { return New<IvoWaveSound>(CLSID_voWaveSound, IID_IvoWaveSound); }
};

// ASSERT_EQ cannot be used here because it returns without a value; after a failed EXPECT_EQ the
// caller still gets v, which is 0 unless the getter wrote to it.
int16_t Frequency(IvoBeep* beep) {
  int16_t v = 0;
  EXPECT_EQ(beep->get_Frequency(&v), S_OK);
  return v;
}
int16_t Duration(IvoBeep* beep) {
  int16_t v = 0;
  EXPECT_EQ(beep->get_Duration(&v), S_OK);
  return v;
}

// The step is queued before Configure because that call runs the modal dialog and returns only
// once it has closed; what the step captured is therefore checked afterwards.
TEST_F(SoundDialogTest, BeepOkStoresTheTypedValues) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto beep = NewBeep();
  ModalDriver driver;
  std::string title, shownFrequency;
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shownFrequency = GetText(d, 201);
    SetText(d, 201, "1000");
    // The spaces around 250 must be ignored when the text is read as a number.
    SetText(d, 202, " 250 ");
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(beep->Configure(), S_OK);
  EXPECT_EQ(title, "Beep");
  EXPECT_EQ(shownFrequency, "100");
  EXPECT_EQ(Frequency(beep.get()), 1000);
  EXPECT_EQ(Duration(beep.get()), 250);
}

// A refused value shows the message, keeps the dialog open and stores
// nothing; a corrected one is then taken. The ends of the range are accepted.
TEST_F(SoundDialogTest, BeepRefusesValuesOutOfRangeAndStaysOpen) {
  KESTRUM_REQUIRE_TOOLKIT();
  struct Case {
    const char* frequency;
    const char* duration;
    const char* message;  // nullptr: accepted
  };
  // Each refused row breaks one field only, so the message can be tied to it: bad durations go
  // with the valid frequency 40. Text that is no number gets the range message too. 70000 must be
  // refused before it is narrowed, as cutting it to 16 bits would give 4464, a value within the
  // range.
  const Case cases[] = {
      {"30", "5", "Validation Error: Frequency must be in 40 - 32000 range"},
      {"32001", "5", "Validation Error: Frequency must be in 40 - 32000 range"},
      {"abc", "5", "Validation Error: Frequency must be in 40 - 32000 range"},
      {"40", "-1", "Validation Error: Duration must be in 0 - 32767 range"},
      {"40", "70000", "Validation Error: Duration must be in 0 - 32767 range"},
      {"40", "0", nullptr},
      {"32000", "32767", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frequency) + " / " + c.duration);
    auto beep = NewBeep();
    ModalDriver driver;
    bool stillOpen = false;
    driver.Then([&](wxDialog* d) {
      SetText(d, 201, c.frequency);
      SetText(d, 202, c.duration);
      PressButton(d, wxID_OK);
      stillOpen = d->IsModal();
      // An accepted row has already closed the dialog with OK. A refused one needs Cancel, or
      // Configure would not return.
      if (stillOpen) PressButton(d, wxID_CANCEL);
    });
    if (c.message) driver.ThenMessageBox();
    const HRESULT hr = beep->Configure();
    if (c.message) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_TRUE(stillOpen);
      ASSERT_EQ(driver.messages().size(), 1u);
      EXPECT_EQ(driver.messages()[0], c.message);
      // Storing is all or nothing: in the rows with a bad duration the frequency 40 is valid, yet
      // 100 must remain.
      EXPECT_EQ(Frequency(beep.get()), 100);
      EXPECT_EQ(Duration(beep.get()), 1);
    } else {
      EXPECT_EQ(hr, S_OK);
      // Comparing as text works because the accepted rows hold plain digits without spaces or
      // leading zeros.
      EXPECT_EQ(std::to_string(Frequency(beep.get())), c.frequency);
      EXPECT_EQ(std::to_string(Duration(beep.get())), c.duration);
    }
  }
}

TEST_F(SoundDialogTest, BeepRefusedThenCorrectedTakesTheCorrection) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto beep = NewBeep();
  ModalDriver driver;
  // Both presses happen in one run of the dialog, so the second one reaches an open dialog only if
  // the refusal of 30 did not close it.
  driver.Then([&](wxDialog* d) {
    SetText(d, 201, "30");
    PressButton(d, wxID_OK);
    SetText(d, 201, "1000");
    PressButton(d, wxID_OK);
  });
  driver.ThenMessageBox();
  EXPECT_EQ(beep->Configure(), S_OK);
  EXPECT_EQ(Frequency(beep.get()), 1000);
  EXPECT_EQ(driver.messages().size(), 1u);
}

TEST_F(SoundDialogTest, CancelChangesNothing) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto beep = NewBeep();
  auto wave = NewWaveSound();
  PutText(wave.get(), &IvoWaveSound::put_Sound, "/tmp/ding.wav");
  ModalDriver driver;
  // The steps are queued in the order of the Configure calls below: the first uses the Beep field
  // 201, the second the Wave Sound field 203, so swapping the calls would need the steps swapped
  // too.
  driver.Then([](wxDialog* d) {
    SetText(d, 201, "2000");
    PressButton(d, wxID_CANCEL);
  });
  driver.Then([](wxDialog* d) {
    SetText(d, 203, "/tmp/other.wav");
    PressButton(d, wxID_CANCEL);
  });
  // S_FALSE is a success code in COM, so a SUCCEEDED test could not tell Cancel from OK; the exact
  // value is compared.
  EXPECT_EQ(beep->Configure(), S_FALSE);
  EXPECT_EQ(wave->Configure(), S_FALSE);
  EXPECT_EQ(Frequency(beep.get()), 100);
  EXPECT_EQ(Text(wave.get(), &IvoWaveSound::get_Sound), "/tmp/ding.wav");
}

TEST_F(SoundDialogTest, WaveSoundOkStoresThePath) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto wave = NewWaveSound();
  ModalDriver driver;
  // Starting from "unset" proves that the empty text expected below was read from the field, not
  // left over from a step that did not run.
  std::string title, shown = "unset";
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shown = GetText(d, 203);
    // The space and the two-byte letter check that the path comes back byte for byte as UTF-8.
    SetText(d, 203, "/srv/sounds/gong é.wav");
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(wave->Configure(), S_OK);
  EXPECT_EQ(title, "Wave Sound");
  EXPECT_EQ(shown, "");
  EXPECT_EQ(Text(wave.get(), &IvoWaveSound::get_Sound), "/srv/sounds/gong é.wav");
}

}  // namespace
}  // namespace kestrum::test
