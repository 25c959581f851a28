// STL output through the interface: a block with a hole written as binary
// and as text STL (file size, facet normals, enclosed volume), appending,
// the unit factor and the coordinate system, the clamps by units, the
// error entries of the problems the writer finds, the handle checks, the
// refusals and the ICAD entry points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/exchange/stl_write.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/support/support.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_std_stl.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sew_sheets.h"

namespace {

// Millimetres in an inch. The files hold inches, so lengths of a millimetre part are divided by
// this and volumes by its cube.
constexpr double kStlInch = 25.4;
using StlPoint = std::array<double, 3>;

// One triangle as read back from a file, with the vertices in file order. That order carries the
// orientation which the normal and volume checks rely on.
struct StlFacet {
    StlPoint normal, v[3];
};

// Decodes a binary STL: 80 header bytes, a 32-bit count at byte 80, then records of 50 bytes from
// byte 84. A file that cannot be read gives size 0 and no facets, so callers must check the facet
// count before they trust checks that loop over facets.
std::vector<StlFacet> read_binary(const std::string& path, std::uintmax_t* size = nullptr,
                                  std::string* header = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (size) *size = bytes.size();
    std::vector<StlFacet> facets;
    // Below 84 bytes the count is not complete and reading it would run past the end. The caller's
    // header string then stays as it was, while size is already set.
    if (bytes.size() < 84) return facets;
    if (header) header->assign(bytes.begin(), bytes.begin() + 80);
    // Puts the word together from its lowest byte up, so the result does not depend on the byte
    // order of the machine. Each byte is widened to unsigned before the shift, which keeps the top
    // byte out of a sign bit.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    // Copies the bit pattern instead of casting a pointer, which would break the aliasing rules.
    // Widening a float to double loses nothing.
    auto f32 = [&](std::size_t at) {
        const std::uint32_t w = u32(at);
        float f;
        std::memcpy(&f, &w, 4);
        return double(f);
    };
    const std::uint32_t n = u32(80);
    // Stops at the count or at the last whole record, whichever comes first. A count of 12 needs
    // 84 + 600 = 684 bytes; with 683 bytes only 11 facets are returned.
    for (std::uint32_t i = 0; i < n && 84 + 50 * (i + 1) <= bytes.size(); ++i) {
        // Facet 2 starts at 84 + 100 = 184. Within a record the normal is at 0 and the vertices at
        // 12, 24 and 36; the last two bytes, at 48, are not read.
        const std::size_t at = 84 + 50 * i;
        StlFacet f;
        for (int c = 0; c < 3; ++c) f.normal[c] = f32(at + 4 * c);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) f.v[k][c] = f32(at + 12 + 12 * k + 4 * c);
        facets.push_back(f);
    }
    return facets;
}

// Reads a text STL word by word, so line breaks and indentation do not matter. Words such as
// endfacet or loop match neither keyword and are passed over.
std::vector<StlFacet> read_text(const std::string& path) {
    std::ifstream in(path);
    std::vector<StlFacet> facets;
    std::string word;
    int k = 0;
    while (in >> word) {
        if (word == "facet") {
            // The facet is added first so that the numbers can be read straight into it. The read
            // into word takes the keyword between facet and the three components.
            facets.emplace_back();
            in >> word >> facets.back().normal[0] >> facets.back().normal[1] >> facets.back().normal[2];
            k = 0;
        } else if (word == "vertex" && !facets.empty() && k < 3) {
            // k moves on with each vertex and starts again at 0 for each facet; the test on k
            // above keeps a fourth vertex from writing past v[2].
            auto& v = facets.back().v[k++];
            in >> v[0] >> v[1] >> v[2];
        }
    }
    return facets;
}

