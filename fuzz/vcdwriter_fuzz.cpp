// The waveform writer: any sequence of pin accesses, at any times (backwards too), gives a file that
// parses back, with time stamps that only go forward and the writer's final levels at the end.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/trace/vcdtrace.h"
#include "tests/common/trace/vcdreader.h"

namespace {

// Reads the fuzzer's bytes as a stream of small numbers; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

int level(const tracetest::VcdFile& file, const std::string& name, std::uint8_t byte, int bit) {
    const int expected = (byte >> bit) & 1;
    const auto& history = file.of(name);
    if (history.empty()) std::abort();
    return history.back().second == expected ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::ostringstream sink;
    // Time goes mostly forward in steps of nanoseconds to milliseconds, now and then backwards.
    std::int64_t ns = 1'000'000'000;
    auto step = [&] {
        const std::uint8_t how = in.u8();
        const std::int64_t amount = in.u16();
        const std::int64_t scale = how & 0x40 ? 1000 : 1;
        ns += (how & 0x80 ? -amount : amount) * scale;
        return board::Time(ns);
    };
    {
        boardlink::VcdRecorder recorder(sink, board::Time(ns), "fuzz");
        for (int n = 0; in.more() && n < 512; ++n) {
            const std::uint8_t op = in.u8() % 4;
            const std::uint8_t a = in.u8();
            const std::uint8_t b = in.u8();
            const board::Time t = step();
            switch (op) {
                case 0:
                    recorder.drive(board::PcPins{a, static_cast<std::uint8_t>(b & 0x0F)}, t);
                    break;
                case 1:
                    recorder.sense(board::BoardPins{static_cast<std::uint8_t>(a & 0x0F),
                                                    static_cast<std::uint8_t>(b & 0xF8)},
                                   t);
                    break;
                case 2:
                    recorder.senseStatus(a, t);
                    break;
                default:
                    recorder.senseControl(a, t);
                    break;
            }
        }
        const boardlink::VcdLevels last = recorder.levels();
        recorder.finish(step());

        const tracetest::VcdFile file = tracetest::ReadVcd(sink.str());
        if (!file.error.empty()) std::abort();
        for (int width : file.widths)
            if (width != 1) std::abort();
        for (std::size_t i = 1; i < file.stamps.size(); ++i)
            if (file.stamps[i] <= file.stamps[i - 1]) std::abort();
        // Every wire has a level at #0 and ends at the level the writer says it shows.
        int wrong = 0;
        for (int bit = 0; bit < 8; ++bit) {
            wrong += level(file, "d" + std::to_string(bit), last.data, bit);
            for (int port = 0; port < 3; ++port)
                wrong +=
                    level(file, std::string("p") + "abc"[port] + std::to_string(bit), last.ppi[port], bit);
        }
        if (wrong != 0) std::abort();
        for (const std::string& name : file.names)
            if (file.of(name).empty() || file.of(name).front().first != 0) std::abort();
    }
    return 0;
}
