/*
 * Pins the action table field by field, then checks that the categories and the two lookups agree
 * with it. The lookups differ for unknown ids: FindActionType answers a row index and falls back
 * to 0, while FindKnownActionType answers a null pointer.
 */
#include "engine/actions/action_table.h"

#include "engine/actions/action_runners.h"

#include <string>

#include <gtest/gtest.h>

namespace kestrum {

// The ids are stored in documents and the names are shown and matched by
// users, so the table must hold exactly these rows in this order.
TEST(ActionTable, HoldsTheTwelveKindsInOrder) {
  struct Row { int32_t id; const char* name; ActionRunner runner; int32_t config; int32_t category; };
  const Row expected[] = {
      {1, "Dialup Connect", RunDialupConnect, 1, 1},
      {2, "Dialup Disconnect", RunDialupDisconnect, 11, 1},
      {5, "Execute External Application", RunExecuteExternalApplication, 3, 2},
      {10, "Sleep", RunSleep, 4, 3},
      {12, "Start Send Job", RunStartSendJob, 9, 3},
      {13, "Start Receive Job", RunStartReceiveJob, 9, 3},
      {14, "Start Job", RunStartJob, 9, 3},
      {15, "Stop Job", RunStopJob, 9, 3},
      {16, "Write Log", RunWriteLog, 10, 3},
      {31, "Beep", RunBeep, 6, 5},
      {40, "FTP Transport", RunFTPTransport, 14, 6},
      {45, "File Transport", RunFileTransport, 15, 6},
  };
  auto types = ActionTypes();
  // The loop below indexes the expected rows by the table's size, so a difference in size has to
  // end the test here.
  ASSERT_EQ(types.size(), std::size(expected));
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(types[i].id, expected[i].id);
    // Compares the characters, not the pointers.
    EXPECT_STREQ(types[i].name, expected[i].name);
    EXPECT_EQ(types[i].runner, expected[i].runner);
    EXPECT_EQ(types[i].configType, expected[i].config);
    EXPECT_EQ(types[i].category, expected[i].category);
  }
}

TEST(ActionTable, FiveCategoriesAndEveryKindFilesUnderOne) {
  auto cats = ActionCategories();
  ASSERT_EQ(cats.size(), 5u);
  // The category ids have a gap at 4, so an id cannot serve as an index into this list.
  const std::pair<int32_t, std::string> expected[] = {
      {1, "Dialup"}, {2, "External Applications"}, {3, "Job Management. Node Services"},
      {5, "Sound"}, {6, "Transport"}};
  for (size_t i = 0; i < cats.size(); ++i) {
    EXPECT_EQ(cats[i].id, expected[i].first);
    EXPECT_EQ(cats[i].name, expected[i].second);
  }
  for (const ActionType& t : ActionTypes()) {
    bool found = false;
    for (const ActionCategory& c : cats) found = found || c.id == t.category;
    EXPECT_TRUE(found) << t.name;
  }
}

TEST(ActionTable, FindAnswersTheRowAndFirstRowForUnknownIds) {
  EXPECT_EQ(FindActionType(1), 0);
  // The answer is the position in the table, not the id: 45 is the twelfth row, hence 11.
  EXPECT_EQ(FindActionType(45), 11);
  EXPECT_EQ(FindActionType(31), 9);
  for (int32_t unknown : {0, 3, 99, -1}) {
    // Row 0 is also the correct answer for id 1, so this result alone cannot tell a known id from
    // an unknown one.
    EXPECT_EQ(FindActionType(unknown), 0) << unknown;
    EXPECT_EQ(FindKnownActionType(unknown), nullptr) << unknown;
  }
  ASSERT_NE(FindKnownActionType(40), nullptr);
  EXPECT_STREQ(FindKnownActionType(40)->name, "FTP Transport");
}

}  // namespace kestrum
