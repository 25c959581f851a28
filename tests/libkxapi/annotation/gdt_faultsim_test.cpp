// Tolerancing creation under fault simulation, on the holed block: the
// tolerance feature with its first frame (one without datums, one whose
// datum reference frame is found or made on the way), the datum reference
// frames in both validations, their composite, the search for an existing
// one and the inquiry, the predicate, and the records' initialiser and
// releaser, with a host error at each host call they make. Every run must
// end clean: no feature or frame left by a failed call, no mark, both pools
// back to their counts.
#include <gtest/gtest.h>

#include <string>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

namespace gdt = kx::gdt;

// The holed block's hole and top face, and datum features A (left face)
// and B (front face), made afresh before each run.
tag hole = NULL_TAG, top = NULL_TAG;
tag datum_a = NULL_TAG, datum_b = NULL_TAG;

void fresh_with_block() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    hole = gdt_story::cylinder(body, 10);
    top = gdt_story::plane(body, 2, 1);
    datum_a = gdt_story::datum_feature(part, gdt_story::plane(body, 0, -1), "A");
    datum_b = gdt_story::datum_feature(part, gdt_story::plane(body, 1, -1), "B");
}

// Internal work under the frame an export would give it.
template <class F>
int framed(F&& f) {
    return kx::frame([&] {
        f();
        return 0;
    });
}

int features() {
    tag faces[] = {hole};
    KX_GDT_description description{const_cast<char*>("BORE"), nullptr};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    parms.description = &description;
    parms.feature_type = 5;
    KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.125, 3, 0};
    KX_GDT_frame frame{&zone, nullptr, nullptr, nullptr, nullptr};
    const KX_GDT_fcf fcf{9, 1, &frame};
    tag feature = NULL_TAG, fcf_tag = NULL_TAG;
    if (int st = faultsim::step("create_tolerance_feature",
                                [&] { return framed([&] { gdt::create_tolerance_feature(parms, fcf, &feature, &fcf_tag); }); }))
        return st;
    // A frame with datums makes its datum reference frame on the way.
    KX_GDT_material_modifier modifiers[] = {0};
    KX_GDT_datum_reference primary{datum_a, modifiers, 1}, secondary{datum_b, nullptr, 0};
    KX_GDT_frame with_datums{&zone, &primary, &secondary, nullptr, nullptr};
    const KX_GDT_fcf located{9, 1, &with_datums};
    faces[0] = top;
    return faultsim::step("create_tolerance_feature", [&] {
        return framed([&] { gdt::create_tolerance_feature(parms, located, &feature, &fcf_tag); });
    });
}

int frames() {
    KX_GDT_material_modifier modifiers[] = {2};
    KX_GDT_drf_reference a{datum_a, modifiers, 1, 0}, b{datum_b, nullptr, 0, 0}, b_full{datum_b, nullptr, 0, 1};
    tag quick = NULL_TAG, full = NULL_TAG, composite = NULL_TAG, found = NULL_TAG;
    if (int st = faultsim::step("create_drf", [&] {
            return framed([&] { quick = gdt::create_drf({const_cast<char*>("Q"), nullptr, &a, &b, nullptr}); });
        }))
        return st;
    if (int st = faultsim::step("create_drf", [&] {
            return framed([&] { full = gdt::create_drf({nullptr, nullptr, &a, &b_full, nullptr}); });
        }))
        return st;
    if (int st = faultsim::step("set_composite_drf",
                                [&] { return framed([&] { composite = gdt::set_composite_drf(full, 1); }); }))
        return st;
    KX_GDT_datum_reference again{datum_a, modifiers, 1};
    const KX_GDT_datum_reference* refs[3] = {&again, nullptr, nullptr};
    if (int st = faultsim::step("find_or_create_drf",
                                [&] { return framed([&] { found = gdt::find_or_create_drf(true, 1, refs); }); }))
        return st;
    KX_GDT_drf* asked = nullptr;
    if (int st = faultsim::step("ask_drf", [&] { return framed([&] { asked = gdt::ask_drf(quick); }); })) return st;
    if (int st = faultsim::step("KX_GDT_free", [&] { return KX_GDT_free(KX_GDT_DRF_RECORD, asked); })) return st;
    if (int st = faultsim::step("KX_GDT_is_datum_reference_frame", [&] {
            return KX_GDT_is_datum_reference_frame(composite) ? 0 : 1;
        }))
        return st;
    KX_GDT_drf cleared{};
    return faultsim::step("KX_GDT_init", [&] { return KX_GDT_init(KX_GDT_DRF_RECORD, &cleared); });
}

struct Story {
    const char* name;
    int (*run)();
};

class GdtFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(GdtFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Creation, GdtFaultSimulation,
                         ::testing::Values(Story{"features", features}, Story{"frames", frames}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
