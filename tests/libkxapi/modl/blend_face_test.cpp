// Face blends: the geometry the kernel builds between two face sets, the
// record preset, and the refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/libkxapi/modl/blend_face_fixture.h"
#include "tests/libkxapi/modl/story_models.h"
#include "host/store/entities/wcs.h"
#include "host/apps/modeling/bodyops/datums.h"

namespace {

TEST_F(FaceBlend, InitPresetsTheRecord) {
    face_blend_data d{};
    std::memset(&d, 0x5a, sizeof d);
    ASSERT_EQ(KX_MODL_init_face_blend_data(&d), 0);
    EXPECT_STREQ(d.radius, "0.25");
    EXPECT_EQ(d.trim_option, 0);
    EXPECT_EQ(d.radius_type, 0);
    EXPECT_EQ(d.flag_1 + d.flag_2 + d.flag_3, 0);
    EXPECT_EQ(d.flag_4, 1);
    EXPECT_EQ(d.flag_5, 1);
    EXPECT_EQ(d.faces_1, nullptr);
    EXPECT_EQ(d.laws, nullptr);
    ASSERT_NE(d.tolerance, nullptr);
    EXPECT_GT(std::strtod(d.tolerance, nullptr), 0);
    // Each record has its own texts: a second preset leaves the first.
    face_blend_data other{};
    ASSERT_EQ(KX_MODL_init_face_blend_data(&other), 0);
    EXPECT_NE(other.tolerance, d.tolerance);
    EXPECT_STREQ(other.tolerance, d.tolerance);
    for (face_blend_data* r : {&d, &other}) {
        KX_free(r->tolerance);
        KX_free(r->radius);
    }
}

// Constant radii between face sets: the blend follows every edge where a
// face of the first set meets one of the second, as the edge blend of
// those edges does.
TEST_F(FaceBlend, ConstantRadiusGeometry) {
    struct Row {
        const char* radius;  // null: the default 0.25
        bool both_sides;     // second set: front and back instead of front
        int faces;
        double volume;
    };
    for (const Row& row :
         {Row{"5", false, 7, 100000 - removed(5, 100)}, Row{nullptr, false, 7, 100000 - removed(0.25, 100)},
          Row{"2*2", true, 8, 100000 - 2 * removed(4, 100)}}) {
        SCOPED_TRACE(row.radius ? row.radius : "(default)");
        SetUp();
        std::vector<tag> first{bottom()};
        std::vector<tag> second{front()};
        if (row.both_sides) second.push_back(back());
        face_blend_data d = record(first, second, row.radius);
        tag feature = NULL_TAG;
        ASSERT_EQ(create(d, &feature), 0);
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_EQ(faces(), row.faces);
        EXPECT_NEAR(volume(), row.volume, 0.01);
        // The update builds the same body again.
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), row.volume, 0.01);
    }
}

// Refusals: the code, and no feature made.
TEST_F(FaceBlend, Refusals) {
    struct Row {
        const char* what;
        int code;
        void (*spoil)(face_blend_data&);
    };
    const Row rows[] = {
        {"empty first set", 671034, [](face_blend_data& d) { d.number_of_faces_1 = 0; }},
        {"negative second count", 671034, [](face_blend_data& d) { d.number_of_faces_2 = -1; }},
        {"null faces", 671034, [](face_blend_data& d) { d.faces_2 = nullptr; }},
        {"null curves with a count", 671034, [](face_blend_data& d) { d.number_of_curves = 2; }},
        {"radius type 9", 671032, [](face_blend_data& d) { d.radius_type = 9; }},
        {"radius type -1", 671032, [](face_blend_data& d) { d.radius_type = -1; }},
        {"trim option 6", 671033, [](face_blend_data& d) { d.trim_option = 6; }},
        {"radius 0", 671035, [](face_blend_data& d) { d.radius = const_cast<char*>("0"); }},
        {"radius below 0", 671035, [](face_blend_data& d) { d.radius = const_cast<char*>("-0.5"); }},
        {"radius no expression", 671035, [](face_blend_data& d) { d.radius = const_cast<char*>("@@"); }},
        {"law type without law", 671035, [](face_blend_data& d) { d.radius_type = 1; }},
        {"laws without curves", 671033, [](face_blend_data& d) { d.radius_type = 2; }},
        {"negative tolerance", 670403, [](face_blend_data& d) { d.tolerance = const_cast<char*>("-1"); }},
        {"auxiliary objects", 671033,
         [](face_blend_data& d) {
             static tag aux[1] = {0};
             aux[0] = d.faces_1[0];
             d.aux_objects = aux;
             d.number_of_aux_objects = 1;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<tag> first{bottom()}, second{front()};
        face_blend_data d = record(first, second, "5");
        char* own = d.tolerance;
        row.spoil(d);
        const int before = features();
        tag feature = 99;
        int n1 = 5, n2 = 5;
        tag *r1 = nullptr, *r2 = nullptr;
        EXPECT_EQ(KX_MODL_create_face_blend(&d, nullptr, &feature, &n1, &r1, &n2, &r2), row.code);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(n1 + n2, 0);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), 100000, 1e-6);
        KX_free(own);
    }
}

