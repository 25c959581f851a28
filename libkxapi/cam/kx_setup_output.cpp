// Output of the setup (module kx_setup): the machine program, the CLSF and
// the shop document, each one call of the host's output generation
// (SETUP_generate_output, host/apps/machining/cam_output.h) under the
// function's undo mark, so that a failure leaves the model as it was (the
// host writes its file whole or not at all).
//
// The shop document passes no group or post: the host takes null in the
// first two places of a shop document, and the template key and file in
// the third and fourth.
#include "host/apps/machining/cam_output.h"
#include "kx_setup.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

// The checks before the frame: null values or a mode outside 0 to 2 are
// 1345000 without a log line.
int setup_output_input(int mode, std::initializer_list<const char*> values) {
    for (const char* v : values)
        if (!v) return kBadInput;
    return mode < 0 || mode > 2 ? kBadInput : 0;
}

int setup_output(const char* name, const char* a, const char* b, const char* c, const char* d, int kind, int mode) {
    return kx::frame(
        full(name),
        kx::before_check([&] {
            return kind == SETUP_OUTPUT_SHOP_DOC ? setup_output_input(mode, {c, d})
                                                 : setup_output_input(mode, {a, b, c, d});
        }),
        [] { return 0; },
        [&] { return kx::undo_bracket(mark(name), [&] { SETUP_generate_output(a, b, c, d, kind, mode); }); });
}

}  // namespace
}  // namespace kx::cam

KXAPI int KX_SETUP_generate_program(const char* group, const char* post, const char* file, const char* units,
                                    int mode) {
    return kx::cam::setup_output("KX_SETUP_generate_program", group, post, file, units, SETUP_OUTPUT_PROGRAM, mode);
}

KXAPI int KX_SETUP_generate_clsf(const char* group, const char* clsf_key, const char* file, const char* units,
                                 int mode) {
    return kx::cam::setup_output("KX_SETUP_generate_clsf", group, clsf_key, file, units, SETUP_OUTPUT_CLSF, mode);
}

KXAPI int KX_SHOPDOC_generate_doc(const char* template_key, const char* file, int mode) {
    return kx::cam::setup_output("KX_SHOPDOC_generate_doc", nullptr, nullptr, template_key, file,
                                 SETUP_OUTPUT_SHOP_DOC, mode);
}
