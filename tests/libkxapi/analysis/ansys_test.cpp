// ANSYS and tetrahedral meshes through the interface: the parameter
// records' layout, the factor warnings, shells on the block's top face,
// tetrahedra in the block and in a cylinder, the parameters asked back, the
// error-message option and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace ansys_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace ctl = host::control;
using Point = std::array<double, 3>;

// ---- the records ----

struct FieldOffset {
    // Label printed when an offset differs. The two rows in parentheses hold a sizeof instead of
    // an offsetof, so that bytes added or lost at a record's end show as well.
    const char* field;
    std::size_t offset;
    std::size_t expected;
};

// Pins the byte layout of both parameter records, so moving, adding or resizing a field fails
// here. size.relative and size.counts.divisions are both expected at 24, and a4 at 28, before
// area_transition at 32: the relative size and the two counts share the same eight bytes. Writing
// one therefore overwrites the other, and a record can carry a relative size or counts, not both.
TEST(AnsysRecords, FieldsLieAtTheMeshersOffsets) {
    const FieldOffset fields[] = {
        {"element", offsetof(KX_SF_ansys_parms_t, element), 0},
        {"dimension", offsetof(KX_SF_ansys_parms_t, dimension), 4},
        {"option_12", offsetof(KX_SF_ansys_parms_t, option_12), 12},
        {"option_16", offsetof(KX_SF_ansys_parms_t, option_16), 16},
        {"size.counts.divisions (a3)", offsetof(KX_SF_ansys_parms_t, size.counts.divisions), 24},
        {"size.counts.a4", offsetof(KX_SF_ansys_parms_t, size.counts.a4), 28},
        {"size.relative", offsetof(KX_SF_ansys_parms_t, size.relative), 24},
        {"area_transition", offsetof(KX_SF_ansys_parms_t, area_transition), 32},
        {"element_size", offsetof(KX_SF_ansys_parms_t, element_size), 40},
        {"area_expansion", offsetof(KX_SF_ansys_parms_t, area_expansion), 56},
        {"volume_expansion", offsetof(KX_SF_ansys_parms_t, volume_expansion), 80},
        {"option_104", offsetof(KX_SF_ansys_parms_t, option_104), 104},
        {"option_128", offsetof(KX_SF_ansys_parms_t, option_128), 128},
        {"a8", offsetof(KX_SF_ansys_parms_t, a8), 136},
        {"a9", offsetof(KX_SF_ansys_parms_t, a9), 140},
        {"option_144", offsetof(KX_SF_ansys_parms_t, option_144), 144},
        {"option_156", offsetof(KX_SF_ansys_parms_t, option_156), 156},
        {"(ansys size)", sizeof(KX_SF_ansys_parms_t), 168},
        {"tet element_size", offsetof(KX_SF_tet_parms_t, element_size), 0},
        {"tet nodes_per_element", offsetof(KX_SF_tet_parms_t, nodes_per_element), 8},
        {"(tet size)", sizeof(KX_SF_tet_parms_t), 16},
    };
    // A non-fatal check, so one run reports all the displaced fields together; the label tells
    // which row failed.
    for (const FieldOffset& f : fields) EXPECT_EQ(f.offset, f.expected) << f.field;
}

// ---- fixtures ----

