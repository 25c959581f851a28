// Manufacturing boundaries and geometry lists through the interface: a
// boundary from the floor of a pocket (its hole an island) and from
// curves, read back with their items, entities and application data; the
// geometry items of holes; the argument, tag, kind and application-data
// rules as one table; the entry checks with their log names; host errors
// inside the marked edits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/model/feature/undo.h"
#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"

namespace {

using namespace camtest;

// The expected statuses, spelled as numbers so that a changed value in the interface shows as a
// failure here. kBndBadInput is the answer to a null or zero argument and comes before every other
// check, even before the interface is open. The rule table tells these codes apart by whether a
// raise may lie behind them: kBndNotATag, kBndFaceNotPlanar, kBndHostBadArgument and the 13400xx
// codes may, the rest must leave the log empty.
constexpr int kBndBadInput = 1345000;
constexpr int kBndWrongKind = 1345005;
constexpr int kBndNotATag = 1345006;
constexpr int kBndFaceNotPlanar = 1345024;
constexpr int kBndBadEntity = 1345025;
constexpr int kBndBadAppData = 1345026;
constexpr int kBndOpenChain = 1340050;
constexpr int kBndNotPlanar = 1340051;
constexpr int kBndNoHandle = 1340053;
constexpr int kBndHostBadArgument = 670004;

// Taken before and after a call, the two counts must be equal: an edit may set a mark while it
// runs but must not leave it on the undo list.
std::size_t bnd_marks() { return host::undo::marks().size(); }

// The tags of a list, which it frees.
std::vector<tag> bnd_take(tag_list* list) {
    // The tags are copied out before the list is freed. The parameter is a copy of the caller's
    // pointer, so the caller's own variable still holds the old address afterwards and must not be
    // used again.
    std::vector<tag> out;
    for (tag_list* l = list; l; l = l->next)
        if (l->item != NULL_TAG) out.push_back(l->item);
    KX_MODL_delete_list(&list);
    return out;
}
// A list of handles handed out, which it frees.
std::vector<unsigned int> bnd_handles(int count, unsigned int* list) {
    // Copies first, frees second. The count must be the one the query gave with this list, because
    // the range runs from list to list + count; a null list with count 0 gives an empty vector.
    std::vector<unsigned int> out(list, list + count);
    KX_free(list);
    return out;
}

// Application data as one line, so that two structs are compared whole and a failure prints both.
// Flags and values are both written, so a value left behind under a cleared flag still shows.
// Stock 1.25 with tolerances 0.015 and 0.04 gives "stock 1 1.25 tool 0 0 tol 1 0.015 0.04". %g
// keeps six significant digits, so 1000.0001 and 1000 read the same; values that a test must tell
// apart have to differ within those digits.
std::string bnd_text(const KX_CAMBND_app_data_t& d) {
    char s[200];
    std::snprintf(s, sizeof s, "stock %d %g tool %d %d tol %d %g %g", d.has_stock, d.stock, d.has_tool_position,
                  d.tool_position, d.has_tolerances, d.intol, d.outtol);
    return s;
}
// The same for the data of a geometry item: a depth of 17.5 gives "depth 1 17.5", no data gives
// "depth 0 0".
std::string geom_text(const KX_CAMGEOM_app_data_t& d) {
    char s[64];
    std::snprintf(s, sizeof s, "depth %d %g", d.has_depth, d.depth);
    return s;
}

// Everything an object carries, as text: per kind its boundaries (data,
// application data, items with entity and application data) and its
// geometry items (entity, application data). Kinds it does not carry are
// left out.
std::string carried(tag owner) {
    // The text holds the handles as well as the values, so a boundary deleted and made again under
    // another handle counts as a change. Of the boundary data itself only the side and the stock
    // are written.
    std::string s;
    // Both families are asked for the same six kinds. The rule table shows the numbers next to
    // this range, 0 and 7, refused as wrong kinds.
    for (int kind = 1; kind <= 6; ++kind) {
        int n = 0;
        unsigned int* list = nullptr;
        // The status serves as the filter: an object that does not take this kind of boundary
        // answers an error and is passed over, so the same function works for a milling, a
        // drilling and a geometry group.
        if (KX_CAMBND_ask_boundaries(owner, kind, &n, &list) == 0) {
            for (unsigned int b : bnd_handles(n, list)) {
                // Declared inside the loop so that each boundary starts from zeros and no value of
                // the one before can slip into its line.
                KX_CAMBND_boundary_data_t d{};
                KX_CAMBND_app_data_t a{};
                KX_CAMBND_ask_boundary_data(b, &d);
                KX_CAMBND_ask_boundary_app_data(b, &a);
                s += "bnd " + std::to_string(kind) + " " + std::to_string(b) + " side " +
                     std::to_string(d.material_side) + " stock " + std::to_string(d.stock) + " " + bnd_text(a) + "\n";
                int m = 0;
                unsigned int* items = nullptr;
                KX_CAMBND_ask_boundary_items(b, &m, &items);
                // bnd_handles copies and frees the item list before the body of the loop runs, so
                // the queries inside work with no list outstanding.
                for (unsigned int item : bnd_handles(m, items)) {
                    tag e = NULL_TAG;
                    KX_CAMBND_app_data_t ia{};
                    KX_CAMBND_ask_item_entity(item, &e);
                    KX_CAMBND_ask_item_app_data(item, &ia);
                    s += "  item " + std::to_string(item) + " " + std::to_string(e) + " " + bnd_text(ia) + "\n";
                }
            }
        }
        // Asked apart from the boundaries, since one kind can be both: the milling operation
        // answers KX_CAM_GEOM_PART in both families, with separate lists. n and list can be used
        // again here because bnd_handles has already freed a boundary list.
        if (KX_CAMGEOM_ask_items(owner, kind, &n, &list) == 0) {
            for (unsigned int item : bnd_handles(n, list)) {
                tag e = NULL_TAG;
                KX_CAMGEOM_app_data_t a{};
                KX_CAMGEOM_ask_item_entity(item, &e);
                KX_CAMGEOM_ask_item_app_data(item, &a);
                s += "geom " + std::to_string(kind) + " " + std::to_string(item) + " " + std::to_string(e) + " " +
                     geom_text(a) + "\n";
            }
        }
    }
    return s;
}

// Gives each test its own model: a milling and a drilling operation, a geometry group, a program
// group and a plate whose pocket floor and hole face are found by their geometry. The static
// helpers make curves and read handles back; they use EXPECT and not ASSERT because they return
// values, and a fatal assertion needs a void function.
class CamBndTest : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop
        // too, so that no test goes on with a half-made model.
        ASSERT_NO_FATAL_FAILURE(session());
        ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op_), 0);
        ASSERT_EQ(KX_OPER_create("drill", "DRILLING", &drill_), 0);
        ASSERT_EQ(KX_NCGEOM_create("mill_planar", "WORKPIECE", &geom_), 0);
        // The program group is there to be refused: the rule table uses it as a valid object that
        // takes neither boundaries nor geometry items.
        ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog_), 0);
        ASSERT_NO_FATAL_FAILURE(plate());
    }

    // A 90 x 70 x 24 plate with a 40 x 30 pocket 15 deep open at its top
    // and an 8 mm hole through the pocket's floor.
    void plate() {
        tag feature = NULL_TAG;
        double corner[3] = {150, 10, 0};
        const char* size[3] = {"90", "70", "24"};
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body_), 0);
        // The cutting block starts at z = 9 and is 20 high, so it ends at z = 29, above the
        // plate's top at 24. That leaves the pocket open at the top, 24 - 9 = 15 deep, with its
        // floor at z = 9.
        double pocket_corner[3] = {165, 25, 9};
        const char* pocket[3] = {"40", "30", "20"};
        ASSERT_EQ(KX_MODL_create_block(2, body_, pocket_corner, pocket, &feature), 0);
        // The axis runs through the middle of the pocket: x = 165 + 40 / 2 = 185 and y = 25 + 30 /
        // 2 = 40. From z = -3 the cylinder is 40 long and ends at z = 37, past the plate on both
        // sides, so the hole goes right through and its edge becomes an inner loop of the floor.
        double hole_at[3] = {185, 40, -3}, up[3] = {0, 0, 1};
        ASSERT_EQ(KX_MODL_create_cylinder(2, body_, hole_at, "40", "8", up, &feature), 0);
        // Asked again from the last feature, so that the faces below are those of the body with
        // the pocket and the hole in it.
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body_), 0);
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body_, &faces), 0);
        for (tag f : bnd_take(faces)) {
            int type = 0, sense = 0;
            double point[3], dir[3], box[6], r = 0, r2 = 0;
            ASSERT_EQ(KX_MODL_ask_face_data(f, &type, point, dir, box, &r, &r2, &sense), 0);
            // The hole is the one cylindrical face of this body. A second round feature would make
            // the choice depend on the order of the list.
            if (type == KX_MODL_FACE_CYLINDER) hole_ = f;
            // The floor is the plane whose box is flat at z = 9. The plate's bottom lies at 0, its
            // top at 24, and the pocket's walls reach from 9 to 24, so none of them has both its
            // lowest and highest z at 9. Moving the pocket in z means changing both numbers here.
            if (type == KX_MODL_FACE_PLANE && std::fabs(box[2] - 9) < 1e-9 && std::fabs(box[5] - 9) < 1e-9) floor_ = f;
        }
        // A face not found has to stop here: as NULL_TAG it would later be answered as a null
        // argument and the tests would fail for a misleading reason.
        ASSERT_NE(hole_, NULL_TAG);
        ASSERT_NE(floor_, NULL_TAG);
    }

    // Lines through the points in turn; closed: back to the first.
    static std::vector<tag> lines(const std::vector<std::array<double, 3>>& points, bool closed = true) {
        std::vector<tag> out;
        // Four points give four lines when closed and three when open. There must be at least one
        // point, since the open case subtracts one from an unsigned size.
        const std::size_t n = closed ? points.size() : points.size() - 1;
        for (std::size_t i = 0; i < n; ++i) {
            line_data l{};
            const auto& a = points[i];
            // The remainder leads the last line back: with four points, i = 3 ends at points[4 %
            // 4], the first. In the open case i stops one short and never wraps.
            const auto& b = points[(i + 1) % points.size()];
            for (int k = 0; k < 3; ++k) l.start_point[k] = a[k], l.end_point[k] = b[k];
            tag t = NULL_TAG;
            EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
            out.push_back(t);
        }
        return out;
    }
    // A quadrilateral at z = 30 (no square).
    static std::vector<tag> quad() { return lines({{{12, -4, 30}}, {{61, -4, 30}}, {{61, 27, 30}}, {{12, 27, 30}}}); }
    // A closed chain of three curves, at another height than the quadrilateral, so that a second
    // boundary of the same kind can be told from the first by its entities.
    static std::vector<tag> triangle() { return lines({{{0, 0, 40}}, {{35, 0, 40}}, {{10, 22, 40}}}); }

    // Valid data for every append; tests change single fields of the result. The pointer is stored
    // as given, so the application data must live at least as long as the returned struct is used.
    static KX_CAMBND_boundary_data_t data(KX_CAMBND_app_data_t* app = nullptr) {
        KX_CAMBND_boundary_data_t d{};
        d.material_side = KX_CAMBND_MATERIAL_INSIDE;
        d.plane_type = KX_CAMBND_PLANE_OWN;
        d.tool_position = KX_CAMBND_TOOL_TANGENT;
        d.stock = 0.35;
        d.app_data = app;
        return d;
    }
    // The handles come in the order of appending, which the tests rely on when they take index 0
    // for the first boundary made.
    std::vector<unsigned int> boundaries(tag owner, int kind) {
        int n = -1;
        unsigned int* list = nullptr;
        EXPECT_EQ(KX_CAMBND_ask_boundaries(owner, kind, &n, &list), 0);
        return bnd_handles(n, list);
    }
    // For a boundary of curves the items stand in the order of the curves, so index i here belongs
    // to curve i of the append.
    static std::vector<unsigned int> items_of(unsigned int boundary) {
        int n = -1;
        unsigned int* list = nullptr;
        EXPECT_EQ(KX_CAMBND_ask_boundary_items(boundary, &n, &list), 0);
        return bnd_handles(n, list);
    }
    // The geometry list's counterpart of boundaries(); its handles go to the KX_CAMGEOM calls. The
    // rule table shows a boundary's item refused there as an unknown handle.
    static std::vector<unsigned int> geom_items(tag owner, int kind) {
        int n = -1;
        unsigned int* list = nullptr;
        EXPECT_EQ(KX_CAMGEOM_ask_items(owner, kind, &n, &list), 0);
        return bnd_handles(n, list);
    }
    // Keeps the order of the items, so comparing the result with a vector of curves checks the
    // sequence as well as the members.
    static std::vector<tag> entities(const std::vector<unsigned int>& items) {
        std::vector<tag> out;
        for (unsigned int i : items) {
            tag e = NULL_TAG;
            EXPECT_EQ(KX_CAMBND_ask_item_entity(i, &e), 0);
            out.push_back(e);
        }
        return out;
    }
    // The number of marks of the name set since the journal was cleared.
    static int marks_named(const char* name) {
        int n = 0;
        // Each journal entry whose text equals the name adds one, so only marks set under the
        // function's own name count. The journal must be cleared just before the call under test,
        // or marks from the set-up are counted too.
        for (const auto& c : ctl::calls("UNDO_JQ_set_mark")) n += std::string(c.text) == name;
        return n;
    }
    // The objects the tests append to. The program group is not part of the text, as the calls on
    // it are expected to be refused.
    std::string all_carried() const { return carried(op_) + carried(drill_) + carried(geom_); }

    tag op_ = NULL_TAG, drill_ = NULL_TAG, geom_ = NULL_TAG, prog_ = NULL_TAG;
    tag body_ = NULL_TAG, floor_ = NULL_TAG, hole_ = NULL_TAG;
    // Room for the answers of queries that are expected to fail or to come back empty.
    int n_ = 0;
    unsigned int* list_ = nullptr;
};

