/*
 * Keeps the newest kKept warnings, timed from the start, and a count that includes the dropped
 * ones.
 */
#include "board/model/warnings.h"

namespace board {

void WarningLog::add(Time t, std::string text) {
    recent_.push_back({Elapsed(started_, t), std::move(text)});
    if (recent_.size() > kKept) recent_.pop_front();
    ++total_;
}

void WarningLog::clear() {
    recent_.clear();
    total_ = 0;
}

}  // namespace board
