/*
 * Assembles the property sheet for a user job from a table of page makers and, on Apply, copies
 * the shared draft back into the job. Each maker receives the notebook as parent and the same
 * draft, so the pages all edit one working copy.
 */
#include "console/ui/user_job_properties_dialog.h"

#include "console/ui/db_link_pages.h"

namespace kestrum::console {
namespace {

PropertyPage* MakeProcessingPage(wxWindow* book, JobDraft& draft) { return new UserJobPropPage(book, draft); }
PropertyPage* MakeDbLoginPage(wxWindow* book, JobDraft& draft) { return new DBLinkPropPage(book, draft.DbLink()); }
PropertyPage* MakeDbTablesPage(wxWindow* book, JobDraft& draft) { return new DBLinkPropPage2(book, draft.DbLink()); }

// The order here is the tab order.
const UserJobPageMaker kPages[] = {
    &MakeProcessingPage,
    &MakeDbLoginPage,
    &MakeDbTablesPage,
};

}  // namespace

std::span<const UserJobPageMaker> UserJobPageMakers() { return kPages; }

UserJobPropertiesDlg::UserJobPropertiesDlg(wxWindow* parent, JobDraft& draft)
    : PropertySheetDialog(parent, "User Job Properties"), draft_(draft) {
  // FinishLayout comes after the loop, once all pages have been added.
  for (UserJobPageMaker make : UserJobPageMakers()) AddPage(make(Book(), draft_));
  FinishLayout();
}

UserJobPropPage* UserJobPropertiesDlg::ProcessingPage() const {
  // The page is found by its type, not its position, so reordering the table does not break this.
  for (size_t i = 0; i < PageCount(); ++i) {
    if (auto* page = dynamic_cast<UserJobPropPage*>(Page(i))) return page;
  }
  return nullptr;
}

bool UserJobPropertiesDlg::Apply() {
  Status copied = draft_.CopyBack();
  if (!copied.ok()) {
    ShowWarning(this, wxString::FromUTF8(copied.message()));
    return false;
  }
  return true;
}

}  // namespace kestrum::console
