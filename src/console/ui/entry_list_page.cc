/*
 * Keeps a job list and a grid in step over records that a derived page stores. Choosing a job
 * refills the grid with that job's records, and each row carries the index of its record in the
 * full list. Add and Remove pass through the derived page's virtual methods and then refill,
 * because a removal shifts the indexes that rows hold.
 */
#include "console/ui/entry_list_page.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace kestrum::console {

EntryListPage::EntryListPage(wxWindow* parent, const wxString& title, int gridId,
                             const std::array<Column, 4>& columns, int gridWidth, std::vector<JobChoice> jobs)
    : PropertyPage(parent, title), jobs_(std::move(jobs)) {
  // The choice shows jobs_ in this same order, so a list position can index the vector directly.
  // Names compare byte by byte, and equal names keep their given order.
  std::stable_sort(jobs_.begin(), jobs_.end(),
                   [](const JobChoice& a, const JobChoice& b) { return a.name < b.name; });
  jobList_ = new wxChoice(this, kJobControl);
  for (const JobChoice& job : jobs_) jobList_->Append(wxString::FromUTF8(job.name));
  grid_ = new GridListCtrl(this, gridId, wxSize(-1, 180));
  for (const Column& column : columns) grid_->AddColumn(column.caption, column.width);
  add_ = new wxButton(this, kAddControl, "Add");
  remove_ = new wxButton(this, kRemoveControl, "Remove");

  auto* jobRow = new wxBoxSizer(wxHORIZONTAL);
  jobRow->Add(new wxStaticText(this, wxID_ANY, "Job"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  jobRow->Add(jobList_, 1, wxALIGN_CENTER_VERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(add_, 0, wxRIGHT, 8);
  buttons->Add(remove_, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(jobRow, 0, wxEXPAND | wxALL, 10);
  top->Add(grid_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);
  // The grid gets the larger of the requested width and the sum of its columns plus 4 pixels.
  // Columns of 60, 80, 110 and 80 need 334, so a requested 640 stands.
  int columnsWidth = 4;
  for (int c = 0; c < grid_->GetColumnCount(); ++c) columnsWidth += grid_->GetColumnWidth(c);
  gridWidth = std::max(gridWidth, columnsWidth);
  grid_->SetMinSize(wxSize(gridWidth, 180));

  jobList_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillGrid(); });
  add_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Without a job there is nothing an entry could act on.
    if (std::optional<int32_t> job = SelectedJob()) {
      AddFor(*job);
      FillGrid();
    }
  });
  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const long index = grid_->SelectedData();
    // -1 means no row is selected; it must be caught before the cast to size_t would make it a
    // huge index.
    if (index < 0) return;
    RemoveRecord(static_cast<size_t>(index));
    FillGrid();
  });
}

void EntryListPage::LoadControls() {
  // An earlier choice survives a reload; the first job is selected only when none is. This first
  // fill happens here because the derived page's overrides cannot be reached from the base
  // constructor.
  if (!jobs_.empty() && jobList_->GetSelection() == wxNOT_FOUND) jobList_->SetSelection(0);
  add_->Enable(!jobs_.empty());
  FillGrid();
}

std::optional<int32_t> EntryListPage::SelectedJob() const {
  const int sel = jobList_->GetSelection();
  if (sel == wxNOT_FOUND || static_cast<size_t>(sel) >= jobs_.size()) return std::nullopt;
  return jobs_[sel].id;
}

void EntryListPage::FillGrid() {
  grid_->DeleteAllItems();
  std::optional<int32_t> job = SelectedJob();
  if (!job) {
    grid_->FitColumns();
    return;
  }
  for (size_t i = 0; i < RecordCount(); ++i) {
    // The data is the record's index, not the row's: if records 0 and 2 belong to the chosen job,
    // rows 0 and 1 carry 0 and 2, and removing row 1 removes record 2.
    if (JobOf(i) == *job) grid_->AddRow(TextsOf(i), static_cast<long>(i));
  }
  grid_->FitColumns();
}

}  // namespace kestrum::console
