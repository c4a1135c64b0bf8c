#include "backends.h"

#include "directport.h"
#include "nullport.h"
#include "platform.h"
#include "traceport.h"

namespace boardlink {

OpenedBackend::~OpenedBackend() {
    tracer_.reset();
    traceFile_.close();
}

PortIo& OpenedBackend::port() { return tracer_ ? static_cast<PortIo&>(*tracer_) : *backend_; }

std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions& options, std::string& error) {
    auto opened = std::unique_ptr<OpenedBackend>(new OpenedBackend);
    std::string mapping;
    if (options.io == QLatin1String("direct")) {
        const BaseResolution bases = ResolvePortBases(options.lpt1Base.toStdString(), options.lpt2Base.toStdString(),
                                                      kParportProcDir);
        if (!bases.bases) {
            error = bases.error;
            return nullptr;
        }
        opened->system_ = MakeLinuxSystemPorts();
        auto direct = std::make_unique<DirectPort>(*opened->system_, *bases.bases);
        error = direct->open();
        if (!error.empty()) return nullptr;
        mapping = "direct I/O, " + direct->describeMapping();
        opened->backend_ = std::move(direct);
    } else {
        opened->backend_ = std::make_unique<NullPort>();
    }
    if (!options.traceFile.isEmpty()) {
        opened->traceFile_.open(options.traceFile.toLocal8Bit().toStdString(), std::ios::out | std::ios::trunc);
        if (!opened->traceFile_) {
            error = "cannot write the trace file '" + options.traceFile.toStdString() + "'";
            return nullptr;
        }
        opened->tracer_ = std::make_unique<TracePort>(*opened->backend_, opened->traceFile_, MonotonicNs);
        if (!mapping.empty()) opened->tracer_->note(mapping);
    }
    return opened;
}

}  // namespace boardlink
