// General flanges on a 100 x 50 x 2 plate along its top edge at y = 50, in
// both forms: constant laws build the plain flange's bend and web, the
// setups refuse with their texts and build nothing, the ask gives back
// what the create took, an edited law reaches the body at the update, the
// host creation is retried once after the codes that allow it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/apps/modeling/genflg/genflg.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "libkxapi/modl/kx_modl_gflange.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPlate = 100.0 * 50 * 2;
constexpr double kT = 2, kR = 3;
// The bend's quarter ring over the edge's 100 and a web L long.
double flange(double length) { return kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) * 100 + length * kT * 100; }

KX_MODL_parm text_parm(const char* text) {
    KX_MODL_parm p{};
    p.method = 0;
    std::strncpy(p.u.expression, text, KX_MODL_VALUE_TEXT - 1);
    return p;
}

// A string list of the objects, one string (the caller's arrays).
struct Strings {
    int per[1];
    int dir[1] = {1};
    std::vector<tag> objects;
    string_list list{};
    explicit Strings(std::vector<tag> o) : objects(std::move(o)) {
        per[0] = static_cast<int>(objects.size());
        list = {1, per, dir, objects.data()};
    }
};

bool logged(const std::string& text) {
    for (const std::string& line : host::error::log_lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class GeneralFlange : public ::testing::Test {
public:
    void SetUp() override { start(); }
    void TearDown() override { kxtest::fresh_process(); }
    void start() {
        kxtest::fresh_process();
        part_ = host::parts::create("genflg.prt");
        host::parts::set_work_part(part_);
        body_ = block("100", "50", "2", 0);
        ASSERT_EQ(KX_initialize(), 0);
        top_ = face_at(body_, 2, 2);
        edge_ = edge_at(body_, 1, 50, 2, 2);
        ASSERT_NE(top_, NULL_TAG);
        ASSERT_NE(edge_, NULL_TAG);
    }
    tag block(const char* x, const char* y, const char* z, double at_x) {
        const char* sizes[] = {x, y, z};
        const double origin[] = {at_x, 0, 0};
        unsigned int b = 0;
        EXPECT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &b), 0);
        return FREC_ask_body(b);
    }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    static tag face_at(tag body, int axis, double at) {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[axis] - at) < 1e-6 && std::abs(b[axis + 3] - at) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    static tag edge_at(tag body, int a1, double at1, int a2, double at2) {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            double b[6];
            ZQ_TOPOL_find_box(e, b);
            if (std::abs(b[a1] - at1) < 1e-6 && std::abs(b[a1 + 3] - at1) < 1e-6 && std::abs(b[a2] - at2) < 1e-6 &&
                std::abs(b[a2 + 3] - at2) < 1e-6)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    // The argument form with one constant triple.
    int create(tag* feature, const char* length = "20", const char* thickness = "2", const char* tolerance = "0.01",
               tag face = 0, string_list* edges = nullptr, string_list* sections = nullptr) {
        Strings own({edge_});
        KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm(length);
        return KX_MODL_create_general_flange(face ? face : top_, edges ? edges : &own.list, nullptr, sections, 1, 4,
                                             5, 6, thickness, tolerance, &base, &r, &a, &l, feature);
    }
    int feature_count() const { return static_cast<int>(host::feature::features_of_part(part_).size()); }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG, top_ = NULL_TAG, edge_ = NULL_TAG;
};

TEST_F(GeneralFlange, ConstantLawsBuildThePlainFlange) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate + 400 * kPi + 4000, 1e-6);
    EXPECT_NEAR(flange(20), 400 * kPi + 4000, 1e-9);
    EXPECT_EQ(GENFLG_is_a_genflg_frec(feature), 1);
    EXPECT_EQ(SMDUTL_ask_smd_feature_type(feature), SMD_GENERAL_FLANGE);
    EXPECT_EQ(GENFLG_ask_state(feature), 1);
    EXPECT_STRNE(GENFLG_ask_baf(feature), "");
}

TEST_F(GeneralFlange, AskGivesBackWhatTheCreateTookAndTheInferredThickness) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature, "20", nullptr, "0.025"), 0);
    string_list edges{}, spine{};
    int n = -1, o1 = 0, o2 = 0, o3 = 0;
    char thickness[257], tolerance[257];
    KX_MODL_parm base{}, r[1], a[1], l[1];
    ASSERT_EQ(KX_MODL_ask_general_flange(feature, &edges, &spine, &n, &o1, &o2, &o3, thickness, tolerance, &base, r, a,
                                         l),
              0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(o1 * 100 + o2 * 10 + o3, 456);
    EXPECT_STREQ(thickness, "2.000000");
    EXPECT_STREQ(tolerance, "0.025");
    ASSERT_EQ(r[0].method, 0);
    EXPECT_STREQ(r[0].u.expression, "3");
    EXPECT_STREQ(a[0].u.expression, "90");
    EXPECT_STREQ(l[0].u.expression, "20");
    ASSERT_EQ(edges.count, 1);
    ASSERT_EQ(edges.per_string[0], 1);
    EXPECT_EQ(edges.objects[0], edge_);
    EXPECT_EQ(spine.count, 0);
    KX_MODL_free_string_list(&edges);
    for (KX_MODL_parm* p : {&base, &r[0], &a[0], &l[0]}) kx::law::free_law_parm_data(p);
}

TEST_F(GeneralFlange, EditedLawReachesTheBodyAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    Strings edges({edge_});
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm("35");
    ASSERT_EQ(KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 4, 5, 6, "2", "0.01", &base,
                                          &r, &a, &l),
              0);
    // The edit only logs the feature.
    EXPECT_NEAR(volume(), kPlate + flange(20), 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(35), 1e-6);
}

// The edit moves the flange to a new bend edge at the update: the body's
// box mirrors across the plate's middle (y = 25), the volume stays, and the
// ask gives the new edge back. An edge off the target face is refused and
// leaves the flange where it was.
TEST_F(GeneralFlange, EditedBendEdgeMovesTheFlangeAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    const auto box = [&] {
        std::vector<double> b(6);
        ZQ_TOPOL_find_box(host::kernel::entity_of(body_), b.data());
        return b;
    };
    const std::vector<double> before = box();
    ASSERT_GT(before[4], 50 + 1e-3);  // the flange stands out past y = 50
    const tag front = edge_at(body_, 1, 0, 2, 2), under = edge_at(body_, 1, 0, 2, 0);
    ASSERT_NE(front, NULL_TAG);
    ASSERT_NE(under, NULL_TAG);
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm("20");
    const auto edit = [&](tag edge) {
        Strings edges({edge});
        return KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 4, 5, 6, "2", "0.01",
                                           &base, &r, &a, &l);
    };
    // The bottom edge does not bound the top face.
    EXPECT_EQ(edit(under), 1060064);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(box(), before);
    ASSERT_EQ(edit(front), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::vector<double> after = box();
    EXPECT_NEAR(after[1], 50 - before[4], 1e-6);
    EXPECT_NEAR(after[4], 50 - before[1], 1e-6);
    for (int i : {0, 2, 3, 5}) EXPECT_NEAR(after[i], before[i], 1e-6) << i;
    EXPECT_NEAR(volume(), kPlate + 400 * kPi + 4000, 1e-6);
    string_list edges{}, spine{};
    int n = 0, o1 = 0, o2 = 0, o3 = 0;
    char thickness[257] = {}, tolerance[257] = {};
    KX_MODL_parm qb{}, qr[1] = {}, qa[1] = {}, ql[1] = {};
    ASSERT_EQ(KX_MODL_ask_general_flange(feature, &edges, &spine, &n, &o1, &o2, &o3, thickness, tolerance, &qb, qr, qa,
                                         ql),
              0);
    ASSERT_EQ(edges.count, 1);
    EXPECT_EQ(edges.objects[0], front);
    KX_MODL_free_string_list(&edges);
    KX_MODL_free_string_list(&spine);
    for (KX_MODL_parm* p : {&qb, &qr[0], &qa[0], &ql[0]}) kx::law::free_law_parm_data(p);
}

