// Parameter objects through the interface: typed values and their
// mismatches, inheritance along method group, subgroup and operation,
// sub-objects, names, copies, required and inherited indices, checking and
// generating, re-initialisation and the flags.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/platform/support/support.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_param.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

using namespace camtest;

constexpr int kDiameter = 100, kStepoverPercent = 110, kDepthPerCut = 111, kStepover = 112, kFeedCut = 113;
constexpr int kCoolant = 126, kCutLevels = 127, kHolder = 106, kMaterial = 132, kPartGeometry = 133;
constexpr int kCutPattern = 140, kUserExit = 144, kLoadWithParent = 160;

struct ParamUdopLib {
    using Set = void (*)(int, const double*, const double*, int);
    void* handle = dlopen(KX_TEST_CAM_UDOP, RTLD_NOW | RTLD_LOCAL);
    Set set = handle ? reinterpret_cast<Set>(dlsym(handle, "udop_fixture_set")) : nullptr;
    ~ParamUdopLib() {
        if (handle) dlclose(handle);
    }
};

class ParamTest : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(session());
        // The tree: method group -> subgroup -> operation, with a tool.
        ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &method_), 0);
        ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_FINISH", &sub_), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(method_, sub_), 0);
        ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op_), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(sub_, op_), 0);
        tool_ = group(3, "mill_planar", "MILL");  // diameter 10
        ASSERT_EQ(KX_NCGROUP_accept_member(tool_, op_), 0);
    }
    static tag group(int kind, const char* type, const char* subtype) {
        tag made = NULL_TAG;
        EXPECT_EQ(kx::frame([&] { made = kx::cam::create_object_from_template(type, subtype, kind); }), 0);
        return made;
    }
    static int status(tag o, int index) {
        int s = -1;
        EXPECT_EQ(KX_PARAM_ask_param_status(o, index, &s), 0);
        return s;
    }
    static double dbl(tag o, int index) {
        double v = -1;
        EXPECT_EQ(KX_PARAM_ask_double_value(o, index, &v), 0);
        return v;
    }
    tag method_ = NULL_TAG, sub_ = NULL_TAG, op_ = NULL_TAG, tool_ = NULL_TAG;
};

