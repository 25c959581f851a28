// Isocline subdivisions: the cap a sphere is divided into has the area of
// its closed form, an edit of the angle moves it at the update, and the
// records go to and from the host as the caller gave them.
#include "tests/libkxapi/subdiv/subdiv_fixture.h"

#include <string>

#include "host/apps/modeling/subdiv/subdiv.h"
#include "host/base/services/memory.h"
#include "host/model/smart/smart.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The area of the cap of a sphere of radius r where the normal lies within
// `degrees` of the axis: 2 pi r^2 (1 - cos a).
double cap(double r, double degrees) { return 2 * kPi * r * r * (1 - std::cos(degrees * kPi / 180)); }

class Subdiv : public SubdivTest {
protected:
    // A sphere of radius 10 divided at `angle` from z.
    tag divide(const char* angle, tag second = NULL_TAG) {
        body_ = sphere(0, 10);
        subdiv_isocline_parms p{};
        p.body = body_;
        p.direction = direction(0, 0, 1);
        p.angle = const_cast<char*>(angle);
        p.second_direction = second;
        subdiv_parms holder{&p};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_SUBDIV_create(KX_SUBDIV_TYPE_ISOCLINE, &holder, &f), 0);
        return f;
    }
    // The face of the sphere around its top.
    tag top_face() const {
        for (tag f : faces_of(body_)) {
            double box[6] = {};
            PX_face_ask_box(f, box);
            if (std::abs(box[5] - 10) < 1e-6 && box[2] > 0) return f;
        }
        return NULL_TAG;
    }
    tag body_ = NULL_TAG;
    // The direction object the feature keeps as its own.
    static tag own_direction(tag feature) {
        subdiv_parms got{nullptr};
        int type = 0;
        if (KX_SUBDIV_ask_parms(feature, &type, &got) != 0) return NULL_TAG;
        const tag own = static_cast<subdiv_isocline_parms*>(got.parms)->direction;
        KX_SUBDIV_free(type, &got);
        return own;
    }
};

TEST_F(Subdiv, ASphereIsDividedWhereItsNormalMakesTheAngleWithTheDirection) {
    const tag f = divide("45");
    ASSERT_NE(f, NULL_TAG);
    ASSERT_EQ(faces_of(body_).size(), 2u);
    const tag top = top_face();
    ASSERT_NE(top, NULL_TAG);
    // The cap whose normals lie within 45 degrees of z: 184.03, and the rest.
    EXPECT_NEAR(area_of(top), cap(10, 45), 0.05);
    EXPECT_NEAR(area_of(top), 184.03, 0.05);
    double total = 0;
    for (tag face : faces_of(body_)) total += area_of(face);
    EXPECT_NEAR(total, 4 * kPi * 100, 0.05);
    int type = 0;
    EXPECT_EQ(KX_SUBDIV_ask_type(f, &type), 0);
    EXPECT_EQ(type, 1);
}

TEST_F(Subdiv, AnEditOfTheAngleMovesTheDivisionAtTheUpdate) {
    const tag f = divide("45");
    char angle[] = "60";
    subdiv_isocline_parms p{};
    p.angle = angle;
    subdiv_parms holder{&p};
    ASSERT_EQ(KX_SUBDIV_edit(KX_SUBDIV_TYPE_ISOCLINE, &holder, f), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(top_face()), cap(10, 60), 0.05);
    EXPECT_NEAR(area_of(top_face()), 314.16, 0.05);
}

// The division follows its direction object: the object turned to
// (-0.6, 0, -0.8) by its owner, the update cuts the cap about it (it takes
// in the south pole and rises to 45 degrees above the direction's
// elevation), with no edit of the feature.
TEST_F(Subdiv, TheDivisionFollowsItsDirectionObjectAtTheUpdate) {
    const tag f = divide("45");
    const tag own = own_direction(f);
    const double turned[3] = {-0.6, 0, -0.8};
    DIRR_set_direction(own, turned);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto faces = faces_of(body_);
    ASSERT_EQ(faces.size(), 2u);
    const tag small = area_of(faces[0]) < area_of(faces[1]) ? faces[0] : faces[1];
    EXPECT_NEAR(area_of(small), cap(10, 45), 1e-6 * cap(10, 45));
    double box[6] = {};
    PX_face_ask_box(small, box);
    EXPECT_NEAR(box[2], -10, 1e-6);
    EXPECT_NEAR(box[5], 10 * std::sin(std::asin(-0.8) + kPi / 4), 1e-6);
    // Unchanged since: the next update leaves the body as it is.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(sorted(faces_of(body_)), sorted(faces));
}

