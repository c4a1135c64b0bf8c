// vantix-boardctl: sends control commands to a running virtual board and prints the answers.
//
//   vantix-boardctl [--lpt2] [--wait SECONDS] COMMAND WORDS...   one command
//   vantix-boardctl [--lpt2] [--wait SECONDS] < script           one command a line
//
// Data lines go to stdout; an "error ..." answer goes to stderr and makes the exit code 1.
// Exit code 2: bad arguments, or no board to talk to.

#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "board/model/modulekind.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlclient.h"
#include "common/wire/controlcommands.h"

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace {

// The upper bound for --wait, matching its help text and error message.
constexpr double kMaxWaitSeconds = 600;

// The commands as the board knows them, for --help.
std::string CommandList() {
    // The widest "name arguments" usage sets the column where every meaning starts.
    std::size_t width = 0;
    for (const auto& c : boardlink::kControlCommands)
        width = std::max(width, c.name.size() + 1 + c.arguments.size());
    std::string out = "\nCommands:\n";
    for (const auto& c : boardlink::kControlCommands) {
        std::string usage(c.name);
        if (!c.arguments.empty()) usage += ' ' + std::string(c.arguments);
        // Each usage is padded to two spaces past the widest: if the widest is 10 characters, a
        // 4-character usage gets 8 spaces.
        out += "  " + usage + std::string(width + 2 - usage.size(), ' ') + std::string(c.meaning) + '\n';
    }
    out += "Modules:";
    for (board::ModuleKind kind : board::AllModules()) out += ' ' + std::string(board::ControlName(kind));
    return out + "\n(or as the board's list names them, or keypad, stepper, 7-segment, ..., in any case)\n";
}

// A newline would make a second command of the rest; other control characters would reach the
// terminal in the board's echo.
bool HasControlCharacter(std::string_view text, std::string_view allowed = {}) {
    // allowed lists the control characters let through, which the script reader uses for tab and
    // carriage return.
    return std::any_of(text.begin(), text.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters are the bytes below 0x20 and DEL (0x7F).
        return (u < 0x20 || u == 0x7F) && allowed.find(c) == std::string_view::npos;
    });
}

class Session {
public:
    explicit Session(int fd) : client_(fd) {}

    // Sends one command and prints its answer; false when the answer is an error or never came.
    bool run(const std::string& command, bool& lost) {
        using End = boardlink::ControlClient::End;
        // Each data line of the answer goes to stdout as it arrives; answer holds how the answer
        // ended and its last line.
        const auto answer = client_.ask(command, [](const std::string& line) { std::puts(line.c_str()); });
        switch (answer.end) {
            case End::Ok:
                return true;
            case End::Error:
                std::fprintf(stderr, "vantix-boardctl: %s: %s\n", command.c_str(), answer.line.c_str());
                return false;
            // The board turned the connection away and said why, so the session counts as lost,
            // and saidWhy keeps main from adding its own message.
            case End::Busy:
                std::fprintf(stderr, "vantix-boardctl: %s\n", answer.line.c_str());
                lost = saidWhy_ = true;
                return false;
            // Nothing is printed here for a command never sent or an answer lost; main reports
            // that once, after the loop.
            case End::NotSent:
            case End::Lost:
                break;
        }
        lost = true;
        return false;
    }

