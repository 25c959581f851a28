// Exterior faces and linked exteriors on a 100 x 50 x 20 block with a
// 10 x 10 x 10 void inside it: rays and views find the six outer faces and
// none of the void's; face lists grow across calls; the linked exterior of
// the outer faces keeps their area (2 (100 x 50 + 100 x 20 + 50 x 20) =
// 16000), follows the block when it grows, is asked back and edited, and
// survives undo, save and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/apps/modeling/exterior/exterior.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

namespace {

using Faces = std::set<tag>;

// The identity view looks down the Z axis, onto the top.
constexpr double kTopView[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class LinkedExterior : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        dir_ = std::filesystem::temp_directory_path() / ("kx_lext_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        part_ = host::parts::create((dir_ / "lext_block.prt").c_str());
        host::parts::set_work_part(part_);
        ASSERT_EQ(KX_initialize(), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "20"};
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block_), 0);
        body_ = FREC_ask_body(block_);
        double inner[3] = {20, 15, 5};
        const char* cube[3] = {"10", "10", "10"};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(2, body_, inner, cube, &hole), 0);
    }
    void TearDown() override {
        KX_terminate();
        std::filesystem::remove_all(dir_);
    }

    // The faces of the body lying on its outer box (x 0 or length, y 0 or
    // 50, z 0 or 20).
    Faces outer_faces(double length = 100) const {
        Faces out;
        int n = 0;
        int* faces = nullptr;
        KI_idcoen_sm(ES_solid_ask_fermalith_tag(body_), ZQ_CLASS_FACE, &faces, &n);
        for (int i = 0; i < n; ++i) {
            unsigned int f = 0;
            pxlook_(&faces[i], &f);
            double box[6];
            PX_face_ask_box(f, box);
            const double hi[3] = {length, 50, 20};
            bool on = false;
            for (int k = 0; k < 3; ++k)
                on = on || (std::abs(box[k] - box[k + 3]) < 1e-9 &&
                            (std::abs(box[k]) < 1e-9 || std::abs(box[k] - hi[k]) < 1e-9));
            if (on) out.insert(f);
        }
        SM_free(faces);
        return out;
    }
    tag void_face() const {
        int n = 0;
        int* faces = nullptr;
        KI_idcoen_sm(ES_solid_ask_fermalith_tag(body_), ZQ_CLASS_FACE, &faces, &n);
        const Faces outer = outer_faces();
        tag found = NULL_TAG;
        for (int i = 0; i < n && !found; ++i) {
            unsigned int f = 0;
            pxlook_(&faces[i], &f);
            if (!outer.count(f)) found = f;
        }
        SM_free(faces);
        return found;
    }

    // A face list and its release.
    struct List {
        int n = 0;
        tag* faces = nullptr;
        int* index = nullptr;
        ~List() {
            KX_free(faces);
            KX_free(index);
        }
        Faces set() const { return Faces(faces, faces + n); }
    };

    int rays(List& l, int mode, double resolution = 4.0, double* point = nullptr) {
        tag bodies[1] = {body_};
        return KX_MODL_identify_exterior_using_rays(1, bodies, nullptr, point, resolution, mode, &l.n, &l.faces,
                                                    &l.index);
    }
    int views(List& l, int mode, double resolution = 4.0) {
        tag bodies[1] = {body_};
        double v[9];
        std::copy(kTopView, kTopView + 9, v);
        return KX_MODL_identify_exterior_using_hl(1, bodies, nullptr, 1, v, resolution, mode, &l.n, &l.faces,
                                                  &l.index);
    }

    // The record of the faces found on the block (bodies: the caller's
    // one-entry array the record names).
    linked_exterior_data record(const List& l, tag bodies[1]) const {
        bodies[0] = body_;
        linked_exterior_data d{};
        d.num_bodies = 1;
        d.bodies = bodies;
        d.num_faces = l.n;
        d.faces = l.faces;
        d.face_body_index = l.index;
        return d;
    }

    tag create(const List& l, unsigned char option_1 = 0) {
        tag bodies[1];
        linked_exterior_data d = record(l, bodies);
        d.group_flag = 1;
        d.mass_props_flag = 1;
        d.region_option_1 = option_1;
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_linked_exterior(&d, &f), 0);
        return f;
    }

    struct Asked {
        int code = -1;
        linked_exterior_data d{};
        int n_groups = -1, n_regions = -1;
        tag* groups = nullptr;
        tag* regions = nullptr;
        double mass[47] = {};
        ~Asked() {
            KX_free(d.bodies);
            KX_free(d.body_data);
            KX_free(d.faces);
            KX_free(d.face_body_index);
            KX_free(groups);
            KX_free(regions);
        }
    };
    void ask(tag f, Asked& a) {
        a.code = KX_MODL_ask_linked_exterior(f, &a.d, &a.n_groups, &a.groups, &a.n_regions, &a.regions, a.mass);
    }

    void grow(const char* length) {
        int n = 0;
        unsigned int* exps = nullptr;
        FREC_ask_system_exps_of_frec(block_, &n, &exps);
        ASSERT_GE(n, 1);
        const unsigned int first = exps[0];
        SM_free(exps);
        ASSERT_EQ(EXP_edit_exp(part_, first, length), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
    }

    std::filesystem::path dir_;
    tag part_ = NULL_TAG, block_ = NULL_TAG, body_ = NULL_TAG;
};

