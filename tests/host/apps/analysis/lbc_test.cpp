// Load cases and combined load cases in the host: members in the order
// they joined, names, refusals, members and cases that die, undo, and the
// part file's section "SFLC".
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_lbc_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;
using Tags = std::vector<unsigned int>;

// Each test starts with a part that already has an analysis master. The static helpers turn the
// C-style calls into values and free the lists they get, so a test can compare whole lists in one
// line.
class LoadCases : public FeatureModelTest {
protected:
    // The base fixture has to run first because it makes the part. Without the master the part
    // could hold no load cases at all.
    void SetUp() override {
        FeatureModelTest::SetUp();
        master_ = ha::create_master(part_, "");
    }
    // A load (boundary condition) object as the load module makes its
    // objects; what it keeps is no business of the cases.
    unsigned int load(bool bc = false) const {
        // Class and type have to agree, so the flag switches both together.
        return ho::create({ha::sf_class(bc ? "SFEM_bndcond_c" : "SFEM_load_c"),
                           bc ? HOST_TYPE_FEM_BNDCOND : HOST_TYPE_FEM_LOAD, 0, part_, ""});
    }
    // The case goes into the work part, as the call takes no part. A test that wants a case
    // elsewhere has to change the work part first. When the call raises, no tag is returned.
    static unsigned int make_case(const char* name) {
        unsigned int c = 0;
        SFOM_create_lbc_case(name, &c);
        return c;
    }
    // The tags are copied so that the list can be freed at once. A tag that is no case makes the
    // call raise, which the test of refusals uses.
    static Tags members(unsigned int lbc_case) {
        int n = -1;
        unsigned int* list = nullptr;
        SFOM_lbc_locate_members(lbc_case, &n, &list);
        Tags out(list, list + n);
        SM_free(list);
        return out;
    }
    // Part 0 stands for the work part.
    static Tags cases(unsigned int part) {
        int n = -1;
        unsigned int* list = nullptr;
        SFOM_locate_lbc_cases(part, &n, &list);
        Tags out(list, list + n);
        SM_free(list);
        return out;
    }
    // The start value 77 is no answer the call should leave behind: the check demands that the
    // returned flag is set exactly when the tag is not 0, so an output left unwritten with "not
    // found" fails.
    static unsigned int case_of(unsigned int object) {
        unsigned int c = 77;
        const int found = SFOM_lbc_ask_lbc_case(object, &c);
        EXPECT_EQ(found != 0, c != 0);
        return c;
    }
    // The buffer holds the longest name, 132 characters, and the closing NUL.
    static std::string name_of(unsigned int lbc_case) {
        char name[133] = "?";
        SFOM_ask_lbc_name(lbc_case, name);
        return name;
    }
    // The scales are compared exactly. They are only stored and handed back, so even 0.35 has to
    // return as the same double.
    struct Member {
        unsigned int lbc_case;
        double scale;
        bool operator==(const Member&) const = default;
    };
    // Members of a combined case are numbered from 1 to n, not from 0.
    static std::vector<Member> combined(unsigned int clc) {
        std::vector<Member> out;
        const int n = SFEM_CLC_ask_num_members(clc);
        for (int i = 1; i <= n; ++i) {
            Member m{};
            SFEM_CLC_ask_member(clc, i, &m.lbc_case, &m.scale);
            out.push_back(m);
        }
        return out;
    }
    // A null name is shown as text of its own, so a failing comparison tells it apart from an
    // empty name.
    static std::string clc_name(unsigned int clc) {
        char* name = SFEM_CLC_ask_name(clc);
        std::string out = name ? name : "(null)";
        SM_free(name);
        return out;
    }
    // This asks the master of the fixture's own part. For a reopened part the test has to look up
    // that part's master itself.
    Tags combined_cases() const {
        int n = -1;
        unsigned int* list = nullptr;
        SFEM_main_ask_comb_load_cases(master_, &n, &list);
        Tags out(list, list + n);
        SM_free(list);
        return out;
    }
    // The part is encoded and decoded in memory without a file on disk, which gives an image whose
    // sections a test can alter before applying it. The null list means the whole part.
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    unsigned int master_ = 0;
};

