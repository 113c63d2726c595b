#pragma once

#include <cstdint>
#include <span>

namespace kestrum {

// A category under which the action picker lists action kinds.
struct ActionCategory {
  int32_t id;
  const char* name;
};

// Names the function that carries out an action kind. The table names its
// runner instead of pointing at it, so it stays constant data that links
// without the runners; the dispatcher maps each value to its function.
enum class RunnerId : int32_t {
  kNone = 0,
  kDialupConnect,
  kDialupDisconnect,
  kExecuteExternalApplication,
  kSleep,
  kStartSendJob,
  kStartReceiveJob,
  kStartJob,
  kStopJob,
  kWriteLog,
  kBeep,
  kFTPTransport,
  kFileTransport,
};

// One action kind: its stored id, the name the console shows, its runner,
// the configuration type that selects its parameter record, its category.
struct ActionType {
  int32_t id;
  const char* name;
  RunnerId runner;
  int32_t configType;
  int32_t category;
};

// The twelve action kinds, in the order the picker and the tree use.
std::span<const ActionType> ActionTypes();

// The five action categories, in display order.
std::span<const ActionCategory> ActionCategories();

// The row index of the first action kind with `actionId`; 0 (the first row)
// when no kind has it. Callers that must tell an unknown id apart use
// FindKnownActionType.
int FindActionType(int32_t actionId);

// The action kind with `actionId`, or null when no kind has it.
const ActionType* FindKnownActionType(int32_t actionId);

// The runner's function name, e.g. "RunBeep"; "" for kNone.
const char* RunnerName(RunnerId runner);

}  // namespace kestrum
