// Welds between two plates: a lower plate 100 x 50 x 2 at the origin and an
// upper one of the same size on top of it, overlapping it by 40 along X.
// The upper plate is placed along Y by the expression "shift" (its two Y
// faces offset by it), so that an expression edit moves it. A spot weld
// sits at the middle of the overlap, a seam weld runs along the upper
// plate's edge where it lies on the lower plate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/modeling/process_aid/process_aid.h"
#include "host/apps/welding/weld.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/planar_face.h"
#include "libkxapi/core/frame.h"
#include "tests/libkxapi/part/part_fixture.h"

namespace {

// Welds and gaps share the guide: four welds of 6.5 take 26 of the 50, so the three gaps between
// them are (50 - 26) / 3 = 8. The moves in the tests below that must succeed leave a guide of at
// least 26.
constexpr double kSegment = 6.5;
constexpr int kNumber = 4;
// SetUp makes the upper plate's block at y -7 and offsets its Y faces by this value, so a later
// "shift=s" puts the plate's lower Y face at s - 7, not at s.
constexpr double kShift = 7;  // the upper plate's first place: y from 0 to 50

// Picks a plate's face by its normal, which is unambiguous on a plain block: 0, 0, 1 is the top
// and 0, 0, -1 the bottom.
tag face_of(tag body, double nx, double ny, double nz) { return kxtest::planar_face(body, nx, ny, nz); }

// The straight edge of the body at x, z that runs along Y.
tag edge_along_y(tag body, double x, double z) {
    // The edge list belongs to this function once the query succeeds; it has to reach the delete
    // below, so the loop ends by its condition and not by a return.
    tag_list* edges = nullptr;
    if (KX_MODL_ask_body_edges(body, &edges) != 0) return NULL_TAG;
    int n = 0;
    KX_MODL_ask_list_count(edges, &n);
    tag found = NULL_TAG;
    // The search stops at the first match. NULL_TAG stays when nothing matches, which SetUp checks
    // for before it makes the seam.
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        tag e = NULL_TAG;
        KX_MODL_ask_list_item(edges, i, &e);
        double p0[3], p1[3];
        int count = 0;
        // An edge without two end vertices, such as a closed one, has no ends to compare and is
        // passed over.
        if (KX_MODL_ask_edge_verts(e, p0, p1, &count) != 0 || count != 2) continue;
        // The four distances of both ends from x and z are summed, so one small bound covers them
        // together. The Y ends must also lie more than 1 apart, which leaves out a degenerate edge
        // at the same x and z.
        if (std::abs(p0[0] - x) + std::abs(p1[0] - x) + std::abs(p0[2] - z) + std::abs(p1[2] - z) < 1e-6 &&
            std::abs(p0[1] - p1[1]) > 1)
            found = e;
    }
    KX_MODL_delete_list(&edges);
    return found;
}

// The status is not looked at: a failed query leaves NULL_TAG as the answer, and the calls that
// take the body then fail in its place.
tag body_of(tag feature) {
    tag body = NULL_TAG;
    KX_MODL_ask_feat_body(feature, &body);
    return body;
}

// Holds the two plates, the spot and the seam that each test starts from. The tests mix the
// exported KX_ calls with direct calls of the host's WELD_ commands, since welds are made, frozen
// and thawed through the host and asked through the exports.
class Welds : public PartApiTest {
protected:
    // The order matters: the expression has to exist before the offsets name it, the plates have
    // to stand in place before the welds look for contact, and the spot is made before the seam.
    // Tests rely on that last order when they read the located welds by index and when they patch
    // the first weld row of the part file.
    void SetUp() override {
        PartApiTest::SetUp();
        ASSERT_EQ(KX_PART_new(path("welds.prt").c_str(), KX_PART_METRIC, &part_), 0);
        ASSERT_EQ(KX_MODL_create_exp(("shift=" + std::to_string(kShift)).c_str()), 0);
        const char* sizes[3] = {"100", "50", "2"};
        // The upper block starts at x 60 and z 2, so it rests on the lower one from x 60 to 100.
        // In Y it starts at -7 and is brought to 0 by the offsets.
        double lower_at[3] = {0, 0, 0}, upper_at[3] = {60, -kShift, 2};
        tag lower = NULL_TAG, upper = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, lower_at, sizes, &lower), 0);
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, upper_at, sizes, &upper), 0);
        lower_ = body_of(lower), upper_ = body_of(upper);
        // The upper plate's Y faces, each offset by the shift: the plate
        // moves along Y with it.
        ASSERT_EQ(KX_MODL_active_part(upper_, 0), 0);
        // An offset is measured along the face's outward normal, so the two faces need opposite
        // signs to move the same way. With shift 7 the face at y -7 goes inward to 0 and the one
        // at 43 goes outward to 50; the plate keeps its width of 50.
        for (auto [ny, offset] : {std::pair{-1.0, "-shift"}, std::pair{1.0, "shift"}}) {
            tag_list* faces = nullptr;
            KX_MODL_create_list(&faces);
            KX_MODL_put_list_item(faces, face_of(upper_, 0, ny, 0));
            tag feature = NULL_TAG;
            // The offsets are given as expression text and not as numbers. That ties the plate's
            // place to "shift", so that editing the expression and updating moves it.
            ASSERT_EQ(KX_MODL_create_face_offset(offset, faces, &feature), 0) << offset;
            KX_MODL_delete_list(&faces);
        }
        // The welds below are placed by fixed coordinates and count on the upper plate standing at
        // y 0 to 50.
        ASSERT_EQ(KX_MODL_update(), 0);
        // The overlap runs from x 60 to 100 and y 0 to 50, so its middle is 80, 25; z 2 is the
        // plane where the plates touch.
        const double spot_at[3] = {80, 25, 2};
        const unsigned int bodies[2] = {lower_, upper_};
        // The bodies go in as lower, then upper, and the queries are expected to answer in that
        // order. The 0 after the diameter means no weld datum; the test of linked sources passes
        // one there.
        ASSERT_EQ(WELD_create_spot(part_, "SPOT_WELD", spot_at, 2, bodies, 5.5, 0, &spot_), 0);
        // At x 60 and z 2 the upper plate has its bottom edge, which lies on top of the lower
        // plate for its whole length.
        seam_edge_ = edge_along_y(upper_, 60, 2);
        ASSERT_NE(seam_edge_, NULL_TAG);
        ASSERT_EQ(
            WELD_create_seam(part_, "SEAM_WELD", WELD_GUIDE_EDGE, seam_edge_, lower_, kNumber, kSegment, 0, &seam_), 0);
    }

    // Gives the length the seam query answers. Length starts at -1 so that a refused query cannot
    // pass for a real length. The check is an EXPECT because gtest's fatal ASSERT needs a function
    // that returns void.
    double guide_length(tag seam) {
        int kind = 0;
        tag guide = NULL_TAG;
        double length = -1, start[3], end[3];
        EXPECT_EQ(KX_WELD_ask_seam_weld_info(seam, &kind, &guide, &length, start, end), 0);
        return length;
    }

    // The faces under the spot weld's point, with their feet and normals.
    std::vector<kx_weld_spot_face> spot_faces(tag spot) {
        double point[3] = {};
        int n = 0;
        kx_weld_spot_face* faces = nullptr;
        EXPECT_EQ(KX_WELD_ask_spot_face_data(spot, point, &n, &faces), 0);
        // The entries are copied into the vector before the array is given back, so a caller owns
        // nothing that needs a KX_ free. If the query fails, n is still 0 and the result is empty.
        std::vector<kx_weld_spot_face> out(faces, faces + n);
        EXPECT_EQ(KX_WELD_free_spot_data(n, faces), 0);
        return out;
    }

    tag part_ = NULL_TAG, lower_ = NULL_TAG, upper_ = NULL_TAG, seam_edge_ = NULL_TAG;
    // These have the host's own tag type, as the WELD_ commands write them through unsigned int
    // pointers.
    unsigned int spot_ = 0, seam_ = 0;
};