class AnsysMeshes : public sftest::SfTest {
protected:
    // A Tessaly part of the block's master, the work part; block_in_tess_
    // its linked block.
    void tessaly_of_block() {
        // The master with its block has to exist before the Tessaly part is made from it. The
        // ASSERT macros need a function returning void, so the results are left in tess_ and
        // block_in_tess_ instead of being returned.
        master_with_block();
        tag tp = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tp), 0);
        tess_ = tp;
        block_in_tess_ = sftest::live_body_of(tp);
        ASSERT_NE(block_in_tess_, NULL_TAG);
    }
    // The kernel works with integer entities and the interface with tags, so the body's tag is
    // turned into its entity, the faces are listed, and each one is turned back into a tag.
    static std::vector<tag> faces_of(tag body) {
        std::vector<tag> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) out.push_back(host::kernel::object_of(f));
        return out;
    }
    // The six numbers are the lowest x, y, z followed by the highest x, y, z, so indexes 2 and 5
    // are the z limits that top_face and the cylinder test read.
    static std::array<double, 6> box_of(tag object) {
        std::array<double, 6> box{};
        PX_ask_box(object, box.data());
        return box;
    }
    // The block's face at z = 20.
    tag top_face() const {
        // Both z limits must be 20, which singles out the flat top. A side face of this block
        // reaches from 0 to 20: its upper limit fits, but its lower one does not, and it is passed
        // over.
        for (tag f : faces_of(block_in_tess_)) {
            const auto b = box_of(f);
            if (std::abs(b[2] - 20) < 1e-9 && std::abs(b[5] - 20) < 1e-9) return f;
        }
        // No face at that height. The tests hand the result on as a tag, so a change to the
        // block's height has to be followed in the 20 above.
        return NULL_TAG;
    }
    // Adds the counts for both arguments, 0 and 1, so that a mark left behind under either one
    // changes the sum. Tests compare the sum before and after a call; the number itself has no
    // meaning for them.
    static int marks() {
        int n0 = 0, n1 = 0;
        KX_UNDO_ask_number_of_marks(0, &n0);
        KX_UNDO_ask_number_of_marks(1, &n1);
        return n0 + n1;
    }

    // The mesh of a recipe (or a mesh) and its elements' corner points.
    static tag mesh_of(tag recipe) { return ha::mesh_of_recipe(recipe); }
    // The node's data is dereferenced unchecked, so the tag must be that of a node which has data.
    static Point point_of(tag node) { return ha::node_data(node)->point; }
    // Walks from the recipe to its mesh, to the elements, to their nodes, and keeps the node
    // order, on which area and signed_volume depend. It takes the whole node list, so a ten-node
    // tetrahedron would give ten points; the cylinder test therefore picks the first four itself.
    static std::vector<std::vector<Point>> elements_of(tag recipe) {
        std::vector<std::vector<Point>> out;
        for (tag e : ha::mesh_elements(mesh_of(recipe))) {
            std::vector<Point> corners;
            for (tag n : ha::element_data(e)->nodes) corners.push_back(point_of(n));
            out.push_back(corners);
        }
        return out;
    }
    static Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
    static Point cross(const Point& a, const Point& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static double norm(const Point& a) { return std::sqrt(dot(a, a)); }
    // Area of a planar polygon of 3 or 4 corners.
    static double area(const std::vector<Point>& c) {
        // The polygon is split into a fan of triangles from corner 0, and their cross products are
        // added as vectors before the length is taken. A 10 x 10 square gives two vectors of
        // length 100 in the same direction, so 200 / 2 = 100.
        Point s{};
        // Three corners give one triangle and four give two. With fewer than three the loop does
        // not run and the area is 0.
        for (std::size_t i = 1; i + 1 < c.size(); ++i) {
            const Point t = cross(sub(c[i], c[0]), sub(c[i + 1], c[0]));
            for (int k = 0; k < 3; ++k) s[k] += t[k];
        }
        return norm(s) / 2;
    }
    // A sixth of the triple product of the edges from corner 0; it needs at least four points. The
    // sign tells the orientation: (0,0,0), (1,0,0), (0,1,0), (0,0,1) gives +1/6, and swapping two
    // of these corners gives -1/6. The tests use it to find inverted elements.
    static double signed_volume(const std::vector<Point>& c) {
        return dot(sub(c[1], c[0]), cross(sub(c[2], c[0]), sub(c[3], c[0]))) / 6;
    }

    // Both tags stay NULL_TAG until tessaly_of_block has run. Tests that build their own part,
    // such as the cylinder's, do not use them.
    tag tess_ = NULL_TAG;
    tag block_in_tess_ = NULL_TAG;
};

// ---- KX_SF_set_mesh_param ----

struct WarningCase {
    // The arguments of KX_SF_set_mesh_param in its order: area transition, area expansion, volume
    // expansion.
    double a5, a6, a7;
    // The exact text expected on standard error, with its line breaks and spaces; empty when
    // nothing may be written.
    const char* err;
    int status;
};

// A factor out of range is reported twice, by a warning on standard error and by the status, yet
// the record is filled in all the same. A caller that ignores the status thus holds a record with
// the rejected factor in it.
TEST_F(AnsysMeshes, FactorsOutsideTheirRangesWarnAndAreStored) {
    tessaly_of_block();
    // The second row sits on the three lower limits and the third on the upper ones; both pass, so
    // the limits belong to the ranges. The rows with 1.29, 0.39 and 4.01 lie just outside and must
    // warn. Each failing row breaks one factor, so the text shows which check answered.
    const WarningCase cases[] = {
        {2.0, 1.0, 1.0, "", 0},
        {1.3, 0.4, 0.3, "", 0},
        {4.0, 4.0, 4.0, "", 0},
        {5.0, 1.0, 1.0, "area transition factor value should\n lie between 1.3 & 4.0\n", SF_ANSYS_ERR_BAD_FACTOR},
        {1.29, 1.0, 1.0, "area transition factor value should\n lie between 1.3 & 4.0\n", SF_ANSYS_ERR_BAD_FACTOR},
        {2.0, 0.39, 1.0, "area expansion factor value should\nlie between 0.4 & 4.0 \n", SF_ANSYS_ERR_BAD_FACTOR},
        {2.0, 1.0, 4.01, "volume expansion factor value should\n  lie between 0.3 & 4.0\n ", SF_ANSYS_ERR_BAD_FACTOR},
    };
    for (const WarningCase& c : cases) {
        KX_SF_ansys_parms_t r{};
        ctl::CaptureStreams capture;
        const int st = KX_SF_set_mesh_param(1, 4, 7, 0, c.a5, c.a6, c.a7, 0.9, -0.9, &r);
        // Capturing ends before the checks, so that the text compared is what the call wrote and
        // failure messages are not swallowed.
        capture.stop();
        EXPECT_EQ(st, c.status) << c.a5 << " " << c.a6 << " " << c.a7;
        EXPECT_EQ(capture.err(), c.err);
        // Compared exactly: the factors must be stored as given, neither clamped to the range nor
        // rounded, in the failing rows too.
        EXPECT_EQ(r.area_transition, c.a5);
        EXPECT_EQ(r.area_expansion, c.a6);
        EXPECT_EQ(r.volume_expansion, c.a7);
        EXPECT_EQ(r.size.counts.divisions, 7);
        EXPECT_EQ(r.a8, 0);  // 0.9 and -0.9 truncated
        EXPECT_EQ(r.a9, 0);
        EXPECT_EQ(r.dimension, 3);
    }
}

