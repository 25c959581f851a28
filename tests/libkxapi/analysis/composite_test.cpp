// Composite faces and automatic compositing through the interface: a split
// face meshed as one, faces released back to their own meshes, a sheet
// joined automatically, the face check's texts and the limit checks of the
// automatic compositing in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/ops/simplify.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_sf_composite.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace composite_test {

namespace ha = host::analysis;

// Joins faces into composites by hand and automatically, and judges the result by the mesh, the
// list of composites and the last error. The base fixture supplies a block with a split top; a
// derived one adds a sheet with a floor of four pieces and a wall. Tests mesh faces through a
// recipe, join or release faces, and read the mesh back through the same recipe, which stays the
// handle while the mesh under it is made anew. Kernel calls take entity numbers and interface
// calls take tags, so the helpers convert between the two with entity_of and object_of.
class Composites : public sftest::SfTest {
protected:
    // An analysis part in the default language holding a 100 x 50 x 20
    // block whose top face is split at x = 37.
    void SetUp() override {
        SfTest::SetUp();
        analysis_part_in_default_language();
        body_ = block_at(0, 0, 0);
        ASSERT_NE(body_, NULL_TAG);
        const int top = host::kernel::entity_of(sftest::flat_face(body_, 2, 20));
        const double point[3] = {37, 0, 0}, normal[3] = {1, 0, 0};
        // The plane x = 37 cuts the 100 x 50 top into pieces of 37 x 50 and 63 x 50. The halves
        // are collected only after the cut, and the size is asserted because the tests index them
        // without checking.
        ZQ_BODY_imprint_plane(host::kernel::entity_of(body_), 1, &top, point, normal);
        halves_ = faces_flat(body_, 2, 20);
        ASSERT_EQ(halves_.size(), 2u);
    }

    // Every face of the body lying flat at `axis` = value.
    static std::vector<tag> faces_flat(tag body, int axis, double value) {
        std::vector<tag> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            const tag face = host::kernel::object_of(f);
            double box[6] = {};
            PX_ask_box(face, box);
            // Entries axis and axis + 3 of the box are the lowest and highest coordinate along
            // that axis, so axis must be 0, 1 or 2. A side face from z = 0 to 20 fails for z = 20,
            // as its lowest value is 0.
            if (std::abs(box[axis] - value) < 1e-9 && std::abs(box[axis + 3] - value) < 1e-9) out.push_back(face);
        }
        return out;
    }
    static unsigned int descriptor_of(int element_type) {
        unsigned int d = 0;
        EXPECT_EQ(SFOM_LANG_ask_elm_type(0, element_type, nullptr, nullptr, nullptr, nullptr, &d), 0);
        return d;
    }
    // A triangle shell recipe of the faces, meshed; answers the recipe.
    static tag shells(std::vector<tag> faces, double size) {
        ha::RecipeSpec s;
        s.element_type = 7;
        s.dimension = 2;
        s.element_descriptor = descriptor_of(s.element_type);
        s.geometry = std::move(faces);
        s.size = size;
        s.mesher = "ANSYS_2D";
        const tag recipe = ha::create_recipe(s);
        ha::update_mesh(recipe);
        return recipe;
    }
    // Splits each element into triangles fanned out from its first node and adds half the length
    // of each cross product. Three nodes give one triangle, four give (0, 1, 2) and (0, 2, 3).
    // This needs flat, convex elements whose nodes are listed in order round the edge.
    static double mesh_area(tag recipe) {
        double area = 0;
        for (tag e : ha::mesh_elements(ha::mesh_of_recipe(recipe))) {
            const ha::ElementData* d = ha::element_data(e);
            const auto& a = ha::node_data(d->nodes[0])->point;
            for (std::size_t i = 1; i + 1 < d->nodes.size(); ++i) {
                const auto& b = ha::node_data(d->nodes[i])->point;
                const auto& c = ha::node_data(d->nodes[i + 1])->point;
                const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                area += 0.5 * std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) + std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                                        std::pow(u[0] * v[1] - u[1] * v[0], 2));
            }
        }
        return area;
    }
    // The y of every node of the recipe's mesh on the split line x = 37.
    static std::vector<double> split_line_nodes(tag recipe) {
        std::vector<double> ys;
        for (tag n : ha::mesh_nodes(ha::mesh_of_recipe(recipe))) {
            const auto& p = ha::node_data(n)->point;
            if (std::abs(p[0] - 37) < 1e-9 && std::abs(p[2] - 20) < 1e-9) ys.push_back(p[1]);
        }
        // Sorted so that the result compares with a plain list whatever order the mesh keeps its
        // nodes in.
        std::sort(ys.begin(), ys.end());
        return ys;
    }
    // The list comes from a host call and is freed with SM_free, where arrays handed out by the KX
    // calls go to KX_free.
    static std::vector<tag> composites_of(tag body) {
        int n = 0;
        unsigned int* list = nullptr;
        SFCOMP_ask_composites(body, &n, &list);
        std::vector<tag> out(list, list + n);
        SM_free(list);
        return out;
    }
    // Answers kernel entity numbers, not tags. Two faces that share an edge report the same
    // number, and the search for inner edges depends on that.
    static std::vector<int> kernel_edges(tag face) {
        int* list = nullptr;
        int n = 0;
        EXPECT_EQ(KI_idcoen_sm(host::kernel::entity_of(face), ZQ_CLASS_EDGE, &list, &n), 0);
        std::vector<int> out(list, list + n);
        SM_free(list);
        return out;
    }
    // The nodes the mesher placed on an object (not those of its ends).
    static int nodes_on(tag object) {
        int n = 0;
        unsigned int* list = nullptr;
        SFOM_locate_nodes_on_geometry(object, 0, &n, &list);
        SM_free(list);
        return n;
    }
    // Reads the most recent error, so it has to be called straight after the failing call, before
    // another one can replace the error. The text comes back as file, colon, message, and the line
    // through the pointer.
    static std::string last_error(int* line) {
        char file[ERROR_LAST_FILE_SIZE] = {}, message[ERROR_LAST_MESSAGE_SIZE] = {};
        ERROR_ask_last_error(file, line, message);
        return std::string(file) + ": " + message;
    }

    tag body_ = NULL_TAG;
    std::vector<tag> halves_;
};