TEST_F(ParamTest, TypedValuesRoundTripAndMismatchesAreRefused) {
    // Each type set and read back on the operation.
    EXPECT_EQ(KX_PARAM_set_int_value(op_, kCutPattern, 3), 0);
    int i = 0;
    EXPECT_EQ(KX_PARAM_ask_int_value(op_, kCutPattern, &i), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(KX_PARAM_set_double_value(op_, kDepthPerCut, 2.375), 0);
    EXPECT_EQ(dbl(op_, kDepthPerCut), 2.375);
    EXPECT_EQ(KX_PARAM_set_logical_value(op_, kCoolant, 0), 0);
    logical l = 1;
    EXPECT_EQ(KX_PARAM_ask_logical_value(op_, kCoolant, &l), 0);
    EXPECT_EQ(l, 0);
    const std::string longest(KX_PARAM_MAX_STRING, 'q');
    EXPECT_EQ(KX_PARAM_set_str_value(op_, kMaterial, longest.c_str()), 0);
    char buffer[KX_PARAM_STRING_SIZE] = "";
    EXPECT_EQ(KX_PARAM_ask_str_value(op_, kMaterial, buffer), 0);
    EXPECT_EQ(std::string(buffer), longest);
    const std::string too_long(KX_PARAM_MAX_STRING + 1, 'q');
    EXPECT_EQ(KX_PARAM_set_str_value(op_, kMaterial, too_long.c_str()), 1345000);
    EXPECT_EQ(KX_PARAM_set_tag_value(op_, kPartGeometry, tool_), 0);
    tag t = NULL_TAG;
    EXPECT_EQ(KX_PARAM_ask_tag_value(op_, kPartGeometry, &t), 0);
    EXPECT_EQ(t, tool_);
    // A tag value is checked like the object.
    EXPECT_EQ(KX_PARAM_set_tag_value(op_, kPartGeometry, 0x7ffff0), 1345006);
    // Mismatches and indices the object does not have: the host's codes.
    struct Case {
        const char* what;
        int code;
        int (*call)(tag);
    };
    const Case cases[] = {
        {"int of a double", PARAM_ERR_WRONG_TYPE, [](tag o) { int v; return KX_PARAM_ask_int_value(o, kDiameter, &v); }},
        {"double of an int", PARAM_ERR_WRONG_TYPE, [](tag o) { return KX_PARAM_set_double_value(o, kCutPattern, 1.5); }},
        {"logical of a string", PARAM_ERR_WRONG_TYPE, [](tag o) { logical v; return KX_PARAM_ask_logical_value(o, kMaterial, &v); }},
        {"tag of a logical", PARAM_ERR_WRONG_TYPE, [](tag o) { tag v; return KX_PARAM_ask_tag_value(o, kCoolant, &v); }},
        {"string of an int", PARAM_ERR_WRONG_TYPE, [](tag o) { return KX_PARAM_set_str_value(o, kCutPattern, "x"); }},
        {"group index on an operation", PARAM_ERR_NO_INDEX, [](tag o) { return KX_PARAM_set_int_value(o, 107, 4); }},
        {"unknown index", PARAM_ERR_NO_INDEX, [](tag o) { int v; return KX_PARAM_ask_int_value(o, 99999, &v); }},
        {"null output", 1345000, [](tag o) { return KX_PARAM_ask_double_value(o, kDiameter, nullptr); }},
        {"tag of no object", 1345006, [](tag) { return KX_PARAM_set_int_value(0x7ffff0, kCutPattern, 1); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(op_), c.code) << c.what;
    // The setup is no parameter object.
    int v = 0;
    EXPECT_EQ(KX_PARAM_ask_int_value(SETUP_ask_current_setup(), kCutPattern, &v), 1345007);
}

TEST_F(ParamTest, InheritanceAlongMethodSubgroupAndOperation) {
    // A stepover on the method reads back on the operation, inherited.
    ASSERT_EQ(KX_PARAM_set_double_value(method_, kStepover, 3.25), 0);
    EXPECT_EQ(dbl(op_, kStepover), 3.25);
    logical inherited = 0;
    EXPECT_EQ(KX_PARAM_is_inherited(op_, kStepover, &inherited), 0);
    EXPECT_EQ(inherited, 1);
    tag definer = NULL_TAG;
    EXPECT_EQ(KX_PARAM_ask_param_definer(op_, kStepover, &definer), 0);
    EXPECT_EQ(definer, method_);
    EXPECT_EQ(status(op_, kStepover), 1);
    // Changing the method changes the operation.
    ASSERT_EQ(KX_PARAM_set_double_value(method_, kStepover, 4.5), 0);
    EXPECT_EQ(dbl(op_, kStepover), 4.5);
    // Set on the operation: the method keeps its value, status 2.
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 1.75), 0);
    EXPECT_EQ(dbl(op_, kStepover), 1.75);
    EXPECT_EQ(dbl(method_, kStepover), 4.5);
    EXPECT_EQ(status(op_, kStepover), 2);
    EXPECT_EQ(KX_PARAM_ask_param_definer(op_, kStepover, &definer), 0);
    EXPECT_EQ(definer, op_);
    // Inheriting again: status 1 and the method's value.
    ASSERT_EQ(KX_PARAM_inherit_value(op_, kStepover), 0);
    EXPECT_EQ(status(op_, kStepover), 1);
    EXPECT_EQ(dbl(op_, kStepover), 4.5);
    // The tool's diameter from the machine-tool group; an own index is
    // status 0, an index of another class 3.
    EXPECT_EQ(dbl(op_, kDiameter), 10);
    EXPECT_EQ(status(op_, kCutPattern), 0);
    EXPECT_EQ(status(op_, 107), 3);
    // No definer anywhere: NULL_TAG and the table's default.
    EXPECT_EQ(KX_PARAM_ask_param_definer(op_, 128, &definer), 0);
    EXPECT_EQ(definer, NULL_TAG);
    // The inherited indices include the stepover, handed out whole.
    int count = 0;
    int* list = nullptr;
    ASSERT_EQ(KX_PARAM_ask_inherited_params(op_, &count, &list), 0);
    ASSERT_GT(count, 0);
    EXPECT_NE(std::find(list, list + count, kStepover), list + count);
    EXPECT_EQ(std::find(list, list + count, kCutPattern), list + count);
    KX_free(list);
}

TEST_F(ParamTest, SubObjectsMapIntoACopyAndLeaveTheParentAlone) {
    PARAM_cut_levels_t levels{};
    levels.count = 2;
    levels.depths[0] = 1.5;
    levels.depths[1] = 4.25;
    ASSERT_EQ(KX_PARAM_set_subobj_ptr_value(method_, kCutLevels, &levels), 0);
    PARAM_cut_levels_t got{};
    ASSERT_EQ(KX_PARAM_ask_subobj_ptr_value(op_, kCutLevels, &got), 0);
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(got.depths[1], 4.25);
    // Set on the inherited index: the operation gets its own, the method
    // keeps its.
    levels.count = 1;
    levels.depths[0] = 0.625;
    ASSERT_EQ(KX_PARAM_set_subobj_ptr_value(op_, kCutLevels, &levels), 0);
    ASSERT_EQ(KX_PARAM_ask_subobj_ptr_value(method_, kCutLevels, &got), 0);
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(status(op_, kCutLevels), 2);
    // A record the mapping refuses leaves inheritance as it was.
    ASSERT_EQ(KX_PARAM_inherit_value(op_, kCutLevels), 0);
    levels.count = 2;
    levels.depths[1] = 0.25;  // not deeper
    EXPECT_EQ(KX_PARAM_set_subobj_ptr_value(op_, kCutLevels, &levels), 1345012);
    EXPECT_EQ(status(op_, kCutLevels), 1);
    // An index with no set mapping.
    PARAM_holder_t holder{};
    EXPECT_EQ(KX_PARAM_set_subobj_ptr_value(op_, kHolder, &holder), 1345012);
    EXPECT_EQ(KX_PARAM_ask_subobj_ptr_value(op_, kHolder, &holder), 0);
}

TEST_F(ParamTest, RenameDuplicateRequiredAndFlags) {
    const std::string thirty(30, 'R');
    EXPECT_EQ(KX_PARAM_rename(op_, thirty.c_str()), 0);
    EXPECT_EQ(KX_PARAM_rename(op_, (thirty + "R").c_str()), 1345000);
    char name[KX_OPER_NAME_SIZE] = "";
    EXPECT_EQ(KX_OPER_ask_name_from_tag(op_, name), 0);
    EXPECT_EQ(std::string(name), thirty);
    // A copy of the operation stands beside it with its values.
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 2.5), 0);
    tag copy = NULL_TAG;
    ASSERT_EQ(KX_PARAM_duplicate(op_, PARAM_COPY_ALONE, &copy), 0);
    EXPECT_NE(copy, op_);
    EXPECT_EQ(dbl(copy, kStepover), 2.5);
    tag g = NULL_TAG;
    EXPECT_EQ(KX_OPER_ask_method_group(copy, &g), 0);
    EXPECT_EQ(g, sub_);
    EXPECT_EQ(KX_PARAM_duplicate(op_, 7, &copy), PARAM_ERR_BAD_COPY_OPTION);
    EXPECT_EQ(KX_PARAM_duplicate(op_, 0, &copy), 1345000);
    // A group with its members: the subgroup copies its operations.
    tag sub_copy = NULL_TAG;
    ASSERT_EQ(KX_PARAM_duplicate(sub_, PARAM_COPY_WITH_MEMBERS, &sub_copy), 0);
    int n = 0;
    tag* members = nullptr;
    ASSERT_EQ(KX_NCGROUP_ask_member_list(sub_copy, &n, &members), 0);
    EXPECT_EQ(n, 2);
    KX_free(members);
    // Required indices of a planar mill: whole, rising.
    int count = 0;
    int* list = nullptr;
    ASSERT_EQ(KX_PARAM_ask_required_params(op_, &count, &list), 0);
    EXPECT_EQ(std::vector<int>(list, list + count),
              (std::vector<int>{kDiameter, kStepoverPercent, kDepthPerCut, kFeedCut}));
    KX_free(list);
    ASSERT_EQ(KX_PARAM_ask_required_params(method_, &count, &list), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    // Flags: a template of the OPT table; load with parent (own, set).
    logical answer = 1;
    EXPECT_EQ(KX_PARAM_is_template(op_, &answer), 0);
    EXPECT_EQ(answer, 0);
    tag tmpl = NULL_TAG;
    EXPECT_FALSE(ctl::raised_code([&] {
        tmpl = OPT_ask_template(CAM_session_ask_opt(CAM_session_ask_current()), "mill_planar", "PLANAR_MILL",
                                OM_ask_class_of_name("OPR_c"));
    }));
    EXPECT_EQ(KX_PARAM_is_template(tmpl, &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(KX_PARAM_is_load_with_parent(op_, &answer), 0);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(KX_PARAM_set_logical_value(op_, kLoadWithParent, 0), 0);
    EXPECT_EQ(KX_PARAM_is_load_with_parent(op_, &answer), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(KX_PARAM_is_template(NULL_TAG, &answer), 1345000);
}

TEST_F(ParamTest, IsSameClassAndReinit) {
    tag other = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "FACE_MILLING", &other), 0);
    logical same = 0;
    EXPECT_EQ(KX_PARAM_is_same_class(op_, other, &same), 0);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(KX_PARAM_is_same_class(op_, method_, &same), 0);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(KX_PARAM_is_same_class(op_, 0x7ffff0, &same), 1345006);
    EXPECT_EQ(KX_PARAM_is_same_class(op_, other, nullptr), 1345000);
    // Reinit: the face mill's own values replace the planar mill's.
    ASSERT_EQ(KX_PARAM_set_double_value(other, kStepover, 6.5), 0);
    ASSERT_EQ(KX_PARAM_reinit(op_, other), 0);
    EXPECT_EQ(dbl(op_, kStepover), 6.5);
    EXPECT_EQ(dbl(op_, kStepoverPercent), 75);
    EXPECT_EQ(KX_PARAM_reinit(op_, method_), PARAM_ERR_OTHER_FAMILY);
    EXPECT_EQ(KX_PARAM_reinit(op_, NULL_TAG), 1345000);
}

TEST_F(ParamTest, ACheckThatFailsByCheckingLevel) {
    ASSERT_EQ(KX_PARAM_set_double_value(method_, kFeedCut, 300), 0);
    logical passed = 0;
    ASSERT_EQ(KX_PARAM_check(op_, &passed), 0);
    EXPECT_EQ(passed, 1);
    // A stepover above the tool's diameter of 10.
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 10.5), 0);
    ASSERT_EQ(KX_PARAM_check(op_, &passed), 0);
    EXPECT_EQ(passed, 0);
    // At its limit: the diameter itself fails, just below passes.
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 10), 0);
    ASSERT_EQ(KX_PARAM_check(op_, &passed), 0);
    EXPECT_EQ(passed, 0);
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 9.875), 0);
    ASSERT_EQ(KX_PARAM_check(op_, &passed), 0);
    EXPECT_EQ(passed, 1);
    ASSERT_EQ(KX_PARAM_set_double_value(op_, kStepover, 10.5), 0);
    const int level = MACH__checking_level;
    MACH__checking_level = 0;
    logical generated = 1;
    EXPECT_EQ(KX_PARAM_generate(op_, &generated), 0);
    EXPECT_EQ(generated, 0);
    MACH__checking_level = 1;
    const std::size_t before = host::error::lines_noted();
    EXPECT_EQ(KX_PARAM_generate(op_, &generated), 1345010);
    const auto lines = host::error::log_lines();
    MACH__checking_level = level;
    ASSERT_GT(host::error::lines_noted(), before);
    EXPECT_EQ(lines.back(), "KX_PARAM_generate: Check failed for parameter PLANAR_MILL");
    EXPECT_EQ(PARAM_ask_checking_count(), 0);
    EXPECT_EQ(KX_PARAM_generate(op_, nullptr), 1345000);
    EXPECT_EQ(KX_PARAM_check(NULL_TAG, &passed), 1345000);
}

