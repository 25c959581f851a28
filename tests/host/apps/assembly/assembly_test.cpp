// The assembly service on its own: places compose along a path, the
// 13-double transform maps points and orientations, a reference set's
// frame lands where it is asked, the tree follows the instances, and the
// instances and sets go through a part file.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/old_components.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/transform13.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/control/control.h"
#include "tests/host/host_test.h"

namespace {

namespace ho = host::occurrences;
using AssemblyHost = HostTest;

// Rows X = (0, 0.6, 0.8), Y = (0, 0.8, -0.6), Z = (1, 0, 0): no axis
// maps to itself, and sine and cosine differ.
const double kTurn[9] = {0, 0.6, 0.8, 0, 0.8, -0.6, 1, 0, 0};

// The composed place is checked against the two places applied in turn, so the expected values
// need no hand-worked matrix. Both places carry an offset and a different turn, which makes a
// wrong order or a dropped offset show up in the numbers.
TEST_F(AssemblyHost, PlacesComposeAlongThePath) {
    ho::Place inner, outer;
    std::copy(kTurn, kTurn + 9, inner.rows);
    inner.origin[0] = 2;
    inner.origin[1] = -5;
    inner.origin[2] = 7;
    const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(quarter, quarter + 9, outer.rows);
    outer.origin[2] = 100;
    // The result applies inner first and outer second, the order from child to parent. The two
    // turns do not commute, and the other order would also turn outer's offset of 100, so swapping
    // them gives a different place.
    const ho::Place both = inner.within(outer);
    // A point through both places one after the other, and through the
    // composed place at once.
    const double p[3] = {3, -1.5, 4};
    double step[3], at_once[3];
    inner.point(p, step);
    // Input and output are the same array here, so point has to read all three coordinates before
    // it writes the first one.
    outer.point(step, step);
    both.point(p, at_once);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at_once[k], step[k], 1e-12) << k;
    // The same triple now goes through as a direction, again in place on the second call. This
    // checks the composed rows separately from the composed origin.
    double d[3], dd[3];
    inner.direction(p, d);
    outer.direction(d, d);
    both.direction(p, dd);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dd[k], d[k], 1e-12) << k;
}

// The 13 doubles are a 3 x 3 rotation in t[0..8], an offset in t[9..11] and a scale in t[12]. A
// point is turned, then scaled, then shifted, so the scale does not touch the offset.
TEST_F(AssemblyHost, HostTransformMapsPointsAndOrientations) {
    // Rotation rows of the 13-double form are the transform's rows: column
    // j holds axis j.
    double t[13];
    // The copy transposes kTurn, whose rows are the axes. For i = 0 and j = 2, t[2] takes kTurn[6]
    // = 1, giving the first rotation row (0, 0, 1).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[3 * i + j] = kTurn[3 * j + i];
    t[9] = 10;
    t[10] = -20;
    t[11] = 30;
    t[12] = 2.5;  // a scale stretches points, not the axes
    const double p[3] = {1, 2, 3};
    double q[3];
    h956_(t, p, q);
    // Worked through for (1, 2, 3): 10 + 2.5 * 3 = 17.5, -20 + 2.5 * 2.2 = -14.5 and 30 + 2.5 *
    // -0.4 = 29.
    const double want[3] = {10 + 2.5 * 3, -20 + 2.5 * (0.6 * 1 + 0.8 * 2), 30 + 2.5 * (0.8 * 1 - 0.6 * 2)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], want[k], 1e-12) << k;
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double m[9];
    // An orientation holds its axes as rows, unlike t. Mapping the identity therefore gives back
    // kTurn itself rather than its transpose, with unit rows in spite of the scale of 2.5.
    h964_(t, id, m);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], kTurn[k], 1e-12) << k;
}

