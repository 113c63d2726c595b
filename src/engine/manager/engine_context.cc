/*
 * Keeps one engine current for the process, claimed in the constructor and given up at the end of
 * the destructor.
 */
#include "engine/manager/engine_context.h"

#include <atomic>
#include <stdexcept>

#include "engine/manager/job_manager.h"

namespace kestrum {

namespace {
std::atomic<EngineContext*> current{nullptr};
}  // namespace

EngineContext::EngineContext() : jobManager_(std::make_unique<CJobManager>(appLock_)) {
  EngineContext* none = nullptr;
  // Succeeds only while no context is current. After the throw this object's destructor does not
  // run, so the existing context stays current.
  if (!current.compare_exchange_strong(none, this)) {
    throw std::logic_error("an engine context exists already; destroy it before making another");
  }
}

EngineContext::~EngineContext() {
  jobManager_->Shutdown();  // node threads may still log while they end
  jobManager_.reset();
  current.store(nullptr);
}

EngineContext* EngineContext::Current() { return current.load(); }

}  // namespace kestrum