TEST_F(GeneralFlange, AskAndEditRefuseAPlainFlange) {
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_flange(v1, x, v3, top_, edge_, nullptr, nullptr, "20", "90", "3", "0", "0", 1, 2, 3,
                                    &plain),
              0);
    const double before = volume();
    string_list edges{}, spine{};
    int n = 0, o = 0;
    char t[257], tol[257];
    KX_MODL_parm base{}, p[1];
    EXPECT_EQ(KX_MODL_ask_general_flange(plain, &edges, &spine, &n, &o, &o, &o, t, tol, &base, p, p, p), 1735010);
    EXPECT_EQ(edges.count, 0);
    KX_MODL_parm r = text_parm("3"), a = text_parm("90"), l = text_parm("35");
    EXPECT_EQ(KX_MODL_edit_general_flange(plain, top_, nullptr, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r,
                                          &a, &l),
              1735010);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), before, 1e-6);
}

TEST_F(GeneralFlange, ArgumentFormSetupRefusesWithItsTexts) {
    const tag other = block("10", "10", "10", 200);
    const tag other_edge = edge_at(other, 2, 10, 1, 10);
    ASSERT_NE(other_edge, NULL_TAG);
    Strings foreign({other_edge});
    Strings empty({});
    struct Row {
        const char* what;
        const char* tolerance;
        const char* thickness;
        tag face;
        string_list* edges;
        int code;
        const char* text;
    } rows[] = {
        {"tolerance zero", "0.0", "2", 0, nullptr, 875179, "In kx_modl_genflg: Invalid Tolerance : 875179"},
        {"tolerance below its limit", "1e-11", "2", 0, nullptr, 875179, "Invalid Tolerance : 875179"},
        {"tolerance not evaluating", "nothing_named_so", "2", 0, nullptr, 875179, "Invalid Tolerance : 875179"},
        {"thickness zero", "0.01", "0", 0, nullptr, 875179, "In kx_modl_genflg: Invalid Thickness : 875179"},
        {"bend edge of another body", "0.01", "2", 0, &foreign.list, 875033,
         "In kx_modl_genflg: Invalid  Bend Edge: 875033"},
        {"bend edges given without objects", "0.01", "2", 0, &empty.list, 875179,
         "In kx_modl_genflg: Error from kx_modl__general_flange_setup_data: 875179."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host::error::clear_log();
        const int features = feature_count();
        const std::size_t marks = host::undo::marks().size();
        tag feature = 7;
        EXPECT_EQ(create(&feature, "20", row.thickness, row.tolerance, row.face, row.edges), row.code);
        // A failed creation leaves no mark of its own.
        EXPECT_EQ(host::undo::marks().size(), marks);
        EXPECT_EQ(feature, 7u);
        EXPECT_TRUE(logged(row.text));
        EXPECT_EQ(feature_count(), features);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
    // The tolerance just above the limit passes.
    tag feature = NULL_TAG;
    EXPECT_EQ(create(&feature, "20", "2", "1e-9"), 0);
}

TEST_F(GeneralFlange, NullOutputIsRefusedBeforeAnyChange) {
    EXPECT_EQ(create(nullptr), 1105016);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
}

// Values bad in two ways at once: the refusal of the step that reads its
// value first wins, with its own text, and the model stays as it was.
TEST_F(GeneralFlange, ArgumentFormRefusalsComeInTheOrderTheValuesAreRead) {
    tag made = NULL_TAG;
    ASSERT_EQ(create(&made), 0);
    Strings own({edge_});
    KX_MODL_parm base = text_parm("0.0");
    string_list spine{};
    int n = 0;
    char t[257], tol[257];
    KX_MODL_parm p[1];
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_flange(v1, x, v3, top_, edge_, nullptr, nullptr, "20", "90", "3", "0", "0", 1, 2, 3,
                                    &plain),
              0);
    const double with_plain = volume();
    struct Row {
        const char* what;
        int code;
        const char* text;  // logged, or null
        std::function<int()> call;
    } rows[] = {
        {"tolerance of 1e-11 before missing law arrays", 875179, "In kx_modl_genflg: Invalid Tolerance : 875179",
         [&] {
             tag f = 7;
             return KX_MODL_create_general_flange(top_, &own.list, nullptr, nullptr, 2, 0, 0, 0, "2", "1e-11", &base,
                                                  nullptr, nullptr, nullptr, &f);
         }},
        {"null target face before a null output", 875179,
         "In kx_modl_genflg: Error from  kx_modl__general_flange_setup_data: 875179.",
         [&] {
             return KX_MODL_create_general_flange(NULL_TAG, &own.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01",
                                                  &base, p, p, p, nullptr);
         }},
        {"thickness of 0 before missing law arrays", 875179, "In kx_modl_genflg: Invalid Thickness : 875179",
         [&] {
             tag f = 7;
             return KX_MODL_create_general_flange(top_, &own.list, nullptr, nullptr, 3, 0, 0, 0, "0", "0.01", &base,
                                                  nullptr, nullptr, nullptr, &f);
         }},
        {"ask: plain flange before null outputs", 1735010, nullptr,
         [&] {
             return KX_MODL_ask_general_flange(plain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"ask: null outputs of a general flange", 1105005, nullptr,
         [&] {
             int o = 0;
             return KX_MODL_ask_general_flange(made, nullptr, &spine, &n, &o, &o, &o, t, tol, &base, p, p, p);
         }},
        {"edit: tolerance read before the thickness", 1105028, nullptr,
         [&] {
             return KX_MODL_edit_general_flange(made, top_, nullptr, nullptr, nullptr, 1, 0, 0, 0, nullptr, nullptr,
                                                &base, p, p, p);
         }},
        {"edit: law arrays read before the thickness", 1105014, nullptr,
         [&] {
             return KX_MODL_edit_general_flange(made, top_, nullptr, nullptr, nullptr, 2, 0, 0, 0, nullptr, "0.01",
                                                &base, nullptr, nullptr, nullptr);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host::error::clear_log();
        const int features = feature_count();
        const std::size_t marks = host::undo::marks().size();
        EXPECT_EQ(row.call(), row.code);
        if (row.text) EXPECT_TRUE(logged(row.text));
        EXPECT_EQ(host::undo::marks().size(), marks);
        EXPECT_EQ(feature_count(), features);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), with_plain, 1e-6);
    }
}

// A linear law of the kind from the two texts.
KX_MODL_parm law_parm(KX_MODL_law* law, int method, const char* from, const char* to) {
    *law = KX_MODL_law{};
    law->method = method;
    std::strcpy(law->u.values.start_value, from);
    std::strcpy(law->u.values.end_value, to);
    KX_MODL_parm p{};
    p.method = 2;
    p.u.law = law;
    return p;
}

double box_top(tag body) {
    double b[6];
    ZQ_TOPOL_find_box(host::kernel::entity_of(body), b);
    return b[5];
}

// A web length from 20 to 40 along the 100 edge: the web is a trapezium
// of (20 + 40) / 2 x 100 = 3000 in area, the flange 400 pi + 6000; its far
// end stands 40 above the bend's end (z = 2 + R = 5). Stations give their
// values at their places (0, 1/2, 1), the web's end straight between.
TEST_F(GeneralFlange, LengthVaryingAlongTheBendShapesTheWeb) {
    struct Case {
        const char* what;
        std::vector<std::string> lengths;  // one station: a linear law from the first to the second
        double web_area, top;
    };
    const Case cases[] = {
        {"a linear law", {"20", "40"}, 3000, 45},
        {"three stations", {"20", "40", "30"}, 100 * (0.5 * 30 + 0.5 * 35), 45},
        {"a law falling", {"37.5", "12.5"}, 2500, 42.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        Strings edges({edge_});
        KX_MODL_law law{};
        const bool stations = c.lengths.size() == 3;
        const int n = stations ? 3 : 1;
        std::vector<KX_MODL_parm> r(n, text_parm("3")), a(n, text_parm("90")), l;
        if (stations)
            for (const std::string& t : c.lengths) l.push_back(text_parm(t.c_str()));
        else
            l.push_back(law_parm(&law, 1, c.lengths[0].c_str(), c.lengths[1].c_str()));
        KX_MODL_parm base = text_parm("0.0");
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, n, 0, 0, 0, "2", "0.01", &base,
                                                r.data(), a.data(), l.data(), &feature),
                  0);
        EXPECT_NEAR(volume(), kPlate + 400 * kPi + c.web_area * kT, 1e-6);
        EXPECT_NEAR(box_top(body_), c.top, 1e-6);
    }
}

// The edit turns a constant web into a varying one and back: the kernel's
// step takes the web's lengths at the update, and an undo gives back the
// flange before the edit.
TEST_F(GeneralFlange, EditedLengthLawVariesTheWebAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    Strings edges({edge_});
    KX_MODL_law law{};
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90");
    KX_MODL_parm l = law_parm(&law, 1, "20", "30");
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "constant", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                          &r, &a, &l),
              0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + 400 * kPi + 2 * 2500, 1e-6);
    l = law_parm(&law, 1, "40", "20");
    ASSERT_EQ(KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                          &r, &a, &l),
              0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + 400 * kPi + 6000, 1e-6);
    EXPECT_NEAR(box_top(body_), 45, 1e-6);
    l = text_parm("25");
    ASSERT_EQ(KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                          &r, &a, &l),
              0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(25), 1e-6);
    l = law_parm(&law, 1, "20", "30");
    ASSERT_EQ(KX_MODL_edit_general_flange(feature, top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                          &r, &a, &l),
              0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kPlate + flange(20), 1e-6);
}

