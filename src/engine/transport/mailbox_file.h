#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace kestrum {

// The mailbox is shared with partners, who may put anything under a name:
// these copies never follow a link placed there and never wait on a FIFO.

// Copies the mailbox file `from` to the local file `to`, replacing it; the
// copy is its owner's only (0600). Only a regular file is taken, opened
// without following a link or blocking and checked on the opened
// descriptor, and only up to `limit` bytes. A failed copy leaves nothing at
// `to`.
Status FetchMailboxFile(const std::string& from, const std::string& to, uint64_t limit);

// Copies the local file `from` to the mailbox path `to`, created anew:
// whatever stands at `to` (a link placed there too) is removed first, never
// written through. A failed copy removes what it wrote.
Status PlaceMailboxFile(const std::string& from, const std::string& to);

}  // namespace kestrum