TEST_F(AnsysMeshes, SetMeshParamTakesTheCurrentLanguagesTetrahedra) {
    tessaly_of_block();
    // Pairs of the second argument and the element type expected for it: 4 gives type 13, 10 gives
    // type 14, and 8 is taken like 10.
    for (const auto& [a2, type] : {std::pair{4, 13}, std::pair{10, 14}, std::pair{8, 14}}) {
        KX_SF_ansys_parms_t r{};
        ASSERT_EQ(KX_SF_set_mesh_param(1, a2, 4, 0, 2.5, 1.5, 0.75, 0, 0, &r), 0);
        SFOM_LANG_t language = 0;
        int asked = 0;
        // The record holds a descriptor, not a type number, so it is decoded back into language
        // and type before the comparison.
        ASSERT_EQ(SFOM_LANG_ask_elm_desc(r.element, &language, &asked), 0);
        EXPECT_EQ(asked, type) << a2;
        EXPECT_EQ(r.option_16, 1);
        EXPECT_EQ(r.option_104, 0.02);
    }
    // A kind other than 1 is refused and leaves the record as it was.
    KX_SF_ansys_parms_t r;
    // A pattern that is not zero makes a stray write visible, including one that would merely
    // clear a field.
    std::memset(&r, 0x5a, sizeof r);
    KX_SF_ansys_parms_t before = r;
    EXPECT_EQ(KX_SF_set_mesh_param(2, 4, 4, 0, 2.5, 1.5, 0.75, 0, 0, &r), KX_SF_ERR_INVALID_PARAMETER);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    // a8 is not used by the tetrahedral mesher.
    EXPECT_EQ(KX_SF_set_mesh_param(1, 4, 4, 0, 2.5, 1.5, 0.75, 3.7, 0, &r), SF_ANSYS_ERR_NOT_ZERO);
    // As with the factors, the status reports the bad value but the record is still written: 3.7
    // is truncated to 3 and stored.
    EXPECT_EQ(r.a8, 3);
}

struct ValidationCase {
    const char* what;
    // Changes one thing in a valid shell record. A plain function pointer accepts only lambdas
    // that capture nothing, so the descriptors are passed in as arguments.
    void (*change)(SF_ANSYS_parms_t& r, unsigned int shell, unsigned int tet);
    int status;
};

