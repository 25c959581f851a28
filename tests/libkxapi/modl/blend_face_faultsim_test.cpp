// Face blends under fault simulation: every run with a host error at one
// host call ends clean (a failed call leaves the model, the undo marks and
// the live blocks as they were).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/libkxapi/modl/blend_face_fixture.h"
#include "tests/libkxapi/modl/story_models.h"
#include "host/control/control.h"
#include "tests/support/faultsim.h"

namespace {

unsigned int g_bottom = 0, g_front = 0, g_top = 0, g_back = 0;
// The same faces of a second block at x = 200.
unsigned int g_bottom_2 = 0, g_front_2 = 0, g_top_2 = 0, g_back_2 = 0;

// Two 100 x 50 x 20 blocks made through the host as features, at x = 0
// and x = 200; their bottom, front, top and back faces.
void face_blend_start() {
    kxtest::fresh_process();
    const unsigned int part = host::parts::create("face_blend_story.prt");
    host::parts::set_work_part(part);
    for (int i = 0; i < 2; ++i) {
        const int body = host::kernel::entity_of(kxtest::block_at(part, i).first);
        unsigned int* faces[4] = {i == 0 ? &g_bottom : &g_bottom_2, i == 0 ? &g_top : &g_top_2,
                                  i == 0 ? &g_front : &g_front_2, i == 0 ? &g_back : &g_back_2};
        for (int f : host::kernel::faces_of(body)) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            const auto flat = [&](int axis, double at) {
                return std::abs(box[axis] - at) < 1e-6 && std::abs(box[axis + 3] - at) < 1e-6;
            };
            if (flat(2, 0)) *faces[0] = host::kernel::object_of(f);
            if (flat(2, 20)) *faces[1] = host::kernel::object_of(f);
            if (flat(1, 0)) *faces[2] = host::kernel::object_of(f);
            if (flat(1, 50)) *faces[3] = host::kernel::object_of(f);
        }
    }
    host::control::clear_journal();
}

int face_blend_story() {
    FAULTSIM_STEP(KX_initialize());
    using kxtest::BlendLaw;
    // A blend by laws: laws[0] a law record, laws[1] a plain text.
    kxtest::LawBlendRecord by_laws({g_bottom}, {g_front}, 4,
                                   {BlendLaw{BlendLaw::law, 0, "4"}, BlendLaw{BlendLaw::text, 0, "3"}}, false);
    FAULTSIM_STEP(by_laws.preset());
    tag feature = NULL_TAG;
    int st = faultsim::step("KX_MODL_create_face_blend", [&] { return by_laws.create(&feature); });
    if (st != 0) return st;
    face_blend_data back{};
    face_blend_limits limits{};
    st = faultsim::step("KX_MODL_ask_blend_face_data",
                        [&] { return KX_MODL_ask_blend_face_data(feature, &back, &limits); });
    if (st != 0) return st;
    free_back(back);
    double* radii = nullptr;
    int count = 0;
    FAULTSIM_STEP(KX_MODL_ask_face_blend_law_range1_radii(feature, &radii, &count));
    KX_free(radii);
    const double two[1] = {2};
    FAULTSIM_STEP(KX_MODL_set_face_blend_law_range1_radii(feature, two, 1));
    FAULTSIM_STEP(KX_MODL_update());

    // A radius by a linear law along the bottom back edge, its values set
    // and the blend made again by the update.
    kxtest::LawBlendRecord linear({g_bottom}, {g_back}, 1, {BlendLaw{BlendLaw::law, 1, "2.5", "6"}}, false);
    FAULTSIM_STEP(linear.preset());
    st = faultsim::step("KX_MODL_create_face_blend", [&] { return linear.create(&feature); });
    if (st != 0) return st;
    const double ends[2] = {3, 5};
    FAULTSIM_STEP(KX_MODL_set_face_blend_law_radii(feature, ends, 2));
    FAULTSIM_STEP(KX_MODL_update());

    // A radius by two expressions along the top back edge, their values
    // set through the law.
    FAULTSIM_STEP(KX_MODL_create_exp("story_start=2"));
    kxtest::LawBlendRecord by_expressions({g_top}, {g_back}, 1, {BlendLaw{BlendLaw::law, 5, "story_start", "3.5"}},
                                          false);
    FAULTSIM_STEP(by_expressions.preset());
    st = faultsim::step("KX_MODL_create_face_blend", [&] { return by_expressions.create(&feature); });
    if (st != 0) return st;
    FAULTSIM_STEP(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count));
    KX_free(radii);
    const double expression_ends[2] = {2.5, 3};
    return faultsim::step("KX_MODL_set_face_blend_law_radii",
                          [&] { return KX_MODL_set_face_blend_law_radii(feature, expression_ends, 2); });
}

