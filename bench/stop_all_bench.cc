// How long the shutdown's stop-all takes with the built-in services, idle
// jobs and one job busy in a 10-second action that watches for stops, at the
// terminator's real pauses. The goal: it ends a few passes after the stop,
// far below both the action's 10 s and the wait's 31 turns.
//   stop_all_bench [idle jobs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/engine_host.h"
#include "engine/manager/job_manager.h"
#include "engine/node/node_service.h"

namespace {

// A job whose run is one long action that ends early on a stop.
class LongActionJob final : public kestrum::CNodeService {
 public:
  explicit LongActionJob(int id) { GetIdentity().SetId(id); }
  ~LongActionJob() override { WaitForThreadEnd(kestrum::kInfinite); }

 protected:
  int OnTrigger() override { return SleepUnlessStopped(10000) ? 1 : 0; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrum;
  const int idle = argc > 1 ? std::atoi(argv[1]) : 10;
  EngineHost host;
  CJobManager& manager = host.manager();
  manager.StartAll();
  auto busy = std::make_shared<LongActionJob>(1001);
  manager.AddJob(busy);
  busy->Start();
  for (int i = 0; i < idle; ++i) {
    auto job = std::make_shared<LongActionJob>(1002 + i);
    manager.AddJob(job);
    job->Start();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  busy->Trigger(kTriggerSend);
  busy.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const auto start = std::chrono::steady_clock::now();
  manager.StopAll(true);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("stop-all with %d idle jobs and one busy job: %.2f s, %s, %d entries left\n", idle,
              took.count(), manager.GetTerminator().TimedOut() ? "timed out" : "in time",
              manager.GetEntryCount());
  return manager.GetTerminator().TimedOut() ? 1 : 0;
}
