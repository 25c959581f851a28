// The clearance facade (KX_CLEAR_): each call asks the host which engine
// serves the interface and passes its arguments on unchanged to that
// engine's family; it checks nothing of its own. Generated from the table
// (kx_clear_table.h).
#include "libkxapi/assem/kx_clear_body.h"

#define KX_CLEAR_FACADE(suffix, host, old_host, result, extra, params, args, checks)           \
    KXAPI int KX_CLEAR_##suffix params {                                                        \
        return kx::frame(kx::no_check, [&] {                                                    \
            return OLDCLEAR_using_old_clearance() ? KX_OLDCLEAR_##suffix args : KX_NEWCLEAR_##suffix args; \
        });                                                                                     \
    }

extern "C" {
KX_CLEAR_OPERATIONS(KX_CLEAR_FACADE)
KX_CLEAR_ANALYSIS_OPERATIONS(KX_CLEAR_FACADE)
}