TEST_F(Composites, SplitHalvesMeshAsOneFaceAndReturnToTheirOwnMeshesWhenReleased) {
    const tag recipe = shells(halves_, 10);
    // Meshed apart, the split line carries the nodes of its five pieces.
    EXPECT_EQ(split_line_nodes(recipe), (std::vector<double>{0, 10, 20, 30, 40, 50}));
    EXPECT_NEAR(mesh_area(recipe), 5000, 1e-6);

    const KX_SF_composite_parms_t parms{0, 180};  // coplanar halves meet at 180 degrees: the limit passes
    int n_made = 0;
    tag* made = nullptr;
    ASSERT_EQ(KX_SF_create_composite_faces(2, halves_.data(), &parms, &n_made, &made), 0);
    ASSERT_EQ(n_made, 1);
    const tag composite = made[0];
    KX_free(made);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(composite, &type, &subtype);
    EXPECT_EQ(type, 146);
    EXPECT_EQ(subtype, 2);
    // Made again as one face: no node on the split line but at its ends.
    for (double y : split_line_nodes(recipe)) EXPECT_TRUE(y == 0 || y == 50) << y;
    EXPECT_NEAR(mesh_area(recipe), 5000, 1e-6);
    // Every element lies on one of the halves, and both carry elements.
    std::vector<tag> on;
    // Elements keep naming the solid face they lie on, not the composite, so they can be counted
    // per half even though the halves are meshed as one.
    for (tag e : ha::mesh_elements(ha::mesh_of_recipe(recipe))) on.push_back(ha::element_data(e)->geometry);
    for (tag h : halves_) EXPECT_GT(std::count(on.begin(), on.end(), h), 0);

    // Releasing one half leaves a single face, which ends the composite. The test never calls
    // update_mesh itself: the edit has to remake the mesh, and the nodes on the split line come
    // back.
    ASSERT_EQ(KX_SF_edit_composite_face(composite, 0, nullptr, 1, &halves_[0]), 0);
    EXPECT_FALSE(host::objects::is_alive(composite)) << "one face left: no composite";
    EXPECT_EQ(split_line_nodes(recipe), (std::vector<double>{0, 10, 20, 30, 40, 50}));
}