// A curve-driven blend takes as its radius the distance of its curve (a
// line on the bottom face along the bottom front edge) from that edge, not
// the radius text: a curve on the edge itself gives radius 0 and is
// refused as radius data the type cannot use, the model as it was.
TEST_F(FaceBlend, CurveDrivenRadiusIsTheCurvesDistanceFromTheEdge) {
    struct Row {
        double off;  // the line's distance from the edge
        int code;
    };
    for (const Row& row : {Row{0, 671033}, Row{0.5, 0}, Row{3.5, 0}}) {
        SCOPED_TRACE("curve " + std::to_string(row.off) + " off the edge");
        SetUp();
        line_data l{{10, row.off, 0}, {90, row.off, 0}};
        tag curve = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_line(&l, &curve), 0);
        std::vector<tag> first{bottom()}, second{front()};
        face_blend_data d = record(first, second, "5");
        d.radius_type = 2;
        d.curves = &curve;
        d.number_of_curves = 1;
        const int before = features();
        tag feature = 99;
        EXPECT_EQ(create(d, &feature), row.code);
        if (row.code != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_EQ(features(), before);
            EXPECT_NEAR(volume(), 100000, 1e-6);
            continue;
        }
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_NEAR(volume(), 100000 - removed(row.off, 100), 0.01);
    }
}

}  // namespace

namespace {

// A blend whose radius is a constant law: its value is the radius, and
// setting it changes the body at the next update.
TEST_F(FaceBlend, LawRadiiSetTheRadius) {
    kxtest::LawBlendRecord r({bottom()}, {front()}, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, 0, "5"}});
    tag feature = NULL_TAG;
    ASSERT_EQ(r.create(&feature), 0);
    EXPECT_NEAR(volume(), 100000 - removed(5, 100), 0.01);
    double* radii = nullptr;
    int count = 0;
    ASSERT_EQ(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(radii[0], 5);
    KX_free(radii);
    EXPECT_EQ(KX_MODL_ask_face_blend_law_range1_radii(feature, &radii, &count), 671128);
    const double two[2] = {3, 4};
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, two, 2), 671128);
    EXPECT_EQ(KX_MODL_set_face_blend_law_range2_radii(feature, two, 1), 671128);
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(NULL_TAG, two, 1), 875179);
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(body_, two, 1), 875033);
    ASSERT_EQ(KX_MODL_set_face_blend_law_radii(feature, two, 1), 0);
    EXPECT_NEAR(volume(), 100000 - removed(5, 100), 0.01) << "the body changes at the update";
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - removed(3, 100), 0.01);
    ASSERT_EQ(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(radii[0], 3);
    KX_free(radii);
}

// The code a caller gets means what its text says: 670403 is the blend
// tolerance the face blends refuse (never a body the kernel finds invalid),
// a blend the kernel builds invalid is 670405, an invalid body of any other
// operation 670414.
TEST_F(FaceBlend, EachCodeReadsAsWhatHappened) {
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {670403, "The tolerance is no value of at least 0"},
        {670405, "The blend or chamfer cannot be built on these edges"},
        {670414, "The operation would give an invalid body"},
    };
    for (const auto& row : rows) {
        char text[KX_MESSAGE_BUFSIZE] = {};
        EXPECT_EQ(KX_get_fail_message(row.code, text), 0) << row.code;
        EXPECT_STREQ(text, row.text);
    }
}

}  // namespace

