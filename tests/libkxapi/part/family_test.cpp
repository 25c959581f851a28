// Part families: a template with members made into instance parts, saved,
// reopened and brought up to date; the codes of the family functions.
#include <cstring>
#include <string>
#include <vector>

#include "host/store/entities/entity_store.h"
#include "host/store/families/families.h"
#include "host/base/services/error.h"
#include "kx_part_fam.h"
#include "part_fixture.h"

namespace {

// The tests start from make_template, which leaves the family's tag in the family member. The
// other helpers wrap queries that must succeed, give back what the library allocated and return
// plain values, so the tests can compare results directly.
class FamilyTest : public PartApiTest {
protected:
    // A template "bolt.prt" with the family "sizes" (length, diameter) of
    // three members M6, M8 and M10.
    tag make_template() {
        tag part = NULL_TAG;
        EXPECT_EQ(KX_PART_new(path("bolt.prt").c_str(), KX_PART_METRIC, &part), 0);
        // The order of the names fixes the order of the values: member 1, M8, has {"30", "8"}, so
        // its value 0 is the length 30 and its value 1 the diameter 8.
        const char* attrs[] = {"length", "diameter"};
        family = host::families::create_family(part, "sizes", {attrs[0], attrs[1]});
        const char* m6[] = {"20", "6"};
        const char* m8[] = {"30", "8"};
        const char* m10[] = {"40", "10"};
        int m = -1;
        FAM_add_member(family, "M6", m6, &m);
        FAM_add_member(family, "M8", m8, &m);
        FAM_add_member(family, "M10", m10, &m);
        // Members are numbered from 0, so the third one added is number 2.
        EXPECT_EQ(m, 2);
        return part;
    }
    static std::string name_of(tag part) {
        char buffer[KX_PART_MAX_NAME_CHARS + 1] = {};
        EXPECT_EQ(KX_PART_ask_part_name(part, buffer), 0);
        return buffer;
    }
    static bool flag(int (*query)(tag, logical*), tag part) {
        // 2 is neither of the two answers, and a query that wrote nothing would read as true,
        // which the checks for false would notice.
        logical is = 2;
        EXPECT_EQ(query(part, &is), 0);
        return is != 0;
    }
    static std::string template_name(tag part) {
        char buffer[KX_PART_MAX_NAME_CHARS + 1];
        // Filled without a terminator, so an empty answer must have been written by the call and
        // cannot be left over from the buffer.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(KX_PART_ask_template_filename(part, buffer), 0);
        return buffer;
    }
    static void save_all() {
        int n = -1;
        tag* parts = nullptr;
        int* codes = nullptr;
        EXPECT_EQ(KX_PART_save_all(&n, &parts, &codes), 0);
        KX_free(parts);
        KX_free(codes);
    }
    // The start values are none that a finished update reports, so an output that was not written
    // shows up in the comparison.
    struct Update {
        int status = -1, changed = -1;
        logical failed = 2;
        std::vector<tag> parts;
        std::vector<int> codes;
        tag part = NULL_TAG;
    };
    // Runs the update and copies its two lists into vectors, so they can be freed here and the
    // caller owns nothing.
    static Update update(tag fam, int member, int save) {
        Update u;
        int n = -1;
        tag* parts = nullptr;
        int* codes = nullptr;
        u.status =
            KX_PART_update_family_instance(fam, member, save, &u.changed, &u.failed, &n, &parts, &codes, &u.part);
        // No failures may come back as a null list. The length is then taken as 0 whatever n
        // holds, even its start value of -1.
        u.parts.assign(parts, parts + (parts ? n : 0));
        u.codes.assign(codes, codes + (codes ? n : 0));
        KX_free(parts);
        KX_free(codes);
        return u;
    }
    // Valid until the session is restarted; after that the family has to be asked of the reopened
    // template again.
    tag family = NULL_TAG;
};

// Follows one member through three sessions: made and saved, found again from its file, then
// updated to a changed family and saved alone, which leaves it ahead of its template.
TEST_F(FamilyTest, MembersBecomeInstancesThatComeBackAfterReopening) {
    const tag bolt = make_template();
    EXPECT_TRUE(flag(KX_PART_is_family_template, bolt));
    EXPECT_FALSE(flag(KX_PART_is_family_instance, bolt));
    int count = -1;
    tag* families = nullptr;
    ASSERT_EQ(KX_PART_ask_families(bolt, &count, &families), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(families[0], family);
    KX_free(families);

    tag m8 = NULL_TAG, record = NULL_TAG;
    ASSERT_EQ(KX_PART_create_family_instance(family, 1, &m8, &record), 0);
    ASSERT_NE(m8, NULL_TAG);
    EXPECT_NE(record, NULL_TAG);
    // The part's name is built from the template's and the member's: bolt.prt and M8 give
    // bolt_M8.prt, beside the template as no save directory is set.
    EXPECT_EQ(name_of(m8), path("bolt_M8.prt"));
    EXPECT_TRUE(flag(KX_PART_is_family_instance, m8));
    EXPECT_TRUE(flag(KX_PART_is_family_inst_current, m8));
    EXPECT_FALSE(flag(KX_PART_is_family_template, m8));
    tag asked = NULL_TAG;
    EXPECT_EQ(KX_PART_ask_family_instance(m8, &asked), 0);
    EXPECT_EQ(asked, record);
    EXPECT_EQ(template_name(m8), path("bolt.prt"));
    EXPECT_EQ(template_name(bolt), "");  // no instance: empty, and 0
    // Asked again, the member's part is the one made.
    tag again = NULL_TAG;
    // The instance record is optional and may be null; the part's tag before it is not, as the
    // next test shows.
    EXPECT_EQ(KX_PART_create_family_instance(family, 1, &again, nullptr), 0);
    EXPECT_EQ(again, m8);
    // The 0 asks not to load. The part is found all the same because it is already open.
    EXPECT_EQ(KX_PART_find_family_instance(family, -1, "M8", 0, &again), 0);
    EXPECT_EQ(again, m8);
    save_all();

    // A fresh session: the template brings its family back, the instance
    // its record, and they find each other.
    restart();
    // Tags from before the restart are not used again. Part, family and instance are each asked
    // for anew.
    const tag bolt2 = open(path("bolt.prt"));
    ASSERT_EQ(KX_PART_ask_families(bolt2, &count, &families), 0);
    ASSERT_EQ(count, 1);
    const tag family2 = families[0];
    KX_free(families);
    EXPECT_EQ(FAM_ask_member_count(family2), 3);
    const char* member = nullptr;
    int n_values = 0;
    const char* const* values = nullptr;
    // The name and values are only lent by the host: const pointers that the test does not free.
    // Value 1 of member 2 is the diameter of M10.
    FAM_ask_member(family2, 2, &member, &n_values, &values);
    EXPECT_STREQ(member, "M10");
    ASSERT_EQ(n_values, 2);
    EXPECT_STREQ(values[1], "10");
    // Not loaded yet: found only when asked to load.
    tag found = 99;
    EXPECT_EQ(KX_PART_find_family_instance(family2, 1, nullptr, 0, &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_PART_find_family_instance(family2, 1, nullptr, 1, &found), 0);
    ASSERT_NE(found, NULL_TAG);
    EXPECT_EQ(name_of(found), path("bolt_M8.prt"));
    EXPECT_TRUE(flag(KX_PART_is_family_instance, found));
    EXPECT_TRUE(flag(KX_PART_is_family_inst_current, found));
    EXPECT_EQ(template_name(found), path("bolt.prt"));

    // The family changes: the instance is behind until it is updated.
    FAM_set_member_value(family2, 1, 0, "35");
    EXPECT_FALSE(flag(KX_PART_is_family_inst_current, found));
    // The last argument asks for a save. The part changed and was saved, so the failure lists are
    // empty.
    Update u = update(family2, 1, 1);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.changed, 1);
    EXPECT_FALSE(u.failed);
    EXPECT_TRUE(u.parts.empty());
    EXPECT_EQ(u.part, found);
    EXPECT_TRUE(flag(KX_PART_is_family_inst_current, found));
    // Nothing left to save: the only failure is 641091, which is no error.
    u = update(family2, 1, 1);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.changed, 0);
    EXPECT_TRUE(u.failed);
    EXPECT_EQ(u.parts, std::vector<tag>{found});
    EXPECT_EQ(u.codes, std::vector<int>{PART_ERR_SAVE_NOT_DONE});

    // The updated instance was saved with the new value.
    restart();
    open(path("bolt.prt"));
    // The instance's file now holds length 35, while the template's still holds the 30 from
    // save_all, so the two disagree.
    const tag m8_again = open(path("bolt_M8.prt"));
    EXPECT_TRUE(flag(KX_PART_is_family_instance, m8_again));
    EXPECT_FALSE(flag(KX_PART_is_family_inst_current, m8_again));  // the template was not saved with 35
}

TEST_F(FamilyTest, SelectingMembersAndTheirCodes) {
    const tag bolt = make_template();
    // A member is chosen by its number, or by name when the number is -1; code is the status that
    // choice must give.
    struct Row {
        const char* what;
        tag family;
        int member;
        const char* name;
        int code;
    };
    // Three members are numbered 0 to 2, so 3 is the first number past them. The last row passes
    // the part's tag where a family belongs.
    const Row rows[] = {
        {"by number", family, 0, nullptr, 0},
        {"by name", family, -1, "M10", 0},
        {"a number past the members", family, 3, nullptr, PART_ERR_NO_MEMBER},
        {"an unknown name", family, -1, "M12", PART_ERR_NO_MEMBER},
        {"no name to select by", family, -1, nullptr, PART_ERR_NO_MEMBER},
        {"no family", bolt, 0, nullptr, PART_ERR_NO_FAMILY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tag found = 99;
        EXPECT_EQ(KX_PART_find_family_instance(r.family, r.member, r.name, 1, &found), r.code);
        // Starting from 99, a refused call must clear the tag to NULL_TAG. A successful one must
        // give a part, even though no instance of M6 or M10 was made beforehand.
        EXPECT_EQ(found != NULL_TAG, r.code == 0);
    }
    // Trying a member binds and unbinds it: the template stays no instance.
    EXPECT_EQ(KX_PART_apply_family_instance(family, 2), 0);
    EXPECT_FALSE(flag(KX_PART_is_family_instance, bolt));
    EXPECT_EQ(KX_PART_apply_family_instance(family, 5), PART_ERR_NO_MEMBER);
    EXPECT_EQ(KX_PART_apply_family_instance(NULL_TAG, 0), PART_ERR_NO_FAMILY);
    tag made = 99, record = 99;
    EXPECT_EQ(KX_PART_create_family_instance(family, 7, &made, &record), PART_ERR_NO_MEMBER);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(record, NULL_TAG);
    // The code names the argument at fault: the part's tag is the third and must not be null.
    EXPECT_EQ(KX_PART_create_family_instance(family, 0, nullptr, &record), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(update(family, 9, 0).status, PART_ERR_NO_MEMBER);
    logical is = 0;
    EXPECT_EQ(KX_PART_is_family_instance(bolt, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_PART_is_family_instance(0x7ffffff0u, &is), HOST_ERR_DEAD_TAG);
    // With the session reset, the same query that worked on this part above is refused before its
    // arguments count.
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_PART_is_family_instance(bolt, &is), KX_ERR_NOT_INITIALIZED);
}

// Checks which directory wins. The session's directory applies to M6; once the family has its own,
// M8 goes there although the session's is still set.
TEST_F(FamilyTest, InstancesGoToTheirSaveDirectory) {
    make_template();
    std::filesystem::create_directories(dir_ / "inst");
    std::filesystem::create_directories(dir_ / "fam");
    char* asked = nullptr;
    ASSERT_EQ(KX_PART_ask_fam_inst_save_dir(&asked), 0);
    // Without a setting the answer is an empty string, not a null, and it is a copy that must be
    // freed like any other.
    EXPECT_STREQ(asked, "");
    KX_free(asked);
    ASSERT_EQ(KX_PART_set_fam_inst_save_dir(path("inst").c_str()), 0);
    ASSERT_EQ(KX_PART_ask_fam_inst_save_dir(&asked), 0);
    EXPECT_EQ(std::string(asked), path("inst"));
    KX_free(asked);
    tag m6 = NULL_TAG;
    ASSERT_EQ(KX_PART_create_family_instance(family, 0, &m6, nullptr), 0);
    EXPECT_EQ(name_of(m6), path("inst/bolt_M6.prt"));
    // The family's own directory comes first.
    ASSERT_EQ(KX_PART_set_family_save_dir(family, path("fam").c_str()), 0);
    ASSERT_EQ(KX_PART_ask_family_save_dir(family, &asked), 0);
    EXPECT_EQ(std::string(asked), path("fam"));
    KX_free(asked);
    tag m8 = NULL_TAG;
    ASSERT_EQ(KX_PART_create_family_instance(family, 1, &m8, nullptr), 0);
    EXPECT_EQ(name_of(m8), path("fam/bolt_M8.prt"));
    const std::string long_dir(KX_PART_MAX_NAME_CHARS + 1, 'd');
    EXPECT_EQ(KX_PART_set_fam_inst_save_dir(long_dir.c_str()), PART_ERR_NAME_TOO_LONG);
    EXPECT_EQ(KX_PART_set_family_save_dir(NULL_TAG, "x"), PART_ERR_NO_FAMILY);
    // A non-null start value, so the null checked below must have been written by the refused
    // call.
    asked = reinterpret_cast<char*>(&m8);
    EXPECT_EQ(KX_PART_ask_family_save_dir(NULL_TAG, &asked), PART_ERR_NO_FAMILY);
    EXPECT_EQ(asked, nullptr);  // a refused query hands out no copy
    KX_free(asked);
    // A null is no directory: refused, and the setting stays.
    EXPECT_EQ(KX_PART_set_fam_inst_save_dir(nullptr), KX_ERR_BAD_PARAM_1);
    ASSERT_EQ(KX_PART_ask_fam_inst_save_dir(&asked), 0);
    EXPECT_EQ(std::string(asked), path("inst"));
    KX_free(asked);
    EXPECT_EQ(KX_PART_ask_family_save_dir(family, nullptr), KX_ERR_BAD_PARAM_2);
}

// A save that fails is the status and is listed; the update stands.
TEST_F(FamilyTest, AFailedSaveOfAnUpdateIsTheStatus) {
    make_template();
    // The directory does not exist, yet setting it succeeds; the failure comes later, when the
    // part is saved.
    ASSERT_EQ(KX_PART_set_family_save_dir(family, path("missing").c_str()), 0);
    // No instance of M10 exists yet, so the update first makes it, with a name in the missing
    // directory, and then fails to save it.
    const Update u = update(family, 2, 1);
    EXPECT_NE(u.status, 0);
    // PART_ERR_SAVE_NOT_DONE is the one failure listed elsewhere with a status of 0, so a real
    // save error must be another code.
    EXPECT_NE(u.status, PART_ERR_SAVE_NOT_DONE);
    EXPECT_TRUE(u.failed);
    ASSERT_NE(u.part, NULL_TAG);
    EXPECT_EQ(u.parts, std::vector<tag>{u.part});
    EXPECT_EQ(u.codes, std::vector<int>{u.status});
    EXPECT_EQ(name_of(u.part), path("missing/bolt_M10.prt"));
    // The failed save does not undo the update: the loaded part has the family's values.
    EXPECT_TRUE(flag(KX_PART_is_family_inst_current, u.part));
}

// At a raised checking level the family queries check their part's class
// before the host is asked.
TEST_F(FamilyTest, AtARaisedCheckingLevelThePartIsCheckedFirst) {
    const tag bolt = make_template();
    // A live object in the part but not a part itself: right for telling a class check from the
    // host's own answer.
    const tag point = host::entity::create({OM_CLASS_RM_ENTITY, 2, 0, bolt});
    logical is = 0;
    EXPECT_EQ(KX_PART_is_family_template(point, &is), HOST_ERR_DEAD_TAG);  // the host's answer: no part
    EXPECT_EQ(host::control::call_count("OM_check_tag_class"), 0);
    host::control::set_checking_level(1);
    EXPECT_EQ(KX_PART_is_family_template(point, &is), HOST_ERR_WRONG_CLASS);
    // Still 1 after two queries, so the second was turned away by the class check and did not
    // reach the host.
    EXPECT_EQ(host::control::call_count("PART_is_family_template"), 1);  // the first call only
    int count = 0;
    tag* families = nullptr;
    EXPECT_EQ(KX_PART_ask_families(point, &count, &families), HOST_ERR_WRONG_CLASS);
    // A real part passes the check, so the raised level changes nothing for a correct call.
    EXPECT_EQ(KX_PART_is_family_template(bolt, &is), 0);
    EXPECT_TRUE(is);
}

}  // namespace
