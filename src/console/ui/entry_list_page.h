#pragma once

#include <wx/button.h>
#include <wx/choice.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/logic/service_settings.h"
#include "console/ui/grid_list_ctrl.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// A page of records that act on jobs: a "Job" list of the user jobs (by
// name), a grid of the chosen job's records, "Add" and "Remove". The records
// live in a list the page is given; the grid's rows carry their indexes.
class EntryListPage : public PropertyPage {
 public:
  static constexpr int kJobControl = 1021;
  static constexpr int kAddControl = 1019;
  static constexpr int kRemoveControl = 1020;

  struct Column {
    const char* caption;
    int width;
  };

  // `gridWidth`: the grid's least width in pixels, room for its usual texts.
  EntryListPage(wxWindow* parent, const wxString& title, int gridId, const std::array<Column, 4>& columns,
                int gridWidth, std::vector<JobChoice> jobs);

  void LoadControls() override;
  bool CheckControls(bool) override { return true; }
  void SaveControls() override {}

  wxChoice* JobList() const { return jobList_; }
  GridListCtrl* Grid() const { return grid_; }
  wxButton* AddButton() const { return add_; }
  wxButton* RemoveButton() const { return remove_; }
  // The chosen job's id; none while the job list is empty.
  std::optional<int32_t> SelectedJob() const;
  // Fills the grid with the chosen job's records.
  void FillGrid();

 protected:
  // The number of records in the list.
  virtual size_t RecordCount() const = 0;
  // The job of record `index`.
  virtual int32_t JobOf(size_t index) const = 0;
  // The grid's texts of record `index`.
  virtual std::array<std::string, 4> TextsOf(size_t index) const = 0;
  // Runs the add dialog for job `jobId`; on OK appends its record.
  virtual void AddFor(int32_t jobId) = 0;
  // Removes record `index`.
  virtual void RemoveRecord(size_t index) = 0;

 private:
  std::vector<JobChoice> jobs_;  // sorted by name, as the list shows them
  wxChoice* jobList_;
  GridListCtrl* grid_;
  wxButton* add_;
  wxButton* remove_;
};

}  // namespace kestrum::console
