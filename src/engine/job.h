#pragma once

#include <cstdint>
#include <memory>

#include "data/item_array.h"
#include "data/table_list.h"
#include "engine/job_action.h"
#include "engine/job_record.h"
#include "engine/job_settings.h"
#include "engine/node_service.h"

namespace kestrum {

class CStateStream;

// A user job: a node with its settings, its ordered actions and its list of
// replicated tables, saved to and loaded from the job-set document.
class CJob : public CNodeService {
 public:
  // A job with default settings, no actions and no table list; its creator
  // sets the id and name.
  CJob();
  ~CJob() override;

  // Reads the job's record in place of what the job held; answers 0, or 1
  // when the stream failed (it says why and where; the job is unchanged).
  virtual int Load(CStateStream& stream);
  // Writes the job's record; answers 0.
  virtual int Save(CStateStream& stream) const;

  // The job as the document stores it: identity, copies of the actions,
  // settings, tables, reserved field.
  JobRecord ToRecord() const;
  // Takes the identity, actions, settings and tables of `record`; the table
  // list is made anew for the record's database type.
  void SetFromRecord(JobRecord record);

  CJobSettings& GetSettings() { return settings_; }
  const CJobSettings& GetSettings() const { return settings_; }
  // The job's tables, or null when it has none.
  CTableList* GetTableList() const { return tableList_.get(); }
  int GetActionCount() const { return actions_.GetCount(); }
  // Action i, or null outside the list.
  CJobAction* GetActionAt(int i) const { return actions_.GetAt(i); }
  // Appends an action; the job owns it.
  void AddAction(std::unique_ptr<CJobAction> action) { actions_.Add(std::move(action)); }

 private:
  CJobSettings settings_;
  std::unique_ptr<CTableList> tableList_;
  CItemArray<CJobAction> actions_;
  int32_t reserved_ = 0;  // written back as read
};

}  // namespace kestrum
