// Manufacturing geometry of operations and geometry groups: the kinds each
// class carries, boundaries from faces and from curves and what they
// refuse, application data in range, lists of entities by kind, deletion,
// undo, inheritance from geometry groups, the generators' view of a
// boundary as the model stands, copies, and the part file's section
// "CAMG" (handles kept; a section the reader cannot take makes the file
// corrupt).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_params.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_geometry_test {

namespace ho = host::objects;
namespace pf = host::part_file;
namespace geo = host::cam::geometry;

// Shared ground for the geometry tests: SetUp builds one block with a pocket and a hole and keeps
// the tags the tests ask about, while the helpers turn the host's allocated lists into vectors and
// its two ways of failing, an answer or a raised code, into one number. Faces are found by their
// shape and place, so the tests don't depend on the order in which the kernel lists them.
class CamGeometry : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        // The block takes its first dimension from this expression, so it must exist before the
        // block is made. A test can later set it to 90 and update to see whether boundaries follow
        // the model.
        ASSERT_EQ(make("length=80"), 0);
        // An 80 x 60 x 20 block at (5, 7, 0) with a pocket 30 x 16, 8 deep,
        // from its top, and a hole of radius 6 through it at (70, 50).
        part_block_ = feature("BLOCK", {"length", "60", "20"}, {5, 7, 0});
        // The body is asked for before the two subtractions because both name it as the target
        // they cut.
        body_ = FREC_ask_body(part_block_);
        // The pocket starts at z = 12 and is 8 high, so it ends flush with the top at 20 and
        // leaves a floor facing up at 12. It covers x 25 to 55 and y 20 to 36, clear of the
        // block's sides, so on the top face its opening is an island.
        feature("BLOCK", {"30", "16", "8"}, {25, 20, 12}, {}, body_, FEAT_SIGN_SUBTRACT);
        // The tool is 12 across and runs from z = -1 to 21, one beyond the block at either end, so
        // the hole goes right through and no end face of the cylinder falls on a face of the
        // block.
        feature("CYLINDER", {"12", "22"}, {70, 50, -1, 0, 0, 1}, {}, body_, FEAT_SIGN_SUBTRACT);
        op_ = make_object_of("mill_planar", "PLANAR_MILL", cls().opr, "OP");
        // The faces are looked up only now, when both cuts are done, so the tags belong to the
        // body as the tests use it.
        top_ = plane_face(20);
        floor_ = plane_face(12);
        hole_ = cylinder_face();
        // The finders answer 0 when nothing fits. Stopping here keeps a failed model from showing
        // up later as a puzzling refusal of tag 0.
        ASSERT_NE(top_, 0u);
        ASSERT_NE(floor_, 0u);
        ASSERT_NE(hole_, 0u);
    }

    // The planar face of the body facing +Z at height z.
    unsigned int plane_face(double z) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            // The surface's own normal may point into the material; multiplied by the sense it
            // points out of the face. The test on the product therefore passes over a face that
            // looks down at the same height.
            if (type == ZQ_SURF_PLANE && std::abs(p[2] - z) < 1e-9 && d[2] * sense > 0.999)
                return host::kernel::object_of(f);
        }
        return 0;
    }
    // The hole is the one round cut made in the body, so the first cylindrical face found is its
    // wall. A second round feature in SetUp would make this choice depend on the kernel's order.
    unsigned int cylinder_face() const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_CYLINDER) return host::kernel::object_of(f);
        }
        return 0;
    }
    // The edge objects of a face.
    static std::set<unsigned int> face_edges(unsigned int face) {
        // The kernel hands over an array that the caller must free. The entities are turned into
        // object tags first, and the set drops their order, so two results compare equal whenever
        // they hold the same edges.
        int* edges = nullptr;
        int n = 0;
        EXPECT_EQ(KI_idcoen_sm(host::kernel::entity_of(face), 5002, &edges, &n), 0);
        std::set<unsigned int> out;
        for (int i = 0; i < n; ++i) out.insert(host::kernel::object_of(edges[i]));
        SM_free(edges);
        return out;
    }
    unsigned int line(double x0, double y0, double z0, double x1, double y1, double z1) const {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    // Four lines round a 40 x 25 rectangle at height 3, given out of order
    // and some against the chain's run.
    std::vector<unsigned int> rectangle(double z = 3) const {
        // Taken counterclockwise from the first line, the chain is entry 0, then 3, 1 and 2, each
        // of the last three run backwards. Entries 0 and 1 share no end, so a reader that only
        // joined neighbours in the list would fail. Entries 0 to 2 alone leave the side at x = 50
        // open, which another test uses.
        return {line(10, 5, z, 50, 5, z), line(10, 30, z, 50, 30, z), line(10, 5, z, 10, 30, z),
                line(50, 30, z, 50, 5, z)};
    }
    static std::vector<unsigned int> take_list(int n, unsigned int* list) {
        // Takes over a list the host allocated: the tags are copied out before the memory is
        // freed. A null list with a count of 0 gives an empty vector and nothing to free.
        std::vector<unsigned int> out(list, list + n);
        if (list) SM_free(list);
        return out;
    }
    static std::vector<unsigned int> boundaries(void* object, int kind) {
        int n = -1;
        unsigned int* list = nullptr;
        BND_ask_boundaries(object, kind, &n, &list);
        return take_list(n, list);
    }
    static std::vector<unsigned int> items(unsigned int boundary) {
        int n = -1;
        unsigned int* list = nullptr;
        BND_ask_boundary_items(boundary, &n, &list);
        return take_list(n, list);
    }
    static std::vector<unsigned int> geom_items(void* object, int kind) {
        int n = -1;
        unsigned int* list = nullptr;
        CAMGEOM_ask_items(object, kind, &n, &list);
        return take_list(n, list);
    }
    // Reads the entity behind each item into a set, so the order of the items and any repeated
    // entity are lost. Tests that care about order walk the items themselves.
    static std::set<unsigned int> entities(unsigned int boundary) {
        std::set<unsigned int> out;
        for (unsigned int it : items(boundary)) {
            unsigned int e = 0;
            BND_ask_item_entity(it, &e);
            out.insert(e);
        }
        return out;
    }
    // Appends from a face; answers the host's answer, or the code raised.
    int from_face(void* object, int kind, unsigned int face, const BND_boundary_data_t& data) const {
        // The answer starts at -1, so a 0 can only come from an append that ran and succeeded. A
        // raised code wins over the answer; a test tells the two apart by the value it expects,
        // BND_ERR codes for bad entities and HOST_ERR codes for bad arguments.
        int answer = -1;
        const int code = raised([&] { answer = BND_append_bnd_from_face(object, kind, face, &data); });
        return code ? code : answer;
    }
    int from_curves(void* object, int kind, const std::vector<unsigned int>& curves, const BND_boundary_data_t& data,
                    BND_app_data_t* const* item_data = nullptr) const {
        int answer = -1;
        const int code = raised([&] {
            answer = BND_append_bnd_from_curve(object, kind, static_cast<int>(curves.size()), curves.data(), &data,
                                               item_data);
        });
        return code ? code : answer;
    }
    int append_items(void* object, int kind, const std::vector<unsigned int>& ents,
                     CAMGEOM_app_data_t* const* item_data = nullptr) const {
        int answer = -1;
        const int code = raised([&] {
            answer = CAMGEOM_append_items(object, kind, static_cast<int>(ents.size()), ents.data(), item_data);
        });
        return code ? code : answer;
    }
    // Deletes an object through the list of objects to delete.
    static int remove(unsigned int object) {
        // The order matters: the list is opened, the object is logged on it, and the update then
        // carries the deletion out. The result is 0 or the code raised on the way.
        return raised([&] {
            LM_open_list_for_delete();
            UPDATE_log_entity_to_delete(object);
            UPDATE_do_update();
        });
    }
    // For boundaries that are expected to resolve: a raised code fails the test and leaves an
    // empty vector. A test that expects the raise has to call the resolver directly, as the one
    // with the deleted curve does.
    static std::vector<geo::ResolvedBoundary> resolve(unsigned int object, int kind, double tol) {
        std::vector<geo::ResolvedBoundary> out;
        const host::Call call("geometry_test", nullptr);
        EXPECT_EQ(raised([&] { out = geo::resolve_boundaries(call, object, kind, tol); }), 0);
        return out;
    }
    // The signed area of a loop of items about +Z.
    static double area(const std::vector<geo::ResolvedItem>& loop) {
        // The shoelace sum over the points of all items, closed from the last back to the first. A
        // corner repeated where two items meet adds nothing, since a point crossed with itself is
        // zero. Heights are ignored: a 40 x 25 rectangle gives +1000 run counterclockwise seen
        // from above and -1000 run clockwise.
        std::vector<geo::P3> pts;
        for (const auto& it : loop) pts.insert(pts.end(), it.points.begin(), it.points.end());
        double a = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto& p = pts[i];
            const auto& q = pts[(i + 1) % pts.size()];
            a += p[0] * q[1] - q[0] * p[1];
        }
        return a / 2;
    }

    unsigned int part_block_ = 0, body_ = 0, top_ = 0, floor_ = 0, hole_ = 0;
    // An object pointer, unlike the tags above. The append and ask routines take it as it is; the
    // resolvers want the tag, got through OM_ask_object_tag.
    void* op_ = nullptr;
};