// Each way of looking finds what it can see of the outside and never a
// face of the void; the top view alone sees the top only, from both sides
// the top and the bottom.
TEST_F(LinkedExterior, RaysAndViewsFindOuterFacesOnly) {
    const Faces outer = outer_faces();
    ASSERT_EQ(outer.size(), 6u);
    double centre[3] = {50, 25, 10};
    struct Case {
        const char* what;
        bool by_rays;
        int mode;
        std::size_t faces;
    };
    for (const Case& c : {Case{"rays along the axes", true, 0, 6}, Case{"rays with diagonals", true, 1, 6},
                          Case{"rays towards the centre", true, 2, 6}, Case{"top view", false, 0, 1},
                          Case{"top view and behind", false, 1, 2}, Case{"view's six directions", false, 2, 6},
                          Case{"view's fourteen directions", false, 3, 6}}) {
        SCOPED_TRACE(c.what);
        List l;
        ASSERT_EQ(c.by_rays ? rays(l, c.mode, 4.0, centre) : views(l, c.mode), 0);
        EXPECT_EQ(static_cast<std::size_t>(l.n), c.faces);
        for (tag f : l.set()) EXPECT_TRUE(outer.count(f)) << "face " << f << " is not outside";
        for (int i = 0; i < l.n; ++i) EXPECT_EQ(l.index[i], 0);
    }
}

// A list empty on entry is filled; the next call keeps what it holds (a
// face of the void given by the caller included) and adds what it finds.
TEST_F(LinkedExterior, ListsGrowAcrossCalls) {
    List l;
    ASSERT_EQ(views(l, 0), 0);
    ASSERT_EQ(l.n, 1);
    const tag top = l.faces[0];
    ASSERT_EQ(rays(l, 0), 0);
    EXPECT_EQ(l.set(), outer_faces());
    EXPECT_TRUE(l.set().count(top));
    // The caller's own face stays in the list.
    List mine;
    mine.n = 1;
    mine.faces = static_cast<tag*>(SM_alloc(sizeof(tag)));
    mine.index = static_cast<int*>(SM_alloc(sizeof(int)));
    mine.faces[0] = void_face();
    mine.index[0] = 0;
    ASSERT_EQ(views(mine, 1), 0);
    EXPECT_EQ(mine.n, 3);
    EXPECT_TRUE(mine.set().count(void_face()));
    // Nothing new found: the list stays as it is.
    const Faces before = mine.set();
    ASSERT_EQ(views(mine, 0), 0);
    EXPECT_EQ(mine.set(), before);
}

