#include "platform/sqlite_tuning.h"

#include <sqlite3.h>

namespace kestrum {

void TuneSqliteForThisProcess() {
  // Refused with SQLITE_MISUSE once the library is initialised: the
  // statistics then stay on, which costs speed only.
  (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace kestrum