TEST_F(ParamTest, GenerateRunsAUserDefinedOperationAndRefusesOthers) {
    ParamUdopLib lib;
    ASSERT_NE(lib.set, nullptr);
    tag udop = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("user_defined", "USER_DEFINED", &udop), 0);
    ASSERT_EQ(KX_PARAM_set_str_value(udop, kUserExit, KX_TEST_CAM_UDOP), 0);
    const double pts[] = {1, 2, 3, 4, 5, 6};
    const double axis[] = {0, 0, 1};
    lib.set(2, pts, axis, 0);
    logical generated = 0;
    ASSERT_EQ(KX_PARAM_generate(udop, &generated), 0);
    EXPECT_EQ(generated, 1);
    int events = 0;
    EXPECT_FALSE(ctl::raised_code([&] { events = CAM_PATH_ask_event_count(udop); }));
    EXPECT_EQ(events, 3);
    // A routine that fails: its code, the check state left, a log line.
    lib.set(0, pts, axis, -1);
    EXPECT_EQ(KX_PARAM_generate(udop, &generated), CAM_ERR_USER_OPERATION_FAILED);
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(PARAM_ask_checking_count(), 0);
    EXPECT_EQ(host::error::log_lines().back().rfind("KX_PARAM_generate resulted in Error 1340009 - ", 0), 0u);
    // A wire EDM operation has no generator.
    write_file("wire.opt", "TYPE wire_edm\n  TEMPLATE OPR_c WIRE_ROUGH\n    MAKES WEMCOP_c\n  END\nEND\n");
    ASSERT_EQ(KX_CAM_opt_add_type("wire.opt"), 0);
    tag wire = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("wire_edm", "WIRE_ROUGH", &wire), 0);
    generated = 1;
    EXPECT_EQ(KX_PARAM_generate(wire, &generated), PARAM_ERR_NO_GENERATOR);
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(PARAM_ask_checking_count(), 0);
    // A planar mill has its generator, which finds no geometry to cut.
    ASSERT_EQ(KX_PARAM_set_double_value(method_, kFeedCut, 300), 0);
    EXPECT_EQ(KX_PARAM_generate(op_, &generated), CAM_ERR_NO_GEOMETRY);
    EXPECT_EQ(PARAM_ask_checking_count(), 0);
}

}  // namespace