// The expected edges are read from the model first and then compared with the boundary's items,
// once with the hole as an island and once without. The application data is read through its own
// query, never through the boundary data.
TEST_F(CamBndTest, AFloorFaceGivesItsLoopsEdgesAsItemsAndKeepsTheData) {
    loop_list* loops = nullptr;
    ASSERT_EQ(KX_MODL_ask_face_loops(floor_, &loops), 0);
    std::set<tag> outer, all;
    for (loop_list* l = loops; l; l = l->next)
        for (tag_list* e = l->edge_list; e; e = e->next) {
            // Loop type 1 is taken as the outer loop; the check for four edges below confirms it,
            // as the pocket is a rectangle.
            if (l->type == 1) outer.insert(e->item);
            all.insert(e->item);
        }
    KX_MODL_delete_loop_list(&loops);
    ASSERT_EQ(outer.size(), 4u);
    ASSERT_GT(all.size(), outer.size()) << "the hole is an inner loop of the floor";

    KX_CAMBND_app_data_t app{};
    app.has_stock = 1;
    app.stock = 1.25;
    app.has_tolerances = 1;
    app.intol = 0.015;
    app.outtol = 0.04;
    KX_CAMBND_boundary_data_t d = data(&app);
    ctl::clear_journal();
    // Counted before the append. The journal then shows one mark set under the function's name
    // while the list keeps its length, which together prove that the mark was set and taken away
    // again.
    const std::size_t marks = bnd_marks();
    ASSERT_EQ(KX_CAMBND_append_bnd_from_face(op_, KX_CAM_GEOM_PART, floor_, &d), 0);
    EXPECT_EQ(marks_named("KX_CAMBND_append_bnd_from_face"), 1);
    EXPECT_EQ(bnd_marks(), marks);

    const std::vector<unsigned int> b = boundaries(op_, KX_CAM_GEOM_PART);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0], 0u);
    KX_CAMBND_boundary_data_t back{};
    // Set to a real address on purpose: the null expected afterwards proves that the query writes
    // this field and does not just leave it alone.
    back.app_data = &app;
    ASSERT_EQ(KX_CAMBND_ask_boundary_data(b[0], &back), 0);
    EXPECT_EQ(back.material_side, KX_CAMBND_MATERIAL_INSIDE);
    EXPECT_EQ(back.plane_type, KX_CAMBND_PLANE_OWN);
    EXPECT_EQ(back.tool_position, KX_CAMBND_TOOL_TANGENT);
    EXPECT_DOUBLE_EQ(back.stock, 0.35);
    EXPECT_EQ(back.ignore_islands, 0);
    EXPECT_EQ(back.app_data, nullptr);
    KX_CAMBND_app_data_t app_back{};
    ASSERT_EQ(KX_CAMBND_ask_boundary_app_data(b[0], &app_back), 0);
    EXPECT_EQ(bnd_text(app_back), bnd_text(app));
    const std::vector<tag> e = entities(items_of(b[0]));
    EXPECT_EQ(std::set<tag>(e.begin(), e.end()), all);
    // Comparing sets hides duplicates, so the size is compared too: an edge listed twice would
    // pass the line above but fail here.
    EXPECT_EQ(e.size(), all.size());

    // Without islands, onto the check boundaries of a geometry group: the
    // outer loop alone, and no application data.
    d = data();
    // With islands ignored only the four outer edges may remain; the edge of the hole must be
    // missing.
    d.ignore_islands = 1;
    ASSERT_EQ(KX_CAMBND_append_bnd_from_face(geom_, KX_CAM_GEOM_CHECK, floor_, &d), 0);
    const std::vector<unsigned int> c = boundaries(geom_, KX_CAM_GEOM_CHECK);
    ASSERT_EQ(c.size(), 1u);
    const std::vector<tag> ce = entities(items_of(c[0]));
    EXPECT_EQ(std::set<tag>(ce.begin(), ce.end()), outer);
    // app_back still holds the values of the first boundary, and the flag is set again here. The
    // answer for a boundary without data must overwrite all of it, as the text compares the values
    // as well as the flags.
    app_back.has_stock = 1;
    ASSERT_EQ(KX_CAMBND_ask_boundary_app_data(c[0], &app_back), 0);
    EXPECT_EQ(bnd_text(app_back), bnd_text(KX_CAMBND_app_data_t{}));
    // Boundaries of one kind are apart from the geometry list of that kind.
    EXPECT_EQ(geom_items(op_, KX_CAM_GEOM_PART).size(), 0u);
}