// The argument checks, each at its limit and one step past it; a face
// given with the index of no body, or of another body, fails and the list
// stays as given.
TEST_F(LinkedExterior, RefusalsAndLimits) {
    tag bodies[1] = {body_};
    double v[9];
    std::copy(kTopView, kTopView + 9, v);
    List l;
    EXPECT_EQ(KX_MODL_identify_exterior_using_rays(0, bodies, nullptr, nullptr, 4, 0, &l.n, &l.faces, &l.index),
              1105004);
    EXPECT_EQ(rays(l, 0, 0.99e-10), 1105013);
    EXPECT_EQ(rays(l, -1), 1105014);
    EXPECT_EQ(rays(l, 3), 1105014);
    EXPECT_EQ(KX_MODL_identify_exterior_using_hl(0, bodies, nullptr, 1, v, 4, 0, &l.n, &l.faces, &l.index), 1105004);
    EXPECT_EQ(KX_MODL_identify_exterior_using_hl(1, bodies, nullptr, 0, v, 4, 0, &l.n, &l.faces, &l.index), 1105007);
    EXPECT_EQ(views(l, 0, 0.99e-10), 1105014);
    EXPECT_EQ(views(l, 4), 1105015);
    EXPECT_EQ(views(l, -1), 1105015);
    EXPECT_EQ(l.n, 0);
    // The smallest resolution is taken (the grid stops at its finest).
    ASSERT_EQ(rays(l, 0, 1e-10), 0);
    EXPECT_EQ(l.set(), outer_faces());
    ASSERT_EQ(views(l, 3, 1e-10), 0);
    EXPECT_EQ(l.set(), outer_faces());
    // Index 1 of one body; then a face of another body.
    double corner[3] = {0, 0, 500};
    const char* sizes[3] = {"7", "3", "2"};
    tag other = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &other), 0);
    List other_faces;
    tag others[1] = {FREC_ask_body(other)};
    ASSERT_EQ(KX_MODL_identify_exterior_using_rays(1, others, nullptr, nullptr, 1, 0, &other_faces.n,
                                                   &other_faces.faces, &other_faces.index),
              0);
    ASSERT_EQ(other_faces.n, 6);
    for (int bad : {0, 1}) {
        SCOPED_TRACE(bad);
        const tag kept_face = l.faces[0];
        if (bad == 0) l.faces[0] = other_faces.faces[0];
        else l.index[0] = 1;
        const tag given = l.faces[0];
        EXPECT_EQ(rays(l, 1), 875179);
        EXPECT_EQ(l.n, 6);
        EXPECT_EQ(l.faces[0], given);
        l.faces[0] = kept_face;
        l.index[0] = 0;
    }
}