TEST_F(Subdiv, ASecondDirectionDividesAgain) {
    // Along z and along -z at 50 degrees: a cap at each pole and a band.
    const tag f = divide("50", direction(0, 0, -1));
    ASSERT_NE(f, NULL_TAG);
    std::vector<double> areas;
    for (tag face : faces_of(body_)) areas.push_back(area_of(face));
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0], cap(10, 50), 0.05);
    EXPECT_NEAR(areas[1], cap(10, 50), 0.05);
    EXPECT_NEAR(areas[2], 4 * kPi * 100 - 2 * cap(10, 50), 0.05);
}

// A cut that crosses the seam of a closed surface leaves one face on each
// side of it, of the closed form's area to 1e-6. Four directions a quarter
// turn apart: wherever the surface's seam lies, one of the cuts crosses it.
TEST_F(Subdiv, ACutAcrossTheSeamLeavesOneFaceOfTheClosedFormsArea) {
    struct Case {
        bool sphere;
        double d[3];
    };
    const Case cases[] = {
        {true, {0.8, 0, 0.6}},  {true, {0, 0.8, 0.6}},  {true, {-0.8, 0, 0.6}},  {true, {0, -0.8, 0.6}},
        {false, {1, 0, 0}},     {false, {0, 1, 0}},     {false, {-1, 0, 0}},     {false, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sphere ? "sphere" : "cylinder") << " about " << c.d[0] << ", "
                                        << c.d[1] << ", " << c.d[2]);
        tag f = NULL_TAG;
        double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        if (c.sphere)
            ASSERT_EQ(KX_MODL_create_sphere1(0, origin, "20", &f), 0);  // radius 10
        else
            ASSERT_EQ(KX_MODL_create_cyl1(0, origin, "30", "16", axis, &f), 0);  // radius 8, height 30
        body_ = body_of(f);
        const char* angle = c.sphere ? "35" : "50";
        subdiv_isocline_parms p{};
        p.body = body_;
        p.direction = direction(c.d[0], c.d[1], c.d[2]);
        p.angle = const_cast<char*>(angle);
        subdiv_parms holder{&p};
        tag made = NULL_TAG;
        ASSERT_EQ(KX_SUBDIV_create(KX_SUBDIV_TYPE_ISOCLINE, &holder, &made), 0);
        std::vector<double> areas;
        for (tag face : faces_of(body_)) areas.push_back(area_of(face));
        std::sort(areas.begin(), areas.end());
        if (c.sphere) {
            // The cap 2 pi R^2 (1 - cos 35) and the rest of the sphere.
            ASSERT_EQ(areas.size(), 2u);
            EXPECT_NEAR(areas[0], cap(10, 35), 1e-6 * cap(10, 35));
            EXPECT_NEAR(areas[1], 4 * kPi * 100 - cap(10, 35), 1e-6 * 4 * kPi * 100);
        } else {
            // The two ends (pi 64), the strip 2 a R H (a = 50 degrees) and
            // the rest of the side.
            const double strip = 2 * (50 * kPi / 180) * 8 * 30;
            ASSERT_EQ(areas.size(), 4u);
            EXPECT_NEAR(areas[0], kPi * 64, 1e-6 * kPi * 64);
            EXPECT_NEAR(areas[2], strip, 1e-6 * strip);
            EXPECT_NEAR(areas[3], 2 * kPi * 8 * 30 - strip, 1e-6 * strip);
        }
    }
}