// Puts both a boundary and a geometry item on the operation first, so that carried() reaches the
// boundary, item and geometry queries and not just the two that list handles.
TEST_F(CamBndTest, TheQueriesLeaveTheModelAndTheUndoListAsTheyWere) {
    KX_CAMBND_boundary_data_t d = data();
    ASSERT_EQ(KX_CAMBND_append_bnd_from_face(op_, KX_CAM_GEOM_PART, floor_, &d), 0);
    tag floor[1] = {floor_};
    ASSERT_EQ(KX_CAMGEOM_append_items(op_, KX_CAM_GEOM_FLOOR, 1, floor, nullptr), 0);
    const std::string before = carried(op_);
    const std::size_t marks = bnd_marks();
    // Cleared after the set-up, whose appends set marks of their own; the count of zero below then
    // speaks for the queries alone.
    ctl::clear_journal();
    // carried() asks every query of both families, twice here.
    EXPECT_EQ(carried(op_), before);
    EXPECT_EQ(carried(op_), before);
    EXPECT_EQ(bnd_marks(), marks);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_set_mark"), 0);
}

// Follows two boundaries of one kind through their whole life: append with and without item data,
// read back in order, change the data, delete one, delete the rest. The second boundary is there
// to show that edits and the single deletion touch only the one named.
TEST_F(CamBndTest, CurvesGiveItemsInOrderWithTheirOwnDataWhichCanBeSetAndDeleted) {
    const std::vector<tag> q = quad();
    KX_CAMBND_app_data_t second{}, fourth{};
    second.has_tool_position = 1;
    second.tool_position = KX_CAMBND_TOOL_PAST;
    fourth.has_tolerances = 1;
    fourth.intol = 0.03;
    fourth.outtol = 0.07;
    // Runs parallel to the curves: entry i is the data of curve i, and null means that the item
    // has none. Gaps before and between the entries show that data is not shifted to the wrong
    // item.
    KX_CAMBND_app_data_t* item_data[] = {nullptr, &second, nullptr, &fourth};
    KX_CAMBND_boundary_data_t d = data();
    d.material_side = KX_CAMBND_MATERIAL_OUTSIDE;
    // The call takes a pointer to non-const tags, so it gets a copy; q stays as made and serves as
    // the expected order below.
    std::vector<tag> curves = q;
    ctl::clear_journal();
    ASSERT_EQ(KX_CAMBND_append_bnd_from_curve(op_, KX_CAM_GEOM_BLANK, 4, curves.data(), &d, item_data), 0);
    EXPECT_EQ(marks_named("KX_CAMBND_append_bnd_from_curve"), 1);
    const std::vector<tag> t = triangle();
    curves = t;
    ASSERT_EQ(KX_CAMBND_append_bnd_from_curve(op_, KX_CAM_GEOM_BLANK, 3, curves.data(), &d, nullptr), 0);

    const std::vector<unsigned int> b = boundaries(op_, KX_CAM_GEOM_BLANK);
    ASSERT_EQ(b.size(), 2u);
    const std::vector<unsigned int> items = items_of(b[0]);
    EXPECT_EQ(entities(items), q);
    EXPECT_EQ(entities(items_of(b[1])), t);
    const KX_CAMBND_app_data_t none{};
    // Items 0 and 2 must read as empty data and not as an error, since no data is a valid answer
    // of this query.
    const std::string want[] = {bnd_text(none), bnd_text(second), bnd_text(none), bnd_text(fourth)};
    for (std::size_t i = 0; i < items.size(); ++i) {
        KX_CAMBND_app_data_t a{};
        ASSERT_EQ(KX_CAMBND_ask_item_app_data(items[i], &a), 0);
        EXPECT_EQ(bnd_text(a), want[i]) << "item " << i;
    }

    // Set: an item's data and the boundary's; null takes the item's away.
    KX_CAMBND_app_data_t thicker{};
    thicker.has_stock = 1;
    thicker.stock = 2.625;
    ASSERT_EQ(KX_CAMBND_set_item_app_data(op_, KX_CAM_GEOM_BLANK, b[0], items[0], &thicker), 0);
    // Null is a valid argument here, unlike for the object, the boundary or the item: it removes
    // the data, and the item then reads like one that never had any.
    ASSERT_EQ(KX_CAMBND_set_item_app_data(op_, KX_CAM_GEOM_BLANK, b[0], items[1], nullptr), 0);
    // Set on the other boundary, to show that the handle picks the boundary and not its place in
    // the list.
    ASSERT_EQ(KX_CAMBND_set_boundary_app_data(op_, KX_CAM_GEOM_BLANK, b[1], &fourth), 0);
    KX_CAMBND_app_data_t a{};
    ASSERT_EQ(KX_CAMBND_ask_item_app_data(items[0], &a), 0);
    EXPECT_EQ(bnd_text(a), bnd_text(thicker));
    ASSERT_EQ(KX_CAMBND_ask_item_app_data(items[1], &a), 0);
    EXPECT_EQ(bnd_text(a), bnd_text(none));
    ASSERT_EQ(KX_CAMBND_ask_boundary_app_data(b[1], &a), 0);
    EXPECT_EQ(bnd_text(a), bnd_text(fourth));

    // Delete one, then all; the lists are empty and null.
    ASSERT_EQ(KX_CAMBND_delete_boundary(op_, KX_CAM_GEOM_BLANK, b[0]), 0);
    // The remaining boundary must keep its handle: callers may go on using handles they hold after
    // a neighbour is deleted.
    EXPECT_EQ(boundaries(op_, KX_CAM_GEOM_BLANK), std::vector<unsigned int>{b[1]});
    // The handle of the deleted boundary is now unknown to the host, and asking for its items is
    // an error and not an empty list.
    EXPECT_EQ(KX_CAMBND_ask_boundary_items(b[0], &n_, &list_), kBndNoHandle);
    ASSERT_EQ(KX_CAMBND_delete_boundaries(op_, KX_CAM_GEOM_BLANK), 0);
    n_ = 5;
    // Count and pointer are filled with wrong values beforehand, so that the 0 and the null below
    // can only come from the query. The address is just a marker and is neither read nor freed.
    list_ = reinterpret_cast<unsigned int*>(&n_);
    ASSERT_EQ(KX_CAMBND_ask_boundaries(op_, KX_CAM_GEOM_BLANK, &n_, &list_), 0);
    EXPECT_EQ(n_, 0);
    EXPECT_EQ(list_, nullptr);
}

