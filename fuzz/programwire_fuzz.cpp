// The board's decoder of the program wire: any byte stream, cut anywhere, either decodes into
// messages that encode back to the same bytes or stops at a malformed message and stays stopped;
// a program name it takes is shown UTF-8.
// The board then takes every message as its server does, with the program's time stamps as they
// came: going backwards, standing still, far in the future or the past. It must stay whole and
// keep answering.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"
#include "common/wire/boardprotocol.h"

namespace wire = boardlink::wire;

namespace {

std::string encode(const wire::Message& m) {
    std::string out;
    switch (m.type) {
        case wire::Type::Hello:
            out = {static_cast<char>(wire::Type::Hello), static_cast<char>(m.version),
                   static_cast<char>(m.name.size())};
            return out + m.name;
        case wire::Type::Drive:
            wire::AppendDrive(out, m.time, m.data, m.control);
            return out;
        case wire::Type::Sense:
            return wire::EncodeSense(m.time);
        default:
            std::abort();  // the board never decodes its own answers
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces the stream arrives in.
    const std::size_t piece = 1 + data[0] % 16;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;

    wire::ProgramStreamDecoder decoder;
    board::host::HostedBoard hosted;
    board::Time last{0};  // the latest stamp the program sent
    std::string decoded;
    std::size_t fed = 0;
    bool failed = false;
    int hellos = 0;
    while (!failed && fed < n) {
        const std::size_t step = std::min(piece, n - fed);
        decoder.feed(bytes + fed, step);
        fed += step;
        wire::Message m;
        for (;;) {
            const auto result = decoder.next(m);
            if (result == wire::ProgramStreamDecoder::Result::NeedMore) break;
            if (result == wire::ProgramStreamDecoder::Result::Malformed) {
                if (decoder.error().empty()) std::abort();
                if (decoder.next(m) != wire::ProgramStreamDecoder::Result::Malformed) std::abort();
                failed = true;
                break;
            }
            if (m.type == wire::Type::Hello && ++hellos > 1) std::abort();
            // A name the board takes is UTF-8 of whole characters it shows as they are.
            if (m.type == wire::Type::Hello && wire::NameText(m.name) != m.name) std::abort();
            if (m.type != wire::Type::Hello && hellos == 0) std::abort();
            if (m.control > 0x0F) std::abort();
            decoded += encode(m);
            switch (m.type) {
                case wire::Type::Hello:
                    hosted.programConnected(m.name, last);
                    break;
                case wire::Type::Drive:
                    last = board::Time(m.time);
                    hosted.drive({m.data, m.control}, last);
                    break;
                case wire::Type::Sense: {
                    last = board::Time(m.time);
                    const board::BoardPins pins = hosted.sense(last);
                    if ((pins.control & ~0x0F) != 0) std::abort();
                    break;
                }
                default:
                    std::abort();
            }
        }
    }
    // What decoded is exactly the start of the stream.
    if (decoded.size() > n || decoded.compare(0, std::string::npos, bytes, decoded.size()) != 0) std::abort();
    // Whatever the stamps were, the board still answers for its state.
    const std::string state = board::host::RunControlCommand("state", hosted, last);
    if (state.size() < 3 || state.compare(state.size() - 3, 3, "ok\n") != 0) std::abort();
    return 0;
}
