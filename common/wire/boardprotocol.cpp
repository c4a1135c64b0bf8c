/*
 * Builds the wire messages as byte strings, with times as little-endian i64, and decodes the
 * program's stream on the board's side. NameText reduces a name to whole, shown UTF-8 characters
 * within kMaxNameLength bytes. HelloName uses it to send a name, and the decoder uses it to check
 * one: a hello is accepted only when its name is already its own NameText. ProgramStreamDecoder
 * collects fed bytes and returns one message per next() call, moving pos_ past it. Once it has
 * failed, it stays failed.
 */
#include "common/wire/boardprotocol.h"

namespace boardlink::wire {

namespace {

// Low byte first; the cast to unsigned carries a negative time as its two's-complement bits.
void appendI64(std::string& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::int64_t readI64(const char* p) {
    std::uint64_t u = 0;
    // Each char goes through uint8_t first, so a byte of 0x80 or more does not sign-extend into
    // the higher bytes.
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);
    return static_cast<std::int64_t>(u);
}

// The length of the UTF-8 character at the start of text, 0 when it starts with no valid one (a
// stray or cut byte, an overlong form, a surrogate, beyond U+10FFFF); code is the character.
std::size_t Utf8Character(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    // The sequence's length, the lead byte's bits and the least character it may carry.
    std::size_t length = 4;
    char32_t least = 0x10000;
    // Lead bytes 0xC0 and 0xC1 are refused here, as they could only start an overlong form of a
    // character below 0x80.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (first < 0xF0 || first > 0xF4) {
        return 0;
    }
    // The lead byte keeps 0x7F >> length bits: 0x1F, 0x0F or 0x07. For 0xC3 0xA9: code 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    code = first & (0x7Fu >> length);
    // A sequence cut short by the end of the text is invalid.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms fail here: E0 80 80 decodes to 0, below the least of 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Whether a name shows the character as it is: not a control (C0, DEL, C1), nor the space, which
// would split the name where the board's text lists it among other words.
bool Shown(char32_t code) {
    return code > 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F);
}

}  // namespace

std::string NameText(std::string_view name) {
    std::string out;
    while (!name.empty()) {
        char32_t code = 0;
        std::size_t length = Utf8Character(name, code);
        const bool shown = length > 0 && Shown(code);
        // A valid but unshown character, such as a two-byte C1 control, is consumed whole and
        // still becomes a single '?'.
        if (length == 0) length = 1;  // an invalid byte is one '?'
        const std::size_t size = shown ? length : 1;
        // Stops at the first character that does not fit, so the result never passes 64 bytes or
        // ends inside a character.
        if (out.size() + size > kMaxNameLength) break;  // whole characters only
        out.append(shown ? name.substr(0, length) : std::string_view("?"));
        name.remove_prefix(length);
    }
    return out;
}

std::string HelloName(std::string_view program) {
    // A path ending in '/' leaves nothing, and the name becomes "?".
    if (const auto slash = program.find_last_of('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    std::string name = NameText(program);
    return name.empty() ? std::string("?") : name;
}

std::string EncodeHello(std::string_view program) {
    const std::string name = HelloName(program);
    std::string out;
    out.push_back(static_cast<char>(Type::Hello));
    out.push_back(static_cast<char>(kVersion));
    // Fits a byte, since HelloName returns at most kMaxNameLength bytes.
    out.push_back(static_cast<char>(name.size()));
    out += name;
    return out;
}

void AppendDrive(std::string& out, std::int64_t time, std::uint8_t data, std::uint8_t control) {
    out.push_back(static_cast<char>(Type::Drive));
    appendI64(out, time);
    out.push_back(static_cast<char>(data));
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
    // Consumed bytes are erased only after more than 4096 have gathered, so a long stream of small
    // messages is not shifted on every call.
    if (pos_ > 4096) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    const std::size_t available = buffer_.size() - pos_;
    if (available == 0) return Result::NeedMore;
    const char* p = buffer_.data() + pos_;
    const auto type = static_cast<std::uint8_t>(p[0]);
    // Checked on the type byte alone, so a stream that does not start with a hello fails before
    // the rest of its message arrives.
    if (!greeted_ && type != static_cast<std::uint8_t>(Type::Hello))
        return fail("the first message is not a hello");
    switch (static_cast<Type>(type)) {
        case Type::Hello: {
            if (greeted_) return fail("a second hello");
            if (available < 3) return Result::NeedMore;
            const auto version = static_cast<std::uint8_t>(p[1]);
            const auto length = static_cast<std::uint8_t>(p[2]);
            // The version is judged as soon as three bytes are in, before waiting for the name.
            if (version != kVersion)
                return fail("protocol version " + std::to_string(version) + " is not spoken");
            if (length == 0 || length > kMaxNameLength) return fail("a program name of bad length");
            if (available < 3u + length) return Result::NeedMore;
            std::string name(p + 3, length);
            // Refuses invalid UTF-8, spaces, control characters and names NameText would alter.
            if (NameText(name) != name) return fail("a program name that is not shown UTF-8");
            message = Message{};
            message.type = Type::Hello;
            message.version = version;
            message.name = std::move(name);
            greeted_ = true;
            pos_ += 3u + length;
            return Result::Message;
        }
        case Type::Drive: {
            // Type byte, time at 1..8, data at 9, control at 10: eleven bytes.
            if (available < kDriveSize) return Result::NeedMore;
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
        // The board's own types (welcome, pins, refused) also end here when a program sends them.
        default:
            return fail("unknown message type " + std::to_string(type));
    }
}

}  // namespace boardlink::wire
