/*
 * Keeps the job id and lets Configure change it through the dialog.
 */
#include "components/VoConfig/vo_job_number_dlg.h"

#include "components/VoConfig/run_dialog.h"
#include "components/VoConfig/settings_dialogs.h"

namespace kestrum {

HRESULT CvoJobNumberDlg::get_JobId(int16_t* value) {
  if (!value) return E_POINTER;
  *value = jobId_;
  return S_OK;
}

HRESULT CvoJobNumberDlg::put_JobId(int16_t value) {
  jobId_ = value;
  return S_OK;
}

HRESULT CvoJobNumberDlg::Configure() {
  // The dialog works on a copy, so jobId_ keeps its value on a cancel or an error.
  int16_t chosen = jobId_;
  HRESULT hr = RunDialog(IID_IvoJobNumberDlg, u"VoConfig.voJobNumberDlg.1", [&] { return ShowJobNumberDialog(&chosen); });
  if (hr == S_OK) jobId_ = chosen;
  return hr;
}

}  // namespace kestrum
