#include "console/binding/engine_binding.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "console/logic/ui_queue.h"
#include "engine/manager/engine_context.h"
#include "engine/job/job.h"
#include "engine/manager/job_manager.h"
#include "engine/document/job_set_document.h"
#include "engine/node/node_service.h"
#include "engine/node/node_state_listener.h"
#include "engine/manager/node_tree.h"
#include "engine/node/trigger_kind.h"
#include "platform/text_field.h"

namespace kestrum::console {
namespace {

constexpr TreeItem kServicesRoot = 1;
constexpr TreeItem kJobsRoot = 2;
constexpr auto kPumpEvery = std::chrono::milliseconds(50);

// The engine, bound to the console through copies of its reports.
class EngineBinding final : public ConsoleEngine, private NodeTree, private NodeStateListener {
 public:
  EngineBinding() {
    Manager().SetTree(this, kServicesRoot, kJobsRoot);
    Manager().SetNotifyWindow(this);
  }

  ~EngineBinding() override {
    Attach(nullptr);
    Manager().Shutdown();
    Manager().SetTree(nullptr, 0, 0);
  }

  void Attach(UiQueue* queue) override {
    std::lock_guard lock(mutex_);
    sink_ = queue;
    if (sink_ == nullptr) return;
    for (const auto& [handle, node] : nodes_) {
      NodeAdded added{node.id, node.userJob, node.name, node.image, node.actions};
      sink_->Push(added);
      if (auto code = lastCodes_.find(node.id); code != lastCodes_.end()) {
        sink_->Push(StateReport(node.id, code->second));
      }
    }
  }

  void SetPump(std::function<void()> pump) override { pump_ = std::move(pump); }

  std::optional<NodeFacts> Facts(int id) override {
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (!node) return std::nullopt;
    NodeFacts facts;
    facts.kind = node->IsMemberService() ? NodeFacts::Kind::kMemberService
                 : node->IsUserJob()     ? NodeFacts::Kind::kUserJob
                                         : NodeFacts::Kind::kService;
    switch (node->GetState()) {
      case CNodeService::kBusy:
        facts.state = NodeFacts::State::kBusy;
        break;
      case CNodeService::kWaiting:
        facts.state = NodeFacts::State::kWaiting;
        break;
      default:
        facts.state = NodeFacts::State::kStopped;
        break;
    }
    facts.stopRequested = node->IsStopRequested();
    facts.marked = node->HasDeletionMark();
    return facts;
  }

  std::optional<NodeSettings> ReadSettings(int id) override {
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (!node) return std::nullopt;
    const CNodeIdentity& identity = node->GetIdentity();
    NodeSettings s;
    s.id = identity.GetId();
    s.name = identity.GetName();
    s.userJob = node->IsUserJob();
    s.retryDelayMs = identity.retryDelay;
    s.retryCount = identity.retryCount;
    return s;
  }

  Status WriteSettings(const NodeSettings& s) override {
    std::shared_ptr<CNodeService> node = Manager().FindJob(s.id);
    if (!node) return Status::Error("The node " + std::to_string(s.id) + " is no longer listed.");
    CNodeIdentity& identity = node->GetIdentity();
    if (node->IsUserJob()) identity.SetName(s.name);
    identity.retryDelay = s.retryDelayMs;
    identity.retryCount = s.retryCount;
    return Status::Ok();
  }

  Status RunNode(int id, int kind) override {
    if (Manager().RunJobById(id, kind) != 0) {
      return Status::Error("The job " + std::to_string(id) + " is no longer listed.");
    }
    return Status::Ok();
  }

  void ActivateNode(int id) override { Manager().ActivateJobById(id); }
  void StopNode(int id) override { Manager().StopJobById(id); }
  void RemoveNode(int id) override { Manager().RemoveJob(id); }

  Result<NodeSettings> NewJobSettings() override {
    Result<int> id = Manager().NextJobSeq();
    if (!id.ok()) return id.status();
    CJob defaults;
    NodeSettings s;
    s.id = *id;
    s.name = defaults.GetIdentity().GetName();
    s.userJob = true;
    s.retryDelayMs = defaults.GetIdentity().retryDelay;
    s.retryCount = defaults.GetIdentity().retryCount;
    return s;
  }

  Status AddJob(const NodeSettings& s, const JobPaths& paths) override {
    auto job = std::make_shared<CJob>();
    job->GetIdentity().SetId(s.id);
    job->GetIdentity().SetName(s.name);
    job->GetIdentity().retryDelay = s.retryDelayMs;
    job->GetIdentity().retryCount = s.retryCount;
    CJobSettings& settings = job->GetSettings();
    CopyToField(settings.localDir, CJobSettings::kLocalDirWidth, paths.exchangeDir);
    CopyToField(settings.idIndexPath, CJobSettings::kIdIndexPathWidth, paths.idIndexPath);
    Manager().AddJob(job);
    if (job->Start() != 0) return Status::Error("The job's thread could not be started.");
    return Status::Ok();
  }

