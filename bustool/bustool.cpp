/*
 * Turns the words of the command line into bus commands and runs them through the boardlink bus
 * functions, writing one line per command. ParseCommands reads the words from left to right, and
 * each verb takes as many following words as it needs. RunCommands then carries the commands out
 * in the same order. Probe puts every port into output mode and checks that port A reads back two
 * written patterns, comparing only the bits in seenBits.
 */
#include "bustool/bustool.h"

#include <cstdio>
#include <string>

#include "boardlink/bus/bus.h"
#include "common/text/hextext.h"

namespace bustool {

using common::text::HexText;

namespace {

// Letters are matched case-insensitively, so "a" and "A" both give boardlink::PortA.
std::optional<unsigned> ParseRegister(const QString& word) {
    const QString name = word.toUpper();
    if (name == QLatin1String("A")) return boardlink::PortA;
    if (name == QLatin1String("B")) return boardlink::PortB;
    if (name == QLatin1String("C")) return boardlink::PortC;
    return std::nullopt;
}

// 0x-prefixed hex or plain decimal, 0 to 255.
std::optional<std::uint8_t> ParseByte(const QString& word) {
    bool ok = false;
    const bool hex = word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // "0x1F" is read as hex 1F, which is 31, and "255" as decimal. A bare "0x", "-1" or "256"
    // gives nothing.
    const unsigned value = (hex ? word.mid(2) : word).toUInt(&ok, hex ? 16 : 10);
    if (!ok || value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

char RegisterName(unsigned reg) {
    // reg 0 prints 'A' and reg 2 prints 'C'.
    return static_cast<char>('A' + reg);
}

}  // namespace

std::optional<std::vector<Command>> ParseCommands(const QStringList& words, QString& error) {
    std::vector<Command> commands;
    // i advances inside the loop, both for the verb and through argument, so each verb consumes
    // exactly its own words.
    for (int i = 0; i < words.size();) {
        const QString verb = words[i++];
        // Takes the next word whatever it is, so in "write A probe" the word "probe" becomes the
        // byte and fails as one.
        auto argument = [&](const char* what) -> std::optional<QString> {
            if (i < words.size()) return words[i++];
            error = QStringLiteral("'%1' needs %2.").arg(verb, QLatin1String(what));
            return std::nullopt;
        };
        if (verb == QLatin1String("probe")) {
            commands.push_back({Command::Kind::Probe});
        } else if (verb == QLatin1String("mode")) {
            auto word = argument("a mode word");
            if (!word) return std::nullopt;
            auto value = ParseByte(*word);
            // A mode word needs bit 7 set: 0x80 passes and 0x7F is refused.
            if (!value || !(*value & 0x80)) {
                error = QStringLiteral("'%1' is not a mode word (0x80 to 0xff).").arg(*word);
                return std::nullopt;
            }
            commands.push_back({Command::Kind::Mode, boardlink::ControlRegister, *value});
        } else if (verb == QLatin1String("write") || verb == QLatin1String("read")) {
            auto regWord = argument("a port: A, B or C");
            if (!regWord) return std::nullopt;
            auto reg = ParseRegister(*regWord);
            if (!reg) {
                error = QStringLiteral("'%1' is not a port (A, B or C).").arg(*regWord);
                return std::nullopt;
            }
            if (verb == QLatin1String("read")) {
                commands.push_back({Command::Kind::Read, *reg});
                // A read has no byte word, so the loop moves straight on to the next verb.
                continue;
            }
            auto word = argument("a byte");
            if (!word) return std::nullopt;
            auto value = ParseByte(*word);
            if (!value) {
                error = QStringLiteral("'%1' is not a byte (0 to 255, or 0x00 to 0xff).").arg(*word);
                return std::nullopt;
            }
            commands.push_back({Command::Kind::Write, *reg, *value});
        } else {
            error = QStringLiteral("unknown command '%1' (mode, write, read, probe).").arg(verb);
            return std::nullopt;
        }
    }
    // A word list with no commands in it is an error as well.
    if (commands.empty()) error = QStringLiteral("no command given (mode, write, read, probe).");
    if (commands.empty()) return std::nullopt;
    return commands;
}

ProbeResult Probe(std::uint8_t& firstReadBack, std::uint8_t seenBits) {
    // The mode write comes first so that port A is an output before the patterns are written to
    // it.
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    std::uint8_t readBack = 0;
    bool answers = true;
    bool first = true;
    // Two patterns with every bit once high and once low: no stuck or floating line passes.
    for (std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        boardlink::WritePort(pattern, boardlink::PortA);
        boardlink::ReadPort(boardlink::PortA, readBack);
        // Only the first pattern's read-back is kept, so the caller can show what an empty port
        // answered.
        if (first) firstReadBack = readBack;
        first = false;
        // Both patterns must match on the seen bits. With seenBits 0xF0, 0x55 only needs to read
        // back as 0x5? in its high nibble, 0x50.
        answers = answers && (readBack & seenBits) == (pattern & seenBits);
    }
    return answers ? ProbeResult::Board : ProbeResult::NoBoard;
}

int RunCommands(const std::vector<Command>& commands, std::ostream& out, std::uint8_t seenBits) {
    int code = 0;
    for (const Command& c : commands) {
        switch (c.kind) {
            case Command::Kind::Mode:
                boardlink::WriteControl(c.value);
                out << "mode " << HexText(c.value, 2) << '\n';
                break;
            case Command::Kind::Write:
                boardlink::WritePort(c.value, c.reg);
                out << "write " << RegisterName(c.reg) << ' ' << HexText(c.value, 2) << '\n';
                break;
            case Command::Kind::Read: {
                std::uint8_t value = 0;
                boardlink::ReadPort(c.reg, value);
                out << "read " << RegisterName(c.reg) << ' ' << HexText(value, 2) << '\n';
                break;
            }
            case Command::Kind::Probe: {
                std::uint8_t readBack = 0;
                const bool board = Probe(readBack, seenBits) == ProbeResult::Board;
                out << "probe " << HexText(boardlink::PortAddress, 3) << (board ? " board" : " no-board ")
                    << (board ? "" : HexText(readBack, 2)) << '\n';
                // A failed probe sets the exit code to 1, but the commands after it still run.
                if (!board) code = 1;
                break;
            }
        }
        // Flushed after each command, so a line is out before the next bus cycle starts.
        out.flush();
    }
    return code;
}

}  // namespace bustool