TEST_F(CamGeometry, KindsPerClass) {
    void* group = make_object_of("mill_planar", "WORKPIECE", cls().ncgeom, "WP");
    void* program = make_object_of("mill_planar", "PROGRAM", cls().nctask, "PROG");
    void* method = make_object_of("mill_planar", "MILL_ROUGH", cls().ncmthd, "METH");
    struct Case {
        const char* what;
        void* object;
        int kind;
        int boundary, list;
    };
    // The last two columns say whether the object carries the kind as boundaries and as a list of
    // entities. On an operation trim exists only as boundaries, floor and holes only as lists. A
    // null object is answered with 0 and not raised.
    const Case cases[] = {
        {"operation part", op_, CAM_GEOM_PART, 1, 1},
        {"operation blank", op_, CAM_GEOM_BLANK, 1, 1},
        {"operation check", op_, CAM_GEOM_CHECK, 1, 1},
        {"operation trim", op_, CAM_GEOM_TRIM, 1, 0},
        {"operation floor", op_, CAM_GEOM_FLOOR, 0, 1},
        {"operation holes", op_, CAM_GEOM_HOLES, 0, 1},
        {"operation kind 0", op_, 0, 0, 0},
        {"operation kind 7", op_, 7, 0, 0},
        {"geometry group part", group, CAM_GEOM_PART, 1, 1},
        {"geometry group check", group, CAM_GEOM_CHECK, 1, 1},
        {"geometry group trim", group, CAM_GEOM_TRIM, 0, 0},
        {"geometry group floor", group, CAM_GEOM_FLOOR, 0, 0},
        {"program group", program, CAM_GEOM_PART, 0, 0},
        {"method group", method, CAM_GEOM_PART, 0, 0},
        {"no object", nullptr, CAM_GEOM_PART, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BND_is_valid_object_and_type(c.object, c.kind), c.boundary) << c.what;
        EXPECT_EQ(CAMGEOM_is_valid_object_and_type(c.object, c.kind), c.list) << c.what;
        // A null application data is valid where the kind is.
        EXPECT_EQ(BND_is_valid_boundary_app_data(c.object, c.kind, nullptr), c.boundary) << c.what;
        EXPECT_EQ(CAMGEOM_is_valid_item_app_data(c.object, c.kind, nullptr), c.list) << c.what;
    }
    // A kind the object does not carry is refused by the routines.
    BND_boundary_data_t data{};
    // Floor is carried by the operation as a list but not as boundaries, and trim the other way
    // round, so the check has to look at the form asked for and not just at the kind. Even asking
    // for the boundaries of such a kind raises; it doesn't give an empty list.
    EXPECT_EQ(from_face(program, CAM_GEOM_PART, top_, data), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(from_face(op_, CAM_GEOM_FLOOR, top_, data), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(append_items(op_, CAM_GEOM_TRIM, {body_}), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { boundaries(group, CAM_GEOM_TRIM); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(CamGeometry, FromAFaceItsOuterLoopAndItsIslands) {
    BND_app_data_t app{};
    app.has_stock = 1;
    app.stock = 0.35;
    BND_boundary_data_t data{};
    data.material_side = BND_MATERIAL_OUTSIDE;
    data.tool_position = BND_TOOL_PAST;
    data.stock = 1.5;
    data.app_data = &app;
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    // The same face is taken a second time, now without islands and without application data. That
    // makes a second boundary with its own handle beside the first; the face is not treated as a
    // duplicate.
    data.ignore_islands = 1;
    data.app_data = nullptr;
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    const auto bnds = boundaries(op_, CAM_GEOM_PART);
    ASSERT_EQ(bnds.size(), 2u);
    EXPECT_NE(bnds[0], bnds[1]);
    // With islands: every edge of the face (4 outside, 4 round the pocket,
    // the hole's); without: the outer loop's 4, the edges at the block's
    // sides.
    EXPECT_EQ(entities(bnds[0]), face_edges(top_));
    const auto outer = entities(bnds[1]);
    EXPECT_EQ(outer.size(), 4u);
    for (unsigned int e : outer) {
        double box[6];
        PX_ask_box(e, box);
        // The block's sides stand at x = 5 and 85 and y = 7 and 67. The pocket stays within x 25
        // to 55 and y 20 to 36, the hole within 64 to 76 and 44 to 56, so no island edge can pass
        // this test by accident.
        EXPECT_TRUE(box[0] == 5 || box[3] == 85 || box[1] == 7 || box[4] == 67) << e;
        EXPECT_TRUE(face_edges(top_).count(e));
    }
    // The data read back (the application data apart).
    BND_boundary_data_t back{};
    BND_ask_boundary_data(bnds[0], &back);
    EXPECT_EQ(back.material_side, BND_MATERIAL_OUTSIDE);
    EXPECT_EQ(back.tool_position, BND_TOOL_PAST);
    EXPECT_EQ(back.stock, 1.5);
    EXPECT_EQ(back.ignore_islands, 0);
    EXPECT_EQ(back.app_data, nullptr);
    // On its own plane: the face's, its normal outward.
    EXPECT_EQ(back.plane_type, BND_PLANE_OWN);
    EXPECT_NEAR(back.origin[2], 20, 1e-9);
    EXPECT_NEAR(back.normal[2], 1, 1e-12);
    BND_app_data_t got{};
    EXPECT_EQ(BND_ask_boundary_app_data(bnds[0], &got), 1);
    EXPECT_EQ(got.has_stock, 1);
    EXPECT_EQ(got.stock, 0.35);
    // The structure still holds the first boundary's stock when it is passed again. The flag
    // reading 0 afterwards shows that asking a boundary without data clears it.
    EXPECT_EQ(BND_ask_boundary_app_data(bnds[1], &got), 0);
    EXPECT_EQ(got.has_stock, 0);
    BND_ask_boundary_data(bnds[1], &back);
    EXPECT_EQ(back.ignore_islands, 1);
}

TEST_F(CamGeometry, AFaceThatIsNoPlaneOrNoFace) {
    BND_boundary_data_t data{};
    // The hole's wall is a face, only not a flat one, and gets a code of its own, apart from the
    // one for entities that are no face at all.
    EXPECT_EQ(from_face(op_, CAM_GEOM_PART, hole_, data), BND_ERR_FACE_NOT_PLANAR);
    // The number is checked as well as the name, so a changed value of the constant fails here.
    EXPECT_EQ(BND_ERR_FACE_NOT_PLANAR, 1345024);
    // An edge, a body, a line and a dead tag are answered, not raised.
    const unsigned int edge = *face_edges(top_).begin();
    for (unsigned int e : {edge, body_, line(0, 0, 0, 1, 2, 0), 0u, 999999u})
        EXPECT_EQ(from_face(op_, CAM_GEOM_PART, e, data), BND_ERR_BAD_ENTITY) << e;
    EXPECT_TRUE(boundaries(op_, CAM_GEOM_PART).empty());
    // Data out of range is raised: nothing appended either.
    BND_boundary_data_t bad{};
    bad.material_side = 2;
    EXPECT_EQ(from_face(op_, CAM_GEOM_PART, top_, bad), HOST_ERR_BAD_ARGUMENT);
    bad = {};
    bad.plane_type = BND_PLANE_USER;  // a zero normal
    EXPECT_EQ(from_face(op_, CAM_GEOM_PART, top_, bad), HOST_ERR_BAD_ARGUMENT);
    bad = {};
    // Just above the largest stock. The limit of 1000 holds for the boundary's own stock as it
    // does for the stock in application data.
    bad.stock = 1000.5;
    EXPECT_EQ(from_face(op_, CAM_GEOM_PART, top_, bad), HOST_ERR_BAD_ARGUMENT);
    // Called without the helper, which takes the data by reference and so could not pass null.
    EXPECT_EQ(raised([&] { BND_append_bnd_from_face(op_, CAM_GEOM_PART, top_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_TRUE(boundaries(op_, CAM_GEOM_PART).empty());
}

TEST_F(CamGeometry, FromCurvesClosedOpenAndOutOfPlane) {
    BND_boundary_data_t data{};
    const auto rect = rectangle();
    const double at[3] = {1, 2, 3};
    unsigned int point = 0;
    ES_create_point(at, &point);
    struct Case {
        const char* what;
        std::vector<unsigned int> curves;
        int answer;
    };
    // The two gaps stand on either side of the joining tolerance: the last line ends 0.0011 or
    // 0.0009 from where the first begins, and only the smaller is closed. In the lifted case the
    // two lines at (20, 9) share the raised corner, so the chain does close and being out of plane
    // is the one thing wrong. A curve given twice counts as a chain that doesn't close.
    const Case cases[] = {
        {"closed, out of order", rect, 0},
        {"open: three sides", {rect[0], rect[1], rect[2]}, BND_ERR_OPEN_CHAIN},
        {"no curves", {}, BND_ERR_OPEN_CHAIN},
        {"a curve twice", {rect[0], rect[1], rect[2], rect[3], rect[0]}, BND_ERR_OPEN_CHAIN},
        {"a gap of 0.0011",
         {line(0, 0, 0, 20, 0, 0), line(20, 0, 0, 20, 9, 0), line(20, 9, 0, 0, 9, 0), line(0, 9, 0, 0, 0.0011, 0)},
         BND_ERR_OPEN_CHAIN},
        {"a gap of 0.0009",
         {line(0, 0, 0, 20, 0, 0), line(20, 0, 0, 20, 9, 0), line(20, 9, 0, 0, 9, 0), line(0, 9, 0, 0, 0.0009, 0)},
         0},
        {"a corner lifted 0.5",
         {line(0, 0, 0, 20, 0, 0), line(20, 0, 0, 20, 9, 0.5), line(20, 9, 0.5, 0, 9, 0), line(0, 9, 0, 0, 0, 0)},
         BND_ERR_NOT_PLANAR},
        {"a face among them", {rect[0], rect[1], rect[2], top_}, BND_ERR_BAD_ENTITY},
        {"a point among them", {rect[0], rect[1], rect[2], point}, BND_ERR_BAD_ENTITY},
    };
    // Counts the successes so far. Every case appends to the same operation and kind, so the size
    // must grow by one on success and stay put on a refusal, which shows that a refused chain
    // leaves nothing half made.
    std::size_t made = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(from_curves(op_, CAM_GEOM_TRIM, c.curves, data), c.answer) << c.what;
        if (c.answer == 0) ++made;
        EXPECT_EQ(boundaries(op_, CAM_GEOM_TRIM).size(), made) << c.what;
    }
    // Items in the order given, entities read back.
    const unsigned int b = boundaries(op_, CAM_GEOM_TRIM)[0];
    const auto its = items(b);
    ASSERT_EQ(its.size(), 4u);
    // The items keep the order of the call and not that of the chain: the second is the far side
    // at y = 30, though round the rectangle the line at x = 50 comes next.
    for (std::size_t i = 0; i < its.size(); ++i) {
        unsigned int e = 0;
        BND_ask_item_entity(its[i], &e);
        EXPECT_EQ(e, rect[i]);
    }
    // Edges of the model are curves too: the pocket floor's four.
    const auto floor_edges = face_edges(floor_);
    // The set gives the edges by rising tag, whatever their place round the pocket, so this too
    // relies on the chain being sorted by its ends.
    EXPECT_EQ(from_curves(op_, CAM_GEOM_PART, {floor_edges.begin(), floor_edges.end()}, data), 0);
}

TEST_F(CamGeometry, ItemApplicationDataFromCurvesAndTheirValidity) {
    BND_boundary_data_t data{};
    BND_app_data_t own{};
    own.has_tool_position = 1;
    own.tool_position = BND_TOOL_ON;
    own.has_stock = 1;
    own.stock = 2.5;
    BND_app_data_t bad = own;
    bad.stock = -1;
    const auto rect = rectangle();
    // The array runs parallel to the curves, with null for a curve that has no data of its own.
    // One entry out of range refuses the whole append, the good curves included.
    BND_app_data_t* const bad_list[] = {nullptr, &bad, nullptr, nullptr};
    EXPECT_EQ(from_curves(op_, CAM_GEOM_PART, rect, data, bad_list), HOST_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(boundaries(op_, CAM_GEOM_PART).empty());
    BND_app_data_t* const list[] = {nullptr, &own, nullptr, nullptr};
    ASSERT_EQ(from_curves(op_, CAM_GEOM_PART, rect, data, list), 0);
    const auto its = items(boundaries(op_, CAM_GEOM_PART)[0]);
    BND_app_data_t got{};
    // The second entry of the array belongs to the second curve, so the first item must come back
    // without data and the second with it.
    EXPECT_EQ(BND_ask_item_app_data(its[0], &got), 0);
    EXPECT_EQ(BND_ask_item_app_data(its[1], &got), 1);
    EXPECT_EQ(got.tool_position, BND_TOOL_ON);
    EXPECT_EQ(got.stock, 2.5);
}

TEST_F(CamGeometry, ApplicationDataInRangeAtTheLimits) {
    struct Case {
        const char* what;
        BND_app_data_t data;
        int valid;
    };
    // Starts from a structure of zeros, where each flag says its value is not set, so a case names
    // only what it changes.
    auto with = [](auto f) {
        BND_app_data_t d{};
        f(d);
        return d;
    };
    // Pairs on either side of each limit: a stock may be 0 to 1000 with both ends allowed, a
    // tolerance must be above 0 and at most 10. A value counts only when its flag is 1, so a stock
    // of 5000 with the flag at 0 is valid, while a flag of 2 is refused whatever the value.
    const Case cases[] = {
        {"nothing set", {}, 1},
        {"stock 1000", with([](auto& d) { d.has_stock = 1, d.stock = 1000; }), 1},
        {"stock 1000.0001", with([](auto& d) { d.has_stock = 1, d.stock = 1000.0001; }), 0},
        {"stock 0", with([](auto& d) { d.has_stock = 1, d.stock = 0; }), 1},
        {"stock -0.0001", with([](auto& d) { d.has_stock = 1, d.stock = -0.0001; }), 0},
        {"stock not a number", with([](auto& d) { d.has_stock = 1, d.stock = std::nan(""); }), 0},
        {"stock out of range but not set", with([](auto& d) { d.stock = 5000; }), 1},
        {"flag 2", with([](auto& d) { d.has_stock = 2, d.stock = 1; }), 0},
        {"tool past", with([](auto& d) { d.has_tool_position = 1, d.tool_position = BND_TOOL_PAST; }), 1},
        {"tool 3", with([](auto& d) { d.has_tool_position = 1, d.tool_position = 3; }), 0},
        {"tolerances 10, 0.004", with([](auto& d) { d.has_tolerances = 1, d.intol = 10, d.outtol = 0.004; }), 1},
        {"intol 10.0001", with([](auto& d) { d.has_tolerances = 1, d.intol = 10.0001, d.outtol = 1; }), 0},
        {"intol 0", with([](auto& d) { d.has_tolerances = 1, d.intol = 0, d.outtol = 1; }), 0},
        {"outtol 0", with([](auto& d) { d.has_tolerances = 1, d.intol = 1, d.outtol = 0; }), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BND_is_valid_boundary_app_data(op_, CAM_GEOM_PART, &c.data), c.valid) << c.what;
        EXPECT_EQ(BND_is_valid_item_app_data(op_, CAM_GEOM_TRIM, &c.data), c.valid) << c.what;
        // Never valid for a kind the object does not carry.
        EXPECT_EQ(BND_is_valid_item_app_data(op_, CAM_GEOM_HOLES, &c.data), 0) << c.what;
    }
    struct GeomCase {
        const char* what;
        CAMGEOM_app_data_t data;
        int valid;
    };
    auto gwith = [](auto f) {
        CAMGEOM_app_data_t d{};
        f(d);
        return d;
    };
    // A depth must be above 0, unlike a stock, and may reach 10000 itself. The -3 in the last case
    // is ignored because its flag is 0.
    const GeomCase gcases[] = {
        {"depth 10000", gwith([](auto& d) { d.has_depth = 1, d.depth = 10000; }), 1},
        {"depth 10000.001", gwith([](auto& d) { d.has_depth = 1, d.depth = 10000.001; }), 0},
        {"depth 0", gwith([](auto& d) { d.has_depth = 1, d.depth = 0; }), 0},
        {"depth flag 2", gwith([](auto& d) { d.has_depth = 2, d.depth = 5; }), 0},
        {"no depth", gwith([](auto& d) { d.depth = -3; }), 1},
    };
    for (const GeomCase& c : gcases) {
        EXPECT_EQ(CAMGEOM_is_valid_item_app_data(op_, CAM_GEOM_HOLES, &c.data), c.valid) << c.what;
        EXPECT_EQ(CAMGEOM_is_valid_item_app_data(op_, CAM_GEOM_TRIM, &c.data), 0) << c.what;
        // A depth is a hole's: on the part's items only its absence is valid.
        EXPECT_EQ(CAMGEOM_is_valid_item_app_data(op_, CAM_GEOM_PART, &c.data), c.data.has_depth == 0 ? 1 : 0)
            << c.what;
    }
}

// The largest gap between a closed polyline about a circle and the circle
// (the circle's centre and radius taken from the polyline's corners).
double largest_sagitta(const std::vector<geo::P3>& pts) {
    // The centre is taken as the mean of the corners, which holds only when they are spread evenly
    // and none is given twice. The largest distance of a corner is the radius, and each chord is
    // farthest from the circle at its middle. For a square in a circle of radius 6 the middle lies
    // 4.243 from the centre, a gap of 1.757.
    geo::P3 c{0, 0, 0};
    for (const geo::P3& p : pts)
        for (int i = 0; i < 3; ++i) c[i] += p[i] / static_cast<double>(pts.size());
    double r = 0, gap = 0;
    for (const geo::P3& p : pts) r = std::max(r, std::hypot(p[0] - c[0], p[1] - c[1]));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const geo::P3& a = pts[i];
        const geo::P3& b = pts[(i + 1) % pts.size()];
        gap = std::max(gap, r - std::hypot((a[0] + b[0]) / 2 - c[0], (a[1] + b[1]) / 2 - c[1]));
    }
    return gap;
}

TEST_F(CamGeometry, TolerancesOfTheApplicationDataDivideTheCurvesFiner) {
    // The top face's islands are the pocket and the hole's circle, which
    // is divided within the generator's 0.05 unless the boundary (or the
    // item) asks for less.
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    BND_app_data_t fine{};
    fine.has_tolerances = 1;
    // The two tolerances differ so that the test can tell which one counts. The circle must stay
    // within 0.0013, the smaller of them.
    fine.intol = 0.0013;
    fine.outtol = 0.002;
    data.app_data = &fine;
    // The fine boundary goes under another kind, so both can be resolved from the same face and
    // operation and compared side by side.
    ASSERT_EQ(from_face(op_, CAM_GEOM_CHECK, top_, data), 0);
    const unsigned int op = OM_ask_object_tag(op_);
    auto island = [&](int kind) {
        const auto rs = resolve(op, kind, 0.05);
        EXPECT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0].islands.size(), 2u);
        std::vector<geo::P3> circle;
        for (const auto& loop : rs[0].islands) {
            std::vector<geo::P3> pts;
            // The last point of an item is the first of the next one. Left in, the doubled corners
            // would pull the mean in largest_sagitta away from the centre.
            for (const auto& it : loop) pts.insert(pts.end(), it.points.begin(), it.points.end() - 1);
            // The islands come in no promised order, so the loop with the most points is taken as
            // the circle. The pocket has only four corners.
            if (pts.size() > circle.size()) circle = pts;
        }
        return circle;
    };
    const auto coarse = island(CAM_GEOM_PART);
    const auto finer = island(CAM_GEOM_CHECK);
    EXPECT_LE(largest_sagitta(coarse), 0.05 + 1e-9);
    // The part's circle must stay coarser than the check's tolerance, which shows that data on one
    // boundary doesn't reach another made from the same face.
    EXPECT_GT(largest_sagitta(coarse), 0.0013);
    EXPECT_LE(largest_sagitta(finer), 0.0013 + 1e-9);
    // The gap grows with the square of the chord. On a radius of 6, a gap of 0.05 needs about 25
    // chords and one of 0.0013 about 151, some six times as many, so a factor of 3 leaves room for
    // how the curve is divided.
    EXPECT_GT(finer.size(), 3 * coarse.size());
    // An item's own tolerances stand before its boundary's: a coarse item
    // keeps the generator's.
    BND_app_data_t coarse_item{};
    coarse_item.has_tolerances = 1;
    // With 10 on the items the boundary's 0.0013 no longer counts, yet the chords don't grow to a
    // gap of 10: the generator's 0.05 remains the upper bound, and the circle has as many points
    // as the part's.
    coarse_item.intol = coarse_item.outtol = 10;
    const unsigned int b = boundaries(op_, CAM_GEOM_CHECK)[0];
    for (unsigned int item : items(b)) BND_set_item_app_data(item, &coarse_item);
    EXPECT_EQ(island(CAM_GEOM_CHECK).size(), coarse.size());
}

TEST_F(CamGeometry, SetAndAskApplicationData) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, floor_, data), 0);
    const unsigned int b = boundaries(op_, CAM_GEOM_PART)[0];
    const unsigned int item = items(b)[2];
    BND_app_data_t app{};
    app.has_tolerances = 1;
    app.intol = 0.03;
    app.outtol = 0.07;
    BND_set_boundary_app_data(b, &app);
    BND_set_item_app_data(item, &app);
    BND_app_data_t got{};
    EXPECT_EQ(BND_ask_boundary_app_data(b, &got), 1);
    EXPECT_EQ(got.outtol, 0.07);
    EXPECT_EQ(BND_ask_item_app_data(item, &got), 1);
    EXPECT_EQ(got.intol, 0.03);
    // Out of range: refused, the data stays.
    BND_app_data_t bad = app;
    bad.intol = 11;
    EXPECT_EQ(raised([&] { BND_set_item_app_data(item, &bad); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { BND_set_boundary_app_data(b, &bad); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(BND_ask_item_app_data(item, &got), 1);
    EXPECT_EQ(got.intol, 0.03);
    // Null takes it away.
    BND_set_item_app_data(item, nullptr);
    EXPECT_EQ(BND_ask_item_app_data(item, &got), 0);
    EXPECT_EQ(BND_ask_boundary_app_data(b, &got), 1);
    // Geometry items.
    CAMGEOM_app_data_t depth{};
    depth.has_depth = 1;
    depth.depth = 14.5;
    // One entry for each entity of the append below: the point gets the depth, the hole's wall
    // none.
    CAMGEOM_app_data_t* const list[] = {&depth, nullptr};
    const double at[3] = {12, 14, 20};
    unsigned int point = 0;
    ES_create_point(at, &point);
    ASSERT_EQ(append_items(op_, CAM_GEOM_HOLES, {point, hole_}, list), 0);
    const auto gi = geom_items(op_, CAM_GEOM_HOLES);
    ASSERT_EQ(gi.size(), 2u);
    CAMGEOM_app_data_t g{};
    EXPECT_EQ(CAMGEOM_ask_item_app_data(gi[0], &g), 1);
    EXPECT_EQ(g.depth, 14.5);
    EXPECT_EQ(CAMGEOM_ask_item_app_data(gi[1], &g), 0);
    depth.depth = 0;
    EXPECT_EQ(raised([&] { CAMGEOM_set_item_app_data(gi[1], &depth); }), HOST_ERR_BAD_ARGUMENT);
    depth.depth = 3.25;
    CAMGEOM_set_item_app_data(gi[1], &depth);
    EXPECT_EQ(CAMGEOM_ask_item_app_data(gi[1], &g), 1);
    EXPECT_EQ(g.depth, 3.25);
    // Handles of nothing.
    for (unsigned int h : {0u, 987654u, gi[0]})
        EXPECT_EQ(raised([&] { BND_ask_boundary_app_data(h, &got); }), BND_ERR_NO_HANDLE) << h;
    EXPECT_EQ(raised([&] { CAMGEOM_ask_item_app_data(b, &g); }), BND_ERR_NO_HANDLE);
}

TEST_F(CamGeometry, GeometryListsTakeTheEntitiesOfTheirKind) {
    const double at[3] = {1, 2, 3};
    unsigned int point = 0;
    ES_create_point(at, &point);
    const unsigned int edge = *face_edges(top_).begin();
    const unsigned int ln = line(0, 0, 0, 3, 4, 0);
    struct Case {
        int kind;
        unsigned int entity;
        int answer;
    };
    // A part list takes bodies and faces but no edge or line. A floor has to be a flat face, so
    // the hole's wall is refused there, while holes take that wall or a point and refuse the flat
    // top.
    const Case cases[] = {
        {CAM_GEOM_PART, body_, 0},   {CAM_GEOM_PART, top_, 0},         {CAM_GEOM_PART, edge, BND_ERR_BAD_ENTITY},
        {CAM_GEOM_BLANK, body_, 0},  {CAM_GEOM_CHECK, hole_, 0},       {CAM_GEOM_CHECK, ln, BND_ERR_BAD_ENTITY},
        {CAM_GEOM_FLOOR, floor_, 0}, {CAM_GEOM_FLOOR, hole_, BND_ERR_BAD_ENTITY},
        {CAM_GEOM_FLOOR, body_, BND_ERR_BAD_ENTITY},
        {CAM_GEOM_HOLES, hole_, 0},  {CAM_GEOM_HOLES, point, 0},       {CAM_GEOM_HOLES, top_, BND_ERR_BAD_ENTITY},
        {CAM_GEOM_HOLES, 424242u, BND_ERR_BAD_ENTITY},
    };
    for (const Case& c : cases) {
        // Several rows append to the same kind, so each compares with the count just before it and
        // not with a fixed number.
        const std::size_t before = geom_items(op_, c.kind).size();
        EXPECT_EQ(append_items(op_, c.kind, {c.entity}), c.answer) << c.kind << " " << c.entity;
        EXPECT_EQ(geom_items(op_, c.kind).size(), before + (c.answer == 0 ? 1 : 0)) << c.kind << " " << c.entity;
    }
    // One bad entity among good ones: nothing appended.
    EXPECT_EQ(append_items(op_, CAM_GEOM_PART, {body_, edge}), BND_ERR_BAD_ENTITY);
    // The two entries are the body and the top face from the table. The good body in the refused
    // call was not added.
    EXPECT_EQ(geom_items(op_, CAM_GEOM_PART).size(), 2u);
    // Entities read back in order.
    std::vector<unsigned int> ents;
    for (unsigned int it : geom_items(op_, CAM_GEOM_PART)) {
        unsigned int e = 0;
        CAMGEOM_ask_item_entity(it, &e);
        ents.push_back(e);
    }
    EXPECT_EQ(ents, (std::vector<unsigned int>{body_, top_}));
    // The list names the body itself and also one of its faces, yet the body comes out once.
    EXPECT_EQ(geo::part_bodies(OM_ask_object_tag(op_)), std::vector<unsigned int>{body_});
}

TEST_F(CamGeometry, DeleteOneAndAll) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, floor_, data), 0);
    ASSERT_EQ(from_face(op_, CAM_GEOM_CHECK, floor_, data), 0);
    const auto part = boundaries(op_, CAM_GEOM_PART);
    const unsigned int check = boundaries(op_, CAM_GEOM_CHECK)[0];
    // Kept from before the deletion, to show that the handles of a boundary's items die with it.
    const unsigned int gone_item = items(part[0])[0];
    // Only a boundary of the kind and the object.
    EXPECT_EQ(raised([&] { BND_delete_boundary(op_, CAM_GEOM_CHECK, part[0]); }), BND_ERR_NO_HANDLE);
    BND_delete_boundary(op_, CAM_GEOM_PART, part[0]);
    EXPECT_EQ(boundaries(op_, CAM_GEOM_PART), std::vector<unsigned int>{part[1]});
    unsigned int e = 0;
    EXPECT_EQ(raised([&] { BND_ask_item_entity(gone_item, &e); }), BND_ERR_NO_HANDLE);
    EXPECT_EQ(raised([&] { BND_delete_boundary(op_, CAM_GEOM_PART, part[0]); }), BND_ERR_NO_HANDLE);
    BND_delete_boundaries(op_, CAM_GEOM_PART);
    EXPECT_TRUE(boundaries(op_, CAM_GEOM_PART).empty());
    EXPECT_EQ(boundaries(op_, CAM_GEOM_CHECK), std::vector<unsigned int>{check});
    // Geometry lists.
    ASSERT_EQ(append_items(op_, CAM_GEOM_PART, {body_, top_, floor_}), 0);
    ASSERT_EQ(append_items(op_, CAM_GEOM_CHECK, {hole_}), 0);
    const auto gi = geom_items(op_, CAM_GEOM_PART);
    // Two different refusals: check is a list the operation carries but this item is not in it, so
    // the handle is unknown; trim has no list at all, so the kind itself is a bad argument.
    EXPECT_EQ(raised([&] { CAMGEOM_delete_geometry_item(op_, CAM_GEOM_CHECK, gi[1]); }), BND_ERR_NO_HANDLE);
    EXPECT_EQ(raised([&] { CAMGEOM_delete_geometry_item(op_, CAM_GEOM_TRIM, gi[1]); }), HOST_ERR_BAD_ARGUMENT);
    CAMGEOM_delete_geometry_item(op_, CAM_GEOM_PART, gi[1]);
    // The item is taken out of the middle, and those around it keep their handles and their order.
    EXPECT_EQ(geom_items(op_, CAM_GEOM_PART), (std::vector<unsigned int>{gi[0], gi[2]}));
    CAMGEOM_delete_geometry(op_, CAM_GEOM_PART);
    EXPECT_TRUE(geom_items(op_, CAM_GEOM_PART).empty());
    EXPECT_EQ(geom_items(op_, CAM_GEOM_CHECK).size(), 1u);
    EXPECT_EQ(raised([&] { CAMGEOM_delete_geometry(op_, CAM_GEOM_TRIM); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(CamGeometry, UndoRollsBackAnAppendAndADeath) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    const unsigned int kept = boundaries(op_, CAM_GEOM_PART)[0];
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "append", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, floor_, data), 0);
    ASSERT_EQ(append_items(op_, CAM_GEOM_FLOOR, {floor_}), 0);
    const unsigned int added = boundaries(op_, CAM_GEOM_PART)[1];
    const unsigned int added_item = items(added)[0];
    // The older boundary is written to as well after the mark, and must come through the undo with
    // its handle and its entities.
    BND_set_item_app_data(items(kept)[0], nullptr);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(boundaries(op_, CAM_GEOM_PART), std::vector<unsigned int>{kept});
    EXPECT_TRUE(geom_items(op_, CAM_GEOM_FLOOR).empty());
    unsigned int e = 0;
    EXPECT_EQ(raised([&] { BND_ask_item_entity(added_item, &e); }), BND_ERR_NO_HANDLE);
    EXPECT_EQ(entities(kept), face_edges(top_));
    // An object's death takes its geometry; undo brings both back.
    const unsigned int op_tag = OM_ask_object_tag(op_);
    const unsigned int mark2 = UNDO_JQ_set_mark(1, "delete", &status);
    ASSERT_EQ(remove(op_tag), 0);
    unsigned int* list = nullptr;
    int n = 0;
    // Asked through the boundary's handle, because the operation itself is dead until the undo.
    // Afterwards the same object pointer serves again.
    EXPECT_EQ(raised([&] { BND_ask_boundary_items(kept, &n, &list); }), BND_ERR_NO_HANDLE);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark2, nullptr), 0);
    EXPECT_EQ(boundaries(op_, CAM_GEOM_PART), std::vector<unsigned int>{kept});
}

TEST_F(CamGeometry, ResolvedBoundariesAsTheModelStands) {
    BND_boundary_data_t data{};
    data.tool_position = BND_TOOL_ON;
    data.stock = 0.5;
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    const unsigned int op = OM_ask_object_tag(op_);
    const double tol = 0.004;
    auto rs = resolve(op, CAM_GEOM_PART, tol);
    ASSERT_EQ(rs.size(), 1u);
    const geo::ResolvedBoundary& r = rs[0];
    EXPECT_NEAR(r.normal[2], 1, 1e-12);
    EXPECT_NEAR(r.origin[2], 20, 1e-9);
    // The chain counterclockwise round 80 x 60, the islands clockwise: the
    // pocket's opening and the hole's circle (within the chord tolerance).
    EXPECT_NEAR(area(r.chain), 80 * 60, 1e-6);
    ASSERT_EQ(r.islands.size(), 2u);
    std::vector<double> areas{area(r.islands[0]), area(r.islands[1])};
    // The islands come in either order. Sorted by signed area the pocket is first, 30 x 16 = 480
    // run clockwise and so -480, then the circle at about -113.1.
    std::sort(areas.begin(), areas.end());
    const double circle = std::numbers::pi * 36;
    EXPECT_NEAR(areas[0], -480, 1e-6);
    // A polygon in the circle: a little less, by less than the chords' bulge.
    EXPECT_GT(circle + areas[1], 0);
    // The polygon lies inside the circle by at most the tolerance all the way round, so the
    // missing area is less than circumference times tolerance: 2 pi x 6 x 0.004, about 0.151.
    EXPECT_LT(circle + areas[1], 2 * std::numbers::pi * 6 * tol);
    for (const auto& it : r.chain) {
        EXPECT_EQ(it.tool_position, BND_TOOL_ON);
        EXPECT_EQ(it.stock, 0.5);
        for (const auto& p : it.points) EXPECT_NEAR(p[2], 20, 1e-9);
    }
    // Chords of the circle stay within the tolerance.
    for (const auto& loop : r.islands)
        for (const auto& it : loop)
            for (std::size_t i = 0; i + 1 < it.points.size(); ++i) {
                const double mx = (it.points[i][0] + it.points[i + 1][0]) / 2 - 70;
                const double my = (it.points[i][1] + it.points[i + 1][1]) / 2 - 50;
                const double d = std::hypot(mx, my);
                // Picks out the circle's chords, whose middles lie nearly 6 from its centre. The
                // pocket ends at x = 55, at least 15 away, so its sides are passed over.
                if (d < 7) EXPECT_GT(d, 6 - tol);
            }
    // An item's own data comes first, then the boundary's application data.
    const unsigned int b = boundaries(op_, CAM_GEOM_PART)[0];
    BND_app_data_t app{};
    app.has_stock = 1;
    app.stock = 2.75;
    BND_set_boundary_app_data(b, &app);
    // The structure is used again with other values after it was set on the boundary. The boundary
    // must still give 2.75 below, so what it holds is a copy.
    app.stock = 0.125;
    app.has_tool_position = 1;
    app.tool_position = BND_TOOL_TANGENT;
    unsigned int first_entity = 0;
    BND_ask_item_entity(items(b)[0], &first_entity);
    BND_set_item_app_data(items(b)[0], &app);
    const auto own = resolve(op, CAM_GEOM_PART, tol);
    ASSERT_EQ(own.size(), 1u);
    // Three levels show here: the item's own data, then the boundary's application data, then the
    // boundary itself. The boundary's application data sets only a stock, so the other items get
    // 2.75 from it but still take the tool position from the boundary. The item is recognised by
    // its entity, since the chain needn't follow the order of the items.
    for (const auto& it : own[0].chain) {
        EXPECT_EQ(it.stock, it.entity == first_entity ? 0.125 : 2.75);
        EXPECT_EQ(it.tool_position, it.entity == first_entity ? BND_TOOL_TANGENT : BND_TOOL_ON);
    }
    // The block made longer: the boundary follows.
    ASSERT_EQ(set("length", "90"), 0);
    ASSERT_EQ(update(), 0);
    rs = resolve(op, CAM_GEOM_PART, tol);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_NEAR(area(rs[0].chain), 90 * 60, 1e-6);
}

TEST_F(CamGeometry, ResolvedCurvesOnAPlaneOfTheUsers) {
    BND_boundary_data_t data{};
    data.plane_type = BND_PLANE_USER;
    data.origin[2] = -4;
    data.normal[2] = -2;  // made a unit normal
    ASSERT_EQ(from_curves(op_, CAM_GEOM_TRIM, rectangle(), data), 0);
    BND_boundary_data_t back{};
    BND_ask_boundary_data(boundaries(op_, CAM_GEOM_TRIM)[0], &back);
    EXPECT_EQ(back.normal[2], -1);
    const auto rs = resolve(OM_ask_object_tag(op_), CAM_GEOM_TRIM, 0.01);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].normal[2], -1);
    // Projected to z = -4, counterclockwise about -Z (clockwise seen from
    // above).
    EXPECT_NEAR(area(rs[0].chain), -40 * 25, 1e-9);
    for (const auto& it : rs[0].chain)
        for (const auto& p : it.points) EXPECT_NEAR(p[2], -4, 1e-12);
    // Normals far from unit length are directions all the same.
    for (const double scale : {1e200, 1e-300}) {
        BND_boundary_data_t big = data;
        big.normal[2] = 0;
        big.normal[0] = 3 * scale;
        big.normal[1] = -4 * scale;
        ASSERT_EQ(from_curves(op_, CAM_GEOM_CHECK, rectangle(), big), 0) << scale;
        BND_ask_boundary_data(boundaries(op_, CAM_GEOM_CHECK).back(), &back);
        EXPECT_NEAR(back.normal[0], 0.6, 1e-15) << scale;
        EXPECT_NEAR(back.normal[1], -0.8, 1e-15) << scale;
    }
    // A curve deleted: the generators are told.
    const auto its = items(boundaries(op_, CAM_GEOM_TRIM)[0]);
    unsigned int e = 0;
    BND_ask_item_entity(its[2], &e);
    ASSERT_EQ(remove(e), 0);
    // The resolver is called directly here, since the helper expects success. It raises for the
    // lost side and does not hand back a boundary with a gap.
    const host::Call call("geometry_test", nullptr);
    EXPECT_EQ(raised([&] { geo::resolve_boundaries(call, OM_ask_object_tag(op_), CAM_GEOM_TRIM, 0.01); }),
              BND_ERR_BAD_ENTITY);
}

TEST_F(CamGeometry, AnOperationUsesItsGeometryGroupsUntilItHasItsOwn) {
    void* outer = make_object_of("mill_planar", "WORKPIECE", cls().ncgeom, "WP");
    void* inner = make_object_of("mill_planar", "MILL_AREA", cls().ncgeom, "AREA");
    // The operation hangs under the inner group, the inner under the outer and the outer under the
    // root of the geometry view. The part lies on the outer and the blank on the inner, so finding
    // them takes a climb of two levels and of one.
    ASSERT_EQ(PARAM_place(outer, SETUP_ask_root(ptr(SETUP_ask_current_setup()), CAM_VIEW_GEOMETRY), 2, nullptr), 1);
    ASSERT_EQ(PARAM_place(inner, outer, 2, nullptr), 1);
    ASSERT_EQ(PARAM_place(op_, inner, 2, nullptr), 1);
    const unsigned int op = OM_ask_object_tag(op_);
    ASSERT_EQ(append_items(outer, CAM_GEOM_PART, {top_}), 0);
    ASSERT_EQ(append_items(inner, CAM_GEOM_BLANK, {body_}), 0);
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(outer, CAM_GEOM_CHECK, floor_, data), 0);
    // Only the top face is listed as the part, on the outer group, and the body is found from that
    // face.
    EXPECT_EQ(geo::part_bodies(op), std::vector<unsigned int>{body_});
    EXPECT_EQ(geo::resolve_items(op, CAM_GEOM_PART)[0].entity, top_);
    EXPECT_EQ(geo::resolve_items(op, CAM_GEOM_BLANK)[0].entity, body_);
    EXPECT_EQ(resolve(op, CAM_GEOM_CHECK, 0.01).size(), 1u);
    EXPECT_TRUE(geo::resolve_items(op, CAM_GEOM_FLOOR).empty());
    // Its own geometry of a kind stands in for the groups'.
    ASSERT_EQ(append_items(op_, CAM_GEOM_PART, {floor_}), 0);
    const auto own = geo::resolve_items(op, CAM_GEOM_PART);
    // One entry, not two: the operation's own list replaces what it would inherit of that kind and
    // is not added to it.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].entity, floor_);
    // Asked of the operation itself, the lists hold only its own.
    EXPECT_TRUE(geom_items(op_, CAM_GEOM_BLANK).empty());
}