// On the second block: along the bottom front edge a cubic law through
// points along a spine line, along the top back edge (as faces) a law
// curve over a base line beside a plain range value.
int law_curve_story() {
    FAULTSIM_STEP(KX_initialize());
    using kxtest::BlendLaw;
    tag feature = NULL_TAG;
    int st = 0;
    line_data spine_line{{200, -4, -4}, {300, -4, -4}}, curve_line{{0, 3, 0}, {100, 5, 0}},
        base_line{{0, 1, 0}, {1, 1, 0}};
    tag spine = NULL_TAG, curve = NULL_TAG, base = NULL_TAG;
    FAULTSIM_STEP(KX_CURVE_create_line(&spine_line, &spine));
    FAULTSIM_STEP(KX_CURVE_create_line(&curve_line, &curve));
    FAULTSIM_STEP(KX_CURVE_create_line(&base_line, &base));
    law_point points[2] = {{{210, 0, 0}, "1.5"}, {{290, 0, 0}, "2.5"}};
    spine_law along{};
    tag spine_objects[1] = {spine};
    int per_string[1] = {1}, dir[1] = {1};
    along.spine = {1, per_string, dir, spine_objects};
    along.law.method = 4;
    along.law.u.spine_points.count = 2;
    along.law.u.spine_points.points = points;
    kxtest::LawBlendRecord by_points({g_bottom_2}, {g_front_2}, 1, {}, false);
    FAULTSIM_STEP(by_points.preset());
    by_points.parms[0].method = 1;
    by_points.parms[0].u.law = &along;
    by_points.of[0] = &by_points.parms[0];
    by_points.d.laws = by_points.of;
    st = faultsim::step("KX_MODL_create_face_blend", [&] { return by_points.create(&feature); });
    if (st != 0) return st;
    const double point_values[2] = {2, 1.75};
    FAULTSIM_STEP(KX_MODL_set_face_blend_law_radii(feature, point_values, 2));
    FAULTSIM_STEP(KX_MODL_update());

    // The law curve is 0 at its start, no radius: the range law's plain
    // value gives the radius, the law curve is kept beside it.
    kxtest::LawBlendRecord by_curve({g_top_2}, {g_back_2}, 4,
                                    {BlendLaw{BlendLaw::law, 6}, BlendLaw{BlendLaw::text, 0, "1.75"}}, false);
    FAULTSIM_STEP(by_curve.preset());
    tag curve_objects[1] = {curve};
    by_curve.laws[0].u.curve.law_curve = {1, per_string, dir, curve_objects};
    by_curve.laws[0].u.curve.base_direction = base;
    by_curve.laws[0].u.curve.base_sense = -1;
    by_curve.d.trim_option = 2;
    face_blend_limits help{};
    help.active_3 = 1;
    help.values_3[0] = 250;
    st = faultsim::step("KX_MODL_create_face_blend", [&] { return by_curve.create(&feature, &help); });
    return st;
}

// Blends made as faces under limits, by the record and by the older
// creator with a law tag, on the first block.
int as_faces_story() {
    FAULTSIM_STEP(KX_initialize());
    tag feature = NULL_TAG;
    int st = 0;
    tag top[1] = {g_top};

    // Made as faces under limits: a sheet of the blend's faces.
    kxtest::LawBlendRecord as_faces({g_top}, {g_front}, 0, {}, false);
    FAULTSIM_STEP(as_faces.preset());
    as_faces.d.trim_option = 2;
    face_blend_limits active{};
    active.active_3 = 1;
    // Cut at x = 30 as well.
    active.active_1 = 1;
    active.values_1[0] = 30;
    active.values_1[3] = 1;
    st = faultsim::step("KX_MODL_create_face_blend", [&] { return as_faces.create(&feature, &active); });
    if (st != 0) return st;

    // The older creator, with a law tag (it makes a feature: the limits
    // given it are inactive).
    tag exp = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_exp_tag("story_radius=2", &exp));
    tag law_tags[3] = {exp, NULL_TAG, NULL_TAG};
    tag second[1] = {g_front};
    blend_faces_data older{};
    older.faces_1 = top;
    older.number_of_faces_1 = 1;
    older.faces_2 = second;
    older.number_of_faces_2 = 1;
    older.tolerance = const_cast<char*>("0.01");
    older.flag_4 = older.flag_5 = 1;
    older.radius_type = 1;
    older.law_tags = law_tags;
    face_blend_limits inactive = active;
    inactive.active_1 = inactive.active_3 = 0;
    int n1 = 0, n2 = 0;
    tag *r1 = nullptr, *r2 = nullptr;
    return faultsim::step("KX_MODL_create_blend_faces",
                          [&] { return KX_MODL_create_blend_faces(&older, &inactive, &feature, &n1, &r1, &n2, &r2); });
}

// Findings that are not faults, with the reason: an error raised as the
// host's release of its face-blend data (or of a law in it) begins leaves
// those blocks with the host (it kept them); the call fails and the model
// is as before.
bool released_by_host(const faultsim::Fault& f) {
    return (f.call == "BLEF_clean_ui_data" || f.call == "BLEF_free_law") && f.check == "leak";
}

void expect_clean(const char* name, int (*story)()) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{name, story, face_blend_start});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (released_by_host(f)) not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "");
}

TEST(FaceBlendFaultSimulation, EveryRunEndsClean) { expect_clean("face_blend", face_blend_story); }
TEST(FaceBlendFaultSimulation, LawCurveRunsEndClean) { expect_clean("face_blend_law_curve", law_curve_story); }
TEST(FaceBlendFaultSimulation, AsFacesRunsEndClean) { expect_clean("face_blend_as_faces", as_faces_story); }

}  // namespace
