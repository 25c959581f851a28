// Surface regions: the face sets of the four types, their records asked
// back with every field, edits, refusals, undo, save and reopen.
#include <functional>
#include <string>

#include "tests/libkxapi/subdiv/subdiv_fixture.h"

#include "host/apps/machining/surf_reg.h"
#include "host/base/services/memory.h"

namespace {

// Each test starts with one block body whose top and bottom faces are already looked up. Regions
// are made through create, and held reads their faces back sorted, so an expected set has to be
// sorted too but the order the host returns does not matter.
class SurfReg : public SubdivTest {
protected:
    void SetUp() override {
        SubdivTest::SetUp();
        body_ = block(0);
        // face_at picks a face by its lowest and highest z. A flat horizontal face has the same
        // value for both, so 20, 20 is the top and 0, 0 the bottom.
        top_ = face_at(body_, 20, 20);
        bottom_ = face_at(body_, 0, 0);
    }
    // The faces the region holds, sorted.
    static std::vector<tag> held(tag region) {
        // The presets matter because EXPECT_EQ does not stop the function: if the ask fails and
        // leaves them alone, the vector is built from an empty range.
        int n = 0;
        unsigned int* faces = nullptr;
        EXPECT_EQ(SURF_REG_ask_faces(region, &n, &faces), 0);
        std::vector<tag> out(faces, faces + n);
        // The array belongs to the caller and goes back through SM_free, after its tags have been
        // copied out.
        SM_free(faces);
        return sorted(out);
    }
    // A null name reads as an empty string. The host's string is copied before KX_free releases
    // it.
    static std::string name_of(tag feature) {
        char* name = nullptr;
        EXPECT_EQ(KX_MODL_ask_feat_name(feature, &name), 0);
        std::string s = name ? name : "";
        KX_free(name);
        return s;
    }
    // The faces are asked from the body at each call, but they are compared with the stored top_
    // and bottom_, so those two must be current.
    std::vector<tag> sides() const {
        std::vector<tag> out;
        for (tag f : faces_of(body_))
            if (f != top_ && f != bottom_) out.push_back(f);
        return sorted(out);
    }
    // The untyped pointer lets one helper serve the four record types; nothing here checks that
    // the type number fits the record. A failure is recorded and the test goes on, since ASSERT
    // cannot be used in a function that returns a value.
    tag create(int type, void* parms) {
        surf_reg_parms holder{parms};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_SURF_REG_create(type, &holder, &f), 0);
        return f;
    }
    // The count is fixed at 1, so object must point to at least one tag: a body or a face. Flag 1
    // asks for the faces steeper than the angle, flag 0 for the others.
    tag steep(int angle, tag* object, unsigned char flag, const char* name = nullptr) {
        surf_reg_steep_parms p{const_cast<char*>(name), angle, object, 1, flag, 0, 1};
        return create(KX_SURF_REG_TYPE_STEEP, &p);
    }

    // These are tags from the set-up. A test that reshapes the body has to look its faces up
    // again, as the blend test does with the top.
    tag body_ = NULL_TAG, top_ = NULL_TAG, bottom_ = NULL_TAG;
};

TEST_F(SurfReg, ASteepRegionHoldsTheFacesSteeperThanTheAngleToZ) {
    tag object[1] = {body_};
    const tag r = steep(60, object, 1, "walls");
    // The walls are 90 degrees steep and the top and bottom 0, so an angle of 60 splits the six
    // faces four to two.
    EXPECT_EQ(held(r), sides());
    EXPECT_EQ(name_of(r), "WALLS");
    // The others: the faces at most 60 degrees steep, found from a face.
    tag face[1] = {top_};
    EXPECT_EQ(held(steep(60, face, 0)), sorted({top_, bottom_}));
    // Asked back with every field.
    int type = 0;
    surf_reg_parms got{nullptr};
    ASSERT_EQ(KX_SURF_REG_ask_parms(r, &type, &got), 0);
    ASSERT_EQ(type, KX_SURF_REG_TYPE_STEEP);
    // The record is untyped, so this cast holds only because the type was asserted just above.
    const auto* p = static_cast<const surf_reg_steep_parms*>(got.parms);
    EXPECT_STREQ(p->name, "WALLS");
    EXPECT_EQ(p->steep_1, 60);
    ASSERT_EQ(p->steep_count, 1);
    // The body comes back as it was given, not the four walls found from it.
    EXPECT_EQ(p->steep_faces[0], body_);
    EXPECT_EQ(p->steep_flag, 1);
    EXPECT_EQ(p->steep_5, 0);
    EXPECT_EQ(p->steep_mode, 1);
    // The name is released on its own and first: once the record is freed, got.parms is null and
    // the name can no longer be reached.
    KX_free(p->name);
    EXPECT_EQ(KX_SURF_REG_free(type, &got), 0);
    EXPECT_EQ(got.parms, nullptr);
}

