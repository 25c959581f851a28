// What every finite-element function stands on: the module's start, the
// work-part check and the analysis frame, whose variants are options of the
// one frame helper. Internal to the library.
//
//     KXAPI int KX_SF_thing(tag mesh, tag* out) {
//         return kx::sf::run(kx::sf::full, [&] {
//             const tag recipe = kx::sf::recipe_of(mesh);   // a mesh names its recipe
//             SFOM_do_thing(recipe, out);
//             return kx::sf::created(*out);                  // 1765011 for NULL_TAG
//         });
//     }
//
// kx::sf::run(checks, work) runs, in this order:
//   1. unless checks.init_check is false: 1105000 when the interface is not
//      initialised;
//   2. arms the error frame (a host error below becomes the status);
//   3. unless checks.work_part is false: the work-part check
//      (KX_SF__is_work_part_tessaly): a non-zero answer is returned as it
//      stands, before the work, so no output is written;
//   4. the work, whose answer is the status; the frame is cancelled.
#ifndef KX_ANALYSIS_KX_SF_INTERNAL_H
#define KX_ANALYSIS_KX_SF_INTERNAL_H

#include "kx_codes.h"
#include "kx_types.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

#include <initializer_list>

namespace kx::sf {

inline constexpr int kNotTessaly = KX_SF_ERR_TESSALY_NOT_INITIALIZED;  // 1765000
inline constexpr int kInvalidInput = KX_SF_ERR_INVALID_INPUT;          // 1765011
inline constexpr int kNullTag = KX_SF_ERR_NULL_TAG;                    // 1765043

// The module's start (KX_SF__init_module): registers the band 1765000 once
// per process and starts the host's module; 0 or the code of a host error
// raised meanwhile (the module is then not started, and the next call tries
// again; the band is never registered twice). Arms its own frame.
int init_module();
// The work-part check (KX_SF__is_work_part_tessaly): init_module, then
// 1765000 when the work part holds no analysis master. Arms its own frame.
int work_part_check();

struct Checks {
    bool init_check = true;  // 1105000 when the interface is not initialised
    bool work_part = true;   // the work-part check
};
inline constexpr Checks full{};
inline constexpr Checks no_work_part{.init_check = true, .work_part = false};
inline constexpr Checks no_init{.init_check = false, .work_part = true};
inline constexpr Checks frame_only{.init_check = false, .work_part = false};

template <class Work>
int run(Checks checks, Work&& work) {
    return kx::frame(checks.init_check ? kx::standard : kx::no_check, [&]() -> int {
        if (checks.work_part) {
            if (const int st = work_part_check()) return st;
        }
        return work();
    });
}

// A query that hands out host blocks, run in the full frame: once its work
// has begun, a failed call gives back every block allocated since (also
// what a host routine made and kept when it raised) and clears the outputs
// it was given (and *count). A refusal of the frame writes nothing.
template <class Work>
int handing_out(std::initializer_list<void**> outputs, int* count, Work&& work) {
    kx::FailureMemory memory;
    bool began = false;
    const int st = run(full, [&] {
        began = true;
        memory.set();
        return work();
    });
    if (st != 0 && began) {
        memory.release();
        for (void** out : outputs)
            if (out) *out = nullptr;
        if (count) *count = 0;
    }
    return st;
}

// 1765011 when a creating operation left its new tag at NULL_TAG, else 0.
inline int created(tag t) { return t == NULL_TAG ? kInvalidInput : 0; }

// A tag that names a mesh or a mesh recipe, as the family takes it: a mesh
// gives its recipe, any other tag is passed on. Raises 1765043 for
// NULL_TAG (module and line of the caller).
tag recipe_of(tag mesh_or_recipe, const char* module, int line);

// The post-processing functions' failure text (kx_sf_post.cpp): the last
// one formatted, "" before any.
const char* post_message_text();

}  // namespace kx::sf

#endif
