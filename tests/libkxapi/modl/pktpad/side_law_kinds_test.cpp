// General pockets and pads whose sides follow laws through points on a
// spine and by a law curve, one law for the outline and one per outline
// curve: each cuts or adds the same at the update, edited with what it
// reads back, and after saving and reopening.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/pktpad/pktpad_fixture.h"

namespace {

// What a w x h outline drafted at a constant angle (degrees) removes or
// adds over a depth d.
double drafted(double w, double h, double d, double degrees) {
    const double t = std::tan(degrees * std::acos(-1.0) / 180.0);
    return w * h * d - (w + h) * d * d * t + 4.0 / 3.0 * d * d * d * t * t;
}

class SideLawKinds : public PocketPadTest, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override {
        PocketPadTest::SetUp();
        const double at[3] = {0, -120, 0}, along[3] = {1, 0, 0};
        ASSERT_EQ(DATUM_create_fixed_axis(part, at, along, &axis), 0);
        // Rising 8 over 100 above the axis: 0 to 8 degrees along the law.
        law_line = line(0, -100, 0, 100, -92, 0);
        spine_line = line(0, -20, 0, 100, -20, 0);
        // A pocket runs down to 10 below the top, a pad up to 10 above it.
        pad = GetParam();
        target_plane(pad ? 30 : 10);
        laws.reserve(32);
        spine_laws.reserve(32);
        points.reserve(32);
        parms.reserve(32);
        strings.reserve(64);
        string_flags.reserve(64);
    }
    // One string of the objects (held by the test).
    string_list one_string(tag object) {
        auto& s = strings.emplace_back();
        s = {object};
        auto& flags = string_flags.emplace_back();
        flags = {1, 1};
        return string_list{1, &flags[0], &flags[1], &s[0]};
    }
    // A law of 0 to 8 degrees by the law curve over the axis.
    KX_MODL_law by_law_curve() {
        KX_MODL_law law{};
        law.method = 6;
        law.u.curve.law_curve = one_string(law_line);
        law.u.curve.base_direction = axis;
        law.u.curve.base_sense = 1;
        return law;
    }
    // Points on the spine line (y -20) at x 0, 25 and 100 of 2, 10 and 4
    // degrees (method 3), or on a curve from (x0, y0) to (x1, y1) of 3 at
    // its start and 9 at its end.
    spine_law on_spine(tag spine, std::vector<std::array<double, 3>> at, std::vector<const char*> values) {
        auto& pts = points.emplace_back();
        for (std::size_t i = 0; i < at.size(); ++i) {
            law_point p{{at[i][0], at[i][1], at[i][2]}, ""};
            std::snprintf(p.value, sizeof p.value, "%s", values[i]);
            pts.push_back(p);
        }
        spine_law sl{};
        sl.spine = one_string(spine);
        sl.law.method = 3;
        sl.law.u.spine_points.count = static_cast<int>(pts.size());
        sl.law.u.spine_points.points = pts.data();
        return sl;
    }
    KX_MODL_parm* parm(int method, void* law) {
        KX_MODL_parm& p = parms.emplace_back();
        p.method = method;
        p.u.law = law;
        return &p;
    }
    // A 16 x 10 rectangle about (x, 25) on the top.
    std::array<tag, 4> rectangle_at(double x) {
        const double x0 = x - 8, x1 = x + 8, y0 = 20, y1 = 30;
        return {line(x0, y0, 20, x1, y0, 20), line(x1, y0, 20, x1, y1, 20), line(x1, y1, 20, x0, y1, 20),
                line(x0, y1, 20, x0, y0, 20)};
    }
    int ask(tag f, KX_MODL_general_faces* p, KX_MODL_general_target* t, KX_MODL_general_outline* o, KX_MODL_parm* a,
            KX_MODL_parm* b) const {
        return pad ? KX_MODL_ask_general_pad(f, p, t, o, a, b) : KX_MODL_ask_general_pocket(f, p, t, o, a, b);
    }
    int edit(tag f, KX_MODL_general_faces* p, KX_MODL_general_target* t, KX_MODL_general_outline* o, KX_MODL_parm* a,
             KX_MODL_parm* b) const {
        return pad ? KX_MODL_edit_general_pad(f, p, t, o, a, b) : KX_MODL_edit_general_pocket(f, p, t, o, a, b);
    }
    int free_records(KX_MODL_general_faces* p, KX_MODL_general_target* t, KX_MODL_general_outline* o, KX_MODL_parm* a,
                     KX_MODL_parm* b) const {
        return pad ? KX_MODL_free_general_pad(p, t, o, a, b) : KX_MODL_free_general_pocket(p, t, o, a, b);
    }
    bool pad = false;
    tag axis = NULL_TAG, law_line = NULL_TAG, spine_line = NULL_TAG;
    std::vector<KX_MODL_law> laws;
    std::vector<spine_law> spine_laws;
    std::vector<std::vector<law_point>> points;
    std::vector<KX_MODL_parm> parms;
    std::vector<std::array<tag, 1>> strings;
    std::vector<std::array<int, 2>> string_flags;  // objects in the string, direction
};

