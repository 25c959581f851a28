// Sheets to sew, as the sew tests and stories make them: squares of side
// 10 on the faces of the cube [0, 10]^3, made by the kernel, in the work
// part of a fresh session.
#ifndef TESTS_SUPPORT_SEW_SHEETS_H
#define TESTS_SUPPORT_SEW_SHEETS_H

#include "kxapi.h"

namespace kxtest {

// Starts a fresh session (the process's starting state, the interface
// initialised) with a new part of the file name `file` as the work part;
// the part in *part. Answers what starting the interface answered (the
// part is made either way).
int fresh_session(const char* file, unsigned int* part);

// A square sheet of side 10 on a face of the cube [0, 10]^3: the one where
// coordinate `axis` (0 x, 1 y, 2 z) is `at`.
tag square_sheet(int axis, double at);

// Three faces of the cube as sheets: the target on z = 0, the tools on
// x = 0 and y = 0 (each meets the target along an edge).
struct SewSheets {
    tag target = NULL_TAG;
    tag tools[2] = {NULL_TAG, NULL_TAG};
};
SewSheets sew_sheets();

}  // namespace kxtest

#endif
