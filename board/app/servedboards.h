#pragma once
// The boards one board process serves: LPT1, LPT2 with --lpt2, and LPT2 later when another
// `vantix-board --lpt2` asks the running process for it over LPT1's control socket.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/host/boardserver.h"

namespace board::app {

class ServedBoards {
public:
    explicit ServedBoards(std::string directory);
    ~ServedBoards();
    ServedBoards(const ServedBoards&) = delete;
    ServedBoards& operator=(const ServedBoards&) = delete;

    // Takes the address and serves a board there, which may itself be asked to open another.
    // Empty on success, otherwise why not. Safe from any thread, also from a board's serving
    // thread under that board's lock.
    std::string open(std::uint16_t base);
    // Told, on the opening thread, of each board opened from now on; it must not block.
    void setOnOpened(std::function<void(host::BoardServer&)> onOpened);
    // The boards served now, in the order they were opened.
    std::vector<host::BoardServer*> boards() const;
    // Stops every board; no board opens after this.
    void stopAll();

private:
    std::string directory_;
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::vector<std::unique_ptr<host::BoardServer>> servers_;
    std::function<void(host::BoardServer&)> onOpened_;
};

// Asks the board process serving LPT1 in the directory to serve LPT2 as well. Nothing when no
// board answers on LPT1; otherwise empty when it did, or its error.
std::optional<std::string> AskRunningBoardForLpt2(const std::string& directory);

}  // namespace board::app
