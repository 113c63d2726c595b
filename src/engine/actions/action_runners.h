#pragma once

#include "engine/actions/action_table.h"

namespace kestrum {

class CJob;
class CNodeCoreService;
class CParamRecord;

// Carries out one action: the action's parameter record, the runner context
// (the job's core service, used by no runner) and the running job. Answers
// 0 for success, 1 for failure; every runner logs its own lines.
using ActionRunner = int (*)(CParamRecord* record, CNodeCoreService* context, CJob& job);

// The function of runner `id`; null for RunnerId::kNone.
ActionRunner RunnerFunction(RunnerId id);

// The runners of the action table.
int RunDialupConnect(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunDialupDisconnect(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunExecuteExternalApplication(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunSleep(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunBeep(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunStartSendJob(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunStartReceiveJob(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunStartJob(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunStopJob(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunWriteLog(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunFTPTransport(CParamRecord* record, CNodeCoreService* context, CJob& job);
int RunFileTransport(CParamRecord* record, CNodeCoreService* context, CJob& job);

// Logs that the action `actionName` of `job` has no parameter record of
// its kind, and answers 1.
int FailWithoutRecord(CJob& job, const char* actionName);

}  // namespace kestrum
