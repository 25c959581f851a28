// Every kind of law driving the length of a section surface (a line
// leaving the block's top, type 17) and of a law extension (a 100 line
// extended upward): the sheet the update makes again is the one made, also
// after an edit with the record read back and after saving and reopening.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/secsrf/secsrf.h"
#include "kx_modl_lawext.h"
#include "secsrf_fixture.h"
#include "tests/libkxapi/curve/reopen_fixture.h"

namespace {

// The lengths along the 100 edge, t = x / 100:
//   1 constant 20                                      area 2000
//   2 linear and 3 cubic from 12 to 36                 2400 (the cubic's
//                                                      mean is the line's)
//   4 through 12 at x 0, 40 at x 25, 20 at x 100       2900
//   5 between the expressions 12 and 36                2400
//   6 the natural cubic spline through the same points: with h0 = 1/4,
//     h1 = 3/4 its middle moment is 3 ((20 - 40) / h1 - (40 - 12) / h0)
//     = -416 and the area 100 (29 - (h0^3 + h1^3) (-416) / 24) = 3658.33
//   7 the height of a law curve rising 24 over 100 above a datum axis
//     along x: 24 t, a triangle of 1200
struct KindCase {
    int kind;
    double area;
};
const KindCase kKinds[] = {{1, 2000}, {2, 2400}, {3, 2400}, {4, 2900}, {5, 2400}, {6, 100 * (29 + (1.0 / 64 + 27.0 / 64) * 416 / 24)}, {7, 1200}};

// The points of kinds 4 and 6 along a spine at (y, z).
constexpr double kXs[3] = {0, 25, 100};
constexpr double kValues[3] = {12, 40, 20};

class LawKinds : public SectionSurfaceTest, public ::testing::WithParamInterface<KindCase> {
public:
    void SetUp() override {
        SectionSurfaceTest::SetUp();
        ASSERT_EQ(KX_MODL_create_exp("kind_a=12"), 0);
        ASSERT_EQ(KX_MODL_create_exp("kind_b=36"), 0);
        const double at[3] = {0, -90, 0}, along[3] = {1, 0, 0};
        ASSERT_EQ(DATUM_create_fixed_axis(part, at, along, &axis), 0);
        law_line = line(0, -80, 0, 100, -56, 0);
        parms.reserve(16);
        spine_laws.reserve(16);
        laws.reserve(16);
        points.reserve(16);
    }
    void TearDown() override {
        for (KX_MODL_law_handle l : handles) KX_MODL_free_law(l);
        SectionSurfaceTest::TearDown();
    }
    // A section surface of type 17 on the top along y = 40, its line
    // leaving the top upward (angle 90), its length the law of the kind.
    tag section_surface(int kind) {
        KX_MODL_section_surface r = record(17);
        r.tangent_face1 = top;
        r.control_curves[0] = string_of(line(0, 40, 20, 100, 40, 20));
        r.angle = {1, 90, NULL_TAG, NULL_TAG, 0, 0, nullptr};
        switch (kind) {
            case 1: r.radius = {1, 20, NULL_TAG, NULL_TAG, 0, 0, nullptr}; break;
            case 2:
            case 3: r.radius = {kind, 0, NULL_TAG, NULL_TAG, 12, 36, nullptr}; break;
            default: r.radius = {5, 0, NULL_TAG, NULL_TAG, 0, 0, parm_of_kind(kind)}; break;
        }
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_section_surface(&r, &feature), 0) << kind;
        return feature;
    }
    // A law extension of the line (0, 0, 40) to (100, 0, 40) upward, its
    // length the law of the kind (kinds 4 and 6 on a spine beside it).
    tag extension(int kind) {
        const string_list none{};
        string_list* spine = kind == 4 || kind == 6 ? along_x(-5, 40) : &no_spine;
        KX_MODL_law_handle length = nullptr, angle = nullptr;
        double at[9];
        for (int i = 0; i < 3; ++i) {
            at[3 * i] = kXs[i];
            at[3 * i + 1] = -5;
            at[3 * i + 2] = 40;
        }
        int st = 0;
        switch (kind) {
            case 1: st = KX_MODL_create_law(1, "20", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &length); break;
            case 2:
            case 3: st = KX_MODL_create_law(kind, "12", "36", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &length); break;
            case 4:
            case 6: st = KX_MODL_create_law(kind, "0", "0", *spine, none, 3, at, kValues, NULL_TAG, 0, &length); break;
            case 5:
                st = KX_MODL_create_law(5, "kind_a", "kind_b", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &length);
                break;
            default:
                st = KX_MODL_create_law(7, nullptr, nullptr, none, *string_of(law_line), 0, nullptr, nullptr, axis, 1,
                                        &length);
                break;
        }
        EXPECT_EQ(st, 0) << kind;
        EXPECT_EQ(KX_MODL_create_law(1, "0", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &angle), 0);
        handles.push_back(length);
        handles.push_back(angle);
        double up[3] = {0, 0, 1};
        KX_MODL_law_extension r{};
        r.type = 1;
        r.radius_law = length;
        r.angle_law = angle;
        r.profile = along_x(0, 40);
        EXPECT_EQ(KX_SO_create_dirr_doubles(part, 0, up, &r.direction), 0);
        r.spine = spine;
        r.tolerance = 0.01;
        r.second_tolerance = 0.5;
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_law_extension(&r, &feature), 0) << kind;
        return feature;
    }
    // Read back and edited with what was read, the feature is made again
    // at the update.
    static void edit_as_read(tag feature) {
        if (SECSRF_is_extension(feature)) {
            KX_MODL_law_extension got{};
            ASSERT_EQ(KX_MODL_ask_law_extension(feature, &got), 0);
            EXPECT_EQ(KX_MODL_edit_law_extension(&got, feature), 0);
            KX_MODL_free_law_extension(&got, true);
            return;
        }
        KX_MODL_section_surface got;
        ASSERT_EQ(KX_MODL_ask_section_surface(feature, &got), 0);
        EXPECT_EQ(KX_MODL_edit_section_surface(&got, feature), 0);
        release(got);
    }
    tag axis = NULL_TAG, law_line = NULL_TAG;
    string_list no_spine{};
    std::vector<KX_MODL_law_handle> handles;