TEST_F(CamGeometry, ADuplicatedOperationCarriesCopies) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, floor_, data), 0);
    ASSERT_EQ(append_items(op_, CAM_GEOM_HOLES, {hole_}), 0);
    void* copy = PARAM_duplicate(op_, PARAM_COPY_ALONE);
    ASSERT_NE(copy, nullptr);
    const auto mine = boundaries(op_, CAM_GEOM_PART);
    const auto its = boundaries(copy, CAM_GEOM_PART);
    ASSERT_EQ(its.size(), 1u);
    EXPECT_NE(its[0], mine[0]);
    // The copy has handles of its own but refers to the same edges of the model.
    EXPECT_EQ(entities(its[0]), entities(mine[0]));
    // Apart: deleting the copy's leaves the original's.
    BND_delete_boundaries(copy, CAM_GEOM_PART);
    EXPECT_EQ(boundaries(op_, CAM_GEOM_PART), mine);
    // Deleting the copy's boundaries leaves its list of holes alone, and those items too have
    // handles that differ from the original's.
    EXPECT_EQ(geom_items(copy, CAM_GEOM_HOLES).size(), 1u);
    EXPECT_NE(geom_items(copy, CAM_GEOM_HOLES), geom_items(op_, CAM_GEOM_HOLES));
}

