// Flat patterns of a bent plate (100 x 50 x 2 flat, bent 90 degrees at
// inner radius 3, each leg 50 - pi so that k 0.5 gives 100 flat): the
// flat's lines through the group filters, the bend line's data, the
// formula's effect (99.812 with k 0.44), unforming and forming, a partly
// formed bend, undo, the module's refusal and the refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdutl.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kHalf = "(Radius+Thickness*0.5)*rad(Angle)";
constexpr const char* kDefault = "(Radius+Thickness*0.44)*rad(Angle)";

// The work part's default bend-allowance formula, which the flat reads for
// every bend (the plate's bend carries its own formula, k 0.5).
void use_formula(const char* formula) {
    SMDUTL_set_def_baf(host::parts::work_part(), formula);
    SMDUTL_set_use_global_baf(host::parts::work_part(), 1);
}

unsigned int g_part = 0, g_plate = 0, g_body = 0, g_inner = 0, g_outer = 0;

// The bent plate; its first leg's inner (z = 2) and outer (z = 0) faces.
void make_plate() {
    g_part = host::parts::create("flat.prt");
    host::parts::set_work_part(g_part);
    char leg[40];
    std::snprintf(leg, sizeof leg, "%.15f", 50 - kPi);
    const char* sizes[6] = {"2", "3", "90", leg, leg, "50"};
    ASSERT_EQ(SMBEND_create_bent_plate(g_part, sizes, kHalf, &g_plate), 0);
    g_body = FREC_ask_body(g_plate);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_body))) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (b[3] > 1e-6 || b[0] > -40) continue;
        if (std::abs(b[2] - 2) < 1e-9 && std::abs(b[5] - 2) < 1e-9) g_inner = host::kernel::object_of(f);
        if (std::abs(b[2]) < 1e-9 && std::abs(b[5]) < 1e-9) g_outer = host::kernel::object_of(f);
    }
}

struct Lines {
    std::vector<tag> bend, tangent, contour, formblk;
    double contour_length = 0, longest = 0;
};

double length_of(tag line) {
    double a[3], b[3];
    ES_ask_coordinates_of_line(line, a, b);
    return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

std::vector<tag> taken(int n, tag* a) {
    std::vector<tag> out(a, a + n);
    KX_free(a);
    return out;
}

class FlatPattern : public ::testing::Test {
public:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        make_plate();
        ASSERT_NE(g_inner, 0u);
        ASSERT_NE(g_outer, 0u);
        kx::smd::set_module_flag(1);
    }
    void TearDown() override {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    }
    tag create(tag face, const char* formula) {
        use_formula(formula);
        tag flat = NULL_TAG;
        EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, face, &flat), 0);
        return flat;
    }
    // The flat's lines sorted by the group filters.
    Lines lines_of(tag flat) {
        Lines l;
        int n = 0;
        tag* curves = nullptr;
        EXPECT_EQ(KX_SMD_ask_fp_add_curves(flat, &n, &curves), 0);
        const std::vector<tag> all = taken(n, curves);
        tag group = NULL_TAG;
        EXPECT_EQ(KX_GROUP_create_group(all.data(), static_cast<int>(all.size()), &group), 0);
        tag* out = nullptr;
        EXPECT_EQ(KX_SMD_ask_bend_lines(group, &n, &out), 0);
        l.bend = taken(n, out);
        EXPECT_EQ(KX_SMD_ask_bend_tan_lines(group, &n, &out), 0);
        l.tangent = taken(n, out);
        EXPECT_EQ(KX_SMD_ask_contour_lines(group, &n, &out), 0);
        l.contour = taken(n, out);
        EXPECT_EQ(KX_SMD_ask_formblk_lines(group, &n, &out), 0);
        EXPECT_EQ(out, nullptr);
        l.formblk = taken(n, out);
        for (tag c : l.contour) {
            l.contour_length += length_of(c);
            l.longest = std::max(l.longest, length_of(c));
        }
        return l;
    }
    static double volume() {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(g_body), p);
        return p[ZQ_MP_VOLUME];
    }
    static std::vector<double> shape() {
        std::vector<double> out(6);
        ZQ_TOPOL_find_box(host::kernel::entity_of(g_body), out.data());
        out.push_back(volume());
        out.push_back(static_cast<double>(host::kernel::faces_of(host::kernel::entity_of(g_body)).size()));
        return out;
    }
};