TEST_F(Welds, PlatesCarryASpotWeldAndASeamWeldThatLocateAndAnswerTheirGeometry) {
    // Taken after SetUp and compared at the end of the test: each array handed out in between has
    // to be freed by its matching call, or the counts differ.
    const std::size_t blocks = host::control::live_blocks();
    int n = 0;
    tag* welds = nullptr;
    // Kind 0 asks for spots and seams alike. The answer is expected in the order the welds were
    // made, spot first.
    ASSERT_EQ(KX_WELD_locate_welds(part_, 0, &n, &welds), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(welds[0], spot_);
    EXPECT_EQ(welds[1], seam_);
    KX_free(welds);
    // With a kind given, the spot is left out and the seam moves to index 0.
    ASSERT_EQ(KX_WELD_locate_welds(part_, KX_WELD_SEAM, &n, &welds), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(welds[0], seam_);
    KX_free(welds);

    // The lower plate's top face and the upper plate's bottom face, both
    // under the point.
    const std::vector<kx_weld_spot_face> faces = spot_faces(spot_);
    ASSERT_EQ(faces.size(), 2u);
    // The faces follow the order of the bodies given when the spot was made: the lower plate's
    // entry first, then the upper's.
    EXPECT_EQ(faces[0].face, face_of(lower_, 0, 0, 1));
    EXPECT_EQ(faces[0].body, lower_);
    EXPECT_EQ(faces[1].face, face_of(upper_, 0, 0, -1));
    EXPECT_EQ(faces[1].body, upper_);
    for (const kx_weld_spot_face& f : faces) {
        EXPECT_NEAR(f.point[0], 80, 1e-9);
        EXPECT_NEAR(f.point[1], 25, 1e-9);
        EXPECT_NEAR(f.point[2], 2, 1e-9);
    }
    // Both normals point out of their own plate, so at the contact plane they face each other: +1
    // for the lower plate's top and -1 for the upper plate's bottom.
    EXPECT_NEAR(faces[0].normal[2], 1, 1e-9);
    EXPECT_NEAR(faces[1].normal[2], -1, 1e-9);

    // Every face within the tolerance, body by body.
    double point[3] = {};
    kx_weld_spot_sheet* sheets = nullptr;
    ASSERT_EQ(KX_WELD_ask_spot_face_info(spot_, point, &n, &sheets), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(sheets[1].body, upper_);
    ASSERT_EQ(sheets[1].n_faces, 1);
    EXPECT_EQ(sheets[1].faces[0], faces[1].face);
    // The spot's point lies in the plane of the upper plate's bottom face, so the distance to it
    // is 0.
    EXPECT_NEAR(sheets[1].distances[0], 0, 1e-9);
    // Each sheet entry carries its own faces and distances arrays, so the result goes back through
    // its own free routine with the count. The block count at the end shows that the inner arrays
    // went too.
    EXPECT_EQ(KX_WELD_free_spot_info(n, sheets), 0);

    double axis[3] = {}, diameter = 0;
    tag* bodies = nullptr;
    int associative = -1;
    ASSERT_EQ(KX_WELD_ask_spot_weld_info(spot_, point, axis, &diameter, &n, &bodies, &associative), 0);
    // Point and diameter are compared exactly, without a tolerance: the query has to give back the
    // values the weld was made with.
    EXPECT_EQ(point[0], 80);
    EXPECT_EQ(diameter, 5.5);
    EXPECT_EQ(associative, 1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(bodies[0], lower_);
    EXPECT_EQ(bodies[1], upper_);
    KX_free(bodies);

    // The seam: its guide is the upper plate's edge over the lower plate.
    int kind = 0;
    tag guide = NULL_TAG;
    double length = 0, start[3], end[3];
    ASSERT_EQ(KX_WELD_ask_seam_weld_info(seam_, &kind, &guide, &length, start, end), 0);
    EXPECT_EQ(kind, KX_WELD_EDGE_GUIDE);
    EXPECT_EQ(guide, seam_edge_);
    EXPECT_NEAR(length, 50, 1e-7);
    // The absolute value is taken because the guide may run either way along Y; x is the same at
    // both ends, so it needs no such care.
    EXPECT_NEAR(std::abs(end[1] - start[1]), 50, 1e-7);
    EXPECT_NEAR(start[0], 60, 1e-9);
    tag* curves = nullptr;
    ASSERT_EQ(KX_WELD_ask_guide_curves(seam_, &n, &curves), 0);
    ASSERT_EQ(n, 1);
    double curve_length = 0;
    // The parameters 0 and 1 ask for the arc length over the curve's whole range, which has to
    // agree with the length the seam query gave.
    EXPECT_EQ(KX_CURVE_ask_arc_length(curves[0], 0, 1, KX_CURVE_UNITS_PART, &curve_length), 0);
    EXPECT_NEAR(curve_length, 50, 1e-7);
    KX_free(curves);

    // Number, spacing and segment length: the gap between the welds is what
    // the guide leaves over them.
    int number = 0;
    double spacing = 0, segment = 0;
    ASSERT_EQ(KX_WELD_ask_number_of_welds(seam_, &number), 0);
    ASSERT_EQ(KX_WELD_ask_spacing_of_welds(seam_, &spacing), 0);
    ASSERT_EQ(KX_WELD_ask_segment_len_of_welds(seam_, &segment), 0);
    EXPECT_EQ(number, kNumber);
    EXPECT_EQ(segment, kSegment);
    // By the numbers: (50 - 4 * 6.5) / (4 - 1) = 24 / 3 = 8. The divisor is the count of gaps, one
    // fewer than the welds.
    EXPECT_NEAR(spacing, (50 - kNumber * kSegment) / (kNumber - 1), 1e-7);

    tag* parts = nullptr;
    // This query gives no count: the list ends at a NULL_TAG. Both plates are in one part, so that
    // part is listed once and the end mark follows at index 1.
    ASSERT_EQ(KX_WELD_ask_connected_parts(seam_, &parts), 0);
    EXPECT_EQ(parts[0], part_);
    EXPECT_EQ(parts[1], NULL_TAG);
    KX_free(parts);
    ASSERT_EQ(KX_WELD_ask_groove_or_edge_guide(seam_, &kind, &guide), 0);
    EXPECT_EQ(guide, seam_edge_);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

TEST_F(Welds, BodyIdentifiersAndTheAttributesOfTheJoinedPlates) {
    attribute_value v{};
    // The value's string member is not const, hence the cast around the literal.
    v.type = KX_ATTR_string, v.value.string = const_cast<char*>("DC04");
    ASSERT_EQ(KX_ATTR_assign(lower_, "MATERIAL", v), 0);
    // The value is cleared before each reuse, so that nothing of the previous type's member stays
    // behind when type and value are set anew.
    v = {}, v.type = KX_ATTR_real, v.value.real = 1.75;
    ASSERT_EQ(KX_ATTR_assign(upper_, "THICKNESS", v), 0);
    v = {}, v.type = KX_ATTR_string, v.value.string = const_cast<char*>("DX56");
    ASSERT_EQ(KX_ATTR_assign(upper_, "MATERIAL", v), 0);

    const std::size_t blocks = host::control::live_blocks();
    tag* ids = nullptr;
    int n = 0;
    // The body query takes the list before the count, unlike most of the queries here, which take
    // the count first.
    ASSERT_EQ(KX_WELD_ask_body_id(spot_, &ids, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(ids[0], lower_);
    EXPECT_EQ(ids[1], upper_);
    KX_free(ids);

    kx_weld_attr* attrs = nullptr;
    ASSERT_EQ(KX_WELD_populate_attr_list(spot_, &n, &attrs), 0);
    // One attribute on the lower plate and two on the upper make three entries, listed body by
    // body. Within the upper plate they come in the order they were assigned, THICKNESS before
    // MATERIAL.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(attrs[0].body, lower_);
    EXPECT_STREQ(attrs[0].title, "MATERIAL");
    EXPECT_STREQ(attrs[0].value, "DC04");
    EXPECT_EQ(attrs[1].body, upper_);
    EXPECT_STREQ(attrs[1].title, "THICKNESS");
    // A real attribute comes back as text. It is parsed and not compared as a string, so the
    // number of digits written does not matter; 1.75 has an exact binary form, so the equality can
    // hold.
    EXPECT_EQ(std::stod(attrs[1].value), 1.75);
    EXPECT_STREQ(attrs[2].value, "DX56");
    // A single free releases the whole list with its titles and values, as the block count on the
    // next line confirms.
    KX_free(attrs);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

// A weld whose bodies are gone has no identifiers: the list is empty and
// the host's attribute routine is not asked.
TEST_F(Welds, PopulateOfAWeldWithoutIdentifiersGivesNothing) {
    // Deleting both plates leaves the spot weld feature in place but with no body to name.
    ASSERT_EQ(KX_OBJ_delete_object(lower_), 0);
    ASSERT_EQ(KX_OBJ_delete_object(upper_), 0);
    tag* ids = nullptr;
    int n = -1;
    ASSERT_EQ(KX_WELD_ask_body_id(spot_, &ids, &n), 0);
    EXPECT_EQ(n, 0);
    KX_free(ids);
    const int before = host::control::call_count("WELD_populate_attr_list");
    int count = -1;
    // A deliberately wrong but non-null pointer: the nullptr expected below can then come only
    // from the export writing it. It must not be dereferenced or freed. The -1 in count does the
    // same for the count.
    kx_weld_attr* attrs = reinterpret_cast<kx_weld_attr*>(&count);
    ASSERT_EQ(KX_WELD_populate_attr_list(spot_, &count, &attrs), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(attrs, nullptr);
    EXPECT_EQ(host::control::call_count("WELD_populate_attr_list"), before);
}

// The upper plate moved along Y by an expression edit: the associative
// welds find their faces and guide again; the guide is what is left of the
// overlap, 50 - shift.
TEST_F(Welds, AssociativeWeldsFollowThePlateMovedByAnExpressionEdit) {
    // The face's tag is taken before the move, so the comparison at the end shows that the weld
    // finds the same face object again and not a new one in its place.
    const tag upper_bottom = face_of(upper_, 0, 0, -1);
    const double moved = 20.5;
    ASSERT_EQ(KX_MODL_edit_exp(("shift=" + std::to_string(moved)).c_str()), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // 20.5 - 7 = 13.5: the upper plate now spans y 13.5 to 63.5, while the lower one still ends at
    // 50. The spot at y 25 stays covered.
    const double y0 = moved - kShift;  // the plate now starts here
    // The guide is cut where the lower plate ends, so it is 50 - 13.5 = 36.5 long although the
    // edge itself is still 50.
    EXPECT_NEAR(guide_length(seam_), 50 - y0, 1e-7);
    double spacing = 0;
    ASSERT_EQ(KX_WELD_ask_spacing_of_welds(seam_, &spacing), 0);
    // Number and segment length stay as given and the gap takes up the change: (36.5 - 26) / 3 =
    // 3.5 where it was 8.
    EXPECT_NEAR(spacing, (50 - y0 - kNumber * kSegment) / (kNumber - 1), 1e-7);
    int n = 0;
    tag* curves = nullptr;
    ASSERT_EQ(KX_WELD_ask_guide_curves(seam_, &n, &curves), 0);
    ASSERT_EQ(n, 1);
    line_data l{};
    ASSERT_EQ(KX_CURVE_ask_line_data(curves[0], &l), 0);
    // The curve's direction is not fixed, so the ends are sorted before they are compared with
    // 13.5 and 50.
    EXPECT_NEAR(std::min(l.start_point[1], l.end_point[1]), y0, 1e-7);
    EXPECT_NEAR(std::max(l.start_point[1], l.end_point[1]), 50, 1e-7);
    KX_free(curves);
    const std::vector<kx_weld_spot_face> faces = spot_faces(spot_);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].face, upper_bottom);
    // The weld's point stays where it was set; it does not travel along Y with the upper plate.
    EXPECT_NEAR(faces[1].point[1], 25, 1e-9);
}

// A move that takes the upper plate off the spot weld's point fails the
// update, naming the weld; the model stays as it was.
TEST_F(Welds, AnAssociativeWeldThatLosesItsFacesFailsTheUpdate) {
    // 40 - 7 = 33: the upper plate would start beyond the spot at y 25. The seam would keep a
    // guide of 17, less than its 26 of weld, so the failure message is searched for the spot's
    // name in particular.
    ASSERT_EQ(KX_MODL_edit_exp("shift=40"), 0);
    EXPECT_NE(KX_MODL_update(), 0);
    EXPECT_NE(std::string(FREC_ask_update_failure_message()).find("SPOT_WELD"), std::string::npos)
        << FREC_ask_update_failure_message();
    // The length of the full overlap, and not the 17 that the refused move would leave, shows that
    // the failed update took nothing over.
    EXPECT_NEAR(guide_length(seam_), 50, 1e-7);
}

// A groove guide: of the upper plate's bottom face, the edge that lies
// longest on the lower plate (the edge at x 60, all 50 of it, against the
// two side edges' 40).
TEST_F(Welds, AGrooveGuideRunsAlongItsFacesEdgeOnTheOtherPlate) {
    // A groove seam is guided by a face and not by an edge, and the query below must give back
    // this face as the guide although start, end and length describe one of its edges.
    const tag bottom = face_of(upper_, 0, 0, -1);
    unsigned int groove = 0;
    ASSERT_EQ(WELD_create_seam(part_, "BEAD", WELD_GUIDE_GROOVE, bottom, lower_, 2, 5, 0, &groove), 0);
    int kind = 0;
    tag guide = NULL_TAG;
    double length = 0, start[3], end[3];
    ASSERT_EQ(KX_WELD_ask_seam_weld_info(groove, &kind, &guide, &length, start, end), 0);
    EXPECT_EQ(kind, KX_WELD_GROOVE_GUIDE);
    EXPECT_EQ(guide, bottom);
    EXPECT_NEAR(length, 50, 1e-7);
    EXPECT_NEAR(start[0], 60, 1e-9);
    EXPECT_NEAR(end[0], 60, 1e-9);
    double spacing = 0;
    ASSERT_EQ(KX_WELD_ask_spacing_of_welds(groove, &spacing), 0);
    // Two welds have a single gap, so the divisor is 1 and the gap is all that the welds leave: 50
    // - 10 = 40.
    EXPECT_NEAR(spacing, 50 - 2 * 5, 1e-7);
}

TEST_F(Welds, NonAssociativeWeldsKeepWhatTheyFoundAndAFrozenOneIsRefused) {
    // Inside the overlap at the time the welds are made, since a spot has to touch both plates
    // when it is created.
    const double at[3] = {70, 40, 2};
    const unsigned int bodies[2] = {lower_, upper_};
    unsigned int kept = 0, frozen = 0;
    ASSERT_EQ(WELD_create_spot(part_, "CLINCH_NON_ASSOCIATIVE", at, 2, bodies, 4, 0, &kept), 0);
    ASSERT_EQ(WELD_create_spot(part_, "DOLLOP_NON_ASSOCIATIVE", at, 2, bodies, 4, 0, &frozen), 0);
    // Freezing is for the non-associative names; the fixture's spot is associative and is refused.
    EXPECT_EQ(WELD_freeze(spot_, 1), WELD_ERR_WRONG_KIND);
    ASSERT_EQ(WELD_freeze(frozen, 1), 0);
    // Moved off the point: the non-associative welds do not fail the
    // update (the associative spot at y 25 is still covered).
    ASSERT_EQ(KX_MODL_edit_exp("shift=19"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    double point[3], axis[3], diameter = 0;
    int n = 0, associative = -1;
    tag* list = nullptr;
    ASSERT_EQ(KX_WELD_ask_spot_weld_info(kept, point, axis, &diameter, &n, &list, &associative), 0);
    EXPECT_EQ(associative, 0);
    KX_free(list);
    EXPECT_EQ(spot_faces(kept).size(), 2u);
    // A frozen weld is refused with the code of the first argument, the same one that a tag which
    // is no weld gets.
    EXPECT_EQ(KX_WELD_ask_spot_weld_info(frozen, point, axis, &diameter, &n, &list, &associative), 1105004);
    // The null faces output is wrong too, yet the answer is the weld's code: the check of the weld
    // comes before the check of the later argument. After the thaw the same call gets past it and
    // is refused for the null output, with 1105007.
    EXPECT_EQ(KX_WELD_ask_spot_face_data(frozen, point, &n, nullptr), 1105004);
    ASSERT_EQ(WELD_freeze(frozen, 0), 0);
    EXPECT_EQ(KX_WELD_ask_spot_face_data(frozen, point, &n, nullptr), 1105007);
}

// The classification: each of the 18 names is a weld of its kind and no
// weld of the other; a name that only begins with one, or differs in
// letter case, is none; a frozen weld of the right name is none.
TEST_F(Welds, SpotAndSeamChecksTakeTheWholeNameInItsCase) {
    struct Case {
        const char* name;
        int kind;  // WELD_KIND_*: made as such a weld; 0: a plain feature of the name
        bool freeze;
        int spot, seam;  // the spot and seam queries' answers
    };
    // The code of a bad first argument, here the weld itself.
    const int kNotWeld = 1105004;
    // Twelve spot names and six seam names make the 18. The two frozen rows use non-associative
    // names because an associative weld cannot be frozen. The last six rows are plain features: a
    // longer name, a shorter one, two in other letter case, a valid name with a suffix, and an
    // unrelated one.
    const Case cases[] = {
        {"SPOT_WELD", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"ARC_SPOT_WELD", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"DOLLOP", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"DOLLOP_WELD", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"CLINCH", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"CLINCH_WELD", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"SPOT_WELD_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"ARC_SPOT_WELD_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"DOLLOP_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"DOLLOP_WELD_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"CLINCH_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"CLINCH_WELD_NON_ASSOCIATIVE", WELD_KIND_SPOT, false, 0, kNotWeld},
        {"SEAM_WELD", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"BEAD", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"BEAD_WELD", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"SEAM_WELD_NON_ASSOCIATIVE", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"BEAD_NON_ASSOCIATIVE", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"BEAD_WELD_NON_ASSOCIATIVE", WELD_KIND_SEAM, false, kNotWeld, 0},
        {"SPOT_WELD_NON_ASSOCIATIVE", WELD_KIND_SPOT, true, kNotWeld, kNotWeld},
        {"BEAD_WELD_NON_ASSOCIATIVE", WELD_KIND_SEAM, true, kNotWeld, kNotWeld},
        {"SPOT_WELD_2", 0, false, kNotWeld, kNotWeld},
        {"SPOT", 0, false, kNotWeld, kNotWeld},
        {"Spot_Weld", 0, false, kNotWeld, kNotWeld},
        {"seam_weld", 0, false, kNotWeld, kNotWeld},
        {"SEAM_WELD_NON_ASSOCIATIVE_X", 0, false, kNotWeld, kNotWeld},
        {"BLOCK", 0, false, kNotWeld, kNotWeld},
    };
    // Within the overlap, so that the spots of the table find both plates under them.
    const double at[3] = {80, 10, 2};
    const unsigned int bodies[2] = {lower_, upper_};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int weld = 0;
        if (c.kind == WELD_KIND_SPOT) {
            ASSERT_EQ(WELD_create_spot(part_, c.name, at, 2, bodies, 3, 0, &weld), 0);
        } else if (c.kind == WELD_KIND_SEAM) {
            // One weld of length 2 fits the guide easily, so creation cannot fail for want of room
            // and the row tests the name alone.
            ASSERT_EQ(WELD_create_seam(part_, c.name, WELD_GUIDE_EDGE, seam_edge_, lower_, 1, 2, 0, &weld), 0);
        } else {
            // The host makes a bare feature of that type name, with no weld data behind it.
            weld = host::feature::create(part_, c.name);
        }
        if (c.freeze) {
            ASSERT_EQ(WELD_freeze(weld, 1), 0);
        }
        double point[3], axis[3], diameter = 0, length = 0, end[3];
        int n = 0, associative = 0, kind = 0;
        tag* bodies_out = nullptr;
        tag guide = NULL_TAG;
        EXPECT_EQ(KX_WELD_ask_spot_weld_info(weld, point, axis, &diameter, &n, &bodies_out, &associative), c.spot);
        // The list was handed out only if the query is expected to succeed; a refused one leaves
        // the pointer null.
        if (c.spot == 0) KX_free(bodies_out);
        EXPECT_EQ(KX_WELD_ask_seam_weld_info(weld, &kind, &guide, &length, point, end), c.seam);
    }
    // A face is no feature at all.
    double point[3];
    int n = 0;
    kx_weld_spot_face* faces = nullptr;
    // The tag is valid but of another class of object, and it gets the same code as a feature that
    // is no weld.
    EXPECT_EQ(KX_WELD_ask_spot_face_data(face_of(lower_, 0, 0, 1), point, &n, &faces), kNotWeld);
}

// NULL_TAG and null outputs: the positional codes, before the host's weld
// routine is called; the thin exports hand a null output to the host,
// which refuses it with its own code.
TEST_F(Welds, NullArgumentsGiveTheirPositionalCodesBeforeTheHostRoutine) {
    double p[3], a[3], d = 0;
    int n = 0, i = 0;
    tag t = NULL_TAG;
    tag* ts = nullptr;
    kx_weld_spot_face* faces = nullptr;
    kx_weld_spot_sheet* sheets = nullptr;
    kx_weld_attr* attrs = nullptr;
    // One refused call: what is a label for the trace, routine is the host routine whose call
    // count must not move, and code is the expected status.
    struct Case {
        const char* what;
        const char* routine;
        std::function<int()> call;
        int code;
    };
    const tag spot = spot_, seam = seam_;
    // The codes follow the argument's position, with a step after the fourth: 1105004 to 1105007
    // for arguments one to four, then 1105013, 1105014 and 1105015 for five to seven. For the spot
    // info, the diameter is fourth and gives 1105007, the count is fifth and gives 1105013. The
    // populate rows watch the host's body query, since the export asks for the bodies before it
    // asks for attributes. The calls share their outputs, which works because each is refused and
    // hands nothing out.
    const std::vector<Case> cases = {
        {"face data, no weld", "WELD_ask_spot_face_data",
         [&] { return KX_WELD_ask_spot_face_data(NULL_TAG, p, &n, &faces); }, 1105004},
        {"face data, point", "WELD_ask_spot_face_data",
         [&] { return KX_WELD_ask_spot_face_data(spot, nullptr, &n, &faces); }, 1105005},
        {"face data, count", "WELD_ask_spot_face_data",
         [&] { return KX_WELD_ask_spot_face_data(spot, p, nullptr, &faces); }, 1105006},
        {"face data, faces", "WELD_ask_spot_face_data",
         [&] { return KX_WELD_ask_spot_face_data(spot, p, &n, nullptr); }, 1105007},
        {"face info, no weld", "WELD_ask_spot_face_info",
         [&] { return KX_WELD_ask_spot_face_info(NULL_TAG, p, &n, &sheets); }, 1105004},
        {"face info, point", "WELD_ask_spot_face_info",
         [&] { return KX_WELD_ask_spot_face_info(spot, nullptr, &n, &sheets); }, 1105005},
        {"face info, count", "WELD_ask_spot_face_info",
         [&] { return KX_WELD_ask_spot_face_info(spot, p, nullptr, &sheets); }, 1105006},
        {"face info of a seam", "WELD_ask_spot_face_info",
         [&] { return KX_WELD_ask_spot_face_info(seam, p, &n, &sheets); }, 1105004},
        {"seam info of a spot", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(spot, &i, &t, &d, p, a); }, 1105004},
        {"face info, sheets", "WELD_ask_spot_face_info",
         [&] { return KX_WELD_ask_spot_face_info(spot, p, &n, nullptr); }, 1105007},
        {"spot info, no weld", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(NULL_TAG, p, a, &d, &n, &ts, &i); }, 1105004},
        {"spot info, point", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, nullptr, a, &d, &n, &ts, &i); }, 1105005},
        {"spot info, axis", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, p, nullptr, &d, &n, &ts, &i); }, 1105006},
        {"spot info, diameter", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, p, a, nullptr, &n, &ts, &i); }, 1105007},
        {"spot info, count", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, p, a, &d, nullptr, &ts, &i); }, 1105013},
        {"spot info, bodies", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, p, a, &d, &n, nullptr, &i); }, 1105014},
        {"spot info, associative", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(spot, p, a, &d, &n, &ts, nullptr); }, 1105015},
        {"spot info of a seam", "WELD_ask_spot_weld_info",
         [&] { return KX_WELD_ask_spot_weld_info(seam, p, a, &d, &n, &ts, &i); }, 1105004},
        {"seam info, no weld", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(NULL_TAG, &i, &t, &d, p, a); }, 1105004},
        {"seam info, kind", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(seam, nullptr, &t, &d, p, a); }, 1105005},
        {"seam info, guide", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(seam, &i, nullptr, &d, p, a); }, 1105006},
        {"seam info, length", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(seam, &i, &t, nullptr, p, a); }, 1105007},
        {"seam info, start", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(seam, &i, &t, &d, nullptr, a); }, 1105013},
        {"seam info, end", "WELD_ask_seam_weld_info",
         [&] { return KX_WELD_ask_seam_weld_info(seam, &i, &t, &d, p, nullptr); }, 1105014},
        {"populate, no weld", "WELD_ask_body_id", [&] { return KX_WELD_populate_attr_list(NULL_TAG, &n, &attrs); },
         1105004},
        {"populate, count", "WELD_ask_body_id", [&] { return KX_WELD_populate_attr_list(spot, nullptr, &attrs); },
         1105005},
        {"populate, list", "WELD_ask_body_id", [&] { return KX_WELD_populate_attr_list(spot, &n, nullptr); }, 1105006},
        {"is weld, no object", "WELD_is_object_weld_or_datum", [&] { return KX_WELD_is_object_weld(NULL_TAG, 0, &t); },
         1105004},
        {"is weld, output", "WELD_is_object_weld_or_datum", [&] { return KX_WELD_is_object_weld(spot, 0, nullptr); },
         1105006},
        {"face parent, no face", "WELD_ask_linked_face_parent",
         [&] { return KX_WELD_ask_linked_face_parent(NULL_TAG, &t); }, 1105004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is taken just before each call, so calls made by SetUp or by earlier rows do
        // not matter.
        const int before = host::control::call_count(c.routine);
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(host::control::call_count(c.routine), before);
    }
    // The thin exports: the host refuses the null output.
    EXPECT_EQ(KX_WELD_ask_number_of_welds(seam_, nullptr), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_spacing_of_welds(seam_, nullptr), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_segment_len_of_welds(seam_, nullptr), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_locate_welds(part_, 0, nullptr, &ts), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_body_id(spot_, nullptr, &n), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_guide_curves(seam_, &n, nullptr), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_groove_or_edge_guide(seam_, nullptr, &t), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_connected_parts(seam_, nullptr), WELD_ERR_NULL_OUTPUT);
    EXPECT_EQ(KX_WELD_ask_linked_feat_source(spot_, nullptr), WELD_ERR_NULL_OUTPUT);
    // The face is a valid one, so the null output is the one thing wrong. It has no linked parent
    // here, yet the host answers for the output first.
    EXPECT_EQ(KX_WELD_ask_linked_face_parent(face_of(upper_, 0, 0, 1), nullptr), WELD_ERR_NULL_OUTPUT);
    // A seam query of a spot weld, a weld query of no weld: the host's codes.
    EXPECT_EQ(KX_WELD_ask_number_of_welds(spot_, &n), WELD_ERR_WRONG_KIND);
    EXPECT_EQ(KX_WELD_ask_body_id(lower_, &ts, &n), WELD_ERR_NOT_A_WELD);
}