TEST_F(LoadCases, MembersJoinOnceInOrderAndAnObjectsCaseIsTheFirstMade) {
    const unsigned int lc1 = make_case("LC1"), lc2 = make_case("LC2");
    ASSERT_NE(lc1, 0u);
    EXPECT_EQ(ho::find(lc1)->type, SF_TYPE_LBC_CASE);
    EXPECT_EQ(ho::find(lc1)->cls, ha::sf_class("SFEM_lbc_case_c"));
    EXPECT_EQ(cases(0), (Tags{lc1, lc2}));
    EXPECT_EQ(cases(part_), (Tags{lc1, lc2}));
    const unsigned int pressure = load(), gravity = load(), fixed = load(true);
    // The same object twice in one call and again later joins once.
    const unsigned int first[] = {fixed, pressure, fixed};
    // `fixed` leads the list and is repeated, so the result has to be fixed, pressure: the first
    // mention sets the place, and later ones do not move it.
    SFOM_cp_lbc_to_case(lc1, 3, first);
    SFOM_add_to_lbc_case(pressure, lc1);
    SFOM_add_to_lbc_case(gravity, lc1);
    EXPECT_EQ(members(lc1), (Tags{fixed, pressure, gravity}));
    EXPECT_EQ(ha::lbc_members(lc1), (Tags{fixed, pressure, gravity}));
    // A member of two cases answers the first made, whichever it joined first.
    SFOM_add_to_lbc_case(gravity, lc2);
    // Zero objects with a null array is a valid call that does nothing. One object with a null
    // array is refused, as the next test shows.
    SFOM_cp_lbc_to_case(lc2, 0, nullptr);
    EXPECT_EQ(members(lc2), (Tags{gravity}));
    EXPECT_EQ(case_of(gravity), lc1);
    SFOM_remove_from_lbc_case(gravity, lc1);
    // The answer is not stored with the load: once it leaves LC1, the next case that holds it
    // takes over.
    EXPECT_EQ(case_of(gravity), lc2);
    EXPECT_EQ(members(lc1), (Tags{fixed, pressure}));
    // Taking out what is not a member changes nothing.
    SFOM_remove_from_lbc_case(gravity, lc1);
    EXPECT_EQ(members(lc1), (Tags{fixed, pressure}));
    SFOM_remove_from_lbc_case(gravity, lc2);
    EXPECT_EQ(case_of(gravity), 0u);
    EXPECT_EQ(members(lc2), Tags{});

    EXPECT_EQ(name_of(lc2), "LC2");
    unsigned int found = 9;
    SFOM_locate_named_lbc_case("LC2", &found);
    EXPECT_EQ(found, lc2);
    // The output starts with the tag found before, so the 0 shows that a failed search clears it.
    SFOM_locate_named_lbc_case("lc2", &found);
    EXPECT_EQ(found, 0u) << "names are compared as written";
    // No list is made for no cases.
    const unsigned int other = host::parts::create("other.prt");
    int n = -1;
    // The pointer starts at a made-up address that is not read; the null afterwards proves that
    // the call wrote its output.
    unsigned int* list = reinterpret_cast<unsigned int*>(8);
    SFOM_locate_lbc_cases(other, &n, &list);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(LoadCases, RefusalsChangeNothing) {
    const unsigned int lc1 = make_case("LC1");
    const unsigned int pressure = load();
    SFOM_add_to_lbc_case(pressure, lc1);
    const std::string longest(132, 'c');
    EXPECT_NE(make_case(longest.c_str()), 0u) << "132 characters";
    EXPECT_EQ(name_of(cases(0).back()), longest);

    const unsigned int other = host::parts::create("other.prt");
    // Cases are made and searched in the work part, so it has to be the one with LC1 before the
    // refusals run.
    CONTEXT_set_work_part(part_);
    const unsigned int foreign = ho::create({ha::sf_class("SFEM_load_c"), HOST_TYPE_FEM_LOAD, 0, other, ""});
    const unsigned int point = ho::create({OM_CLASS_OBJECT, HOST_TYPE_POINT, 0, part_, ""});
    unsigned int made = 5;
    const unsigned int dead = load();
    // The tag is kept after the object is gone, to be used as a dead member below.
    ho::destroy(dead);
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const std::string too_long(133, 'c');
    const unsigned int with_point[] = {pressure, point};
    // The codes tell which argument is wrong: a bad case gives NOT_CASE and a bad object
    // NOT_MEMBER_KIND, also when a case is offered as its own member.
    const Case refused[] = {
        {"empty name", [&] { SFOM_create_lbc_case("", &made); }, SF_LBC_ERR_BAD_NAME},
        {"null name", [&] { SFOM_create_lbc_case(nullptr, &made); }, SF_LBC_ERR_BAD_NAME},
        {"133 characters", [&] { SFOM_create_lbc_case(too_long.c_str(), &made); }, SF_LBC_ERR_BAD_NAME},
        {"a name taken", [&] { SFOM_create_lbc_case("LC1", &made); }, SF_LBC_ERR_BAD_NAME},
        {"a tab in the name", [&] { SFOM_create_lbc_case("L\tC", &made); }, SF_LBC_ERR_BAD_NAME},
        {"a point among the objects", [&] { SFOM_cp_lbc_to_case(lc1, 2, with_point); }, SF_LBC_ERR_NOT_MEMBER_KIND},
        {"a load of another part", [&] { SFOM_add_to_lbc_case(foreign, lc1); }, SF_LBC_ERR_NOT_MEMBER_KIND},
        {"a dead load", [&] { SFOM_add_to_lbc_case(dead, lc1); }, SF_LBC_ERR_NOT_MEMBER_KIND},
        {"a case as a member", [&] { SFOM_add_to_lbc_case(lc1, lc1); }, SF_LBC_ERR_NOT_MEMBER_KIND},
        {"a load as the case", [&] { SFOM_add_to_lbc_case(pressure, pressure); }, SF_LBC_ERR_NOT_CASE},
        {"remove from no case", [&] { SFOM_remove_from_lbc_case(pressure, master_); }, SF_LBC_ERR_NOT_CASE},
        {"remove a point", [&] { SFOM_remove_from_lbc_case(point, lc1); }, SF_LBC_ERR_NOT_MEMBER_KIND},
        {"name of no case", [&] { name_of(pressure); }, SF_LBC_ERR_NOT_CASE},
        {"members of no case", [&] { members(0); }, SF_LBC_ERR_NOT_CASE},
        {"cases of no part", [&] { cases(pressure); }, HOST_ERR_DEAD_TAG},
        {"a null objects array", [&] { SFOM_cp_lbc_to_case(lc1, 1, nullptr); }, HOST_ERR_NULL_ARGUMENT},
    };
    // The count is taken after all objects of the setup exist, so a refused call that left a
    // half-made object behind would raise it.
    const std::size_t live = ho::live_objects().size();
    for (const Case& c : refused) {
        // The output is set to 5 again for each case; otherwise the 0 from the refusal before
        // would hide a call that does not clear it.
        made = 5;
        EXPECT_EQ(raised(c.call), c.code) << c.what;
        if (c.code == SF_LBC_ERR_BAD_NAME) EXPECT_EQ(made, 0u) << c.what << ": the output cleared";
        EXPECT_EQ(members(lc1), (Tags{pressure})) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    // A work part without an analysis master makes no case.
    CONTEXT_set_work_part(other);
    // The name LC1 is still free in this part, so the missing master is the reason for the
    // refusal.
    EXPECT_EQ(raised([&] { SFOM_create_lbc_case("LC1", &made); }), SF_ERR_NO_MASTER);
    EXPECT_EQ(raised([&] { SFOM_locate_master(0); }), SF_ERR_NO_MASTER);
    // Searching by name needs no master and does not raise; it finds nothing here although the
    // first part has an LC1.
    SFOM_locate_named_lbc_case("LC1", &made);
    EXPECT_EQ(made, 0u) << "the work part's cases only";
}

TEST_F(LoadCases, CombinedCasesHoldCasesWithScalesInOrder) {
    const unsigned int lc1 = make_case("LC1"), lc2 = make_case("LC2");
    EXPECT_EQ(SFOM_locate_master(0), master_);
    EXPECT_EQ(SFOM_locate_master(part_), master_);
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Service");
    ASSERT_NE(clc, 0u);
    EXPECT_EQ(ho::find(clc)->type, SF_TYPE_COMB_LOAD_CASE);
    SFEM_CLC_add_member(clc, lc1, 1.5);
    SFEM_CLC_add_member(clc, lc2, -1.0);
    // Unlike a load in a load case, a case may join a combined case more than once. Each joining
    // is a member of its own with its own scale.
    SFEM_CLC_add_member(clc, lc1, 0.35);
    EXPECT_EQ(clc_name(clc), "Service");
    EXPECT_EQ(combined(clc), (std::vector<Member>{{lc1, 1.5}, {lc2, -1.0}, {lc1, 0.35}}));
    const unsigned int ultimate = SFEM_main_create_comb_load_case(master_, std::string(132, 'u').c_str());
    ASSERT_NE(ultimate, 0u);
    EXPECT_EQ(combined_cases(), (Tags{clc, ultimate}));
    // Names the master cannot take make no case.
    for (const std::string& name : {std::string(), std::string("Service"), std::string(133, 'u')})
        EXPECT_EQ(SFEM_main_create_comb_load_case(master_, name.c_str()), 0u) << name.size();
    EXPECT_EQ(SFEM_main_create_comb_load_case(master_, nullptr), 0u);

    const unsigned int other = host::parts::create("other.prt");
    const unsigned int other_master = ha::create_master(other, "");
    // The other part becomes the work part so that `foreign` is made there, which needs the master
    // just created. LC1 can be used again because names are kept per part. The calls below go by
    // tag and do not depend on the work part.
    CONTEXT_set_work_part(other);
    const unsigned int foreign = make_case("LC1");
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    // Members run from 1 to 3 at this point, so 0 and 4 are the nearest numbers outside on either
    // side.
    const Case refused[] = {
        {"an infinite scale", [&] { SFEM_CLC_add_member(clc, lc1, std::numeric_limits<double>::infinity()); },
         SF_LBC_ERR_BAD_SCALE},
        {"a scale not a number", [&] { SFEM_CLC_add_member(clc, lc1, std::nan("")); }, SF_LBC_ERR_BAD_SCALE},
        {"a case of another part", [&] { SFEM_CLC_add_member(clc, foreign, 2.0); }, SF_LBC_ERR_NOT_CASE},
        {"a combined case as a case", [&] { SFEM_CLC_add_member(clc, ultimate, 2.0); }, SF_LBC_ERR_NOT_CASE},
        {"a case as the combined case", [&] { SFEM_CLC_add_member(lc1, lc2, 2.0); }, SF_LBC_ERR_NOT_COMBINED},
        {"member 0", [&] { SFEM_CLC_ask_member(clc, 0, nullptr, nullptr); }, HOST_ERR_BAD_ARGUMENT},
        {"member 4 of 3", [&] { SFEM_CLC_ask_member(clc, 4, nullptr, nullptr); }, HOST_ERR_BAD_ARGUMENT},
        {"a case as the master", [&] { SFEM_main_create_comb_load_case(lc1, "X"); }, SF_ERR_NOT_ANALYSIS_OBJECT},
        {"another master's case", [&] { SFEM_main_delete_comb_load_case(other_master, clc); }, SF_LBC_ERR_NOT_COMBINED},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(raised(c.call), c.code) << c.what;
        EXPECT_EQ(combined(clc), (std::vector<Member>{{lc1, 1.5}, {lc2, -1.0}, {lc1, 0.35}})) << c.what;
    }
    // The largest finite scale is a scale.
    SFEM_CLC_add_member(clc, lc2, std::numeric_limits<double>::max());
    EXPECT_EQ(SFEM_CLC_ask_num_members(clc), 4);

    // Deleting destroys the object, and its tag is refused afterwards as no combined case.
    SFEM_main_delete_comb_load_case(master_, clc);
    EXPECT_FALSE(ho::is_alive(clc));
    EXPECT_EQ(combined_cases(), (Tags{ultimate}));
    EXPECT_EQ(raised([&] { SFEM_CLC_ask_num_members(clc); }), SF_LBC_ERR_NOT_COMBINED);
}

TEST_F(LoadCases, MembersAndCasesThatDieLeaveAndComeBackWithUndo) {
    const unsigned int lc1 = make_case("LC1"), lc2 = make_case("LC2");
    const unsigned int pressure = load(), fixed = load(true);
    const unsigned int both[] = {pressure, fixed};
    SFOM_cp_lbc_to_case(lc1, 2, both);
    SFOM_cp_lbc_to_case(lc2, 2, both);
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Envelope");
    SFEM_CLC_add_member(clc, lc2, 2.5);
    // LC1 is put between the two entries of LC2, so its loss leaves a gap in the middle and undo
    // has to restore the order, not just the set.
    SFEM_CLC_add_member(clc, lc1, 0.75);
    SFEM_CLC_add_member(clc, lc2, -0.5);

    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "deaths", &status);
    ASSERT_EQ(status, 0);
    // The load is destroyed directly and not removed from its cases first; both cases have to drop
    // it by themselves.
    ho::destroy(pressure);
    EXPECT_EQ(members(lc1), (Tags{fixed}));
    EXPECT_EQ(members(lc2), (Tags{fixed}));
    ho::destroy(lc1);
    EXPECT_EQ(case_of(fixed), lc2) << "the first case left";
    EXPECT_EQ(combined(clc), (std::vector<Member>{{lc2, 2.5}, {lc2, -0.5}}));
    EXPECT_EQ(cases(0), (Tags{lc2}));
    // Both entries of LC2 go at once. The combined case stays alive with no members.
    ho::destroy(lc2);
    EXPECT_EQ(case_of(fixed), 0u);
    EXPECT_EQ(SFEM_CLC_ask_num_members(clc), 0);

    // The objects return under their old tags, so the constants above are valid again, and each
    // list regains its old order.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(members(lc1), (Tags{pressure, fixed}));
    EXPECT_EQ(members(lc2), (Tags{pressure, fixed}));
    EXPECT_EQ(case_of(pressure), lc1);
    EXPECT_EQ(combined(clc), (std::vector<Member>{{lc2, 2.5}, {lc1, 0.75}, {lc2, -0.5}}));

    // Creation and joining are undone too.
    const unsigned int before = UNDO_JQ_set_mark(1, "more", &status);
    const unsigned int lc3 = make_case("LC3");
    SFOM_add_to_lbc_case(fixed, lc3);
    SFOM_remove_from_lbc_case(fixed, lc1);
    SFEM_CLC_add_member(clc, lc3, 4.0);
    const unsigned int clc2 = SFEM_main_create_comb_load_case(master_, "Later");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_FALSE(ho::is_alive(lc3));
    EXPECT_FALSE(ho::is_alive(clc2));
    EXPECT_EQ(cases(0), (Tags{lc1, lc2}));
    EXPECT_EQ(members(lc1), (Tags{pressure, fixed}));
    EXPECT_EQ(SFEM_CLC_ask_num_members(clc), 3);
    unsigned int found = 1;
    SFOM_locate_named_lbc_case("LC3", &found);
    EXPECT_EQ(found, 0u);
    EXPECT_NE(make_case("LC3"), 0u) << "the name is free again";
}

TEST_F(LoadCases, AClosedPartTakesItsCasesQuietly) {
    const unsigned int lc1 = make_case("LC1");
    SFOM_add_to_lbc_case(load(), lc1);
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Envelope");
    SFEM_CLC_add_member(clc, lc1, 1.25);
    // The count is taken just before the part goes, so it measures the closing alone: no block may
    // be left over from it.
    const std::size_t blocks = host::memory::stats().live_blocks;
    ho::destroy(part_);
    EXPECT_FALSE(ho::is_alive(lc1));
    EXPECT_FALSE(ho::is_alive(clc));
    EXPECT_EQ(host::memory::stats().live_blocks, blocks);
}

TEST_F(LoadCases, SaveAndReopenKeepCasesAndCombinedCases) {
    // The second name has a comma and blanks, which the section must carry unchanged.
    const unsigned int lc1 = make_case("LC1"), lc2 = make_case("Thermal, 120 degrees");
    (void)lc1;
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Service");
    SFEM_CLC_add_member(clc, lc1, 1.5);
    SFEM_CLC_add_member(clc, lc2, -1.0);
    const pf::Image image = saved(part_);

    int code = 0;
    const unsigned int part = pf::apply(image, "reopened_cases.prt", &code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(part, 0u);
    // The helpers called with 0 look at the work part, which would otherwise still be the old one.
    CONTEXT_set_work_part(part);
    const Tags back = cases(0);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(name_of(back[0]), "LC1");
    EXPECT_EQ(name_of(back[1]), "Thermal, 120 degrees");
    int n = 0;
    unsigned int* list = nullptr;
    SFEM_main_ask_comb_load_cases(SFOM_locate_master(0), &n, &list);
    ASSERT_EQ(n, 1);
    const unsigned int clc2 = list[0];
    SM_free(list);
    EXPECT_EQ(clc_name(clc2), "Service");
    // The members must point at the new part's own cases. The tags of the old part are still
    // alive, so a link to them would be wrong without being dead.
    EXPECT_EQ(combined(clc2), (std::vector<Member>{{back[0], 1.5}, {back[1], -1.0}}));
    // The names are the new part's: taken there, as in the old one.
    unsigned int made = 0;
    EXPECT_EQ(raised([&] { SFOM_create_lbc_case("LC1", &made); }), SF_LBC_ERR_BAD_NAME);
}

TEST_F(LoadCases, AnExportLeavesOutTheMembersItDoesNotWrite) {
    const unsigned int lc1 = make_case("LC1"), lc2 = make_case("LC2");
    SFOM_add_to_lbc_case(load(), lc1);
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Service");
    // LC2 is added first although it will not be exported, so the entry that survives has to move
    // up from second place to first.
    SFEM_CLC_add_member(clc, lc2, 0.8);
    SFEM_CLC_add_member(clc, lc1, 1.25);
    // The first case and the combined case only: no master, no load, no LC2.
    const std::vector<unsigned int> some = {lc1, clc};
    pf::Image image;
    // Given a list, the encoder writes only the objects named in it.
    ASSERT_EQ(pf::decode(pf::encode(part_, &some, true), image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "exported_cases.prt", &code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(part, 0u);
    const Tags back = cases(part);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(name_of(back[0]), "LC1");
    EXPECT_EQ(members(back[0]), Tags{});
    unsigned int clc2 = 0;
    // The new part has no master to ask for its combined cases, so they are found by going through
    // the part's objects.
    for (unsigned int t : ho::objects_of_part(part))
        if (ho::find(t)->type == SF_TYPE_COMB_LOAD_CASE) clc2 = t;
    ASSERT_NE(clc2, 0u);
    // The entry of LC2 with 0.8 is dropped together with its scale, and 1.25 stays with LC1.
    EXPECT_EQ(combined(clc2), (std::vector<Member>{{back[0], 1.25}}));
}

// The test patches single bytes of a good image, so it depends on the exact layout of the section.
// Changing the row format or the two names means working out the positions again.
TEST_F(LoadCases, RowsTheFileCannotHoldMakeItCorrupt) {
    const unsigned int lc1 = make_case("LC1");
    const unsigned int clc = SFEM_main_create_comb_load_case(master_, "Service");
    SFEM_CLC_add_member(clc, lc1, 1.5);
    const pf::Image sound = saved(part_);
    // The size of the list serves as "not found", which the assertion after the loop catches
    // before the index is used.
    std::size_t at = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "SFLC") at = i;
    ASSERT_LT(at, sound.sections.size());
    const std::string& payload = sound.sections[at].second;
    // Reads four bytes with the lowest first: 02 00 00 00 gives 2. The cast to unsigned char keeps
    // bytes above 7F from being extended with their sign.
    auto word = [&](std::size_t pos) {
        unsigned v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(payload[pos + static_cast<std::size_t>(i)]);
        return v;
    };
    // u32 rows, then per row u32 number, u32 size, the row: the case
    // (u8 1, "LC1", u32 0 members), then the combined case (u8 2,
    // "Service", u32 1, u32 the case's number, f64 1.5).
    ASSERT_EQ(word(0), 2u);
    // The row count, the first row's number and its size take 4 bytes each, so the row itself
    // starts at 12.
    const std::size_t first = 12;                       // the case's kind
    // word(8) is the size of the first row. Kind 1, name length 4, "LC1" 3 and member count 4 make
    // 12 bytes, so the second row starts at 12 + 12 + 8 = 32.
    const std::size_t second = first + word(8) + 8;     // the combined case's kind
    // Past the kind, the name length, the seven letters of "Service" and the member count: 32 + 16
    // = 48.
    const std::size_t member = second + 1 + 4 + 7 + 4;  // its member's number
    // The scale follows the 4-byte number, and its highest byte is stored last: 48 + 4 + 7 = 59.
    const std::size_t scale_top = member + 4 + 7;       // the scale's highest byte
    const unsigned case_number = word(member);
    struct Case {
        const char* what;
        std::size_t pos;
        char byte;
    };
    // The combined case was made right after the case, so its number is the next one. Number 0 is
    // the part. The name's first letter lies after the kind and the 4-byte length.
    const Case cases[] = {
        {"a row of an unknown kind", first, '\x03'},
        {"a case row of a combined case", second, '\x01'},
        {"a combined row of a case", first, '\x02'},
        {"a control character in a name", first + 1 + 4, '\x07'},
        {"a combined member that is the combined case", member, static_cast<char>(case_number + 1)},
        {"a combined member that is the part", member, '\x00'},
        {"a scale not finite", scale_top, '\x7F'},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the changes do not add up.
        pf::Image image = sound;
        image.sections[at].second[c.pos] = c.byte;
        // The scale 1.5 is 3F F8 followed by zeros. The patched top byte gives 7F F8, which is not
        // a number; turning the next byte into F0 makes it 7F F0, infinity.
        if (c.pos == scale_top) image.sections[at].second[c.pos - 1] = '\xF0';
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        // The same file name is used for each attempt, and a refused image must leave no part and
        // no object behind.
        EXPECT_EQ(pf::apply(image, "sflc.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    // Without the section the case and the combined case have no rows.
    pf::Image without = sound;
    // The objects are still listed in the image, so this is not the same as a part that has no
    // cases, and it has to be refused.
    without.sections.erase(without.sections.begin() + static_cast<std::ptrdiff_t>(at));
    int code = 0;
    EXPECT_EQ(pf::apply(without, "sflc.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
}

}  // namespace sf_lbc_test