// The linked exterior of the outer faces: one region holding them, its
// group, their area in the mass values; the region follows the block when
// it grows (2 (120 x 50 + 120 x 20 + 50 x 20) = 18800); asked back and
// edited with the faces found then, it keeps its region.
TEST_F(LinkedExterior, CreateAskFollowAndEdit) {
    List l;
    ASSERT_EQ(rays(l, 0), 0);
    const tag f = create(l);
    ASSERT_NE(f, NULL_TAG);
    Asked a;
    ask(f, a);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.d.num_bodies, 1);
    EXPECT_EQ(a.d.num_faces, 6);
    EXPECT_EQ(a.n_regions, 1);
    EXPECT_EQ(a.n_groups, 1);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_AREA], 16000, 1e-6);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_CENTROID + 0], 50, 1e-6);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_CENTROID + 1], 25, 1e-6);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_CENTROID + 2], 10, 1e-6);
    const tag region = a.regions[0];
    grow("120");
    Asked grown;
    ask(f, grown);
    ASSERT_EQ(grown.code, 0);
    EXPECT_NEAR(grown.mass[KX_LINKED_EXTERIOR_AREA], 18800, 1e-6);
    EXPECT_NEAR(grown.mass[KX_LINKED_EXTERIOR_CENTROID + 0], 60, 1e-6);
    List again;
    ASSERT_EQ(rays(again, 0), 0);
    EXPECT_EQ(again.set(), outer_faces(120));
    tag bodies[1] = {body_};
    linked_exterior_data d = grown.d;
    d.bodies = bodies;
    d.faces = again.faces;
    d.num_faces = again.n;
    d.face_body_index = again.index;
    ASSERT_EQ(KX_MODL_edit_linked_exterior(f, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    Asked edited;
    ask(f, edited);
    ASSERT_EQ(edited.code, 0);
    ASSERT_EQ(edited.n_regions, 1);
    EXPECT_EQ(edited.regions[0], region);
    EXPECT_NEAR(edited.mass[KX_LINKED_EXTERIOR_AREA], 18800, 1e-6);
    // One region per face: six of them, the edit making the five new ones
    // before the feature and keeping the area.
    d.region_option_1 = 1;
    ASSERT_EQ(KX_MODL_edit_linked_exterior(f, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    Asked per_face;
    ask(f, per_face);
    ASSERT_EQ(per_face.code, 0);
    EXPECT_EQ(per_face.n_regions, 6);
    EXPECT_EQ(per_face.n_groups, 6);
    EXPECT_NEAR(per_face.mass[KX_LINKED_EXTERIOR_AREA], 18800, 1e-6);
    for (int i = 0; i < per_face.n_regions; ++i)
        EXPECT_EQ(FREC_sort_frecs(per_face.regions[i], f), -1) << "region " << i << " is not before the feature";
}

// From one region per face back to one per body: the region that shares
// the body takes all six faces, the five others are logged and go at the
// next update, not before; the area stays. An edit that keeps a region
// keeps its sheet in the group it had; the groups of the regions that go
// go with them (none is left empty in the part), and undo brings them
// back with their sheets.
TEST_F(LinkedExterior, EditDeletesSurplusRegionsAtTheUpdate) {
    List l;
    ASSERT_EQ(rays(l, 0), 0);
    const tag f = create(l, 1);
    ASSERT_NE(f, NULL_TAG);
    Asked per_face;
    ask(f, per_face);
    ASSERT_EQ(per_face.code, 0);
    ASSERT_EQ(per_face.n_regions, 6);
    const std::vector<tag> before(per_face.regions, per_face.regions + per_face.n_regions);
    ASSERT_EQ(per_face.n_groups, 6);
    const std::vector<tag> groups_before(per_face.groups, per_face.groups + per_face.n_groups);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "per face", &mark), 0);
    tag bodies[1] = {body_};
    linked_exterior_data d = per_face.d;
    d.bodies = bodies;
    d.faces = l.faces;
    d.num_faces = l.n;
    d.face_body_index = l.index;
    d.region_option_1 = 0;
    ASSERT_EQ(KX_MODL_edit_linked_exterior(f, &d), 0);
    for (tag r : before) EXPECT_TRUE(host::objects::is_alive(r)) << "region " << r << " went before the update";
    ASSERT_EQ(KX_MODL_update(), 0);
    Asked per_body;
    ask(f, per_body);
    ASSERT_EQ(per_body.code, 0);
    ASSERT_EQ(per_body.n_regions, 1);
    EXPECT_EQ(per_body.n_groups, 1);
    EXPECT_NEAR(per_body.mass[KX_LINKED_EXTERIOR_AREA], 16000, 1e-6);
    const tag kept = per_body.regions[0];
    EXPECT_NE(std::find(before.begin(), before.end(), kept), before.end()) << "the kept region is a new one";
    for (tag r : before)
        EXPECT_EQ(host::objects::is_alive(r), r == kept) << "region " << r;
    for (tag g : groups_before)
        EXPECT_EQ(host::objects::is_alive(g), g == per_body.groups[0]) << "group " << g;
    EXPECT_EQ(ES_count_group_members(per_body.groups[0]), 1);
    // The same edit again keeps the region and its group.
    ASSERT_EQ(KX_MODL_edit_linked_exterior(f, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    Asked again;
    ask(f, again);
    ASSERT_EQ(again.code, 0);
    ASSERT_EQ(again.n_regions, 1);
    EXPECT_EQ(again.regions[0], kept);
    ASSERT_EQ(again.n_groups, 1);
    EXPECT_EQ(again.groups[0], per_body.groups[0]);
    // Undone: the six regions and their groups, each holding its sheet.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    Asked undone;
    ask(f, undone);
    ASSERT_EQ(undone.code, 0);
    EXPECT_EQ(std::vector<tag>(undone.groups, undone.groups + undone.n_groups), groups_before);
    for (tag g : groups_before) {
        ASSERT_TRUE(host::objects::is_alive(g)) << "group " << g;
        EXPECT_EQ(ES_count_group_members(g), 1) << "group " << g;
    }
}

// The creation's and the ask's refusals; a feature whose body is gone with
// its part (the linked part not loaded) is not asked: 1875005 and every
// output cleared. A body made after the feature is refused by the edit.
TEST_F(LinkedExterior, CreateAskAndEditRefusals) {
    List l;
    ASSERT_EQ(rays(l, 0), 0);
    tag bodies[1];
    linked_exterior_data d = record(l, bodies);
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_linked_exterior(nullptr, &f), 1105004);
    EXPECT_EQ(KX_MODL_create_linked_exterior(&d, nullptr), 1105005);
    d.num_faces = 0;
    EXPECT_EQ(KX_MODL_create_linked_exterior(&d, &f), 1105004);
    d.num_faces = l.n;
    d.num_bodies = 0;
    EXPECT_EQ(KX_MODL_create_linked_exterior(&d, &f), 1105004);
    d.num_bodies = 1;
    ASSERT_EQ(KX_MODL_create_linked_exterior(&d, &f), 0);
    Asked a;
    linked_exterior_data out{};
    int n = 0;
    tag* t = nullptr;
    double m[47];
    struct Null {
        int code;
        int (*call)(tag, linked_exterior_data*, int*, tag**, int*, tag**, double*);
    };
    EXPECT_EQ(KX_MODL_ask_linked_exterior(NULL_TAG, &out, &n, &t, &n, &t, m), 1105004);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, nullptr, &n, &t, &n, &t, m), 1105005);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, &out, nullptr, &t, &n, &t, m), 1105006);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, &out, &n, nullptr, &n, &t, m), 1105007);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, &out, &n, &t, nullptr, &t, m), 1105013);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, &out, &n, &t, &n, nullptr, m), 1105014);
    EXPECT_EQ(KX_MODL_ask_linked_exterior(f, &out, &n, &t, &n, &t, nullptr), 1105015);
    EXPECT_EQ(KX_MODL_edit_linked_exterior(NULL_TAG, &d), 1105004);
    EXPECT_EQ(KX_MODL_edit_linked_exterior(f, nullptr), 1105005);
    // A body made after the feature.
    double corner[3] = {0, 0, 300};
    const char* sizes[3] = {"7", "3", "2"};
    tag later = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &later), 0);
    tag two[2] = {body_, FREC_ask_body(later)};
    int data2[2] = {0, 0};
    d.num_bodies = 2;
    d.bodies = two;
    d.body_data = data2;
    EXPECT_EQ(KX_MODL_edit_linked_exterior(f, &d), 671261);
}