// Where a point stands against the body: ZQ_INSIDE, ZQ_OUTSIDE or ZQ_ON.
int where(tag body, double x, double y, double z) {
    const double p[3] = {x, y, z};
    int w = 0;
    ZQ_BODY_ask_containment(host::kernel::entity_of(body), p, &w);
    return w;
}

// The section of bend and web across the edge at x (the edge at y = 50,
// z = 2, the web turning up from +y): a point at `radius` from the bend's
// axis at phi into the bend, `web` along the web beyond it, for a bend of
// inner radius r turned through `angle` degrees.
std::array<double, 3> across(double x, double r, double angle, double radius, double phi, double web) {
    const double turn = angle * kPi / 180, f = phi * kPi / 180;
    return {x, 50 + radius * std::sin(f) + web * std::cos(turn), 2 + r - radius * std::cos(f) + web * std::sin(turn)};
}

// A radius running straight from 3.25 to 5.5 along the 100 edge: the
// bend's inner face is the cylinder of the radius at each place (just in
// from both ends and at the middle, where it is (3.25 + 5.5) / 2), the
// sections between joined exactly; the quarter ring's area is linear in
// the radius, so the bend holds pi / 4 (2 x 4.375 x 2 + 4) x 100.
TEST_F(GeneralFlange, RadiusVaryingAlongTheBendShapesTheBend) {
    Strings edges({edge_});
    KX_MODL_law law{};
    KX_MODL_parm base = text_parm("0.0"), r = law_parm(&law, 1, "3.25", "5.5"), a = text_parm("90"),
                 l = text_parm("20");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r,
                                            &a, &l, &feature),
              0);
    EXPECT_NEAR(volume(), kPlate + kPi / 4 * (2 * 4.375 * kT + kT * kT) * 100 + 20 * kT * 100, 1e-4);
    int fault = -1;
    ZQ_BODY_check(host::kernel::entity_of(body_), &fault);
    EXPECT_EQ(fault, 0);
    // The law runs from the bend's start: find which end of the edge it is.
    const auto radius = [](double x, bool from_zero) {
        const double u = from_zero ? x / 100 : 1 - x / 100;
        return 3.25 + (5.5 - 3.25) * u;
    };
    const auto on_inner = [&](double x, bool from_zero) {
        const double rr = radius(x, from_zero);
        const auto p = across(x, rr, 90, rr, 35, 0);
        return where(body_, p[0], p[1], p[2]);
    };
    const bool from_zero = on_inner(0.5, true) == ZQ_ON;
    for (double x : {0.5, 50.0, 99.5}) {
        SCOPED_TRACE(x);
        const double rr = radius(x, from_zero);
        EXPECT_EQ(on_inner(x, from_zero), ZQ_ON);
        const auto in = across(x, rr, 90, rr + 0.05, 35, 0), out = across(x, rr, 90, rr - 0.05, 35, 0);
        EXPECT_EQ(where(body_, in[0], in[1], in[2]), ZQ_INSIDE);
        EXPECT_EQ(where(body_, out[0], out[1], out[2]), ZQ_OUTSIDE);
    }
    // The web stands on the bend's end: its top at 2 + 5.5 + 20.
    EXPECT_NEAR(box_top(body_), 27.5, 1e-6);
}

