// The programs' side of the board's socket protocol: messages round trip whole or byte by byte,
// names travel as UTF-8, and malformed streams are refused.

#include "common/wire/boardprotocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/wiredecode.h"

namespace {

namespace wire = boardlink::wire;
using Result = wire::ProgramStreamDecoder::Result;
using testsupport::DecodeAll;

// Encodes a hello, a drive and a sense into one stream, then decodes it twice: once whole and once
// a byte at a time. Both passes must give the same three messages, so a message split across reads
// decodes like a whole one.
TEST(Wire, MessagesRoundTripWholeOrByteByByte) {
    std::string stream = wire::EncodeHello("some/dir/led-demo");
    wire::AppendDrive(stream, 1'234'567'890'123, 0x5d, 0x0e);
    // A negative time must round trip as well as a large positive one.
    stream += wire::EncodeSense(-5);
    for (bool byteByByte : {false, true}) {
        Result last;
        const auto messages = DecodeAll(stream, byteByByte, last);
        // After the last complete message nothing partial is left over, so the decoder ends
        // waiting for more input rather than refusing the stream.
        EXPECT_EQ(last, Result::NeedMore);
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0].type, wire::Type::Hello);
        // Only the path's base name travels in the hello.
        EXPECT_EQ(messages[0].name, "led-demo");
        EXPECT_EQ(messages[1].type, wire::Type::Drive);
        EXPECT_EQ(messages[1].time, 1'234'567'890'123);
        EXPECT_EQ(messages[1].data, 0x5d);
        EXPECT_EQ(messages[1].control, 0x0e);
        EXPECT_EQ(messages[2].type, wire::Type::Sense);
        EXPECT_EQ(messages[2].time, -5);
    }
    // A pins message is three bytes: the type byte 0x83, then the two pin bytes in argument order.
    EXPECT_EQ(wire::EncodePins(0x0a, 0xf8), std::string("\x83\x0a\xf8", 3));
    EXPECT_EQ(wire::HelloName(std::string(100, 'x')).size(), wire::kMaxNameLength);
    // The space and the newline each become one '?'.
    EXPECT_EQ(wire::HelloName("bad name\n"), "bad?name?");
}

// A name travels as UTF-8 of whole characters within the length; invalid bytes, controls and
// spaces as '?'. The board takes back exactly what a program sends.
TEST(Wire, NamesTravelAsUtf8) {
    // These cases imply a 64-byte limit. Sixty bytes plus a four-byte character is exactly 64 and
    // fits. With 62 or 63 bytes, the next character would cross the limit, so it is dropped whole
    // rather than cut.
    const std::string x60(60, 'x'), x62(62, 'x'), x63(63, 'x');
    const struct {
        const char* what;
        std::string program;
        std::string sent;
    } cases[] = {
        {"ASCII", "led-demo", "led-demo"},
        {"a path's base name", "some/dir/Prüfung.py", "Prüfung.py"},
        {"three-byte characters", "日本語.py", "日本語.py"},
        {"a four-byte character that fits", x60 + "😀", x60 + "😀"},
        {"a four-byte character cut at the limit", x62 + "😀", x62},
        {"a two-byte character cut at the limit", x63 + "ü", x63},
        {"Latin-1 bytes", "Pr\xfc\x66ung.py", "Pr?fung.py"},
        {"a sequence cut at the end", "a\xc3", "a?"},
        {"a stray continuation byte", "a\x80z", "a?z"},
        {"an overlong slash", "\xc0\xaf", "??"},
        {"an overlong slash in three bytes", "\xe0\x80\xaf", "???"},
        {"an overlong character in four bytes", "\xf0\x8f\xbf\xbf", "????"},
        {"a surrogate", "\xed\xa0\x80", "???"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"invalid bytes at the limit", x63 + "\xff\xff", x63 + "?"},
        {"C0 controls and DEL", "tab\there\n\x7f", "tab?here??"},
        {"a C1 control", "C1\xc2\x85x", "C1?x"},
        {"a space", "bad name", "bad?name"},
        {"nothing", "", "?"},
        {"a folder", "dir/", "?"},
    };
    // Each case is checked at both ends. HelloName gives what a program sends, and the encoded
    // hello, decoded byte by byte, must give the board the same name.
    for (const auto& c : cases) {
        const std::string sent = wire::HelloName(c.program);
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_LE(sent.size(), wire::kMaxNameLength) << c.what;
        Result last;
        const auto messages = DecodeAll(wire::EncodeHello(c.program), true, last);
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0].name, c.sent) << c.what;
    }
}

// Builds a hello by hand (type 0x01, version 0x01, length byte, name) without HelloName's cleanup.
// This way the decoder itself must refuse names that HelloName would have rewritten.
TEST(Wire, AHelloWhoseNameIsNotShownUtf8IsRefused) {
    const auto hello = [](const std::string& name) {
        return std::string{'\x01', '\x01', static_cast<char>(name.size())} + name;
    };
    const struct {
        const char* what;
        std::string name;
        bool taken;
    } cases[] = {
        {"ASCII", "led-demo", true},
        {"UTF-8", "Prüfung.py", true},
        {"a four-byte character", "😀", true},
        {"a slash", "a/b", true},
        {"Latin-1", "Pr\xfc\x66ung", false},
        {"a cut character", "x\xc3", false},
        {"an overlong form", "\xc1\x81", false},
        {"an overlong form in three bytes", "\xe0\x81\x81", false},
        {"a surrogate", "\xed\xbf\xbf", false},
        {"a bell", "x\x07", false},
        {"a C1 control", "\xc2\x9b", false},
        {"a space", "a b", false},
    };
    // A taken name yields its one message and leaves the decoder waiting. A refused name yields no
    // message and ends in Malformed.
    for (const auto& c : cases) {
        Result last;
        const auto messages = DecodeAll(hello(c.name), false, last);
        EXPECT_EQ(last, c.taken ? Result::NeedMore : Result::Malformed) << c.what;
        EXPECT_EQ(messages.size(), c.taken ? 1u : 0u) << c.what;
    }
}

TEST(Wire, MalformedStreamsAreRefused) {
    const std::string hello = wire::EncodeHello("led-demo");
    std::string drive;
    wire::AppendDrive(drive, 0, 0, 0);
    // The bad name lengths are 0 and 0x41 = 65, one past the limit. In "control beyond four
    // lines", the drive's control byte is 0x10, a bit above the low four.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no hello first", drive},
        {"a second hello", hello + hello},
        {"another version", std::string("\x01\x02\x01x", 4)},
        {"an empty name", std::string("\x01\x01\x00", 3)},
        {"a name too long", std::string("\x01\x01\x41", 3)},
        {"an unprintable name", std::string("\x01\x01\x02x\x07", 5)},
        {"control beyond four lines", hello + std::string("\x02\0\0\0\0\0\0\0\0\x00\x10", 11)},
        {"an unknown type", hello + "\x7f"},
        {"an answer sent to the board", hello + wire::EncodeWelcome()},
    };
    // The decoded messages are ignored; only the final result counts. Some streams, such as a
    // second hello, decode valid messages before the fault.
    for (const auto& c : cases) {
        Result last;
        DecodeAll(c.bytes, false, last);
        EXPECT_EQ(last, Result::Malformed) << c.what;
    }
}

}  // namespace