// A cone's normal is constant along each ruling: the cut is the two
// rulings at the azimuths +-u where cos u = (cos t - s sin h cos b) /
// (cos h sin b), h the half angle, b the direction's angle off the axis, t
// the isocline angle and s +1 where the cone narrows along the axis (its
// normal leans along it), -1 where it widens. The strip |u| < u within the
// angle has the area u (R1 + R2) L of the side pi (R1 + R2) L (slant L):
// to 1e-6, which no grid traces. Each case's azimuth of the direction lies
// off the axes, so a cut may cross the seam wherever it lies.
TEST_F(Subdiv, AConeIsCutAlongTheRulingsOfTheAngleByClosedForm) {
    struct Case {
        const char* diameters[2];  // base, top; height 8, so the slant is 10
        double b, azimuth, t;      // degrees
    };
    const Case cases[] = {
        {{"20", "8"}, 53.130102354, 30, 50},   // sin h 0.6: cos u 0.4419
        {{"20", "8"}, 73.739795292, 200, 70},  // cos b 0.28: cos u 0.2266
        {{"8", "20"}, 73.739795292, 115, 70},  // widening: cos u 0.6641
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diameters[0] << " to " << c.diameters[1] << " at " << c.t);
        double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        tag f = NULL_TAG;
        const char* diameters[2] = {c.diameters[0], c.diameters[1]};
        ASSERT_EQ(KX_MODL_create_cone1(0, origin, diameters, "8", axis, &f), 0);
        body_ = body_of(f);
        const double r1 = std::stod(c.diameters[0]) / 2, r2 = std::stod(c.diameters[1]) / 2;
        const double h = std::atan(std::abs(r1 - r2) / 8), s = r1 > r2 ? 1 : -1, rad = kPi / 180;
        const double b = c.b * rad, az = c.azimuth * rad, t = c.t * rad;
        const double u = std::acos((std::cos(t) - s * std::sin(h) * std::cos(b)) / (std::cos(h) * std::sin(b)));
        subdiv_isocline_parms p{};
        p.body = body_;
        p.direction = direction(std::sin(b) * std::cos(az), std::sin(b) * std::sin(az), std::cos(b));
        const std::string angle = std::to_string(c.t);
        p.angle = const_cast<char*>(angle.c_str());
        subdiv_parms holder{&p};
        tag made = NULL_TAG;
        ASSERT_EQ(KX_SUBDIV_create(KX_SUBDIV_TYPE_ISOCLINE, &holder, &made), 0);
        std::vector<double> areas;
        for (tag face : faces_of(body_)) areas.push_back(area_of(face));
        const double side = kPi * (r1 + r2) * 10, strip = u * (r1 + r2) * 10;
        std::vector<double> expected{kPi * r1 * r1, kPi * r2 * r2, strip, side - strip};
        std::sort(areas.begin(), areas.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(areas.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(areas[i], expected[i], 1e-6 * expected[i]) << i;
    }
}

// A torus about its axis is cut along its circles of latitude: the blend of
// radius 3 round the top of a cylinder of radius 10 (a torus of radii 7
// and 3) about z at 35 degrees leaves the ring nearer the top, of area
// 2 pi r (R t + r (1 - cos t)) = 2 pi 3 (7 t + 3 (1 - cos t)), to 1e-6.
TEST_F(Subdiv, ATorusAboutItsAxisIsCutAlongACircleByClosedForm) {
    double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_cyl1(0, origin, "12", "20", axis, &f), 0);
    body_ = body_of(f);
    const tag top = face_at(body_, 12, 12);
    ASSERT_NE(top, NULL_TAG);
    tag_list* edges = nullptr;
    ASSERT_EQ(KX_MODL_ask_face_edges(top, &edges), 0);
    tag blend = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_blend("3", edges, 0, 0, 0, 0.01, &blend), 0);
    KX_MODL_delete_list(&edges);
    ASSERT_EQ(faces_of(body_).size(), 4u);
    subdiv_isocline_parms p{};
    p.body = body_;
    p.direction = direction(0, 0, 1);
    p.angle = const_cast<char*>("35");
    subdiv_parms holder{&p};
    tag made = NULL_TAG;
    ASSERT_EQ(KX_SUBDIV_create(KX_SUBDIV_TYPE_ISOCLINE, &holder, &made), 0);
    ASSERT_EQ(faces_of(body_).size(), 5u);
    const double t = 35 * kPi / 180;
    const double z = 9 + 3 * std::sin(kPi / 2 - t);  // the circle's height
    const tag ring = face_at(body_, z, 12);
    ASSERT_NE(ring, NULL_TAG);
    const double ring_area = 2 * kPi * 3 * (7 * t + 3 * (1 - std::cos(t)));
    EXPECT_NEAR(area_of(ring), ring_area, 1e-6 * ring_area);
    const tag lower = face_at(body_, 9, z);
    ASSERT_NE(lower, NULL_TAG);
    const double whole = 2 * kPi * 3 * (7 * kPi / 2 + 3);
    EXPECT_NEAR(area_of(lower), whole - ring_area, 1e-6 * whole);
}