// Uses two sorts of entity in one list, a face and a point, and a second list on another operation
// that must outlast the deletion of the first.
TEST_F(CamBndTest, HolesTakeCylindricalFacesAndPointsWithTheirDepths) {
    // On the plate's top at z = 24 and beside the pocket, which ends at y = 55.
    double at[3] = {171.5, 62.25, 24};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    KX_CAMGEOM_app_data_t depth{};
    depth.has_depth = 1;
    depth.depth = 17.5;
    tag entities[] = {hole_, point};
    // The face gets no depth and the point gets 17.5, so a mix-up of the two entries would show
    // when they are read back.
    KX_CAMGEOM_app_data_t* item_data[] = {nullptr, &depth};
    ctl::clear_journal();
    ASSERT_EQ(KX_CAMGEOM_append_items(drill_, KX_CAM_GEOM_HOLES, 2, entities, item_data), 0);
    EXPECT_EQ(marks_named("KX_CAMGEOM_append_items"), 1);
    const std::vector<unsigned int> items = geom_items(drill_, KX_CAM_GEOM_HOLES);
    ASSERT_EQ(items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        tag e = NULL_TAG;
        KX_CAMGEOM_app_data_t a{};
        ASSERT_EQ(KX_CAMGEOM_ask_item_entity(items[i], &e), 0);
        EXPECT_EQ(e, entities[i]);
        ASSERT_EQ(KX_CAMGEOM_ask_item_app_data(items[i], &a), 0);
        EXPECT_EQ(geom_text(a), geom_text(i == 0 ? KX_CAMGEOM_app_data_t{} : depth));
    }
    KX_CAMGEOM_app_data_t deeper{};
    deeper.has_depth = 1;
    deeper.depth = 9.25;
    // This item was appended without data, so setting must work where there was nothing to
    // replace.
    ASSERT_EQ(KX_CAMGEOM_set_item_app_data(drill_, KX_CAM_GEOM_HOLES, items[0], &deeper), 0);
    KX_CAMGEOM_app_data_t a{};
    ASSERT_EQ(KX_CAMGEOM_ask_item_app_data(items[0], &a), 0);
    EXPECT_EQ(geom_text(a), geom_text(deeper));

    // The floor of the pocket as the floor geometry of the milling.
    tag floor[] = {floor_};
    ASSERT_EQ(KX_CAMGEOM_append_items(op_, KX_CAM_GEOM_FLOOR, 1, floor, nullptr), 0);
    EXPECT_EQ(geom_items(op_, KX_CAM_GEOM_FLOOR).size(), 1u);

    ASSERT_EQ(KX_CAMGEOM_delete_item(drill_, KX_CAM_GEOM_HOLES, items[0]), 0);
    // Deleting the first item leaves the second under its old handle.
    EXPECT_EQ(geom_items(drill_, KX_CAM_GEOM_HOLES), std::vector<unsigned int>{items[1]});
    ctl::clear_journal();
    ASSERT_EQ(KX_CAMGEOM_delete_geometry(drill_, KX_CAM_GEOM_HOLES), 0);
    EXPECT_EQ(marks_named("KX_CAMGEOM_delete_geometry"), 1);
    EXPECT_EQ(geom_items(drill_, KX_CAM_GEOM_HOLES).size(), 0u);
    // The floor list belongs to another object and another kind, so deleting the holes must not
    // reach it.
    EXPECT_EQ(geom_items(op_, KX_CAM_GEOM_FLOOR).size(), 1u);
}

