#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/logic/db_link_model.h"
#include "platform/status.h"

namespace kestrum::console {

// An action kind as the "Actions List" offers it.
struct PickerKind {
  int row = 0;  // its row in the action table
  int32_t actionId = 0;
  std::string name;
};

// A category of the "Actions List" with its kinds, in table order.
struct PickerCategory {
  int32_t id = 0;
  std::string name;
  std::vector<PickerKind> kinds;
};

// A working copy of one user job, as "User Job Properties" edits it: the
// running job is not touched until CopyBack. Used on the console's thread.
class JobDraft {
 public:
  virtual ~JobDraft() = default;

  virtual int JobId() const = 0;
  virtual std::string JobName() const = 0;
  // The display names of the copy's actions, in order.
  virtual std::vector<std::string> ActionNames() const = 0;
  // The action kinds under their categories, in table order.
  virtual std::vector<PickerCategory> ActionKinds() const = 0;

  // The working copy's database link and tables, for the database pages.
  virtual DbLinkModel& DbLink() = 0;

  // Makes an action of the kind in action-table row `row` and shows its
  // settings dialog: true when it was appended, false when the dialog was
  // cancelled (nothing added); an error, adding nothing, when the kind's
  // component failed or is not registered.
  [[nodiscard]] virtual Result<bool> AddAction(int row) = 0;
  // Shows the settings dialog of action `index` on its record; Cancel keeps
  // the record. An error when the component failed (the record is kept).
  [[nodiscard]] virtual Status EditAction(int index) = 0;
  // Removes action `index`; nothing when out of range.
  [[nodiscard]] virtual Status RemoveAction(int index) = 0;
  // Moves action `from` before the action now at `to` (the count: to the
  // end); nothing when either is out of range.
  [[nodiscard]] virtual Status MoveAction(int from, int to) = 0;

  // Copies the working copy back into its job. Refused, changing nothing,
  // while the job runs or when it is no longer listed; the message names
  // the job.
  [[nodiscard]] virtual Status CopyBack() = 0;
};

}  // namespace kestrum::console