TEST_F(AnsysMeshes, ValidationRulesAtTheirLimits) {
    analysis_part();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
    unsigned int shell = 0, tet = 0, quadratic_shell = 0;
    // Fetches the descriptors of the current language by type number; the outputs not needed are
    // passed as null. Type 11 is the shell, 13 the tetrahedron and 9 the eight-node shell used in
    // the rows below.
    ASSERT_EQ(SFOM_LANG_ask_elm_type(language, 11, nullptr, nullptr, nullptr, nullptr, &shell), 0);
    ASSERT_EQ(SFOM_LANG_ask_elm_type(language, 13, nullptr, nullptr, nullptr, nullptr, &tet), 0);
    ASSERT_EQ(SFOM_LANG_ask_elm_type(language, 9, nullptr, nullptr, nullptr, nullptr, &quadratic_shell), 0);
    // Static so that the lambda in the table can read it without a capture. The value is assigned
    // in a separate statement because a static's initialiser runs once per process, while the
    // descriptor has to be that of the present run.
    static unsigned int eight_node_shell = 0;
    eight_node_shell = quadratic_shell;
    // The rows step over each limit: relative sizes 1 and 1.0001, divisions 0, 1, 1000 and 1001. A
    // relative size of 0 is an error by itself but passes once element_size is 3.5, so an absolute
    // size makes the relative one unnecessary. The tetrahedron of dimension 2 comes from swapping
    // the descriptor while the shell's dimension stays.
    const ValidationCase cases[] = {
        {"shell as initialised", [](SF_ANSYS_parms_t&, unsigned, unsigned) {}, 0},
        {"relative 1", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.size.relative = 1; }, 0},
        {"relative past 1", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.size.relative = 1.0001; }, SF_ANSYS_ERR_BAD_SIZE},
        {"relative 0", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.size.relative = 0; }, SF_ANSYS_ERR_BAD_SIZE},
        {"relative 0 with a size", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.size.relative = 0; r.element_size = 3.5; }, 0},
        {"negative size", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.element_size = -3.5; }, SF_ANSYS_ERR_BAD_SIZE},
        {"size not a number", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.element_size = std::nan(""); }, SF_ANSYS_ERR_BAD_SIZE},
        {"no descriptor", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.element = 0; }, SF_ANSYS_ERR_BAD_ELEMENT},
        {"8-node shell", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.element = eight_node_shell; }, SF_ANSYS_ERR_BAD_ELEMENT},
        {"shell of dimension 3", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.dimension = 3; }, SF_ANSYS_ERR_BAD_DIMENSION},
        {"tet of dimension 2", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { r.element = t; }, SF_ANSYS_ERR_BAD_DIMENSION},
        {"divisions 1", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.size.counts.divisions = 1; }, 0},
        {"divisions 1000", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.size.counts.divisions = 1000; }, 0},
        {"divisions 0", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.size.counts.divisions = 0; }, SF_ANSYS_ERR_BAD_SIZE},
        {"divisions 1001", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.size.counts.divisions = 1001; }, SF_ANSYS_ERR_BAD_SIZE},
        {"a4 of a tet", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.size.counts.a4 = 1; }, SF_ANSYS_ERR_NOT_ZERO},
        {"a9 of a tet", [](SF_ANSYS_parms_t& r, unsigned, unsigned t) { SF_ANSYS_initialize_mesh_parms(13, &r); r.element = t; r.a9 = -2; }, SF_ANSYS_ERR_NOT_ZERO},
        {"volume expansion below", [](SF_ANSYS_parms_t& r, unsigned, unsigned) { r.volume_expansion = 0.2999; }, SF_ANSYS_ERR_BAD_FACTOR},
    };
    for (const ValidationCase& c : cases) {
        SF_ANSYS_parms_t r{};
        // The order matters: shell defaults, then the descriptor, then the row's change, which may
        // replace either. The tetrahedral rows initialise the record anew for type 13 and so have
        // to set the descriptor again themselves.
        SF_ANSYS_initialize_mesh_parms(11, &r);
        r.element = shell;
        c.change(r, shell, tet);
        EXPECT_EQ(SF_ANSYS_validate_mesh_parms(&r), c.status) << c.what;
    }
}

// ---- shells ----

struct ShellCase {
    const char* element;
    double size;
    std::size_t elements;  // 0: triangles, counted otherwise
    std::size_t corners;
};

// Checks a shell mesh by geometry as well as by count: the elements' areas must add up to the face
// and no edge may be longer than the size asked for.
TEST_F(AnsysMeshes, TopFaceAsShellsOfTheSize) {
    tessaly_of_block();
    const tag face = top_face();
    ASSERT_NE(face, NULL_TAG);
    // The face is 100 x 50. Size 10 divides it into 10 x 5 quadrilaterals and 12.5 into 8 x 4,
    // both without remainder, so the counts are exact.
    const ShellCase cases[] = {
        {"SHELL63", 10, 10 * 5, 4},
        {"SHELL63", 12.5, 8 * 4, 4},
        {"SHELL63_T3", 10, 0, 3},
    };
    for (const ShellCase& c : cases) {
        KX_SF_ansys_parms_t r{};
        // Clears the padding bytes too, which matters because the whole record is compared byte
        // for byte further down.
        std::memset(&r, 0, sizeof r);
        // The relative size stays 0 here, which is accepted because an absolute size is given.
        r.element_size = c.size;
        r.area_transition = 1.3;
        r.area_expansion = 1.0;
        r.volume_expansion = 1.0;
        r.option_128 = 77;  // not written by the mesher
        tag recipe = NULL_TAG;
        // The record is output as well as input: the mesher writes the dimension and the element's
        // descriptor into the caller's copy, as the next checks show.
        ASSERT_EQ(KX_SF_create_2d_ansys_mesh(&r, c.element, 1, &face, &recipe), 0) << c.element;
        EXPECT_EQ(r.dimension, 2);
        EXPECT_NE(r.element, 0u);
        EXPECT_EQ(r.option_128, 77);
        const auto elements = elements_of(recipe);
        if (c.elements) EXPECT_EQ(elements.size(), c.elements) << c.size;
        double total = 0, longest = 0;
        for (const auto& e : elements) {
            ASSERT_EQ(e.size(), c.corners);
            total += area(e);
            // The modulo closes the outline by pairing the last corner with the first. For
            // triangles this measures the slanted side as well.
            for (std::size_t i = 0; i < e.size(); ++i) longest = std::max(longest, norm(sub(e[i], e[(i + 1) % e.size()])));
        }
        // The face's area is 100 x 50 = 5000. A hole would make the sum smaller and an overlap
        // larger.
        EXPECT_NEAR(total, 5000, 5000 * 1e-9) << c.element << " " << c.size;
        EXPECT_LE(longest, c.size + 1e-9);
        // Asked back as given.
        KX_SF_ansys_parms_t asked{};
        ASSERT_EQ(KX_SF_ask_ansys_params(recipe, &asked), 0);
        EXPECT_EQ(std::memcmp(&asked, &r, sizeof r), 0);
        // The parameters can be asked through the mesh as well as through its recipe.
        ASSERT_EQ(KX_SF_ask_ansys_params(mesh_of(recipe), &asked), 0);
        EXPECT_EQ(asked.element_size, c.size);
    }
}

