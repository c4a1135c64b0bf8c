#pragma once
// The wire between a program and the virtual board: pin levels with the program's timestamps.
//
//   program -> board   0x01 hello   u8 version, u8 length (1..64), the program's name: UTF-8 bytes,
//                                   whole characters, no space or control character
//                      0x02 drive   i64 time (ns, CLOCK_MONOTONIC), u8 data pins, u8 control pins (0..15)
//                      0x03 sense   i64 time
//   board -> program   0x81 welcome u8 version                      (answers hello)
//                      0x83 pins    u8 control pins, u8 status pins  (answers sense)
//                      0x8f refused u8 reason (1 = busy)            (instead of welcome; then the board
//                      closes)
//
// Integers are little-endian. Hello comes first and once; a drive needs no answer, so writes are
// pipelined and only a sense makes a round trip. Anything else is malformed and ends the connection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boardlink::wire {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kMaxNameLength = 64;

enum class Type : std::uint8_t {
    Hello = 0x01,
    Drive = 0x02,
    Sense = 0x03,
    Welcome = 0x81,
    Pins = 0x83,
    Refused = 0x8F,
};

inline constexpr std::size_t kDriveSize = 11;
inline constexpr std::size_t kSenseSize = 9;
inline constexpr std::size_t kWelcomeSize = 2;
inline constexpr std::size_t kPinsSize = 3;
inline constexpr std::size_t kRefusedSize = 2;
inline constexpr std::uint8_t kRefusedBusy = 1;  // the board serves as many connections as it takes

struct Message {
    Type type = Type::Hello;
    std::int64_t time = 0;
    std::uint8_t data = 0;     // drive: data pins
    std::uint8_t control = 0;  // drive and pins: control pins
    std::uint8_t status = 0;   // pins: status pins
    std::uint8_t version = 0;  // hello and welcome
    std::string name;          // hello
};

std::string EncodeHello(std::string_view program);
void AppendDrive(std::string& out, std::int64_t time, std::uint8_t data, std::uint8_t control);
std::string EncodeSense(std::int64_t time);
std::string EncodeWelcome();
std::string EncodePins(std::uint8_t control, std::uint8_t status);

// The name as the hello carries it: UTF-8 cut to whole characters within kMaxNameLength bytes, each
// invalid byte, control character and space as '?'. A hello whose name is not its own NameText is
// malformed. Earlier programs sent printable ASCII only, which is its own NameText, so the version
// stays 1: the board reads their hellos as before, and an ASCII name still reaches an earlier board
// (which refuses any other).
std::string NameText(std::string_view name);
// A name the hello can carry: NameText of the base name, "?" for none.
std::string HelloName(std::string_view program);

// Splits the board's incoming byte stream into messages and judges them.
class ProgramStreamDecoder {
public:
    enum class Result { Message, NeedMore, Malformed };

    void feed(const char* bytes, std::size_t n) { buffer_.append(bytes, n); }
    // The next complete message; after Malformed the stream is not to be read further.
    Result next(Message& message);
    const std::string& error() const { return error_; }

private:
    Result fail(std::string why);

    std::string buffer_;
    std::size_t pos_ = 0;
    bool greeted_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace boardlink::wire
