#pragma once

#include <cstdint>
#include <span>

#include "engine/actions/run_context.h"

namespace kestrum {

// A category under which the action picker lists action kinds.
struct ActionCategory {
  int32_t id;
  const char* name;
};

// One action kind: its stored id, the name the console shows, its
// category, the configuration type that selects its parameter record
// (CreateParamRecord) and its runner.
struct ActionType {
  int32_t id;
  const char* name;
  int32_t category;
  int32_t configType;
  ActionRunner runner;
};

// The action kinds, in the order the picker and the tree use.
std::span<const ActionType> ActionTypes();

// The five action categories, in display order.
std::span<const ActionCategory> ActionCategories();

// The row index of the first action kind with `actionId`; 0 (the first row)
// when no kind has it. Callers that must tell an unknown id apart use
// FindKnownActionType.
int FindActionType(int32_t actionId);

// The action kind with `actionId`, or null when no kind has it.
const ActionType* FindKnownActionType(int32_t actionId);

}  // namespace kestrum
