#pragma once

namespace kestrum {

// Makes this process's SQLite library keep no memory statistics. Nothing
// here reads them, and keeping them takes a process-wide lock around every
// allocation SQLite makes, the ODBC driver's included. Call first thing in
// main, before SQLite is used; later calls change nothing.
void TuneSqliteForThisProcess();

}  // namespace kestrum
