#pragma once

#include <cstddef>
#include <string>

namespace kestrum {

// PostgreSQL, on both of its roads: the SQL that gives every row of a table
// without id its id in one UPDATE, numbered by a temporary sequence of the
// session whose last value is the number of rows counted. A row the UPDATE
// reads twice (it re-reads a row changed under it) or a row it finds beyond
// the count then fails the statement instead of taking an id past the block.
// Parameters are written "$1", "$2" where `numbered` (libpq), else "?".
struct PgIdSequence {
  // One row, 1 or 0: whether table parameter 1 (its quoted name) is a
  // plain table without inheritance children whose column parameter 2 (as
  // the catalogue spells it) is an integer, and, with `primaryKey`, has a
  // primary key, and whether the session may make the sequence. Elsewhere
  // rows may be found that a key road refuses, or the statement would only
  // fail and leave its block of ids unused.
  static std::string Eligible(bool primaryKey, bool numbered);
  // Drops the session's sequence, if a run that ended uncleanly left one.
  static std::string DropIfLeft();
  // Creates it, counting 1 to `count` and no further.
  static std::string Create(size_t count);
  // Gives the rows of `table` without id (`idColumn` NULL or 0) the ids
  // parameter 1, parameter 1 + kIdCounterStep, ..., one each.
  static std::string Give(const std::string& table, const std::string& idColumn, bool numbered);
  static std::string Drop();
};

}  // namespace kestrum