// ---- the part file ----


class CamGeometrySection : public CamGeometry {
protected:
    // Encodes the part as a file and decodes it at once, which gives an image whose sections a
    // test can inspect or alter before applying it.
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // Points into the image, so the payload can be changed in place, but the pointer is good only
    // as long as the image lives and its list of sections is unchanged. Null means there is no
    // such section.
    static std::string* section(pf::Image& image, const char* id) {
        for (auto& [name, payload] : image.sections)
            if (name == id) return &payload;
        return nullptr;
    }
    static unsigned int named_op(unsigned int part, const char* name) {
        // The filter on the class keeps another object of the same name from being taken for the
        // operation.
        return ho::next_named(part, name, 0, [&](const ho::Object& x) { return ho::is_subclass(x.cls, cls().opr); });
    }
};

TEST_F(CamGeometrySection, SaveAndReopenKeepHandlesAndData) {
    BND_app_data_t app{};
    app.has_tolerances = 1;
    app.intol = 0.042;
    app.outtol = 0.0375;
    BND_boundary_data_t data{};
    data.material_side = BND_MATERIAL_OUTSIDE;
    data.stock = 0.75;
    data.app_data = &app;
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, top_, data), 0);
    data.app_data = nullptr;
    ASSERT_EQ(from_curves(op_, CAM_GEOM_TRIM, rectangle(), data), 0);
    CAMGEOM_app_data_t depth{};
    depth.has_depth = 1;
    depth.depth = 9.5;
    CAMGEOM_app_data_t* const list[] = {&depth};
    ASSERT_EQ(append_items(op_, CAM_GEOM_HOLES, {hole_}, list), 0);
    const unsigned int op = OM_ask_object_tag(op_);
    // The shape is resolved before the session is reset, since nothing of the old model can be
    // asked afterwards.
    const auto before = resolve(op, CAM_GEOM_PART, 0.01);
    const auto part_b = boundaries(op_, CAM_GEOM_PART);
    const auto trim_b = boundaries(op_, CAM_GEOM_TRIM);
    const auto holes = geom_items(op_, CAM_GEOM_HOLES);
    const auto trim_items = items(trim_b[0]);
    pf::Image image = saved(part_);
    ASSERT_NE(section(image, "CAMG"), nullptr);

    // Opened in a fresh session: the same handles.
    host::control::reset();
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    const unsigned int again = named_op(part, "OP");
    ASSERT_NE(again, 0u);
    void* p = ptr(again);
    EXPECT_EQ(boundaries(p, CAM_GEOM_PART), part_b);
    EXPECT_EQ(boundaries(p, CAM_GEOM_TRIM), trim_b);
    EXPECT_EQ(geom_items(p, CAM_GEOM_HOLES), holes);
    EXPECT_EQ(items(trim_b[0]), trim_items);
    BND_boundary_data_t back{};
    BND_ask_boundary_data(part_b[0], &back);
    EXPECT_EQ(back.material_side, BND_MATERIAL_OUTSIDE);
    EXPECT_EQ(back.stock, 0.75);
    BND_app_data_t got{};
    EXPECT_EQ(BND_ask_boundary_app_data(part_b[0], &got), 1);
    EXPECT_EQ(got.intol, 0.042);
    EXPECT_EQ(got.outtol, 0.0375);
    CAMGEOM_app_data_t g{};
    EXPECT_EQ(CAMGEOM_ask_item_app_data(holes[0], &g), 1);
    EXPECT_EQ(g.depth, 9.5);
    // Entities are the reopened part's: the boundary reads the same shape.
    unsigned int e = 0;
    CAMGEOM_ask_item_entity(holes[0], &e);
    EXPECT_EQ(ho::require(e).part, part);
    const auto after = resolve(again, CAM_GEOM_PART, 0.01);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(area(after[0].chain), area(before[0].chain), 1e-9);
    EXPECT_EQ(after[0].islands.size(), before[0].islands.size());
    // New handles come after the kept ones.
    ASSERT_EQ(append_items(p, CAM_GEOM_HOLES, {e}), 0);
    const auto more = geom_items(p, CAM_GEOM_HOLES);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_GT(more[1], trim_items.back());
}