    // The board closed the connection and said why.
    bool saidWhy() const { return saidWhy_; }

private:
    boardlink::ControlClient client_;
    bool saidWhy_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // The program's own file name, put into the help text in place of the placeholder.
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends one command (or, without one, each line of stdin) to the virtual board and "
                       "prints the answers.\n"
                       "Data lines go to stdout; an error answer goes to stderr (exit code 1). Exit code 2: "
                       "bad arguments, or "
                       "no board."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption lpt2(QStringLiteral("lpt2"),
                                  QStringLiteral("The board on LPT2 (0x278) instead of LPT1 (0x378)."));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  QStringLiteral("Wait up to <seconds> (0 to 600) for the board to listen."),
                                  QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOption(version);
    parser.addOption(lpt2);
    parser.addOption(wait);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("A command and its words (below)."),
                                 QStringLiteral("[command words...]"));
    // Everything from the command on is the command's: `knob 0 -1` has no option in it.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "vantix-boardctl: %s (see --help)\n", qPrintable(parser.errorText()));
        return 2;
    }
    // --help-all prints the same text as --help, with the command list added.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText().replace(QStringLiteral("<executable_name>"), name);
        std::fputs(qPrintable(text), stdout);
        std::fputs(CommandList().c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("vantix-boardctl %s\n", VANTIX_VERSION);
        return 0;
    }
    bool waitOk = false;
    const double waitSeconds = parser.value(wait).toDouble(&waitOk);
    // The range test is negated as a whole, so a value that is not a number fails too.
    if (!waitOk || !(waitSeconds >= 0 && waitSeconds <= kMaxWaitSeconds)) {
        std::fprintf(stderr, "vantix-boardctl: --wait needs seconds from 0 to 600\n");
        return 2;
    }
    // The port address chooses which board's control socket is reached.
    const std::uint16_t base = parser.isSet(lpt2) ? boardlink::Lpt2Address : boardlink::Lpt1Address;
    // The command's words as given, byte for byte: they are the positional arguments, the last ones.
    std::string command;
    // Every word from the command on is positional, so they are the last argv entries. Reading
    // argv keeps their bytes as given: for "--wait 5 knob 0 -1", words is 3 and i runs over the
    // last three.
    const auto words = static_cast<int>(parser.positionalArguments().size());
    for (int i = argc - words; i < argc; ++i) {
        if (HasControlCharacter(argv[i])) {
            std::fprintf(stderr,
                         "vantix-boardctl: a command word holds a newline or another control character\n");
            return 2;
        }
        // Words are joined with single spaces.
        command += (command.empty() ? "" : " ") + std::string(argv[i]);
    }

    const boardlink::SocketDirectory directory = boardlink::BoardSocketDirectory();
    // An empty path means the directory cannot be used; error says why.
    if (directory.path.empty()) {
        std::fprintf(stderr, "vantix-boardctl: %s\n", directory.error.c_str());
        return 2;
    }
    const std::string path = boardlink::ControlSocketPath(directory.path, base);
    // The deadline is in nanoseconds; with --wait 0 it has already passed after the first attempt,
    // so only one connection is tried.
    const std::int64_t deadline = boardlink::MonotonicNs() + static_cast<std::int64_t>(waitSeconds * 1e9);
    int fd = boardlink::ConnectLocal(path);
    // Retries, with a pause between attempts, until a board listens or the deadline passes.
    while (fd < 0 && boardlink::MonotonicNs() < deadline) {
        boardlink::PlatformSleep(20);
        fd = boardlink::ConnectLocal(path);
    }
    if (fd < 0) {
        std::fprintf(stderr, "vantix-boardctl: no virtual board on %s\n", boardlink::PortLabel(base).c_str());
        return 2;
    }
    // Bounds each send and receive, so a board that goes silent cannot hang the program.
    boardlink::SetSocketTimeouts(fd, boardlink::kControlAnswerTimeoutMs);
    Session session(fd);
    bool lost = false;
    bool allOk = true;
    // A command on the command line means stdin is never read.
    if (!command.empty()) {
        allOk = session.run(command, lost);
    } else {
        std::string line;
        // Reading stops once the connection is lost; the remaining lines are not sent.
        while (!lost && std::getline(std::cin, line)) {
            // Lines of only spaces, tabs or carriage returns are skipped.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            // Tab and carriage return are allowed in script lines, so CRLF scripts still work; a
            // line with another control character is not sent, marks the run failed, and reading
            // goes on.
            if (HasControlCharacter(line, "\t\r")) {
                std::fprintf(stderr, "vantix-boardctl: a line holds a control character: not sent\n");
                allOk = false;
                continue;
            }
            // The command runs before allOk is tested, so every line is sent even after an earlier
            // failure.
            allOk = session.run(line, lost) && allOk;
        }
    }
    if (lost) {
        // A board that said why it closed has had its reason printed already.
        if (session.saidWhy()) return 2;
        std::fprintf(stderr, "vantix-boardctl: the board on %s stopped answering\n",
                     boardlink::PortLabel(base).c_str());
        return 2;
    }
    // Exit code 1 when any command answered with an error or any line was refused.
    return allOk ? 0 : 1;
}
