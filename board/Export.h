#pragma once
// A day's stored runs as replay files, for the workbench to report on.

#include <iosfwd>
#include <string>

#include "game/daily/DailyDate.h"

namespace board {

// Writes each of `day`'s runs in `db` to DIR/ID.rsr (the file `ringshot --replay-file FILE
// --verify` reads). Returns the exit status: 0, or 2 with a line on `err`.
int exportDay(const std::string& db, daily::Date day, const std::string& dir, std::ostream& out,
              std::ostream& err);

}  // namespace board