TEST_F(SurfReg, ASeedRegionGrowsAcrossTheBlendOfItsTopEdgeAndStopsAtTheWall) {
    // A blend of radius 4 on the top edge along x at y = 0.
    tag_list* edges = nullptr;
    KX_MODL_create_list(&edges);
    tag_list* top_edges = nullptr;
    ASSERT_EQ(KX_MODL_ask_face_edges(top_, &top_edges), 0);
    int n = 0;
    KX_MODL_ask_list_count(top_edges, &n);
    for (int i = 0; i < n; ++i) {
        tag e = NULL_TAG;
        KX_MODL_ask_list_item(top_edges, i, &e);
        double a[3], b[3];
        int count = 0;
        KX_MODL_ask_edge_verts(e, a, b, &count);
        // Both ends must lie at y = 0. The two top edges that run along y each have one end there
        // and would pass a test of a single vertex.
        if (std::abs(a[1]) < 1e-9 && std::abs(b[1]) < 1e-9) KX_MODL_put_list_item(edges, e);
    }
    KX_MODL_delete_list(&top_edges);
    tag blend = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_blend("4", edges, 0, 0, 0, 0.01, &blend), 0);
    KX_MODL_delete_list(&edges);
    // The block's six faces and the blend.
    ASSERT_EQ(faces_of(body_).size(), 7u);
    top_ = face_at(body_, 20, 20);
    // A radius of 4 below a top at 20 puts the blend between z 16 and 20. The walls start at 0, so
    // no other face has this range.
    const tag round = face_at(body_, 16, 20);
    ASSERT_NE(round, NULL_TAG);

    tag seeds[1] = {top_};
    surf_reg_seed_parms p{nullptr, body_, seeds, 1, 0, const_cast<char*>("60"), 0};
    const tag r = create(KX_SURF_REG_TYPE_SEED, &p);
    // The blend's normal at its middle is 45 degrees off the top's: in; the
    // wall beyond it at 90: out, though it meets the blend smoothly.
    EXPECT_EQ(held(r), sorted({top_, round}));
    // At 30 degrees the blend stays out too.
    p.seed_expression = const_cast<char*>("30");
    EXPECT_EQ(held(create(KX_SURF_REG_TYPE_SEED, &p)), std::vector<tag>{top_});

    int type = 0;
    surf_reg_parms got{nullptr};
    ASSERT_EQ(KX_SURF_REG_ask_parms(r, &type, &got), 0);
    ASSERT_EQ(type, KX_SURF_REG_TYPE_SEED);
    const auto* q = static_cast<const surf_reg_seed_parms*>(got.parms);
    EXPECT_EQ(q->seed_1, body_);
    // The record gives back the one seed, not the two faces the region grew to.
    ASSERT_EQ(q->seed_count, 1);
    EXPECT_EQ(q->seed_faces[0], top_);
    EXPECT_EQ(q->seed_4, 0);
    // p has since been set to 30 for the second region; the first still answers with its own
    // angle.
    EXPECT_STREQ(q->seed_expression, "60");
    EXPECT_EQ(q->seed_6, 0);
    // No name was given at creation, yet one comes back, and the caller has to free it like a
    // given one.
    EXPECT_NE(q->name, nullptr);
    KX_free(q->name);
    EXPECT_EQ(KX_SURF_REG_free(type, &got), 0);
}

