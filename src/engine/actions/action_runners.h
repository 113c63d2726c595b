#pragma once

#include "engine/actions/run_context.h"

namespace kestrum {

// The runners of the action table; each is an ActionRunner.
int RunDialupConnect(CParamRecord* record, RunContext& context);
int RunDialupDisconnect(CParamRecord* record, RunContext& context);
int RunExecuteExternalApplication(CParamRecord* record, RunContext& context);
int RunSleep(CParamRecord* record, RunContext& context);
int RunBeep(CParamRecord* record, RunContext& context);
int RunStartSendJob(CParamRecord* record, RunContext& context);
int RunStartReceiveJob(CParamRecord* record, RunContext& context);
int RunStartJob(CParamRecord* record, RunContext& context);
int RunStopJob(CParamRecord* record, RunContext& context);
int RunWriteLog(CParamRecord* record, RunContext& context);
int RunFTPTransport(CParamRecord* record, RunContext& context);
int RunFileTransport(CParamRecord* record, RunContext& context);

// Logs that the action `actionName` has no parameter record of its kind,
// and answers kActionFailed.
int FailWithoutRecord(RunContext& context, const char* actionName);

}  // namespace kestrum
