// Load cases and combined load cases through the interface: cases and
// their members, names, the case of an object, a case by name, removal,
// combined cases read back whole or in part, bad input, undo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "kx_sf.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

using sftest::SfTest;
namespace ctl = host::control;
using ClcTags = std::vector<tag>;

// Drives load cases and combined load cases through the KX_SF calls and compares what they hand
// back with fixed expectations. The static helpers each wrap one call: they expect status 0, copy
// a returned array into a vector and free it with KX_free, so the tests compare plain values and
// own no blocks. A typical test opens the analysis part, makes cases, puts member objects into
// them and then reads the lists back, and those comparisons depend on the order in which cases and
// members come out. Tests of refusals preset their outputs to odd values such as 77, 5 or address
// 8, which tells an output that was cleared from one that was left alone.
class LoadCaseApi : public SfTest {
protected:
    // A load (boundary condition) object of the work part as the host's
    // load module makes them: the cases look at nothing else.
    tag member(bool bc = false) const {
        return host::objects::create({host::analysis::sf_class(bc ? "SFEM_bndcond_c" : "SFEM_load_c"),
                                      bc ? HOST_TYPE_FEM_BNDCOND : HOST_TYPE_FEM_LOAD, 0, analysis_, ""});
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
    // failure the test runs on with whatever tag came back, so a caller that depends on the case
    // checks it against NULL_TAG.
    static tag make_case(const char* name) {
        tag c = NULL_TAG;
        EXPECT_EQ(KX_SF_create_load_case(name, &c), 0) << name;
        return c;
    }
    // An empty case comes back with a null list, and a failed call may leave n at -1. The end
    // pointer therefore adds n only when there is a list; otherwise the range is empty.
    static ClcTags members(tag lbc_case) {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_SF_locate_lbc_members(lbc_case, &n, &list), 0);
        ClcTags out(list, list + (list ? n : 0));
        KX_free(list);
        return out;
    }
    static ClcTags all_cases() {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_SF_locate_all_lbc_cases(NULL_TAG, &n, &list), 0);
        ClcTags out(list, list + (list ? n : 0));
        KX_free(list);
        return out;
    }
    static ClcTags combined_cases() {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_SF_ask_combined_load_cases(NULL_TAG, &n, &list), 0);
        ClcTags out(list, list + (list ? n : 0));
        KX_free(list);
        return out;
    }
    // Cases and scales pair up by index, and the count is taken from the cases alone. The scales
    // must be at least as long, or the call reads past their end.
    static tag make_combined(const char* name, const ClcTags& cases, const std::vector<double>& scales) {
        tag clc = NULL_TAG;
        EXPECT_EQ(
            KX_SF_create_combined_load_case(name, static_cast<int>(cases.size()), cases.data(), scales.data(), &clc),
            0);
        return clc;
    }
};