TEST_F(AssemblyHost, ReferenceSetFrameLandsAtThePlacement) {
    const unsigned int part = host::parts::create("/tmp/assembly_host_child.prt");
    const double set_origin[3] = {4, -3, 9};
    const unsigned int set = host::assembly::make_ref_set(part, "SIDE", set_origin, kTurn);
    EXPECT_EQ(OCC_find_ref_set_by_name(part, "SIDE"), set);
    // Tag 0 means that no set of that name was found. Matching is by case, in contrast to instance
    // names, which are stored in capitals.
    EXPECT_EQ(OCC_find_ref_set_by_name(part, "side"), 0u);  // names are kept as given
    // The two axis vectors have lengths 5 and 2, so the transform has to normalise them: X becomes
    // (0, 0, 1) and Y becomes (0, -1, 0).
    const double origin[3] = {-8, 1, 2}, axes[6] = {0, 0, 5, 0, -2, 0};
    double t[16];
    ASSERT_EQ(ASSY_make_transform(set, origin, axes, t), 0);
    // The set's origin lands at the origin, its X axis along (0, 0, 1).
    double o[3], x[3];
    for (int i = 0; i < 3; ++i) {
        // The 4 x 4 matrix is stored by rows with the offset in t[3], t[7] and t[11]. The set's
        // origin is a point and takes the offset; its X axis on the next line is a direction and
        // leaves it out.
        o[i] = t[4 * i] * set_origin[0] + t[4 * i + 1] * set_origin[1] + t[4 * i + 2] * set_origin[2] + t[4 * i + 3];
        x[i] = t[4 * i] * kTurn[0] + t[4 * i + 1] * kTurn[1] + t[4 * i + 2] * kTurn[2];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(o[k], origin[k], 1e-12) << k;
    EXPECT_NEAR(x[2], 1.0, 1e-12);
    // Opposite vectors count as parallel, since (1, 0, 0) and (-4, 0, 0) span no plane and so fix
    // no third axis. A NaN in the origin gets the same code, and both codes are returned here, not
    // raised.
    const double parallel[6] = {1, 0, 0, -4, 0, 0}, nan_origin[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ASSY_make_transform(set, origin, parallel, t), ASSY_ERR_BAD_ORIENTATION);
    EXPECT_EQ(ASSY_make_transform(set, nan_origin, axes, t), ASSY_ERR_BAD_ORIENTATION);
}

TEST_F(AssemblyHost, InstancesAndSetsGoThroughThePartFile) {
    const unsigned int child = host::parts::create("/tmp/assembly_host_child.prt");
    const double set_origin[3] = {4, -3, 9};
    host::assembly::make_ref_set(child, "SIDE", set_origin, kTurn);
    const unsigned int parent = host::parts::create("/tmp/assembly_host_parent.prt");
    // The upper 3 x 3 block has unit, mutually perpendicular columns and is right-handed, and the
    // last row is (0, 0, 0, 1). The refusals further down start from this valid matrix.
    double t[16] = {0, 0, 1, 5, 0.6, 0.8, 0, -6, -0.8, 0.6, 0, 7, 0, 0, 0, 1};
    unsigned int inst = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(parent, child, "SIDE", "Left_peg", -1, t, 1, &inst), 0);
    EXPECT_EQ(std::string(host::objects::require(inst).name.view()), "LEFT_PEG");
    ASSERT_EQ(host::parts::state(parent)->components.size(), 1u);
    const std::string child_bytes = host::part_file::encode(child, nullptr, true);
    const std::string parent_bytes = host::part_file::encode(parent, nullptr, true);
    host::part_file::Image image;
    ASSERT_EQ(host::part_file::decode(parent_bytes, image), 0);
    bool has_instances = false;
    // Sections are searched by identifier, so the test does not depend on their order in the file.
    // The instance is expected in the parent's bytes and the reference set in the child's.
    for (const auto& [id, payload] : image.sections) has_instances |= id == "INST";
    EXPECT_TRUE(has_instances);
    ASSERT_EQ(host::part_file::decode(child_bytes, image), 0);
    bool has_sets = false;
    for (const auto& [id, payload] : image.sections) has_sets |= id == "RSET";
    EXPECT_TRUE(has_sets);
    // A transform that is no rigid placement is refused, nothing added.
    unsigned int other = 0;
    // The lambda holds t by reference, so edits to the matrix between calls reach the next call.
    // It yields the raised code, or nullopt when nothing was raised.
    const auto add = [&](unsigned int to, unsigned int part, const char* set, const char* name, int option) {
        return host::control::raised_code([&] { ASSY_add_part_to_assembly(to, part, set, name, option, t, 1, &other); });
    };
    // The first column becomes (2, 0.6, -0.8), whose squared length is 5 instead of 1.
    t[0] = 2;
    EXPECT_EQ(add(parent, child, "", "x", 0), ASSY_ERR_BAD_ORIENTATION);
    // Putting the valid entry back leaves each later call with a single bad argument, so its code
    // can be traced to that argument.
    t[0] = 0;
    EXPECT_EQ(add(parent, child, "", "x", 3), ASSY_ERR_BAD_OPTION);
    EXPECT_EQ(add(parent, child, "NOPE", "x", 0), ASSY_ERR_NO_REF_SET);
    // The parent already holds the child, so placing the parent inside the child would close a
    // loop.
    EXPECT_EQ(add(child, parent, "", "x", 0), ASSY_ERR_CYCLE);
    // Thirty characters is the longest instance name: 31 are refused here, and 30 are accepted on
    // the next call, which also writes the new tag to other.
    EXPECT_EQ(add(parent, child, "", std::string(31, 'n').c_str(), 0), ASSY_ERR_NAME_TOO_LONG);
    EXPECT_EQ(add(parent, child, "", std::string(30, 'n').c_str(), 0), std::nullopt);
    EXPECT_EQ(std::string(host::objects::require(other).name.view()), std::string(30, 'N'));
    EXPECT_FALSE(PART_is_leaf(parent));
    // The child is still a leaf, which shows that the refused cyclic call left no component behind
    // in it.
    EXPECT_TRUE(PART_is_leaf(child));
}

