#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/exchange_file_reader.h"

namespace kestrum {

class DaoStatement;

// How values of database type 1 travel in an exchange file: as text, bytes
// raw, numbers as locale-free decimal text (a double as the shortest text
// that reads back to the same value), booleans as "-1" and "0", dates and
// times as "MM/DD/YYYY HH:MM:SS". On import the stored forms come back:
// dates as "YYYY-MM-DD HH:MM:SS" (so they compare with a since-time),
// "-1"/"0" as 1/0 in boolean columns.

// The text of column `column` of the current row of `st`, a field of DAO
// type `daoType`, into *out; false for NULL.
bool FormatDaoValue(const DaoStatement& st, int column, int daoType, std::string* out);
// The same text without a copy where the database holds it as it goes out:
// a view of the row's own bytes (valid until `st` moves on) or of *scratch;
// nothing for NULL.
std::optional<std::string_view> DaoValueText(const DaoStatement& st, int column, int daoType, std::string* scratch);
// Binds exchange value `value` as parameter `index` of `st` for a field of
// DAO type `daoType`. Its bytes are not copied: they must stay as they are
// until `st` has run (an exchange file's values do).
void BindDaoValue(DaoStatement& st, int index, const ExchangeValue& value, int daoType);

// "YYYY-MM-DD[ HH:MM:SS[.fff]]" as "MM/DD/YYYY HH:MM:SS"; false when
// `iso` is not such a text.
bool IsoToDaoTime(std::string_view iso, std::string* out);
// "MM/DD/YYYY HH:MM:SS" as "YYYY-MM-DD HH:MM:SS"; false when `dao` is not
// such a text.
bool DaoTimeToIso(std::string_view dao, std::string* out);
// True when `text` has the layout "MM/DD/YYYY HH:MM:SS".
bool IsDaoTimeText(std::string_view text);

}  // namespace kestrum