TEST_P(SideLawKinds, CutOrAddTheSameAtTheUpdateAndAfterReopening) {
    struct Case {
        const char* what;
        double x;
        int side_kind;
        double min_degrees, max_degrees;  // the law's range
    } cases[] = {
        {"one law by a law curve", 15, 0, 0, 8},
        {"one law through points on a spine", 38, 0, 2, 10},
        {"a law through points along each curve", 62, 2, 3, 9},
        {"a law curve along each curve", 85, 2, 0, 8},
    };
    std::vector<std::array<tag, 4>> rects;
    std::vector<KX_MODL_general_curves> outlines_made;
    rects.reserve(4);
    outlines_made.reserve(4);
    std::vector<tag> made;
    std::vector<double> cut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rects.push_back(rectangle_at(c.x));
        std::array<tag, 4>& r = rects.back();
        outlines_made.push_back(KX_MODL_general_curves{4, r.data(), 0, nullptr});
        one(&outlines_made.back(), c.side_kind);
        if (c.side_kind == 0 && c.max_degrees == 8) {
            laws.push_back(by_law_curve());
            outline.u.one.side_parms = parm(2, &laws.back());
        } else if (c.side_kind == 0) {
            spine_laws.push_back(on_spine(spine_line, {{0, -20, 0}, {25, -20, 0}, {100, -20, 0}}, {"2", "10", "4"}));
            outline.u.one.side_parms = parm(1, &spine_laws.back());
        } else {
            // One parameter per curve, each a law along its own curve.
            KX_MODL_parm* first_parm = nullptr;
            for (std::size_t i = 0; i < 4; ++i) {
                double s[3], e[3];
                const tag curve = r[i];
                line_data d{};
                ASSERT_EQ(KX_CURVE_ask_line_data(curve, &d), 0);
                std::copy(d.start_point, d.start_point + 3, s);
                std::copy(d.end_point, d.end_point + 3, e);
                if (c.max_degrees == 9) {
                    spine_laws.push_back(on_spine(curve, {{s[0], s[1], s[2]}, {e[0], e[1], e[2]}}, {"3", "9"}));
                } else {
                    spine_law sl{};
                    sl.spine = one_string(curve);
                    sl.law = by_law_curve();
                    spine_laws.push_back(sl);
                }
                KX_MODL_parm* p = parm(1, &spine_laws.back());
                if (i == 0) first_parm = p;
            }
            outline.u.one.side_parms = first_parm;
        }
        const double before = volume();
        tag f = NULL_TAG;
        ASSERT_EQ(create(pad, &f), 0);
        cut.push_back(std::abs(before - volume()));
        made.push_back(f);
        // Between the cuts of the law's steepest and of its flattest side.
        EXPECT_GT(cut.back(), drafted(16, 10, 10, c.max_degrees));
        EXPECT_LT(cut.back(), drafted(16, 10, 10, c.min_degrees));
    }
    const double all = volume();
    const auto same_again = [&](const char* when) {
        for (tag f : made) UPDATE_log_object_to_update(f);
        ASSERT_EQ(KX_MODL_update(), 0) << when << ": " << FREC_ask_update_failure_message();
        EXPECT_NEAR(volume(), all, 1e-6 * all) << when;
        for (std::size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            KX_MODL_general_faces p{};
            KX_MODL_general_target t{};
            KX_MODL_general_outline o{};
            KX_MODL_parm a{}, b{};
            ASSERT_EQ(ask(made[i], &p, &t, &o, &a, &b), 0);
            EXPECT_EQ(o.u.one.side_kind, cases[i].side_kind);
            EXPECT_EQ(edit(made[i], &p, &t, &o, &a, &b), 0);
            EXPECT_EQ(free_records(&p, &t, &o, &a, &b), 0);
        }
        ASSERT_EQ(KX_MODL_update(), 0) << when << ", edited: " << FREC_ask_update_failure_message();
        EXPECT_NEAR(volume(), all, 1e-6 * all) << when << ", edited";
    };
    same_again("made");
    const std::map<unsigned int, unsigned int> read = reopen_part(part, [] { fresh(); });
    ASSERT_TRUE(read.count(block));
    block = read.at(block);
    for (tag& f : made) {
        ASSERT_TRUE(read.count(f));
        f = read.at(f);
    }
    EXPECT_NEAR(volume(), all, 1e-6 * all) << "read";
    same_again("reopened");
}

INSTANTIATE_TEST_SUITE_P(PocketAndPad, SideLawKinds, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Pocket"); });

}  // namespace
