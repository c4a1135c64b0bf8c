// vantix-check: checks a program against a scenario on a private headless board, or a board
// recording without running anything.
//
//   vantix-check [options] SCENARIO -- COMMAND [ARGS...]
//   vantix-check [options] SCENARIO --recording RUN.vcd
//
// Exit code 0: every check passed; 1: a check failed; 2: the scenario or the command could not run.

#include <sys/prctl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "board/model/modulekind.h"
#include "checker/livesession.h"
#include "checker/play.h"
#include "checker/recording.h"
#include "checker/report.h"
#include "checker/scenario.h"

#ifndef VANTIX_VERSION
// Used when the build defines no VANTIX_VERSION.
#define VANTIX_VERSION "0.0.0"
#endif

namespace {

constexpr int kPassed = 0, kFailed = 1, kCannotRun = 2;

// vantix-board beside this program, else the first in an absolute directory of PATH.
std::string BoardProgram() {
    // /proc/self/exe gives the real path, so a checker reached through a symlink still finds the
    // board beside the actual file.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "vantix-board";
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // The loop runs while start is at most the size so an empty last segment is visited; find's
    // npos is clamped to the size. With PATH "bin:/usr/bin", "bin" is skipped as relative and
    // "/usr/bin" is tried.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/' && ::access((dir + "/vantix-board").c_str(), X_OK) == 0)
            return dir + "/vantix-board";
        start = end + 1;
    }
    // Empty when none was found, which main reports as unable to run.
    return {};
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // False when the file could not be opened or the write or flush failed.
    return static_cast<bool>(out);
}

}  // namespace