TEST_F(AssemblyHost, TreeWalkVisitsParentsBeforeChildrenAndStopsOnZero) {
    // TOP holds A (holding LEAF) then B: the walk is TOP, A, A/LEAF, B.
    const unsigned int leaf = host::parts::create("/tmp/assembly_walk_leaf.prt");
    const unsigned int a = host::parts::create("/tmp/assembly_walk_a.prt");
    const unsigned int b = host::parts::create("/tmp/assembly_walk_b.prt");
    const unsigned int top = host::parts::create("/tmp/assembly_walk_top.prt");
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int i_leaf = 0, i_a = 0, i_b = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(a, leaf, "", "LEAF", 0, id, 1, &i_leaf), 0);
    ASSERT_EQ(ASSY_add_part_to_assembly(top, a, "", "A", 0, id, 1, &i_a), 0);
    ASSERT_EQ(ASSY_add_part_to_assembly(top, b, "", "B", 0, id, 1, &i_b), 0);
    // The root occurrence is asked for once the display part is set and the whole structure is
    // built, so the walk starts at TOP.
    host::parts::set_display_part(top);
    const unsigned int root = host::assembly::root_occurrence();
    struct Seen {
        std::vector<unsigned int> instances;
        // The default limit is above the four occurrences in the tree, so the first walk runs to
        // its end.
        std::size_t stop_after = 100;
    } seen;
    // The lambda captures nothing, which lets it convert to a plain function pointer; its state
    // travels through the data pointer instead. Returning 1 carries on and 0 stops.
    const auto visit = [](unsigned int occ, void* data) {
        auto* s = static_cast<Seen*>(data);
        s->instances.push_back(OCC_ask_instance_of_part_occ(occ));
        return s->instances.size() < s->stop_after ? 1 : 0;
    };
    OCC_apply_to_part_occ_tree(root, visit, &seen);
    // The leading 0 is the root, which is an occurrence of the display part and comes from no
    // instance.
    EXPECT_EQ(seen.instances, (std::vector<unsigned int>{0, i_a, i_leaf, i_b}));
    // With a limit of 2 the visitor returns 0 at A. B is missing from the result as well as
    // A/LEAF, so a zero ends the whole walk and not just the branch below A.
    seen = Seen{{}, 2};
    OCC_apply_to_part_occ_tree(root, visit, &seen);
    EXPECT_EQ(seen.instances, (std::vector<unsigned int>{0, i_a}));
    // An instance tag is not an occurrence tag, even though each occurrence below the root leads
    // to an instance.
    EXPECT_EQ(host::control::raised_code([&] { OCC_apply_to_part_occ_tree(i_a, visit, &seen); }),
              HOST_ERR_WRONG_CLASS);
}

