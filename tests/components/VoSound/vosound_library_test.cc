// VoSound as a component library: its classes are registered under their
// identities and created by class id, with their defaults and dispatch ids.
#include <gtest/gtest.h>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "vosound_test.h"

namespace kestrum::test {
namespace {

using VoSoundLibraryTest = VoSoundTest;

// Takes each class from name to object: both ProgIDs must lead to the same class identifier, the
// object is created from that identifier, and its member names are looked up through IDispatch.
TEST_F(VoSoundLibraryTest, EveryClassIsRegisteredUnderItsProgIDsWithItsDispatchIds) {
  struct Member {
    const char16_t* name;
    DISPID id;
  };
  struct Class {
    const char16_t* progId;
    const char16_t* versionedProgId;
    CLSID clsid;
    IID iid;
    IID foreign;
    std::vector<Member> members;
  };
  const Class classes[] = {
      {u"VoSound.voBeep", u"VoSound.voBeep.1", CLSID_voBeep, IID_IvoBeep, IID_IvoWaveSound,
       {{u"Frequency", 1}, {u"Duration", 2}, {u"Execute", 3}, {u"Configure", 4}}},
      {u"VoSound.voWaveSound", u"VoSound.voWaveSound.1", CLSID_voWaveSound, IID_IvoWaveSound, IID_IvoBeep,
       {{u"Sound", 1}, {u"IsFile", 2}, {u"Execute", 3}, {u"Configure", 4}}},
  };
  for (const Class& c : classes) {
    SCOPED_TRACE(Utf8FromBstr(c.progId));
    for (const char16_t* progId : {c.progId, c.versionedProgId}) {
      CLSID clsid;
      // A failed lookup ends the test here, before the uninitialized clsid is compared.
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << TakeErrorText();
      EXPECT_EQ(clsid, c.clsid);
    }
    // The pointer asked for by c.iid is received as an IDispatch pointer, which works because both
    // interfaces begin with IDispatch's methods.
    ComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, c.iid, object.ReceiveVoid()), S_OK)
        << TakeErrorText();
    void* other = nullptr;
    // Each class must refuse the other's interface, which would show up two classes swapped in the
    // library.
    EXPECT_EQ(object->QueryInterface(c.foreign, &other), E_NOINTERFACE);
    for (const Member& m : c.members) {
      // 0 is no member's id in the table, so a lookup that leaves id untouched fails the
      // comparison.
      DISPID id = 0;
      EXPECT_EQ(object->GetIDsOfNames(&m.name, 1, &id), S_OK);
      EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
    }
  }
}

TEST_F(VoSoundLibraryTest, ANewWaveSoundHasNoSoundAndIsAFile) {
  ComPtr<IvoWaveSound> sound = NewWaveSound();
  BString text;
  EXPECT_EQ(sound->get_Sound(text.Receive()), S_OK);
  // An empty Sound must come back as an allocated empty string, although COM callers commonly
  // treat a null BSTR as empty too.
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(text.Utf8(), "");
  int32_t isFile = 0;
  EXPECT_EQ(sound->get_IsFile(&isFile), S_OK);
  EXPECT_EQ(isFile, 1);
  EXPECT_EQ(sound->Configure(), S_FALSE);
}

}  // namespace
}  // namespace kestrum::test