// Arguments go to parse and help and version are handled here, rather than through process, so
// every exit code below is chosen by this function.
int main(int argc, char** argv) {
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks a program against a scenario (a YAML file of inputs, waits and expected states) on a "
        "private headless board, or a board recording (vantix-boardctl record) without running anything.\n"
        "Exit code 0: every check passed; 1: a check failed; 2: the scenario or the command could not run."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption recording(
        QStringLiteral("recording"),
        QStringLiteral("Checks the board recording <file> instead of running a program."),
        QStringLiteral("file"));
    const QCommandLineOption junit(QStringLiteral("junit"),
                                   QStringLiteral("Also writes the results as JUnit XML to <file>."),
                                   QStringLiteral("file"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Prints the results as JSON."));
    const QCommandLineOption save(QStringLiteral("save-recording"),
                                  QStringLiteral("Keeps the board's recording of the run in <file> (.vcd)."),
                                  QStringLiteral("file"));
    const QCommandLineOption limit(
        QStringLiteral("output-limit"),
        QStringLiteral("Keeps up to <bytes> of the program's stdout (1048576 unless given)."),
        QStringLiteral("bytes"), QStringLiteral("1048576"));
    const QCommandLineOption board(
        QStringLiteral("board"),
        QStringLiteral("The vantix-board to run (the one beside this program, else PATH's)."),
        QStringLiteral("program"));
    for (const auto& o : {version, recording, junit, json, save, limit, board}) parser.addOption(o);
    parser.addPositionalArgument(QStringLiteral("scenario"), QStringLiteral("The scenario file (YAML)."));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("After --: the program and its arguments."),
                                 QStringLiteral("-- command [args...]"));
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "vantix-check: %s (see --help)\n", qPrintable(parser.errorText()));
        return kCannotRun;
    }
    if (parser.isSet(help)) {
        // The help text's executable placeholder is replaced with the name this program was run
        // as.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), name)), stdout);
        return kPassed;
    }
    if (parser.isSet(version)) {
        std::printf("vantix-check %s\n", VANTIX_VERSION);
        return kPassed;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        std::fprintf(stderr, "vantix-check: no scenario (see --help)\n");
        return kCannotRun;
    }
    const bool fromRecording = parser.isSet(recording);
    // Exactly one source is allowed: --recording with a command after the scenario, or neither,
    // are both rejected.
    if (fromRecording == (positional.size() > 1)) {
        std::fprintf(stderr, "vantix-check: give either -- COMMAND or --recording FILE (see --help)\n");
        return kCannotRun;
    }
    bool limitOk = false;
    const qulonglong outputLimit = parser.value(limit).toULongLong(&limitOk);
    // Anything that is not a number, or above 1 << 30 bytes, is refused; 0 is accepted and keeps
    // no stdout.
    if (!limitOk || outputLimit > (1ull << 30)) {
        std::fprintf(stderr, "vantix-check: --output-limit needs a number of bytes up to 1073741824\n");
        return kCannotRun;
    }

    const auto loaded = checker::LoadScenario(positional[0].toStdString());
    if (const auto* error = std::get_if<checker::ScenarioError>(&loaded)) {
        std::fprintf(stderr, "vantix-check: %s\n", error->text().c_str());
        return kCannotRun;
    }
    const checker::Scenario& scenario = std::get<checker::Scenario>(loaded);
    // Progress goes only to an interactive stderr and never with --json; "\r\033[K" returns to the
    // line's start and clears it so each step overwrites the last, with the step name cut at 60
    // characters.
    const bool terminal = ::isatty(STDERR_FILENO) && !parser.isSet(json);
    const auto progress = [&](std::size_t step, const checker::Step& s) {
        if (terminal)
            std::fprintf(stderr, "\r\033[Kstep %zu of %zu: %.60s", step, scenario.steps.size(),
                         s.name.c_str());
    };

    checker::RunResult result;
    checker::RunInfo info;
    if (fromRecording) {
        const std::string path = parser.value(recording).toStdString();
        std::ifstream in(path, std::ios::binary);
        std::string error;
        // ReadVcdDrives runs only when the file opened, and the message below tells the two
        // failures apart.
        const auto drives = in ? checker::ReadVcdDrives(in, error) : std::nullopt;
        if (!drives) {
            std::fprintf(stderr, "vantix-check: %s: %s\n", path.c_str(),
                         in ? error.c_str() : "cannot read it");
            return kCannotRun;
        }
        checker::RecordingSession session(*drives, *board::ModuleForName(scenario.module));
        result = checker::Play(scenario, session, progress);
        info.command = "the recording " + path;
    } else {
        // Whatever the program leaves behind comes to us, to be ended with the run.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        checker::LiveOptions options;
        options.boardProgram = parser.isSet(board) ? parser.value(board).toStdString() : BoardProgram();
        if (options.boardProgram.empty()) {
            std::fprintf(stderr, "vantix-check: no vantix-board beside this program or in PATH\n");
            return kCannotRun;
        }
        for (qsizetype i = 1; i < positional.size(); ++i)
            options.command.push_back(positional[i].toStdString());
        options.module = scenario.module;
        options.outputLimit = outputLimit;
        if (parser.isSet(save)) {
            std::error_code ec;
            // Made absolute against the checker's working directory, as LiveOptions asks for an
            // absolute path.
            options.recordTo =
                std::filesystem::absolute(parser.value(save).toStdString(), ec).lexically_normal();
        }
        std::string error;
        auto session = checker::LiveSession::Start(options, error);
        if (!session) {
            std::fprintf(stderr, "vantix-check: %s\n", error.c_str());
            return kCannotRun;
        }
        result = checker::Play(scenario, *session, progress);
        // Stopped before output is read, so the reader has taken the program's last output and the
        // exit code is settled.
        session->stop();
        info.output = session->output();
        info.outputDropped = session->outputDropped();
        info.errors = session->errors();
        // The command words joined with single spaces, for the report only.
        for (const auto& word : options.command) info.command += (info.command.empty() ? "" : " ") + word;
    }
    // Clears the last progress line before the report is printed.
    if (terminal) std::fputs("\r\033[K", stderr);

    const std::string report =
        parser.isSet(json) ? checker::JsonReport(result, info) : checker::TextReport(result, info);
    std::fputs(report.c_str(), stdout);
    // The report is already printed when the JUnit file is written; failing to write it ends with
    // 2 even when every check passed.
    if (parser.isSet(junit) &&
        !WriteFile(parser.value(junit).toStdString(), checker::JunitReport(result, info))) {
        std::fprintf(stderr, "vantix-check: cannot write %s\n", qPrintable(parser.value(junit)));
        return kCannotRun;
    }
    // A run that could not be played ends with 2 whatever its checks showed.
    if (!result.error.empty()) return kCannotRun;
    return result.passed() ? kPassed : kFailed;
}