// An angle running straight from 90 to 118 along the edge (and from 118
// to 90): the web's end at each end of the edge points the law's way
// there (a point on its end face just short of it is on the body, one
// just beyond outside); the bend's ring is linear in the angle, so the
// bend holds (90 + 118) / 2 / 360 of the full ring (the ruled sections
// between the places the angle is taken within 1e-3 of it).
TEST_F(GeneralFlange, AngleVaryingAlongTheBendTurnsTheWeb) {
    std::vector<bool> ninety_first;
    for (bool falling : {false, true}) {
        SCOPED_TRACE(falling);
        start();
        Strings edges({edge_});
        KX_MODL_law law{};
        KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"),
                     a = falling ? law_parm(&law, 1, "118", "90") : law_parm(&law, 1, "90", "118"),
                     l = text_parm("20");
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                                &r, &a, &l, &feature),
                  0);
        const double ring = kPi * ((kR + kT) * (kR + kT) - kR * kR);
        EXPECT_NEAR(volume(), kPlate + 104.0 / 360 * ring * 100 + 20 * kT * 100, 1e-3 * ring * 100);
        // Which end of the edge holds which angle.
        const auto tip = [&](double x, double angle, double beyond) {
            const auto p = across(x, kR, angle, kR + kT / 2, angle, 20 + beyond);
            return where(body_, p[0], p[1], p[2]);
        };
        const bool ninety_at_zero = tip(0, 90, -0.01) == ZQ_ON;
        ninety_first.push_back(ninety_at_zero);
        for (const auto& [x, angle] : {std::pair{0.0, ninety_at_zero ? 90.0 : 118.0},
                                       std::pair{100.0, ninety_at_zero ? 118.0 : 90.0}}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(tip(x, angle, -0.01), ZQ_ON);
            EXPECT_EQ(tip(x, angle, 0.01), ZQ_OUTSIDE);
            // The other end's angle is no web here.
            EXPECT_EQ(tip(x, angle == 90 ? 118 : 90, -0.01), ZQ_OUTSIDE);
        }
    }
    // The falling law turns the other end's web.
    EXPECT_NE(ninety_first[0], ninety_first[1]);
}

// Two bend edges of the plate's top face meeting at its corner (x = 100,
// y = 50): a flange along each, the bends' quarter rings over 100 + 50 and
// the webs 20 high; the edges given in either order, either sense. A
// web from 20 to 50 along the chain (150 long) grows along both flanges:
// 20 to 40 along the first edge, 40 to 50 along the second.
TEST_F(GeneralFlange, ChainOfTwoBendEdgesBuildsTwoFlangesMeeting) {
    const double ring = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        start();
        const tag side = edge_at(body_, 0, 100, 2, 2);
        ASSERT_NE(side, NULL_TAG);
        Strings edges(swapped ? std::vector<tag>{side, edge_} : std::vector<tag>{edge_, side});
        KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm("20");
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base,
                                                &r, &a, &l, &feature),
                  0);
        EXPECT_NEAR(volume(), kPlate + ring * 150 + 20 * kT * 150, 1e-6);
    }
    start();
    const tag side = edge_at(body_, 0, 100, 2, 2);
    Strings edges({edge_, side});
    KX_MODL_law law{};
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90");
    KX_MODL_parm l = law_parm(&law, 1, "20", "50");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r,
                                            &a, &l, &feature),
              0);
    // The top edge runs from x = 0 to 100 or back: which end starts the
    // chain is the end away from the corner, so the web is 20 at x = 0.
    EXPECT_NEAR(volume(), kPlate + ring * 150 + kT * (100 * 30 + 50 * 45), 1e-6);
    EXPECT_NEAR(box_top(body_), 55, 1e-6);
}

// Bend edges that do not meet: a flange of one length along each (the
// plate's two long edges, webs 20 and 20), but no web that varies along
// them (no chain to run along): refused, nothing built.
TEST_F(GeneralFlange, BendEdgesThatDoNotMeetTakeOnlyOneLength) {
    const tag bottom_edge = edge_at(body_, 1, 0, 2, 2);
    ASSERT_NE(bottom_edge, NULL_TAG);
    Strings edges({edge_, bottom_edge});
    KX_MODL_law law{};
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90");
    KX_MODL_parm l = law_parm(&law, 1, "20", "40");
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r,
                                            &a, &l, &feature),
              KX_MODL_ERR_GENFLG_EDGE_NOT_ON_TARGET);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    l = text_parm("20");
    ASSERT_EQ(KX_MODL_create_general_flange(top_, &edges.list, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r,
                                            &a, &l, &feature),
              0);
    EXPECT_NEAR(volume(), kPlate + 2 * flange(20), 1e-6);
}

TEST_F(GeneralFlange, CreationIsRetriedOnceAfterTheCodesThatAllowIt) {
    struct Row {
        int code;
        int status;
        int calls;
        double added;
    } rows[] = {{670033, 0, 2, flange(20)}, {670331, 0, 2, flange(20)}, {670034, 670034, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        start();
        host::control::raise_on("GENFLG_create_general_flange", row.code, 1);
        const std::size_t marks = host::undo::marks().size();
        tag feature = NULL_TAG;
        EXPECT_EQ(create(&feature), row.status);
        EXPECT_EQ(host::undo::marks().size(), marks);
        const auto calls = host::control::calls("GENFLG_create_general_flange");
        ASSERT_EQ(static_cast<int>(calls.size()), row.calls);
        if (row.calls == 2) {
            EXPECT_EQ(calls[1].arg[1], 1);
        }
        EXPECT_NEAR(volume(), kPlate + row.added, 1e-6);
        host::control::clear_scripts();
    }
}

// ---- record form --------------------------------------------------------------------

struct GRecord {
    Strings edges;
    KX_MODL_gflange_options options{};
    std::vector<KX_MODL_parm> v1, v2, v3;
    KX_MODL_parm start = text_parm("0.0");
    std::vector<int> ids;
    KX_MODL_gflange_law_section section{};
    std::vector<tag> faces;
    KX_MODL_gflange_data data{};
    GRecord(tag face, tag edge, int stations = 1) : edges({edge}) {
        std::strcpy(options.tolerance, "0.01");
        std::strcpy(options.min_sample_points, "5");
        std::strcpy(options.r_value, "0.5");
        options.infer_thickness = 1;
        options.no_spine = 1;
        for (int s = 0; s < stations; ++s) {
            v1.push_back(text_parm("3"));
            v2.push_back(text_parm("90"));
            v3.push_back(text_parm("20"));
            ids.push_back(10 + s);
        }
        section = {stations, &start, v1.data(), v2.data(), v3.data(), ids.data(), 0};
        faces = {face};
        data.bend_edges = &edges.list;
        data.section_kind = 0;
        data.section = &section;
        data.n_target_faces = 1;
        data.target_faces = faces.data();
        data.options = &options;
    }
};

TEST_F(GeneralFlange, RecordFormBuildsThePlainFlange) {
    GRecord rec(top_, edge_);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 0);
    EXPECT_NEAR(volume(), kPlate + flange(20), 1e-6);
    GENFLG_data_t d;
    GENFLG_init_general_flange(feature, &d);
    EXPECT_STREQ(d.thickness, "2.000000");
    EXPECT_EQ(d.station_ids[0], 10);
    GENFLG_free_data(&d);
}

