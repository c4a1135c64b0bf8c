#pragma once
// The client's side of the board's control protocol: one command a line, answered by lines of data
// and then "ok" or "error <why>". vantix-boardctl speaks it, and so does a second vantix-board
// asking the running one to open LPT2.

#include <functional>
#include <string>
#include <string_view>

namespace boardlink {

// The line a board sends a control connection beyond its limit, in place of any answer, before it
// closes the connection.
inline constexpr std::string_view kControlBusyLine = "error board busy: too many connections";

// How long a client waits for each part of an answer.
inline constexpr int kControlAnswerTimeoutMs = 5000;

class ControlClient {
public:
    // Takes a connected control socket; closes it when done.
    explicit ControlClient(int fd);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    enum class End {
        Ok,       // "ok"
        Error,    // "error <why>": the command was refused
        Busy,     // the board would not take this connection, and said so
        NotSent,  // the board took nothing and said nothing
        Lost,     // the connection ended, or the answer did not come in time
    };
    struct Answer {
        End end = End::Lost;
        std::string line;  // the answer's last line as the board sent it ("ok", "error ...")
    };
    // Sends one command (without its newline); each line of data goes to onData as it comes.
    Answer ask(std::string_view command, const std::function<void(const std::string&)>& onData = {});

private:
    bool readLine(std::string& line);

    int fd_;
    std::string pending_;
};

}  // namespace boardlink
