#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kestrum {

// Splits a command line into words by the shell's quoting rules, without
// any expansion, substitution or redirection: blanks separate words; a
// backslash takes the next character literally; '...' keeps everything
// literally; "..." keeps everything but \$ \` \" \\ and a backslash before
// a line break. ; | & $( ) * ~ # and the like are plain characters. An
// unclosed quote is an error that names it.
Result<std::vector<std::string>> SplitCommandLine(std::string_view line);

}  // namespace kestrum
