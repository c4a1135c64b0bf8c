#include "common/platform/displaycheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace boardlink {

namespace {

// Only what the platform says while the application object is made; one at a time by nature.
struct PlatformStart {
    std::string program;
    std::string hint;
    std::string failureFile;
    std::string reason;  // the platform's first warning: why it could not start
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    std::vector<Held> held;
    QtMessageHandler previous = nullptr;
};
PlatformStart* g_start = nullptr;

bool isPlatformCategory(const char* category) {
    return category && QByteArrayView(category).startsWith("qt.qpa");
}

void onStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    PlatformStart& s = *g_start;
    if (type == QtFatalMsg) {
        // Qt aborts once this returns: the process ends here, as a bad command line would end it.
        const std::string line = NoDisplayLine(s.program, s.reason, s.hint);
        std::fflush(stdout);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        if (!s.failureFile.empty()) {
            // Never through a link someone put there: only a file of this user's own is written.
            const int fd =
                ::open(s.failureFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
                ::close(fd);
            }
        }
        std::_Exit(2);
    }
    if (isPlatformCategory(context.category)) {
        if (s.reason.empty()) s.reason = text.simplified().toStdString();
        s.held.push_back({type, QByteArray(context.category), text});
        return;
    }
    s.previous(type, context, text);
}

}  // namespace

std::string NoDisplayLine(const std::string& program, const std::string& reason, const std::string& hint) {
    std::string line = program + ": no usable display";
    if (!reason.empty()) line += " (" + reason + ")";
    if (!hint.empty()) line += "; " + hint;
    return line + '\n';
}

std::unique_ptr<QApplication> MakeWindowedApplication(int& argc, char** argv, const std::string& program,
                                                      const std::string& hint,
                                                      const std::string& failureFile) {
    PlatformStart start{program, hint, failureFile, {}, {}, nullptr};
    g_start = &start;
    start.previous = qInstallMessageHandler(onStartMessage);  // Qt's default when none was set
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(start.previous);
    g_start = nullptr;
    // It started after all: what the platform said on the way is told as usual.
    for (const PlatformStart::Held& h : start.held)
        start.previous(h.type, QMessageLogContext(nullptr, 0, nullptr, h.category.constData()), h.text);
    return app;
}

}  // namespace boardlink