// One rule of the table: the call, its status, and whether the model
// changed.
struct BndRule {
    // The name printed with each failure, as the rows share one loop and a line number would not
    // tell them apart.
    std::string what;
    std::function<int()> call;
    int code;
    // Rows that leave this out claim that the call changed nothing, which is what each refused
    // call must show. Only rows with status 0 set it.
    bool changes = false;
};

// The rows run in order on one model, and the changes of successful rows stay. No successful row
// deletes anything, so the handles taken here remain valid to the last row; a new row that deletes
// one of them would break those after it.
TEST_F(CamBndTest, TheRulesOfTheArgumentsTagsKindsAndData) {
    // What the rows work on: a boundary of curves with items, a geometry
    // item, a dead tag, curves and data of every sort.
    std::vector<tag> q = quad();
    std::vector<tag> t = triangle();
    KX_CAMBND_boundary_data_t good = data();
    // Four curves give the boundary and item handles that the later rows name; both are needed
    // alive so that a refusal comes from the argument under test.
    ASSERT_EQ(KX_CAMBND_append_bnd_from_curve(op_, KX_CAM_GEOM_PART, 4, q.data(), &good, nullptr), 0);
    const unsigned int bnd = boundaries(op_, KX_CAM_GEOM_PART)[0];
    const unsigned int item = items_of(bnd)[0];
    tag hole[] = {hole_};
    ASSERT_EQ(KX_CAMGEOM_append_items(drill_, KX_CAM_GEOM_HOLES, 1, hole, nullptr), 0);
    const unsigned int gitem = geom_items(drill_, KX_CAM_GEOM_HOLES)[0];
    tag floor_face[] = {floor_};
    ASSERT_EQ(KX_CAMGEOM_append_items(op_, KX_CAM_GEOM_FLOOR, 1, floor_face, nullptr), 0);
    const unsigned int floor_item = geom_items(op_, KX_CAM_GEOM_FLOOR)[0];
    // Two points in an open chain make one line. It is deleted at once, so its tag is not zero,
    // and passes the null check, but names nothing.
    std::vector<tag> gone = lines({{{0, 0, 0}}, {{1, 2, 0}}}, false);
    ASSERT_EQ(KX_OBJ_delete_object(gone[0]), 0);
    const tag dead = gone[0];
    // The same corners without the closing line: three lines from (12, -4) round to (12, 27), with
    // the gap between these two.
    std::vector<tag> open = lines({{{12, -4, 30}}, {{61, -4, 30}}, {{61, 27, 30}}, {{12, 27, 30}}}, false);
    // Closed, but the third corner is at z = 33.5 and the others at 30. Four corners are needed
    // for this case, since three points always lie in one plane.
    std::vector<tag> skew = lines({{{12, -4, 30}}, {{61, -4, 30}}, {{61, 27, 33.5}}, {{12, 27, 30}}});
    tag line = q[0];

    KX_CAMBND_app_data_t heavy{}, exact{}, no_tol{}, bad_pos{}, flag2{};
    // Just above the limit, and the next line is exactly on it: 1000.0001 is refused and 1000
    // accepted, so the limit itself is allowed.
    heavy.has_stock = 1, heavy.stock = 1000.0001;
    exact.has_stock = 1, exact.stock = 1000;
    // The outer tolerance is in order, so the refusal can only come from the inner one being 0.
    no_tol.has_tolerances = 1, no_tol.intol = 0, no_tol.outtol = 0.5;
    bad_pos.has_tool_position = 1, bad_pos.tool_position = 3;
    // The stock of 100 is well inside the range; the flag, which is neither 0 nor 1, is the only
    // reason to refuse.
    flag2.has_stock = 2, flag2.stock = 100;
    KX_CAMBND_boundary_data_t with_heavy = data(&heavy), with_exact = data(&exact), bad_side = data();
    bad_side.material_side = 2;
    // The three depths mark the range: 0 is refused, 10000 is accepted and 10000.5 is refused.
    KX_CAMGEOM_app_data_t no_depth{}, deep{}, too_deep{};
    no_depth.has_depth = 1, no_depth.depth = 0;
    deep.has_depth = 1, deep.depth = 10000;
    too_deep.has_depth = 1, too_deep.depth = 10000.5;
    // The first entry is good and the second bad, so the row also shows that an item accepted
    // earlier is not kept when a later one is refused.
    KX_CAMBND_app_data_t* second_bad[] = {&exact, &bad_pos, nullptr};
    // Used with a count of 3, so the bad fourth entry lies outside the list and must not be looked
    // at; the row expects success.
    KX_CAMBND_app_data_t* bad_past_count[] = {nullptr, &exact, nullptr, &bad_pos};
    KX_CAMGEOM_app_data_t* geom_second_bad[] = {&deep, &no_depth, nullptr};
    KX_CAMGEOM_app_data_t* floor_deep[] = {&deep};
    tag holes3[] = {hole_, hole_, hole_};
    tag floor[] = {floor_};
    tag lines1[] = {line};
    // Shared by the rows that ask for lists. The loop frees the list after each row.
    int count = 0;
    unsigned int* list = nullptr;
    tag entity = NULL_TAG;
    KX_CAMBND_boundary_data_t bd{};
    KX_CAMBND_app_data_t ad{};
    KX_CAMGEOM_app_data_t gd{};
    const int part = KX_CAM_GEOM_PART, holes = KX_CAM_GEOM_HOLES;

    // The calls capture the locals by reference and run only in the loop below, so everything they
    // name must stay alive and keep its value until then. Most rows spoil one argument and leave
    // the others valid, so that the status points to one rule.
    const std::vector<BndRule> rules = {
        // Nulls before the checks.
        {"face: object 0", [&] { return KX_CAMBND_append_bnd_from_face(NULL_TAG, part, floor_, &good); }, kBndBadInput},
        {"face: face 0", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, NULL_TAG, &good); }, kBndBadInput},
        {"face: data null", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, floor_, nullptr); }, kBndBadInput},
        {"curve: curves null", [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, nullptr, &good, nullptr); },
         kBndBadInput},
        {"curve: data null", [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, t.data(), nullptr, nullptr); },
         kBndBadInput},
        {"ask boundaries: count null", [&] { return KX_CAMBND_ask_boundaries(op_, part, nullptr, &list); },
         kBndBadInput},
        {"ask boundaries: list null", [&] { return KX_CAMBND_ask_boundaries(op_, part, &count, nullptr); },
         kBndBadInput},
        {"boundary data: out null", [&] { return KX_CAMBND_ask_boundary_data(bnd, nullptr); }, kBndBadInput},
        {"boundary app data: out null", [&] { return KX_CAMBND_ask_boundary_app_data(bnd, nullptr); }, kBndBadInput},
        {"set boundary data: object 0", [&] { return KX_CAMBND_set_boundary_app_data(NULL_TAG, part, bnd, &exact); },
         kBndBadInput},
        {"set boundary data: boundary 0", [&] { return KX_CAMBND_set_boundary_app_data(op_, part, 0, &exact); },
         kBndBadInput},
        {"boundary items: count null", [&] { return KX_CAMBND_ask_boundary_items(bnd, nullptr, &list); }, kBndBadInput},
        {"item entity: out null", [&] { return KX_CAMBND_ask_item_entity(item, nullptr); }, kBndBadInput},
        {"item app data: out null", [&] { return KX_CAMBND_ask_item_app_data(item, nullptr); }, kBndBadInput},
        {"set item data: object 0", [&] { return KX_CAMBND_set_item_app_data(NULL_TAG, part, bnd, item, &exact); },
         kBndBadInput},
        {"set item data: boundary 0", [&] { return KX_CAMBND_set_item_app_data(op_, part, 0, item, &exact); },
         kBndBadInput},
        {"set item data: item 0", [&] { return KX_CAMBND_set_item_app_data(op_, part, bnd, 0, &exact); }, kBndBadInput},
        {"append items: entities null", [&] { return KX_CAMGEOM_append_items(drill_, holes, 1, nullptr, nullptr); },
         kBndBadInput},
        {"ask items: list null", [&] { return KX_CAMGEOM_ask_items(drill_, holes, &count, nullptr); }, kBndBadInput},
        {"geom entity: item 0", [&] { return KX_CAMGEOM_ask_item_entity(0, &entity); }, kBndBadInput},
        {"geom entity: out null", [&] { return KX_CAMGEOM_ask_item_entity(gitem, nullptr); }, kBndBadInput},
        {"geom app data: out null", [&] { return KX_CAMGEOM_ask_item_app_data(gitem, nullptr); }, kBndBadInput},
        {"set geom data: item 0", [&] { return KX_CAMGEOM_set_item_app_data(drill_, holes, 0, &deep); }, kBndBadInput},
        {"delete item: item 0", [&] { return KX_CAMGEOM_delete_item(drill_, holes, 0); }, kBndBadInput},
        // The tag check (raised in the frame).
        {"curve: object 0 is no tag",
         [&] { return KX_CAMBND_append_bnd_from_curve(NULL_TAG, part, 3, t.data(), &good, nullptr); }, kBndNotATag},
        {"face: a dead object", [&] { return KX_CAMBND_append_bnd_from_face(dead, part, floor_, &good); }, kBndNotATag},
        {"delete boundaries: a dead object", [&] { return KX_CAMBND_delete_boundaries(dead, part); }, kBndNotATag},
        {"ask items: a dead object", [&] { return KX_CAMGEOM_ask_items(dead, holes, &count, &list); }, kBndNotATag},
        {"delete item: a dead object", [&] { return KX_CAMGEOM_delete_item(dead, holes, gitem); }, kBndNotATag},
        {"face: a body is no tagged object", [&] { return KX_CAMBND_append_bnd_from_face(body_, part, floor_, &good); },
         kBndNotATag},
        // The kind test: objects without the kind, kinds of the other list.
        {"face: a program group", [&] { return KX_CAMBND_append_bnd_from_face(prog_, part, floor_, &good); },
         kBndWrongKind},
        {"face: holes are no boundary kind", [&] { return KX_CAMBND_append_bnd_from_face(op_, holes, floor_, &good); },
         kBndWrongKind},
        {"curve: a geometry group's trim",
         [&] { return KX_CAMBND_append_bnd_from_curve(geom_, KX_CAM_GEOM_TRIM, 3, t.data(), &good, nullptr); },
         kBndWrongKind},
        {"curve: kind 0", [&] { return KX_CAMBND_append_bnd_from_curve(op_, 0, 3, t.data(), &good, nullptr); },
         kBndWrongKind},
        {"delete boundary: kind 7", [&] { return KX_CAMBND_delete_boundary(op_, 7, bnd); }, kBndWrongKind},
        {"set boundary data: holes", [&] { return KX_CAMBND_set_boundary_app_data(op_, holes, bnd, &exact); },
         kBndWrongKind},
        {"append items: trim is no list kind",
         [&] { return KX_CAMGEOM_append_items(op_, KX_CAM_GEOM_TRIM, 1, lines1, nullptr); }, kBndWrongKind},
        {"append items: a geometry group's holes",
         [&] { return KX_CAMGEOM_append_items(geom_, holes, 1, hole, nullptr); }, kBndWrongKind},
        {"delete geometry: a program group", [&] { return KX_CAMGEOM_delete_geometry(prog_, part); }, kBndWrongKind},
        {"set geom data: a program group", [&] { return KX_CAMGEOM_set_item_app_data(prog_, holes, gitem, &deep); },
         kBndWrongKind},
        // No kind test before the host: it refuses the kind itself.
        {"delete item: a kind the group lacks", [&] { return KX_CAMGEOM_delete_item(geom_, holes, gitem); },
         kBndHostBadArgument},
        // Application data, first failure stops, nothing appended.
        {"face: stock above 1000", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, floor_, &with_heavy); },
         kBndBadAppData},
        {"face: stock 1000", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, floor_, &with_exact); }, 0, true},
        {"curve: boundary stock above 1000",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, t.data(), &with_heavy, nullptr); }, kBndBadAppData},
        {"curve: the second of three items",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, t.data(), &good, second_bad); }, kBndBadAppData},
        {"curve: a bad entry past count",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, t.data(), &good, bad_past_count); }, 0, true},
        {"set boundary data: intol 0", [&] { return KX_CAMBND_set_boundary_app_data(op_, part, bnd, &no_tol); },
         kBndBadAppData},
        {"set boundary data: a flag 2", [&] { return KX_CAMBND_set_boundary_app_data(op_, part, bnd, &flag2); },
         kBndBadAppData},
        {"set item data: tool position 3", [&] { return KX_CAMBND_set_item_app_data(op_, part, bnd, item, &bad_pos); },
         kBndBadAppData},
        {"append items: the second of three",
         [&] { return KX_CAMGEOM_append_items(drill_, holes, 3, holes3, geom_second_bad); }, kBndBadAppData},
        {"append items: a depth on a floor item",
         [&] { return KX_CAMGEOM_append_items(op_, KX_CAM_GEOM_FLOOR, 1, floor, floor_deep); }, kBndBadAppData},
        // The data is checked against the kind given, the host checks it
        // against the item's own.
        {"set geom data: a depth on a floor item given as holes",
         [&] { return KX_CAMGEOM_set_item_app_data(drill_, holes, floor_item, &deep); }, kBndHostBadArgument},
        {"set geom data: depth above 10000",
         [&] { return KX_CAMGEOM_set_item_app_data(drill_, holes, gitem, &too_deep); }, kBndBadAppData},
        {"set geom data: depth 10000", [&] { return KX_CAMGEOM_set_item_app_data(drill_, holes, gitem, &deep); }, 0,
         true},
        // Entities the host refuses.
        {"face: a line", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, line, &good); }, kBndBadEntity},
        {"face: a cylindrical face", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, hole_, &good); },
         kBndFaceNotPlanar},
        {"append items: a line as a hole", [&] { return KX_CAMGEOM_append_items(drill_, holes, 1, lines1, nullptr); },
         kBndBadEntity},
        {"append items: a floor face as a hole",
         [&] { return KX_CAMGEOM_append_items(drill_, holes, 1, floor, nullptr); }, kBndBadEntity},
        // The host's own errors become the status.
        {"curve: count 0", [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 0, t.data(), &good, second_bad); },
         kBndOpenChain},
        {"curve: an open chain",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 3, open.data(), &good, nullptr); }, kBndOpenChain},
        {"curve: not in one plane",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, part, 4, skew.data(), &good, nullptr); }, kBndNotPlanar},
        {"face: a side not listed", [&] { return KX_CAMBND_append_bnd_from_face(op_, part, floor_, &bad_side); },
         kBndHostBadArgument},
        {"delete boundary: no such boundary", [&] { return KX_CAMBND_delete_boundary(op_, part, 0x7ffffff1u); },
         kBndNoHandle},
        {"boundary data: no such boundary", [&] { return KX_CAMBND_ask_boundary_data(0x7ffffff1u, &bd); },
         kBndNoHandle},
        {"boundary app data: no such boundary", [&] { return KX_CAMBND_ask_boundary_app_data(0x7ffffff1u, &ad); },
         kBndNoHandle},
        {"item entity: no such item", [&] { return KX_CAMBND_ask_item_entity(0x7ffffff1u, &entity); }, kBndNoHandle},
        {"geom app data: no such item", [&] { return KX_CAMGEOM_ask_item_app_data(0x7ffffff1u, &gd); }, kBndNoHandle},
        {"delete item: a boundary item", [&] { return KX_CAMGEOM_delete_item(drill_, holes, item); }, kBndNoHandle},
    };
    for (const BndRule& r : rules) {
        // Taken anew for each row, because rows that succeed leave their change in the model and
        // the next row has to be measured from there.
        const std::string before = all_carried();
        const std::size_t marks = bnd_marks();
        ctl::clear_log();
        EXPECT_EQ(r.call(), r.code) << r.what;
        // Checks both ways: a refused call must leave the text as it was, and a row marked as
        // changing must really alter it, so an edit that answers 0 and does nothing fails as well.
        EXPECT_EQ(all_carried() != before, r.changes) << r.what;
        EXPECT_EQ(bnd_marks(), marks) << r.what;
        // The statuses of this layer are set without a raise.
        const bool raised = r.code == kBndNotATag || r.code == kBndFaceNotPlanar || r.code == kBndHostBadArgument ||
                            (r.code >= kBndOpenChain && r.code <= kBndNoHandle);
        // Checked only for statuses set without a raise; a raise may write to the log, so the
        // lines are not compared for the other codes.
        if (!raised) EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{}) << r.what;
        KX_free(list);
        // Set back to null after freeing, so that the next row, which may never touch the list,
        // does not free the same block twice.
        list = nullptr;
    }
}

