#pragma once
// One virtual board at one printer-port address, serving its two local sockets on a thread of its
// own: programs speak the binary pin protocol (boardlink/boardprotocol.h), scripts the text
// control protocol (hostedboard.h). The board is shared with the window under one lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostedboard.h"

namespace board::server {

class BoardServer {
public:
    BoardServer(std::uint16_t base, std::string directory);
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Takes the address (one board per address and user), listens and starts serving. Empty on
    // success, otherwise why not.
    std::string start();
    // Stops serving, closes every connection and removes the sockets.
    void stop();

    // Runs f(HostedBoard&) under the board's lock.
    template <class F>
    auto withBoard(F&& f) {
        std::lock_guard lock(mutex_);
        return f(hosted_);
    }

    std::uint16_t base() const { return base_; }
    const std::string& socketPath() const { return socketPath_; }
    const std::string& controlPath() const { return controlPath_; }

private:
    struct Client;
    void serve();
    void accept(int listener, bool control);
    bool readProgram(Client& client);
    bool readControl(Client& client);
    void closeAll();

    std::uint16_t base_;
    std::string directory_;
    std::string socketPath_;
    std::string controlPath_;
    int lockFd_ = -1;
    int programListener_ = -1;
    int controlListener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    HostedBoard hosted_;
    std::vector<std::unique_ptr<Client>> clients_;  // serving thread only
};

}  // namespace board::server