private:
    // A string along x (0 to 100) at y, z.
    string_list* along_x(double y, double z) { return string_of(line(0, y, z, 100, y, z)); }
    KX_MODL_parm* parm_of_kind(int kind) {
        KX_MODL_parm& p = parms.emplace_back();
        if (kind == 4 || kind == 6) {
            auto& pts = points.emplace_back();
            for (int i = 0; i < 3; ++i) {
                pts[i] = law_point{{kXs[i], 30, 20}, ""};
                std::snprintf(pts[i].value, sizeof pts[i].value, "%g", kValues[i]);
            }
            spine_law& sl = spine_laws.emplace_back();
            sl.spine = *along_x(30, 20);
            sl.law.method = kind == 4 ? 3 : 4;
            sl.law.u.spine_points.count = 3;
            sl.law.u.spine_points.points = pts.data();
            p.method = 1;
            p.u.law = &sl;
            return &p;
        }
        KX_MODL_law& law = laws.emplace_back();
        if (kind == 5) {
            law.method = 5;
            std::strcpy(law.u.values.start_value, "12");
            std::strcpy(law.u.values.end_value, "36");
        } else {
            law.method = 6;
            law.u.curve.law_curve = *string_of(law_line);
            law.u.curve.base_direction = axis;
            law.u.curve.base_sense = 1;
        }
        p.method = 2;
        p.u.law = &law;
        return &p;
    }
    std::vector<KX_MODL_parm> parms;
    std::vector<spine_law> spine_laws;
    std::vector<KX_MODL_law> laws;
    std::vector<std::array<law_point, 3>> points;
};

// Each kind in a part of its own: a kind whose law comes back wrong is
// named by its own failure.
TEST_P(LawKinds, MakesTheSameSheetAgainAtTheUpdateAndAfterReopening) {
    const KindCase& c = GetParam();
    struct Made {
        int kind;
        const char* what;
        tag feature;
        double area;
    };
    std::vector<Made> made;
    for (bool ext : {false, true}) {
        const tag f = ext ? extension(c.kind) : section_surface(c.kind);
        ASSERT_NE(f, NULL_TAG) << c.kind;
        const double area = area_of(f);
        // The sections stand at 33 stations: between them the sheet runs a
        // little off the law's kinks and curves.
        EXPECT_NEAR(area, c.area, 2e-3 * c.area) << c.kind << (ext ? " extension" : " section surface");
        made.push_back({c.kind, ext ? "extension" : "section surface", f, area});
    }
    // Each made again at the update, and again after an edit with the
    // record read back.
    const auto same_again = [&made](const char* when) {
        for (const Made& m : made) UPDATE_log_object_to_update(m.feature);
        ASSERT_EQ(KX_MODL_update(), 0) << when << ": " << FREC_ask_update_failure_message();
        for (const Made& m : made)
            EXPECT_NEAR(area_of(m.feature), m.area, 1e-6 * m.area) << when << ", kind " << m.kind << " " << m.what;
        for (const Made& m : made) edit_as_read(m.feature);
        ASSERT_EQ(KX_MODL_update(), 0) << when << ", edited: " << FREC_ask_update_failure_message();
        for (const Made& m : made)
            EXPECT_NEAR(area_of(m.feature), m.area, 1e-6 * m.area)
                << when << ", edited, kind " << m.kind << " " << m.what;
    };
    same_again("made");
    // Saved and reopened (the fixture's strings belong to the session that goes).
    for (string_list* s : lists) {
        KX_MODL_free_string_list(s);
        delete s;
    }
    lists.clear();
    for (KX_MODL_law_handle l : handles) KX_MODL_free_law(l);
    handles.clear();
    const std::map<unsigned int, unsigned int> read = reopen_part(part, [] { fresh(); });
    for (Made& m : made) {
        ASSERT_TRUE(read.count(m.feature));
        m.feature = read.at(m.feature);
        EXPECT_NEAR(area_of(m.feature), m.area, 1e-6 * m.area) << "read, kind " << m.kind << " " << m.what;
    }
    same_again("reopened");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LawKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

}  // namespace