TEST_F(LoadCaseApi, CasesHoldTheirMembersAndAnswerForThem) {
    analysis_part();
    const tag lc1 = make_case("LC1"), lc2 = make_case("LC2");
    ASSERT_NE(lc1, NULL_TAG);
    ASSERT_NE(lc2, NULL_TAG);
    EXPECT_EQ(all_cases(), (ClcTags{lc1, lc2}));
    tag pressure = member(), fixed = member(true), gravity = member();
    tag first[] = {pressure, fixed};
    EXPECT_EQ(KX_SF_add_to_lbc_case(2, first, lc1), 0);
    // Copying puts the object behind the members already there, so LC1 reads pressure, fixed,
    // gravity. The same object is then copied to LC2 as well: an object may be a member of several
    // cases at once.
    EXPECT_EQ(KX_SF_copy_lbc_to_case(lc1, 1, &gravity), 0);
    EXPECT_EQ(KX_SF_copy_lbc_to_case(lc2, 1, &gravity), 0);
    EXPECT_EQ(members(lc1), (ClcTags{pressure, fixed, gravity}));
    EXPECT_EQ(members(lc2), (ClcTags{gravity}));

    char name[KX_SF_LBC_NAME_BUFSIZE] = "";
    EXPECT_EQ(KX_SF_ask_lbc_name(lc2, name), 0);
    EXPECT_STREQ(name, "LC2");
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_ask_lbc_case(gravity, &found), 0);
    EXPECT_EQ(found, lc1) << "the first made of its cases";
    EXPECT_EQ(KX_SF_locate_named_lbc_case("LC2", &found), 0);
    EXPECT_EQ(found, lc2);

    // Removal takes the objects out in order; one not a member stays out.
    tag out[] = {gravity, pressure};
    EXPECT_EQ(KX_SF_remove_from_lbc_case(2, out, lc1), 0);
    EXPECT_EQ(members(lc1), (ClcTags{fixed}));
    // Gravity was in both cases, so once it has left LC1 the answer moves on to LC2. Pressure was
    // in LC1 alone; it now has no case, and the call reports that and clears the output that still
    // held LC2.
    EXPECT_EQ(KX_SF_ask_lbc_case(gravity, &found), 0);
    EXPECT_EQ(found, lc2);
    EXPECT_EQ(KX_SF_ask_lbc_case(pressure, &found), KX_SF_ERR_NO_LOAD_CASE);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_SF_locate_named_lbc_case("LC3", &found), KX_SF_ERR_NO_LOAD_CASE);
    EXPECT_EQ(found, NULL_TAG);

    // An empty case hands out no list.
    int n = -1;
    // Address 8 is only a marker and is never read through. Had the list started as null, the
    // check below could not tell a written null from an untouched pointer.
    tag* list = reinterpret_cast<tag*>(8);
    EXPECT_EQ(KX_SF_remove_from_lbc_case(1, &gravity, lc2), 0);
    EXPECT_EQ(KX_SF_locate_lbc_members(lc2, &n, &list), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(LoadCaseApi, RemovingNothingCallsNothing) {
    analysis_part();
    const tag lc1 = make_case("LC1");
    tag pressure = member();
    ASSERT_EQ(KX_SF_add_to_lbc_case(1, &pressure, lc1), 0);
    // Both counts are tried with a null and with a valid array. Status 0 in all four calls shows
    // that the count is looked at before the array, and the journal shows that no removal reached
    // the host.
    for (int count : {0, -1}) {
        ctl::clear_journal();
        EXPECT_EQ(KX_SF_remove_from_lbc_case(count, nullptr, lc1), 0) << count;
        EXPECT_EQ(KX_SF_remove_from_lbc_case(count, &pressure, lc1), 0) << count;
        EXPECT_EQ(ctl::call_count("SFOM_remove_from_lbc_case"), 0) << count;
    }
    EXPECT_EQ(members(lc1), (ClcTags{pressure}));
    // One removal per object when there are some.
    tag twice[] = {pressure, pressure};
    ctl::clear_journal();
    // The second removal finds pressure already gone, and that is no error: the host is called
    // twice, the status stays 0 and the case ends up empty.
    EXPECT_EQ(KX_SF_remove_from_lbc_case(2, twice, lc1), 0);
    EXPECT_EQ(ctl::call_count("SFOM_remove_from_lbc_case"), 2);
    EXPECT_EQ(members(lc1), ClcTags{});
}

TEST_F(LoadCaseApi, AFailedRemovalPartWayTakesNothingOut) {
    analysis_part();
    const tag lc1 = make_case("LC1");
    tag pressure = member(), fixed = member(true);
    tag both[] = {pressure, fixed};
    ASSERT_EQ(KX_SF_add_to_lbc_case(2, both, lc1), 0);
    // The second object is no load: the first stays a member.
    tag mixed[] = {pressure, lc1};
    // Pressure is a valid member and comes first, so its removal has to be taken back when the
    // host refuses lc1. The status is the host's own code, and the member order is the old one,
    // pressure before fixed.
    EXPECT_EQ(KX_SF_remove_from_lbc_case(2, mixed, lc1), SF_LBC_ERR_NOT_MEMBER_KIND);
    EXPECT_EQ(members(lc1), (ClcTags{pressure, fixed}));
    int marks = -1;
    // This test sets no mark of its own, so any mark counted here would come from the calls above.
    // The start value -1 makes sure that the 0 was really written.
    EXPECT_EQ(KX_UNDO_ask_number_of_marks(0, &marks), 0);
    EXPECT_EQ(marks, 0) << "no mark left behind";
    // A refused addition adds none of the objects.
    tag gravity = member();
    tag with_case[] = {gravity, lc1};
    EXPECT_EQ(KX_SF_add_to_lbc_case(2, with_case, lc1), SF_LBC_ERR_NOT_MEMBER_KIND);
    EXPECT_EQ(members(lc1), (ClcTags{pressure, fixed}));
}

TEST_F(LoadCaseApi, ACombinedCaseReadsBackAsMadeAndWholeOrInPart) {
    analysis_part();
    const tag lc1 = make_case("LC1"), lc2 = make_case("LC2");
    const tag clc = make_combined("Service", {lc1, lc2}, {1.5, -1.0});
    ASSERT_NE(clc, NULL_TAG);
    EXPECT_EQ(combined_cases(), (ClcTags{clc}));

    char* name = nullptr;
    int count = 0;
    tag* cases = nullptr;
    double* scales = nullptr;
    // Name, cases and scales are three separate blocks, each freed by the caller. The assertion
    // stops the test on failure, because the lines below read through the pointers.
    ASSERT_EQ(KX_SF_ask_combined_load_case(clc, &name, &count, &cases, &scales), 0);
    EXPECT_STREQ(name, "Service");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ClcTags(cases, cases + 2), (ClcTags{lc1, lc2}));
    EXPECT_EQ(std::vector<double>(scales, scales + 2), (std::vector<double>{1.5, -1.0}));
    KX_free(name);
    KX_free(cases);
    KX_free(scales);

    // What is not asked for is not made: both arrays null allocate nothing,
    // one array one block (the library makes both and frees the other),
    // the name one block (the host's copy).
    struct Ask {
        const char* what;
        bool name, cases, scales;
        std::size_t blocks;
        int allocations;
    };
    // The last two numbers are the blocks still live after the call and the SM_alloc calls made
    // during it. For the cases alone that is two allocations and one live block, since the
    // unwanted scales are freed again. For everything it is three live blocks but still two
    // SM_alloc calls, because the name's copy is not counted there.
    const Ask asks[] = {
        {"count only", false, false, false, 0, 0}, {"the name", true, false, false, 1, 0},
        {"the cases", false, true, false, 1, 2},   {"the scales", false, false, true, 1, 2},
        {"everything", true, true, true, 3, 2},
    };
    for (const Ask& a : asks) {
        // The last round freed these blocks, and an output not asked for is not written. Without
        // the reset, the KX_free calls at the end of the loop would free an old address a second
        // time.
        name = nullptr;
        cases = nullptr;
        scales = nullptr;
        count = 0;
        const std::size_t before = ctl::live_blocks();
        ctl::clear_journal();
        ASSERT_EQ(KX_SF_ask_combined_load_case(clc, a.name ? &name : nullptr, &count, a.cases ? &cases : nullptr,
                                               a.scales ? &scales : nullptr),
                  0)
            << a.what;
        EXPECT_EQ(count, 2) << a.what;
        EXPECT_EQ(ctl::live_blocks() - before, a.blocks) << a.what;
        EXPECT_EQ(ctl::call_count("SM_alloc"), a.allocations) << a.what;
        if (a.scales) EXPECT_EQ(scales[1], -1.0) << a.what;
        if (a.cases) EXPECT_EQ(cases[1], lc2) << a.what;
        KX_free(name);
        KX_free(cases);
        KX_free(scales);
    }
    // The list of combined cases without its array: the count only.
    const std::size_t before = ctl::live_blocks();
    EXPECT_EQ(KX_SF_ask_combined_load_cases(NULL_TAG, &count, nullptr), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ctl::live_blocks(), before);
}

