#include "engine/job/job_action.h"

#include <string>

#include "engine/actions/action_table.h"
#include "engine/record/param_record_factory.h"
#include "engine/record/state_stream.h"

namespace kestrum {

CJobAction::CJobAction(int32_t id, std::unique_ptr<CParamRecord> record) : actionId(id) {
  SetRecord(std::move(record));
}

CJobAction::~CJobAction() { DropRecord(); }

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
  if (ownsRecord_ == 0) return nullptr;
  std::unique_ptr<CParamRecord> out(record_);
  record_ = nullptr;
  return out;
}

int CJobAction::Load(CStateStream& stream) {
  stream.ReadInt(&reserved, "an action's reserved field");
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
  std::unique_ptr<CParamRecord> fallback = CreateParamRecord(type ? type->configType : 1);
  return fallback->Save(stream);
}

int CJobAction::Run(RunContext& context) {
  const ActionType* type = FindKnownActionType(actionId);
  if (type == nullptr || type->runner == nullptr) return kActionSucceeded;
  return type->runner(record_, context);
}

std::unique_ptr<CJobAction> CJobAction::Clone() const {
  auto copy = std::make_unique<CJobAction>(actionId, record_ ? record_->Clone() : nullptr);
  copy->reserved = reserved;
  return copy;
}

}  // namespace kestrum
