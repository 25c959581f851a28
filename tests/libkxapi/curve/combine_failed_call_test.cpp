// The question on a combined curve that meets a host error once it has
// made the caller's list and text: it gives them back and hands nothing
// over.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/host_call_points.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kCode = 670099;

TEST(CombineFailedCall, AskingGivesBackTheListWhenTheTextCannotBeMade) {
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    const unsigned int part = host::parts::create("combine_failed.prt");
    host::parts::set_work_part(part);
    tag matrix = NULL_TAG, ring = NULL_TAG, slope = NULL_TAG, combined = NULL_TAG;
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
    arc_data r{matrix, 0.2, 1.3, {0, 0, 0}, 5};
    ASSERT_EQ(KX_CURVE_create_arc(&r, &ring), 0);
    line_data s{{-7, 0, -2}, {8, 0, 6}};
    ASSERT_EQ(KX_CURVE_create_line(&s, &slope), 0);
    combine_direction d1{0, {0, 0, 0}}, d2{1, {0, 1, 0}};
    ASSERT_EQ(KX_CURVE_create_combine_curves(ring, &d1, slope, &d2, const_cast<char*>("0.001"), &combined), 0);

    // The clean call's allocations: the last persistent one is the text.
    host::control::clear_journal();
    tag a = NULL_TAG, b = NULL_TAG;
    combine_direction da{}, db{};
    char* tolerance = nullptr;
    tag_list* list = nullptr;
    ASSERT_EQ(KX_CURVE_ask_combine_curves(combined, &a, &da, &b, &db, &tolerance, &list), 0);
    const int persistent = host::control::call_count("SM_alloc_persistent");
    ASSERT_GT(persistent, 1);
    KX_free(tolerance);
    KX_MODL_delete_list(&list);

    const std::size_t before = host::control::live_blocks();
    host::control::clear_journal();
    host::control::raise_on("SM_alloc_persistent", kCode, persistent);
    EXPECT_NE(KX_CURVE_ask_combine_curves(combined, &a, &da, &b, &db, &tolerance, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(tolerance, nullptr);
    EXPECT_EQ(host::control::live_blocks(), before) << "the list made before the raise is given back";
}

// ---- A free of the host's arrays that fails --------------------------------
//
// The questions on curve features copy the host's arrays for the caller and
// give the host's back. When that free fails, the call answers its code and
// the copies go back with it: the caller is handed nothing.

tag g_feature = NULL_TAG;

// A cylinder of radius 3.5 and height 6.5 about z, and a datum plane
// touching it along x = 3.5.
void cylinder(unsigned int* side, unsigned int* touch) {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("curve_free_failed.prt");
    host::parts::set_work_part(part);
    const double base[3] = {0, 0, 0}, z[3] = {0, 0, 1}, at[3] = {3.5, 0, 0}, x[3] = {1, 0, 0};
    int body = 0;
    ZQ_BODY_make_cylinder(base, z, 3.5, 6.5, &body);
    for (int f : host::kernel::faces_of(body)) {
        host::kernel::SurfaceData surface;
        const unsigned int o = host::kernel::object_of(f);
        if (host::kernel::face_surface(o, &surface) && surface.kind == ZQ_SURF_CYLINDER) *side = o;
    }
    *touch = host::profiles::create_direction_object(part, HOST_TYPE_DATUM_PLANE, at, x);
}

// An isocline at 35 degrees from x on the cylinder's side.
void isocline() {
    unsigned int side = 0, touch = 0;
    cylinder(&side, &touch);
    tag faces[1] = {side};
    double x[3] = {1, 0, 0};
    g_feature = NULL_TAG;
    KX_CURVE_create_isocline(1, faces, x, const_cast<char*>("35"), nullptr, nullptr, &g_feature);
}

// A line across the touching plane wrapped onto the cylinder.
void wrap() {
    unsigned int side = 0, touch = 0;
    cylinder(&side, &touch);
    tag flat = NULL_TAG;
    line_data line{{3.5, 0, 1.5}, {3.5, 2.5, 1.5}};
    KX_CURVE_create_line(&line, &flat);
    tag faces[1] = {side};
    wrap_data w{1, 1, faces, touch, 1, &flat, const_cast<char*>("0"), 0, 0};
    g_feature = NULL_TAG;
    KX_CURVE_create_wrap_object(&w, &g_feature);
}

// A 6 x 4 x 9 block cut by planes across a line along it, 2 apart.
void perpendicular_sections() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("curve_free_failed.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    int body = 0;
    const double origin[3] = {0, 0, 0}, size[3] = {6, 4, 9};
    ZQ_BODY_make_block(origin, size, &body);
    tag objects[1] = {host::kernel::object_of(body)};
    tag along = NULL_TAG;
    line_data line{{3, 2, 1}, {3, 2, 8}};
    KX_CURVE_create_line(&line, &along);
    section_general general{};
    general.objects = objects;
    general.count = 1;
    general.associative = 1;
    general.output = 1;
    general.tolerance = 0.001;
    section_perpcrv planes{along, NULL_TAG, 1, {2}};
    g_feature = NULL_TAG;
    KX_CURVE_section_from_perpcrv_planes(&general, &planes, &g_feature);
}

struct FreeRow {
    const char* name;
    int nth;  // the SM_free of the call that fails
    std::function<void()> model;
    // The question: its status, and every block it handed out.
    std::function<int(std::vector<void*>& handed)> call;
};

int ask_isocline(std::vector<void*>& handed) {
    int count = 0, n = 0;
    tag *faces = nullptr, *curves = nullptr;
    double direction[3];
    char *angle = nullptr, *second = nullptr, *third = nullptr;
    const int st = KX_CURVE_ask_isocline(g_feature, &count, &faces, direction, &angle, &second, &third, &n, &curves);
    handed = {faces, angle, second, third, curves};
    return st;
}

int ask_wrap(std::vector<void*>& handed) {
    wrap_data data{};
    const int st = KX_CURVE_ask_wrap_parms(g_feature, &data);
    handed = {data.first_objects, data.second_objects, data.text};
    return st;
}

int ask_perpendicular(std::vector<void*>& handed) {
    section_general general{};
    section_perpcrv planes{};
    const int st = KX_CURVE_section_ask_perpcrv_data(g_feature, &general, &planes);
    handed = {general.objects};
    return st;
}

const FreeRow kFreeRows[] = {
    // The host's face array goes back first, its curve array second.
    {"IsoclineFacesFreeFails", 1, isocline, ask_isocline},
    {"IsoclineCurvesFreeFails", 2, isocline, ask_isocline},
    // The second object array of the record.
    {"WrapSecondObjectsFreeFails", 2, wrap, ask_wrap},
    // The plane family's block, read and given back before the objects
    // are handed out.
    {"PerpendicularPlanesFreeFails", 1, perpendicular_sections, ask_perpendicular},
};

void PrintTo(const FreeRow& row, std::ostream* os) { *os << row.name; }

void give_back(const std::vector<void*>& handed) {
    for (void* block : handed)
        if (block) KX_free(block);
}

class CurveFreeFailedCall : public ::testing::TestWithParam<FreeRow> {};

TEST_P(CurveFreeFailedCall, FailedFreeHandsOutNothing) {
    const FreeRow& row = GetParam();
    row.model();
    ASSERT_NE(g_feature, NULL_TAG);
    // The clean call hands its copies out.
    std::vector<void*> clean;
    int frees = host::control::call_count("SM_free");
    ASSERT_EQ(row.call(clean), 0);
    frees = host::control::call_count("SM_free") - frees;
    ASSERT_GE(frees, row.nth) << "the call makes fewer frees";
    ASSERT_NE(clean.front(), nullptr);
    give_back(clean);

    const std::size_t blocks = host::control::live_blocks();
    const int before = host::control::call_count("SM_free");
    host::control::raise_on("SM_free", kCode, row.nth);
    std::vector<void*> handed;
    const int st = row.call(handed);
    host::control::clear_scripts();
    EXPECT_EQ(st, kCode);
    for (void* block : handed) EXPECT_EQ(block, nullptr);
    // The failed free kept its block: the host gives it back only when a
    // free goes through.
    ASSERT_GE(host::control::call_count("SM_free") - before, row.nth);
    kxtest::give_back_kept(kxtest::block_kept_by_failed_free(before, row.nth));
    EXPECT_EQ(host::control::live_blocks(), blocks);
    EXPECT_EQ(host::control::frame_depth(), 0);
    give_back(handed);
}

INSTANTIATE_TEST_SUITE_P(Rows, CurveFreeFailedCall, ::testing::ValuesIn(kFreeRows),
                         [](const ::testing::TestParamInfo<FreeRow>& i) { return std::string(i.param.name); });

}  // namespace