TEST_F(GeneralFlange, RecordFormRefusalsAreRaisedWithTheirTexts) {
    struct Row {
        const char* what;
        void (*spoil)(GRecord&);
        int code;
        const char* text;
    } rows[] = {
        {"tolerance", [](GRecord& r) { std::strcpy(r.options.tolerance, "1e-11"); }, 875179,
         "In kx_modl_gflange: Invalid Tolerance : 875179"},
        {"thickness not inferred", [](GRecord& r) { r.options.infer_thickness = 0; std::strcpy(r.data.thickness, "-2"); },
         875179, "Invalid Thickness : 875179"},
        {"r value", [](GRecord& r) { std::strcpy(r.options.r_value, "no_such_name"); }, 875179,
         "In kx_modl_gflange: Invalid r_value : 875179"},
        {"sample points", [](GRecord& r) { std::strcpy(r.options.min_sample_points, "0"); }, 875179,
         "In kx_modl_gflange: Minimum Sample points : 875179"},
        {"no target faces", [](GRecord& r) { r.data.n_target_faces = 0; }, 875179,
         "In kx_modl_gflange: Error from  kx_modl__gflange_setup_data: 875179."},
        {"negative target count", [](GRecord& r) { r.data.n_target_faces = -1; }, 875179,
         "Error from  kx_modl__gflange_setup_data: 875179."},
        {"text without its end", [](GRecord& r) { std::memset(r.options.tolerance, '1', 257); }, 875179,
         "Error from  kx_modl__gflange_setup_data: 875179."},
        {"spine asked for but none", [](GRecord& r) { r.options.no_spine = 0; }, 875179,
         "Error from  kx_modl__gflange_setup_data: 875179."},
        {"negative station count", [](GRecord& r) { r.section.n_stations = -1; }, 875179,
         "Error from  kx_modl__gflange_setup_data: 875179."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GRecord rec(top_, edge_);
        row.spoil(rec);
        host::error::clear_log();
        tag feature = 7;
        EXPECT_EQ(KX_MODL_create_gflange(&rec.data, &feature), row.code);
        EXPECT_EQ(feature, 7u);
        EXPECT_TRUE(logged(row.text));
        EXPECT_TRUE(logged("In kx_modl_gflange: Error from  KX_MODL_create_gflange : " + std::to_string(row.code)));
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
    GRecord rec(top_, edge_);
    rec.data.options = nullptr;
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 1105004);
    GRecord ok(top_, edge_);
    EXPECT_EQ(KX_MODL_create_gflange(&ok.data, nullptr), 1105005);
}

// A record bad in two ways at once: the step that reads its part first
// refuses, so the section's own checks come after the tolerance, the
// target faces and the bend edges, and a null output after the record.
TEST_F(GeneralFlange, RecordFormRefusalsComeInTheOrderTheRecordIsRead) {
    const tag other = block("10", "10", "10", 200);
    const tag other_edge = edge_at(other, 2, 10, 1, 10);
    ASSERT_NE(other_edge, NULL_TAG);
    struct Row {
        const char* what;
        std::function<void(GRecord&)> spoil;
        bool null_output;
        int code;
        const char* text;
    } rows[] = {
        {"tolerance of 1e-11 before a missing section",
         [](GRecord& r) {
             std::strcpy(r.options.tolerance, "1e-11");
             r.data.section = nullptr;
         },
         false, 875179, "In kx_modl_gflange: Invalid Tolerance : 875179"},
        {"bend edge of another body before station values missing",
         [&](GRecord& r) {
             r.edges.list.objects[0] = other_edge;
             r.section.values_2 = nullptr;
         },
         false, 875033, "In kx_modl_gflange: Invalid  Bend Edge: 875033"},
        {"no target faces before a null output", [](GRecord& r) { r.data.n_target_faces = 0; }, true, 875179,
         "In kx_modl_gflange: Error from  kx_modl__gflange_setup_data: 875179."},
        {"missing section after every step before it", [](GRecord& r) { r.data.section = nullptr; }, false, 1105004,
         "In kx_modl_gflange: Error from  KX_MODL_create_gflange : 1105004."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GRecord rec(top_, edge_);
        row.spoil(rec);
        host::error::clear_log();
        const std::string before = host::control::model_fingerprint();
        tag feature = 7;
        EXPECT_EQ(KX_MODL_create_gflange(&rec.data, row.null_output ? nullptr : &feature), row.code);
        EXPECT_EQ(feature, 7u);
        EXPECT_TRUE(logged(row.text));
        EXPECT_EQ(host::control::model_fingerprint(), before);
    }
    // The ask and the edit refuse a feature that is no general flange
    // before they look at a null record.
    const tag block_feature = host::feature::features_of_part(part_).front();
    EXPECT_EQ(KX_MODL_ask_gflange(block_feature, nullptr), 1735010);
    EXPECT_EQ(KX_MODL_edit_gflange(block_feature, nullptr), 1735010);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
}

TEST_F(GeneralFlange, RecordSetupOptionMaskStartValueAndReverse) {
    namespace gf = kx::modl::gflange;
    for (int bits = 0; bits < 8; ++bits) {
        GRecord rec(top_, edge_);
        rec.options.option_1 = bits & 1;
        rec.options.option_4 = (bits >> 1) & 1;
        rec.options.option_2 = (bits >> 2) & 1;
        GENFLG_data_t d;
        GENFLG_init_general_flange(0, &d);
        ASSERT_EQ(gf::gflange_setup_data(&rec.data, &d), 0);
        EXPECT_EQ(d.option_mask, (bits & 1) + ((bits >> 1) & 1) * 4 + ((bits >> 2) & 1) * 2) << bits;
        GENFLG_free_data(&d);
    }
    struct Row {
        int stations;
        const char* start;
        bool start_law;
        int reversed;
    } rows[] = {{3, "0.0", false, 1}, {2, "0", true, 0}, {1, "2.5", true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stations);
        GRecord rec(top_, edge_, row.stations);
        rec.start = text_parm(row.start);
        rec.v1[0] = text_parm("0.0");
        rec.section.reverse = 1;
        GENFLG_data_t d;
        GENFLG_init_general_flange(0, &d);
        ASSERT_EQ(gf::gflange_setup_data(&rec.data, &d), 0);
        EXPECT_EQ(d.start_law != nullptr, row.start_law);
        // A station's "0.0" still gets its constant law.
        EXPECT_NE(d.laws[0][0], nullptr);
        EXPECT_EQ(d.reversible[0], row.reversed);
        EXPECT_EQ(d.reversible[1], row.reversed);
        GENFLG_free_data(&d);
    }
}

TEST_F(GeneralFlange, ValidationResultsMapToTheirCodes) {
    namespace gf = kx::modl::gflange;
    const int expected[] = {0, 875086, 875082, 875058, 875083, 875084, 875081, 875105, 875230, 875230};
    for (int result = 0; result < 10; ++result) EXPECT_EQ(gf::validation_status(result), expected[result]) << result;
}

// A law record of fourteen blocks, as the ask hands it out.
KX_MODL_gflange_data* law_record() {
    auto* rec = static_cast<KX_MODL_gflange_data*>(SM_alloc(sizeof(KX_MODL_gflange_data)));
    std::memset(rec, 0, sizeof *rec);
    rec->bend_edges = static_cast<string_list*>(SM_alloc(sizeof(string_list)));
    KX_MODL_create_string_list(1, 1, rec->bend_edges);
    rec->target_faces = static_cast<tag*>(SM_alloc(sizeof(tag)));
    rec->extra_expression = static_cast<char*>(SM_alloc(4));
    rec->options = static_cast<KX_MODL_gflange_options*>(SM_alloc(sizeof(KX_MODL_gflange_options)));
    rec->section_kind = 0;
    auto* l = static_cast<KX_MODL_gflange_law_section*>(SM_alloc(sizeof(KX_MODL_gflange_law_section)));
    std::memset(l, 0, sizeof *l);
    l->n_stations = 2;
    l->start_value = static_cast<KX_MODL_parm*>(SM_alloc(sizeof(KX_MODL_parm)));
    *l->start_value = text_parm("1");
    for (KX_MODL_parm** v : {&l->values_1, &l->values_2, &l->values_3}) {
        *v = static_cast<KX_MODL_parm*>(SM_alloc(2 * sizeof(KX_MODL_parm)));
        (*v)[0] = (*v)[1] = text_parm("4");
    }
    l->station_ids = static_cast<int*>(SM_alloc(2 * sizeof(int)));
    rec->section = l;
    return rec;
}

TEST_F(GeneralFlange, FreeReleasesEveryBlockOfARecord) {
    const std::size_t before = host::memory::stats().live_blocks;
    KX_MODL_gflange_data* rec = law_record();
    EXPECT_EQ(KX_MODL_free_gflange_data(rec), 0);
    EXPECT_EQ(host::memory::stats().live_blocks, before);
}

// A block the host fails to give back is the only one kept: the free goes
// on with the rest and answers the host's code (the first block, one in
// the middle, the record itself last).
TEST_F(GeneralFlange, FreeGoesOnPastABlockTheHostKeeps) {
    for (int nth : {1, 8, 14}) {
        SCOPED_TRACE(nth);
        const std::size_t before = host::memory::stats().live_blocks;
        KX_MODL_gflange_data* rec = law_record();
        auto* l = static_cast<KX_MODL_gflange_law_section*>(rec->section);
        void* kept = nth == 1 ? static_cast<void*>(rec->bend_edges->per_string)
                     : nth == 8 ? static_cast<void*>(l->start_value)
                                : static_cast<void*>(rec);
        host::control::raise_on("SM_free", 670431, nth);
        EXPECT_EQ(KX_MODL_free_gflange_data(rec), 670431);
        host::control::clear_script("SM_free");
        EXPECT_EQ(host::memory::stats().live_blocks, before + 1);
        // The kept block is the one the host refused, still the caller's.
        SM_free(kept);
        EXPECT_EQ(host::memory::stats().live_blocks, before);
    }
}

// ---- record form: ask and edit -------------------------------------------------

std::string parm_text(const KX_MODL_parm& p) { return p.method == 0 ? p.u.expression : "(law)"; }

tag line(double x0, double y0, double x1, double y1, double z = 5) {
    line_data d{{x0, y0, z}, {x1, y1, z}};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
    return t;
}

// The record form asked back: its texts, flags, mask 6 (option_2 and
// option_4), stations and the bend edge as one string; then freed with no
// block of the ask left.
TEST_F(GeneralFlange, RecordAskGivesBackWhatTheRecordFormCreated) {
    GRecord rec(top_, edge_, 2);
    rec.v3[1] = text_parm("40/2");
    rec.options.option_2 = rec.options.option_4 = 1;
    rec.options.option_word = 7;
    char extra[] = "Extra=4.25";
    rec.data.extra_expression = extra;
    rec.data.side_flag = 1;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 0);
    const std::size_t before = host::memory::stats().live_blocks;
    KX_MODL_gflange_data* got = nullptr;
    ASSERT_EQ(KX_MODL_ask_gflange(feature, &got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->thickness, "2.000000");
    EXPECT_STREQ(got->extra_expression, "Extra=4.25");
    EXPECT_EQ(got->side_flag, 1);
    ASSERT_EQ(got->n_target_faces, 1);
    EXPECT_EQ(got->target_faces[0], top_);
    ASSERT_EQ(got->bend_edges->count, 1);
    EXPECT_EQ(got->bend_edges->per_string[0], 1);
    EXPECT_EQ(got->bend_edges->dir[0], 1);
    EXPECT_EQ(got->bend_edges->objects[0], edge_);
    EXPECT_EQ(got->spine_curves->count, 0);  // no spine stored
    const KX_MODL_gflange_options& o = *got->options;
    EXPECT_EQ(o.infer_thickness, 1);
    EXPECT_EQ(o.no_spine, 1);
    EXPECT_EQ(o.default_r_value, 0);
    EXPECT_STREQ(o.r_value, "0.5");
    EXPECT_STREQ(o.tolerance, "0.01");
    EXPECT_STREQ(o.min_sample_points, "5");
    EXPECT_EQ(o.option_word, 1);
    EXPECT_EQ(std::make_tuple(o.option_1, o.option_2, o.option_4), std::make_tuple(0, 1, 1));
    ASSERT_EQ(got->section_kind, 0);
    const auto* l = static_cast<const KX_MODL_gflange_law_section*>(got->section);
    ASSERT_EQ(l->n_stations, 2);
    EXPECT_EQ(parm_text(*l->start_value), "0.0");
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(parm_text(l->values_1[s]), "3");
        EXPECT_EQ(parm_text(l->values_2[s]), "90");
        EXPECT_EQ(l->station_ids[s], 10 + s);
    }
    EXPECT_EQ(parm_text(l->values_3[0]), "20");
    EXPECT_EQ(parm_text(l->values_3[1]), "40/2");
    EXPECT_EQ(l->reverse, 0);
    EXPECT_EQ(KX_MODL_free_gflange_data(got), 0);
    EXPECT_EQ(host::memory::stats().live_blocks, before);
}

// The record edited: the new length reaches the body at the update, not
// before; the feature keeps its bend edge though the record names another;
// undo takes the edit back; the edited flange comes back from a part file
// and edits again there.
TEST_F(GeneralFlange, RecordEditReachesTheBodyAtTheUpdateThroughUndoAndReopen) {
    GRecord rec(top_, edge_);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 0);
    const auto edit_length = [&](const char* length) {
        KX_MODL_gflange_data* got = nullptr;
        EXPECT_EQ(KX_MODL_ask_gflange(feature, &got), 0);
        auto* l = static_cast<KX_MODL_gflange_law_section*>(got->section);
        kx::law::free_law_parm_data(&l->values_3[0]);
        l->values_3[0] = text_parm(length);
        // Another bend edge in the record: not read.
        got->bend_edges->objects[0] = edge_at(body_, 1, 0, 2, 2);
        const int st = KX_MODL_edit_gflange(feature, got);
        EXPECT_EQ(KX_MODL_free_gflange_data(got), 0);
        return st;
    };
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(edit_length("32.5"), 0);
    EXPECT_NEAR(volume(), kPlate + flange(20), 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(32.5), 1e-6);
    GENFLG_data_t d;
    GENFLG_init_general_flange(feature, &d);
    ASSERT_EQ(d.n_bend_edges, 1);
    EXPECT_EQ(d.bend_edges[0], edge_);
    GENFLG_free_data(&d);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(20), 1e-6);
    ASSERT_EQ(edit_length("32.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    feature = read.at(feature);
    edge_ = read.at(edge_);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(32.5), 1e-6);
    ASSERT_EQ(edit_length("12.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange(12.5), 1e-6);
}

// Refusals of the record ask and edit, each before any change, with its
// text on the host log.
TEST_F(GeneralFlange, RecordAskAndEditRefuseWithTheirTexts) {
    GRecord rec(top_, edge_);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 0);
    const tag block_feature = host::feature::features_of_part(part_).front();
    const auto before = host::control::model_fingerprint();
    EXPECT_EQ(KX_MODL_ask_gflange(feature, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_edit_gflange(feature, nullptr), 1105005);
    KX_MODL_gflange_data* got = nullptr;
    EXPECT_EQ(KX_MODL_ask_gflange(block_feature, &got), 1735010);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(logged("Selected feature not General Flange 1735010"));
    struct Case {
        const char* name;
        void (*change)(GRecord&, tag);
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"not a general flange", [](GRecord&, tag) {}, 1735010, "Selected feature not General Flange 1735010"},
        {"tolerance at the limit", [](GRecord& r, tag) { std::strcpy(r.options.tolerance, "1e-10"); }, 875179,
         "In kx_modl_gflange: Invalid Tolerance : 875179"},
        {"tolerance missing", [](GRecord& r, tag) { std::strcpy(r.options.tolerance, "nope"); }, 875179,
         "In kx_modl_gflange: Invalid Tolerance : 875179"},
        {"no options", [](GRecord& r, tag) { r.data.options = nullptr; }, 1105004, nullptr},
        {"empty curve list",
         [](GRecord& r, tag) {
             static KX_MODL_gflange_curve_section c{};
             static string_list none{};
             c.curves = &none;
             r.data.section_kind = 1;
             r.data.section = &c;
         },
         875179, "In kx_modl_gflange: Error from kx_modl__gflange_populate_data: 875179"},
        {"empty face list",
         [](GRecord& r, tag) {
             static KX_MODL_gflange_face_section f{};
             r.data.section_kind = 2;
             r.data.section = &f;
         },
         875179, "In kx_modl_gflange: Error from  kx_modl__gflange_setup_data: 875179."},
        {"a face as section object",
         [](GRecord& r, tag face) {
             static tag objects[1];
             static int per[1] = {1}, dir[1] = {1};
             static string_list s{1, per, dir, objects};
             static KX_MODL_gflange_curve_section c{};
             objects[0] = face;
             c.curves = &s;
             r.data.section_kind = 1;
             r.data.section = &c;
         },
         875033, "In kx_modl_gflange: Invalid  Section Entity: 875033"},
        {"a text without terminator",
         [](GRecord& r, tag) { std::memset(r.options.min_sample_points, '7', KX_MODL_GFLANGE_TEXT); }, 875179,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::error::clear_log();
        GRecord edited(top_, edge_);
        c.change(edited, top_);
        const tag target = c.code == 1735010 ? block_feature : feature;
        EXPECT_EQ(KX_MODL_edit_gflange(target, &edited.data), c.code);
        if (c.text) {
            EXPECT_TRUE(logged(c.text));
        }
        EXPECT_EQ(host::control::model_fingerprint(), before);
    }
    // One step above the limit is taken.
    GRecord edited(top_, edge_);
    std::strcpy(edited.options.tolerance, "1.1e-10");
    EXPECT_EQ(KX_MODL_edit_gflange(feature, &edited.data), 0);
}

// The loops of stored curves as string lists: a curve section of a closed
// triangle and an open chain of three lines stored out of order gives two
// strings (the chain first, in chain order); a one-curve spine one string;
// bend edges keep only the stored edges; an empty section fails with its
// text.
TEST_F(GeneralFlange, RecordAskMakesOneStringPerLoopOfStoredCurves) {
    const tag t1 = line(0, 0, 7, 0), t2 = line(7, 0, 3, 4), t3 = line(3, 4, 0, 0);
    const tag c1 = line(20, 0, 26, 0), c2 = line(26, 0, 26, 9), c3 = line(26, 9, 31, 9);
    GENFLG_data_t d;
    GENFLG_init_general_flange(0, &d);
    const std::vector<tag> sections = {c2, t1, c3, t2, c1, t3};
    d.sections = static_cast<unsigned int*>(SM_alloc(sections.size() * sizeof(unsigned int)));
    std::copy(sections.begin(), sections.end(), d.sections);
    d.n_sections = 6;
    d.kind = 1;
    d.curve_options[1] = 3;
    d.spine = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    d.spine[0] = edge_;
    d.n_spine = 1;
    d.bend_edges = static_cast<unsigned int*>(SM_alloc(2 * sizeof(unsigned int)));
    d.bend_edges[0] = edge_;
    d.bend_edges[1] = line(100, 50, 120, 50, 2);  // a curve going on from the edge: no edge
    d.n_bend_edges = 2;
    d.option_mask = 9;
    namespace gf = kx::modl::gflange;
    const std::size_t before = host::memory::stats().live_blocks;
    auto* r = static_cast<KX_MODL_gflange_data*>(SM_alloc(sizeof(KX_MODL_gflange_data)));
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    ASSERT_EQ(gf::gflange_ask_data(&d, r), 0);
    ASSERT_EQ(r->section_kind, 1);
    const auto* c = static_cast<const KX_MODL_gflange_curve_section*>(r->section);
    EXPECT_EQ(c->curve_option_1, 0);
    EXPECT_EQ(c->curve_option_2, 1);
    ASSERT_EQ(c->curves->count, 2);
    EXPECT_EQ(std::vector<int>(c->curves->per_string, c->curves->per_string + 2), (std::vector<int>{3, 3}));
    const std::vector<tag> objects(c->curves->objects, c->curves->objects + 6);
    const std::vector<tag> chain(objects.begin(), objects.begin() + 3);
    EXPECT_TRUE(chain == (std::vector<tag>{c1, c2, c3}) || chain == (std::vector<tag>{c3, c2, c1}));
    EXPECT_EQ(std::set<tag>(objects.begin() + 3, objects.end()), (std::set<tag>{t1, t2, t3}));
    ASSERT_EQ(r->spine_curves->count, 1);
    EXPECT_EQ(r->spine_curves->per_string[0], 1);
    EXPECT_EQ(r->spine_curves->objects[0], edge_);
    ASSERT_EQ(r->bend_edges->count, 1);
    EXPECT_EQ(r->bend_edges->per_string[0], 1);
    EXPECT_EQ(r->bend_edges->objects[0], edge_);
    EXPECT_EQ(std::make_tuple(r->options->option_1, r->options->option_2, r->options->option_4),
              std::make_tuple(0, 0, 0));  // a mask outside 0 to 7
    EXPECT_EQ(KX_MODL_free_gflange_data(r), 0);
    EXPECT_EQ(host::memory::stats().live_blocks, before);
    // Curves that close no loop and make no chain: none stored.
    d.n_sections = 0;
    r = static_cast<KX_MODL_gflange_data*>(SM_alloc(sizeof(KX_MODL_gflange_data)));
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    host::error::clear_log();
    EXPECT_EQ(gf::gflange_ask_data(&d, r), 1735031);
    EXPECT_TRUE(logged("Cannot create loop from selected curves"));
    EXPECT_EQ(r->section, nullptr);
    EXPECT_EQ(KX_MODL_free_gflange_data(r), 0);
    GENFLG_free_data(&d);
}

}  // namespace

// ---- the section kinds: curves, shaping faces, a direction --------------------------

namespace {

tag line3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
    return t;
}
tag arc3(std::array<double, 3> a, std::array<double, 3> m, std::array<double, 3> b) {
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_arc_thru_3pts(1, a.data(), m.data(), b.data(), &t), 0);
    return t;
}

