// Text through the pipes and files of the tests that run their work in
// child processes: written whole, read to the end, across interrupted
// calls.
#ifndef TESTS_SUPPORT_FD_TEXT_H
#define TESTS_SUPPORT_FD_TEXT_H

#include <string>
#include <string_view>

namespace kxtest {

// Writes all of `text` to `fd`; stops quietly when the reader has gone.
void write_all(int fd, std::string_view text);

// Reads `fd` from where it stands to its end.
std::string read_all(int fd);

}  // namespace kxtest

#endif
