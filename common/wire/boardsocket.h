#pragma once
// Where the virtual boards listen, and the local sockets between them and their users. Every
// socket lives in a directory private to the user (0700) and is itself 0600; each end checks that
// the peer runs as the same user.
//
//   $XDG_RUNTIME_DIR/vantix5/board-378.sock   programs on LPT1     board-378.ctl  control (text)
//   (or /tmp/vantix5-<uid>/ without XDG_RUNTIME_DIR)               board-378.lock one board per address

#include <chrono>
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
// Where a board that could not start leaves its one line of why, for the program that started it
// (the board runs detached, its own stderr goes nowhere).
std::string BoardStartFailurePath(const std::string& directory, std::uint16_t base);
// "LPT1 (0x378)", "LPT2 (0x278)", or the address.
std::string PortLabel(std::uint16_t base);

// The longest one send, receive or connect on a board's socket may hold its caller.
inline constexpr std::chrono::milliseconds kSocketCallLimit{500};

// Connects to a listening socket whose peer runs as this user. A listener whose queue is full is
// asked again until queueWait has passed; the connect never blocks longer. The descriptor is
// blocking, close-on-exec, and each send and receive on it gives up after kSocketCallLimit.
// -1 on failure, with errno: ENOENT or ECONNREFUSED nothing listens, EAGAIN the queue stayed
// full (a board that does not accept), EPERM the listener is someone else's.
int ConnectLocal(const std::string& path, std::chrono::milliseconds queueWait = kSocketCallLimit);
// Binds and listens, replacing a stale socket file; the socket is made 0600. -1 and error on failure.
int ListenLocal(const std::string& path, std::string& error);
// Whether the connected peer runs as this user (SO_PEERCRED).
bool PeerIsSelf(int fd);
// Limits how long one send or receive may block.
void SetSocketTimeouts(int fd, int milliseconds);

}  // namespace boardlink