TEST_F(LoadCaseApi, BadInputMakesNoCombinedCase) {
    analysis_part();
    const tag lc1 = make_case("LC1"), lc2 = make_case("LC2");
    tag pressure = member();
    // Takes the name Service for the row with a name already in use, and is the one combined case
    // that must remain after every refusal.
    const tag existing = make_combined("Service", {lc1}, {2.0});
    const tag two[] = {lc1, lc2};
    const tag with_load[] = {lc1, pressure};
    const double scales[] = {1.5, -1.0};
    struct Case {
        const char* what;
        const char* name;
        int count;
        const tag* cases;
        const double* scales;
        int code;
    };
    // Each row spoils one argument and keeps the rest valid, so the expected code can only come
    // from that argument. In the last row lc1 is a valid first member and the load behind it is
    // refused, after the combined case has been started.
    const Case cases[] = {
        {"an empty name", "", 2, two, scales, KX_SF_ERR_INVALID_PARAMETER},
        {"no name", nullptr, 2, two, scales, KX_SF_ERR_INVALID_PARAMETER},
        {"count 0", "Ultimate", 0, two, scales, KX_SF_ERR_INVALID_PARAMETER},
        {"count -1", "Ultimate", -1, two, scales, KX_SF_ERR_INVALID_PARAMETER},
        {"no cases", "Ultimate", 2, nullptr, scales, KX_SF_ERR_INVALID_PARAMETER},
        {"no scales", "Ultimate", 2, two, nullptr, KX_SF_ERR_INVALID_PARAMETER},
        {"a name taken", "Service", 2, two, scales, KX_SF_ERR_CLC_CREATE_FAILED},
        // The host refuses the second member: the half-made case goes.
        {"a load for a case", "Ultimate", 2, with_load, scales, SF_LBC_ERR_NOT_CASE},
    };
    for (const Case& c : cases) {
        // The counts are taken anew for each row, so an object or block left behind is reported
        // against the row that left it and not against those after it.
        const std::size_t live = host::objects::live_objects().size();
        const std::size_t blocks = ctl::live_blocks();
        tag clc = 77;
        EXPECT_EQ(KX_SF_create_combined_load_case(c.name, c.count, c.cases, c.scales, &clc), c.code) << c.what;
        EXPECT_EQ(clc, NULL_TAG) << c.what;
        EXPECT_EQ(combined_cases(), (ClcTags{existing})) << c.what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << c.what;
        EXPECT_EQ(ctl::live_blocks(), blocks) << c.what;
    }
    // The bad parameters are refused before the frame is armed.
    ctl::clear_journal();
    tag clc = 77;
    EXPECT_EQ(KX_SF_create_combined_load_case("", 2, two, scales, &clc), KX_SF_ERR_INVALID_PARAMETER);
    // No call of SFOM_exist_master in the journal shows that the refusal came before the host was
    // asked about the master.
    EXPECT_EQ(ctl::call_count("SFOM_exist_master"), 0);
    // A null output is refused, not written through.
    EXPECT_EQ(KX_SF_create_combined_load_case("Ultimate", 2, two, scales, nullptr), KX_SF_ERR_INVALID_PARAMETER);
    EXPECT_EQ(combined_cases(), (ClcTags{existing}));

    // Asking what is no combined case.
    host::objects::destroy(pressure);
    // Four kinds of wrong tag: null, a live object of another kind, an object just destroyed and a
    // part. All get the same code, and the count and name are cleared although they held 5 and
    // address 8.
    for (tag t : {NULL_TAG, lc1, pressure, analysis_}) {
        int count = 5;
        char* name = reinterpret_cast<char*>(8);
        EXPECT_EQ(KX_SF_ask_combined_load_case(t, &name, &count, nullptr, nullptr), KX_SF_ERR_INVALID_TAG) << t;
        EXPECT_EQ(count, 0) << t;
        EXPECT_EQ(name, nullptr) << t;
    }
    // A load case's own refusals come from the host.
    tag made = 77;
    EXPECT_EQ(KX_SF_create_load_case("LC1", &made), SF_LBC_ERR_BAD_NAME);
    EXPECT_EQ(made, NULL_TAG);
    // The longest accepted name has 132 characters: 133 are refused, with the same code as a
    // duplicate name, and 132 pass.
    EXPECT_EQ(KX_SF_create_load_case(std::string(133, 'c').c_str(), &made), SF_LBC_ERR_BAD_NAME);
    EXPECT_EQ(KX_SF_create_load_case(std::string(132, 'c').c_str(), &made), 0);
    EXPECT_EQ(KX_SF_create_load_case("LC4", nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(LoadCaseApi, WithoutAnAnalysisMasterNothingIsAnsweredOrWritten) {
    master_with_block();
    tag found = 77;
    int count = 5;
    tag* list = reinterpret_cast<tag*>(8);
    char name[KX_SF_LBC_NAME_BUFSIZE] = "kept";
    EXPECT_EQ(KX_SF_create_load_case("LC1", &found), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_locate_named_lbc_case("LC1", &found), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_locate_all_lbc_cases(NULL_TAG, &count, &list), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_ask_lbc_name(found, name), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_ask_combined_load_cases(NULL_TAG, &count, &list), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    // Unlike the refusals in the other tests, these five calls leave their outputs alone: the tag
    // is still 77, the count 5, the list address 8 and the name "kept".
    EXPECT_EQ(found, 77u);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(list, reinterpret_cast<tag*>(8));
    EXPECT_STREQ(name, "kept");
    // Creation clears its output first, and is refused before the
    // interface is open.
    EXPECT_EQ(KX_SF_create_combined_load_case("Service", 1, &found, nullptr, &found), KX_SF_ERR_INVALID_PARAMETER);
    found = 77;
    const double scale = 1.5;
    EXPECT_EQ(KX_SF_create_combined_load_case("Service", 1, &found, &scale, &found), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(found, NULL_TAG);
    ASSERT_EQ(KX_terminate(), 0);
    found = 77;
    // The arguments are valid this time, so the status comes from the closed interface. The output
    // is cleared even so.
    EXPECT_EQ(KX_SF_create_combined_load_case("Service", 1, &found, &scale, &found), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(found, NULL_TAG);
}

TEST_F(LoadCaseApi, UndoTakesCasesBack) {
    analysis_part();
    const tag lc1 = make_case("LC1");
    tag pressure = member();
    KX_UNDO_mark_id_t mark = 0;
    // LC1 and pressure are older than the mark and survive the undo. LC2, both memberships and the
    // combined case are younger and go, so LC1 is left as an empty case.
    ASSERT_EQ(KX_UNDO_set_mark(1, "cases", &mark), 0);
    const tag lc2 = make_case("LC2");
    ASSERT_EQ(KX_SF_add_to_lbc_case(1, &pressure, lc1), 0);
    ASSERT_EQ(KX_SF_copy_lbc_to_case(lc2, 1, &pressure), 0);
    const tag clc = make_combined("Service", {lc1, lc2}, {1.5, -1.0});
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(all_cases(), (ClcTags{lc1}));
    EXPECT_EQ(members(lc1), ClcTags{});
    EXPECT_EQ(combined_cases(), ClcTags{});
    int count = 0;
    EXPECT_EQ(KX_SF_ask_combined_load_case(clc, nullptr, &count, nullptr, nullptr), KX_SF_ERR_INVALID_TAG);
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_named_lbc_case("LC2", &found), KX_SF_ERR_NO_LOAD_CASE);
    EXPECT_EQ(KX_SF_ask_lbc_case(pressure, &found), KX_SF_ERR_NO_LOAD_CASE);
}

// On the Tessaly part of the block: a pressure on the top face and a fixed
// bottom face in LC1, gravity in LC2, made by the load functions; a load
// that dies leaves its cases.
TEST_F(LoadCaseApi, LoadsAndConditionsMadeInACaseAreItsMembersUntilTheyGo) {
    master_with_block();
    tag tess = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("tp", &tess), 0);
    tag top = NULL_TAG, bottom = NULL_TAG;
    for (int b : host::kernel::bodies()) {
        const tag body = host::kernel::object_of(b);
        const host::objects::Object* o = host::objects::find(body);
        // The kernel lists bodies regardless of their part, so only those whose live object
        // belongs to the Tessaly part are searched. The block in the master has the same shape and
        // would match as well.
        if (!o || !o->alive || o->part != tess) continue;
        for (int f : host::kernel::faces_of(b)) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            // Entries 2 and 5 of the box are the lowest and highest z. Both are 20 for the top
            // face and both 0 for the bottom one, while a side face runs from 0 to 20 and matches
            // neither.
            if (box[2] == 20 && box[5] == 20) top = host::kernel::object_of(f);
            if (box[2] == 0 && box[5] == 0) bottom = host::kernel::object_of(f);
        }
    }
    ASSERT_NE(top, NULL_TAG);
    ASSERT_NE(bottom, NULL_TAG);
    const tag lc1 = make_case("LC1"), lc2 = make_case("LC2");
    tag two_mpa = NULL_TAG, pressure = NULL_TAG, fixed = NULL_TAG, gravity = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_double(tess, 0, 2.0, &two_mpa), 0);
    ASSERT_EQ(KX_SF_create_load(3, 1, &top, &two_mpa, lc1, NULL_TAG, 0, &pressure), 0);
    ASSERT_EQ(KX_SF_create_bc(4, 1, &bottom, nullptr, lc1, NULL_TAG, 0, &fixed), 0);
    ASSERT_EQ(KX_SF_create_load(4, 0, nullptr, nullptr, lc2, NULL_TAG, 3, &gravity), 0);
    EXPECT_EQ(members(lc1), (ClcTags{pressure, fixed}));
    EXPECT_EQ(members(lc2), (ClcTags{gravity}));
    // The gravity load joins LC1 too; its case stays the first made.
    ASSERT_EQ(KX_SF_copy_lbc_to_case(lc1, 1, &gravity), 0);
    tag found = NULL_TAG;
    // Gravity was in LC2 before it joined LC1, yet the answer is LC1: what counts is which case
    // was made first, not which one the load entered first.
    EXPECT_EQ(KX_SF_ask_lbc_case(gravity, &found), 0);
    EXPECT_EQ(found, lc1);
    const tag clc = make_combined("Service", {lc1, lc2}, {1.5, -1.0});
    ASSERT_NE(clc, NULL_TAG);

    // (The host deletes them: the object functions delete no loads.)
    host::objects::destroy(pressure);
    EXPECT_EQ(members(lc1), (ClcTags{fixed, gravity}));
    // Gravity is a member of both cases, and destroying it once takes it out of both lists. LC2 is
    // left empty but stays in the combined case, so the count at the end is still 2.
    host::objects::destroy(gravity);
    EXPECT_EQ(members(lc1), (ClcTags{fixed}));
    EXPECT_EQ(members(lc2), ClcTags{});
    EXPECT_EQ(KX_SF_ask_lbc_case(fixed, &found), 0);
    EXPECT_EQ(found, lc1);
    // The combined case keeps its cases, empty or not.
    int count = 0;
    EXPECT_EQ(KX_SF_ask_combined_load_case(clc, nullptr, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 2);
}

}  // namespace