TEST_F(SurfReg, AFacesRegionHoldsTheFacesOfItsBodyByValue) {
    surf_reg_faces_parms p{const_cast<char*>("all_faces"), body_, 0};
    const tag r = create(KX_SURF_REG_TYPE_FACES, &p);
    EXPECT_EQ(held(r), sorted(faces_of(body_)));
    int type = 0;
    surf_reg_parms got{nullptr};
    ASSERT_EQ(KX_SURF_REG_ask_parms(r, &type, &got), 0);
    ASSERT_EQ(type, KX_SURF_REG_TYPE_FACES);
    const auto* q = static_cast<const surf_reg_faces_parms*>(got.parms);
    EXPECT_STREQ(q->name, "ALL_FACES");
    EXPECT_EQ(q->body, body_);
    EXPECT_EQ(q->faces_value, 0);
    KX_free(q->name);
    EXPECT_EQ(KX_SURF_REG_free(type, &got), 0);
    // A sphere's one face is no plane.
    p.body = sphere(100, 5);
    p.name = nullptr;
    // Value 2 holds the sphere's curved face and value 1 leaves it out. The round trip below shows
    // the converse: value 2 on a block of planes holds nothing.
    p.faces_value = 2;
    EXPECT_EQ(held(create(KX_SURF_REG_TYPE_FACES, &p)).size(), 1u);
    p.faces_value = 1;
    // A value that matches no face is no error: the creation still succeeds and the region is
    // empty.
    EXPECT_TRUE(held(create(KX_SURF_REG_TYPE_FACES, &p)).empty());
}

