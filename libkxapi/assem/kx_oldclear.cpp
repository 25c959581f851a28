// The clearance functions of the older engine (KX_OLDCLEAR_), generated
// from the table (kx_clear_table.h).
#include "libkxapi/assem/kx_clear_body.h"

#define KX_OLDCLEAR_EXPORT(...) KX_CLEAR_DEFINE_ENGINE_EXPORT(KX_OLDCLEAR_, kx::clearance::kOlder, __VA_ARGS__)

extern "C" {
KX_CLEAR_OPERATIONS(KX_OLDCLEAR_EXPORT)
KX_CLEAR_ANALYSIS_OPERATIONS(KX_OLDCLEAR_EXPORT)
}