// The outline of an L of the plate's thickness in the plane x = 30 across
// the edge (y, z): the plate carried on 9 beyond the edge, turned up round
// a quarter ring of radii 1 and 3 about (59, 3), and standing 19 high:
// 18 + 2 pi + 38 in area, closed along the plate's side. `open` leaves
// out its top.
std::vector<tag> l_profile(bool open = false) {
    const double c = std::sqrt(0.5);
    const auto p = [](double y, double z) { return std::array<double, 3>{30, y, z}; };
    std::vector<tag> curves = {
        line3(p(50, 0), p(59, 0)),
        arc3(p(59, 0), p(59 + 3 * c, 3 - 3 * c), p(62, 3)),
        line3(p(62, 3), p(62, 22)),
        line3(p(60, 22), p(60, 3)),
        arc3(p(60, 3), p(59 + c, 3 - c), p(59, 2)),
        line3(p(59, 2), p(50, 2)),
        line3(p(50, 2), p(50, 0)),
    };
    if (!open) curves.push_back(line3(p(62, 22), p(60, 22)));
    return curves;
}
constexpr double kLArea = 18 + 2 * kPi + 38;

}  // namespace

// Section curves (kind 1) in both forms: the L swept along the whole
// edge adds its area x 100; a loop that does not close builds nothing.
TEST_F(GeneralFlange, SectionCurvesAreSweptAlongTheBendEdgeInBothForms) {
    for (bool record : {false, true}) {
        for (bool open : {false, true}) {
            SCOPED_TRACE(std::string(record ? "record" : "argument") + (open ? " open" : " closed"));
            start();
            Strings sections(l_profile(open));
            tag feature = NULL_TAG;
            int status = 0;
            if (record) {
                GRecord rec(top_, edge_);
                KX_MODL_gflange_curve_section c{&sections.list, 0, 1};
                rec.data.section_kind = 1;
                rec.data.section = &c;
                status = KX_MODL_create_gflange(&rec.data, &feature);
            } else {
                status = create(&feature, "20", "2", "0.01", 0, nullptr, &sections.list);
            }
            if (open) {
                EXPECT_NE(status, 0);
                EXPECT_EQ(feature, NULL_TAG);
                EXPECT_NEAR(volume(), kPlate, 1e-6);
                continue;
            }
            ASSERT_EQ(status, 0);
            EXPECT_NEAR(volume(), kPlate + kLArea * 100, 1e-6);
            EXPECT_NEAR(box_top(body_), 22, 1e-6);
            GENFLG_data_t d;
            GENFLG_init_general_flange(feature, &d);
            EXPECT_EQ(d.kind, 1);
            EXPECT_EQ(d.n_sections, 8);
            GENFLG_free_data(&d);
            // The model rebuilt gives the same body.
            ASSERT_EQ(KX_MODL_update(), 0);
            EXPECT_NEAR(volume(), kPlate + kLArea * 100, 1e-6);
        }
    }
}

