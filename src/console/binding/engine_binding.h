#pragma once

#include <memory>

#include "console/logic/console_engine.h"

namespace kestrum::console {

// The console's engine: the job manager and its nodes, seen through
// ConsoleEngine.
std::unique_ptr<ConsoleEngine> MakeEngineBinding();

}  // namespace kestrum::console
