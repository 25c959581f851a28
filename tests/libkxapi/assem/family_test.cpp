// Part families: the class table, attribute, family and member records,
// member statuses around a template edit, instances whose bodies measure
// the row's length, intent, save and reopen, undo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assem_fixture.h"
#include "host/apps/families/family_service.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "kx_attr.h"
#include "kx_core.h"
#include "kx_fam.h"
#include "kx_modl_exp.h"
#include "kx_part_fam.h"
#include "kx_undo.h"

namespace {

using namespace assem_fixture;
namespace fs = std::filesystem;

constexpr int kNotEvaluated = FAM_ERR_ROW_NOT_EVALUATED;
// The KX calls hand the host's own codes through unchanged, so results are compared directly with
// FAM_ERR, PART_ERR and HOST_ERR values here and below.
constexpr int kOutOfDate = FAM_ERR_MEMBER_OUT_OF_DATE;

// Fixture that holds the tags of one template and its family. The helpers add, row and members
// work on family_, so make_template, or a test that sets family_ itself, has to come first; until
// then the tags are NULL_TAG.
class FamilyTest : public AssemTest {
protected:
    // bar.prt: a WIDTH x 10 x LENGTH block (WIDTH = 20, LENGTH = 50), the
    // attributes LENGTH and the part name, the family "bars" of three
    // members of LENGTH 50, 100 and 150.
    void make_template() {
        // The expressions, the block and the attributes below are made without naming a part, so
        // they depend on bar.prt being the work part at this point.
        bar_ = new_part("bar.prt");
        ASSERT_EQ(KX_MODL_create_exp("WIDTH=20"), 0);
        ASSERT_EQ(KX_MODL_create_exp("LENGTH=50"), 0);
        double corner[3] = {0, 0, 0};
        // The middle edge is the literal 10, so only WIDTH and LENGTH change the volume: 20 x 10 x
        // 50 = 10000 for the template as made.
        const char* edges[3] = {"WIDTH", "10", "LENGTH"};
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &block_), 0);
        KX_FAM_attribute_data_t a{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("LENGTH"), nullptr};
        ASSERT_EQ(KX_FAM_create_attribute(&a, &length_), 0);
        KX_FAM_attribute_data_t n{KX_FAM_ATTR_PART_NAME, const_cast<char*>("PART_NAME"), nullptr};
        ASSERT_EQ(KX_FAM_create_attribute(&n, &name_), 0);
        // The order here is the column order of every row: column 0 is LENGTH and column 1 the
        // part name. add, the expected rows and the column reads all count on it.
        tag attrs[2] = {length_, name_};
        KX_FAM_family_data_t f{0, const_cast<char*>("bars"), 2, attrs, 0};
        ASSERT_EQ(KX_FAM_create_family(&f, &family_), 0);
        using Row = std::pair<const char*, const char*>;
        // Added in this order, the members get the indexes 0, 1 and 2, which the tests use as
        // plain numbers.
        for (const Row& r : std::initializer_list<Row>{{"50", "bar_050"}, {"100", "bar_100"}, {"150", "bar_150"}})
            ASSERT_EQ(add(r.first, r.second), 0);
        // The save is needed before instances are made: a template that was never saved is refused
        // with FAM_ERR_TEMPLATE_NOT_SAVED.
        ASSERT_EQ(KX_PART_save(), 0);
    }
    // Gives back the status instead of asserting it, so that tests can also pass rows that must be
    // refused. The index is handed out on failure too, which lets them check that it was reset to
    // -1.
    int add(const char* length, const char* name, int* member = nullptr) {
        const char* values[2] = {length, name};
        KX_FAM_member_data_t m{2, const_cast<char**>(values)};
        // -7 is neither an index nor the -1 written on failure, so an output the call left alone
        // would show.
        int index = -7;
        const int st = KX_FAM_add_member(family_, &m, &index);
        if (member) *member = index;
        return st;
    }
    // Copies the row's texts into strings before the record is freed, so the result outlives it.
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    std::vector<std::string> row(int member) {
        KX_FAM_member_data_t m{};
        EXPECT_EQ(KX_FAM_ask_member_row_data(family_, member, &m), 0);
        std::vector<std::string> out(m.values, m.values + m.n_values);
        EXPECT_EQ(KX_FAM_free_member_data(&m), 0);
        return out;
    }
    int members() {
        KX_FAM_family_data_t f{};
        EXPECT_EQ(KX_FAM_ask_family_data(family_, &f), 0);
        // Read before the free, since the record is not to be used for its contents afterwards.
        const int n = f.n_members;
        KX_FAM_free_family_data(&f);
        return n;
    }
    // The assembly "shelf.prt" made the displayed and work part.
    tag make_shelf() {
        // After this call the shelf is the work part, so a test that goes on to edit the template
        // must first make bar_ the work part again.
        const tag shelf = new_part("shelf.prt");
        EXPECT_EQ(KX_PART_set_display_part(shelf), 0);
        return shelf;
    }
    // Measures the part by itself. A test that wants the body as placed in the shelf asks the
    // component's own occurrence, found with child_named.
    static double volume_of(tag part) {
        double props[ZQ_MP_COUNT];
        ASSY_ask_occ_mass_props(PART_ask_occ_part_of_part(part), props);
        return props[ZQ_MP_VOLUME];
    }
    // Goes to the host directly, because KX_FAM_ask_instance_data answers with the family and
    // member index and not with the part or component.
    static void part_of(tag instance, tag* part, tag* component) { FAM_ask_part_of_instance(instance, part, component); }
    // Tags hold for one session only: SavedAndReopened has to read family_ anew from the reopened
    // part.
    tag bar_ = NULL_TAG, block_ = NULL_TAG, length_ = NULL_TAG, name_ = NULL_TAG, family_ = NULL_TAG;
};

