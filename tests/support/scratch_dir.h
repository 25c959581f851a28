// A fresh directory under /tmp made the working directory for as long as
// the object lives: files a test writes by bare name land there and go
// with it. The previous working directory comes back on destruction.
#ifndef TESTS_SUPPORT_SCRATCH_DIR_H
#define TESTS_SUPPORT_SCRATCH_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kxtest {

class ScratchCwd {
public:
    explicit ScratchCwd(const char* prefix) : old_(std::filesystem::current_path()) {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    ~ScratchCwd() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchCwd(const ScratchCwd&) = delete;
    ScratchCwd& operator=(const ScratchCwd&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};

}  // namespace kxtest

#endif