TEST_F(AnsysMeshes, DefaultShellRecordTakesAFifthOfTheLongestExtent) {
    tessaly_of_block();
    const tag face = top_face();
    tag recipe = NULL_TAG;
    // A null record asks for the defaults. The short side needs 50 / 20 = 2.5 divisions, which
    // goes up to 3 so that no edge exceeds 20.
    ASSERT_EQ(KX_SF_create_2d_ansys_mesh(nullptr, "SHELL63", 1, &face, &recipe), 0);
    // 0.2 x 100 = 20: 5 x 3 quadrilaterals.
    EXPECT_EQ(elements_of(recipe).size(), 15u);
    KX_SF_ansys_parms_t r{};
    ASSERT_EQ(KX_SF_ask_ansys_params(recipe, &r), 0);
    EXPECT_EQ(r.dimension, 2);
    // The relative size is the one in force, since element_size is 0 in the default record.
    EXPECT_EQ(r.size.relative, 0.2);
    EXPECT_EQ(r.element_size, 0);
    EXPECT_EQ(r.area_transition, 1.3);
    EXPECT_EQ(r.area_expansion, 1.0);
    EXPECT_EQ(r.option_104, 0.02);
    EXPECT_EQ(r.option_16, 1);
    EXPECT_EQ(r.option_144[2], 1);
    EXPECT_EQ(r.option_156[1], 0);
}

TEST_F(AnsysMeshes, TheLongestContainedBaseNameWins) {
    tessaly_of_block();
    // A language whose first base name, SHELL6, lies inside a later one,
    // SHELL63: a name holding SHELL63 must take SHELL63's quadrilaterals.
    const std::string dir = (std::filesystem::current_path() / "langs").string();
    std::filesystem::create_directory(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the languages are loaded.
    std::ofstream(dir + "/short.lang") << "LANGUAGE \"ANSYS/Shadow Test\"\n"
                                          "    ELEMENT 7 SHELL6_T3 2 3 SHELL6 \"Short triangle\"\n"
                                          "    ELEMENT 11 SHELL63 2 4 SHELL63 \"Long quadrilateral\"\n"
                                          "END\n";
    // Needs a name: an unnamed object would be destroyed at the end of its own statement, before
    // the loading that follows.
    const sftest::LanguageDir language_dir(dir);
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Shadow Test"), 0);
    const tag face = top_face();
    // MY_SHELL63_RUN contains both base names, SHELL6 and SHELL63, and must resolve to the longer
    // one, type 11. SHELL6_T3 does not contain SHELL63 and so gives the triangle, type 7.
    for (const char* name : {"SHELL63", "MY_SHELL63_RUN", "SHELL6_T3"}) {
        tag recipe = NULL_TAG;
        KX_SF_ansys_parms_t r{};
        r.element_size = 25;
        r.area_transition = 1.3;
        r.area_expansion = r.volume_expansion = 1;
        ASSERT_EQ(KX_SF_create_2d_ansys_mesh(&r, name, 1, &face, &recipe), 0) << name;
        int type = 0;
        SFOM_ask_mesh_recipe(recipe, &type, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, std::strcmp(name, "SHELL6_T3") == 0 ? 7 : 11) << name;
    }
}

// ---- tetrahedra ----

TEST_F(AnsysMeshes, BlockAsTetrahedraFillsItsVolume) {
    tessaly_of_block();
    // Taken after the part is set up, so that marks made by the set-up do not count.
    const int before = marks();
    tag recipe = NULL_TAG;
    const KX_SF_tet_parms_t parms{10, 4, 0};
    ASSERT_EQ(KX_SF_create_tet_mesh(1, &block_in_tess_, parms, &recipe), 0);
    EXPECT_EQ(marks(), before);  // its mark goes once the mesh is made
    double total = 0;
    for (const auto& e : elements_of(recipe)) {
        ASSERT_EQ(e.size(), 4u);
        // Positive volumes together with the right total show that the block is filled. The total
        // alone would not do, since an inverted element could cancel an overlap elsewhere.
        const double v = signed_volume(e);
        EXPECT_GT(v, 0);
        total += v;
    }
    // 100 x 50 x 20 = 100000, with a tolerance of 0.1 for rounding summed over the elements.
    EXPECT_NEAR(total, 100000, 100000 * 1e-6);
    const int body = host::kernel::entity_of(block_in_tess_);
    for (tag n : ha::mesh_nodes(mesh_of(recipe))) {
        int where = 0;
        const Point p = point_of(n);
        ZQ_BODY_ask_containment(body, p.data(), &where);
        // Nodes on the boundary are as good as nodes inside, so the test excludes just the one
        // answer.
        EXPECT_NE(where, ZQ_OUTSIDE);
    }
    KX_SF_tet_parms_t asked{};
    ASSERT_EQ(KX_SF_ask_atm_params(recipe, &asked), 0);
    EXPECT_EQ(asked.element_size, 10);
    EXPECT_EQ(asked.nodes_per_element, 4);
    // The two mesher's parameter records are not interchangeable: asking a tetrahedral recipe for
    // ANSYS parameters is refused with its own status.
    KX_SF_ansys_parms_t other{};
    EXPECT_EQ(KX_SF_ask_ansys_params(recipe, &other), SF_ANSYS_ERR_OTHER_MESHER);
}

TEST_F(AnsysMeshes, AnsysTetrahedraOfADivisionCount) {
    tessaly_of_block();
    KX_SF_ansys_parms_t r{};
    // The third argument, 8, is the number of divisions along the longest extent; the recipe's
    // size must come out as 100 / 8 = 12.5.
    ASSERT_EQ(KX_SF_set_mesh_param(1, 4, 8, 0, 2.0, 1.0, 1.0, 0, 0, &r), 0);
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_ansys_tet_mesh(1, &block_in_tess_, &r, &recipe), 0);
    double size = 0;
    SFOM_ask_mesh_recipe(recipe, nullptr, nullptr, nullptr, &size, nullptr);
    EXPECT_DOUBLE_EQ(size, 100.0 / 8);
    double total = 0;
    for (const auto& e : elements_of(recipe)) total += signed_volume(e);
    EXPECT_NEAR(total, 100000, 100000 * 1e-6);
    KX_SF_ansys_parms_t asked{};
    ASSERT_EQ(KX_SF_ask_ansys_params(recipe, &asked), 0);
    EXPECT_EQ(std::memcmp(&asked, &r, sizeof r), 0);
}

