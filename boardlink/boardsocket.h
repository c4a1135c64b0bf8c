#pragma once
// Where the virtual boards listen, and the local sockets between them and their users. Every
// socket lives in a directory private to the user (0700) and is itself 0600; each end checks that
// the peer runs as the same user.
//
//   $XDG_RUNTIME_DIR/vantix5/board-378.sock   programs on LPT1     board-378.ctl  control (text)
//   (or /tmp/vantix5-<uid>/ without XDG_RUNTIME_DIR)               board-378.lock one board per address

#include <cstdint>
#include <string>

namespace boardlink {

struct SocketDirectory {
    std::string path;   // empty on error
    std::string error;  // why the directory cannot be used
};

// Finds the board directory, creating it 0700 when it is missing; refuses one that is not a
// directory owned by the user or that others may enter.
SocketDirectory BoardSocketDirectory();
// The same check for a directory given by the caller (tests use a temporary one).
SocketDirectory PrivateDirectory(const std::string& path);

std::string BoardSocketPath(const std::string& directory, std::uint16_t base);
std::string ControlSocketPath(const std::string& directory, std::uint16_t base);
std::string BoardLockPath(const std::string& directory, std::uint16_t base);
// "LPT1 (0x378)", "LPT2 (0x278)", or the address.
std::string PortLabel(std::uint16_t base);

// Connects to a listening socket whose peer runs as this user; -1 when there is none (or it is
// someone else's). The descriptor is blocking and close-on-exec.
int ConnectLocal(const std::string& path);
// Binds and listens, replacing a stale socket file; the socket is made 0600. -1 and error on failure.
int ListenLocal(const std::string& path, std::string& error);
// Whether the connected peer runs as this user (SO_PEERCRED).
bool PeerIsSelf(int fd);
// Limits how long one send or receive may block.
void SetSocketTimeouts(int fd, int milliseconds);

}  // namespace boardlink
