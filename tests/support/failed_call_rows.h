// The rows of a failed-call table that need no more than a name and the
// host routine that raises: each test of the table is named after its row,
// and a failure prints the row by its name.
#ifndef TESTS_SUPPORT_FAILED_CALL_ROWS_H
#define TESTS_SUPPORT_FAILED_CALL_ROWS_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kxtest {

struct RaiseRow {
    const char* name;     // the test's name
    const char* routine;  // the host routine that raises
};

inline void PrintTo(const RaiseRow& row, std::ostream* os) { *os << row.name; }

// The name of a row's test, for INSTANTIATE_TEST_SUITE_P.
inline std::string row_name(const ::testing::TestParamInfo<RaiseRow>& info) { return info.param.name; }

}  // namespace kxtest

#endif
