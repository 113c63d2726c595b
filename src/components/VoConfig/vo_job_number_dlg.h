#pragma once

#include <cstdint>

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/voconfig_type_library.h"
#include "platform/com/dispatch_table.h"

namespace kestrum {

// The class behind voJobNumberDlg: a job id and the dialog that picks it.
class CvoJobNumberDlg : public DispatchImpl<IvoJobNumberDlg, kIvoJobNumberDlgTypeInfo> {
 public:
  static constexpr int16_t kDefaultJobId = 1000;

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_JobId(int16_t* value) override;
  HRESULT put_JobId(int16_t value) override;
  HRESULT Configure() override;

 private:
  int16_t jobId_ = kDefaultJobId;
};

}  // namespace kestrum
