#pragma once
// A fresh directory private to the user (0700) in the system's temporary directory, removed with
// everything in it at the end of the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class PrivateDir {
public:
    PrivateDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantix-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        EXPECT_FALSE(path.empty());
        ::chmod(path.c_str(), 0700);
    }
    ~PrivateDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

    std::string path;
};

}  // namespace testsupport