// Shaping faces (kind 2): the web runs up to the bottom face of a block
// standing 30 above the edge (z = 32): a bend of the r value's radius
// 3.5, the web 30 - 3.5 long; a block face square to the plate (no
// plane the web meets) and a shaping face on the plate are refused.
TEST_F(GeneralFlange, ShapingFaceEndsTheWeb) {
    const auto make_block = [&](double y0, double z0) {
        const char* sizes[] = {"100", "30", "10"};
        const double origin[] = {0, y0, z0};
        unsigned int b = 0;
        EXPECT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &b), 0);
        return FREC_ask_body(b);
    };
    const double ring = kPi / 4 * ((3.5 + kT) * (3.5 + kT) - 3.5 * 3.5);
    struct Case {
        const char* what;
        int which;  // 0 the block's bottom, 1 its side at y = 40, 2 the plate's top
        int code;
    };
    const Case cases[] = {
        {"the block's bottom", 0, 0},
        {"a face square to the plate", 1, KX_MODL_ERR_GENFLG_BAD_SIZE},
        {"a face of the plate", 2, 875033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const tag shaper = make_block(40, 32);
        const tag face = c.which == 0 ? face_at(shaper, 2, 32) : c.which == 1 ? face_at(shaper, 1, 40) : top_;
        ASSERT_NE(face, NULL_TAG);
        GRecord rec(top_, edge_);
        std::strcpy(rec.options.r_value, "3.5");
        tag faces[1] = {face};
        KX_MODL_gflange_face_section fs{1, faces};
        rec.data.section_kind = 2;
        rec.data.section = &fs;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), c.code);
        if (c.code != 0) {
            EXPECT_NEAR(volume(), kPlate, 1e-6);
            continue;
        }
        EXPECT_NEAR(volume(), kPlate + ring * 100 + 26.5 * kT * 100, 1e-6);
        EXPECT_NEAR(box_top(body_), 32, 1e-6);
    }
}

