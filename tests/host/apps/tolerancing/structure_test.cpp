// The host's region parameters and the directed dimension's size on the
// holed block: what the setters refuse, undo of the settings, and the size
// measured along the dimension's direction from its faces to the feature.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/tolerancing/holed_block.h"

// Named: the folder's tests are compiled as one unit.
namespace tolerance_structure_test {

// Checks three behaviours on the holed block: region settings refuse bad values and follow undo, a
// directed dimension's size follows the model, and shortened rows in a part file still load.
// Errors raised by the service come back through run as codes, with 0 for a call that went
// through. A dimension needs two steps in order, feature_on to make the feature and then
// dimension_from to set the spec on it.
class StructureTest : public HoledBlockTest {
protected:
    static int run(const std::function<void()>& f) { return host::caught(f); }

    unsigned int feature_on(std::vector<unsigned int> faces) const {
        // One wall id stands beside each face, so both arrays share one count. The record only
        // points into the two vectors, so they have to outlive the create call. A refused call is
        // recorded as a failure and 0 is returned.
        std::vector<int> walls(faces.size(), TOL_FEAT_WALL_ONE);
        TOL_FEAT_data_t data{};
        data.faces = {static_cast<int>(faces.size()), faces.data(), walls.data()};
        unsigned int made = 0;
        EXPECT_EQ(run([&] { made = TOL_FEAT_create_feature(part_, &data); }), 0);
        return made;
    }

    // Gives the feature a directed dimension from the faces.
    static void dimension_from(unsigned int feature, std::vector<unsigned int> faces) {
        std::vector<int> walls(faces.size(), TOL_FEAT_WALL_ONE);
        TOL_FEAT_dimension_spec_t spec{};
        spec.faces = {static_cast<int>(faces.size()), faces.data(), walls.data()};
        ASSERT_EQ(run([&] { TOL_FEAT_set_dimension_spec(feature, &spec); }), 0);
    }
};

TEST_F(StructureTest, RegionSettersRefuseValuesOutOfRangeAndUndoRestoresThem) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case refused[] = {
        {"thickness 0", [&] { TOL_FEAT_set_region_thickness(part_, 0.0); }},
        {"thickness infinite", [&] { TOL_FEAT_set_region_thickness(part_, INFINITY); }},
        {"crosshatch 2", [&] { TOL_FEAT_set_xhatch_on_off(part_, 2); }},
        {"angle not a number", [&] { TOL_FEAT_set_xhatch_angle(part_, nan); }},
        {"distance negative", [&] { TOL_FEAT_set_xhatch_distance(part_, -0.5); }},
        {"a face as the part", [&] { TOL_FEAT_set_region_thickness(top_, 2.0); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(run(c.set), 0);
    }
    // None of the refused values may have been stored, so the four settings still read as their
    // defaults.
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(part_), TOL_FEAT_DEFAULT_REGION_THICKNESS);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_on_off(part_), 1);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_angle(part_), TOL_FEAT_DEFAULT_XHATCH_ANGLE);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_distance(part_), TOL_FEAT_DEFAULT_XHATCH_DISTANCE);

    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "region", &status);
    ASSERT_EQ(run([&] {
                  // These values are exact in binary, so the doubles can be compared with plain
                  // equality. A negative angle is accepted, unlike a negative distance.
                  TOL_FEAT_set_region_thickness(part_, 0.375);
                  TOL_FEAT_set_xhatch_on_off(part_, 0);
                  TOL_FEAT_set_xhatch_angle(part_, -112.5);
                  TOL_FEAT_set_xhatch_distance(part_, 6.25);
              }),
              0);
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(part_), 0.375);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_angle(part_), -112.5);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(part_), TOL_FEAT_DEFAULT_REGION_THICKNESS);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_on_off(part_), 1);
    EXPECT_EQ(TOL_FEAT_ask_xhatch_distance(part_), TOL_FEAT_DEFAULT_XHATCH_DISTANCE);
}