TEST_F(Composites, AnAngleOutOfRangeMakesNothingAndAnAngleAboveTheJoinLeavesTheFacesApart) {
    const KX_SF_composite_parms_t wide{0, 181};
    int n_made = 5;
    // The allowed angles run from 0 to 180, and both 181 and -1 are refused. The count starts at
    // 5, so reading 0 shows that it is cleared on refusal; the second call shows that both outputs
    // may be null.
    EXPECT_EQ(KX_SF_create_composite_faces(2, halves_.data(), &wide, &n_made, nullptr), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(n_made, 0);
    const KX_SF_composite_parms_t below{0, -1};
    EXPECT_EQ(KX_SF_create_composite_faces(2, halves_.data(), &below, nullptr, nullptr), KX_SF_ERR_INVALID_INPUT);
    EXPECT_TRUE(composites_of(body_).empty());
    // The top and a side meet at 90 degrees: joined at 90, not at 91 (and
    // never, being of two surfaces).
    const tag side = sftest::flat_face(body_, 1, 0);
    const std::vector<tag> corner{halves_[0], side};
    const KX_SF_composite_parms_t ninety{0, 90};
    // The angle of 90 is within the range, so this refusal comes from the joining itself and
    // carries another code than a bad input. No composite is left behind.
    EXPECT_EQ(KX_SF_create_composite_faces(2, corner.data(), &ninety, nullptr, nullptr), SF_COMP_ERR_NOT_JOINED);
    EXPECT_TRUE(composites_of(body_).empty());
}

TEST_F(Composites, FaceChecksRaiseTheirTextsAtTheirLines) {
    const KX_SF_composite_parms_t parms{0, 0};
    tag composite = NULL_TAG;
    {
        int n = 0;
        tag* made = nullptr;
        ASSERT_EQ(KX_SF_create_composite_faces(2, halves_.data(), &parms, &n, &made), 0);
        composite = made[0];
        KX_free(made);
    }
    const tag null_face = NULL_TAG;
    const tag other = sftest::flat_face(body_, 2, 0);
    struct Case {
        const char* what;
        std::function<int()> call;
        const char* text;
        int line;
    };
    // Each row gets past the earlier checks to fail at one of its own. In the last row the
    // composite is valid as the first argument and is refused only as a face to release, where a
    // solid face is required. The recorded line is compared as well as the text, so both belong to
    // the expected result.
    const std::vector<Case> cases = {
        {"null face", [&] { return KX_SF_create_composite_faces(1, &null_face, &parms, nullptr, nullptr); },
         "kx_sf_composite: Object is NULL_TAG\n", 74},
        {"a body as face", [&] { return KX_SF_create_composite_faces(1, &body_, &parms, nullptr, nullptr); },
         "kx_sf_composite: object is neither a solid nor a composite face.\n", 88},
        {"a solid face as composite", [&] { return KX_SF_edit_composite_face(other, 0, nullptr, 0, nullptr); },
         "kx_sf_composite: object is not a composite face.\n", 99},
        {"a composite released as a solid face",
         [&] { return KX_SF_edit_composite_face(composite, 0, nullptr, 1, &composite); },
         "kx_sf_composite: object is not a solid face.\n", 108},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), KX_SF_ERR_INVALID_TAG) << c.what;
        int line = 0;
        EXPECT_EQ(last_error(&line), c.text) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
    }
    EXPECT_TRUE(host::objects::is_alive(composite));
}