TEST_F(CamGeometrySection, OpenedBesideItselfTheHandlesStayUnique) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_face(op_, CAM_GEOM_PART, floor_, data), 0);
    const auto mine = boundaries(op_, CAM_GEOM_PART);
    const auto my_items = items(mine[0]);
    pf::Image image = saved(part_);
    int code = 0;
    // The original is still open, so the handles in the file are already taken. The opened part
    // must get new ones, unlike in a fresh session, where they are kept.
    const unsigned int part = pf::apply(image, "beside.prt", &code);
    ASSERT_EQ(code, 0);
    void* p = ptr(named_op(part, "OP"));
    const auto theirs = boundaries(p, CAM_GEOM_PART);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_NE(theirs[0], mine[0]);
    const auto their_items = items(theirs[0]);
    EXPECT_EQ(their_items.size(), my_items.size());
    for (unsigned int h : their_items) EXPECT_EQ(std::count(my_items.begin(), my_items.end(), h), 0);
    // Each still reaches its own.
    EXPECT_EQ(entities(mine[0]), face_edges(floor_));
    unsigned int e = 0;
    // The handle given in place of the saved one leads to an edge of the opened part and not to
    // the edge it was copied from.
    BND_ask_item_entity(their_items[0], &e);
    EXPECT_EQ(ho::require(e).part, part);
}