// A host error on the way (in the kind check, in the weld routine) is
// the status, and nothing is handed out.
TEST_F(Welds, AHostFailureIsTheHostsCode) {
    const std::size_t blocks = host::control::live_blocks();
    double point[3], axis[3], diameter = 0, spacing = 0;
    int n = 0, associative = 0;
    tag* bodies = nullptr;
    // The first failure is raised in the type query that the kind check makes, so the weld routine
    // is never the source of this code.
    host::control::raise_on("FREC_ask_feature_type", 670212);
    EXPECT_EQ(KX_WELD_ask_spot_weld_info(spot_, point, axis, &diameter, &n, &bodies, &associative), 670212);
    // Each script is cleared before the next is set, so that an earlier failure does not answer
    // for a later call.
    host::control::clear_scripts();
    host::control::raise_on("WELD_ask_spacing_of_welds", 670213);
    EXPECT_EQ(KX_WELD_ask_spacing_of_welds(seam_, &spacing), 670213);
    host::control::clear_scripts();
    // This raises the error in the seam's frozen check, a second step of the kind check apart from
    // the type query. The call below reuses the diameter, point and axis variables as length,
    // start and end.
    host::control::raise_on("WELD__is_non_assoc_frozen_seam", 670214);
    int kind = 0;
    tag guide = NULL_TAG;
    EXPECT_EQ(KX_WELD_ask_seam_weld_info(seam_, &kind, &guide, &diameter, point, axis), 670214);
    host::control::clear_scripts();
    EXPECT_EQ(bodies, nullptr);
    EXPECT_EQ(host::control::live_blocks(), blocks);
    // A host error that is caught must also take down its error frame; a depth of 0 shows that
    // none is left armed.
    EXPECT_EQ(host::control::frame_depth(), 0);
}

