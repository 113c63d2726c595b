#pragma once

#include <cstdint>

#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoExec/voexec_type_library.h"
#include "platform/com/dispatch_table.h"

namespace kestrum {

// The class behind voSleep: a real pause of the calling thread that the
// calling job's stop request cuts short.
class CvoSleep : public DispatchImpl<IvoSleep, kIvoSleepTypeInfo> {
 public:
  static constexpr int16_t kDefaultTimeout = 1000;

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Timeout(int16_t* value) override;
  HRESULT put_Timeout(int16_t value) override;
  HRESULT Sleep() override;
  // The "Sleep" dialog.
  HRESULT Configure() override;

 private:
  int16_t timeout_ = kDefaultTimeout;
};

}  // namespace kestrum