TEST_F(CamGeometrySection, NoGeometryNoSection) {
    pf::Image image = saved(part_);
    EXPECT_EQ(section(image, "CAMG"), nullptr);
    ASSERT_EQ(append_items(op_, CAM_GEOM_PART, {body_}), 0);
    // An operation that had geometry and lost it must save like one that never had any, with no
    // empty section left behind.
    CAMGEOM_delete_geometry(op_, CAM_GEOM_PART);
    image = saved(part_);
    EXPECT_EQ(section(image, "CAMG"), nullptr);
}

TEST_F(CamGeometrySection, AUserPlaneOfAHugeNormalReopens) {
    BND_boundary_data_t data{};
    data.plane_type = BND_PLANE_USER;
    // The reader refuses a normal that is not of unit length, as the corrupt cases show, so this
    // file opens only if the normal was brought to unit length before it was written.
    data.normal[0] = 1e200;
    ASSERT_EQ(from_curves(op_, CAM_GEOM_TRIM, rectangle(), data), 0);
    int code = 0;
    const unsigned int part = pf::apply(saved(part_), "normal.prt", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(part, 0u);
}

TEST_F(CamGeometrySection, WhatTheReaderCannotTakeMakesTheFileCorrupt) {
    BND_boundary_data_t data{};
    ASSERT_EQ(from_curves(op_, CAM_GEOM_TRIM, rectangle(), data), 0);
    ASSERT_EQ(append_items(op_, CAM_GEOM_PART, {body_}), 0);
    const pf::Image sound = saved(part_);
    // A copy to look into, because the section finder wants an image it may change and the sound
    // one must stay as it is for every case.
    pf::Image probe = sound;
    const std::string payload = *section(probe, "CAMG");
    // One row: count, object number, size; then the row.
    ASSERT_EQ(le_word_at(payload, 0), 1u);
    // Three words of four bytes: the count of rows, then the object number and the size of the
    // only row.
    constexpr std::size_t kRow = 12;
    // A boundary: handle 0, kind 4, side 8, plane 12, origin 16, normal 40,
    // tool 64, stock 68, ignore 76, application data flag 77, face 78,
    // items 82; per item (13 bytes from 86): handle, entity, island, flag.
    // Then the geometry items: count, handle, kind, entity, flag.
    const std::size_t b = kRow + 4;
    const std::size_t item0 = b + 86;
    const std::size_t list = item0 + 4 * 13;
    // Both counts are checked at the computed places. If the layout shifts, the test stops here
    // and doesn't go on to alter the wrong bytes.
    ASSERT_EQ(le_word_at(payload, b + 82), 4u);
    ASSERT_EQ(le_word_at(payload, list), 1u);
    // These are the numbers the file gives its objects, not tags of the session, and they serve
    // below to point a field at an object of the wrong sort.
    const unsigned body_number = le_word_at(payload, list + 12);
    const unsigned line_number = le_word_at(payload, item0 + 4);
    const unsigned op_number = le_word_at(payload, 4);
    const unsigned handle = le_word_at(payload, b);
    auto word = [&](std::size_t at, unsigned v) {
        std::string s = payload;
        le_put_word(s, at, v);
        return s;
    };
    auto byte = [&](std::size_t at, unsigned char v) {
        std::string s = payload;
        s[at] = static_cast<char>(v);
        return s;
    };
    std::string longer = payload + '\0';
    // The row's size is raised with the extra byte, so the sizes agree and the reader can notice
    // the surplus only by what remains after the last item. The case cut short is the reverse: its
    // size word promises one byte more than there is.
    le_put_word(longer, 8, le_word_at(payload, 8) + 1);
    struct Case {
        const char* what;
        std::string payload;
        bool sound;
    };
    // Sound cases stand beside the broken ones to mark the limits: an island may be 4, the number
    // of items, but not 5, and a handle may be 0x7FFFFFFF but nothing above it. Giving an item its
    // boundary's handle is refused, so boundaries and items draw on one set of numbers.
    const Case cases[] = {
        {"as saved", payload, true},
        {"another kind the operation carries", word(b + 4, CAM_GEOM_PART), true},
        {"an island within the items", word(item0 + 8, 4), true},
        {"a kind no boundary has", word(b + 4, CAM_GEOM_HOLES), false},
        {"a material side 2", word(b + 8, 2), false},
        {"a tool position 3", word(b + 64, 3), false},
        {"a normal of length 2", [&] {
             std::string s = payload;
             const double two = 2;
             // The third component of the normal, two doubles past its start at 40. The plane
             // keeps its direction and only the length is wrong.
             s.replace(b + 40 + 16, 8, reinterpret_cast<const char*>(&two), 8);
             return s;
         }(),
         false},
        {"an ignore-islands flag 2", byte(b + 76, 2), false},
        {"an application data flag 2", byte(b + 77, 2), false},
        {"a face that is a line", word(b + 78, line_number), false},
        {"an island beyond the items", word(item0 + 8, 5), false},
        {"a handle at the largest a file keeps", word(item0, 0x7FFFFFFFu), true},
        {"a handle beyond it", word(item0, 0x80000000u), false},
        {"a handle 0", word(item0, 0), false},
        {"a handle given twice", word(item0, handle), false},
        {"an item of a body", word(item0 + 4, body_number), false},
        {"a list of a kind the operation has not", word(list + 8, CAM_GEOM_TRIM), false},
        {"a part list of a line", word(list + 12, line_number), false},
        {"more boundaries than the row holds", word(b - 4, 2), false},
        {"cut short", payload.substr(0, payload.size() - 1), false},
        {"bytes left over", longer, false},
        {"geometry of no manufacturing object", word(4, body_number), false},
        {"geometry of the part", word(4, 0), false},
    };
    // Were the two numbers equal, the case that gives the row to the body would change nothing and
    // prove nothing.
    ASSERT_NE(op_number, body_number);
    for (const Case& c : cases) {
        pf::Image image = sound;
        *section(image, "CAMG") = c.payload;
        // Counted anew for each case, because the part of a sound case stays open and adds its
        // objects. After a refusal the count must be the same, so nothing of a part read halfway
        // is left.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        const unsigned int part = pf::apply(image, "camg.prt", &code);
        if (c.sound) {
            EXPECT_EQ(code, 0) << c.what;
            EXPECT_NE(part, 0u) << c.what;
            continue;
        }
        EXPECT_EQ(part, 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
}

}  // namespace cam_geometry_test
