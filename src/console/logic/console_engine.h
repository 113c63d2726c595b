#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/logic/enable_rules.h"
#include "console/logic/job_draft.h"
#include "console/logic/job_paths.h"
#include "console/logic/kestrum_doc.h"
#include "console/logic/node_settings.h"
#include "console/logic/service_settings.h"
#include "platform/status.h"

namespace kestrum::console {

class UiQueue;

// How a stop-all ended.
struct StopAllOutcome {
  bool timedOut = false;
  std::vector<std::string> stillRunning;  // names of the nodes whose threads run on
};

// The engine as the console's widgets use it: by node id, with copies of
// the values, so no widget holds an engine object. Called on the console's
// thread only; reports come back through the UiQueue given to Attach.
class ConsoleEngine : public JobSetStore, public ServiceSettingsStore {
 public:
  // Trigger kinds the console runs nodes with.
  static constexpr int kSend = 0;
  static constexpr int kReceive = 1;
  static constexpr int kRun = 2;

  // Sends every later report (and, first, a NodeAdded for each listed node)
  // into `queue`; nullptr detaches, and no report is under way once
  // Attach(nullptr) returns.
  virtual void Attach(UiQueue* queue) = 0;

  // Called at least every 100 ms on the console's thread while New, Open
  // or a stop-all waits for the engine.
  virtual void SetPump(std::function<void()> pump) = 0;

  // What the enable rules need of the node `id`; none when it is not listed.
  virtual std::optional<NodeFacts> Facts(int id) = 0;
  // The node's name and retry values, read under the node's lock.
  virtual std::optional<NodeSettings> ReadSettings(int id) = 0;
  // Writes the name and retry values back (under the node's lock).
  [[nodiscard]] virtual Status WriteSettings(const NodeSettings& settings) = 0;

  // Queues a run of `kind` for the node; refuses with a reason (busy, not
  // listed) instead of dropping the request silently.
  [[nodiscard]] virtual Status RunNode(int id, int kind) = 0;
  virtual void ActivateNode(int id) = 0;
  virtual void StopNode(int id) = 0;
  // Stops the job and lets it be deleted once its thread ended.
  virtual void RemoveNode(int id) = 0;

  // A new user job's settings with its defaults ("My job") and a new id;
  // the id is used up even when the job is not added.
  [[nodiscard]] virtual Result<NodeSettings> NewJobSettings() = 0;
  // Adds and starts a user job with `settings` and `paths`.
  [[nodiscard]] virtual Status AddJob(const NodeSettings& settings, const JobPaths& paths) = 0;

  // A working copy of user job `id` (its actions with records of their
  // own, its settings and tables) for "User Job Properties"; none when
  // `id` is no user job.
  [[nodiscard]] virtual Result<std::unique_ptr<JobDraft>> DraftJob(int id) = 0;

  // Stops every node; calls `pump` at least every 100 ms while it waits,
  // for at most about 31 s.
  virtual StopAllOutcome StopAll(const std::function<void()>& pump) = 0;
};

}  // namespace kestrum::console
