#include "engine/actions/action_table.h"

#include <array>

namespace kestrum {

namespace {

constexpr std::array<ActionCategory, 5> kCategories{{
    {1, "Dialup"},
    {2, "External Applications"},
    {3, "Job Management. Node Services"},
    {5, "Sound"},
    {6, "Transport"},
}};

// The ids are stored in documents: never renumber them.
constexpr std::array<ActionType, 12> kTypes{{
    {1, "Dialup Connect", RunnerId::kDialupConnect, 1, 1},
    {2, "Dialup Disconnect", RunnerId::kDialupDisconnect, 11, 1},
    {5, "Execute External Application", RunnerId::kExecuteExternalApplication, 3, 2},
    {10, "Sleep", RunnerId::kSleep, 4, 3},
    {12, "Start Send Job", RunnerId::kStartSendJob, 9, 3},
    {13, "Start Receive Job", RunnerId::kStartReceiveJob, 9, 3},
    {14, "Start Job", RunnerId::kStartJob, 9, 3},
    {15, "Stop Job", RunnerId::kStopJob, 9, 3},
    {16, "Write Log", RunnerId::kWriteLog, 10, 3},
    {31, "Beep", RunnerId::kBeep, 6, 5},
    {40, "FTP Transport", RunnerId::kFTPTransport, 14, 6},
    {45, "File Transport", RunnerId::kFileTransport, 15, 6},
}};

}  // namespace

std::span<const ActionType> ActionTypes() { return kTypes; }

std::span<const ActionCategory> ActionCategories() { return kCategories; }

int FindActionType(int32_t actionId) {
  for (size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i].id == actionId) return static_cast<int>(i);
  }
  return 0;
}

const ActionType* FindKnownActionType(int32_t actionId) {
  for (const ActionType& t : kTypes) {
    if (t.id == actionId) return &t;
  }
  return nullptr;
}

const char* RunnerName(RunnerId runner) {
  switch (runner) {
    case RunnerId::kNone: return "";
    case RunnerId::kDialupConnect: return "RunDialupConnect";
    case RunnerId::kDialupDisconnect: return "RunDialupDisconnect";
    case RunnerId::kExecuteExternalApplication: return "RunExecuteExternalApplication";
    case RunnerId::kSleep: return "RunSleep";
    case RunnerId::kStartSendJob: return "RunStartSendJob";
    case RunnerId::kStartReceiveJob: return "RunStartReceiveJob";
    case RunnerId::kStartJob: return "RunStartJob";
    case RunnerId::kStopJob: return "RunStopJob";
    case RunnerId::kWriteLog: return "RunWriteLog";
    case RunnerId::kBeep: return "RunBeep";
    case RunnerId::kFTPTransport: return "RunFTPTransport";
    case RunnerId::kFileTransport: return "RunFileTransport";
  }
  return "";
}

}  // namespace kestrum