// Each type made, asked, edited with other parameters and asked again.
TEST_F(SurfReg, EveryTypeRoundTripsThroughCreateAskEditAndAsk) {
    tag seeds[1] = {top_};
    tag two[2] = {top_, bottom_};
    tag object[1] = {body_};
    surf_reg_seed_parms seed{nullptr, body_, seeds, 1, 0, const_cast<char*>("10"), 0};
    surf_reg_faces_parms faces{nullptr, body_, 0};
    surf_reg_explicit_parms expl{nullptr, two, 2, 0};
    surf_reg_steep_parms stp{nullptr, 60, object, 1, 1, 0, 1};
    struct Case {
        int type;
        void* parms;
        std::vector<tag> before;
        // Alters the same record that parms points to, so it must run after the creation and
        // before the edit.
        std::function<void()> change;
        std::vector<tag> after;
    };
    // The seed angle of 10 never crosses the block's 90 degree edges, so that region is just its
    // seeds, first one and then two. The explicit edit lowers only the count: the array still
    // lists the bottom, which drops out.
    const Case cases[] = {
        {1, &seed, {top_}, [&] { seed.seed_faces = two; seed.seed_count = 2; }, sorted({top_, bottom_})},
        {2, &faces, sorted(faces_of(body_)), [&] { faces.faces_value = 2; }, {}},
        {3, &expl, sorted({top_, bottom_}), [&] { expl.explicit_count = 1; }, {top_}},
        {4, &stp, sides(), [&] { stp.steep_flag = 0; }, sorted({top_, bottom_})},
    };
    for (const Case& c : cases) {
        const tag r = create(c.type, c.parms);
        EXPECT_EQ(held(r), c.before) << c.type;
        int type = 0;
        surf_reg_parms got{nullptr};
        ASSERT_EQ(KX_SURF_REG_ask_parms(r, &type, &got), 0);
        EXPECT_EQ(type, c.type);
        // The name is the first field of all four records, so a pointer to the record can be read
        // as a pointer to the name. Moving that field in any of them would break these casts.
        KX_free(*static_cast<char**>(got.parms));
        *static_cast<char**>(got.parms) = const_cast<char*>("renamed");
        c.change();
        surf_reg_parms holder{c.parms};
        *static_cast<char**>(c.parms) = const_cast<char*>("renamed");
        ASSERT_EQ(KX_SURF_REG_edit(c.type, &holder, r), 0) << c.type;
        *static_cast<char**>(c.parms) = nullptr;
        *static_cast<char**>(got.parms) = nullptr;
        // The name is null again by now, so the literal stored there cannot reach a free; the
        // host's own string was released above.
        KX_SURF_REG_free(type, &got);
        EXPECT_EQ(held(r), c.after) << c.type;
        EXPECT_EQ(name_of(r), "RENAMED");
        ASSERT_EQ(KX_SURF_REG_ask_type(r, &type), 0);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(SurfReg, NamesAreCheckedAtCreationAndARefusedOneIsDroppedByTheEdit) {
    tag object[1] = {body_};
    surf_reg_steep_parms p{const_cast<char*>("9lives"), 60, object, 1, 1, 0, 1};
    surf_reg_parms holder{&p};
    // A start value other than NULL_TAG shows that a refused creation clears the output.
    tag f = 5;
    EXPECT_EQ(KX_SURF_REG_create(4, &holder, &f), 1925000);
    EXPECT_EQ(f, NULL_TAG);
    // Thirty characters pass, thirty-one do not.
    p.name = const_cast<char*>("a23456789012345678901234567890");
    ASSERT_EQ(KX_SURF_REG_create(4, &holder, &f), 0);
    p.name = const_cast<char*>("a234567890123456789012345678901");
    // A separate tag, because the refused creation clears its output and f is still needed for the
    // edit below.
    tag g = NULL_TAG;
    EXPECT_EQ(KX_SURF_REG_create(4, &holder, &g), 1925000);
    // The edit succeeds and keeps the old name.
    p.name = const_cast<char*>("no spaces");
    EXPECT_EQ(KX_SURF_REG_edit(4, &holder, f), 0);
    EXPECT_EQ(name_of(f), "A23456789012345678901234567890");
}

TEST_F(SurfReg, BadInputIsRefusedWithTheModelUnchanged) {
    tag object[1] = {body_};
    tag seeds[1] = {top_};
    const tag r = steep(60, object, 1);
    const std::vector<tag> before = held(r);
    // Flag 0 is the opposite of the region's own, so any refused edit that took effect would swap
    // the walls for the top and bottom and fail the comparison with before.
    surf_reg_steep_parms stp{nullptr, 60, object, 1, 0, 0, 2};
    surf_reg_parms holder{&stp};
    tag f = 5;
    // A steep mode other than 1, at creation and at the edit.
    EXPECT_EQ(KX_SURF_REG_create(4, &holder, &f), 1925002);
    EXPECT_EQ(KX_SURF_REG_edit(4, &holder, r), 1925002);
    // The name comes before the type and the output; the family before a
    // missing place for the type.
    {
        surf_reg_steep_parms named = stp;
        named.name = const_cast<char*>("9lives");
        surf_reg_parms h{&named};
        EXPECT_EQ(KX_SURF_REG_create(5, &h, &f), 1925000);
        // The record still has mode 2, which alone gives 1925002, so this code shows that the name
        // is checked before the mode as well.
        EXPECT_EQ(KX_SURF_REG_create(4, &h, nullptr), 1925000);
        EXPECT_EQ(KX_SURF_REG_ask_type(body_, nullptr), 1105004);
    }
    // The mode is put right first, so the next two refusals can only come from the missing faces
    // and then from the zero count.
    stp.steep_mode = 1;
    stp.steep_faces = nullptr;
    EXPECT_EQ(KX_SURF_REG_edit(4, &holder, r), 1105005);
    stp.steep_faces = object;
    stp.steep_count = 0;
    EXPECT_EQ(KX_SURF_REG_edit(4, &holder, r), 1105005);
    EXPECT_EQ(held(r), before);
    // An unknown type, a type not the feature's, no record.
    EXPECT_EQ(KX_SURF_REG_create(5, &holder, &f), 1105004);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(KX_SURF_REG_edit(1, &holder, r), 1105004);
    surf_reg_parms empty{nullptr};
    EXPECT_EQ(KX_SURF_REG_create(4, &empty, &f), 1105005);
    EXPECT_EQ(KX_SURF_REG_edit(4, nullptr, r), 1105005);
    // Seed edits: the body, and an angle of at least 1e-10 whenever the
    // seeds are not both given.
    const tag s = [&] {
        surf_reg_seed_parms p{nullptr, body_, seeds, 1, 0, const_cast<char*>("10"), 0};
        return create(1, &p);
    }();
    struct Seed {
        tag body;
        tag* faces;
        int count;
        const char* angle;
        int code;
    };
    // An angle that is given must reach 1e-10 even beside complete seeds: 1e-11 is refused and
    // 1e-10 passes. A null angle passes only with both faces and count. The two accepted rows
    // stand last, so every refusal meets the region as it was created.
    const Seed cases[] = {
        {NULL_TAG, seeds, 1, "10", 1105005},  {body_, seeds, 1, "1e-11", 1105005},
        {body_, nullptr, 1, nullptr, 1105005}, {body_, seeds, 0, nullptr, 1105005},
        {body_, nullptr, 0, "5 *", 1105005},   {body_, nullptr, 0, "1e-10", 0},
        {body_, seeds, 1, nullptr, 0},
    };
    for (const Seed& c : cases) {
        surf_reg_seed_parms p{nullptr, c.body, c.faces, c.count, 0, const_cast<char*>(c.angle), 0};
        surf_reg_parms h{&p};
        EXPECT_EQ(KX_SURF_REG_edit(1, &h, s), c.code) << (c.angle ? c.angle : "no angle");
    }
    surf_reg_explicit_parms ex{nullptr, nullptr, 1, 0};
    const tag e = [&] {
        surf_reg_explicit_parms p{nullptr, seeds, 1, 0};
        return create(3, &p);
    }();
    surf_reg_parms eh{&ex};
    EXPECT_EQ(KX_SURF_REG_edit(3, &eh, e), 1105005);
    // A feature of another family.
    const tag block_feature = [&] {
        double corner[3] = {80, 0, 0};
        const char* sizes[3] = {"10", "10", "10"};
        tag b = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &b), 0);
        return b;
    }();
    // The record's count is still 0, which gave 1105005 on a steep region, so 1105006 shows that
    // the family is checked before the record.
    EXPECT_EQ(KX_SURF_REG_edit(4, &holder, block_feature), 1105006);
    int type = 9;
    EXPECT_EQ(KX_SURF_REG_ask_type(block_feature, &type), 1105004);
    // A refused ask leaves the caller's type alone.
    EXPECT_EQ(type, 9);
    EXPECT_EQ(KX_SURF_REG_ask_parms(block_feature, &type, &holder), 1105004);
    EXPECT_EQ(KX_SURF_REG_free(4, nullptr), 0);
    // Without a part, without a session.
    ASSERT_EQ(KX_PART_close_all(), 0);
    // These checks close the test because the tags used above belong to the part that is now
    // closed.
    EXPECT_EQ(KX_SURF_REG_create(4, &holder, &f), 1105012);
    fresh();
    EXPECT_EQ(KX_SURF_REG_create(4, &holder, &f), 1105000);
}

