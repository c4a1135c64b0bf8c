#pragma once
// Program entry shared by every demo: command line, port backend, look and feel, the one main
// window and the message loop.

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>

#include "boardlink/frame/form.h"

namespace boardlink {

struct DemoProgram {
    QString applicationTitle;  // empty: the default from the program file's name
    std::function<std::unique_ptr<DemoForm>()> createForm;
};

// Returns the process exit code: 0 after the window closed (or SIGINT/SIGTERM), 2 on a bad
// command line or a backend that cannot be opened.
int RunDemo(int argc, char** argv, const DemoProgram& program);

}  // namespace boardlink