// Right-handed cross product. Swapping a and b turns the sign, which would make the volume of an
// outward shell negative and reverse the normals computed below.
StlPoint stl_cross(const StlPoint& a, const StlPoint& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
StlPoint stl_minus(const StlPoint& a, const StlPoint& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Enclosed volume by the divergence theorem (positive for outward facets).
double enclosed_volume(const std::vector<StlFacet>& facets) {
    // Sums the signed tetrahedra between the origin and each facet, v0 . (v1 x v2) / 6. The
    // triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6. The parts outside the body cancel only when the
    // shell is closed, so a missing or flipped facet shifts the sum.
    double v = 0;
    for (const auto& f : facets) {
        const StlPoint c = stl_cross(f.v[1], f.v[2]);
        v += (f.v[0][0] * c[0] + f.v[0][1] * c[1] + f.v[0][2] * c[2]) / 6.0;
    }
    return v;
}

// Every facet's normal is the unit normal of its vertex order.
bool normals_follow_order(const std::vector<StlFacet>& facets) {
    // An empty list returns true, so a caller has to check separately that there are facets.
    for (const auto& f : facets) {
        const StlPoint n = stl_cross(stl_minus(f.v[1], f.v[0]), stl_minus(f.v[2], f.v[0]));
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A facet without area has no direction to compare, and dividing by its length would give
        // no number. It is passed over, not counted as wrong.
        if (len == 0) continue;
        // Only the computed normal is divided by its length. A stored normal that points the right
        // way but is shorter than 0.999 therefore fails too; for a unit normal the bound allows
        // about 2.5 degrees.
        const double dot = (n[0] * f.normal[0] + n[1] * f.normal[1] + n[2] * f.normal[2]) / len;
        if (dot < 0.999) return false;
    }
    return true;
}

// Returns the three minima, then the three maxima. An empty list leaves the starting values of
// 1e300 and -1e300, which fail any comparison with real coordinates.
std::array<double, 6> bounds(const std::vector<StlFacet>& facets) {
    std::array<double, 6> b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (const auto& f : facets)
        for (const auto& v : f.v)
            for (int c = 0; c < 3; ++c) b[c] = std::min(b[c], v[c]), b[c + 3] = std::max(b[c + 3], v[c]);
    return b;
}

// Gives each test a fresh process state with an initialised library and a millimetre work part.
// Tests that need other units call start again, after which tags and handles from before must not
// be used.
class Stl : public ::testing::Test {
protected:
    void SetUp() override { start(PART_UNITS_MM); }
    void TearDown() override { kxtest::fresh_process(); }
    // A failed ASSERT here leaves only this function; a test that calls start from its own body
    // goes on to its next line.
    void start(int units) {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("stl_part", units);
        host::parts::set_work_part(part_);
    }

    // Makes a block from its lowest corner, with the edge lengths as text in part units. It
    // returns the body's tag, not the feature's, because the writers take bodies. EXPECT is used
    // since ASSERT cannot stand in a function that returns a value.
    static tag block(double x, double y, double z, const char* a, const char* b, const char* c) {
        double corner[3] = {x, y, z};
        const char* sizes[3] = {a, b, c};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    // The 100 x 50 x 20 block with a 20 mm hole through its middle.
    static tag holed_block() {
        const tag body = block(0, 0, 0, "100", "50", "20");
        double origin[3] = {50, 25, 0}, axis[3] = {0, 0, 1};
        tag cyl = NULL_TAG;
        // The sign 2 with body as the target cuts the cylinder out of the block. Diameter 20 and
        // height 20 remove pi * 100 * 20, about 6283 cubic millimetres of the 100000.
        EXPECT_EQ(KX_MODL_create_cylinder(2, body, origin, "20", "20", axis, &cyl), 0);
        return body;
    }
    // Asks the kernel directly, past the STL writer, as an independent measure of the model. The
    // kernel needs its own tag, hence the conversion; the result is in cubic part units.
    static double kernel_volume(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(body), p);
        return p[ZQ_MP_VOLUME];
    }
    static tag wcs() {
        tag w = NULL_TAG;
        EXPECT_EQ(KX_CSYS_ask_wcs(&w), 0);
        return w;
    }
    // Writes a body in the current work coordinate system. Count and list are handed over whatever
    // the status. A caller that passes list owns the entries and must free them with KX_free;
    // otherwise they are freed here. The default limit of 0.0 means no length limit.
    static int put_solid(KX_STD_stl_file f, tag body, double tol = 0.01, double limit = 0.0, int* n = nullptr,
                         KX_STD_stl_error_p_t* list = nullptr) {
        int count = 0;
        KX_STD_stl_error_p_t errors = nullptr;
        const int st = KX_STD_put_solid_in_stl_file(f, wcs(), body, 0.0, limit, tol, &count, &errors);
        if (n) *n = count;
        if (list) *list = errors;
        else KX_free(errors);
        return st;
    }

    // As a member it exists before SetUp and until after TearDown, so it spans all the files a
    // test opens by relative name.
    kxtest::ScratchCwd dir_{"kx_stl_"};
    tag part_ = NULL_TAG;
};

// Both files are open at once and get the same body with the same tolerance, so their facets can
// be compared one for one in number and by volume.
TEST_F(Stl, HoledBlockAsBinaryAndText) {
    const tag body = holed_block();
    KX_STD_stl_file bin = nullptr, txt = nullptr;
    ASSERT_EQ(KX_STD_open_binary_stl_file("holed.stl", false, "holed block", &bin), 0);
    ASSERT_EQ(KX_STD_open_text_stl_file("holed.txt", false, &txt), 0);
    int n = -1;
    ASSERT_EQ(put_solid(bin, body, 0.01, 0.0, &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(put_solid(txt, body), 0);
    ASSERT_EQ(KX_STD_close_stl_file(bin), 0);
    ASSERT_EQ(KX_STD_close_stl_file(txt), 0);

    std::uintmax_t size = 0;
    std::string header;
    const auto facets = read_binary("holed.stl", &size, &header);
    ASSERT_GT(facets.size(), 100u);
    // Since the reader stops at the count or the last whole record, equality rules out bytes after
    // the counted facets and a cut record at the end.
    EXPECT_EQ(size, 84 + 50 * facets.size());
    // The title has 11 characters; the twelfth must be a blank, so the header is filled with
    // blanks and not with null bytes.
    EXPECT_EQ(header.substr(0, 12), "holed block ");
    EXPECT_TRUE(normals_follow_order(facets));
    // The model's volume in cubic inches: the facets lose only the chords.
    const double expected = (100.0 * 50 * 20 - std::numbers::pi * 100 * 20) / std::pow(kStlInch, 3);
    // Volume scales with the cube of the unit factor: (100000 - 6283.2) / 16387.064 is about 5.719
    // cubic inches. Checking the model first means that a later mismatch points to the facets.
    EXPECT_NEAR(kernel_volume(body) / std::pow(kStlInch, 3), expected, expected * 1e-6);
    // The hole's facets stand inside its circle: a little more material.
    EXPECT_NEAR(enclosed_volume(facets), expected, expected * 5e-4);
    EXPECT_GT(enclosed_volume(facets), expected);

    const auto text = read_text("holed.txt");
    ASSERT_EQ(text.size(), facets.size());
    EXPECT_TRUE(normals_follow_order(text));
    // Binary holds 32-bit floats and text holds decimal digits, so the two volumes may differ by
    // rounding but by no more than a millionth.
    EXPECT_NEAR(enclosed_volume(text), enclosed_volume(facets), expected * 1e-6);
}

TEST_F(Stl, AppendedBodiesAddTheirCounts) {
    const tag a = block(0, 0, 0, "10", "20", "30");
    const tag b = holed_block();
    KX_STD_stl_file f = nullptr;
    // The name without an extension makes two.stl, the name under which it is read and opened
    // again below.
    ASSERT_EQ(KX_STD_open_binary_stl_file("two", false, "first", &f), 0);
    ASSERT_EQ(put_solid(f, a), 0);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    // Taken before the file is opened again, because the same file then grows.
    const std::size_t first = read_binary("two.stl").size();
    EXPECT_EQ(first, 12u);  // a box: two triangles a side

    ASSERT_EQ(KX_STD_open_binary_stl_file("two.stl", true, "second", &f), 0);
    ASSERT_EQ(put_solid(f, b), 0);
    // The count read back while the file is open is the first body's.
    EXPECT_EQ(host::exchange::stl_last_output().count, 12);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);

    KX_STD_stl_file g = nullptr;
    // Writing the second body alone gives its facet count, which depends on how the hole is
    // divided and so is not written as a number here.
    ASSERT_EQ(KX_STD_open_binary_stl_file("holed_only", false, "", &g), 0);
    ASSERT_EQ(put_solid(g, b), 0);
    ASSERT_EQ(KX_STD_close_stl_file(g), 0);

    std::uintmax_t size = 0;
    std::string header;
    const auto both = read_binary("two.stl", &size, &header);
    EXPECT_EQ(both.size(), first + read_binary("holed_only.stl").size());
    // Had appending left the old count of 12 in place, the reader would stop after 12 facets and
    // both this check and the sum above would fail.
    EXPECT_EQ(size, 84 + 50 * both.size());
    EXPECT_EQ(header.substr(0, 6), "first ");  // appending keeps the header
}

// Coordinates are the model's in the coordinate system given, times the
// unit factor: 1/25.4 on a millimetre part, 1 on an inch part.
TEST_F(Stl, UnitFactorAndCoordinateSystem) {
    struct Case {
        int units;
        double shift[3];  // origin of the coordinate system written in
        double factor;
        bool with_wcs;  // the part has a work coordinate system, swapped and given back
    } cases[] = {{PART_UNITS_MM, {0, 0, 0}, 1 / kStlInch, false},
                 {PART_UNITS_MM, {-7, 3, -11}, 1 / kStlInch, false},
                 {PART_UNITS_MM, {-7, 3, -11}, 1 / kStlInch, true},
                 {PART_UNITS_INCH, {0, 0, 0}, 1.0, false},
                 {PART_UNITS_INCH, {2, -5, 4}, 1.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units * 100 + c.shift[0] + 1000 * c.with_wcs);
        start(c.units);
        if (c.with_wcs) host::wcs::make_wcs(part_);
        const tag body = block(10, 20, 30, "40", "50", "60");
        const tag before = wcs();
        tag csys = before;
        // The x shift alone decides whether a coordinate system is made, so a new shifted case
        // needs a non-zero x. The identity matrix keeps the axes, which leaves a pure translation
        // to check.
        if (c.shift[0] != 0) {
            const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            tag matrix = NULL_TAG;
            ASSERT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
            ASSERT_EQ(KX_CSYS_create_csys(c.shift, matrix, &csys), 0);
        }
        KX_STD_stl_file f = nullptr;
        ASSERT_EQ(KX_STD_open_binary_stl_file("units", false, "u", &f), 0);
        int n = 0;
        KX_STD_stl_error_p_t errors = nullptr;
        ASSERT_EQ(KX_STD_put_solid_in_stl_file(f, csys, body, 0.0, 0.0, 0.01, &n, &errors), 0);
        KX_free(errors);
        ASSERT_EQ(KX_STD_close_stl_file(f), 0);
        EXPECT_EQ(wcs(), before);  // the work coordinate system is given back
        const auto b = bounds(read_binary("units.stl"));
        const double lo[3] = {10, 20, 30}, hi[3] = {50, 70, 90};
        for (int k = 0; k < 3; ++k) {
            // With a shift of -7 on a millimetre part the lower x is (10 + 7) / 25.4 = 0.6693 and
            // the upper (50 + 7) / 25.4 = 2.2441. The margin covers the 32-bit floats in the file.
            EXPECT_NEAR(b[k], (lo[k] - c.shift[k]) * c.factor, 1e-5);
            EXPECT_NEAR(b[k + 3], (hi[k] - c.shift[k]) * c.factor, 1e-5);
        }
    }
}

// The values the writers use, by units: each clamp at its bound and one
// step either side.
TEST_F(Stl, ClampsByUnits) {
    // Says which argument of which writer carries the given value of a row: the solid or sheet
    // tolerance, the second sheet tolerance, or the length limit of either writer.
    enum What { kSolidTol, kSheetTol, kSheetSheetTol, kLimit, kSheetLimit };
    struct Case {
        int units;
        What what;
        double given, used;
        int in_use;  // for the length limit
    } cases[] = {
        {PART_UNITS_MM, kSolidTol, 10.0, 2.5, 0},
        {PART_UNITS_MM, kSolidTol, 2.6, 2.5, 0},
        {PART_UNITS_MM, kSolidTol, 2.5, 2.5, 0},
        {PART_UNITS_MM, kSolidTol, 2.4, 2.4, 0},
        {PART_UNITS_MM, kSolidTol, 0.0026, 0.0026, 0},
        {PART_UNITS_MM, kSolidTol, 0.0025, 0.0025, 0},
        {PART_UNITS_MM, kSolidTol, 0.0024, 0.0025, 0},
        {PART_UNITS_INCH, kSolidTol, 0.0, 0.0001, 0},
        {PART_UNITS_INCH, kSolidTol, 0.11, 0.1, 0},
        {PART_UNITS_INCH, kSolidTol, 0.09, 0.09, 0},
        {PART_UNITS_MM, kSheetTol, 10.0, 2.0, 0},
        {PART_UNITS_MM, kSheetTol, 2.1, 2.0, 0},
        {PART_UNITS_MM, kSheetTol, 1.9, 1.9, 0},
        {PART_UNITS_INCH, kSheetTol, 0.11, 0.1, 0},
        {PART_UNITS_MM, kSheetSheetTol, 10.0, 1.2, 0},
        {PART_UNITS_MM, kSheetSheetTol, 1.3, 1.2, 0},
        {PART_UNITS_MM, kSheetSheetTol, 1.1, 1.1, 0},
        {PART_UNITS_MM, kSheetSheetTol, 0.0024, 0.0025, 0},
        {PART_UNITS_INCH, kSheetSheetTol, 0.06, 0.05, 0},
        {PART_UNITS_INCH, kSheetSheetTol, 0.04, 0.04, 0},
        {PART_UNITS_INCH, kSheetSheetTol, 0.00009, 0.0001, 0},
        {PART_UNITS_MM, kLimit, 0.0, 2.5, 0},
        {PART_UNITS_MM, kLimit, 1.0, 2.5, 1},
        {PART_UNITS_MM, kLimit, 2.6, 2.6, 1},
        {PART_UNITS_MM, kLimit, 2501.0, 2500.0, 1},
        {PART_UNITS_MM, kLimit, 2499.0, 2499.0, 1},
        {PART_UNITS_INCH, kLimit, 0.0, 0.1, 0},
        {PART_UNITS_INCH, kLimit, 100.5, 100.0, 1},
        {PART_UNITS_INCH, kLimit, 0.09, 0.1, 1},
        {PART_UNITS_MM, kSheetLimit, 0.0, 2.5, 0},
        {PART_UNITS_INCH, kSheetLimit, 101.0, 100.0, 1},
    };
    int last_units = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.what) + " " + std::to_string(c.given));
        // Starts anew only when the units change, so bodies of earlier rows stay in the part while
        // rows of the same units follow each other.
        if (c.units != last_units) start(c.units), last_units = c.units;
        const tag solid = block(1, 1, 1, "3", "4", "5");
        const tag sheet = kxtest::square_sheet(2, 1.0);
        KX_STD_stl_file f = nullptr;
        ASSERT_EQ(KX_STD_open_binary_stl_file("clamp", false, "c", &f), 0);
        int n = 0, m = 0;
        KX_STD_stl_error_p_t errors = nullptr;
        tag* written = nullptr;
        const bool sheets = c.what == kSheetTol || c.what == kSheetSheetTol || c.what == kSheetLimit;
        // Only the argument under test gets the given value. The others rest at 0.01, which lies
        // inside the tolerance bounds of both units, or at 0.0 for the limit, so no second clamp
        // interferes.
        const double tol = c.what == kSolidTol || c.what == kSheetTol ? c.given : 0.01;
        const double sheet_tol = c.what == kSheetSheetTol ? c.given : 0.01;
        const double limit = c.what == kLimit || c.what == kSheetLimit ? c.given : 0.0;
        if (sheets) {
            ASSERT_EQ(KX_STD_put_sheets_in_stl_file(f, wcs(), 1, &sheet, 0.0, limit, tol, sheet_tol, &m, &written, &n,
                                                    &errors),
                      0);
            EXPECT_EQ(m, 1);
            ASSERT_NE(written, nullptr);
            EXPECT_EQ(written[0], sheet);
        } else {
            ASSERT_EQ(KX_STD_put_solid_in_stl_file(f, wcs(), solid, 0.0, limit, tol, &n, &errors), 0);
        }
        KX_free(errors);
        KX_free(written);
        ASSERT_EQ(KX_STD_close_stl_file(f), 0);
        // The record of the last output outlives the closing of the file, so the clamped values
        // can be read here.
        const auto call = host::exchange::stl_last_output();
        switch (c.what) {
            // The solid writer has one tolerance and uses it in both places: 0.0024 on a
            // millimetre part is raised to 0.0025 in each.
            case kSolidTol:
                EXPECT_DOUBLE_EQ(call.tolerance1, c.used);
                EXPECT_DOUBLE_EQ(call.tolerance2, c.used);
                break;
            // The sheet writer stores its two tolerances in the reverse of the argument order: the
            // first one given becomes tolerance2, the second tolerance1.
            case kSheetTol: EXPECT_DOUBLE_EQ(call.tolerance2, c.used); break;
            case kSheetSheetTol: EXPECT_DOUBLE_EQ(call.tolerance1, c.used); break;
            case kLimit:
            case kSheetLimit:
                // A limit of 0.0 is not in use, yet the lower bound is still recorded: 0.0 gives
                // 2.5 with in_use 0, while 1.0 gives 2.5 with in_use 1 on a millimetre part.
                EXPECT_DOUBLE_EQ(call.limit, c.used);
                EXPECT_EQ(call.in_use, c.in_use);
                break;
        }
        EXPECT_EQ(call.indicator != 0, sheets);
    }
}