// Counts the host calls behind each append, to pin down which data is tested, in what order, and
// whether the append is reached at all.
TEST_F(CamBndTest, ApplicationDataIsAskedOfTheHostInOrderUntilTheFirstRefusal) {
    std::vector<tag> t = triangle();
    KX_CAMBND_app_data_t ok{}, bad{};
    ok.has_stock = 1, ok.stock = 1000;
    bad.has_stock = 1, bad.stock = 1000.0001;
    KX_CAMBND_boundary_data_t d = data();
    struct Asked {
        std::string what;
        std::function<int()> call;
        int code;
        // How often the host is asked to test the boundary's data, how often to test an item's,
        // and how many appends follow.
        int boundary_tests, item_tests, appends;
    };
    // The good entry after the bad one is the probe: with the refusal at the second item, two
    // tests must be counted and not three.
    KX_CAMBND_app_data_t* second_bad[] = {&ok, &bad, &ok};
    KX_CAMBND_app_data_t* nulls_and_one[] = {nullptr, nullptr, &ok};
    KX_CAMBND_boundary_data_t with_bad = data(&bad);
    // With curves the boundary's data is tested first, so with_bad gives one boundary test, no
    // item test and no append, although second_bad holds a bad item too. With count 0 there is no
    // item to test, so the same bad list passes unseen and the append itself answers with the open
    // chain.
    const Asked cases[] = {
        // From a face the boundary's data is asked also when null.
        {"face, no data", [&] { return KX_CAMBND_append_bnd_from_face(op_, 2, floor_, &d); }, 0, 1, 0, 1},
        {"curves, no data", [&] { return KX_CAMBND_append_bnd_from_curve(op_, 2, 3, t.data(), &d, nullptr); }, 0, 0, 0,
         1},
        {"curves, only non-null items",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, 2, 3, t.data(), &d, nulls_and_one); }, 0, 0, 1, 1},
        {"curves, the second refused",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, 2, 3, t.data(), &d, second_bad); }, kBndBadAppData, 0, 2, 0},
        {"curves, the boundary's refused first",
         [&] { return KX_CAMBND_append_bnd_from_curve(op_, 2, 3, t.data(), &with_bad, second_bad); }, kBndBadAppData, 1,
         0, 0},
        {"curves, count 0", [&] { return KX_CAMBND_append_bnd_from_curve(op_, 2, 0, t.data(), &d, second_bad); },
         kBndOpenChain, 0, 0, 1},
    };
    for (const Asked& c : cases) {
        ctl::clear_journal();
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_EQ(ctl::call_count("BND_is_valid_boundary_app_data"), c.boundary_tests) << c.what;
        EXPECT_EQ(ctl::call_count("BND_is_valid_item_app_data"), c.item_tests) << c.what;
        // The two sorts of append are added up, so one column serves both; a case calls only one
        // of them.
        const int appends = ctl::call_count("BND_append_bnd_from_face") + ctl::call_count("BND_append_bnd_from_curve");
        EXPECT_EQ(appends, c.appends) << c.what;
        // Refusals of this layer are no raise, and leave no roll-back.
        if (c.code == kBndBadAppData) {
            // The refusal is a plain status. As nothing has been appended yet, there is nothing to
            // roll back: the mark is deleted once and no undo runs.
            EXPECT_EQ(ctl::call_count("ERROR_raise"), 0) << c.what;
            EXPECT_EQ(ctl::call_count("UNDO_JQ_undo_to_mark"), 0) << c.what;
            EXPECT_EQ(ctl::call_count("UNDO_JQ_delete_mark"), 1) << c.what;
        }
    }
}

