/*
 * Builds the port backend chosen by --io, with an optional trace layered over it, and runs the
 * start-up shared by the programs. OpenBackend fills an OpenedBackend with the backend, either a
 * VcdPort or a TracePort around it, and typed pointers for the direct and virtual cases. port()
 * then hands out the outermost layer. PrepareRun parses and checks the arguments, prints and ends
 * early where asked, and orders the display and the backend by I/O mode.
 */
#include "boardlink/ports/backends.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "boardlink/ports/directport.h"
#include "boardlink/ports/nullport.h"
#include "boardlink/ports/tracefile.h"
#include "boardlink/ports/traceport.h"
#include "boardlink/ports/vcdport.h"
#include "boardlink/ports/virtualport.h"
#include "common/platform/platform.h"
#include "common/trace/vcdtrace.h"

namespace boardlink {

OpenedBackend::~OpenedBackend() {
    // Tracers write into the trace file's stream, so they go before it closes; the remaining
    // members go in reverse declaration order, backend_ before machine_.
    tracer_.reset();
    waveform_.reset();
    if (traceFile_) traceFile_->close();
}

PortIo& OpenedBackend::port() {
    // A VCD trace wins over the text tracer; OpenBackend sets at most one of them.
    if (waveform_) return *waveform_;
    return tracer_ ? static_cast<PortIo&>(*tracer_) : *backend_;
}

void OpenedBackend::flush() {
    if (virtual_) virtual_->flush();
}

std::string OpenedBackend::boardAbsence(std::uint16_t base) const {
    return virtual_ ? virtual_->absence(base) : std::string();
}

bool OpenedBackend::portOpen(std::uint16_t base) const {
    // Only direct I/O can leave a port closed; every other backend answers true for any base.
    return !direct_ || direct_->portOpen(base);
}

bool OpenedBackend::controlLinesReadable(std::uint16_t base) const {
    return !direct_ || direct_->controlLinesReadable(base);
}

std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions& options, std::string& error,
                                           RealMachine machine) {
    auto opened = std::unique_ptr<OpenedBackend>(new OpenedBackend);
    const std::string traceName = options.traceFile.toLocal8Bit().toStdString();
    // True when no trace is asked for or the file opened; on failure, error names the file and the
    // reason.
    const auto createTrace = [&] {
        if (traceName.empty()) return true;
        opened->traceFile_ = std::make_unique<TraceFile>();
        const std::string why =
            opened->traceFile_->open(traceName, QCoreApplication::applicationName().toStdString());
        if (why.empty()) return true;
        error = "cannot write the trace file '" + options.traceFile.toStdString() + "' (" + why + ")";
        return false;
    };
    // Direct I/O drops to the user who ran sudo as it opens: its trace file is created after that,
    // so that it belongs to them. Otherwise the trace file comes first: a bad name ends the start
    // before any board is reached or started.
    const bool direct = options.io == QLatin1String("direct");
    if (!direct && !createTrace()) return nullptr;
    std::string mapping;
    if (options.io == QLatin1String("virtual")) {
        auto port = OpenVirtualBoard(QCoreApplication::applicationName().toStdString());
        opened->virtual_ = port.get();
        opened->backend_ = std::move(port);
    } else if (direct) {
        const RouteResolution routes = ResolvePortRoutes(
            options.lpt1.toStdString(), options.lpt2.toStdString(), machine.procDir, machine.deviceDir);
        if (!routes.routes) {
            error = routes.error;
            return nullptr;
        }
        // machine_ is taken only once the routes resolve; system and kernel default to Linux's and
        // live in machine_, declared before backend_, so they outlive the DirectPort built on
        // them.
        opened->machine_ = std::move(machine);
        if (!opened->machine_.system) opened->machine_.system = MakeLinuxSystemPorts();
        if (!opened->machine_.kernel) opened->machine_.kernel = MakeLinuxParportKernel();
        auto port = std::make_unique<DirectPort>(*opened->machine_.system, *opened->machine_.kernel,
                                                 *routes.routes, opened->machine_.procDir);
        // open gives an empty string on success; anything else is the error line.
        error = port->open();
        if (!error.empty()) return nullptr;
        // Only direct I/O fills mapping, so only its trace records how the ports were mapped.
        mapping = "direct I/O, " + port->describeMapping();
        opened->direct_ = port.get();
        opened->backend_ = std::move(port);
        if (!createTrace()) return nullptr;
    } else {
        // Any --io value other than virtual and direct gets a NullPort.
        opened->backend_ = std::make_unique<NullPort>();
    }
    if (opened->traceFile_ && IsVcdFileName(traceName)) {
        // A waveform, and beside it the GTKWave view of it; without the view the waveform still stands.
        TraceFile save;
        if (save.open(GtkwaveSaveName(traceName), QCoreApplication::applicationName().toStdString()).empty())
            WriteGtkwaveSave(save.stream(),
                             QFileInfo(options.traceFile).absoluteFilePath().toLocal8Bit().toStdString());
        // The VCD port takes the mapping as an argument; the text tracer gets it as a note, only
        // when it is not empty.
        opened->waveform_ =
            std::make_unique<VcdPort>(*opened->backend_, opened->traceFile_->stream(), MonotonicNs, mapping);
    } else if (opened->traceFile_) {
        opened->tracer_ =
            std::make_unique<TracePort>(*opened->backend_, opened->traceFile_->stream(), MonotonicNs);
        if (!mapping.empty()) opened->tracer_->note(mapping);
    }
    return opened;
}