// A sheet of four coplanar faces (a 60 x 40 floor split at x = 25 and
// y = 15) and a 60 x 30 wall standing at 90 degrees on its edge y = 40.
class AutoComposites : public Composites {
protected:
    void SetUp() override {
        // The base setup comes first, because the sheet is copied into the work part that it
        // opens. It also leaves the split block in place, which a later test uses as a body that
        // is no sheet.
        Composites::SetUp();
        int block = 0;
        const double origin[3] = {0, 200, 0}, size[3] = {60, 40, 30};
        ZQ_BODY_make_block(origin, size, &block);
        std::vector<int> two;
        for (int f : host::kernel::faces_of(block)) {
            double box[6] = {};
            ZQ_TOPOL_find_box(f, box);
            // Takes the floor at z = 0 and the wall at y = 240, the far side of a block that spans
            // y from 200 to 240. Copied together they make one sheet body, and the block is
            // deleted after that.
            if ((box[2] == 0 && box[5] == 0) || (box[1] == 240 && box[4] == 240)) two.push_back(f);
        }
        ASSERT_EQ(two.size(), 2u);
        int sheet = 0;
        ZQ_BODY_copy_faces(block, 2, two.data(), nullptr, 0, host::parts::work_part(), &sheet);
        ZQ_ENTITY_delete(block);
        sheet_ = host::kernel::object_of(sheet);
        ASSERT_TRUE(ES_solid_is_a_sheet_body(sheet_));
        // The first three numbers of each plane are a point and the last three its normal: x = 25,
        // then y = 215.
        for (const std::array<double, 6>& plane : {std::array<double, 6>{25, 0, 0, 1, 0, 0},
                                                    std::array<double, 6>{0, 215, 0, 0, 1, 0}}) {
            // Collected anew for each plane, because the first cut turns one floor face into two
            // and the second has to cut both. That gives four floor pieces, and with the wall the
            // five faces asserted below.
            std::vector<int> floor;
            for (int f : host::kernel::faces_of(sheet)) {
                double box[6] = {};
                ZQ_TOPOL_find_box(f, box);
                if (box[2] == 0 && box[5] == 0) floor.push_back(f);
            }
            ZQ_BODY_imprint_plane(sheet, static_cast<int>(floor.size()), floor.data(), plane.data(), plane.data() + 3);
        }
        ASSERT_EQ(host::kernel::faces_of(sheet).size(), 5u);
    }
    // The faces the mesher meshes apart: each composite counts once.
    int faces_to_mesh() const {
        // Every member of a composite is taken off and the composite counted once in its place.
        // Five faces with one composite of four give 5 - 4 + 1 = 2.
        const std::size_t faces = host::kernel::faces_of(host::kernel::entity_of(sheet_)).size();
        std::size_t joined = 0;
        const std::vector<tag> list = composites_of(sheet_);
        for (tag c : list) joined += ha::composite_members(c)->size();
        return static_cast<int>(faces - joined + list.size());
    }
    tag sheet_ = NULL_TAG;
};

TEST_F(AutoComposites, CoplanarFacesJoinAndTheWallStaysApart) {
    const KX_SF_auto_composite_parms_t parms{0, 0, 0.0, 0.0, 0, 10};
    // The floor pieces lie in one plane and are well within the deviation angle of 10 degrees. The
    // wall meets them at 90 and stays apart, which leaves two faces to mesh.
    ASSERT_EQ(KX_SF_perform_auto_compositing(sheet_, &parms), 0);
    EXPECT_EQ(faces_to_mesh(), 2);
    const std::vector<tag> list = composites_of(sheet_);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(ha::composite_members(list[0])->size(), 4u);
    // Meshed, no node is placed on the floor's inner splits (the edges
    // between two floor faces), and the mesh covers floor and wall.
    std::vector<tag> faces;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(sheet_))) faces.push_back(host::kernel::object_of(f));
    const tag recipe = shells(faces, 10);
    EXPECT_NEAR(mesh_area(recipe), 60 * 40 + 60 * 30, 1e-6);
    const std::vector<tag>& floor = *ha::composite_members(list[0]);
    std::vector<int> seen, inner;
    for (tag f : floor)
        for (int e : kernel_edges(f)) {
            // An edge met a second time belongs to two floor faces and is therefore an inner one.
            // The edge between floor and wall turns up only once, since the wall is no member, and
            // counts as outer.
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) inner.push_back(e);
            seen.push_back(e);
        }
    EXPECT_EQ(inner.size(), 4u) << "two splits, each cut in two by the other";
    for (int e : inner) EXPECT_EQ(nodes_on(host::kernel::object_of(e)), 0);
    int outer = 0;
    for (int e : seen)
        if (std::find(inner.begin(), inner.end(), e) == inner.end()) outer += nodes_on(host::kernel::object_of(e));
    // Guards the zeros above: if nodes_on never found a node anywhere, the inner edges would pass
    // for no good reason.
    EXPECT_GT(outer, 0);
}

