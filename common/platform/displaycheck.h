#pragma once
// The application object of a program with windows, made so that a start without a usable display
// (no DISPLAY, a server that does not answer, no platform plugin) ends in one line, not Qt's abort.

#include <QApplication>
#include <memory>
#include <string>

namespace boardlink {

// Makes the QApplication (argc must outlive it). Without a usable display the process ends with
// exit code 2 and one line on stderr: "<program>: no usable display (<Qt's reason>)", followed by
// "; <hint>" when a hint is given. The platform's warnings while it starts are shown only when it
// starts.
// failureFile, when given, receives the same line (a process started detached leaves it there for
// whoever started it).
std::unique_ptr<QApplication> MakeWindowedApplication(int& argc, char** argv, const std::string& program,
                                                      const std::string& hint = {},
                                                      const std::string& failureFile = {});

// The line told when there is no usable display, from the platform's own messages.
std::string NoDisplayLine(const std::string& program, const std::string& reason, const std::string& hint);

}  // namespace boardlink
