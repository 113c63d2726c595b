/*
 * Gives a built-in service its fixed identity and ends its thread for the destructor of the
 * derived service.
 */
#include "engine/services/built_in_service.h"

namespace kestrum {

BuiltInService::BuiltInService(int id, const char* name, int periodMs) {
  CNodeIdentity& identity = GetIdentity();
  identity.SetId(id);
  identity.SetName(name);
  identity.period = periodMs;
  identity.startOnLoad = 1;
  identity.runOnLoad = 0;
  identity.retryCount = 0;
  identity.retryDelay = 5000;
  SetUserJob(false);
}

void BuiltInService::EndThread() {
  if (!HasThread()) return;
  // Listeners are detached before the stop, so they hear nothing of it.
  SetEvents(nullptr);
  Stop();
  WaitForThreadEnd(kInfinite);
}

}  // namespace kestrum
