#include "console/ui/user_job_properties_dialog.h"

namespace kestrum::console {
namespace {

PropertyPage* MakeProcessingPage(wxWindow* book, JobDraft& draft) { return new UserJobPropPage(book, draft); }

const UserJobPageMaker kPages[] = {
    &MakeProcessingPage,
};

}  // namespace

std::span<const UserJobPageMaker> UserJobPageMakers() { return kPages; }

UserJobPropertiesDlg::UserJobPropertiesDlg(wxWindow* parent, JobDraft& draft)
    : PropertySheetDialog(parent, "User Job Properties"), draft_(draft) {
  for (UserJobPageMaker make : UserJobPageMakers()) AddPage(make(Book(), draft_));
  FinishLayout();
}

UserJobPropPage* UserJobPropertiesDlg::ProcessingPage() const {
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