// A length limit in use leaves no facet edge longer than the limit.
TEST_F(Stl, LengthLimitCutsLongFacets) {
    const tag body = block(0, 0, 0, "100", "50", "20");
    KX_STD_stl_file f = nullptr;
    ASSERT_EQ(KX_STD_open_binary_stl_file("limit", false, "l", &f), 0);
    ASSERT_EQ(put_solid(f, body, 0.01, 7.0), 0);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    const auto facets = read_binary("limit.stl");
    double longest = 0;
    for (const auto& t : facets)
        for (int k = 0; k < 3; ++k) {
            // The remainder wraps the third edge from v[2] back to v[0].
            const StlPoint d = stl_minus(t.v[(k + 1) % 3], t.v[k]);
            longest = std::max(longest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        }
    // The limit was given in part units, so it is 7 / 25.4 = 0.2756 in the file.
    EXPECT_LE(longest, 7.0 / kStlInch + 1e-6);
    // The longest edge must also exceed half the limit, so the facets are not cut far finer than
    // asked. An empty file, with a longest edge of 0, fails here.
    EXPECT_GT(longest, 3.5 / kStlInch);
    // Cutting facets up must not change the shape: the box still holds 100000 / 16387.064, about
    // 6.102 cubic inches.
    EXPECT_NEAR(enclosed_volume(facets), 100.0 * 50 * 20 / std::pow(kStlInch, 3), 1e-3);
}

// The problems the writer finds, as error entries.
TEST_F(Stl, ErrorEntriesOfFixtures) {
    // A block below the origin: one 1570105 entry, no object.
    {
        const tag body = block(-5, 2, 3, "10", "10", "10");
        KX_STD_stl_file f = nullptr;
        ASSERT_EQ(KX_STD_open_binary_stl_file("below", false, "b", &f), 0);
        int n = 0;
        KX_STD_stl_error_p_t e = nullptr;
        // Only x reaches below zero. The problem comes back as an entry while the status stays 0,
        // so a caller that looks at the status alone would not notice it.
        ASSERT_EQ(put_solid(f, body, 0.01, 0.0, &n, &e), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(e[0].code, 1570105);
        EXPECT_EQ(e[0].object, NULL_TAG);
        EXPECT_EQ(e[0].group, 1);
        KX_free(e);
        ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    }
    // A sheet given to the solid writer, a solid in the sheet list.
    {
        const tag solid = block(20, 20, 20, "3", "3", "3");
        const tag sheet = kxtest::square_sheet(2, 4.0);
        KX_STD_stl_file f = nullptr;
        ASSERT_EQ(KX_STD_open_binary_stl_file("kinds", false, "k", &f), 0);
        int n = 0, m = 0;
        KX_STD_stl_error_p_t e = nullptr;
        tag* w = nullptr;
        EXPECT_EQ(put_solid(f, sheet), 1570002);
        const tag list[2] = {sheet, solid};
        // The valid sheet comes first, yet the solid after it refuses the whole call. Both lists
        // stay null, so there is nothing to free.
        EXPECT_EQ(KX_STD_put_sheets_in_stl_file(f, wcs(), 2, list, 0.0, 0.0, 0.01, 0.01, &m, &w, &n, &e), 1570002);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(e, nullptr);
        ASSERT_EQ(KX_STD_close_stl_file(f), 0);
        EXPECT_EQ(read_binary("kinds.stl").size(), 0u);
    }
}

TEST_F(Stl, HandlesAndNames) {
    // The caller's name is not cut; the host gets the base name.
    char name[] = "copy.stl";
    KX_STD_stl_file f = nullptr;
    ASSERT_EQ(KX_STD_open_binary_stl_file(name, false, "h", &f), 0);
    EXPECT_STREQ(name, "copy.stl");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, 0);
    // The position is just past the 80 header bytes, where the count stands. A text file has no
    // such header and starts at 0.
    EXPECT_EQ(f->position[0], 80);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    EXPECT_TRUE(std::filesystem::exists("copy.stl"));
    EXPECT_FALSE(std::filesystem::exists("copy.stl.stl"));
    // A whole name of ".txt" is kept as it is.
    ASSERT_EQ(KX_STD_open_text_stl_file(".txt", false, &f), 0);
    EXPECT_EQ(f->kind, 1);
    EXPECT_EQ(f->position[0], 0);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    EXPECT_TRUE(std::filesystem::exists(".txt.txt"));

    // Closed once only; a changed record and null are refused.
    ASSERT_EQ(KX_STD_open_text_stl_file("h", false, &f), 0);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    // One code answers a handle already closed, a null one, a changed stamp and a record that was
    // never opened.
    EXPECT_EQ(KX_STD_close_stl_file(f), 1570004);
    EXPECT_EQ(KX_STD_close_stl_file(nullptr), 1570004);
    ASSERT_EQ(KX_STD_open_text_stl_file("h", false, &f), 0);
    {
        // The stamp callers may check themselves: the record's four low
        // address bytes in memory order read as a big-endian word v, then
        // v/7 + v/3, each division truncating.
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f));
        unsigned char b[4];
        std::memcpy(b, &address, 4);
        // The word is made signed before the divisions, so a first byte of 128 or more gives a
        // negative v, and both quotients truncate towards zero.
        const auto v = static_cast<std::int32_t>(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                                                 std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]));
        // The two quotients are truncated separately and must not be merged: v = 20 gives 2 + 6 =
        // 8, whereas 10 * 20 / 21 would give 9.
        EXPECT_EQ(f->stamp, v / 7 + v / 3);
    }
    const int stamp = f->stamp;
    f->stamp = stamp + 1;
    EXPECT_EQ(KX_STD_close_stl_file(f), 1570004);
    const tag body = block(1, 1, 1, "2", "2", "2");
    EXPECT_EQ(put_solid(f, body), 1570004);
    // A refused close leaves the file open, so the true stamp has to be put back for the close
    // that follows to succeed and the open file count below to reach 0.
    f->stamp = stamp;
    EXPECT_EQ(KX_STD_close_stl_file(f), 0);
    KX_STD_stl_file copy = nullptr;  // an address the library never handed out
    KX_STD_stl_file_t fake{};
    copy = &fake;
    EXPECT_EQ(KX_STD_close_stl_file(copy), 1570004);
    EXPECT_EQ(host::exchange::stl_open_files(), 0);
}

