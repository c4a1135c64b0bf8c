#pragma once
// A run's results for people (text), for scripts (JSON) and for CI (JUnit XML: a test case a check).

#include <string>

#include "checker/play.h"

namespace checker {

struct RunInfo {
    std::string command;            // the program as run, or the recording
    std::string output;             // the program's stdout as kept
    std::size_t outputDropped = 0;  // bytes beyond the bound
    std::string errors;             // its stderr as kept
};

std::string TextReport(const RunResult& r, const RunInfo& info);
std::string JsonReport(const RunResult& r, const RunInfo& info);
std::string JunitReport(const RunResult& r, const RunInfo& info);

// Bytes that are not UTF-8 as '?', and control characters other than newline and tab left out:
// a student's output goes into XML and JSON as valid text.
std::string CleanText(const std::string& bytes);

}  // namespace checker