TEST_F(AutoComposites, ShortEdgesAndSliversJoinWhereTheDeviationAloneWouldNot) {
    // Deviation 0 joins nothing by itself.
    KX_SF_auto_composite_parms_t parms{0, 0, 0.0, 0.0, 0, 0};
    ASSERT_EQ(KX_SF_perform_auto_compositing(sheet_, &parms), 0);
    EXPECT_EQ(faces_to_mesh(), 5);
    // Edges shorter than 16 go: the 15 long splits (x = 25, y < 215), not the
    // 25 long ones (y = 215, x < 25): the floor's pieces left of x = 25 join
    // across y = 215 only when the edge is below the size.
    parms.min_edge_size = 16;
    // The inner edges are 15 and 25 long on x = 25, and 25 and 35 long on y = 215. Only the first
    // is below 16, so one pair of faces joins and 5 - 2 + 1 = 4 remain.
    ASSERT_EQ(KX_SF_perform_auto_compositing(sheet_, &parms), 0);
    EXPECT_EQ(faces_to_mesh(), 4) << "the split x = 25, y 200..215 (15 long) goes";
    // A sliver factor above every piece's area / perimeter^2 joins them all.
    parms.min_edge_size = 0;
    // The edge size goes back to 0 first, so that the sliver factor works alone. The 25 x 15 piece
    // has 375 / 6400, about 0.06, far below 1.0. The wall has 1800 / 32400 and is below it too,
    // yet two faces are still left to mesh.
    parms.sliver_factor = 1.0;
    ASSERT_EQ(KX_SF_perform_auto_compositing(sheet_, &parms), 0);
    EXPECT_EQ(faces_to_mesh(), 2);
}

TEST_F(AutoComposites, LimitChecksRunInOrderWithTheirCodesTextsAndLines) {
    const tag solid = body_;
    struct Case {
        const char* field;
        tag body;
        KX_SF_auto_composite_parms_t parms;
        int code;
        const char* text;
        int line;
    };
    const KX_SF_auto_composite_parms_t ok{0, 0, 0.5, 0.02, 30, 10};
    // Copies the valid set and spoils it. Several rows also spoil a field that is checked later,
    // such as min_edge_size -0.25 together with sliver_factor -1; getting the first field's
    // message proves the order of the checks.
    const auto with = [&](auto change) {
        KX_SF_auto_composite_parms_t p = ok;
        change(p);
        return p;
    };
    using P = KX_SF_auto_composite_parms_t;
    const std::vector<Case> cases = {
        {"body null", NULL_TAG, with([](P& p) { p.min_edge_size = -1; }), KX_SF_ERR_INVALID_TAG,
         "body_tag is NULL_TAG\n", 83},
        {"body solid", solid, ok, KX_SF_ERR_INVALID_TAG, "body_tag is not a sheet body tag.\n", 89},
        {"min_edge_size", sheet_, with([](P& p) { p.min_edge_size = -0.25; p.sliver_factor = -1; }),
         KX_SF_ERR_INVALID_INPUT, "auto_parameters->min_edge size must be >= 0.0.\n", 100},
        {"sliver_factor low", sheet_, with([](P& p) { p.sliver_factor = -0.125; }), KX_SF_ERR_INVALID_INPUT,
         "auto_parameters->sliver_factor must be >= 0.\n", 111},
        {"sliver_factor high", sheet_, with([](P& p) { p.sliver_factor = 1.0 + 1e-6; p.min_corner_angle = -3; }),
         KX_SF_ERR_INVALID_INPUT, "auto_parameters->sliver_factor must be <= 1.0.\n", 118},
        {"sliver_factor 1.0", sheet_, with([](P& p) { p.sliver_factor = 1.0; }), 0, "", 0},
        {"min_corner_angle low", sheet_, with([](P& p) { p.min_corner_angle = -3; p.face_deviation_angle = 999; }),
         KX_SF_ERR_INVALID_INPUT, "auto_parameters->min_corner_angle greater must be >= 0 (degrees).\n", 130},
        {"min_corner_angle high", sheet_, with([](P& p) { p.min_corner_angle = 91; }), KX_SF_ERR_INVALID_INPUT,
         "auto_parameters->sliver_factor must be <= than 90 (degrees).\n", 137},
        {"min_corner_angle 90", sheet_, with([](P& p) { p.min_corner_angle = 90; }), 0, "", 0},
        {"face_deviation_angle low", sheet_, with([](P& p) { p.face_deviation_angle = -7; }),
         KX_SF_ERR_INVALID_INPUT, "auto_parameters->face_deviation_angle greater must be >= 0 (degrees).\n", 149},
        {"face_deviation_angle high", sheet_, with([](P& p) { p.face_deviation_angle = 181; }),
         KX_SF_ERR_INVALID_INPUT, "auto_parameters->sliver_factor must be <= than 180 (degrees).\n", 156},
        {"face_deviation_angle 180", sheet_, with([](P& p) { p.face_deviation_angle = 180; }), 0, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KX_SF_perform_auto_compositing(c.body, &c.parms), c.code) << c.field;
        // The rows with code 0 hold the upper ends 1.0, 90 and 180, which are still allowed. They
        // raise no error, so the last error would be that of an earlier row and is not compared.
        if (c.code == 0) continue;
        int line = 0;
        EXPECT_EQ(last_error(&line), std::string("kx_sf_auto_composite: ") + c.text) << c.field;
        EXPECT_EQ(line, c.line) << c.field;
    }
}