TEST_F(Subdiv, TheParametersAskedBackAreThoseGivenAndAreFreed) {
    body_ = sphere(0, 10);
    const tag face = faces_of(body_).at(0);
    tag faces[1] = {face};
    const tag dir = direction(0, 0.6, 0.8);
    subdiv_isocline_parms p{body_, faces, 1, dir, const_cast<char*>("35"), NULL_TAG};
    subdiv_parms holder{&p};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_SUBDIV_create(1, &holder, &f), 0);
    int type = 0;
    subdiv_parms got{nullptr};
    ASSERT_EQ(KX_SUBDIV_ask_parms(f, &type, &got), 0);
    ASSERT_EQ(type, 1);
    const auto* r = static_cast<const subdiv_isocline_parms*>(got.parms);
    EXPECT_EQ(r->body, body_);
    ASSERT_EQ(r->num_faces, 1);
    EXPECT_EQ(r->faces[0], face);
    EXPECT_EQ(r->direction, dir);
    EXPECT_EQ(r->second_direction, NULL_TAG);
    EXPECT_STREQ(r->angle, "35");
    EXPECT_EQ(KX_SUBDIV_free(type, &got), 0);
    EXPECT_EQ(got.parms, nullptr);
    EXPECT_EQ(KX_SUBDIV_free(1, nullptr), 0);
}

TEST_F(Subdiv, TheEditHandsTheCallersDirectionToTheFeaturesObjectAndClearsIt) {
    const tag f = divide("45");
    const tag own = own_direction(f);

    // Its own object: untouched, the caller's field still cleared.
    subdiv_isocline_parms p{};
    p.direction = own;
    subdiv_parms holder{&p};
    ASSERT_EQ(KX_SUBDIV_edit(1, &holder, f), 0);
    EXPECT_EQ(p.direction, NULL_TAG);

    // Another object: the feature's object takes its parameters (-x now),
    // the caller's field is cleared, and the update divides about -x.
    p.direction = direction(-1, 0, 0);
    ASSERT_EQ(KX_SUBDIV_edit(1, &holder, f), 0);
    EXPECT_EQ(p.direction, NULL_TAG);
    double v[3] = {};
    DIRR_ask_direction(own, v);
    EXPECT_NEAR(v[0], -1, 1e-12);
    EXPECT_NEAR(v[2], 0, 1e-12);
    ASSERT_EQ(KX_MODL_update(), 0);
    tag cap_face = NULL_TAG;
    for (tag face : faces_of(body_)) {
        double box[6] = {};
        PX_face_ask_box(face, box);
        if (box[3] < 0 && std::abs(box[0] + 10) < 1e-6) cap_face = face;
    }
    ASSERT_NE(cap_face, NULL_TAG);
    // Across the parameter lines too the cut is the exact circle: the cap
    // to 1e-6 of its area.
    EXPECT_NEAR(area_of(cap_face), cap(10, 45), 1e-6 * cap(10, 45));
}

