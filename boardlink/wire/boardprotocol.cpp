/*
 * Encodes and decodes the byte messages between a program and the board process: the program's
 * hello, its drive messages (a time stamp with the data and control pins) and sense messages (a
 * time stamp alone), and the board's welcome and pin replies. Time stamps travel as eight
 * little-endian bytes. ProgramStreamDecoder reads one message per call to next from buffer_,
 * starting at pos_, and answers NeedMore until a whole message is there. The stream must open with
 * exactly one hello, and once a message is malformed the decoder stays failed and keeps answering
 * Malformed.
 */
#include "boardlink/wire/boardprotocol.h"

namespace boardlink::wire {

namespace {

// Writes the two's-complement bits lowest byte first, so -1 becomes eight 0xFF bytes and 1 becomes
// 01 followed by seven zeros.
void appendI64(std::string& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::int64_t readI64(const char* p) {
    std::uint64_t u = 0;
    // Each char goes through uint8_t first, so a byte above 0x7F on a signed-char platform cannot
    // sign-extend into the higher bits.
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);
    return static_cast<std::int64_t>(u);
}

// Space, control characters and DEL all fail, so a name never holds a blank.
bool printable(char c) {
    return c > 0x20 && c < 0x7F;
}

}  // namespace

// Keeps only what follows the last slash, cuts it to kMaxNameLength, turns each unprintable
// character into '?', and gives "?" for an empty result, so the decoder's checks on length and
// characters pass: "/opt/my prog" becomes "my?prog".
std::string HelloName(std::string_view program) {
    if (const auto slash = program.find_last_of('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    std::string name(program.substr(0, kMaxNameLength));
    for (char& c : name)
        if (!printable(c)) c = '?';
    return name.empty() ? std::string("?") : name;
}

std::string EncodeHello(std::string_view program) {
    const std::string name = HelloName(program);
    std::string out;
    out.push_back(static_cast<char>(Type::Hello));
    out.push_back(static_cast<char>(kVersion));
    out.push_back(static_cast<char>(name.size()));
    out += name;
    return out;
}

void AppendDrive(std::string& out, std::int64_t time, std::uint8_t data, std::uint8_t control) {
    out.push_back(static_cast<char>(Type::Drive));
    appendI64(out, time);
    out.push_back(static_cast<char>(data));
    // Only the four control lines are sent, which matches the decoder failing on any control byte
    // above 0x0F.
    out.push_back(static_cast<char>(control & 0x0F));
}

std::string EncodeSense(std::int64_t time) {
    std::string out;
    out.push_back(static_cast<char>(Type::Sense));
    appendI64(out, time);
    return out;
}

std::string EncodeWelcome() {
    return {static_cast<char>(Type::Welcome), static_cast<char>(kVersion)};
}

std::string EncodePins(std::uint8_t control, std::uint8_t status) {
    return {static_cast<char>(Type::Pins), static_cast<char>(control), static_cast<char>(status)};
}

ProgramStreamDecoder::Result ProgramStreamDecoder::fail(std::string why) {
    failed_ = true;
    error_ = std::move(why);
    return Result::Malformed;
}

ProgramStreamDecoder::Result ProgramStreamDecoder::next(Message& message) {
    if (failed_) return Result::Malformed;
    // Consumed bytes are dropped only after more than 4096 have piled up, so the buffer stays
    // bounded without an erase for each message.
    if (pos_ > 4096) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    const std::size_t available = buffer_.size() - pos_;
    if (available == 0) return Result::NeedMore;
    const char* p = buffer_.data() + pos_;
    const auto type = static_cast<std::uint8_t>(p[0]);
    // The type byte alone is enough to fail here, before the rest of a non-hello message has even
    // arrived.
    if (!greeted_ && type != static_cast<std::uint8_t>(Type::Hello))
        return fail("the first message is not a hello");
    switch (static_cast<Type>(type)) {
        case Type::Hello: {
            if (greeted_) return fail("a second hello");
            if (available < 3) return Result::NeedMore;
            const auto version = static_cast<std::uint8_t>(p[1]);
            const auto length = static_cast<std::uint8_t>(p[2]);
            // Version and length are judged from the three header bytes, so a bad header fails
            // without waiting for the name.
            if (version != kVersion)
                return fail("protocol version " + std::to_string(version) + " is not spoken");
            if (length == 0 || length > kMaxNameLength) return fail("a program name of bad length");
            if (available < 3u + length) return Result::NeedMore;
            std::string name(p + 3, length);
            for (char c : name)
                if (!printable(c)) return fail("an unprintable program name");
            // Reset first, so fields from the previous message never carry over into this one.
            message = Message{};
            message.type = Type::Hello;
            message.version = version;
            message.name = std::move(name);
            greeted_ = true;
            pos_ += 3u + length;
            return Result::Message;
        }
        case Type::Drive: {
            if (available < kDriveSize) return Result::NeedMore;
            // Layout: type, eight time bytes, data, then control at offset 10.
            const auto control = static_cast<std::uint8_t>(p[10]);
            if (control > 0x0F) return fail("control pins beyond the four lines");
            message = Message{};
            message.type = Type::Drive;
            message.time = readI64(p + 1);
            message.data = static_cast<std::uint8_t>(p[9]);
            message.control = control;
            pos_ += kDriveSize;
            return Result::Message;
        }
        case Type::Sense: {
            if (available < kSenseSize) return Result::NeedMore;
            message = Message{};
            message.type = Type::Sense;
            message.time = readI64(p + 1);
            pos_ += kSenseSize;
            return Result::Message;
        }
        // An unknown type fails at its first byte, since its length cannot be known.
        default:
            return fail("unknown message type " + std::to_string(type));
    }
}

}  // namespace boardlink::wire
