// The part-library functions, generated from one table (kx_eplib_table.h):
// each is the common frame around its host operation.
#include <cstddef>

#include "host/apps/partlib/partlib.h"
#include "kx_eplib.h"
#include "libkxapi/assem/kx_eplib_table.h"
#include "libkxapi/core/frame.h"

namespace {

// The library's records are the host's, field for field.
static_assert(sizeof(KX_EPLIB_column_t) == sizeof(EPLIB_column_t) &&
              offsetof(KX_EPLIB_column_t, kind) == offsetof(EPLIB_column_t, kind) &&
              offsetof(KX_EPLIB_column_t, characteristic) == offsetof(EPLIB_column_t, characteristic));
static_assert(sizeof(KX_EPLIB_charx_t) == sizeof(EPLIB_charx_t) &&
              offsetof(KX_EPLIB_charx_t, value) == offsetof(EPLIB_charx_t, value));
static_assert(sizeof(KX_EPLIB_match_t) == sizeof(EPLIB_match_t) &&
              offsetof(KX_EPLIB_match_t, row) == offsetof(EPLIB_match_t, row) &&
              offsetof(KX_EPLIB_match_t, part_file) == offsetof(EPLIB_match_t, part_file));
static_assert(KX_EPLIB_MAX_NAME_CHARS == EPLIB_MAX_NAME_CHARS && KX_EPLIB_KIND_NUMBER == EPLIB_KIND_NUMBER &&
              KX_EPLIB_KIND_TEXT == EPLIB_KIND_TEXT && KX_EPLIB_KIND_PART_FILE == EPLIB_KIND_PART_FILE &&
              KX_EPLIB_MATCH_TOLERANCE == EPLIB_MATCH_TOLERANCE);

// An argument in the host's type: the same value.
template <class T>
T to_host(T v) {
    return v;
}
EPLIB_column_t** to_host(KX_EPLIB_column_t** v) { return reinterpret_cast<EPLIB_column_t**>(v); }
const EPLIB_charx_t* to_host(const KX_EPLIB_charx_t* v) { return reinterpret_cast<const EPLIB_charx_t*>(v); }
EPLIB_match_t** to_host(KX_EPLIB_match_t** v) { return reinterpret_cast<EPLIB_match_t**>(v); }
EPLIB_match_t* to_host(KX_EPLIB_match_t* v) { return reinterpret_cast<EPLIB_match_t*>(v); }

template <class R, class... P, class... A>
R call(R (*operation)(P...), A... args) {
    return operation(to_host(args)...);
}

// The frame: 1105000 before initialisation, else the host's status or the
// code of a host error raised inside it.
template <class Work>
int run_status(Work work) {
    return kx::frame([&] { return work(); });
}

// The logical member: false for a refusal and for a host error alike.
template <class Work>
logical run_logical(Work work) {
    unsigned char answer = 0;
    const int st = kx::frame([&] {
        answer = work();
        return 0;
    });
    return st == 0 && answer != 0 ? true : false;
}

}  // namespace

#define KX_EPLIB_RESULT_status  int
#define KX_EPLIB_RESULT_logical logical
#define KX_EPLIB_DEFINE(name, host, result, params, args)                                      \
    KXAPI KX_EPLIB_RESULT_##result KX_EPLIB_##name params {                                     \
        return run_##result([&] { return call(&EPLIB_##host, KX_EPLIB_UNPAREN args); });        \
    }

extern "C" {
KX_EPLIB_OPERATIONS(KX_EPLIB_DEFINE)
}