  StopAllOutcome StopAll(const std::function<void()>& pump) override {
    RunPumping([this] { Manager().StopAll(true); }, pump);
    StopAllOutcome outcome;
    outcome.timedOut = Manager().GetTerminator().TimedOut();
    if (outcome.timedOut) {
      for (int i = 0; i < Manager().GetEntryCount(); ++i) {
        std::optional<JobEntry> entry = Manager().GetEntry(i);
        if (entry && entry->node->HasThread() && !entry->node->IsMemberService()) {
          outcome.stillRunning.push_back(entry->node->GetIdentity().GetName());
        }
      }
    }
    return outcome;
  }

  Status NewJobSet() override {
    RunPumping([this] { Manager().Restart(); }, pump_);
    return Status::Ok();
  }

  Status OpenJobSet(const std::string& path) override {
    // Read whole first: a file that cannot be read changes nothing.
    JobSetDocument check;
    Status parsed = check.LoadFile(path);
    if (!parsed.ok()) return parsed;
    Status loaded;
    RunPumping(
        [&] {
          Manager().StopAll(false);
          Manager().CreateBuiltInServices();
          loaded = Manager().LoadFile(path);
          Manager().StartAll();
        },
        pump_);
    return loaded;
  }

  Status SaveJobSet(const std::string& path) override { return Manager().SaveFile(path); }

 private:
  struct NodeRecord {
    int id = 0;
    bool userJob = false;
    std::string name;
    int image = 1;
    std::vector<std::string> actions;
    std::vector<TreeItem> actionHandles;
  };

  CJobManager& Manager() { return context_.JobManager(); }

  // Runs `work` on a thread of its own while this thread calls `pump`, so
  // the console stays painted during the engine's long waits.
  static void RunPumping(const std::function<void()>& work, const std::function<void()>& pump) {
    if (!pump) {
      work();
      return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
    });
    while (!done.load()) {
      pump();
      std::this_thread::sleep_for(kPumpEvery);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
  }

  NodeStateChanged StateReport(int id, int code) {
    NodeStateChanged report;
    report.nodeId = id;
    report.code = code;
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (auto* job = dynamic_cast<CJob*>(node.get())) {
      report.name = job->GetIdentity().GetName();
      report.counters = JobCounters{job->GetRunsExecuted(), job->GetRowsInserted(), job->GetRowsUpdated(),
                                    job->GetRowsDeleted()};
    }
    return report;
  }

  void Push(UiEvent event) {
    if (sink_ != nullptr) sink_->Push(std::move(event));
  }

  // NodeTree: items are handles of our own; the console's tree is made
  // from the reports.
  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, long data) override {
    std::lock_guard lock(mutex_);
    const TreeItem handle = next_++;
    if (parent == kServicesRoot || parent == kJobsRoot) {
      NodeRecord node{static_cast<int>(data), parent == kJobsRoot, text, image, {}, {}};
      nodes_[handle] = node;
      Push(NodeAdded{node.id, node.userJob, text, image, {}});
      return handle;
    }
    auto job = nodes_.find(parent);
    if (job == nodes_.end()) return handle;
    job->second.actions.push_back(text);
    job->second.actionHandles.push_back(handle);
    actionOwner_[handle] = parent;
    Push(ActionsChanged{job->second.id, job->second.actions});
    return handle;
  }

  void DeleteItem(TreeItem item) override {
    std::lock_guard lock(mutex_);
    if (auto node = nodes_.find(item); node != nodes_.end()) {
      for (TreeItem a : node->second.actionHandles) actionOwner_.erase(a);
      Push(NodeRemoved{node->second.id});
      nodes_.erase(node);
      return;
    }
    auto owner = actionOwner_.find(item);
    if (owner == actionOwner_.end()) return;
    NodeRecord& job = nodes_[owner->second];
    for (size_t i = 0; i < job.actionHandles.size(); ++i) {
      if (job.actionHandles[i] == item) {
        job.actionHandles.erase(job.actionHandles.begin() + i);
        job.actions.erase(job.actions.begin() + i);
        break;
      }
    }
    actionOwner_.erase(owner);
    Push(ActionsChanged{job.id, job.actions});
  }

  void SetItemData(TreeItem, long) override {}
  void ExpandItem(TreeItem) override {}

  // NodeStateListener, on the nodes' threads.
  void OnNodeState(int nodeId, int code) override {
    NodeStateChanged report = StateReport(nodeId, code);
    std::lock_guard lock(mutex_);
    lastCodes_[nodeId] = code;
    Push(std::move(report));
  }

  void OnActionState(int jobId, int actionIndex, int executing) override {
    std::lock_guard lock(mutex_);
    Push(ActionProgress{jobId, actionIndex, executing != 0});
  }

  EngineContext context_;
  std::function<void()> pump_;
  // Guards the sink, so that no report is under way once Attach(nullptr)
  // returned, and the records of the items.
  std::mutex mutex_;
  UiQueue* sink_ = nullptr;
  TreeItem next_ = 3;
  std::map<TreeItem, NodeRecord> nodes_;
  std::map<TreeItem, TreeItem> actionOwner_;
  std::map<int, int> lastCodes_;
};

}  // namespace

std::unique_ptr<ConsoleEngine> MakeEngineBinding() { return std::make_unique<EngineBinding>(); }

}  // namespace kestrum::console
