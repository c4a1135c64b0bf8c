// The control protocol: any lines, one after another on one board. Every answer ends in "ok" or is
// one "error <why>" line, and a command answered with an error leaves the board as it was: a second
// board that is given only the commands the first one took answers each of them as the first did,
// and ends in the same state. No answer holds a byte outside printable ASCII but its line ends:
// what a client sent comes back escaped, the whole input handed over as one line (newlines inside
// its words) included.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"

using namespace std::chrono_literals;

namespace {

bool answered(const std::string& answer, bool& error) {
    if (answer.empty() || answer.back() != '\n') return false;
    const std::size_t lastStart = answer.find_last_of('\n', answer.size() - 2);
    const std::string_view last =
        std::string_view(answer).substr(lastStart == std::string::npos ? 0 : lastStart + 1);
    error = last.starts_with("error ");
    if (error) return lastStart == std::string::npos;  // an error is the whole answer
    return last == "ok\n";
}

bool printable(const std::string& answer) {
    for (char c : answer)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    board::host::HostedBoard hosted;
    board::host::HostedBoard shadow;  // never sees a command answered with an error
    board::Time now = 1ms;
    std::size_t start = 0;
    for (int lines = 0; start <= input.size() && lines < 64; ++lines) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        // A recording writes the file the command names: only a full path does, so keep paths out.
        if (line.find('/') != std::string_view::npos) continue;

        const std::string answer = board::host::RunControlCommand(line, hosted, now);
        bool error = false;
        if (!answered(answer, error) || !printable(answer)) std::abort();
        if (!error && board::host::RunControlCommand(line, shadow, now) != answer) std::abort();
        now += 1ms;
    }
    if (board::host::RunControlCommand("state", hosted, now) !=
        board::host::RunControlCommand("state", shadow, now))
        std::abort();

    if (input.find('/') == std::string_view::npos && input.find('\n') != std::string_view::npos) {
        board::host::HostedBoard whole;
        const std::string answer = board::host::RunControlCommand(input, whole, now);
        bool error = false;
        if (!answered(answer, error) || !printable(answer)) std::abort();
    }
    return 0;
}
