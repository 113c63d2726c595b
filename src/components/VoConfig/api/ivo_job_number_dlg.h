#pragma once

#include <cstdint>

#include "components/VoConfig/api/voconfig_lib.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoJobNumberDlg = MakeGuid("{88663B54-79C0-11D3-988D-204C4F4F5020}");

// Picks the job that a job-control action acts on. Default JobId: 1000.
// The member order is fixed: callers reach the members by their place.
class IvoJobNumberDlg : public IDispatch {
 public:
  // The target job's id.
  virtual HRESULT get_JobId(int16_t* value) = 0;
  virtual HRESULT put_JobId(int16_t value) = 0;
  // The modal settings dialog: S_OK when closed with OK (JobId then holds
  // the chosen id), S_FALSE when cancelled or when no dialog can be shown.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoJobNumberDlg() = default;
};

}  // namespace kestrum