namespace {

// The radius of a law at t: linear a + (b - a) t, cubic a + (b - a)(3t^2 -
// 2t^3).
double law_radius(int method, double a, double b, double t) {
    return method == 1 ? a + (b - a) * t : a + (b - a) * t * t * (3 - 2 * t);
}

// The volume such a blend takes off the block's 100 long edge between two
// perpendicular faces: (1 - pi/4) times the integral of r^2 along it;
// linear l (a^2 + ab + b^2) / 3, cubic l (a^2 + a (b - a) + 13/35 (b - a)^2).
double removed_by_law(int method, double a, double b, double l) {
    const double d = b - a;
    const double integral = method == 1 ? (a * a + a * b + b * b) / 3 : a * a + a * d + 13.0 / 35 * d * d;
    return (1 - kPi / 4) * l * integral;
}

class FaceBlendLaw : public FaceBlend {
protected:
    // The largest distance of the law's contact points from the body's
    // edges at stations along the blend: the ball rolls between the bottom
    // (z = 0) and the front (y = 0), so at x it touches the bottom at
    // (x, r(x), 0) and the front at (x, 0, r(x)).
    double contact_miss(int method, double a, double b) const { return contact_miss(entity(), method, a, b); }
    // The same on the edges of another body (a sheet of blend faces).
    static double contact_miss(int body, int method, double a, double b) {
        return contact_miss(body, [&](double t) { return law_radius(method, a, b, t); });
    }
    // The same for any radius r(t), t from 0 at x = 0 to 1 at x = 100.
    template <class Radius>
    static double contact_miss(int body, Radius&& radius) {
        double worst = 0;
        for (int j = 0; j <= 10; ++j) {
            const double t = (j + 0.5) / 11;
            const double r = radius(t);
            for (const auto& p : {std::array<double, 3>{100 * t, r, 0}, std::array<double, 3>{100 * t, 0, r}}) {
                double best = 1e9;
                for (int e : host::kernel::edges_of(body)) {
                    double u = 0, d = 0;
                    ZQ_EDGE_ask_closest_parameter(e, p.data(), &u, &d);
                    best = std::min(best, d);
                }
                worst = std::max(worst, best);
            }
        }
        return worst;
    }
};

// The radius follows the law along the edge, from its end at x = 0 to the
// one at x = 100: the contact lines lie where the law puts them, the
// volume taken off is the law's integral, and the update builds the same.
TEST_F(FaceBlendLaw, RadiusFollowsTheLaw) {
    struct Row {
        int method;
        const char *a, *b;
        double va, vb;
    };
    for (const Row& row :
         {Row{1, "2.5", "6.0", 2.5, 6.0}, Row{2, "2.5", "6.0", 2.5, 6.0}, Row{2, "7.25", "3.5", 7.25, 3.5}}) {
        SCOPED_TRACE(std::string(row.method == 1 ? "linear " : "cubic ") + row.a + " to " + row.b);
        SetUp();
        std::vector<tag> first{bottom()}, second{front()};
        kxtest::LawBlendRecord r(first, second, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, row.method, row.a, row.b}});
        tag feature = NULL_TAG;
        ASSERT_EQ(r.create(&feature), 0);
        const double expected = 100000 - removed_by_law(row.method, row.va, row.vb, 100);
        EXPECT_NEAR(volume(), expected, 0.5);
        // A constant radius of either end or their mean would be far off.
        EXPECT_GT(std::abs(volume() - (100000 - removed((row.va + row.vb) / 2, 100))), 5.0);
        EXPECT_LT(contact_miss(row.method, row.va, row.vb), 1e-4);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), expected, 0.5);
        double* radii = nullptr;
        int count = 0;
        ASSERT_EQ(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count), 0);
        ASSERT_EQ(count, 2);
        EXPECT_DOUBLE_EQ(radii[0], row.va);
        EXPECT_DOUBLE_EQ(radii[1], row.vb);
        KX_free(radii);
    }
}