TEST_F(SurfReg, UndoSaveAndReopenKeepTheRegions) {
    tag object[1] = {body_};
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag gone = steep(60, object, 1, "gone");
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    int type = 0;
    // After the undo the old tag is answered like a feature of another family.
    EXPECT_EQ(KX_SURF_REG_ask_type(gone, &type), 1105004);
    const tag r = steep(60, object, 1, "walls");
    // The object names are how the region and the body are found after the restart, in place of
    // the tags held here.
    ASSERT_EQ(KX_OBJ_set_name(r, "REGION_1"), 0);
    ASSERT_EQ(KX_OBJ_set_name(body_, "BLOCK_BODY"), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    ASSERT_NE(open(path("regions.prt")), NULL_TAG);
    tag region = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_OBJ_cycle_by_name("REGION_1", &region), 0);
    ASSERT_EQ(KX_OBJ_cycle_by_name("BLOCK_BODY", &body), 0);
    ASSERT_NE(region, NULL_TAG);
    ASSERT_EQ(KX_SURF_REG_ask_type(region, &type), 0);
    EXPECT_EQ(type, KX_SURF_REG_TYPE_STEEP);
    EXPECT_EQ(held(region).size(), 4u);
    // The region's own name is separate from the object name REGION_1, and both survive the save.
    EXPECT_EQ(name_of(region), "WALLS");
    surf_reg_parms got{nullptr};
    ASSERT_EQ(KX_SURF_REG_ask_parms(region, &type, &got), 0);
    // The stored reference leads to the reopened body, not to the tag it had before the restart.
    EXPECT_EQ(static_cast<surf_reg_steep_parms*>(got.parms)->steep_faces[0], body);
    KX_free(static_cast<surf_reg_steep_parms*>(got.parms)->name);
    KX_SURF_REG_free(type, &got);
}

}  // namespace