std::optional<int> PrepareRun(int argc, char** argv, const CommandLineSyntax& syntax, ParseOutcome& parsed,
                              std::unique_ptr<OpenedBackend>& backend, const ArgumentCheck& check,
                              const ArgumentCheck& openDisplay) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Messages are prefixed with argv[0]'s file name: "/usr/bin/blink" gives "blink".
    QCoreApplication::setApplicationName(QFileInfo(arguments.value(0)).fileName());
    const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    parsed = ParseCommandLine(arguments, syntax);
    // The program's own check runs only after a successful parse; a non-empty answer turns the
    // outcome into an error.
    if (parsed.kind == ParseOutcome::Kind::Run && check) {
        if (const QString error = check(parsed); !error.isEmpty()) {
            parsed.kind = ParseOutcome::Kind::Error;
            parsed.text = error;
        }
    }
    switch (parsed.kind) {
        case ParseOutcome::Kind::Error:
            // Errors end with 2, help and version with 0; simplified folds a multi-line error into
            // one line.
            std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(parsed.text.simplified()));
            return 2;
        case ParseOutcome::Kind::Help:
        case ParseOutcome::Kind::Version:
            std::fputs(qPrintable(parsed.text), stdout);
            return 0;
        case ParseOutcome::Kind::Run:
            break;
    }
    if (parsed.options.verbose)
        for (const QString& line : parsed.options.origins)
            std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(line));
    // Prints the display's error and gives 2, or gives nothing so the run goes on.
    const auto display = [&]() -> std::optional<int> {
        if (!openDisplay) return std::nullopt;
        if (const QString error = openDisplay(parsed); !error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(error.simplified()));
            return 2;
        }
        return std::nullopt;
    };
    const bool direct = parsed.options.io == QLatin1String("direct");
    // Outside direct I/O the display opens first, so a missing display ends the run before any
    // board is reached or started.
    if (!direct)
        if (auto code = display()) return code;
    std::string error;
    backend = OpenBackend(parsed.options, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), error.c_str());
        return 2;
    }
    if (direct)
        if (auto code = display()) {
            backend.reset();
            return code;
        }
    // Reached only when the backend and display are both ready.
    SetExactTiming(parsed.options.exactTiming);
    return std::nullopt;
}

}  // namespace boardlink
