#include "boardlink/ports/vcdport.h"

#include <utility>

#include "common/wire/addresses.h"

namespace boardlink {

// The board end of the recorded port's cable: hands the PC's pin levels to the recorder.
class VcdPort::Probe : public board::CableEnd {
public:
    Probe(VcdRecorder& recorder) : recorder_(recorder) {}
    void drive(const board::PcPins& pins, board::Time t) override { recorder_.drive(pins, t); }
    board::BoardPins sense(board::Time) override { return {}; }

private:
    VcdRecorder& recorder_;
};

VcdPort::VcdPort(PortIo& inner, std::ostream& sink, Clock clock, std::string_view comment)
    : inner_(inner),
      clock_(std::move(clock)),
      recorder_(sink, board::Time(clock_()), comment, PrinterPort().pins()),
      probe_(std::make_unique<Probe>(recorder_)),
      printer_(std::make_unique<PrinterPort>(probe_.get())) {}

VcdPort::~VcdPort() {
    recorder_.finish(board::Time(clock_()));
}

bool VcdPort::recorded(std::uint16_t port) {
    const auto base = static_cast<std::uint16_t>(port & ~0x3u);
    if (!base_ && (base == Lpt1Address || base == Lpt2Address)) base_ = base;
    return base_ == base;
}

void VcdPort::out(std::uint16_t port, std::uint8_t value) {
    inner_.out(port, value);
    // The pins change as the access completes.
    const board::Time t(clock_());
    if (recorded(port)) printer_->write(port & 0x3, value, t);
}

std::uint8_t VcdPort::in(std::uint16_t port) {
    const std::uint8_t value = inner_.in(port);
    const board::Time t(clock_());
    if (!recorded(port)) return value;
    if ((port & 0x3) == kStatusOffset) {
        recorder_.senseStatus(static_cast<std::uint8_t>(value ^ kStatusInverted), t);
    } else if ((port & 0x3) == kControlOffset) {
        recorder_.senseControl(static_cast<std::uint8_t>((value ^ kControlInverted) & 0x0F), t);
    }
    return value;
}

void VcdPort::sleep(std::uint32_t ms) {
    // The program waits anyway: a good moment to let a viewer of the file see what happened so far.
    if (ms > 0) recorder_.flush();
    inner_.sleep(ms);
}

}  // namespace boardlink