TEST_F(LinkedExterior, LinkedPartNotLoadedLeavesOutputsCleared) {
    // The body lives in a part of its own, closed after the feature is made.
    const tag source = host::parts::create((dir_ / "lext_source.prt").c_str());
    host::parts::set_work_part(source);
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"30", "12", "8"};
    tag b = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &b), 0);
    host::parts::set_work_part(part_);
    tag bodies[1] = {FREC_ask_body(b)};
    List l;
    ASSERT_EQ(KX_MODL_identify_exterior_using_rays(1, bodies, nullptr, nullptr, 2, 0, &l.n, &l.faces, &l.index), 0);
    ASSERT_EQ(l.n, 6);
    linked_exterior_data d{};
    d.num_bodies = 1;
    d.bodies = bodies;
    d.num_faces = l.n;
    d.faces = l.faces;
    d.face_body_index = l.index;
    d.mass_props_flag = 1;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_linked_exterior(&d, &f), 0);
    Asked a;
    ask(f, a);
    ASSERT_EQ(a.code, 0);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_AREA], 2 * (30 * 12 + 30 * 8 + 12 * 8), 1e-6);
    ASSERT_EQ(KX_PART_close(source, 0, 1), 0);
    Asked gone;
    gone.d.num_bodies = 9;
    gone.mass[0] = 7;
    ask(f, gone);
    EXPECT_EQ(gone.code, 1875005);
    EXPECT_EQ(gone.d.num_bodies, 0);
    EXPECT_EQ(gone.d.bodies, nullptr);
    EXPECT_EQ(gone.n_regions, 0);
    EXPECT_EQ(gone.regions, nullptr);
    EXPECT_EQ(gone.n_groups, 0);
    EXPECT_EQ(gone.mass[0], 0.0);
    d.bodies[0] = NULL_TAG;
    EXPECT_EQ(KX_MODL_edit_linked_exterior(f, &d), 1875005);
}

// Undo takes the feature and its regions away; saved and read back, the
// feature answers as before and its regions still follow the block.
TEST_F(LinkedExterior, UndoSaveAndReopenKeepTheFeature) {
    List l;
    ASSERT_EQ(rays(l, 0), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag undone = create(l);
    ASSERT_NE(undone, NULL_TAG);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(XX_is_linked_exterior(undone));
    ASSERT_NE(create(l), NULL_TAG);
    block_ = NULL_TAG;
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close(part_, 0, 0), 0);
    load_status status{};
    ASSERT_EQ(KX_PART_open((dir_ / "lext_block.prt").c_str(), &part_, &status), 0);
    tag f = NULL_TAG;
    for (tag x : host::feature::features_of_part(part_)) {
        if (XX_is_linked_exterior(x)) f = x;
        if (host::feature::find(x)->kind == "BLOCK" && block_ == NULL_TAG) block_ = x;
    }
    ASSERT_NE(f, NULL_TAG);
    Asked a;
    ask(f, a);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.n_regions, 1);
    EXPECT_EQ(a.n_groups, 1);
    EXPECT_EQ(a.d.num_faces, 6);
    EXPECT_NEAR(a.mass[KX_LINKED_EXTERIOR_AREA], 16000, 1e-6);
    grow("120");
    Asked grown;
    ask(f, grown);
    EXPECT_NEAR(grown.mass[KX_LINKED_EXTERIOR_AREA], 18800, 1e-6);
}

}  // namespace