TEST_F(AnsysMeshes, CylinderMidsideNodesLieOnItsFace) {
    ASSERT_EQ(KX_initialize(), 0);
    ASSERT_EQ(KX_PART_new("cyl.prt", KX_PART_METRIC, &master_), 0);
    double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    tag feature = NULL_TAG;
    // Height 30 and diameter 40, so the side face lies at radius 20 from the z axis.
    ASSERT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, origin, "30", "40", axis, &feature), 0);
    tag tp = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("cyl_tp", &tp), 0);
    const tag body = sftest::live_body_of(tp);
    ASSERT_NE(body, NULL_TAG);
    tag recipe = NULL_TAG;
    // Ten nodes per element: four corners followed by six midside nodes, an order the loop below
    // relies on.
    ASSERT_EQ(KX_SF_create_tet_mesh(1, &body, KX_SF_tet_parms_t{7.5, 10, 0}, &recipe), 0);
    int checked = 0;
    double total = 0;
    for (tag e : ha::mesh_elements(mesh_of(recipe))) {
        const auto& nodes = ha::element_data(e)->nodes;
        ASSERT_EQ(nodes.size(), 10u);
        std::vector<Point> corners;
        for (int i = 0; i < 4; ++i) corners.push_back(point_of(nodes[i]));
        EXPECT_GT(signed_volume(corners), 0);
        total += signed_volume(corners);
        for (std::size_t i = 4; i < nodes.size(); ++i) {
            const ha::NodeData* n = ha::node_data(nodes[i]);
            // A node without geometry is not tied to a face and has nothing to be checked against.
            if (n->geometry.empty()) continue;
            const auto b = box_of(n->geometry[0]);
            const ho::Object* o = ho::find(n->geometry[0]);
            if (!o || o->subtype != HOST_SUBTYPE_FACE || b[5] - b[2] < 1) continue;  // the side face only
            // A midside node left on the straight chord would fail: the middle of a chord of 7.5
            // lies at sqrt(400 - 3.75 x 3.75), about 19.65, from the axis.
            EXPECT_NEAR(std::hypot(n->point[0], n->point[1]), 20, 1e-6);
            ++checked;
        }
    }
    // Guards against a test that passes because the filters above skipped all the nodes.
    EXPECT_GT(checked, 0);
    // The chords' volume stays below the cylinder's.
    EXPECT_LT(total, M_PI * 400 * 30);
    // The cylinder's volume is about 37699, so the corner tetrahedra must fill at least about
    // 33929 of it.
    EXPECT_GT(total, 0.9 * M_PI * 400 * 30);
}

