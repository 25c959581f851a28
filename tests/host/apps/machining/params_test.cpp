// Parameter values by index in the host: the states of the event-set
// indices by class, local marks, tag values of objects that went away,
// the check state's rules, and values of every kind saved and read back.
#include <string>
#include <vector>

#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_params.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_params_test {

namespace pf = host::part_file;

// Gives the tests an operation placed under a method, so a value set on meth_ can be read through
// op_. Both are kept as tags, and ptr() turns a tag into the pointer the PARAM calls take.
class CamParams : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        meth_ = make("mill_planar", "MILL_ROUGH", cls().ncmthd, "M");
        op_ = make("mill_planar", "PLANAR_MILL", cls().opr, "OP");
        ASSERT_EQ(PARAM_place(ptr(op_), ptr(meth_), 2, nullptr), 1);
    }
    static unsigned int make(const char* type, const char* subtype, OM_class_t c, const char* name) {
        return OM_ask_object_tag(make_object_of(type, subtype, c, name));
    }
    unsigned int meth_ = 0, op_ = 0;
};

TEST_F(CamParams, EventSetIndicesAreOwnWhereAvailable) {
    const unsigned int prog = make("mill_planar", "PROGRAM", cls().nctask, "P");
    struct Case {
        unsigned int object;
        int index;
        int state;
    };
    // The state depends on class and index together: 121 is the program's own but unavailable to
    // the operation, and 114 the other way round. 112 is available yet not own, because nothing
    // has been set on the operation itself. A negative index gets a state, not an error.
    const Case cases[] = {
        {op_, 114, PARAM_INDEX_OWN},   {op_, 115, PARAM_INDEX_OWN},   {op_, 1600, PARAM_INDEX_OWN},
        {op_, 121, PARAM_INDEX_UNAVAILABLE}, {prog, 121, PARAM_INDEX_OWN}, {meth_, 122, PARAM_INDEX_OWN},
        {meth_, 114, PARAM_INDEX_UNAVAILABLE}, {meth_, 1600, PARAM_INDEX_UNAVAILABLE},
        {op_, 112, PARAM_INDEX_AVAILABLE}, {op_, -5, PARAM_INDEX_UNAVAILABLE},
    };
    // The message prints only the index. 114, 121 and 1600 each appear for two objects, but with
    // different expected states, which tells the two rows apart.
    for (const Case& c : cases) EXPECT_EQ(PARAM_ask_index_state(ptr(c.object), c.index), c.state) << c.index;
}

TEST_F(CamParams, LocalMarksAndTagValues) {
    PARAM_set_double_value(ptr(meth_), 112, 2.5);
    EXPECT_EQ(PARAM_is_inherited(ptr(op_), 112), 1);
    // Marking keeps the value as the operation's own.
    PARAM_set_index_local(ptr(op_), 1, 112);
    // The local mark copied 2.5 into the operation, so this change of the method must not show
    // there. Once the mark is cleared, the read falls through to the method again and gives 3.5.
    PARAM_set_double_value(ptr(meth_), 112, 3.5);
    EXPECT_EQ(PARAM_ask_double_value(ptr(op_), 112), 2.5);
    PARAM_set_index_local(ptr(op_), 0, 112);
    EXPECT_EQ(PARAM_ask_double_value(ptr(op_), 112), 3.5);
    // A tag value whose object went away reads as none; a dead tag is
    // refused.
    const unsigned int other = make("mill_planar", "MILL_FINISH", cls().ncmthd, "GONE");
    PARAM_set_tag_value(ptr(op_), 114, other);
    EXPECT_EQ(PARAM_ask_tag_value(ptr(op_), 114), other);
    // Must succeed before the next lines mean anything: the parameter still refers to this object
    // when it dies.
    ASSERT_EQ(raised([&] { host::objects::destroy(other); }), 0);
    EXPECT_EQ(PARAM_ask_tag_value(ptr(op_), 114), 0u);
    EXPECT_EQ(raised([&] { PARAM_set_tag_value(ptr(op_), 114, other); }), HOST_ERR_DEAD_TAG);
    // The check state: entered once, left once; check and generate need it.
    EXPECT_EQ(raised([&] { PARAM_check(ptr(op_), 0); }), PARAM_ERR_NOT_CHECKING);
    PARAM_enter_check_state(ptr(op_));
    EXPECT_EQ(raised([&] { PARAM_enter_check_state(ptr(op_)); }), HOST_ERR_BAD_ARGUMENT);
    // The refused second entry has not ended the check state, so it is the argument 2 that is
    // refused here, not a missing state.
    EXPECT_EQ(raised([&] { PARAM_check(ptr(op_), 2); }), HOST_ERR_BAD_ARGUMENT);
    PARAM_leave_check_state(ptr(op_));
    EXPECT_EQ(raised([&] { PARAM_leave_check_state(ptr(op_)); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(CamParams, EveryKindIsSavedAndReadBack) {
    PARAM_set_logical_value(ptr(op_), 126, 0);
    // Refers to an object of the same part. The reopened part has a method of its own, so the
    // value is later compared with that method's tag and not with meth_.
    PARAM_set_tag_value(ptr(op_), 133, meth_);
    PARAM_cut_levels_t levels{};
    levels.count = 2;
    levels.depths[0] = 0.75;
    levels.depths[1] = 2.125;
    PARAM_set_subobj(ptr(op_), 127, &levels);
    PARAM_set_str_value(ptr(op_), 132, "TITANIUM");
    const std::vector<host::cam::Param> before = row(op_).params;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    CONTEXT_set_work_part(part);
    unsigned int again = 0, meth_again = 0;
    // The first part is still open and has objects of the same names, so only the objects of the
    // reopened part are searched.
    for (unsigned int t : host::objects::objects_of_part(part)) {
        if (host::objects::require(t).name.str() == "OP") again = t;
        if (host::objects::require(t).name.str() == "M") meth_again = t;
    }
    ASSERT_NE(again, 0u);
    ASSERT_EQ(row(again).params.size(), before.size());
    EXPECT_EQ(PARAM_ask_logical_value(ptr(again), 126), 0);
    EXPECT_EQ(PARAM_ask_tag_value(ptr(again), 133), meth_again);
    PARAM_cut_levels_t got{};
    // The callback of the index's table entry unpacks the stored value into the struct and returns
    // 1 when it has done so. 2.125 is exact in binary, so plain equality holds.
    EXPECT_EQ(host::cam::params::entry(127)->cb.ask_map(PARAM_ask_subobj(ptr(again), 127), &got), 1);
    EXPECT_EQ(got.depths[1], 2.125);
    char text[PARAM_MAX_STRING + 1] = "";
    PARAM_ask_str_value(ptr(again), 132, text);
    EXPECT_EQ(std::string(text), "TITANIUM");
}

}  // namespace cam_params_test
