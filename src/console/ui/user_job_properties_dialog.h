#pragma once

#include <span>

#include "console/logic/job_draft.h"
#include "console/ui/property_sheet.h"
#include "console/ui/user_job_prop_page.h"

namespace kestrum::console {

// Makes one page of "User Job Properties" on `book` for the job's working
// copy `draft`.
using UserJobPageMaker = PropertyPage* (*)(wxWindow* book, JobDraft& draft);

// The pages of "User Job Properties", in tab order. A new page is added to
// this list and nowhere else.
std::span<const UserJobPageMaker> UserJobPageMakers();

// "User Job Properties": the pages of UserJobPageMakers on a working copy of
// a user job. OK checks and saves every page, then copies the working copy
// back into the job; a refused copy (the job runs) keeps the dialog open
// with the reason, and nothing typed is lost.
class UserJobPropertiesDlg final : public PropertySheetDialog {
 public:
  UserJobPropertiesDlg(wxWindow* parent, JobDraft& draft);

  // The "Processing" page.
  UserJobPropPage* ProcessingPage() const;

 protected:
  bool Apply() override;

 private:
  JobDraft& draft_;
};

}  // namespace kestrum::console