// ---- refusals ----

TEST_F(AnsysMeshes, EmptyTetMeshLeavesNoMark) {
    tessaly_of_block();
    const int before = marks();
    // Starts as a value other than NULL_TAG, so the check below proves that the refused call
    // cleared it.
    tag recipe = 7;
    EXPECT_EQ(KX_SF_create_tet_mesh(0, &block_in_tess_, KX_SF_tet_parms_t{10, 4, 0}, &recipe),
              KX_SF_ERR_NO_GEOMETRY_TO_MESH);
    EXPECT_EQ(recipe, NULL_TAG);
    EXPECT_EQ(marks(), before);
}

struct Refusal {
    const char* what;
    // One signature serves all the rows; a row leaves the arguments it does not need unnamed.
    int (*call)(tag block, tag face, tag* out);
    int status;
    const char* text;  // of the raised error, "" for none checked
};

// Runs each bad call on the same part and checks the status, the cleared output, the undo marks
// and the number of objects, so a refusal that leaves something half made is caught.
TEST_F(AnsysMeshes, BadInputIsRefusedAndMakesNothing) {
    tessaly_of_block();
    const Refusal refusals[] = {
        {"2d count 0", [](tag, tag f, tag* o) { return KX_SF_create_2d_ansys_mesh(nullptr, "SHELL63", 0, &f, o); },
         KX_SF_ERR_NO_GEOMETRY_TO_MESH, "Number of objects is zero\n"},
        {"2d null objects", [](tag, tag, tag* o) { return KX_SF_create_2d_ansys_mesh(nullptr, "SHELL63", 1, nullptr, o); },
         KX_SF_ERR_NULL_TAG, " Null Object Tag passed.\n"},
        {"2d null first tag",
         [](tag, tag, tag* o) {
             const tag none = NULL_TAG;
             return KX_SF_create_2d_ansys_mesh(nullptr, "SHELL63", 1, &none, o);
         },
         KX_SF_ERR_NULL_TAG, " Null Object Tag passed.\n"},
        {"2d unknown element", [](tag, tag f, tag* o) { return KX_SF_create_2d_ansys_mesh(nullptr, "XYZ", 1, &f, o); },
         KX_SF_ERR_NO_ELEMENT_DESCRIPTOR, " Element descriptor tag is NULL TAG \n"},
        {"2d solid element",
         [](tag, tag f, tag* o) { return KX_SF_create_2d_ansys_mesh(nullptr, "SOLID72", 1, &f, o); },
         SF_ANSYS_ERR_BAD_DIMENSION, "Failed to validate Mesh Parameters"},
        {"2d bad factor",
         [](tag, tag f, tag* o) {
             // The transition factor 5 lies above its limit of 4.0 and the other values are valid,
             // so the refusal can be put down to that factor.
             KX_SF_ansys_parms_t r{};
             r.element_size = 10;
             r.area_transition = 5;
             r.area_expansion = r.volume_expansion = 1;
             return KX_SF_create_2d_ansys_mesh(&r, "SHELL63", 1, &f, o);
         },
         SF_ANSYS_ERR_BAD_FACTOR, "Failed to validate Mesh Parameters"},
        {"ansys tet count 0",
         [](tag b, tag, tag* o) {
             KX_SF_ansys_parms_t r{};
             // Fills a valid record, so that the zero count is what gets refused.
             KX_SF_set_mesh_param(1, 4, 10, 0, 2, 1, 1, 0, 0, &r);
             return KX_SF_create_ansys_tet_mesh(0, &b, &r, o);
         },
         KX_SF_ERR_NO_GEOMETRY_TO_MESH, ""},
        {"ansys tet of a face",
         [](tag, tag f, tag* o) {
             KX_SF_ansys_parms_t r{};
             KX_SF_set_mesh_param(1, 4, 10, 0, 2, 1, 1, 0, 0, &r);
             return KX_SF_create_ansys_tet_mesh(1, &f, &r, o);
         },
         KX_SF_ERR_INVALID_INPUT, ""},
        {"tet of a face", [](tag, tag f, tag* o) { return KX_SF_create_tet_mesh(1, &f, KX_SF_tet_parms_t{10, 4, 0}, o); },
         KX_SF_ERR_ATM_NO_MESH, ""},
        {"tet size 0", [](tag b, tag, tag* o) { return KX_SF_create_tet_mesh(1, &b, KX_SF_tet_parms_t{0, 4, 0}, o); },
         SFATM_ERR_BAD_PARMS, ""},
        {"tet 8 nodes", [](tag b, tag, tag* o) { return KX_SF_create_tet_mesh(1, &b, KX_SF_tet_parms_t{10, 8, 0}, o); },
         SFATM_ERR_BAD_PARMS, ""},
        {"ask of null", [](tag, tag, tag*) {
             KX_SF_tet_parms_t r{};
             return KX_SF_ask_atm_params(NULL_TAG, &r);
         },
         KX_SF_ERR_NULL_TAG, ""},
    };
    // Taken once before the loop: as no refusal may add or remove an object, the same number holds
    // after every row.
    const std::size_t objects = ho::objects_of_part(tess_).size();
    for (const Refusal& r : refusals) {
        const int before = marks();
        tag out = 7;
        EXPECT_EQ(r.call(block_in_tess_, top_face(), &out), r.status) << r.what;
        // That row asks for parameters and does not touch the output tag, which therefore keeps
        // its 7.
        if (std::strcmp(r.what, "ask of null") != 0) EXPECT_EQ(out, NULL_TAG) << r.what;
        EXPECT_EQ(marks(), before) << r.what;
        EXPECT_EQ(ho::objects_of_part(tess_).size(), objects) << r.what;
        // The rows with a text are those of the 2D mesher, so the source name expected with the
        // message is the same for them.
        if (*r.text) {
            char file[ERROR_LAST_FILE_SIZE] = {}, message[ERROR_LAST_MESSAGE_SIZE] = {};
            int line = 0;
            ERROR_ask_last_error(file, &line, message);
            EXPECT_STREQ(message, r.text) << r.what;
            EXPECT_STREQ(file, "kx_sf_ansys_2d") << r.what;
        }
    }
}