TEST_F(Welds, NotInitialisedRefusesEveryExport) {
    // The part, weld and body tags keep their numbers from before this call. That does no harm, as
    // each export has to answer 1105000 before it looks at its arguments.
    fresh();
    int n = 0;
    tag* ts = nullptr;
    tag t = NULL_TAG;
    double d = 0;
    EXPECT_EQ(KX_WELD_locate_welds(part_, 0, &n, &ts), 1105000);
    EXPECT_EQ(KX_WELD_ask_spacing_of_welds(seam_, &d), 1105000);
    EXPECT_EQ(KX_WELD_is_object_weld(spot_, 0, &t), 1105000);
    // The frees are refused as well, even with a count of 0 and no array, where there would be
    // nothing to do.
    EXPECT_EQ(KX_WELD_free_spot_data(0, nullptr), 1105000);
    // Every export, before its checks and without calling the host.
    double p[3], a[3];
    int i = 0;
    kx_weld_spot_face* faces = nullptr;
    kx_weld_spot_sheet* sheets = nullptr;
    kx_weld_attr* attrs = nullptr;
    // Pairs each export with the host routine it leads to. Populate is listed under the body
    // query, the first weld routine it needs, and so that name appears twice.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"WELD_locate_welds", [&] { return KX_WELD_locate_welds(part_, 0, &n, &ts); }},
        {"WELD_ask_spot_face_data", [&] { return KX_WELD_ask_spot_face_data(spot_, p, &n, &faces); }},
        {"WELD_ask_spot_face_info", [&] { return KX_WELD_ask_spot_face_info(spot_, p, &n, &sheets); }},
        {"WELD_free_spot_data", [&] { return KX_WELD_free_spot_data(0, nullptr); }},
        {"WELD_free_spot_info", [&] { return KX_WELD_free_spot_info(0, nullptr); }},
        {"WELD_ask_spot_weld_info", [&] { return KX_WELD_ask_spot_weld_info(spot_, p, a, &d, &n, &ts, &i); }},
        {"WELD_ask_seam_weld_info", [&] { return KX_WELD_ask_seam_weld_info(seam_, &i, &t, &d, p, a); }},
        {"WELD_ask_number_of_welds", [&] { return KX_WELD_ask_number_of_welds(seam_, &n); }},
        {"WELD_ask_spacing_of_welds", [&] { return KX_WELD_ask_spacing_of_welds(seam_, &d); }},
        {"WELD_ask_segment_len_of_welds", [&] { return KX_WELD_ask_segment_len_of_welds(seam_, &d); }},
        {"WELD_ask_body_id", [&] { return KX_WELD_ask_body_id(spot_, &ts, &n); }},
        {"WELD_ask_body_id", [&] { return KX_WELD_populate_attr_list(spot_, &n, &attrs); }},
        {"WELD_is_object_weld_or_datum", [&] { return KX_WELD_is_object_weld(spot_, 0, &t); }},
        {"WELD_ask_linked_feat_source", [&] { return KX_WELD_ask_linked_feat_source(spot_, &t); }},
        {"WELD_ask_linked_face_parent", [&] { return KX_WELD_ask_linked_face_parent(spot_, &t); }},
        {"WELD_ask_guide_curves", [&] { return KX_WELD_ask_guide_curves(seam_, &n, &ts); }},
        {"WELD_ask_groove_or_edge_guide", [&] { return KX_WELD_ask_groove_or_edge_guide(seam_, &i, &t); }},
        {"WELD_ask_connected_parts", [&] { return KX_WELD_ask_connected_parts(seam_, &ts); }},
    };
    for (const auto& [routine, call] : calls) {
        SCOPED_TRACE(routine);
        // Status and count are checked together: a right status alone would not show that the host
        // was left alone.
        const int before = host::control::call_count(routine);
        EXPECT_EQ(call(), 1105000);
        EXPECT_EQ(host::control::call_count(routine), before);
    }
}

