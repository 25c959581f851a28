// The clearance functions of the current engine (KX_NEWCLEAR_), generated
// from the table (kx_clear_table.h).
#include "libkxapi/assem/kx_clear_body.h"

#define KX_NEWCLEAR_EXPORT(...) KX_CLEAR_DEFINE_ENGINE_EXPORT(KX_NEWCLEAR_, kx::clearance::kCurrent, __VA_ARGS__)

extern "C" {
KX_CLEAR_OPERATIONS(KX_NEWCLEAR_EXPORT)
KX_CLEAR_ANALYSIS_OPERATIONS(KX_NEWCLEAR_EXPORT)
}
