#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/record/param_record.h"

namespace kestrum {

class CStateStream;
class RunContext;

// One action of a job: its action kind (an action-table id) and its
// parameter record, which it deletes when it owns it. Stored form: reserved
// int32, action id, then the record's stored form.
class CJobAction final {
 public:
  CJobAction() = default;
  // An action of kind `actionId` owning `record`.
  CJobAction(int32_t actionId, std::unique_ptr<CParamRecord> record);
  ~CJobAction();
  CJobAction(const CJobAction&) = delete;
  CJobAction& operator=(const CJobAction&) = delete;

  // Reads the reserved field, the action id and a new record of the kind
  // the id's action-table row selects; an id no row has fails the stream.
  // Answers 0, or 1 when the stream failed.
  int Load(CStateStream& stream);
  // Writes the stored form. An action without a record writes its kind's
  // default record, so the document stays readable.
  int Save(CStateStream& stream) const;

  // Runs the action through its kind's runner with the record and the run
  // context; answers the runner's 0 or 1. An id that no kind has runs
  // nothing and answers 0.
  int Run(RunContext& context);

  // Makes or edits the action's parameter record of configuration type
  // `type`. With `recordOnly`, a new record with its defaults (when
  // `createNew`) and no component. Otherwise the type's settings dialog on
  // a new record (`createNew`, or when the action has none) or on the
  // action's own, whose values change only when every value was taken back
  // after OK; a cancelled new record is dropped. Answers 0 when the action
  // has a record afterwards (of configuration type `type`), 1 when it has
  // none. Throws ComponentError when the component cannot be created or
  // fails; the action then keeps the record it had. Runs on the thread
  // that shows the console's dialogs.
  int Configure(int32_t type, bool createNew, bool recordOnly);

  // The name of the action's kind, as the console shows it; for an id no
  // kind has, the first kind of configuration type `type`.
  std::string KindName(int32_t type) const;

  // An action with the same id and reserved field owning a copy of the
  // record.
  std::unique_ptr<CJobAction> Clone() const;

  CParamRecord* GetRecord() const { return record_; }
  bool OwnsRecord() const { return ownsRecord_ != 0; }
  // Replaces the record (deleting an owned one); the action owns `record`.
  void SetRecord(std::unique_ptr<CParamRecord> record);
  // Replaces the record (deleting an owned one) with one the action refers
  // to but does not own.
  void ShareRecord(CParamRecord* record);
  // Hands the owned record to the caller; null when the action owns none.
  // The action is left without a record.
  std::unique_ptr<CParamRecord> ReleaseRecord();

  int32_t actionId = 0;
  int32_t reserved = -1;

 private:
  void DropRecord();

  int32_t ownsRecord_ = 1;
  CParamRecord* record_ = nullptr;
};

}  // namespace kestrum