TEST_F(StructureTest, TheDirectedDimensionIsMeasuredAlongItsDirection) {
    const unsigned int hole = feature_on({hole_});
    const unsigned int top = feature_on({top_});
    double size = -1;
    // The hole's feature has no dimension spec yet, so there is no face to measure from.
    EXPECT_EQ(run([&] { TOL_FEAT_ask_directed_dimension_size(hole, &size); }), TOL_ERR_CANNOT_COMPUTE_SIZE);
    struct Case {
        const char* what;
        unsigned int feature;
        std::vector<unsigned int> from;
        double size;
    };
    // The hole has radius 10, and its axis stands 50 from the left and right faces and 25 from the
    // front. The sizes to its wall are therefore 50 - 10 = 40 and 25 - 10 = 15.
    const Case cases[] = {
        {"left face to the hole's wall", hole, {left_}, 40},
        {"right face to the hole's wall", hole, {right_}, 40},
        {"front face to the hole's wall", hole, {front_}, 15},
        {"bottom to top", top, {bottom_}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dimension_from(c.feature, c.from);
        ASSERT_EQ(run([&] { TOL_FEAT_ask_directed_dimension_size(c.feature, &size); }), 0);
        EXPECT_NEAR(size, c.size, 1e-7);
    }
    // Len 100 -> 130: the right face moves away from the hole.
    ASSERT_EQ(set("len", "130"), 0);
    ASSERT_EQ(update(), 0);
    // The last spec on the hole measured from the front, so it is replaced. The axis stays 50 from
    // the left face, hence 130 - 50 = 80 from the right one, and 80 - 10 = 70.
    dimension_from(hole, {right_});
    ASSERT_EQ(run([&] { TOL_FEAT_ask_directed_dimension_size(hole, &size); }), 0);
    EXPECT_NEAR(size, 70, 1e-7);
}

// Rows written before the structure and the region parameters were kept
// read with none and with the defaults.
TEST_F(StructureTest, OlderRowsReadWithoutStructureAndWithDefaults) {
    const unsigned int top = feature_on({top_});
    ASSERT_EQ(run([&] {
                  TOL_FEAT_set_gdt_standard(part_, 2);
                  TOL_FEAT_set_region_thickness(part_, 4.5);
              }),
              0);
    host::tolerancing::set_retained(top, true);
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    // The settings row loses 25 bytes, a feature row 39 (no lists in them).
    int cut = 0;
    for (auto& section : image.sections) {
        if (section.first != "TOLF") continue;
        std::string& payload = section.second;
        // Reads four bytes as a little-endian number, so 19 00 00 00 in hex gives 25. The cast to
        // unsigned char keeps bytes from 80 hex up from being sign-extended.
        const auto word = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(payload[at + i]);
            return v;
        };
        std::string older = payload.substr(0, 4);
        // After four leading bytes, each row is a four-byte word, a four-byte size and that many
        // bytes of content.
        for (std::size_t at = 4; at < payload.size();) {
            const std::uint32_t size = word(at + 4);
            std::string row = payload.substr(at + 8, size);
            // The first content byte tells the kind of row, 0 for settings and 1 for a feature;
            // other rows are copied whole.
            if (row[0] == 0 || row[0] == 1) {
                row.resize(row.size() - (row[0] == 0 ? 25 : 39));
                ++cut;
            }
            older += payload.substr(at, 4);
            // The size is written anew for the cut row, or the reader would take the next row from
            // the wrong place.
            const auto n = static_cast<std::uint32_t>(row.size());
            for (int i = 0; i < 4; ++i) older += static_cast<char>(n >> (8 * i) & 0xFF);
            older += row;
            // Steps by the old size, because the walk is over the uncut payload: a feature row of
            // 100 bytes is written with size 61, yet the position moves on by 108.
            at += 8 + size;
        }
        payload = older;
    }
    ASSERT_EQ(cut, 2);
    int code = 0;
    const unsigned int part = pf::apply(image, "older_structure.prt", &code);
    ASSERT_NE(part, 0u) << code;
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part), 2);
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(part), TOL_FEAT_DEFAULT_REGION_THICKNESS);
    int features = 0;
    for (unsigned int t : host::objects::objects_of_part(part))
        if (TOL_FEAT_is_tolerance_feature(t)) {
            ++features;
            // The flag was set when the part was written, but it lay in the bytes cut off.
            EXPECT_EQ(TOL_FEAT_is_retained(t), 0);
        }
    EXPECT_EQ(features, 1);
}

}  // namespace tolerance_structure_test
