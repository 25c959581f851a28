// Face blends under fault simulation: every run with a host error at one
// host call ends clean (a failed call leaves the model, the undo marks and
// the live blocks as they were).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/libkxapi/modl/blend_face_fixture.h"
#include "host/control/control.h"
#include "tests/support/faultsim.h"

namespace {

unsigned int g_bottom = 0, g_front = 0, g_top = 0, g_back = 0;

// A 100 x 50 x 20 block made through the host as a feature; its bottom,
// front, top and back faces.
void face_blend_start() {
    kxtest::fresh_process();
    const unsigned int part = host::parts::create("face_blend_story.prt");
    host::parts::set_work_part(part);
    const char* formulas[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    for (int f : host::kernel::faces_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::abs(box[2]) < 1e-6 && std::abs(box[5]) < 1e-6) g_bottom = host::kernel::object_of(f);
        if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6) g_top = host::kernel::object_of(f);
        if (std::abs(box[1]) < 1e-6 && std::abs(box[4]) < 1e-6) g_front = host::kernel::object_of(f);
        if (std::abs(box[1] - 50) < 1e-6 && std::abs(box[4] - 50) < 1e-6) g_back = host::kernel::object_of(f);
    }
    host::control::clear_journal();
}

int face_blend_story() {
    FAULTSIM_STEP(KX_initialize());
    tag first[1] = {g_bottom}, second[1] = {g_front};
    face_blend_data d{};
    FAULTSIM_STEP(KX_MODL_init_face_blend_data(&d));
    char* own_tolerance = d.tolerance;
    char* own_radius = d.radius;
    d.faces_1 = first;
    d.number_of_faces_1 = 1;
    d.faces_2 = second;
    d.number_of_faces_2 = 1;
    // A blend by laws: laws[0] a law record, laws[1] a plain text.
    d.radius_type = 4;
    KX_MODL_law law{};
    std::strcpy(law.u.values.start_value, "4");
    KX_MODL_parm main{}, range{};
    main.method = 2;
    main.u.law = &law;
    std::strcpy(range.u.expression, "3");
    KX_MODL_parm* laws[3] = {&main, &range, nullptr};
    d.laws = laws;
    tag feature = NULL_TAG;
    int n1 = 0, n2 = 0;
    tag *r1 = nullptr, *r2 = nullptr;
    int st = faultsim::step("KX_MODL_create_face_blend",
                            [&] { return KX_MODL_create_face_blend(&d, nullptr, &feature, &n1, &r1, &n2, &r2); });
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
    tag back_faces[1] = {g_back};
    d.faces_2 = back_faces;
    d.radius_type = 1;
    KX_MODL_law linear{};
    linear.method = 1;
    std::strcpy(linear.u.values.start_value, "2.5");
    std::strcpy(linear.u.values.end_value, "6");
    KX_MODL_parm by_law{};
    by_law.method = 2;
    by_law.u.law = &linear;
    KX_MODL_parm* linear_laws[3] = {&by_law, nullptr, nullptr};
    d.laws = linear_laws;
    st = faultsim::step("KX_MODL_create_face_blend",
                        [&] { return KX_MODL_create_face_blend(&d, nullptr, &feature, &n1, &r1, &n2, &r2); });
    if (st != 0) return st;
    const double ends[2] = {3, 5};
    FAULTSIM_STEP(KX_MODL_set_face_blend_law_radii(feature, ends, 2));
    FAULTSIM_STEP(KX_MODL_update());
    d.faces_2 = second;

    // Made as faces under limits: a sheet of the blend's faces.
    tag top[1] = {g_top};
    d.faces_1 = top;
    d.radius_type = 0;
    d.trim_option = 2;
    face_blend_limits active{};
    active.active_3 = 1;
    // Cut at x = 30 as well.
    active.active_1 = 1;
    active.values_1[0] = 30;
    active.values_1[3] = 1;
    st = faultsim::step("KX_MODL_create_face_blend",
                        [&] { return KX_MODL_create_face_blend(&d, &active, &feature, &n1, &r1, &n2, &r2); });
    if (st != 0) return st;
    KX_free(r1);
    KX_free(r2);

    // The older creator, with a law tag.
    tag exp = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_exp_tag("story_radius=2", &exp));
    tag law_tags[3] = {exp, NULL_TAG, NULL_TAG};
    blend_faces_data older{};
    older.faces_1 = top;
    older.number_of_faces_1 = 1;
    older.faces_2 = second;
    older.number_of_faces_2 = 1;
    older.tolerance = const_cast<char*>("0.01");
    older.radius_type = 1;
    older.law_tags = law_tags;
    KX_free(own_tolerance);
    KX_free(own_radius);
    return faultsim::step("KX_MODL_create_blend_faces",
                          [&] { return KX_MODL_create_blend_faces(&older, &active, &feature, &n1, &r1, &n2, &r2); });
}

// Findings that are not faults, with the reason: an error raised as the
// host's release of its face-blend data (or of a law in it) begins leaves
// those blocks with the host (it kept them); the call fails and the model
// is as before.
bool released_by_host(const faultsim::Fault& f) {
    return (f.call == "BLEF_clean_ui_data" || f.call == "BLEF_free_law") && f.check == "leak";
}

TEST(FaceBlendFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"face_blend", face_blend_story, face_blend_start});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (released_by_host(f)) not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "");
}

}  // namespace