TEST_F(Welds, LinkedSourcesParentsAndTheWeldsThatObjectsAre) {
    // A weld datum whose source is a point and whose link object is the
    // upper plate.
    const double at[3] = {80, 25, 2};
    unsigned int source = 0, datum = 0, section = 0;
    // This point is the tag that both linked queries must lead back to: from the weld through its
    // datum, and from a face of the upper plate through the datum's link object.
    ES_create_point(at, &source);
    // A line along the overlap's edge at x 60, given to the datum as its section.
    const double ends[6] = {60, 0, 2, 60, 50, 2};
    ES_create_line_in_part(part_, ends, &section);
    const unsigned int links[1] = {upper_};
    PROCESS_AID_datum_t data{PROCESS_AID_KIND_SPOT, source, 1, links, section, {80, 25, 2}, 0, nullptr};
    ASSERT_EQ(PROCESS_AID_create_datum(part_, &data, &datum), 0);
    const unsigned int bodies[2] = {lower_, upper_};
    unsigned int linked = 0;
    // The same command as in SetUp, but with the datum as its last input; this is what gives the
    // weld a linked source.
    ASSERT_EQ(WELD_create_spot(part_, "ARC_SPOT_WELD", at, 2, bodies, 6, datum, &linked), 0);

    tag found = NULL_TAG;
    ASSERT_EQ(KX_WELD_ask_linked_feat_source(linked, &found), 0);
    EXPECT_EQ(found, source);
    // A weld made without a datum is no error: the status is 0 and the source is NULL_TAG.
    ASSERT_EQ(KX_WELD_ask_linked_feat_source(spot_, &found), 0);
    EXPECT_EQ(found, NULL_TAG);

    // A value that is no expected answer, so that a parent left unwritten would show.
    tag parent = 12345;
    EXPECT_EQ(KX_WELD_ask_linked_face_parent(face_of(upper_, 0, 0, 1), &parent), 0);
    EXPECT_EQ(parent, source);
    parent = 12345;
    // The lower plate is not a link object of the datum, so its face is refused; the output is
    // still set to NULL_TAG and does not keep the old value.
    EXPECT_EQ(KX_WELD_ask_linked_face_parent(face_of(lower_, 0, 0, 1), &parent), 1105004);
    EXPECT_EQ(parent, NULL_TAG);

    // The weld a feature or its guide curve is; the weld datum; nothing.
    int n = 0;
    tag* curves = nullptr;
    ASSERT_EQ(KX_WELD_ask_guide_curves(seam_, &n, &curves), 0);
    // The curve's tag is copied out before the array that holds it is freed; the curve itself is
    // used further down.
    const tag curve = curves[0];
    KX_free(curves);
    struct Case {
        tag object;
        int links;
        tag weld;
    };
    // The links value decides how far the search goes. A weld or a datum is found as itself with
    // 0, whereas a guide curve or a linked body needs 1: the curve gives the seam with 1 and
    // nothing with 0. The lower plate is joined by welds but is no link object, so it gives
    // nothing even with 1. Finding nothing is a success with NULL_TAG.
    const Case cases[] = {{spot_, 0, spot_}, {curve, 1, seam_},  {curve, 0, NULL_TAG},
                          {datum, 0, datum}, {upper_, 1, datum}, {lower_, 1, NULL_TAG}};
    for (const Case& c : cases) {
        tag weld = 999;
        EXPECT_EQ(KX_WELD_is_object_weld(c.object, c.links, &weld), 0);
        EXPECT_EQ(weld, c.weld) << c.object << " links " << c.links;
    }
    // The host is asked in its weld mode (a leading 1), with the object and
    // the caller's value unchanged.
    host::control::set_journal(true);
    // The journal is emptied right before the call, so the single entry expected below can only be
    // this one.
    host::control::clear_journal();
    tag weld = NULL_TAG;
    // 7 instead of 1 shows two things at once: a nonzero value other than 1 follows links as well,
    // and the export passes it on without reducing it to 0 or 1.
    ASSERT_EQ(KX_WELD_is_object_weld(curve, 7, &weld), 0);
    EXPECT_EQ(weld, seam_);
    const auto asked = host::control::calls("WELD_is_object_weld_or_datum");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].arg[0], 1);
    EXPECT_EQ(asked[0].arg[1], curve);
    EXPECT_EQ(asked[0].arg[2], 7);
}