// The flat's closed forms: 100 x 50 with k 0.5, 100 - (0.06 T) pi / 2 =
// 99.8115 with k 0.44, from either side of the sheet.
TEST_F(FlatPattern, FlatMatchesTheFormula) {
    struct Case {
        const char* formula;
        double length;
    };
    for (const Case& c : {Case{kHalf, 100}, Case{kDefault, 100 - 0.06 * 2 * kPi / 2}})
        for (tag face : {g_inner, g_outer}) {
            SCOPED_TRACE(std::string(c.formula) + (face == g_inner ? " inner" : " outer"));
            const tag flat = create(face, c.formula);
            ASSERT_NE(flat, NULL_TAG);
            const Lines l = lines_of(flat);
            EXPECT_NEAR(l.longest, c.length, 1e-9);
            EXPECT_NEAR(l.contour_length, 2 * (c.length + 50), 1e-9);
            ASSERT_EQ(l.bend.size(), 1u);
            EXPECT_EQ(l.tangent.size(), 2u);
            EXPECT_TRUE(l.formblk.empty());
            double radius = 0, angle = 0, thickness = 0, developed = 0;
            tag bend_face = NULL_TAG, owner_flat = NULL_TAG;
            ASSERT_EQ(KX_SMD_ask_bend_line_data(l.bend[0], &radius, &angle, &thickness, &developed, &bend_face,
                                                &owner_flat),
                      0);
            EXPECT_NEAR(radius, 3, 1e-9);
            EXPECT_NEAR(angle, 90, 1e-9);
            EXPECT_NEAR(thickness, 2, 1e-9);
            EXPECT_NEAR(developed, c.length - 100 + 2 * kPi, 1e-9);
            EXPECT_EQ(owner_flat, flat);
            EXPECT_NE(bend_face, NULL_TAG);
            tag asked = NULL_TAG;
            EXPECT_EQ(KX_SMD_ask_flat_pattern(g_body, &asked), 0);
            EXPECT_EQ(asked, flat);
            int n = 0;
            tag* faces = nullptr;
            ASSERT_EQ(KX_SMD_ask_fp_faces(flat, &n, &faces), 0);
            const std::vector<tag> fp_faces = taken(n, faces);
            ASSERT_EQ(fp_faces.size(), 3u);  // stationary, the flat's own, the bend
            EXPECT_EQ(fp_faces[0], face);
            EXPECT_EQ(fp_faces[2], bend_face);
            EXPECT_EQ(KX_SMD_delete_flat_pattern(flat), 0);
            EXPECT_EQ(KX_SMD_ask_flat_pattern(g_body, &asked), 0);
            EXPECT_EQ(asked, NULL_TAG);
        }
}

TEST_F(FlatPattern, UnformAndFormGiveBackThePlates) {
    const std::vector<double> formed = shape();
    ASSERT_EQ(KX_SMD_exec_unformed(g_body), 0);
    const std::vector<double> flat = shape();
    EXPECT_NEAR(flat[3] - flat[0], 100, 1e-9);  // k 0.5: the plate's own length
    EXPECT_NEAR(flat[5] - flat[2], 2, 1e-9);
    ASSERT_EQ(KX_SMD_exec_formed(g_body), 0);
    const std::vector<double> again = shape();
    ASSERT_EQ(again.size(), formed.size());
    for (std::size_t i = 0; i < formed.size(); ++i) EXPECT_NEAR(again[i], formed[i], 1e-9) << i;
    tag_list* list = nullptr;
    ASSERT_EQ(KX_SMD_ask_formable_feats(g_body, &list), 0);
    int count = 0;
    KX_MODL_ask_list_count(list, &count);
    EXPECT_EQ(count, 1);
    tag item = NULL_TAG;
    KX_MODL_ask_list_item(list, 0, &item);
    EXPECT_EQ(item, g_plate);
    KX_MODL_delete_list(&list);
}