// Starts over without a session, then moves back to the state before the interface is opened, to
// show the order of the checks: nulls, then the interface, then the session.
TEST_F(CamBndTest, EntryChecksNameEachFunctionAndNullsComeFirst) {
    fresh();
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    int count = 0;
    unsigned int* list = nullptr;
    struct Named {
        const char* log_name;
        std::function<int()> call;
    };
    // The log name is kept apart from the call because they can differ: KX_CAMGEOM_delete_item
    // reports itself as KX_CAMGEOM_remove_item. The object 77 need not exist, as the session check
    // answers before the tag is looked at.
    const Named calls[] = {
        {"KX_CAMBND_delete_boundaries", [] { return KX_CAMBND_delete_boundaries(77, 1); }},
        {"KX_CAMBND_ask_boundaries", [&] { return KX_CAMBND_ask_boundaries(77, 1, &count, &list); }},
        {"KX_CAMGEOM_delete_geometry", [] { return KX_CAMGEOM_delete_geometry(77, 1); }},
        {"KX_CAMGEOM_remove_item", [] { return KX_CAMGEOM_delete_item(77, 6, 5); }},
    };
    for (const Named& c : calls) {
        ctl::clear_log();
        EXPECT_EQ(c.call(), 1345004) << c.log_name;
        // The whole log is compared, so an extra line fails as much as a missing one.
        const std::vector<std::string> lines = {
            "CAM KESTRIX EXTENSION ERROR",
            std::string("Function ") + c.log_name + " called with no active CAM session"};
        EXPECT_EQ(ctl::log_lines(), lines) << c.log_name;
    }
    // Before the interface is even open, a null answers 1345000 without a
    // line; without the null, the first check refuses.
    fresh();
    // Zeroed data is enough here, since the face of 0 ends the call before the data is read.
    KX_CAMBND_boundary_data_t d{};
    EXPECT_EQ(KX_CAMBND_append_bnd_from_face(77, 1, 0, &d), kBndBadInput);
    EXPECT_EQ(KX_CAMGEOM_delete_item(77, 6, 0), kBndBadInput);
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    // The same call as two lines above but with item 5 in place of 0. Without the null, the check
    // for the open interface answers with its own status.
    EXPECT_EQ(KX_CAMGEOM_delete_item(77, 6, 5), 1105000);
}

