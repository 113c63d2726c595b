/*
 * Keeps the action kinds and their categories in two constant arrays and hands out spans and
 * pointers into them. Both lookups compare stored ids from the first row down and differ in what
 * they answer for an unknown id.
 */
#include "engine/actions/action_table.h"

#include <array>

#include "engine/actions/action_runners.h"

namespace kestrum {

namespace {

// Ids are not positions: "Sound" has id 5 but stands at index 3. The third column of kTypes refers
// to these ids.
constexpr std::array<ActionCategory, 5> kCategories{{
    {1, "Dialup"},
    {2, "External Applications"},
    {3, "Job Management. Node Services"},
    {5, "Sound"},
    {6, "Transport"},
}};

// One row per action kind. The ids are stored in documents: never
// renumber them.
constexpr ActionType kTypes[] = {
    {1, "Dialup Connect", 1, 1, RunDialupConnect},
    {2, "Dialup Disconnect", 1, 11, RunDialupDisconnect},
    {5, "Execute External Application", 2, 3, RunExecuteExternalApplication},
    {10, "Sleep", 3, 4, RunSleep},
    {12, "Start Send Job", 3, 9, RunStartSendJob},
    {13, "Start Receive Job", 3, 9, RunStartReceiveJob},
    {14, "Start Job", 3, 9, RunStartJob},
    {15, "Stop Job", 3, 9, RunStopJob},
    {16, "Write Log", 3, 10, RunWriteLog},
    {31, "Beep", 5, 6, RunBeep},
    {40, "FTP Transport", 6, 14, RunFTPTransport},
    {45, "File Transport", 6, 15, RunFileTransport},
};

}  // namespace

std::span<const ActionType> ActionTypes() { return kTypes; }

std::span<const ActionCategory> ActionCategories() { return kCategories; }

int FindActionType(int32_t actionId) {
  for (size_t i = 0; i < std::size(kTypes); ++i) {
    if (kTypes[i].id == actionId) return static_cast<int>(i);
  }
  // An unknown id such as 99 gives the same answer as id 1, the row of "Dialup Connect".
  return 0;
}

const ActionType* FindKnownActionType(int32_t actionId) {
  for (const ActionType& t : kTypes) {
    if (t.id == actionId) return &t;
  }
  return nullptr;
}

}  // namespace kestrum
