// A sheet trimmed to faces: the faces' outline projected onto the sheet
// along its normals, and what lies over a face kept, as one step of the
// sheet's recipe that is made again from the faces as they were taken.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/trimmed_sheets.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

using XY = std::array<double, 2>;

class TrimToFaces : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        CONTEXT_set_work_part(host::parts::create("trims.prt"));
        sheet_ = plane_sheet({{0, 0}, {100, 0}, {100, 80}, {0, 80}}, 0);
    }
    // A plane sheet of the polygon at height z.
    static int plane_sheet(const std::vector<XY>& corners, double z) {
        std::vector<double> p;
        for (const XY& c : corners) p.insert(p.end(), {c[0], c[1], z});
        int profile = 0, s = 0;
        ZQ_BODY_make_wire(static_cast<int>(corners.size()), p.data(), 1, &profile);
        ZQ_BODY_make_plane_sheet(profile, &s);
        return s;
    }
    static int face_of(int body) { return host::kernel::faces_of(body).front(); }
    static double area(int body) {
        double p[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(body, p);
        return p[ZQ_MP_AREA];
    }
    static int steps(int body) {
        int n = 0;
        ZQ_BODY_ask_step_count(body, &n);
        return n;
    }
    int sheet_ = 0;
};

// A triangle 7 above the 100 x 80 sheet, one beyond it on two sides, an L
// of two rectangles that overlap and two rectangles apart: the sheet keeps
// what lies under them (their union), not their box.
TEST_F(TrimToFaces, TheSheetKeepsWhatLiesUnderTheFaces) {
    struct Row {
        const char* what;
        std::vector<std::vector<XY>> faces;
        double z, area;
    } rows[] = {
        {"a triangle above", {{{0, 0}, {100, 0}, {0, 80}}}, 7, 4000},
        {"a triangle beyond two sides", {{{0, 0}, {130, 0}, {0, 130}}}, -3, 8000 - 50 * 50 / 2.0},
        {"an L of two overlapping faces", {{{0, 0}, {100, 0}, {100, 30}, {0, 30}}, {{0, 0}, {25, 0}, {25, 80}, {0, 80}}},
         0, 3000 + 25 * 50},
        {"a face over the whole sheet", {{{-10, -10}, {110, -10}, {110, 90}, {-10, 90}}}, 12, 8000},
        {"two faces apart", {{{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {{60, 50}, {100, 50}, {100, 80}, {60, 80}}}, 4, 2400},
    };
    for (const Row& r : rows) {
        host::control::reset();
        CONTEXT_set_work_part(host::parts::create("trims.prt"));
        sheet_ = plane_sheet({{0, 0}, {100, 0}, {100, 80}, {0, 80}}, 0);
        std::vector<int> faces;
        for (const auto& f : r.faces) faces.push_back(face_of(plane_sheet(f, r.z)));
        const int before = steps(sheet_);
        int kept = -1;
        ASSERT_EQ(host::control::raised_code([&] {
                      ZQ_BODY_trim_to_faces(sheet_, static_cast<int>(faces.size()), faces.data(), 0.01, &kept);
                  }),
                  std::nullopt)
            << r.what;
        EXPECT_NEAR(area(sheet_), r.area, 1e-6 * r.area) << r.what;
        EXPECT_EQ(kept, static_cast<int>(host::kernel::faces_of(sheet_).size())) << r.what;
        EXPECT_EQ(steps(sheet_), before + 1) << r.what;
    }
}

// The step keeps the faces as they were taken: the sheet is made again the
// same after their bodies are gone, with the tolerance edited.
TEST_F(TrimToFaces, TheStepIsMadeAgainFromTheFacesAsTaken) {
    const int triangle = plane_sheet({{0, 0}, {100, 0}, {0, 80}}, 7);
    const int face = face_of(triangle);
    int kept = 0;
    ZQ_BODY_trim_to_faces(sheet_, 1, &face, 0.01, &kept);
    ASSERT_EQ(kept, 1);
    ASSERT_NEAR(area(sheet_), 4000, 1e-6);
    ZQ_ENTITY_delete(triangle);
    ZQ_BODY_edit_parameter(sheet_, steps(sheet_) - 1, 0, 0.02);
    ZQ_BODY_regenerate(sheet_);
    int failed = 0;
    ZQ_BODY_ask_failed_step(&failed);
    EXPECT_EQ(failed, -1);
    EXPECT_NEAR(area(sheet_), 4000, 1e-6);
}

// Nothing under the faces: nothing kept, the sheet as it was; refusals
// leave it as it was too.
TEST_F(TrimToFaces, NothingUnderTheFacesOrARefusalLeavesTheSheet) {
    const int beside = face_of(plane_sheet({{150, 0}, {200, 0}, {150, 50}}, 0));
    int kept = -1;
    ZQ_BODY_trim_to_faces(sheet_, 1, &beside, 0.01, &kept);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(steps(sheet_), 1);
    EXPECT_NEAR(area(sheet_), 8000, 1e-6);

    const double at[3] = {0, 0, 0}, size[3] = {10, 10, 10};
    int block = 0;
    ZQ_BODY_make_block(at, size, &block);
    const int edge = host::kernel::edges_of(block).front();
    struct Row {
        const char* what;
        int body, n;
        const int* faces;
        double tolerance;
        int code;
    } rows[] = {
        {"no faces", sheet_, 0, &beside, 0.01, 670004},
        {"a tolerance of 0", sheet_, 1, &beside, 0, 670403},
        {"a solid", block, 1, &beside, 0.01, 670409},
        {"an edge for a face", sheet_, 1, &edge, 0.01, 670409},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(host::control::raised_code([&] {
                      int k = 0;
                      ZQ_BODY_trim_to_faces(r.body, r.n, r.faces, r.tolerance, &k);
                  }),
                  r.code)
            << r.what;
        EXPECT_EQ(steps(sheet_), 1) << r.what;
        EXPECT_NEAR(area(sheet_), 8000, 1e-6) << r.what;
    }
}

}  // namespace
