// The board process's own recording: started and stopped by control commands, fed with the pin
// levels every program drives and senses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"
#include "tests/board/model/boardfixture.h"
#include "tests/common/trace/vcdreader.h"

namespace {

using board::host::HostedBoard;
using board::host::RunControlCommand;

// What the board server does with each program's messages, on the in-process port's clock.
class ServedCable : public board::CableEnd {
public:
    explicit ServedCable(HostedBoard& hosted) : hosted_(hosted) {}
    void drive(const board::PcPins& pins, board::Time t) override { hosted_.drive(pins, t); }
    board::BoardPins sense(board::Time t) override { return hosted_.sense(t); }

private:
    HostedBoard& hosted_;
};

class BoardRecording : public boardtest::BoardTest {
protected:
    BoardRecording() { port.attach(boardlink::Lpt1Address, &cable); }
    std::string command(const std::string& line) { return RunControlCommand(line, hosted, port.now()); }
    tracetest::VcdFile read(const std::string& path) {
        std::ifstream in(path);
        return tracetest::ReadVcd(in);
    }

    QTemporaryDir dir;
    HostedBoard hosted;
    ServedCable cable{hosted};
};

TEST_F(BoardRecording, RecordsBetweenStartAndStop) {
    const std::string path = dir.filePath(QStringLiteral("board.vcd")).toStdString();
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x0F, boardlink::PortA);  // before the recording: the PPI state is carried over
    ASSERT_EQ(command("record " + path), "ok\n");
    boardlink::WritePort(0x30, boardlink::PortA);
    ASSERT_EQ(command("record stop"), "ok\n");
    boardlink::WritePort(0xFF, boardlink::PortA);  // after: not recorded
    const tracetest::VcdFile file = read(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.at("pa0", 0), 1);
    EXPECT_EQ(file.at("pa4", 0), 0);
    EXPECT_EQ(file.of("pa0").back().second, 0);
    EXPECT_EQ(file.of("pa4").back().second, 1);
    EXPECT_EQ(file.of("pa7").back().second, 0);
    std::ifstream save(dir.filePath(QStringLiteral("board.gtkw")).toStdString());
    EXPECT_TRUE(save.good());
}

// Only a regular file, named in full, takes a recording; the answer says why not, at once (a FIFO
// without a reader must not hold the board), and nothing is written through a symbolic link.
TEST_F(BoardRecording, RefusesNamesItCannotUse) {
    const std::string d = dir.path().toStdString();
    ASSERT_EQ(::mkfifo((d + "/fifo.vcd").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((d + "/read.vcd").c_str(), 0600), 0);
    const int reader = ::open((d + "/read.vcd").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::mkdir((d + "/dir.vcd").c_str(), 0700), 0);
    std::ofstream(d + "/target.vcd") << "keep";
    ASSERT_EQ(::symlink((d + "/target.vcd").c_str(), (d + "/link.vcd").c_str()), 0);
    ASSERT_EQ(::symlink((d + "/nowhere.vcd").c_str(), (d + "/dangling.vcd").c_str()), 0);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {"relative.vcd", "error give the recording's full path\n"},
        {d + "/board.txt", "error a recording is a .vcd file\n"},
        {d + "/missing/board.vcd",
         "error cannot write '" + d + "/missing/board.vcd': No such file or directory\n"},
        {d + "/fifo.vcd", "error '" + d + "/fifo.vcd' is a FIFO; a recording goes to a regular file\n"},
        {d + "/read.vcd", "error '" + d + "/read.vcd' is a FIFO; a recording goes to a regular file\n"},
        {d + "/dir.vcd", "error '" + d + "/dir.vcd' is a directory; a recording goes to a regular file\n"},
        {d + "/link.vcd",
         "error '" + d + "/link.vcd' is a symbolic link; a recording goes to a regular file\n"},
        {d + "/dangling.vcd",
         "error '" + d + "/dangling.vcd' is a symbolic link; a recording goes to a regular file\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(command("record " + c.path), c.why);
    ::close(reader);
    EXPECT_FALSE(hosted.recording);
    std::string kept;
    std::ifstream(d + "/target.vcd") >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_NE(::access((d + "/nowhere.vcd").c_str(), F_OK), 0);
    EXPECT_EQ(command("record stop"), "ok\n");  // nothing running: nothing to stop
}

// A refused name leaves the running recording running; a new one on the same file starts it afresh.
TEST_F(BoardRecording, ANewRecordingReplacesTheRunningOneOnlyWhenItCanStart) {
    const std::string path = dir.filePath(QStringLiteral("board.vcd")).toStdString();
    ASSERT_EQ(command("record " + path), "ok\n");
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x30, boardlink::PortA);
    EXPECT_EQ(
        command("record " + dir.path().toStdString() + "/missing/other.vcd").rfind("error cannot write", 0),
        0u);
    EXPECT_TRUE(hosted.recording);
    ASSERT_EQ(command("record " + path), "ok\n");
    boardlink::WritePort(0x0F, boardlink::PortA);
    ASSERT_EQ(command("record stop"), "ok\n");

    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    const tracetest::VcdFile file = tracetest::ReadVcd(text);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.at("pa4", 0), 1);  // 0x30 when the second recording began
    EXPECT_EQ(file.of("pa4").back().second, 0);
    EXPECT_EQ(file.of("pa0").back().second, 1);
}