TEST_F(Stl, Refusals) {
    const tag body = block(1, 1, 1, "2", "3", "4");
    KX_STD_stl_file f = nullptr;
    EXPECT_EQ(KX_STD_open_text_stl_file(nullptr, false, &f), 1105004);
    EXPECT_EQ(KX_STD_open_binary_stl_file("", false, "x", &f), 1105004);
    EXPECT_EQ(KX_STD_open_text_stl_file("x", false, nullptr), 1105004);
    EXPECT_EQ(f, nullptr);
    ASSERT_EQ(KX_STD_open_binary_stl_file("refuse", false, "r", &f), 0);

    // A point as the coordinate system: 1570005, the work coordinate system kept.
    const tag before = wcs();
    double at[3] = {1, 2, 3};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    // Starts at 5 so that the 0 expected after the refusal shows that the call itself resets the
    // count.
    int n = 5;
    KX_STD_stl_error_p_t e = nullptr;
    EXPECT_EQ(KX_STD_put_solid_in_stl_file(f, point, body, 0.0, 0.0, 0.01, &n, &e), 1570005);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(wcs(), before);
    EXPECT_EQ(KX_STD_put_solid_in_stl_file(f, wcs(), body, 0.0, 0.0, 0.01, nullptr, &e), 1105004);
    tag* w = nullptr;
    int m = 0;
    // The list pointer is valid and only the count is 0. The code differs from the 1570002 for a
    // solid in the list, so the count is checked before the bodies.
    EXPECT_EQ(KX_STD_put_sheets_in_stl_file(f, wcs(), 0, &body, 0.0, 0.0, 0.01, 0.01, &m, &w, &n, &e), 1105005);

    // The user asks to stop: 1570003, the number conversion given back.
    int conv[3];
    NUMCONV_ask(&conv[0], &conv[1], &conv[2]);
    host::support::set_abort_flag(true);
    EXPECT_EQ(KX_STD_put_solid_in_stl_file(f, wcs(), body, 0.0, 0.0, 0.01, &n, &e), 1570003);
    // The flag must be lowered again here, or it would still be set for the calls that follow.
    host::support::set_abort_flag(false);
    int after[3];
    NUMCONV_ask(&after[0], &after[1], &after[2]);
    EXPECT_EQ(std::vector<int>(after, after + 3), std::vector<int>(conv, conv + 3));
    EXPECT_EQ(host::exchange::stl_open_contexts(), 0);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);

    // No work part, then not initialised.
    host::parts::set_work_part(NULL_TAG);
    // Opening needs no work part; only the output call is refused, with 1105012.
    ASSERT_EQ(KX_STD_open_binary_stl_file("refuse", false, "r", &f), 0);
    EXPECT_EQ(KX_STD_put_solid_in_stl_file(f, before, body, 0.0, 0.0, 0.01, &n, &e), 1105012);
    ASSERT_EQ(KX_STD_close_stl_file(f), 0);
    kxtest::fresh_process();
    EXPECT_EQ(KX_STD_open_text_stl_file("x", false, &f), 1105000);
}

