#include "boardlink/ports/tracefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "boardlink/ports/backends.h"

namespace {

// The descriptor this process holds for the file at path, or -1.
int DescriptorOf(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename());
    }
    return -1;
}

// No program this one starts (the board) may inherit the trace file.
TEST(TraceFile, IsOpenedCloseOnExec) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("t.log")).toStdString();
    boardlink::TraceFile file;
    ASSERT_EQ(file.open(path, "led-demo"), "");
    const int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    file.stream() << "out 0x378 0x0d\n";
    file.close();
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(std::filesystem::file_size(path), 15u);
    EXPECT_NE(file.open(dir.filePath(QStringLiteral("no/such/dir/t.log")).toStdString(), "led-demo"), "");
}

// A trace onto a full disk: one line says so, whether the error shows while the program runs or
// only as it ends, and the program's accesses go on as before.
TEST(TraceFile, AWriteErrorIsToldOnceAndTheProgramCarriesOn) {
    for (const int accesses : {3, 3000}) {
        boardlink::DemoOptions options;
        options.io = QStringLiteral("none");
        options.traceFile = QStringLiteral("/dev/full");
        std::string error;
        testing::internal::CaptureStderr();
        {
            auto backend = boardlink::OpenBackend(options, error);
            ASSERT_TRUE(backend) << error;
            for (int i = 0; i < accesses; ++i) {
                backend->port().out(0x37A, static_cast<std::uint8_t>(i & 0x0F));
                EXPECT_EQ(backend->port().in(0x37A), i & 0x0F);
            }
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << accesses << ": " << told;
        EXPECT_NE(told.find("'/dev/full'"), std::string::npos) << told;
        EXPECT_NE(told.find(std::strerror(ENOSPC)), std::string::npos) << told;
    }
}

}  // namespace