// A file that takes no more (here: over the size limit, as a full disk would) ends the recording,
// with a warning on the board and a line on stderr; the board carries on.
TEST_F(BoardRecording, AWriteErrorStopsTheRecordingWithAWarning) {
    const std::string path = dir.filePath(QStringLiteral("board.vcd")).toStdString();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    const std::string started = command("record " + path);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    for (int i = 0; i < 20000 && hosted.recording; ++i)
        boardlink::WritePort(static_cast<std::uint8_t>(i), boardlink::PortA);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    const std::string logged = testing::internal::GetCapturedStderr();

    ASSERT_EQ(started, "ok\n");
    EXPECT_FALSE(hosted.recording);
    const std::string why = "recording to '" + path + "' stopped: cannot write: File too large";
    EXPECT_NE(logged.find(why), std::string::npos) << logged;
    ASSERT_FALSE(hosted.board.warnings().recent().empty());
    EXPECT_EQ(hosted.board.warnings().recent().back().text, why);
    boardlink::WritePort(0x42, boardlink::PortA);
    EXPECT_EQ(hosted.board.snapshot(port.now()).ports[0], 0x42);
    EXPECT_EQ(command("record stop"), "ok\n");
}

// A recording begins with the levels as they are: the program's last pins (strobes up) and the
// PPI's outputs. Starting from all pins low made both strobes look active, and the first access
// drew a write into port A that never happened.
// One byte of eight wires (prefix0..prefix7) at time 0.
int ByteAt0(const tracetest::VcdFile& file, const std::string& prefix) {
    int byte = 0;
    for (int b = 0; b < 8; ++b) byte |= file.at(prefix + std::to_string(b), 0) << b;
    return byte;
}

TEST_F(BoardRecording, StartsWithThePinsAndPortsAsTheyAre) {
    const std::string path = dir.filePath(QStringLiteral("board.vcd")).toStdString();
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x52, boardlink::PortA);
    boardlink::WritePort(0xA5, boardlink::PortB);
    ASSERT_EQ(command("record " + path), "ok\n");
    const board::PcPins pins = hosted.pins;
    const board::Snapshot board = hosted.board.snapshot(port.now());
    std::uint8_t value = 0;
    boardlink::ReadPort(boardlink::PortA, value);  // vantix-bus read A
    ASSERT_EQ(command("record stop"), "ok\n");

    const tracetest::VcdFile file = read(path);
    ASSERT_EQ(file.error, "");
    auto byteAt0 = [&](const std::string& prefix) { return ByteAt0(file, prefix); };
    EXPECT_EQ(byteAt0("d"), pins.data);
    const char* control[] = {"nstrobe", "nautofd", "ninit", "nselectin"};
    for (int b = 0; b < 4; ++b) EXPECT_EQ(file.at(control[b], 0), (pins.control >> b) & 1) << control[b];
    EXPECT_EQ(file.at("d2", 0), 1);  // /RD up
    EXPECT_EQ(file.at("d3", 0), 1);  // /WR up
    EXPECT_EQ(byteAt0("pa"), board.ports[0]);
    EXPECT_EQ(byteAt0("pb"), board.ports[1]);
    EXPECT_EQ(byteAt0("pc"), board.ports[2]);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(file.of("pa" + std::to_string(b)).size(), 1u) << "pa" << b << " changed";
    for (const auto& [time, level] : file.of("d3")) EXPECT_EQ(level, 1) << "a write strobe at " << time;
    EXPECT_EQ(value, 0x52);
}

// The PPI's input bits start at the levels the module drives, before any program reads them.
TEST_F(BoardRecording, StartsWithTheInputLevelsTheModuleDrives) {
    const std::string path = dir.filePath(QStringLiteral("inputs.vcd")).toStdString();
    ASSERT_EQ(command("module dipsw"), "ok\n");
    ASSERT_EQ(command("dip 1 on"), "ok\n");
    ASSERT_EQ(command("dip 3 on"), "ok\n");
    boardlink::WriteControl(0x88);  // port C upper half an input, the rest outputs
    boardlink::WritePort(0x52, boardlink::PortA);
    ASSERT_EQ(command("record " + path), "ok\n");
    const board::Snapshot board = hosted.board.snapshot(port.now());
    std::uint8_t value = 0;
    boardlink::ReadPort(boardlink::PortC, value);
    ASSERT_EQ(command("record stop"), "ok\n");

    const tracetest::VcdFile file = read(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(ByteAt0(file, "pa"), board.ports[0]);
    EXPECT_EQ(ByteAt0(file, "pb"), board.ports[1]);
    EXPECT_EQ(ByteAt0(file, "pc"), board.ports[2]);
    EXPECT_EQ(ByteAt0(file, "pc") & 0xF0, 0x50) << "switches 1 and 3 on PC4 and PC6";
    EXPECT_EQ(value & 0xF0, 0x50);
    // The read shows what the file held from the start.
    for (int b = 4; b < 8; ++b)
        EXPECT_EQ(file.of("pc" + std::to_string(b)).size(), 1u) << "pc" << b << " changed";
}

}  // namespace
