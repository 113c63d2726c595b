/*
 * Gives the job dialog a private copy of a user job to edit and writes it back only on request.
 * MakeJobDraft fills the copy, the action methods and the database link model all change that one
 * copy, and CopyBack replaces the listed job's contents with it. Dropping the draft without
 * CopyBack leaves the job as it was.
 */
#include "console/binding/job_draft_binding.h"

#include "console/binding/action_catalogue.h"
#include "console/binding/job_db_link_model.h"
#include "engine/actions/action_table.h"
#include "engine/job/job.h"
#include "engine/manager/job_manager.h"
#include "platform/error.h"

namespace kestrum::console {
namespace {

// The draft of one user job: a CJob no thread runs, so the dialog may
// change it freely; the job itself changes only in CopyBack.
class JobDraftBinding final : public JobDraft {
 public:
  JobDraftBinding(CJobManager& manager, std::shared_ptr<CJob> job, std::unique_ptr<CJob> copy)
      : manager_(manager), job_(std::move(job)), copy_(std::move(copy)), dbLink_(*copy_) {}

  int JobId() const override { return copy_->GetId(); }
  std::string JobName() const override { return copy_->Name(); }

  std::vector<std::string> ActionNames() const override {
    std::vector<std::string> names;
    const auto types = ActionTypes();
    for (int i = 0; i < copy_->GetActionCount(); ++i) {
      // FindActionType answers an index into ActionTypes, not an id, so it can be used directly on
      // the table.
      names.emplace_back(types[FindActionType(copy_->GetActionAt(i)->actionId)].name);
    }
    return names;
  }

  std::vector<PickerCategory> ActionKinds() const override { return ActionCatalogue(); }
  DbLinkModel& DbLink() override { return dbLink_; }

  // The row is an index into ActionTypes. There are three outcomes: true when the action was
  // added, false when Configure answered non-zero, and an error with its reason.
  Result<bool> AddAction(int row) override {
    const auto types = ActionTypes();
    if (row < 0 || static_cast<size_t>(row) >= types.size()) {
      return Status::Error("There is no action kind in row " + std::to_string(row) + ".");
    }
    auto action = std::make_unique<CJobAction>();
    action->actionId = types[row].id;
    try {
      // The action joins the copy only after it is configured. On a non-zero answer or an
      // exception its unique_ptr deletes it, and the list stays as it was.
      if (action->Configure(types[row].configType, 1, 0) != 0) return false;
    } catch (const KestrumError& e) {
      return Status::Error("The action \"" + std::string(types[row].name) + "\" was not added: " + e.status().message());
    }
    if (Status added = copy_->AddAction(std::move(action)); !added.ok()) return added;
    return true;
  }

  Status EditAction(int index) override {
    // An index outside the list is not an error: nothing is changed and the answer is ok.
    if (index < 0 || index >= copy_->GetActionCount()) return Status::Ok();
    try {
      if (Status edited = copy_->ReconfigureAction(index); !edited.ok()) return edited;
    } catch (const KestrumError& e) {
      const auto types = ActionTypes();
      const char* name = types[FindActionType(copy_->GetActionAt(index)->actionId)].name;
      return Status::Error("The action \"" + std::string(name) + "\" was not changed: " + e.status().message());
    }
    return Status::Ok();
  }

  Status RemoveAction(int index) override { return copy_->RemoveActionAt(index); }
  Status MoveAction(int from, int to) override { return copy_->MoveAction(from, to); }

  Status CopyBack() override {
    const std::string name = job_->Name();
    // Comparing the pointer as well as looking up the id also refuses when the id now belongs to
    // another job object. The shared_ptr keeps job_ valid for this check even after the manager
    // has let it go.
    if (manager_.FindJob(JobId()) != job_) {
      return Status::Error("The job \"" + name + "\" is no longer listed: its processing settings were not saved.");
    }
    // A refused copy leaves the draft intact, so CopyBack can be called again with the same
    // changes.
    if (Status copied = job_->CopyFrom(*copy_); !copied.ok()) {
      return Status::Error("The job \"" + name +
                           "\" is running, so its processing settings cannot be replaced now. Press OK again "
                           "once its run has ended, or Cancel to drop the changes.");
    }
    // Runs after the copy, so the refresh works from the new actions.
    manager_.RefreshActionItems(*job_);
    return Status::Ok();
  }

 private:
  CJobManager& manager_;
  std::shared_ptr<CJob> job_;
  // Must stay declared before dbLink_, which keeps a reference to the job it points to: members
  // are built in this order and destroyed in reverse.
  std::unique_ptr<CJob> copy_;
  JobDbLinkModel dbLink_;
};

}  // namespace

Result<std::unique_ptr<JobDraft>> MakeJobDraft(CJobManager& manager, std::shared_ptr<CJob> job) {
  auto copy = std::make_unique<CJob>();
  // The copy is never listed nor started: setting it up directly is safe.
  copy->GetIdentity() = job->IdentitySnapshot();
  // The identity set above gives the copy the job's id, which CopyBack later looks up. If this
  // copy fails, the caller gets the status and no draft.
  if (Status copied = copy->CopyFrom(*job); !copied.ok()) return copied;
  return std::unique_ptr<JobDraft>(new JobDraftBinding(manager, std::move(job), std::move(copy)));
}

}  // namespace kestrum::console