// Half formed, the bend turns 45 degrees about inner radius 7 (the fibre at
// 1 below the inner face keeps 2 pi): k 0.44 gives 100 - 2 pi + 7.88 pi / 4.
// The part's line switches decide the flat's lines, and the flat keeps
// them through its update though the switch is set back meanwhile.
TEST_F(FlatPattern, LineSwitchesOfThePartDecideTheLines) {
    struct Case {
        const char* name;
        void (*set)(unsigned int, int);
        std::size_t contour, tangent, bend;
    };
    for (const Case& c : {Case{"tangent", SMDUTL_set_def_fp_tang_lines, 4, 0, 1},
                          Case{"centre", SMDUTL_set_def_fp_centlines, 4, 2, 0},
                          Case{"contour", SMDUTL_set_def_fp_contour_lines, 0, 2, 1}}) {
        SCOPED_TRACE(c.name);
        c.set(g_part, 0);
        tag flat = create(g_inner, kDefault);
        ASSERT_NE(flat, NULL_TAG);
        c.set(g_part, 1);
        ASSERT_EQ(KX_SMD_update_flat_pattern(g_body, &flat), 0);
        const Lines l = lines_of(flat);
        EXPECT_EQ(l.contour.size(), c.contour);
        EXPECT_EQ(l.tangent.size(), c.tangent);
        EXPECT_EQ(l.bend.size(), c.bend);
        EXPECT_EQ(KX_SMD_delete_flat_pattern(flat), 0);
    }
}

TEST_F(FlatPattern, FollowsItsBodyAndUpdates) {
    tag flat = create(g_inner, kDefault);
    ASSERT_NE(flat, NULL_TAG);
    ASSERT_EQ(PIPNAV_set_state(g_plate, 0.5, 2, 3), 1);
    const tag before = flat;
    ASSERT_EQ(KX_SMD_update_flat_pattern(g_body, &flat), 0);
    EXPECT_NE(flat, before);
    const double expected = 100 - 2 * kPi + 7.88 * kPi / 4;
    EXPECT_NEAR(lines_of(flat).longest, expected, 1e-9);
    // The model's update brings it along by itself.
    ASSERT_EQ(PIPNAV_set_state(g_plate, 1.0, 1, 3), 1);
    ASSERT_EQ(UPDATE_do_update(), 0);
    tag now = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_flat_pattern(g_body, &now), 0);
    EXPECT_NEAR(lines_of(now).longest, 100 - 0.06 * kPi, 1e-9);
}

TEST_F(FlatPattern, UndoTakesTheFlatPatternBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag flat = create(g_inner, kHalf);
    ASSERT_NE(flat, NULL_TAG);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    tag asked = flat;
    EXPECT_EQ(KX_SMD_ask_flat_pattern(g_body, &asked), 0);
    EXPECT_EQ(asked, NULL_TAG);
}

