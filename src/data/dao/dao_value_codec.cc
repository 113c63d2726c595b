#include "data/dao/dao_value_codec.h"

#include <charconv>
#include <cstdint>

#include "data/dao/dao_database.h"
#include "data/dao/dao_table_def.h"

namespace kestrum {

namespace {

// True when `text` has digits where `layout` has '0' and the same bytes elsewhere.
bool Matches(std::string_view text, std::string_view layout) {
  if (text.size() != layout.size()) return false;
  for (size_t i = 0; i < layout.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (layout[i] == '0' ? !digit : text[i] != layout[i]) return false;
  }
  return true;
}

bool IsBinary(int daoType) { return daoType == kDaoLongBinary; }
bool IsInteger(int daoType) {
  return daoType == kDaoByte || daoType == kDaoInteger || daoType == kDaoLong || daoType == kDaoBigInt;
}
bool IsReal(int daoType) {
  return daoType == kDaoSingle || daoType == kDaoDouble || daoType == kDaoCurrency || daoType == kDaoDecimal;
}

}  // namespace

bool IsDaoTimeText(std::string_view text) { return Matches(text, "00/00/0000 00:00:00"); }

bool IsoToDaoTime(std::string_view iso, std::string* out) {
  std::string_view date = iso.substr(0, 10);
  std::string_view time = "00:00:00";
  if (!Matches(date, "0000-00-00")) return false;
  if (iso.size() > 10) {
    if (iso.size() < 19 || (iso[10] != ' ' && iso[10] != 'T') || !Matches(iso.substr(11, 8), "00:00:00"))
      return false;
    std::string_view rest = iso.substr(19);
    if (!rest.empty()) {
      if (rest[0] != '.' || rest.size() < 2) return false;
      for (char c : rest.substr(1))
        if (c < '0' || c > '9') return false;
    }
    time = iso.substr(11, 8);
  }
  // Laid out on the stack and assigned once: an export converts a date of
  // every row, and each append to the string costs a check of its room.
  const char dao[] = {date[5], date[6], '/',     date[8], date[9], '/',     date[0], date[1], date[2],  date[3],
                      ' ',     time[0], time[1], time[2], time[3], time[4], time[5], time[6], time[7]};
  out->assign(dao, sizeof dao);
  return true;
}

bool DaoTimeToIso(std::string_view dao, std::string* out) {
  if (!IsDaoTimeText(dao)) return false;
  out->clear();
  out->append(dao.substr(6, 4)).append("-").append(dao.substr(0, 2)).append("-").append(dao.substr(3, 2));
  out->append(" ").append(dao.substr(11, 8));
  return true;
}

std::optional<std::string_view> DaoValueText(const DaoStatement& st, int column, int daoType, std::string* scratch) {
  char buffer[64];
  // One look-up of the column, then its value read directly: each column
  // call of the statement looks the column up again.
  sqlite3_value* value = st.ColumnValue(column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_value_int64(value);
      if (daoType == kDaoBoolean) return std::string_view(v != 0 ? "-1" : "0");
      auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
      scratch->assign(buffer, r.ptr);
      return std::string_view(*scratch);
    }
    case SQLITE_FLOAT: {
      // The shortest text that reads back to the same double, in no locale.
      auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value));
      scratch->assign(buffer, r.ptr);
      return std::string_view(*scratch);
    }
    case SQLITE_BLOB: {
      // The bytes first, then their count, as the conversion rules ask.
      const void* bytes = sqlite3_value_blob(value);
      return bytes ? std::string_view(static_cast<const char*>(bytes), sqlite3_value_bytes(value))
                   : std::string_view();
    }
    default: {
      const unsigned char* bytes = sqlite3_value_text(value);
      const std::string_view text =
          bytes ? std::string_view(reinterpret_cast<const char*>(bytes), sqlite3_value_bytes(value))
                : std::string_view();
      if (daoType == kDaoDate && IsoToDaoTime(text, scratch)) return std::string_view(*scratch);
      return text;
    }
  }
}

bool FormatDaoValue(const DaoStatement& st, int column, int daoType, std::string* out) {
  std::optional<std::string_view> text = DaoValueText(st, column, daoType, out);
  if (!text) return false;
  // A text made into *out is there already.
  if (text->data() != out->data()) out->assign(*text);
  return true;
}

void BindDaoValue(DaoStatement& st, int index, const ExchangeValue& value, int daoType) {
  if (!value) {
    st.BindNull(index);
    return;
  }
  const std::string_view text = *value;
  if (IsBinary(daoType)) {
    st.BindBlobKept(index, text);
    return;
  }
  if (daoType == kDaoBoolean && (text == "-1" || text == "0")) {
    st.BindInt(index, text == "-1" ? 1 : 0);
    return;
  }
  if (daoType == kDaoDate && IsDaoTimeText(text)) {
    // Rearranged on the stack: a text of the heap for every date of every
    // row costs more than the rest of its binding.
    const char iso[] = {text[6], text[7], text[8],  text[9],  '-',      text[0],  text[1],  '-',      text[3],  text[4],
                        ' ',     text[11], text[12], text[13], text[14], text[15], text[16], text[17], text[18]};
    st.BindText(index, std::string_view(iso, sizeof iso));
    return;
  }
  const char* end = text.data() + text.size();
  if (IsInteger(daoType) || daoType == kDaoBoolean || daoType == kDaoDecimal) {
    int64_t n = 0;
    auto r = std::from_chars(text.data(), end, n);
    if (r.ec == std::errc() && r.ptr == end && !text.empty()) {
      st.BindInt(index, n);
      return;
    }
  }
  if (IsReal(daoType)) {
    double d = 0;
    auto r = std::from_chars(text.data(), end, d);
    if (r.ec == std::errc() && r.ptr == end && !text.empty()) {
      st.BindDouble(index, d);
      return;
    }
  }
  st.BindTextKept(index, text);
}

}  // namespace kestrum
