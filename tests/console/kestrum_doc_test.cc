/*
 * Drives a KestrumDoc against a recording store and scripted prompts, so its rules for replacing,
 * opening and saving a job set are checked without files or windows. A test sets the answer or
 * failure it wants, calls the document, then compares the store's call log, the titles asked about
 * and the errors shown. The log keeps call order, which is how a test proves that a save came
 * before the open that replaces the edited job set.
 */
#include "console/logic/kestrum_doc.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrum::console {
namespace {

// Records what the document asked of the engine; a failure can be injected.
class RecordingStore final : public JobSetStore {
 public:
  Status NewJobSet() override {
    calls.push_back("new");
    return Status::Ok();
  }
  Status OpenJobSet(const std::string& path) override {
    // Logged before the result is chosen, so a failed attempt shows in the log too.
    calls.push_back("open " + path);
    return openFails ? Status::Error("the file is damaged at byte 12") : Status::Ok();
  }
  Status SaveJobSet(const std::string& path) override {
    calls.push_back("save " + path);
    return saveFails ? Status::Error("No space left on device", 28) : Status::Ok();
  }
  std::vector<std::string> calls;
  bool openFails = false;
  bool saveFails = false;
};

// Answers at once from preset fields and keeps what it was asked. The defaults are Cancel and no
// path, so a test that scripts nothing gets the answer that discards nothing.
class ScriptedPrompts final : public DocumentPrompts {
 public:
  Answer AskSaveChanges(const std::string& title) override {
    asked.push_back(title);
    return answer;
  }
  std::optional<std::string> AskSavePath() override { return savePath; }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  Answer answer = Answer::kCancel;
  std::optional<std::string> savePath;
  std::vector<std::string> asked;
  std::vector<std::string> errors;
};

struct DocFixture : ::testing::Test {
  RecordingStore store;
  ScriptedPrompts prompts;
  // Must stay declared after store and prompts: members are built in this order, and the document
  // is constructed from both.
  KestrumDoc doc{store, prompts};
};

TEST_F(DocFixture, UnmodifiedDocumentIsReplacedWithoutAsking) {
  EXPECT_TRUE(doc.OnOpen("/j/a.kst"));
  EXPECT_TRUE(doc.OnNew());
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(store.calls, (std::vector<std::string>{"open /j/a.kst", "new"}));
}

// Cancel changes nothing: no engine call, the document stays modified.
TEST_F(DocFixture, CancelKeepsEverything) {
  ASSERT_TRUE(doc.OnOpen("/j/a.kst"));
  doc.SetModified();
  prompts.answer = DocumentPrompts::Answer::kCancel;
  EXPECT_FALSE(doc.OnNew());
  EXPECT_FALSE(doc.OnOpen("/j/b.kst"));
  EXPECT_FALSE(doc.SaveModified());
  // One question for each of the three calls, naming the file without its directory.
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{"a.kst", "a.kst", "a.kst"}));
  EXPECT_EQ(store.calls, (std::vector<std::string>{"open /j/a.kst"}));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.Path(), "/j/a.kst");
}

// With Yes, a.kst is saved under its own path before b.kst is opened. With No, "new" follows
// directly and no save of b.kst appears in the log.
TEST_F(DocFixture, YesSavesFirstAndNoDiscards) {
  ASSERT_TRUE(doc.OnOpen("/j/a.kst"));
  doc.SetModified();
  prompts.answer = DocumentPrompts::Answer::kYes;
  EXPECT_TRUE(doc.OnOpen("/j/b.kst"));
  doc.SetModified();
  prompts.answer = DocumentPrompts::Answer::kNo;
  EXPECT_TRUE(doc.OnNew());
  EXPECT_EQ(store.calls,
            (std::vector<std::string>{"open /j/a.kst", "save /j/a.kst", "open /j/b.kst", "new"}));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.Title(), "Untitled");
}

// A failed save answers like Cancel: the edits are not thrown away.
TEST_F(DocFixture, FailedSaveKeepsTheEditedJobSet) {
  ASSERT_TRUE(doc.OnOpen("/j/a.kst"));
  doc.SetModified();
  store.saveFails = true;
  prompts.answer = DocumentPrompts::Answer::kYes;
  EXPECT_FALSE(doc.OnNew());
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_NE(prompts.errors[0].find("No space left on device"), std::string::npos);
  // The save is still the last call, so no "new" reached the store after it failed.
  EXPECT_EQ(store.calls.back(), "save /j/a.kst");
}

// A job set that cannot be read leaves the document as it was.
TEST_F(DocFixture, FailedOpenKeepsTheDocument) {
  ASSERT_TRUE(doc.OnOpen("/j/a.kst"));
  store.openFails = true;
  EXPECT_FALSE(doc.OnOpen("/j/bad.kst"));
  EXPECT_EQ(doc.Path(), "/j/a.kst");
  ASSERT_EQ(prompts.errors.size(), 1u);
  // The error names the file that was tried, not the one still open, and carries the store's
  // reason.
  EXPECT_NE(prompts.errors[0].find("/j/bad.kst"), std::string::npos);
  EXPECT_NE(prompts.errors[0].find("damaged at byte 12"), std::string::npos);
}

TEST_F(DocFixture, UntitledSaveAsksForAPathAndAddsTheExtension) {
  prompts.savePath = std::nullopt;
  // Without a chosen path the save is given up: it returns false and the store is not called.
  EXPECT_FALSE(doc.OnSave());
  EXPECT_TRUE(store.calls.empty());
  prompts.savePath = "/j/new";
  EXPECT_TRUE(doc.OnSave());
  EXPECT_EQ(doc.Path(), "/j/new.kst");
  EXPECT_EQ(doc.Title(), "new.kst");
  // Saving again must write "/j/new.kst" once more, not add a second extension.
  EXPECT_TRUE(doc.OnSave());
  EXPECT_EQ(store.calls, (std::vector<std::string>{"save /j/new.kst", "save /j/new.kst"}));
}

}  // namespace
}  // namespace kestrum::console