TEST_F(FlatPattern, RefusesBadInputAndTheModuleOff) {
    tag flat = NULL_TAG;
    // A face of the bend (a cylinder) is no stationary face: the kernel's
    // code, nothing made.
    int bend_face = 0;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        if (type == ZQ_SURF_CYLINDER) bend_face = f;
    }
    ASSERT_NE(bend_face, 0);
    const std::size_t objects = host::objects::objects_of_part(g_part).size();
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, host::kernel::object_of(bend_face), &flat), 670409);
    EXPECT_EQ(flat, NULL_TAG);
    EXPECT_EQ(host::objects::objects_of_part(g_part).size(), objects);
    // The face is read before the output is wanted; with a stationary face
    // a missing output is refused and nothing is made.
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, host::kernel::object_of(bend_face), nullptr), 670409);
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, g_inner, nullptr), 1105007);
    EXPECT_EQ(host::objects::objects_of_part(g_part).size(), objects);
    // Placement other than 0.
    EXPECT_EQ(KX_SMD_create_flat_pattern(1, 0, g_inner, &flat), SMDFLAT_ERR_BAD_PLACEMENT);
    EXPECT_EQ(host::objects::objects_of_part(g_part).size(), objects);
    // Dead and non-body tags; an object without bend-line data.
    EXPECT_EQ(KX_SMD_exec_formed(NULL_TAG), 1105004);
    EXPECT_EQ(KX_SMD_exec_unformed(999999), 1105004);
    double v = 0;
    EXPECT_EQ(KX_SMD_ask_bend_line_data(g_inner, &v, &v, &v, &v, nullptr, nullptr), 1105004);
    int n = 7;
    tag* out = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_SMD_ask_bend_lines(g_inner, &n, &out), 1105004);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    // The representation switch tests its output before it asks for the
    // feature, and needs no module.
    EXPECT_EQ(KX_SMD_create_representation(g_plate, 0, nullptr), 1105006);
    EXPECT_EQ(KX_SMD_delete_representation(g_plate, nullptr), 1105005);
    tag rep = g_plate;
    EXPECT_EQ(KX_SMD_delete_representation(g_plate, &rep), 875004);  // neither hole nor slot
    EXPECT_EQ(rep, NULL_TAG);
    // Module off: 1465001, but for the representation switch.
    kx::smd::set_module_flag(0);
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, g_inner, &flat), 1465001);
    EXPECT_EQ(KX_SMD_ask_flat_pattern(g_body, &flat), 1465001);
    EXPECT_EQ(KX_SMD_update_flat_pattern(g_body, &flat), 1465001);
    EXPECT_EQ(KX_SMD_delete_flat_pattern(flat), 1465001);
    EXPECT_EQ(KX_SMD_ask_bend_lines(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_contour_lines(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_bend_tan_lines(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_formblk_lines(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_fp_faces(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_fp_add_curves(NULL_TAG, &n, &out), 1465001);
    EXPECT_EQ(KX_SMD_exec_formed(g_body), 1465001);
    EXPECT_EQ(KX_SMD_exec_unformed(g_body), 1465001);
    tag_list* list = nullptr;
    EXPECT_EQ(KX_SMD_ask_formable_feats(g_body, &list), 1465001);
    EXPECT_EQ(KX_SMD_ask_bend_line_data(g_inner, &v, &v, &v, &v, nullptr, nullptr), 1465001);
    EXPECT_EQ(KX_SMD_delete_representation(g_plate, &rep), 875004);
    // The session comes first of all: a null table or output (each a
    // refusal of its own) with the library closed is 1105000, and the
    // output that is given is cleared also then.
    ASSERT_EQ(KX_terminate(), 0);
    rep = g_plate;
    const struct {
        const char* name;
        int got;
    } closed[] = {
        {"sequence, null table", KX_SMD_exec_sequence(NULL_TAG, 1)},
        {"create representation, no output", KX_SMD_create_representation(g_plate, 0, nullptr)},
        {"delete representation, no output", KX_SMD_delete_representation(g_plate, nullptr)},
        {"delete representation", KX_SMD_delete_representation(g_plate, &rep)},
    };
    for (const auto& c : closed) EXPECT_EQ(c.got, 1105000) << c.name;
    EXPECT_EQ(rep, NULL_TAG);
}

// ---- fault simulation ----

#define STEP FAULTSIM_STEP

void story_model() {
    kxtest::fresh_process();
    KX_initialize();
    make_plate();
    kx::smd::set_module_flag(1);
    use_formula(kDefault);
}

int story() {
    tag flat = NULL_TAG;
    STEP(KX_SMD_create_flat_pattern(0, 0, g_inner, &flat));
    STEP(KX_SMD_update_flat_pattern(g_body, &flat));
    STEP(KX_SMD_ask_flat_pattern(g_body, &flat));
    int n = 0;
    tag* faces = nullptr;
    STEP(KX_SMD_ask_fp_faces(flat, &n, &faces));
    KX_free(faces);
    tag* curves = nullptr;
    STEP(KX_SMD_ask_fp_add_curves(flat, &n, &curves));
    tag group = NULL_TAG;
    STEP(KX_GROUP_create_group(curves, n, &group));
    KX_free(curves);
    tag* lines = nullptr;
    STEP(KX_SMD_ask_bend_tan_lines(group, &n, &lines));
    KX_free(lines);
    STEP(KX_SMD_ask_contour_lines(group, &n, &lines));
    KX_free(lines);
    STEP(KX_SMD_ask_formblk_lines(group, &n, &lines));
    KX_free(lines);
    STEP(KX_SMD_ask_bend_lines(group, &n, &lines));
    double radius = 0, angle = 0;
    if (n > 0) STEP(KX_SMD_ask_bend_line_data(lines[0], &radius, &angle, nullptr, nullptr, nullptr, nullptr));
    KX_free(lines);
    tag_list* list = nullptr;
    STEP(KX_SMD_ask_formable_feats(g_body, &list));
    KX_MODL_delete_list(&list);
    STEP(KX_SMD_exec_unformed(g_body));
    STEP(KX_SMD_exec_formed(g_body));
    // The update made the flat pattern again: its new tag.
    STEP(KX_SMD_ask_flat_pattern(g_body, &flat));
    STEP(KX_SMD_delete_flat_pattern(flat));
    tag rep = NULL_TAG;
    // Neither a hole nor a slot: refused after the feature is looked at
    // (that refusal is this story's success).
    STEP(KX_SMD_create_representation(g_plate, 0, &rep) == KX_MODL_ERR_WRONG_KIND ? 0 : 1);
    STEP(KX_SMD_delete_representation(g_plate, &rep) == KX_MODL_ERR_WRONG_KIND ? 0 : 1);
    return 0;
}

TEST(FlatPatternFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"flat patterns", story, story_model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