// A direction (kind 3): the web turns towards it, 62 degrees from out of
// the face over the edge towards its normal whatever the angle law says;
// the bend holds 62 / 360 of the ring, the web its 20 x 2 x 100, and the
// web's end stands where a bend of 62 degrees puts it.
TEST_F(GeneralFlange, DirectionTurnsTheWeb) {
    GRecord rec(top_, edge_);
    KX_MODL_vector v{};
    v.type = 0;
    const double turn = 62 * kPi / 180;
    v.u.components[0] = 0;
    v.u.components[1] = std::cos(turn);
    v.u.components[2] = std::sin(turn);
    KX_MODL_gflange_law_dir_section ds{1,      &rec.start, rec.v1.data(), rec.v2.data(), rec.v3.data(),
                                       rec.ids.data(), &v,  0};
    rec.data.section_kind = 3;
    rec.data.section = &ds;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_gflange(&rec.data, &feature), 0);
    const double ring = kPi * ((kR + kT) * (kR + kT) - kR * kR);
    EXPECT_NEAR(volume(), kPlate + 62.0 / 360 * ring * 100 + 20 * kT * 100, 1e-6);
    const auto p = across(40, kR, 62, kR + kT / 2, 62, 19.99), q = across(40, kR, 62, kR + kT / 2, 62, 20.01);
    EXPECT_EQ(where(body_, p[0], p[1], p[2]), ZQ_INSIDE);
    EXPECT_EQ(where(body_, q[0], q[1], q[2]), ZQ_OUTSIDE);
    // A direction along the plate's normal's opposite turns no bend.
    start();
    GRecord down(top_, edge_);
    v.u.components[1] = 0;
    v.u.components[2] = -1;
    KX_MODL_gflange_law_dir_section dd{1, &down.start, down.v1.data(), down.v2.data(), down.v3.data(),
                                       down.ids.data(), &v, 0};
    down.data.section_kind = 3;
    down.data.section = &dd;
    EXPECT_EQ(KX_MODL_create_gflange(&down.data, &feature), KX_MODL_ERR_GENFLG_BAD_SIZE);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
}