TEST_F(Composites, UndoTakesTheCompositeBackAndTheFacesMeshApartAgain) {
    const tag recipe = shells(halves_, 10);
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set after the first meshing, so the recipe survives the undo. The mesh must then
    // be back in its divided form without a call of update_mesh.
    ASSERT_EQ(KX_UNDO_set_mark(1, "join", &mark), 0);
    const KX_SF_composite_parms_t parms{0, 90};
    ASSERT_EQ(KX_SF_create_composite_faces(2, halves_.data(), &parms, nullptr, nullptr), 0);
    ASSERT_EQ(composites_of(body_).size(), 1u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(composites_of(body_).empty());
    EXPECT_EQ(split_line_nodes(recipe), (std::vector<double>{0, 10, 20, 30, 40, 50}));
}

TEST_F(AutoComposites, ACompositeAddedToAnotherGoesIntoIt) {
    // The floor's front pieces (y below 215) and back pieces, two composites.
    std::vector<tag> front, back;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(sheet_))) {
        double box[6] = {};
        ZQ_TOPOL_find_box(f, box);
        // Skips the wall, whose box reaches up to z = 30. The floor pieces are then sorted by
        // their highest y: 215 for the front ones and 240 for the back ones.
        if (box[2] != 0 || box[5] != 0) continue;
        (box[4] <= 215 + 1e-9 ? front : back).push_back(host::kernel::object_of(f));
    }
    ASSERT_EQ(front.size(), 2u);
    ASSERT_EQ(back.size(), 2u);
    const KX_SF_composite_parms_t parms{0, 180};
    tag* made = nullptr;
    int n = 0;
    ASSERT_EQ(KX_SF_create_composite_faces(2, front.data(), &parms, &n, &made), 0);
    const tag first = made[0];
    KX_free(made);
    ASSERT_EQ(KX_SF_create_composite_faces(2, back.data(), &parms, &n, &made), 0);
    const tag second = made[0];
    KX_free(made);
    // The second composite is handed over as if it were a face to add. Its two faces move into the
    // first, which then has four, and the emptied composite is deleted. With the wall that leaves
    // two faces to mesh.
    ASSERT_EQ(KX_SF_edit_composite_face(first, 1, &second, 0, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(second));
    EXPECT_EQ(ha::composite_members(first)->size(), 4u);
    EXPECT_EQ(faces_to_mesh(), 2);
}

}  // namespace composite_test