TEST_F(AnsysMeshes, ErrorMessageOptionIsKeptAndChecked) {
    ASSERT_EQ(KX_initialize(), 0);
    char option = 0;
    ASSERT_EQ(KX_SF_ansys_ask_err_msg_opt(&option), 0);
    EXPECT_EQ(option, 'N');
    ASSERT_EQ(KX_SF_ansys_set_err_msg_opt('Y'), 0);
    ASSERT_EQ(KX_SF_ansys_ask_err_msg_opt(&option), 0);
    EXPECT_EQ(option, 'Y');
    // The option is case-sensitive. A refused value must leave the earlier 'Y' in place, which the
    // next question confirms.
    EXPECT_EQ(KX_SF_ansys_set_err_msg_opt('y'), SF_ANSYS_ERR_BAD_OPTION);
    ASSERT_EQ(KX_SF_ansys_ask_err_msg_opt(&option), 0);
    EXPECT_EQ(option, 'Y');
}

TEST_F(AnsysMeshes, FailedUpdateWritesItsTextOnlyWithOptionY) {
    // A block of the analysis part meshed, then deleted: remeshing its
    // recipe fails, and only the option 'Y' tells so on standard error.
    analysis_part();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"40", "30", "10"};
    tag feature = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    tag recipe = NULL_TAG;
    KX_SF_ansys_parms_t r{};
    ASSERT_EQ(KX_SF_set_mesh_param(1, 4, 2, 0, 2.0, 1.0, 1.0, 0, 0, &r), 0);
    ASSERT_EQ(KX_SF_create_ansys_tet_mesh(1, &body, &r, &recipe), 0);
    // Removes the geometry under the mesh while the recipe's tag is kept, so the update below has
    // a recipe whose body is gone.
    ASSERT_EQ(KX_OBJ_delete_object(feature), 0);
    // The same update fails in both rounds, so the difference in output comes from the option
    // alone.
    for (const char option : {'N', 'Y'}) {
        ASSERT_EQ(KX_SF_ansys_set_err_msg_opt(option), 0);
        ctl::CaptureStreams capture;
        const int st = SF_ANSYS_update_mesh(recipe);
        capture.stop();
        EXPECT_NE(st, 0);
        // rfind with position 0 tests for a prefix: it gives 0 when the text starts with the words
        // and npos otherwise. The rest of the message is left open.
        if (option == 'Y') EXPECT_EQ(capture.err().rfind("ANSYS mesher: ", 0), 0u) << capture.err();
        else EXPECT_EQ(capture.err(), "");
    }
}

TEST_F(AnsysMeshes, TetMesherTableGivesItsTexts) {
    ASSERT_EQ(KX_initialize(), 0);
    // The table has to be registered before ERROR_decode can give the mesher's texts.
    SFATM_init_error_table();
    for (int code : {SFATM_ERR_UNDO_FAILED, SFATM_ERR_UPDATE_FAILED, SFATM_ERR_NO_MESH}) {
        const char* text = ERROR_decode(code);
        // Must be fatal: building a std::string from a null pointer on the next line would be
        // undefined.
        ASSERT_NE(text, nullptr) << code;
        EXPECT_NE(std::string(text), "") << code;
    }
    // A code without an entry decodes to null, not to an empty text, so callers have to test the
    // pointer.
    EXPECT_EQ(ERROR_decode(1760001), nullptr);
}

}  // namespace ansys_test