// Refusals: the code, the feature as it was, the caller's record untouched
// where it is refused before the directions.
TEST_F(Subdiv, BadInputIsRefusedWithTheModelUnchanged) {
    const tag f = divide("45");
    tag face = faces_of(body_).at(0);
    tag faces[1] = {face};
    struct Case {
        const char* what;
        int type;
        tag* faces;
        int num_faces;
        const char* angle;
        int code;
    };
    const Case cases[] = {
        {"faces without a count", 1, faces, 0, nullptr, 1105005},
        {"a count without faces", 1, nullptr, 1, nullptr, 1105005},
        {"an angle that does not evaluate", 1, nullptr, 0, "45 +", 1105005},
        {"an angle naming nothing", 1, nullptr, 0, "no_such_angle", 1105005},
        {"another type", 2, nullptr, 0, "50", 1105004},
        {"an angle the kernel refuses", 1, nullptr, 0, "180", 670533},
    };
    for (const Case& c : cases) {
        subdiv_isocline_parms p{};
        p.faces = c.faces;
        p.num_faces = c.num_faces;
        p.angle = const_cast<char*>(c.angle);
        subdiv_parms holder{&p};
        EXPECT_EQ(KX_SUBDIV_edit(c.type, &holder, f), c.code) << c.what;
        char* text = SUBDIV_ISOCLINE_ask_angle(f);
        EXPECT_STREQ(text, "45") << c.what;
        SM_free(text);
    }
    subdiv_parms empty{nullptr};
    EXPECT_EQ(KX_SUBDIV_edit(1, &empty, f), 1105005);
    EXPECT_EQ(KX_SUBDIV_edit(1, nullptr, f), 1105005);
    // A feature of another family: 1105006 for the edit, 1105004 for the asks.
    const tag block_feature = [&] {
        double corner[3] = {50, 0, 0};
        const char* sizes[3] = {"10", "10", "10"};
        tag b = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &b), 0);
        return b;
    }();
    subdiv_isocline_parms p{};
    subdiv_parms holder{&p};
    EXPECT_EQ(KX_SUBDIV_edit(1, &holder, block_feature), 1105006);
    int type = 7;
    EXPECT_EQ(KX_SUBDIV_ask_type(block_feature, &type), 1105004);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(KX_SUBDIV_ask_type(block_feature, nullptr), 1105004);  // the family before the output
    EXPECT_EQ(KX_SUBDIV_ask_parms(block_feature, &type, &holder), 1105004);
    EXPECT_EQ(holder.parms, &p);
    EXPECT_EQ(faces_of(body_).size(), 2u);
}

TEST_F(Subdiv, TheCreatorRefusesAnUnknownTypeAndAPlaneThatNeverMakesTheAngle) {
    const tag body = sphere(0, 10);
    subdiv_isocline_parms p{body, nullptr, 0, direction(0, 0, 1), const_cast<char*>("45"), NULL_TAG};
    subdiv_parms holder{&p};
    tag f = 5;
    // An unknown type makes nothing and says so.
    EXPECT_EQ(KX_SUBDIV_create(2, &holder, &f), 1105004);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(KX_SUBDIV_create(0, &holder, &f), 1105004);
    EXPECT_EQ(KX_SUBDIV_create(1, nullptr, &f), 1105005);
    // A block's planes never make 45 degrees with z: the kernel's refusal.
    p.body = block(50);
    EXPECT_NE(KX_SUBDIV_create(1, &holder, &f), 0);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(faces_of(p.body).size(), 6u);
}

TEST_F(Subdiv, TheCreatorWantsASessionAndAPart) {
    subdiv_isocline_parms p{};
    subdiv_parms holder{&p};
    tag f = 5;
    ASSERT_EQ(KX_PART_close_all(), 0);
    EXPECT_EQ(KX_SUBDIV_create(1, &holder, &f), 1105012);
    EXPECT_EQ(f, NULL_TAG);
    fresh();
    f = 5;
    EXPECT_EQ(KX_SUBDIV_create(1, &holder, &f), 1105000);
    EXPECT_EQ(f, NULL_TAG);
}

TEST_F(Subdiv, UndoSaveAndReopenKeepTheFeature) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag f = divide("45");
    ASSERT_EQ(KX_OBJ_set_name(body_, "DIVIDED"), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    int type = 0;
    EXPECT_EQ(KX_SUBDIV_ask_type(f, &type), 1105004);
    const tag again = divide("45");
    ASSERT_EQ(KX_OBJ_set_name(body_, "DIVIDED"), 0);
    ASSERT_EQ(KX_OBJ_set_name(again, "ISOCLINE"), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    ASSERT_NE(open(path("regions.prt")), NULL_TAG);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_OBJ_cycle_by_name("ISOCLINE", &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    ASSERT_EQ(KX_SUBDIV_ask_type(feature, &type), 0);
    EXPECT_EQ(type, 1);
    subdiv_parms got{nullptr};
    ASSERT_EQ(KX_SUBDIV_ask_parms(feature, &type, &got), 0);
    const auto* r = static_cast<const subdiv_isocline_parms*>(got.parms);
    EXPECT_STREQ(r->angle, "45");
    ASSERT_NE(r->direction, NULL_TAG);
    body_ = r->body;
    KX_SUBDIV_free(type, &got);
    // The feature read back still edits and updates.
    char angle[] = "60";
    subdiv_isocline_parms p{};
    p.angle = angle;
    subdiv_parms holder{&p};
    ASSERT_EQ(KX_SUBDIV_edit(1, &holder, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(top_face()), cap(10, 60), 0.05);
}

}  // namespace