TEST_F(AssemblyHost, OldStyleComponentsKeepMembersParentAndPlaceThroughAFile) {
    // Members of any kind the file keeps: reference sets here.
    struct {
        unsigned int part;
        std::vector<unsigned int> objects;
    } f{host::parts::create("/tmp/assembly_old.prt"), {}};
    const double at[3] = {1, 2, 3}, id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const char* n : {"M1", "M2", "M3"}) f.objects.push_back(host::assembly::make_ref_set(f.part, n, at, id));
    host::assembly::OldComponent outer;
    outer.members = {f.objects[0], f.objects[2]};
    outer.file = "/tmp/bracket.prt";
    const double turned[9] = {0, 0.6, 0.8, 0, 0.8, -0.6, -1, 0, 0};  // right-handed
    std::copy(turned, turned + 9, outer.rows);
    outer.origin[0] = 12.5;
    const unsigned int a = host::assembly::make_old_component(f.part, "outer", outer);
    host::assembly::OldComponent inner;
    inner.members = {f.objects[1]};
    inner.parent = a;
    const unsigned int b = host::assembly::make_old_component(f.part, "inner", inner);
    // Arguments go by pointer and member positions count from 1. For two members k runs 1, 2, 3,
    // and the last slot holds the 0 given past the end.
    const auto members = [](unsigned int c) {
        int n = 0;
        es6310_(&c, &n);
        std::vector<unsigned int> out;
        for (int k = 1; k <= n + 1; ++k) {  // one past the end answers 0
            unsigned int m = 0;
            es6311_(&c, &k, &m);
            out.push_back(m);
        }
        return out;
    };
    EXPECT_EQ(members(a), (std::vector<unsigned int>{f.objects[0], f.objects[2], 0}));
    // The starting values -1 and 1 differ from the expected answers, so the zeros below prove that
    // both outputs were written.
    int has = -1;
    unsigned int parent = 1;
    es6312_(&a, &has);
    es6313_(&a, &parent);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(parent, 0u);
    es6312_(&b, &has);
    es6313_(&b, &parent);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(parent, a);
    // An object that is no old-style component, and a member of another part.
    const unsigned int line = f.objects[0];
    EXPECT_EQ(host::control::raised_code([&] { es6312_(&line, &has); }), HOST_ERR_WRONG_CLASS);
    auto g = host::control::make_part("/tmp/assembly_old_other.prt", {{3}});
    host::assembly::OldComponent foreign;
    // Members must belong to the same part as the component; this object lives in another part.
    foreign.members = {g.objects[0]};
    EXPECT_EQ(host::control::raised_code([&] { host::assembly::make_old_component(f.part, "x", foreign); }),
              HOST_ERR_WRONG_CLASS);
    host::assembly::OldComponent mirrored;  // a left-handed place is no rigid placement
    // X cross Y of kTurn is (-1, 0, 0) while its Z row is (1, 0, 0), so the determinant is -1. The
    // accepted rows above differ just in the sign of Z.
    std::copy(kTurn, kTurn + 9, mirrored.rows);
    EXPECT_EQ(host::control::raised_code([&] { host::assembly::make_old_component(f.part, "x", mirrored); }),
              ASSY_ERR_BAD_ORIENTATION);
    // Through the file: members, parent, file and place come back.
    const std::string bytes = host::part_file::encode(f.part, nullptr, true);
    host::part_file::Image image;
    ASSERT_EQ(host::part_file::decode(bytes, image), 0);
    bool has_section = false;
    // This id is the section's identifier and hides the identity matrix of the same name declared
    // above.
    for (const auto& [id, payload] : image.sections) has_section |= id == "OCMP";
    EXPECT_TRUE(has_section);
    int code = 0;
    // Applying the image builds a second part under another path. A result of 0 means failure,
    // with the reason in code.
    const unsigned int again = host::part_file::apply(image, "/tmp/assembly_old_again.prt", &code);
    ASSERT_NE(again, 0u) << code;
    const std::vector<unsigned int> comps = host::assembly::old_components_of(again);
    // Two components also shows that the refused ones did not reach the file. The size is asserted
    // because the lines below index both entries.
    ASSERT_EQ(comps.size(), 2u);
    const host::assembly::OldComponent* o = host::assembly::old_component(comps[0]);
    const host::assembly::OldComponent* i = host::assembly::old_component(comps[1]);
    EXPECT_EQ(o->members.size(), 2u);
    EXPECT_EQ(o->file, "/tmp/bracket.prt");
    EXPECT_DOUBLE_EQ(o->origin[0], 12.5);
    EXPECT_DOUBLE_EQ(o->rows[1], 0.6);
    // The parent link has to name the outer component of the new part, so it is compared with
    // comps[0] and not with the old tag a. This also relies on components coming back in the order
    // they were made.
    EXPECT_EQ(i->parent, comps[0]);
    EXPECT_EQ(std::string(host::objects::require(comps[1]).name.view()), "INNER");
}

}  // namespace