// Made as faces (under a help point that keeps its one face), the blend
// follows the law just the same: the sheet's edges run where the law puts
// the contact lines, and the solid is as it was.
TEST_F(FaceBlendLaw, AsFacesFollowsTheLaw) {
    std::vector<tag> first{bottom()}, second{front()};
    kxtest::LawBlendRecord law(first, second, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, 2, "2.5", "6.0"}});
    face_blend_data& d = law.d;
    d.trim_option = 2;
    face_blend_limits limits{};
    limits.active_3 = 1;
    limits.values_3[0] = 50;
    tag feature = 99;
    int n1 = 0, n2 = 0;
    tag *r1 = nullptr, *r2 = nullptr;
    ASSERT_EQ(KX_MODL_create_face_blend(&d, &limits, &feature, &n1, &r1, &n2, &r2), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_NEAR(volume(), 100000, 1e-6);
    ASSERT_EQ(n1, 1);
    EXPECT_LT(contact_miss(host::kernel::entity_of(ES_solid_ask_body(r1[0])), 2, 2.5, 6.0), 1e-4);
    KX_free(r1);
    KX_free(r2);
}

// New law values give the blend its new radius at the next update, and
// survive the query.
TEST_F(FaceBlendLaw, SetValuesMoveTheRadius) {
    std::vector<tag> first{bottom()}, second{front()};
    kxtest::LawBlendRecord r(first, second, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, 1, "2.5", "6.0"}});
    tag feature = NULL_TAG;
    ASSERT_EQ(r.create(&feature), 0);
    const double made = volume();
    const double one[1] = {3};
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, one, 1), 671128);
    const double negative[2] = {4.5, -1.5};
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, negative, 2), 671128);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), made, 1e-6) << "a refused edit changes nothing";
    const double two[2] = {4.5, 1.5};
    ASSERT_EQ(KX_MODL_set_face_blend_law_radii(feature, two, 2), 0);
    EXPECT_NEAR(volume(), made, 1e-6) << "the body changes at the update";
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - removed_by_law(1, 4.5, 1.5, 100), 0.5);
    EXPECT_LT(contact_miss(1, 4.5, 1.5), 1e-4);
}

// Laws the blend cannot follow are refused with 671033, the model as it
// was: a radius not above 0 somewhere along the edge.
TEST_F(FaceBlendLaw, LawsItCannotFollow) {
    struct Row {
        const char* what;
        int method;
        const char *a, *b;
    };
    for (const Row& row : {Row{"linear through 0", 1, "2", "-1"}, Row{"cubic ending at 0", 2, "3", "0"},
                           Row{"by two expressions through 0", 5, "1", "-2"}}) {
        SCOPED_TRACE(row.what);
        std::vector<tag> first{bottom()}, second{front()};
        kxtest::LawBlendRecord r(first, second, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, row.method, row.a, row.b}});
        const int before = features();
        tag feature = 99;
        EXPECT_EQ(r.create(&feature), 671033);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
}

}  // namespace