// Lets chosen host calls raise and checks that the raised code comes back as the status, with the
// model, the undo list and the frames as before.
TEST_F(CamBndTest, AHostErrorInAMarkedEditRollsBackToTheMarkAndIsTheStatus) {
    const std::vector<tag> q = quad();
    KX_CAMBND_boundary_data_t d = data();
    // The curves are only read, so the const is cast away for an interface that takes plain
    // pointers. The boundary must exist so that the deletions below would have something to
    // remove.
    ASSERT_EQ(KX_CAMBND_append_bnd_from_curve(op_, KX_CAM_GEOM_PART, 4, const_cast<tag*>(q.data()), &d, nullptr), 0);
    const std::string before = all_carried();
    const std::size_t marks = bnd_marks();
    struct Raised {
        const char* host_call;
        std::function<int()> call;
        // Whether the edit works under a mark. Deleting all boundaries does not, so for it the
        // raise must not be followed by a roll-back.
        bool marked;
    };
    tag hole[] = {hole_};
    const Raised cases[] = {
        {"BND_append_bnd_from_face", [&] { return KX_CAMBND_append_bnd_from_face(op_, 1, floor_, &d); }, true},
        {"CAMGEOM_append_items", [&] { return KX_CAMGEOM_append_items(drill_, 6, 1, hole, nullptr); }, true},
        {"CAMGEOM_delete_geometry", [&] { return KX_CAMGEOM_delete_geometry(op_, 1); }, true},
        {"BND_delete_boundaries", [&] { return KX_CAMBND_delete_boundaries(op_, 1); }, false},
    };
    for (const Raised& c : cases) {
        ctl::clear_journal();
        // The code is one that the calls do not give for these arguments otherwise, so seeing it
        // as the status shows that the host's own error was passed on.
        ctl::raise_on(c.host_call, 1340052);
        EXPECT_EQ(c.call(), 1340052) << c.host_call;
        // The script has to go before the checks, as all_carried() calls the host itself and has
        // to see it working normally.
        ctl::clear_scripts();
        // Compares with the expected flag, so it demands the roll-back after the raise for marked
        // edits and its absence for the unmarked one.
        EXPECT_EQ(ctl::called_before("ERROR_raise", "UNDO_JQ_undo_to_mark"), c.marked) << c.host_call;
        EXPECT_EQ(bnd_marks(), marks) << c.host_call;
        EXPECT_EQ(all_carried(), before) << c.host_call;
        // A frame left armed would catch a later error in a call that has already returned.
        EXPECT_EQ(ctl::frame_depth(), 0) << c.host_call;
    }
    // A refused entity (an answer, not a raise) deletes the mark without
    // rolling back.
    ctl::clear_journal();
    // A line is a live object but no entity for a hole, so the call gets as far as setting its
    // mark before the entity is refused.
    tag line[] = {q[1]};
    EXPECT_EQ(KX_CAMGEOM_append_items(drill_, 6, 1, line, nullptr), kBndBadEntity);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_undo_to_mark"), 0);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_delete_mark"), 1);
}

}  // namespace
