// The board process's own recording: started and stopped by control commands, fed with the pin
// levels every program drives and senses.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "../board/boardfixture.h"
#include "hostedboard.h"
#include "vcdreader.h"

namespace {

using board::server::HostedBoard;
using board::server::RunControlCommand;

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

TEST_F(BoardRecording, RefusesNamesItCannotUse) {
    const std::string dirPath = dir.path().toStdString();
    for (const std::string& bad :
         {std::string("relative.vcd"), dirPath + "/board.txt", dirPath + "/missing/board.vcd"}) {
        EXPECT_EQ(command("record " + bad).rfind("error ", 0), 0u) << bad;
    }
    EXPECT_FALSE(hosted.recording);
    EXPECT_EQ(command("record stop"), "ok\n");  // nothing running: nothing to stop
}

}  // namespace
