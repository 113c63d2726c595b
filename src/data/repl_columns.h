#pragma once

namespace kestrum {

// The two columns that make a table replicable: the row's id, unique across
// databases, and the time of its last change. Catalogue names are compared
// with these after upper-casing.
inline constexpr char kReplIdColumn[] = "VOREPL_ID";
inline constexpr char kReplUpdColumn[] = "VOREPL_UPD";

}  // namespace kestrum
