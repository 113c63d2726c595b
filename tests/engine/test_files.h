#pragma once

// The file helpers moved to support/test_files.h; this forwards for the
// transport tests that still include them from here.
#include "support/test_files.h"
