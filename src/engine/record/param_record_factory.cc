/*
 * Turns a configuration type number into a new parameter record of the matching class, holding
 * that class's defaults until the caller loads or sets its fields.
 */
#include "engine/record/param_record_factory.h"

#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/shell_file_params.h"
#include "engine/record/sleep_params.h"
#include "engine/record/transport_params.h"
#include "engine/record/wave_sound_params.h"

namespace kestrum {

namespace {

// Types 1 and 11 share one class. Numbers without a case, such as 2 or 8, give null, so callers
// must test the result.
std::unique_ptr<CParamRecord> MakeRecord(int32_t configType) {
  switch (configType) {
    case 1:
    case 11: return std::make_unique<CRasParams>();
    case 3: return std::make_unique<CAppExecParams>();
    case 4: return std::make_unique<CSleepParams>();
    case 5: return std::make_unique<CShellFileParams>();
    case 6: return std::make_unique<CBeepParams>();
    case 7: return std::make_unique<CWaveSoundParams>();
    case 9: return std::make_unique<CJobRefParams>();
    case 10: return std::make_unique<CLogTextParams>();
    case 14: return std::make_unique<CFTPTransportParams>();
    case 15: return std::make_unique<CFileTransportParams>();
    default: return nullptr;
  }
}

}  // namespace

// Stamps the requested number on the record, since the class alone cannot tell 1 from 11.
std::unique_ptr<CParamRecord> CreateParamRecord(int32_t configType) {
  std::unique_ptr<CParamRecord> record = MakeRecord(configType);
  if (record) record->configType = configType;
  return record;
}

}  // namespace kestrum
