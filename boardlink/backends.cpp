/*
 * Opens the port backend a demo runs on and wraps it for tracing. OpenBackend picks a virtual
 * board link, the direct hardware ports, or a NullPort from the options. When a trace file is
 * given, it then puts a VCD waveform writer or a text tracer over that backend. OpenedBackend owns
 * these pieces, and port() returns the outermost layer. PrepareRun parses the command line, prints
 * help, version or errors with their exit codes, opens the backend and installs it as the bus's
 * port.
 */
#include "backends.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "bus.h"
#include "directport.h"
#include "nullport.h"
#include "platform.h"
#include "traceport.h"
#include "vcdtrace.h"
#include "virtualport.h"

namespace boardlink {

// The wrappers write to traceFile_ and refer to backend_, so they are released before the file is
// closed.
OpenedBackend::~OpenedBackend() {
    tracer_.reset();
    waveform_.reset();
    traceFile_.close();
}

PortIo& OpenedBackend::port() {
    // The waveform writer comes first, then the text tracer, then the bare backend; OpenBackend
    // sets at most one of the two wrappers.
    if (waveform_) return *waveform_;
    return tracer_ ? static_cast<PortIo&>(*tracer_) : *backend_;
}

std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions& options, std::string& error) {
    auto opened = std::unique_ptr<OpenedBackend>(new OpenedBackend);
    // The trace file first: a bad name ends the start before any board is reached or started.
    if (!options.traceFile.isEmpty()) {
        // An existing trace file is overwritten.
        opened->traceFile_.open(options.traceFile.toLocal8Bit().toStdString(), std::ios::out | std::ios::trunc);
        if (!opened->traceFile_) {
            error = "cannot write the trace file '" + options.traceFile.toStdString() + "'";
            return nullptr;
        }
    }
    std::string mapping;
    // Any io value other than "virtual" or "direct" gets a NullPort.
    if (options.io == QLatin1String("virtual")) {
        opened->backend_ = OpenVirtualBoard(QCoreApplication::applicationName().toStdString());
    } else if (options.io == QLatin1String("direct")) {
        const BaseResolution bases = ResolvePortBases(options.lpt1Base.toStdString(), options.lpt2Base.toStdString(),
                                                      kParportProcDir);
        // Without bases, error says why the addresses cannot be resolved.
        if (!bases.bases) {
            error = bases.error;
            return nullptr;
        }
        // DirectPort works on *system_, so the system ports are kept in opened beside it.
        opened->system_ = MakeLinuxSystemPorts();
        auto direct = std::make_unique<DirectPort>(*opened->system_, *bases.bases);
        // open returns an empty string on success, or the reason it failed.
        error = direct->open();
        if (!error.empty()) return nullptr;
        mapping = "direct I/O, " + direct->describeMapping();
        opened->backend_ = std::move(direct);
    } else {
        opened->backend_ = std::make_unique<NullPort>();
    }
    const std::string traceName = options.traceFile.toLocal8Bit().toStdString();
    // The file name decides between a VCD waveform and a plain text trace.
    if (opened->traceFile_.is_open() && IsVcdFileName(traceName)) {
        // A waveform, and beside it the GTKWave view of it; without the view the waveform still stands.
        std::ofstream save(GtkwaveSaveName(traceName), std::ios::out | std::ios::trunc);
        WriteGtkwaveSave(save, QFileInfo(options.traceFile).absoluteFilePath().toLocal8Bit().toStdString());
        opened->waveform_ =
            std::make_unique<VcdPort>(*opened->backend_, opened->traceFile_, MonotonicNs, mapping);
    } else if (opened->traceFile_.is_open()) {
        opened->tracer_ = std::make_unique<TracePort>(*opened->backend_, opened->traceFile_, MonotonicNs);
        // The port mapping is only set for direct I/O, so only that trace begins with a note of
        // it.
        if (!mapping.empty()) opened->tracer_->note(mapping);
    }
    return opened;
}

std::optional<int> PrepareRun(int argc, char** argv, const CommandLineSyntax& syntax, ParseOutcome& parsed,
                              std::unique_ptr<OpenedBackend>& backend, const ArgumentCheck& check) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The file name of argv[0] becomes the application name, used as the prefix of every message.
    QCoreApplication::setApplicationName(QFileInfo(arguments.value(0)).fileName());
    const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    parsed = ParseCommandLine(arguments, syntax);
    // The caller's check runs only after a parse that would run; an error it returns turns the
    // outcome into an error with that text.
    if (parsed.kind == ParseOutcome::Kind::Run && check) {
        if (const QString error = check(parsed); !error.isEmpty()) {
            parsed.kind = ParseOutcome::Kind::Error;
            parsed.text = error;
        }
    }
    switch (parsed.kind) {
        case ParseOutcome::Kind::Error:
            // simplified() folds the error text onto one line.
            std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(parsed.text.simplified()));
            // Returns 2 for an error and 0 for help or version; nullopt tells the caller to go on.
            return 2;
        case ParseOutcome::Kind::Help:
        case ParseOutcome::Kind::Version:
            std::fputs(qPrintable(parsed.text), stdout);
            return 0;
        case ParseOutcome::Kind::Run:
            break;
    }
    std::string error;
    backend = OpenBackend(parsed.options, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), error.c_str());
        return 2;
    }
    // Timing and the bus's port are set only after the backend has opened.
    SetExactTiming(parsed.options.exactTiming);
    SetPortIo(&backend->port());
    return std::nullopt;
}

}  // namespace boardlink