TEST_F(FamilyTest, ClassTable) {
    int count = -1;
    ASSERT_EQ(KX_FAM_ask_class_count(&count), 0);
    // With one class in the table, 0 is the only valid index, and count itself, used below, is the
    // first one past the end.
    EXPECT_EQ(count, 1);
    char* name = nullptr;
    ASSERT_EQ(KX_FAM_ask_class_name(0, &name), 0);
    EXPECT_STREQ(name, "PART_FAMILY");
    KX_free(name);
    KX_FAM_class_data_t c{};
    ASSERT_EQ(KX_FAM_ask_class_data(0, &c), 0);
    EXPECT_STREQ(c.name, "PART_FAMILY");
    EXPECT_NE(std::string(c.description).find("template"), std::string::npos);
    EXPECT_EQ(c.n_attribute_kinds, 2);
    EXPECT_EQ(KX_FAM_free_class_data(&c), 0);
    EXPECT_EQ(c.name, nullptr);
    // Past the table: the host's code, the record left initialised.
    c.name = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(KX_FAM_ask_class_data(count, &c), FAM_ERR_NO_CLASS);
    EXPECT_EQ(c.name, nullptr);
    // The bogus pointer is only compared, never followed; it proves that the failing call itself
    // writes null to the output.
    name = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(KX_FAM_ask_class_name(-1, &name), FAM_ERR_NO_CLASS);
    EXPECT_EQ(name, nullptr);
    // The code tells the position of the missing argument: the first here, the second in the two
    // calls that take an index before it.
    EXPECT_EQ(KX_FAM_ask_class_count(nullptr), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_FAM_ask_class_name(0, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_FAM_ask_class_data(0, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(FamilyTest, BeforeInitialisationRecordsAreInitialised) {
    make_template();
    fresh();  // the session is closed
    // Every field starts with a value the call could not leave by accident, so the checks below
    // show that the record is reset even when the call is refused.
    KX_FAM_family_data_t f{7, reinterpret_cast<char*>(0x1), 3, reinterpret_cast<tag*>(0x1), 9};
    EXPECT_EQ(KX_FAM_ask_family_data(family_, &f), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(f.name, nullptr);
    EXPECT_EQ(f.attributes, nullptr);
    EXPECT_EQ(f.n_members, 0);
    int member = 5;
    // The member record is null as well, yet the answer is KX_ERR_NOT_INITIALIZED: the session is
    // tested before the arguments.
    EXPECT_EQ(KX_FAM_add_member(family_, nullptr, &member), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(member, -1);
    ASSERT_EQ(KX_initialize(), 0);
}

TEST_F(FamilyTest, RecordsReadBackAsWritten) {
    make_template();
    KX_FAM_attribute_data_t a{};
    ASSERT_EQ(KX_FAM_ask_attribute_data(length_, &a), 0);
    EXPECT_EQ(a.kind, KX_FAM_ATTR_EXPRESSION);
    EXPECT_STREQ(a.name, "LENGTH");
    // The value is the text of what the expression gives in the template now, not a value from any
    // member's row.
    EXPECT_STREQ(a.value, "50");
    EXPECT_EQ(KX_FAM_free_attribute_data(&a), 0);
    EXPECT_EQ(a.name, nullptr);
    ASSERT_EQ(KX_FAM_ask_attribute_data(name_, &a), 0);
    EXPECT_EQ(a.kind, KX_FAM_ATTR_PART_NAME);
    EXPECT_STREQ(a.name, "PART_NAME");
    // For the part name kind the value is the template's file name without its extension.
    EXPECT_STREQ(a.value, "bar");
    EXPECT_EQ(KX_FAM_free_attribute_data(&a), 0);

    KX_FAM_family_data_t f{};
    ASSERT_EQ(KX_FAM_ask_family_data(family_, &f), 0);
    EXPECT_EQ(f.family_class, 0);
    EXPECT_STREQ(f.name, "bars");
    ASSERT_EQ(f.n_attributes, 2);
    EXPECT_EQ(f.attributes[0], length_);
    EXPECT_EQ(f.attributes[1], name_);
    EXPECT_EQ(f.n_members, 3);
    EXPECT_EQ(KX_FAM_free_family_data(&f), 0);
    EXPECT_EQ(f.attributes, nullptr);

    EXPECT_EQ(row(2), (std::vector<std::string>{"150", "bar_150"}));
    KX_FAM_member_data_t col{};
    // A column holds one value for each member, so n_values is 3 here, where a row of the same
    // family has 2.
    ASSERT_EQ(KX_FAM_ask_member_column_data(family_, 0, &col), 0);
    EXPECT_EQ(std::vector<std::string>(col.values, col.values + col.n_values),
              (std::vector<std::string>{"50", "100", "150"}));
    EXPECT_EQ(KX_FAM_free_member_data(&col), 0);
    EXPECT_EQ(col.values, nullptr);
    // The two attributes are columns 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(KX_FAM_ask_member_column_data(family_, 2, &col), FAM_ERR_BAD_ATTRIBUTE);
    EXPECT_EQ(col.n_values, 0);

    // Null records: nothing to free.
    EXPECT_EQ(KX_FAM_free_class_data(nullptr), 0);
    EXPECT_EQ(KX_FAM_free_attribute_data(nullptr), 0);
    EXPECT_EQ(KX_FAM_free_family_data(nullptr), 0);
    EXPECT_EQ(KX_FAM_free_member_data(nullptr), 0);

    // The part service sees the same family.
    int n = 0;
    tag* families = nullptr;
    ASSERT_EQ(KX_PART_ask_families(bar_, &n, &families), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(families[0], family_);
    KX_free(families);

    // Renamed; its attributes kept.
    tag attrs[2] = {length_, name_};
    KX_FAM_family_data_t renamed{0, const_cast<char*>("rods"), 2, attrs, 0};
    // A family that has members can still be renamed, as long as its attribute list stays the
    // same.
    EXPECT_EQ(KX_FAM_edit_family(family_, &renamed), 0);
    tag one[1] = {length_};
    KX_FAM_family_data_t fewer{0, const_cast<char*>("rods"), 1, one, 0};
    // Dropping an attribute would leave the three rows with a value too many, so the shorter list
    // is refused while members exist. The read below finds both attributes still there.
    EXPECT_EQ(KX_FAM_edit_family(family_, &fewer), FAM_ERR_HAS_MEMBERS);
    ASSERT_EQ(KX_FAM_ask_family_data(family_, &f), 0);
    EXPECT_STREQ(f.name, "rods");
    EXPECT_EQ(f.n_attributes, 2);
    KX_FAM_free_family_data(&f);
}

TEST_F(FamilyTest, AttributeEditsRenameTheirColumn) {
    make_template();
    KX_FAM_attribute_data_t width{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("WIDTH"), nullptr};
    // The attribute keeps its tag and only changes the expression it names. The family refers to
    // it by that tag, so its column 0 becomes WIDTH while the row values 50, 100 and 150 stay.
    EXPECT_EQ(KX_FAM_edit_attribute(length_, &width), 0);
    KX_FAM_family_data_t f{};
    ASSERT_EQ(KX_FAM_ask_family_data(family_, &f), 0);
    KX_FAM_attribute_data_t a{};
    ASSERT_EQ(KX_FAM_ask_attribute_data(f.attributes[0], &a), 0);
    EXPECT_STREQ(a.name, "WIDTH");
    // 20 is the template's own WIDTH; the rows play no part in it.
    EXPECT_STREQ(a.value, "20");
    KX_FAM_free_attribute_data(&a);
    KX_FAM_free_family_data(&f);
    int n = 0;
    KX_FAM_member_ref_t* found = nullptr;
    // Member 2 was written with LENGTH 150 and now answers to WIDTH=150, which shows that the
    // values went along with the renamed column.
    ASSERT_EQ(KX_FAM_evaluate_intent_data("WIDTH=150", &n, &found), 0);
    EXPECT_EQ(n, 1);
    KX_free(found);
    // The host raises for an expression the part lacks: its code, nothing changed.
    KX_FAM_attribute_data_t none{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("DEPTH"), nullptr};
    EXPECT_EQ(KX_FAM_edit_attribute(length_, &none), FAM_ERR_NO_ATTRIBUTE);
    ASSERT_EQ(KX_FAM_ask_attribute_data(length_, &a), 0);
    EXPECT_STREQ(a.name, "WIDTH");
    KX_FAM_free_attribute_data(&a);
    EXPECT_EQ(KX_FAM_edit_attribute(length_, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_FAM_check_attribute_status(length_), 0);
    EXPECT_EQ(KX_FAM_check_attribute_status(name_), 0);
}

TEST_F(FamilyTest, ClassTestsRefuseOtherTags) {
    make_template();
    // A number far above the tags this small session hands out, taken as the tag of no object.
    const tag dead = bar_ + 100000;
    // The codes expected from the attribute, family and instance readers for tag t; 0 means t is
    // of the class that reader wants.
    struct Case {
        tag t;
        int attribute, family, instance;
    };
    // No case is an instance, so the third code is the same throughout. family_ passes only the
    // family reader and length_ only the attribute reader; the dead and null tags pass none.
    for (const Case& c : {Case{family_, 1530004, 0, 1530029}, Case{length_, 0, 1530015, 1530029},
                          Case{dead, 1530004, 1530015, 1530029}, Case{NULL_TAG, 1530004, 1530015, 1530029}}) {
        KX_FAM_attribute_data_t a{};
        EXPECT_EQ(KX_FAM_ask_attribute_data(c.t, &a), c.attribute) << c.t;
        KX_FAM_free_attribute_data(&a);
        KX_FAM_family_data_t f{};
        EXPECT_EQ(KX_FAM_ask_family_data(c.t, &f), c.family) << c.t;
        if (c.family != 0) {
            EXPECT_EQ(f.name, nullptr);
        }
        KX_FAM_free_family_data(&f);
        // 77 stands in both outputs so that the reset to NULL_TAG and -1 can be seen after the
        // refusal.
        tag family = 77;
        int member = 77;
        EXPECT_EQ(KX_FAM_ask_instance_data(c.t, &family, &member), c.instance) << c.t;
        EXPECT_EQ(family, NULL_TAG);
        EXPECT_EQ(member, -1);
        // The class test comes before a missing record or output: a tag of
        // another class gives its code also then, the right one the
        // parameter's.
        EXPECT_EQ(KX_FAM_ask_attribute_data(c.t, nullptr), c.attribute != 0 ? c.attribute : 1105005) << c.t;
        // Traced for length_: the family reader returns 1530015 for the wrong class although the
        // record is null, while family_ gets as far as the record and returns 1105005.
        EXPECT_EQ(KX_FAM_ask_family_data(c.t, nullptr), c.family != 0 ? c.family : 1105005) << c.t;
        member = 77;
        // Each output is left out in turn, and the one that is given must still be reset.
        EXPECT_EQ(KX_FAM_ask_instance_data(c.t, nullptr, &member), c.instance) << c.t;
        EXPECT_EQ(member, -1);
        family = 77;
        EXPECT_EQ(KX_FAM_ask_instance_data(c.t, &family, nullptr), c.instance) << c.t;
        EXPECT_EQ(family, NULL_TAG);
    }
}

TEST_F(FamilyTest, MembersAddEditDeleteAndRefusals) {
    make_template();
    int member = -7;
    ASSERT_EQ(add("75", "bar_075", &member), 0);
    // New members go to the end: after 0, 1 and 2 the next index is 3.
    EXPECT_EQ(member, 3);
    const char* edited[2] = {"2*60", "bar_120"};
    KX_FAM_member_data_t e{2, const_cast<char**>(edited)};
    ASSERT_EQ(KX_FAM_edit_member(family_, 3, &e), 0);
    // The row keeps the text as written: "2*60" is read back, not 120.
    EXPECT_EQ(row(3), (std::vector<std::string>{"2*60", "bar_120"}));

    // Refused rows change nothing.
    const char* short_row[1] = {"80"};
    KX_FAM_member_data_t too_few{1, const_cast<char**>(short_row)};
    member = -7;
    EXPECT_EQ(KX_FAM_add_member(family_, &too_few, &member), FAM_ERR_ROW_SIZE);
    EXPECT_EQ(member, -1);
    struct Case {
        const char* length;
        const char* name;
        int code;
    };
    // Three ways to refuse a row of the right size: a length that uses an unknown expression, a
    // part name member 0 already has, and an empty part name.
    for (const Case& c : {Case{"NOSUCH+1", "bar_x", kNotEvaluated}, Case{"80", "bar_050", HOST_ERR_BAD_ARGUMENT},
                          Case{"80", "", HOST_ERR_BAD_ARGUMENT}}) {
        EXPECT_EQ(add(c.length, c.name, &member), c.code) << c.length;
        EXPECT_EQ(member, -1);
    }
    // Four members have the indexes 0 to 3, so 4 is the first without a member. The row itself is
    // a good one, so only the index can be the cause.
    EXPECT_EQ(KX_FAM_edit_member(family_, 4, &e), PART_ERR_NO_MEMBER);
    EXPECT_EQ(KX_FAM_edit_member(family_, 0, &too_few), FAM_ERR_ROW_SIZE);
    EXPECT_EQ(KX_FAM_delete_member(family_, -1), PART_ERR_NO_MEMBER);
    EXPECT_EQ(KX_FAM_check_member_status(family_, 4), PART_ERR_NO_MEMBER);
    // Three from the template and the one added above; none of the refused calls added or removed
    // a member.
    EXPECT_EQ(members(), 4);
    EXPECT_EQ(row(0), (std::vector<std::string>{"50", "bar_050"}));

    // An attribute naming no expression of the part is refused.
    KX_FAM_attribute_data_t bad{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("HEIGHT"), nullptr};
    tag attribute = 5;
    EXPECT_EQ(KX_FAM_create_attribute(&bad, &attribute), FAM_ERR_NO_ATTRIBUTE);
    EXPECT_EQ(attribute, NULL_TAG);

    ASSERT_EQ(KX_FAM_delete_member(family_, 1), 0);
    EXPECT_EQ(members(), 3);
    // Deleting closes the gap: the member that was at 2 is now at 1. An index kept from before a
    // deletion may therefore name another member.
    EXPECT_EQ(row(1), (std::vector<std::string>{"150", "bar_150"}));
}

TEST_F(FamilyTest, InstancesMeasureTheirRows) {
    make_template();
    const tag shelf = make_shelf();
    std::vector<tag> made;
    // The shelf is the work part here, so each instance puts its component there, and making one
    // also writes the member's file.
    for (int m = 0; m < 3; ++m) {
        tag instance = NULL_TAG;
        ASSERT_EQ(KX_FAM_create_instance(family_, m, &instance), 0) << m;
        made.push_back(instance);
        tag family = NULL_TAG;
        int member = -1;
        ASSERT_EQ(KX_FAM_ask_instance_data(instance, &family, &member), 0);
        EXPECT_EQ(family, family_);
        EXPECT_EQ(member, m);
    }
    // WIDTH x 10 x LENGTH for each row: 10000, 20000 and 30000. WIDTH is no attribute of the
    // family, so all three take the template's 20.
    const double expected[3] = {20 * 10 * 50.0, 20 * 10 * 100.0, 20 * 10 * 150.0};
    const char* files[3] = {"bar_050.prt", "bar_100.prt", "bar_150.prt"};
    const tag root = host::assembly::root_occurrence();
    for (int m = 0; m < 3; ++m) {
        tag part = NULL_TAG, component = NULL_TAG;
        part_of(made[static_cast<std::size_t>(m)], &part, &component);
        ASSERT_NE(part, NULL_TAG);
        EXPECT_EQ(file_of(part), path(files[m]));
        EXPECT_TRUE(fs::exists(path(files[m])));
        EXPECT_NEAR(volume_of(part), expected[m], 1e-6 * expected[m]);
        const tag occ = child_named(root, files[m]);
        ASSERT_NE(occ, NULL_TAG);
        double props[ZQ_MP_COUNT];
        // The same volume is asked again through the shelf's component, so that the placed body is
        // checked as well as the part.
        ASSY_ask_occ_mass_props(occ, props);
        EXPECT_NEAR(props[ZQ_MP_VOLUME], expected[m], 1e-6 * expected[m]);
        logical is = false;
        ASSERT_EQ(KX_PART_is_family_instance(part, &is), 0);
        EXPECT_TRUE(is);
    }
    EXPECT_EQ(children(root).size(), 3u);
    // The part service finds the same member parts.
    tag found = NULL_TAG;
    ASSERT_EQ(KX_PART_find_family_instance(family_, 1, nullptr, 0, &found), 0);
    EXPECT_EQ(file_of(found), path("bar_100.prt"));
    logical current = false;
    ASSERT_EQ(KX_PART_is_family_inst_current(found, &current), 0);
    EXPECT_TRUE(current);

    // Asked again, the current file is reused as it stands.
    const auto stamp = fs::last_write_time(path("bar_100.prt"));
    tag again = NULL_TAG;
    ASSERT_EQ(KX_FAM_create_instance(family_, 1, &again), 0);
    EXPECT_EQ(fs::last_write_time(path("bar_100.prt")), stamp);
    // Reusing the file still places a new component: three from the loop and this one, two of them
    // showing bar_100.prt.
    EXPECT_EQ(children(root).size(), 4u);

    // The template edited and saved: the members' files are older.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(KX_FAM_check_member_status(family_, m), 0);
    EXPECT_EQ(KX_FAM_check_family_status(family_), 0);
    // Keeps the times apart, so that the template's save below is clearly later than the members'
    // files; without the wait the two could fall on the same tick of the file clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The expression edit, the update and the save act on the work part, so it is switched to the
    // template here and back to the shelf afterwards.
    CONTEXT_set_work_part(bar_);
    ASSERT_EQ(KX_MODL_edit_exp("WIDTH=24"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    CONTEXT_set_work_part(shelf);
    EXPECT_EQ(KX_FAM_check_member_status(family_, 1), kOutOfDate);
    // One outdated member is enough for the family to be reported so; here all three are.
    EXPECT_EQ(KX_FAM_check_family_status(family_), kOutOfDate);
    ASSERT_EQ(KX_FAM_create_instance(family_, 1, &again), 0);
    EXPECT_EQ(KX_FAM_check_member_status(family_, 1), 0);
    // Only the member asked for is made again. Member 2 keeps its old file, and with it the old
    // status, until an instance of it is requested.
    EXPECT_EQ(KX_FAM_check_member_status(family_, 2), kOutOfDate);
    tag part = NULL_TAG, component = NULL_TAG;
    part_of(again, &part, &component);
    // The new WIDTH with the row's LENGTH: 24 x 10 x 100 = 24000, where the earlier file gave
    // 20000.
    EXPECT_NEAR(volume_of(part), 24 * 10 * 100.0, 1e-3);

    // Deleting an instance takes its component away (five made, four stay).
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), 5u);
    ASSERT_EQ(KX_FAM_delete_instance(again), 0);
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), 4u);
    // The tag no longer names an instance after the first deletion, so a second one is refused and
    // does nothing more.
    EXPECT_EQ(KX_FAM_delete_instance(again), PART_ERR_NO_INSTANCE);
}

// The template gains a feature (a DEPTH x 6 x 6 block from y 7, 3 of it
// past the 10 deep bar: 7 x 3 x 6 = 126 more), an expression (DEPTH = 7)
// and a part attribute
// after member 1 was made: member 1 is made again from the template as it
// is now, in place (the component made before shows the new part), and
// member 0, never made, the same; each keeps its row's LENGTH.
TEST_F(FamilyTest, RemadeInstancesFollowTheTemplateAsItIsNow) {
    make_template();
    const tag shelf = make_shelf();
    tag first = NULL_TAG;
    ASSERT_EQ(KX_FAM_create_instance(family_, 1, &first), 0);
    tag before = NULL_TAG, component = NULL_TAG;
    part_of(first, &before, &component);
    // The volume before the template changes, 20 x 10 x 100, against which the 20126 at the end is
    // compared.
    EXPECT_NEAR(volume_of(before), 20000.0, 1e-6 * 20000);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CONTEXT_set_work_part(bar_);
    ASSERT_EQ(KX_MODL_create_exp("DEPTH=7"), 0);
    double corner[3] = {0, 7, 0};
    const char* edges[3] = {"DEPTH", "6", "6"};
    tag body = NULL_TAG, boss = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_feat_body(block_, &body), 0);
    // The block joins the bar's body, so the part of it inside the bar adds nothing: of its 6 in
    // y, 4... only the 3 past y 10 count.
    ASSERT_EQ(KX_MODL_create_block(1, body, corner, edges, &boss), 0);
    attribute_value material{KX_ATTR_string, {}};
    material.value.string = const_cast<char*>("S235");
    ASSERT_EQ(KX_ATTR_assign(bar_, "MATERIAL", material), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    CONTEXT_set_work_part(shelf);
    EXPECT_EQ(KX_FAM_check_member_status(family_, 1), kOutOfDate);

    struct Case {
        int member;
        double length;
    };
    // Member 1 already has a file, now outdated, and member 0 has none; both have to end up with
    // the template's present features.
    for (const Case& c : {Case{1, 100}, Case{0, 50}}) {
        SCOPED_TRACE(c.member);
        tag instance = NULL_TAG;
        ASSERT_EQ(KX_FAM_create_instance(family_, c.member, &instance), 0);
        EXPECT_EQ(KX_FAM_check_member_status(family_, c.member), 0);
        tag part = NULL_TAG;
        part_of(instance, &part, &component);
        ASSERT_NE(part, NULL_TAG);
        // 20126 for member 1 and 10126 for member 0. Without the new block the results would be
        // 126 too small, far outside the tolerance of 0.02.
        EXPECT_NEAR(volume_of(part), 20 * 10 * c.length + 7 * 3 * 6, 1e-6 * 20000);
        double value = 0;
        ASSERT_EQ(EXP_ask_value_of_exp_str(part, "DEPTH", &value), 0);
        EXPECT_EQ(value, 7);
        // LENGTH must come from the row: member 1 reads 100 although the template itself still has
        // 50.
        ASSERT_EQ(EXP_ask_value_of_exp_str(part, "LENGTH", &value), 0);
        EXPECT_EQ(value, c.length);
        attribute_value read{};
        ASSERT_EQ(KX_ATTR_read_value(part, "MATERIAL", KX_ATTR_string, &read), 0);
        EXPECT_STREQ(read.value.string, "S235");
        // The string that was read belongs to the caller and is freed in each round.
        KX_free(read.value.string);
        // The part made again carries no family of its own.
        logical is = true;
        ASSERT_EQ(KX_PART_is_family_template(part, &is), 0);
        EXPECT_FALSE(is);
    }
    // The first instance shows the part made again, and still names its member.
    tag now = NULL_TAG;
    // The part is asked for again through the instance, as the tag in before was taken ahead of
    // the remake and need not name the present part.
    part_of(first, &now, &component);
    ASSERT_NE(component, NULL_TAG);
    EXPECT_NEAR(volume_of(now), 20126.0, 1e-6 * 20000);
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(child_named(host::assembly::root_occurrence(), "bar_100.prt"), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 20126.0, 1e-6 * 20000);
    tag family = NULL_TAG;
    int member = -1;
    ASSERT_EQ(KX_FAM_ask_instance_data(first, &family, &member), 0);
    EXPECT_EQ(family, family_);
    EXPECT_EQ(member, 1);
}

TEST_F(FamilyTest, InstanceNeedsSavedTemplateAndAMember) {
    // This template is built by hand and never saved, which make_template would have done.
    bar_ = new_part("unsaved.prt");
    ASSERT_EQ(KX_MODL_create_exp("LENGTH=50"), 0);
    KX_FAM_attribute_data_t a{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("LENGTH"), nullptr};
    ASSERT_EQ(KX_FAM_create_attribute(&a, &length_), 0);
    KX_FAM_family_data_t f{0, const_cast<char*>("lengths"), 1, &length_, 0};
    ASSERT_EQ(KX_FAM_create_family(&f, &family_), 0);
    const char* values[1] = {"60"};
    KX_FAM_member_data_t m{1, const_cast<char**>(values)};
    int member = -1;
    ASSERT_EQ(KX_FAM_add_member(family_, &m, &member), 0);
    make_shelf();
    tag instance = 9;
    EXPECT_EQ(KX_FAM_create_instance(family_, 0, &instance), FAM_ERR_TEMPLATE_NOT_SAVED);
    EXPECT_EQ(instance, NULL_TAG);
    // The template is still unsaved, yet the missing member is what gets reported, so the member
    // index is checked first.
    EXPECT_EQ(KX_FAM_create_instance(family_, 1, &instance), PART_ERR_NO_MEMBER);
    // The missing output comes before both: member 0 exists and the template is unsaved, but the
    // parameter's code is returned.
    EXPECT_EQ(KX_FAM_create_instance(family_, 0, nullptr), KX_ERR_BAD_PARAM_3);
}

TEST_F(FamilyTest, IntentFindsOneNoneOrTwo) {
    make_template();
    struct Case {
        const char* intent;
        std::vector<int> members;
    };
    // Runs one intent and returns the member indexes in the order found. It also checks that each
    // match names this family, the only one in the session.
    const auto matches = [&](const char* intent) {
        int n = -1;
        KX_FAM_member_ref_t* found = nullptr;
        EXPECT_EQ(KX_FAM_evaluate_intent_data(intent, &n, &found), 0) << intent;
        std::vector<int> out;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(found[k].family, family_);
            out.push_back(found[k].member);
        }
        KX_free(found);
        return out;
    };
    EXPECT_EQ(matches("LENGTH=100"), std::vector<int>{1});
    EXPECT_EQ(matches("LENGTH=70"), std::vector<int>{});
    // Names match without regard to case and lengths by their number: 1.5e2 equals the row text
    // "150".
    EXPECT_EQ(matches("length=1.5e2"), std::vector<int>{2});
    // A second row of the same length under another text, so that LENGTH=100 now finds members 1
    // and 3.
    ASSERT_EQ(add("100.0", "bar_100w"), 0);
    // Conditions may be parted by a comma or a semicolon and must all hold: LENGTH=100 with
    // bar_050 finds nothing, as that member has 50. WIDTH is no attribute of the family, which
    // gives no match rather than an error.
    for (const Case& c : {Case{"LENGTH=100", {1, 3}}, Case{"LENGTH=100, PART_NAME=bar_100w", {3}},
                          Case{"LENGTH=100;PART_NAME=bar_050", {}}, Case{"WIDTH=20", {}}})
        EXPECT_EQ(matches(c.intent), c.members) << c.intent;
    int n = 3;
    KX_FAM_member_ref_t* found = reinterpret_cast<KX_FAM_member_ref_t*>(0x1);
    // Text without an equals sign is an error, unlike an intent that merely matches nothing, and
    // both outputs are reset.
    EXPECT_EQ(KX_FAM_evaluate_intent_data("LENGTH", &n, &found), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(KX_FAM_evaluate_intent_data(nullptr, &n, &found), KX_ERR_BAD_PARAM_1);
}

TEST_F(FamilyTest, SavedAndReopened) {
    make_template();
    const tag shelf = make_shelf();
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_FAM_create_instance(family_, 2, &instance), 0);
    // Saves the shelf, the work part; bar.prt was saved by make_template.
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    const tag bar = open(path("bar.prt"));
    ASSERT_NE(bar, NULL_TAG);
    int n = 0;
    tag* families = nullptr;
    ASSERT_EQ(KX_PART_ask_families(bar, &n, &families), 0);
    ASSERT_EQ(n, 1);
    // The old tag belongs to the closed session. The helpers read family_, so it has to be
    // replaced before row is called.
    family_ = families[0];
    KX_free(families);
    KX_FAM_family_data_t f{};
    ASSERT_EQ(KX_FAM_ask_family_data(family_, &f), 0);
    EXPECT_STREQ(f.name, "bars");
    ASSERT_EQ(f.n_attributes, 2);
    KX_FAM_attribute_data_t a{};
    ASSERT_EQ(KX_FAM_ask_attribute_data(f.attributes[0], &a), 0);
    EXPECT_STREQ(a.name, "LENGTH");
    EXPECT_EQ(KX_FAM_check_attribute_status(f.attributes[0]), 0);
    KX_FAM_free_attribute_data(&a);
    KX_FAM_free_family_data(&f);
    EXPECT_EQ(row(1), (std::vector<std::string>{"100", "bar_100"}));

    const tag reopened = open(path("shelf.prt"));
    ASSERT_NE(reopened, NULL_TAG);
    (void)shelf;
    tag found = NULL_TAG;
    // The instance is looked up by its class among the shelf's objects. Only one was made, so it
    // does not matter that the loop keeps the last one found.
    for (tag t : host::objects::objects_of_part(reopened))
        if (OM_ask_class(t) == OM_ask_class_of_name(FAM_INSTANCE_CLASS_NAME)) found = t;
    ASSERT_NE(found, NULL_TAG);
    tag family = NULL_TAG;
    int member = -1;
    ASSERT_EQ(KX_FAM_ask_instance_data(found, &family, &member), 0);
    // The instance saved in the shelf leads to the very family read from the separately opened
    // template, so the link between the two files holds.
    EXPECT_EQ(family, family_);
    EXPECT_EQ(member, 2);
    tag part = NULL_TAG, component = NULL_TAG;
    part_of(found, &part, &component);
    EXPECT_NE(component, NULL_TAG);
    // Member 2 is 20 x 10 x 150 = 30000.
    EXPECT_NEAR(volume_of(part), 30000.0, 1e-3);
}

TEST_F(FamilyTest, UndoTakesMembersAndAttributesBack) {
    make_template();
    KX_UNDO_mark_id_t mark = 0;
    // Set after the template is complete, so going back to it must leave exactly the three
    // original members.
    ASSERT_EQ(KX_UNDO_set_mark(1, "family", &mark), 0);
    ASSERT_EQ(add("75", "bar_075"), 0);
    ASSERT_EQ(KX_FAM_delete_member(family_, 0), 0);
    KX_FAM_attribute_data_t w{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("WIDTH"), nullptr};
    tag width = NULL_TAG;
    ASSERT_EQ(KX_FAM_create_attribute(&w, &width), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(members(), 3);
    // One member added and one deleted gives three even without the undo, so the count alone
    // proves little; the first row being bar_050 again does.
    EXPECT_EQ(row(0), (std::vector<std::string>{"50", "bar_050"}));
    KX_FAM_attribute_data_t a{};
    // The attribute was made after the mark, so its tag no longer names an attribute once the undo
    // is done.
    EXPECT_EQ(KX_FAM_ask_attribute_data(width, &a), 1530004);
    KX_FAM_free_attribute_data(&a);

    // An instance and its component go back with the mark.
    make_shelf();
    // The shelf is made before this mark and so stays, while the instance and its component go.
    ASSERT_EQ(KX_UNDO_set_mark(1, "instance", &mark), 0);
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_FAM_create_instance(family_, 2, &instance), 0);
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), 1u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    tag family = 5;
    int member = 5;
    // The tag held from before the undo is refused like any tag that is not an instance, and the
    // outputs are free to be reset.
    EXPECT_EQ(KX_FAM_ask_instance_data(instance, &family, &member), 1530029);
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), 0u);
}

}  // namespace