namespace {

using kxtest::BlendLaw;
using kxtest::LawBlendRecord;

// A law through values at points along a spine (x = 0, 40 and 100 on a
// line beside the edge, so the values stand at 0, 0.4 and 1 of the
// blend): linear joins them straight, cubic is the natural cubic spline
// through them (second derivative 0 at both ends, M = 3 ((4 - 6) / 0.6 -
// (6 - 3) / 0.4) / 1 = -32.5 at 0.4), as the law service evaluates it for
// every feature. The radius at stations along the edge is the law's, the
// volume taken off its integral of r^2, and the update builds the same.
TEST_F(FaceBlendLaw, LawThroughPointsAlongTheSpine) {
    const double at[3] = {0, 0.4, 1}, value[3] = {3, 6, 4};
    const double moment = 3 * ((value[2] - value[1]) / (at[2] - at[1]) - (value[1] - value[0]) / (at[1] - at[0])) /
                          (at[2] - at[0]);
    const auto piecewise = [&](bool cubic, double t) {
        const int i = t < at[1] ? 0 : 1;
        const double h = at[i + 1] - at[i];
        const double b = (t - at[i]) / h, a = 1 - b;
        const double line = a * value[i] + b * value[i + 1];
        if (!cubic) return line;
        const double m_i = i == 0 ? 0 : moment, m_next = i == 0 ? moment : 0;
        return line + ((a * a * a - a) * m_i + (b * b * b - b) * m_next) * h * h / 6;
    };
    // 100 times the integral of r^2 over t: per linear piece of length l
    // from a to b l (a^2 + ab + b^2) / 3; the spline's by the midpoint rule.
    const auto integral = [&](bool cubic) {
        double sum = 0;
        if (cubic) {
            constexpr int n = 20000;
            for (int k = 0; k < n; ++k) sum += std::pow(piecewise(true, (k + 0.5) / n), 2) * 100.0 / n;
            return sum;
        }
        for (int i = 0; i < 2; ++i) {
            const double a = value[i], b = value[i + 1], l = 100 * (at[i + 1] - at[i]);
            sum += l * (a * a + a * b + b * b) / 3;
        }
        return sum;
    };
    // The spline is not the cubic of each piece: its integral differs by
    // far more than the volume's margin.
    EXPECT_NEAR(integral(true), 2755.805, 0.01);
    for (const bool cubic : {false, true}) {
        SCOPED_TRACE(cubic ? "cubic" : "linear");
        SetUp();
        line_data spine_line{{0, -5, -5}, {100, -5, -5}};
        tag spine = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_line(&spine_line, &spine), 0);
        law_point points[3] = {};
        for (int i = 0; i < 3; ++i) {
            points[i].position[0] = 100 * at[i];
            std::snprintf(points[i].value, sizeof points[i].value, "%g", value[i]);
        }
        spine_law law{};
        KX_MODL_create_string_list(1, 1, &law.spine);
        law.spine.per_string[0] = 1;
        law.spine.dir[0] = 1;
        law.spine.objects[0] = spine;
        law.law.method = cubic ? 4 : 3;
        law.law.u.spine_points.count = 3;
        law.law.u.spine_points.points = points;
        LawBlendRecord r({bottom()}, {front()}, 1, {});
        r.parms[0].method = 1;
        r.parms[0].u.law = &law;
        r.of[0] = &r.parms[0];
        r.d.laws = r.of;
        tag feature = NULL_TAG;
        ASSERT_EQ(r.create(&feature), 0);
        KX_MODL_free_string_list(&law.spine);
        // The kernel's law runs smoothly through the kink of the linear
        // law at 0.4: there the blend rounds it, and the volume taken off
        // is 1% short of the law's (the contact lines keep within 0.005 of
        // it at every station; the cubic law's within 1e-4).
        const double expected = 100000 - (1 - kPi / 4) * integral(cubic);
        const double volume_within = cubic ? 0.5 : 5;
        EXPECT_NEAR(volume(), expected, volume_within);
        EXPECT_LT(contact_miss(entity(), [&](double t) { return piecewise(cubic, t); }), cubic ? 1e-4 : 5e-3);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), expected, volume_within);
        // The values move the radius at the next update; two values for
        // three points are refused.
        double* radii = nullptr;
        int count = 0;
        ASSERT_EQ(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count), 0);
        ASSERT_EQ(count, 3);
        EXPECT_DOUBLE_EQ(radii[1], 6);
        KX_free(radii);
        const double two[2] = {2, 2};
        EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, two, 2), 671128);
        const double even[3] = {3.5, 3.5, 3.5};
        ASSERT_EQ(KX_MODL_set_face_blend_law_radii(feature, even, 3), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), 100000 - removed(3.5, 100), 0.5);
    }
}