TEST_F(Welds, UndoTakesWeldsAndTheirFollowingBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the move", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_exp("shift=11"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // 11 - 7 = 4, so the guide is 50 - 4 = 46.
    EXPECT_NEAR(guide_length(seam_), 46, 1e-7);
    const double at[3] = {90, 30, 2};
    const unsigned int bodies[2] = {lower_, upper_};
    unsigned int later = 0;
    // This third weld is made after the mark; the undo has to remove it as well as reverse the
    // move.
    ASSERT_EQ(WELD_create_spot(part_, "DOLLOP_WELD", at, 2, bodies, 3, 0, &later), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    // The expression, the plate and the seam's guide go back together, with no update asked for
    // after the undo.
    EXPECT_NEAR(guide_length(seam_), 50, 1e-7);
    int n = 0;
    tag* welds = nullptr;
    ASSERT_EQ(KX_WELD_locate_welds(part_, 0, &n, &welds), 0);
    // Two and not three: the later spot is gone, and the fixture's welds are still there.
    EXPECT_EQ(n, 2);
    KX_free(welds);
}

// Saved and opened again after a fresh start: the welds answer as made, a
// frozen weld stays frozen, and the associative ones still follow.
TEST_F(Welds, SaveAndReopenGiveTheWeldsBack) {
    const double at[3] = {70, 40, 2};
    const unsigned int bodies[2] = {lower_, upper_};
    unsigned int frozen = 0;
    ASSERT_EQ(WELD_create_spot(part_, "CLINCH_WELD_NON_ASSOCIATIVE", at, 2, bodies, 4.25, 0, &frozen), 0);
    ASSERT_EQ(WELD_freeze(frozen, 1), 0);
    // A seam of the name that beads of the modelling library have too.
    unsigned int bead = 0;
    // With this the part holds two spots and two seams, which the counts after reopening rely on.
    ASSERT_EQ(WELD_create_seam(part_, "BEAD", WELD_GUIDE_GROOVE, face_of(upper_, 0, 0, -1), lower_, 2, 5, 0, &bead), 0);
    // Tags do not carry over to the new session, so the welds that are looked at one by one get
    // names to be found by.
    ASSERT_EQ(KX_OBJ_set_name(spot_, "SPOT_1"), 0);
    ASSERT_EQ(KX_OBJ_set_name(seam_, "SEAM_1"), 0);
    ASSERT_EQ(KX_OBJ_set_name(frozen, "FROZEN_1"), 0);
    // Puts the spot's and the seam's answers into one string that can be compared across sessions.
    // Faces are described by bounding box and normal, since their tags may differ after reopening;
    // the text has six decimals, which sets how close the numbers must agree.
    auto answers = [&](tag spot, tag seam) {
        std::string out;
        for (const kx_weld_spot_face& f : spot_faces(spot)) {
            double box[6] = {};
            KX_MODL_ask_bounding_box(f.face, box);
            for (double v : box) out += std::to_string(v) + " ";
            for (double v : f.normal) out += std::to_string(v) + " ";
        }
        int number = 0;
        double spacing = 0;
        KX_WELD_ask_number_of_welds(seam, &number);
        KX_WELD_ask_spacing_of_welds(seam, &spacing);
        return out + std::to_string(guide_length(seam)) + " " + std::to_string(number) + " " + std::to_string(spacing);
    };
    // Has to be taken before the restart, while the present tags still mean something.
    const std::string made = answers(spot_, seam_);
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    const tag part = open(path("welds.prt"));
    ASSERT_NE(part, NULL_TAG);
    tag spot = NULL_TAG, seam = NULL_TAG, kept = NULL_TAG;
    ASSERT_EQ(KX_OBJ_cycle_by_name("SPOT_1", &spot), 0);
    ASSERT_EQ(KX_OBJ_cycle_by_name("SEAM_1", &seam), 0);
    ASSERT_EQ(KX_OBJ_cycle_by_name("FROZEN_1", &kept), 0);
    int n = 0;
    tag* welds = nullptr;
    ASSERT_EQ(KX_WELD_locate_welds(part, KX_WELD_SEAM, &n, &welds), 0);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(guide_length(welds[1]), 50, 1e-7);
    KX_free(welds);
    ASSERT_EQ(KX_WELD_locate_welds(part, 0, &n, &welds), 0);
    EXPECT_EQ(n, 4);
    KX_free(welds);
    EXPECT_EQ(answers(spot, seam), made);
    double point[3];
    // The null output is a probe: a weld that came back thawed would pass the first check and give
    // 1105007, so 1105004 shows that the frozen state was saved.
    EXPECT_EQ(KX_WELD_ask_spot_face_data(kept, point, &n, nullptr), 1105004);
    EXPECT_EQ(WELD__is_non_assoc_frozen_spot(kept), 1);
    // The associative welds have to follow in the new session too: the plate starts at y 4,
    // leaving a guide of 46, as it would without the save.
    ASSERT_EQ(KX_MODL_edit_exp("shift=11"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(guide_length(seam), 46, 1e-7);
}

// The reader takes only weld rows that the host's commands make: a row of
// another kind than it holds, or one whose feature's type names another
// kind of weld, makes the file corrupt (and nothing is read).
TEST_F(Welds, APartFileWhoseWeldRowsDisagreeWithTheirFeaturesIsCorrupt) {
    namespace pf = host::part_file;
    // Offsets in the section: the row count, the first row's number and
    // size, then its kind and its associative flag.
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        int code;
    };
    // The first row is the fixture's spot, an associative one. The row with offset 0 changes
    // nothing and is the control: it shows that the same path reads an untouched image, so the
    // corrupt answers come from the patch.
    const Case cases[] = {
        {"as written", 0, 0, 0},
        {"a spot row read as a seam", 12, WELD_KIND_SEAM, PART_ERR_CORRUPT},
        {"a row of no weld kind", 12, 7, PART_ERR_CORRUPT},
        {"an associative weld's row saying it is not", 16, 0, PART_ERR_CORRUPT},
    };
    const std::string bytes = pf::encode(part_, nullptr, true);
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case decodes the bytes afresh, so the patches do not add up.
        pf::Image image;
        ASSERT_EQ(pf::decode(bytes, image), 0);
        bool patched = false;
        for (auto& [id, payload] : image.sections)
            if (id == "WELD" && c.at > 0) {
                // Checked before writing, as all four bytes have to lie within the section.
                ASSERT_GE(payload.size(), c.at + 4);
                // Writes the value with its lowest byte first, so 7 becomes 07 00 00 00. The cast
                // to unsigned keeps the shifts well defined.
                for (int i = 0; i < 4; ++i)
                    payload[c.at + i] = static_cast<char>((static_cast<std::uint32_t>(c.value) >> (8 * i)) & 0xFF);
                patched = true;
            }
        // Guards the test itself: without a WELD section nothing would be patched, and the case
        // would not test what it says.
        EXPECT_EQ(patched, c.at > 0);
        int code = 0;
        // Each read gets a path of its own, so no case runs into a part made by an earlier one.
        const unsigned int read = pf::apply(image, path("read" + std::to_string(++file) + ".prt"), &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(read != 0, c.code == 0);
    }
}

TEST_F(Welds, HostCommandsRefuseWhatCannotBeAWeld) {
    // The point in off has z 9, above the upper plate's top at 4, so it touches neither plate.
    const double at[3] = {80, 25, 2}, off[3] = {80, 25, 9};
    const unsigned int bodies[2] = {lower_, upper_}, twice[2] = {lower_, lower_};
    unsigned int w = 0;
    struct Case {
        const char* what;
        std::function<int()> make;
        int code;
    };
    auto caught = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const host::HostError& e) {
            return e.code();
        }
        return 0;
    };
    (void)caught;
    // The upper plate's top edge at its far end, 60 beyond the end of the lower plate: a valid
    // edge of the right body with nothing of the other plate under it.
    const tag far_edge = edge_along_y(upper_, 160, 4);
    // Two kinds of refusal are told apart. Bad data is what can be seen from the arguments, such
    // as a wrong name, a repeated body or a guide that belongs to the other body given. No contact
    // is what the geometry decides: a point or edge off the plates, or 5 * 10.5 = 52.5 of weld on
    // a guide of 50.
    const std::vector<Case> cases = {
        {"a seam name for a spot", [&] { return WELD_create_spot(part_, "SEAM_WELD", at, 2, bodies, 3, 0, &w); },
         WELD_ERR_BAD_DATA},
        {"one body", [&] { return WELD_create_spot(part_, "SPOT_WELD", at, 1, bodies, 3, 0, &w); }, WELD_ERR_BAD_DATA},
        {"a body twice", [&] { return WELD_create_spot(part_, "SPOT_WELD", at, 2, twice, 3, 0, &w); },
         WELD_ERR_BAD_DATA},
        {"no diameter", [&] { return WELD_create_spot(part_, "SPOT_WELD", at, 2, bodies, 0, 0, &w); },
         WELD_ERR_BAD_DATA},
        {"a point off the plates", [&] { return WELD_create_spot(part_, "SPOT_WELD", off, 2, bodies, 3, 0, &w); },
         WELD_ERR_NO_CONTACT},
        {"no welds", [&] { return WELD_create_seam(part_, "BEAD", WELD_GUIDE_EDGE, seam_edge_, lower_, 0, 2, 0, &w); },
         WELD_ERR_BAD_DATA},
        {"welds longer than the guide",
         [&] { return WELD_create_seam(part_, "BEAD", WELD_GUIDE_EDGE, seam_edge_, lower_, 5, 10.5, 0, &w); },
         WELD_ERR_NO_CONTACT},
        {"a guide on the other body",
         [&] { return WELD_create_seam(part_, "BEAD", WELD_GUIDE_EDGE, seam_edge_, upper_, 1, 2, 0, &w); },
         WELD_ERR_BAD_DATA},
        {"a guide off the other body",
         [&] { return WELD_create_seam(part_, "BEAD", WELD_GUIDE_EDGE, far_edge, lower_, 1, 2, 0, &w); },
         WELD_ERR_NO_CONTACT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the attempt, so that a command which fails halfway and leaves something
        // behind is noticed.
        const std::string before = host::control::model_fingerprint();
        // These calls go straight to the host with no export around them, so the test has to
        // provide the frame for a host error itself, a new one for each case.
        kx::frame_scope scope;
        int code = 0;
        try {
            // A refusal may come back as a returned status or as a raised error; both end up in
            // code and are judged alike.
            code = c.make();
        } catch (const host::HostError& e) {
            // An error that this scope does not take as its own is passed on and fails the test.
            if (!scope.caught(e)) throw;
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not two whole
        // fingerprints.
        EXPECT_TRUE(host::control::model_fingerprint() == before) << "the model changed";
    }
    // Exactly fitting welds are taken: 5 of 10 on a guide of 50.
    EXPECT_EQ(WELD_create_seam(part_, "BEAD", WELD_GUIDE_EDGE, seam_edge_, lower_, 5, 10, 0, &w), 0);
    double spacing = -1;
    EXPECT_EQ(KX_WELD_ask_spacing_of_welds(w, &spacing), 0);
    EXPECT_NEAR(spacing, 0, 1e-7);
}

}  // namespace
