#pragma once

#include <memory>

#include "platform/thread_lock.h"

namespace kestrum {

class CJobManager;

// The running engine as the application holds it: the application-wide
// lock and the job manager. The one made last and not yet destroyed is the
// current one, through which the plain functions the actions call
// (WriteActivityLog, RunJobFromAction, StopJobFromAction) reach the job
// manager. One at a time; a program or test makes and destroys it.
class EngineContext final {
 public:
  // Makes the lock and the job manager and becomes the current context;
  // throws std::logic_error when another one is current.
  EngineContext();
  // Ends and deletes the job manager (every node's thread first), then is
  // current no more.
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  CThreadLock& AppLock() { return appLock_; }
  CJobManager& JobManager() { return *jobManager_; }

  // The current context, or nullptr.
  static EngineContext* Current();

 private:
  CThreadLock appLock_;
  std::unique_ptr<CJobManager> jobManager_;
};

}  // namespace kestrum