// A law by two expressions runs linearly from the value of the first to
// that of the second; the law's radii are the expressions' values, and
// setting them edits the expressions.
TEST_F(FaceBlendLaw, LawByTwoExpressions) {
    ASSERT_EQ(KX_MODL_create_exp("fb_start=2.5"), 0);
    ASSERT_EQ(KX_MODL_create_exp("fb_end=6"), 0);
    LawBlendRecord r({bottom()}, {front()}, 1, {BlendLaw{BlendLaw::law, 5, "fb_start", "fb_end"}});
    tag feature = NULL_TAG;
    ASSERT_EQ(r.create(&feature), 0);
    EXPECT_NEAR(volume(), 100000 - removed_by_law(1, 2.5, 6, 100), 0.5);
    EXPECT_LT(contact_miss(1, 2.5, 6), 1e-4);
    double* radii = nullptr;
    int count = 0;
    ASSERT_EQ(KX_MODL_ask_face_blend_law_radii(feature, &radii, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(radii[0], 2.5);
    EXPECT_DOUBLE_EQ(radii[1], 6);
    KX_free(radii);
    const double ends[2] = {5.5, 3};
    ASSERT_EQ(KX_MODL_set_face_blend_law_radii(feature, ends, 2), 0);
    double value = 0;
    ASSERT_EQ(KX_MODL_eval_exp("fb_end", &value), 0);
    EXPECT_DOUBLE_EQ(value, 3);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - removed_by_law(1, 5.5, 3, 100), 0.5);
    EXPECT_LT(contact_miss(1, 5.5, 3), 1e-4);
}

// A law curve means for the blend what it means to the law service: at t
// its height over its base line drawn through its start (along its chord
// without a base object, along the base axis with one), so it is 0 at the
// start whatever its shape. A blend cannot start at radius 0: the law is
// refused as a radius (671033), the model as it was, while the law
// service evaluates the same parameter to those heights.
TEST_F(FaceBlendLaw, LawCurveStartsAtHeightZeroAndIsNoRadius) {
    struct Row {
        const char* what;
        double y0, y1;  // the law line from (0, y0, 0) to (100, y1, 0)
        bool base;      // a datum axis along x through (0, 1, 0)
        int sense;
        double end;  // the height at t = 1
    };
    for (const Row& row : {Row{"over its chord", 2.5, 6, false, 0, 0}, Row{"over a base axis", 3.5, 7, true, 1, 3.5},
                           Row{"over a base axis read backwards", 3.5, 7, true, -1, 3.5}}) {
        SCOPED_TRACE(row.what);
        SetUp();
        line_data l{{0, row.y0, 0}, {100, row.y1, 0}};
        tag curve = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_line(&l, &curve), 0);
        unsigned int base = 0;
        if (row.base) {
            const double at[3] = {0, 1, 0}, along[3] = {1, 0, 0};
            ASSERT_EQ(DATUM_create_fixed_axis(host::parts::work_part(), at, along, &base), 0);
        }
        LawBlendRecord r({bottom()}, {front()}, 1, {BlendLaw{BlendLaw::law, 6}});
        KX_MODL_create_string_list(1, 1, &r.laws[0].u.curve.law_curve);
        r.laws[0].u.curve.law_curve.per_string[0] = 1;
        r.laws[0].u.curve.law_curve.dir[0] = 1;
        r.laws[0].u.curve.law_curve.objects[0] = curve;
        r.laws[0].u.curve.base_direction = base;
        r.laws[0].u.curve.base_sense = row.sense;
        for (const auto& [t, height] : {std::pair{0.0, 0.0}, std::pair{0.6, 0.6 * row.end}, std::pair{1.0, row.end}}) {
            double value = -1;
            ASSERT_EQ(KX_MODL_evaluate_parm(&r.parms[0], t, &value), 0);
            EXPECT_NEAR(value, height, 1e-6) << t;
        }
        const int before = features();
        tag feature = 99;
        EXPECT_EQ(r.create(&feature), 671033);
        KX_MODL_free_string_list(&r.laws[0].u.curve.law_curve);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
}

}  // namespace

