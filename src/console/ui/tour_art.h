#pragma once

#include <wx/bitmap.h>

namespace kestrum::console {

// The start tour's pictures, drawn in code.
// The 456 by 38 heading band.
wxBitmap TourHeadingBitmap();
// 329 by 148: a table prepared for replication, with its two columns.
wxBitmap TourTableBitmap();
// 216 by 146: two installations pointing at one mailbox.
wxBitmap TourTransportBitmap();
// 387 by 168: the order of an exchange between master and slave.
wxBitmap TourExchangeBitmap();

}  // namespace kestrum::console
