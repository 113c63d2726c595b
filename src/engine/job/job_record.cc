/*
 * Reads and writes a job's record in one fixed order: identity, actions, settings, tables,
 * reserved int. Load and Save must change together, since each field is found only by its place in
 * that order. Clone copies the same parts in memory.
 */
#include "engine/job/job_record.h"

#include "engine/record/state_stream.h"

namespace kestrum {

namespace {
// Reserved field, action id and the smallest record (4 bytes).
constexpr size_t kMinActionSize = 12;
}  // namespace

int JobRecord::Load(CStateStream& stream) {
  actions.clear();
  tables.clear();
  // The identity answers 1 for success, unlike the actions and the settings, which answer 0.
  if (identity.Load(stream) != 1) return 1;
  int32_t count = 0;
  if (!stream.ReadCount(&count, kMinActionSize, "a job's action count")) return 1;
  for (int32_t i = 0; i < count; ++i) {
    auto action = std::make_unique<CJobAction>();
    if (action->Load(stream) != 0) return 1;
    actions.push_back(std::move(action));
  }
  if (settings.Load(stream) != 0) return 1;
  if (!stream.ReadCount(&count, StoredTable::kStoredSize, "a job's table count")) return 1;
  for (int32_t i = 0; i < count; ++i) {
    StoredTable table;
    // One table takes 40 + 4 + 4 = 48 bytes, the kStoredSize given to ReadCount above.
    stream.ReadText(&table.name, StoredTable::kNameWidth, "a table's name");
    stream.ReadInt(&table.replColumnCount, "a table's replication-column count");
    if (!stream.ReadInt(&table.selected, "a table's selected flag")) return 1;
    tables.push_back(std::move(table));
  }
  stream.ReadInt(&reserved, "a job's reserved field");
  // Catches a failure of the last read, whose own answer is not looked at.
  return stream.failed() ? 1 : 0;
}

int JobRecord::Save(CStateStream& stream) const {
  identity.Save(stream);
  stream.WriteInt(static_cast<int32_t>(actions.size()));
  for (const auto& action : actions) action->Save(stream);
  settings.Save(stream);
  stream.WriteInt(static_cast<int32_t>(tables.size()));
  for (const StoredTable& table : tables) {
    stream.WriteText(table.name, StoredTable::kNameWidth);
    stream.WriteInt(table.replColumnCount);
    stream.WriteInt(table.selected);
  }
  stream.WriteInt(reserved);
  return 0;
}

JobRecord JobRecord::Clone() const {
  JobRecord copy;
  copy.identity = identity;
  // The actions sit in unique_ptrs, so the vector cannot be copied as a whole; each action is
  // cloned.
  for (const auto& action : actions) copy.actions.push_back(action->Clone());
  copy.settings = settings;
  copy.tables = tables;
  copy.reserved = reserved;
  return copy;
}

}  // namespace kestrum