namespace {

using kxtest::BlendLaw;
using kxtest::LawBlendRecord;

// The new laws refused, the model as it was: a radius not above 0
// between the points, a law curve whose base is a curve (no datum axis or
// plane), one that comes to the base line; 671033 each. (Two points at one
// place of the spine are no refusal: the later one holds there.)
TEST_F(FaceBlendLaw, NewLawsItCannotFollow) {
    line_data spine_line{{0, -5, -5}, {100, -5, -5}}, law_line{{0, 3, 0}, {100, 1, 0}};
    tag spine = NULL_TAG, line = NULL_TAG, bent = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&spine_line, &spine), 0);
    ASSERT_EQ(KX_CURVE_create_line(&law_line, &line), 0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(host::parts::work_part(), identity, 3, &matrix);
    arc_data arc{};
    arc.matrix_tag = matrix;
    arc.start_angle = 0;
    arc.end_angle = kPi / 2;
    arc.arc_center[0] = 50;
    arc.radius = 10;
    ASSERT_EQ(KX_CURVE_create_arc(&arc, &bent), 0);
    struct Row {
        const char* what;
        bool by_points;
        double x[2];
        const char* value[2];
        tag base;
    };
    const Row rows[] = {
        {"a value not above 0", true, {10, 90}, {"2", "-0.5"}, NULL_TAG},
        {"a base that is not straight", false, {}, {}, bent},
        {"a law curve that meets its base line", false, {}, {}, line},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        law_point points[2] = {};
        for (int i = 0; i < 2; ++i) {
            points[i].position[0] = row.x[i];
            if (row.value[i]) std::strcpy(points[i].value, row.value[i]);
        }
        tag spine_objects[1] = {spine}, curve_objects[1] = {line};
        int per_string[1] = {1}, dir[1] = {1};
        spine_law along{};
        along.spine = {1, per_string, dir, spine_objects};
        along.law.method = 3;
        along.law.u.spine_points.count = 2;
        along.law.u.spine_points.points = points;
        LawBlendRecord r({bottom()}, {front()}, 1, {BlendLaw{BlendLaw::law, 6}});
        if (row.by_points) {
            r.parms[0].method = 1;
            r.parms[0].u.law = &along;
        } else {
            r.laws[0].u.curve.law_curve = {1, per_string, dir, curve_objects};
            r.laws[0].u.curve.base_direction = row.base;
            r.laws[0].u.curve.base_sense = 1;
        }
        const int before = features();
        tag feature = 99;
        EXPECT_EQ(r.create(&feature), 671033);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
}

// Two points at one place of the spine: the later value holds there, as
// the law service evaluates it; one place left gives a constant radius.
TEST_F(FaceBlendLaw, TwoPointsAtOnePlaceLeaveTheLater) {
    line_data spine_line{{0, -5, -5}, {100, -5, -5}};
    tag spine = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&spine_line, &spine), 0);
    law_point points[2] = {{{30, 0, 0}, "2"}, {{30, 0, 0}, "3.5"}};
    tag spine_objects[1] = {spine};
    int per_string[1] = {1}, dir[1] = {1};
    spine_law along{};
    along.spine = {1, per_string, dir, spine_objects};
    along.law.method = 3;
    along.law.u.spine_points.count = 2;
    along.law.u.spine_points.points = points;
    LawBlendRecord r({bottom()}, {front()}, 1, {});
    r.parms[0].method = 1;
    r.parms[0].u.law = &along;
    r.of[0] = &r.parms[0];
    r.d.laws = r.of;
    tag feature = NULL_TAG;
    ASSERT_EQ(r.create(&feature), 0);
    EXPECT_NEAR(volume(), 100000 - removed(3.5, 100), 0.5);
    EXPECT_LT(contact_miss(entity(), [](double) { return 3.5; }), 1e-4);
}

// A law by two expressions takes exactly two values; a law through three
// points three. The blend is as it was.
TEST_F(FaceBlendLaw, NewLawsTakeTheirCountOfValues) {
    ASSERT_EQ(KX_MODL_create_exp("fb_low=2"), 0);
    LawBlendRecord r({bottom()}, {front()}, 1, {BlendLaw{BlendLaw::law, 5, "fb_low", "4"}});
    tag feature = NULL_TAG;
    ASSERT_EQ(r.create(&feature), 0);
    const double made = volume();
    const double three[3] = {2, 3, 4};
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, three, 3), 671128);
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, three, 1), 671128);
    const double through_zero[2] = {2, -1};
    EXPECT_EQ(KX_MODL_set_face_blend_law_radii(feature, through_zero, 2), 671128);
    double value = 0;
    ASSERT_EQ(KX_MODL_eval_exp("fb_low", &value), 0);
    EXPECT_DOUBLE_EQ(value, 2);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), made, 1e-6);
    EXPECT_NEAR(made, 100000 - removed_by_law(1, 2, 4, 100), 0.5);
}

}  // namespace