// The neighbouring services as the output relies on them: setting the
// work coordinate system refuses what is not a coordinate system and
// leaves it as it was; the facet model test refuses what is not a model.
TEST_F(Stl, NeighbouringServices) {
    host::wcs::make_wcs(part_);
    const tag before = wcs();
    ASSERT_NE(before, NULL_TAG);
    double at[3] = {4, 5, 6};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    // The service itself answers 1105004 for a point, while the STL writer reports the same
    // mistake as 1570005.
    EXPECT_EQ(KX_CSYS_set_wcs(point), 1105004);
    EXPECT_EQ(wcs(), before);
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {3, 2, 1};
    tag matrix = NULL_TAG, csys = NULL_TAG;
    ASSERT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
    ASSERT_EQ(KX_CSYS_create_csys(origin, matrix, &csys), 0);
    ASSERT_EQ(KX_CSYS_set_wcs(csys), 0);
    EXPECT_EQ(wcs(), csys);
    ASSERT_EQ(KX_CSYS_set_wcs(before), 0);
    EXPECT_EQ(wcs(), before);

    const tag body = block(1, 2, 3, "4", "5", "6");
    // Starts at 7, neither true nor false, so that the 1 expected below must come from the call.
    char up = 7;
    EXPECT_EQ(KX_FACET_is_model_up_to_date(body, &up), 1165001);
    tag model = NULL_TAG;
    ASSERT_EQ(KX_FACET_facet_solid(body, nullptr, &model), 0);
    ASSERT_EQ(KX_FACET_is_model_up_to_date(model, &up), 0);
    EXPECT_EQ(up, 1);

    kxtest::fresh_process();
    // Both tags belong to the session just ended; the code shows that missing initialisation is
    // reported before the tag is judged.
    EXPECT_EQ(KX_CSYS_set_wcs(csys), 1105000);
    EXPECT_EQ(KX_FACET_is_model_up_to_date(model, &up), 1105000);
}

TEST(StlIcad, EntryPointsReportWithoutInitialisation) {
    kxtest::fresh_process();
    for (auto fn : {KX_STD_export_icad_geometry, KX_STD_import_icad_geometry}) {
        // Emptied on each pass, so the size checked below counts only what this entry point did.
        host::control::clear_journal();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(fn(), 0);
        EXPECT_EQ(host::control::journal_size(), 0u);  // no host call: nothing for fault simulation
        // Fetching the text also ends the capture, which has to happen before the next pass starts
        // a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Tolvix is currently not supported on this platform\n");
    }
}

}  // namespace
