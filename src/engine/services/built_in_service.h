#pragma once

#include "engine/node/node_service.h"

namespace kestrum {

// The common ground of the schedule and the directory watch: a built-in
// service with a fixed id and name that the job set starts on load, that
// retries no failed run, and whose work runs on every trigger and at every
// end of its period.
class BuiltInService : public CNodeService {
 protected:
  // The service `id` named `name`, waking every `periodMs`.
  BuiltInService(int id, const char* name, int periodMs);

  int OnTimeout() override { return RunWorkOnTimeout(); }

  // Stops the thread if it still runs and waits for it, telling no
  // listener. Each service calls it from its own destructor, while the
  // members that its work and its Stop use still live.
  void EndThread();
};

}  // namespace kestrum
