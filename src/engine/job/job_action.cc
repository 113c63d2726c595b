/*
 * Loads, saves, edits, copies and runs one action; the action table turns its id into a
 * configuration type and a runner. The raw record pointer and the ownership flag change together:
 * each replacement goes through DropRecord, which deletes only an owned record. Load builds the
 * new record apart and installs it last, so a failed load keeps the old one.
 */
#include "engine/job/job_action.h"

#include <string>

#include "engine/actions/action_table.h"
#include "engine/job/action_config.h"
#include "engine/record/param_record_factory.h"
#include "engine/record/state_stream.h"
#include "platform/com/com_runtime.h"

namespace kestrum {

CJobAction::CJobAction(int32_t id, std::unique_ptr<CParamRecord> record) : actionId(id) {
  SetRecord(std::move(record));
}

CJobAction::~CJobAction() { DropRecord(); }

// Leaves the action empty but owning, the state from which SetRecord and ShareRecord put in the
// next pointer.
void CJobAction::DropRecord() {
  if (ownsRecord_ != 0) delete record_;
  record_ = nullptr;
  ownsRecord_ = 1;
}

void CJobAction::SetRecord(std::unique_ptr<CParamRecord> record) {
  DropRecord();
  record_ = record.release();
  ownsRecord_ = 1;
}

void CJobAction::ShareRecord(CParamRecord* record) {
  DropRecord();
  record_ = record;
  ownsRecord_ = 0;
}

std::unique_ptr<CParamRecord> CJobAction::ReleaseRecord() {
  // A shared record is not handed out, since the caller's unique_ptr would delete an object that
  // belongs to someone else.
  if (ownsRecord_ == 0) return nullptr;
  std::unique_ptr<CParamRecord> out(record_);
  record_ = nullptr;
  return out;
}

int CJobAction::Load(CStateStream& stream) {
  stream.ReadInt(&reserved, "an action's reserved field");
  // Taken before the id is read, so both failures below point at the id and not at the bytes after
  // it.
  size_t at = stream.offset();
  if (!stream.ReadInt(&actionId, "an action's id")) return 1;
  // Reading an unknown kind as some other kind would misread everything
  // after it, so the load stops here.
  const ActionType* type = FindKnownActionType(actionId);
  if (type == nullptr) {
    stream.FailAt("the action id " + std::to_string(actionId) +
                      " names no action kind this program knows (the file is damaged or "
                      "was written by a newer version)",
                  at);
    return 1;
  }
  std::unique_ptr<CParamRecord> record = CreateParamRecord(type->configType);
  if (record == nullptr) {
    stream.FailAt("the action kind \"" + std::string(type->name) + "\" has no parameter record", at);
    return 1;
  }
  if (record->Load(stream) != 0) return 1;
  SetRecord(std::move(record));
  return 0;
}

int CJobAction::Save(CStateStream& stream) const {
  stream.WriteInt(reserved);
  stream.WriteInt(actionId);
  if (record_ != nullptr) return record_->Save(stream);
  const ActionType* type = FindKnownActionType(actionId);
  // An id that no kind has is saved with a default record of configuration type 1.
  std::unique_ptr<CParamRecord> fallback = CreateParamRecord(type ? type->configType : 1);
  return fallback->Save(stream);
}

int CJobAction::Run(RunContext& context) {
  const ActionType* type = FindKnownActionType(actionId);
  // A known kind without a runner counts as succeeded too.
  if (type == nullptr || type->runner == nullptr) return kActionSucceeded;
  return type->runner(record_, context);
}

std::string CJobAction::KindName(int32_t type) const {
  if (const ActionType* kind = FindKnownActionType(actionId)) return kind->name;
  for (const ActionType& kind : ActionTypes()) {
    if (kind.configType == type) return kind.name;
  }
  return "configuration type " + std::to_string(type);
}

int CJobAction::Configure(int32_t type, bool createNew, bool recordOnly) {
  if (recordOnly) {
    if (createNew) SetRecord(CreateParamRecord(type));
  } else {
    std::unique_ptr<CParamRecord> fresh;
    // The dialog starts from `fresh` while record_ stays in place, so an exception from the edit
    // leaves the action as it was.
    if (createNew || record_ == nullptr) {
      fresh = CreateParamRecord(type);
      if (fresh == nullptr) {
        SetRecord(nullptr);
        return 1;
      }
    }
    // The console's thread has usually set up components already; the count
    // makes this a no-op then.
    struct ComForConfigure {
      ComForConfigure() { CoInitialize(); }
      ~ComForConfigure() { CoUninitialize(); }
    } com;
    std::unique_ptr<CParamRecord> edited = EditParamRecord(type, fresh ? *fresh : *record_, KindName(type));
    if (edited != nullptr) {
      SetRecord(std::move(edited));
    } else if (fresh != nullptr) {
      // Cancelling a new record also drops the one the action had before, so the answer below is
      // 1.
      SetRecord(nullptr);
    }
  }
  if (record_ == nullptr) return 1;
  record_->configType = type;
  return 0;
}

std::unique_ptr<CJobAction> CJobAction::Clone() const {
  // The copy owns its record even when this action only shares one.
  auto copy = std::make_unique<CJobAction>(actionId, record_ ? record_->Clone() : nullptr);
  copy->reserved = reserved;
  return copy;
}

}  // namespace kestrum
