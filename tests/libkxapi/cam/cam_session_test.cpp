// The CAM session of the work part: start, re-initialisation, existence,
// the values it hands out, and its preferences as one record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"

namespace {

using namespace camtest;

// Used to check that a call, whether it succeeds or fails, leaves the number of undo marks as it
// found it.
std::size_t marks() { return host::undo::marks().size(); }

// Serves as a fingerprint of the session's OPT table: tests compare the list from before a failing
// call with the one after it. The names are copied before the list is freed, so the result stays
// valid.
std::vector<std::string> opt_types() {
    int n = 0;
    char** names = nullptr;
    EXPECT_EQ(KX_CAM_opt_ask_types(&n, &names), 0);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(names[i]);
    KX_free_string_array(n, names);
    return out;
}

using Session = CamTest;

TEST_F(Session, InitMakesTheSessionWithItsSetupAndLeavesNoMark) {
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    // Neither 0 nor 1, so the check below fails if the query leaves the output unwritten.
    logical initialized = 7;
    EXPECT_EQ(KX_CAM_is_session_initialized(&initialized), 0);
    EXPECT_EQ(initialized, 0);
    // Taken before the first start and compared again after the refused second one, so it covers
    // both the path that keeps the edit and the path that drops it.
    const std::size_t before = marks();
    EXPECT_EQ(KX_CAM_init_session(), 0);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(KX_CAM_is_session_initialized(&initialized), 0);
    EXPECT_EQ(initialized, 1);
    const tag setup = SETUP_ask_current_setup();
    ASSERT_NE(setup, NULL_TAG);
    EXPECT_EQ(host::objects::require(setup).name.str(), "SETUP");
    // The mark was the function's own, visible and named by it.
    ctl::clear_journal();
    // The journal shows that the mark is set before the host refuses the second session, so the
    // refusal also has to remove that mark. The setup keeps its tag, which shows that the existing
    // session was not replaced.
    EXPECT_EQ(KX_CAM_init_session(), 1340002) << "a part has one session";
    ASSERT_GE(ctl::call_count("UNDO_JQ_set_mark"), 1);
    EXPECT_STREQ(ctl::calls("UNDO_JQ_set_mark")[0].text, "KX_CAM_init_session");
    EXPECT_EQ(ctl::calls("UNDO_JQ_set_mark")[0].arg[0], 1);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(SETUP_ask_current_setup(), setup);
}

TEST_F(Session, ReinitRunsItsTwoStepsWithTheTextUnchanged) {
    ASSERT_NO_FATAL_FAILURE(session());
    write_file("shop.opt", "TYPE turning\n  TEMPLATE OPR_c ROUGH_TURN\n  END\nEND\n");
    ctl::clear_journal();
    // The name is given without its extension and reaches the second host step exactly so; the
    // type list below shows that shop.opt in the scratch directory was loaded from it.
    EXPECT_EQ(KX_CAM_reinit_session("./shop"), 0);
    EXPECT_TRUE(ctl::called_before("CAM_session_reinit", "CAM_session_reinit_with"));
    ASSERT_EQ(ctl::call_count("CAM_session_reinit_with"), 1);
    EXPECT_STREQ(ctl::calls("CAM_session_reinit_with")[0].text, "./shop");
    EXPECT_EQ(opt_types(), std::vector<std::string>{"turning"});
}

TEST_F(Session, AFailedReinitLeavesTheSessionAsItWas) {
    ASSERT_NO_FATAL_FAILURE(session());
    const std::vector<std::string> types = opt_types();
    const std::size_t before = marks();
    // The types are compared as well as the status, because re-initialisation runs in two host
    // steps and a failure must not leave the table emptied or half replaced.
    EXPECT_NE(KX_CAM_reinit_session("./no_such_set"), 0);
    EXPECT_EQ(opt_types(), types);
    EXPECT_EQ(marks(), before);
    // One character over the host's limit, so this is refused for its length, with a code of its
    // own to check.
    EXPECT_EQ(KX_CAM_reinit_session(std::string(CAM_TEMPLATE_SET_MAX + 1, 'x').c_str()), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(opt_types(), types);
}

TEST_F(Session, TheSessionsValuesAreHandedOutAsItHoldsThem) {
    ASSERT_NO_FATAL_FAILURE(session());
    CAM_session_t s = CAM_session_ask_current();
    struct Row {
        int (*ask)(KX_CAM_handle_t*);
        const char* class_name;
    } rows[] = {
        {KX_CAM_ask_cutter_db_object, "LIBRARY_TOOL"},
        {KX_CAM_ask_mach_tool_db_object, "LIBRARY_MACHINE"},
        {KX_CAM_ask_tool_matl_db_object, "LIBRARY_TOOL_MATERIAL"},
        {KX_CAM_ask_blank_matl_db_object, "LIBRARY_PART_MATERIAL"},
        {KX_CAM_ask_f_s_db_object, "LIBRARY_FEEDS_SPEEDS"},
    };
    std::vector<KX_CAM_handle_t> seen;
    for (const Row& r : rows) {
        KX_CAM_handle_t h = nullptr;
        EXPECT_EQ(r.ask(&h), 0) << r.class_name;
        EXPECT_EQ(static_cast<void*>(h), CAM_session_ask_library_object(s, r.class_name)) << r.class_name;
        EXPECT_NE(h, nullptr);
        // Each handle is compared with those of the rows before it, so two queries wired to the
        // same library object would be noticed even if the class names looked right.
        for (KX_CAM_handle_t other : seen) EXPECT_NE(h, other) << r.class_name;
        seen.push_back(h);
    }
    KX_CAM_handle_t opt = nullptr;
    EXPECT_EQ(KX_CAM_ask_opt_template_object(&opt), 0);
    EXPECT_EQ(static_cast<void*>(opt), CAM_session_ask_opt(s));
    char* name = nullptr;
    EXPECT_EQ(KX_CAM_ask_post_template_name(&name), 0);
    // This compares pointers, not characters: the caller receives the session's own storage, not a
    // copy, and so must not free it. The same holds for the two names below.
    EXPECT_EQ(name, CAM_session_ask_post_template(s)) << "the session's own text";
    EXPECT_EQ(KX_CAM_ask_doc_template_name(&name), 0);
    EXPECT_EQ(name, CAM_session_ask_doc_template(s));
    EXPECT_EQ(KX_CAM_ask_config_file(&name), 0);
    EXPECT_EQ(name, CAM_session_ask_config_file(s));
}

TEST_F(Session, WithoutAnOptObjectTheCurrentOneIsNull) {
    ASSERT_NO_FATAL_FAILURE(session());
    host::objects::destroy(OM_ask_object_tag(CAM_session_ask_opt(CAM_session_ask_current())));
    // The variable's own address is a handy non-null value; the query has to overwrite it with
    // null. A missing OPT object is status 0 here, whereas the listing functions raise an error
    // for it.
    KX_CAM_handle_t opt = reinterpret_cast<KX_CAM_handle_t>(&opt);
    EXPECT_EQ(KX_CAM_ask_opt_template_object(&opt), 0);
    EXPECT_EQ(opt, nullptr);
}

// ---- Preferences ------------------------------------------------------------

// A field of the record that is one host preference of its own.
struct Field {
    const char* host;
    // Exactly one of this and the next member is set in a row; the other is null. The helpers
    // below test this one to decide which to follow.
    int KX_CAM_preferences::*number;
    logical KX_CAM_preferences::*truth;
    int (*ask)();
    void (*set)(int);
    // For such a field the ask fills the record, but the set does not write it back, so the host
    // keeps its value whatever the record says.
    bool read_only;
};

// The second argument is both turned into text and pasted into the accessor names:
// NUMBER(clsf_type, CLSF_type) gives the name "CLSF_type" with CP_ask_CLSF_type and
// CP_set_CLSF_type. The two read-only rows are written out because the macros fix the last member
// to false.
#define NUMBER(field, host) \
    Field { #host, &KX_CAM_preferences::field, nullptr, CP_ask_##host, CP_set_##host, false }
#define TRUTH(field, host) \
    Field { #host, nullptr, &KX_CAM_preferences::field, CP_ask_##host, CP_set_##host, false }

// The row's position feeds the test values below, so inserting a row shifts the values of those
// after it. The listing flags, the reference system and the template set are absent because they
// do not fit a single int getter and setter; they have tests of their own.
const Field kFields[] = {
    NUMBER(blank_geom_color, blank_geom_color),
    NUMBER(blank_geom_type, blank_geom_type),
    NUMBER(check_geom_color, check_geom_color),
    NUMBER(check_geom_type, check_geom_type),
    NUMBER(clearance_geom_color, clearance_geom_color),
    NUMBER(clsf_decimal_place, clsf_decimal_place),
    TRUTH(clsf_replay_advanced, if_clsf_replay_advanced),
    TRUTH(clsf_replay_refresh, if_clsf_replay_refresh),
    TRUTH(clsf_replay_vericut, if_clsf_replay_vericut),
    NUMBER(clsf_type, CLSF_type),
    TRUTH(collect_instances, if_collect_instances),
    TRUTH(create_tool_lib_entry, if_create_tool_lib_entry),
    NUMBER(cut_area_geom_color, cutArea_geom_color),
    NUMBER(cut_area_geom_type, cutArea_geom_type),
    Field{"if_delete_param_set", nullptr, &KX_CAM_preferences::delete_param_set, CP_ask_if_delete_param_set,
          CP_set_if_delete_param_set, true},
    NUMBER(drive_geom_color, drive_geom_color),
    TRUTH(generate_instance, if_generate_instance),
    NUMBER(info_csys, info_csys),
    Field{"McsLinkToRcs", &KX_CAM_preferences::mcs_link_to_rcs, nullptr, CP_ask_McsLinkToRcs, CP_set_McsLinkToRcs,
          true},
    NUMBER(mcs_stat, McsStat),
    TRUTH(parent_display, parent_display),
    NUMBER(part_geom_color, part_geom_color),
    NUMBER(part_geom_type, part_geom_type),
    TRUTH(pause_after_path, if_pause_aft_path),
    NUMBER(rcs_display_stat, RcsDispStat),
    NUMBER(rcs_map_stat, RcsMapStat),
    NUMBER(rcs_stat, RcsStat),
    TRUTH(refresh_before_path, if_refresh_bef_path),
    TRUTH(show_edited_status, if_show_edited_status),
    TRUTH(show_standard_type, if_show_standard_type),
    TRUTH(show_template_type, if_show_template_type),
    TRUTH(show_tool_name, if_show_tool_name),
    TRUTH(template_tool, template_tool),
    TRUTH(transform_toolpath, if_transform_toolpath),
    NUMBER(trim_geom_color, trim_geom_color),
    NUMBER(uncut_geom_color, uncut_geom_color),
    TRUTH(unlink_instance, if_unlink_instance),
    TRUTH(use_customized_interface, use_customized_interface),
    NUMBER(visible_scrollable_items, visible_scrollable_items),
};

#undef NUMBER
#undef TRUTH

// Two values the host takes for the field, a different one for each row
// (the logicals, of which there are two, by their position).
int first_value(std::size_t i) {
    const std::string h = kFields[i].host;
    // This has to come before the name checks: "if_show_standard_type" and "if_show_template_type"
    // are logicals whose names contain "_type", and at rows 29 and 30 they would otherwise get 1
    // and 2 instead of 0.
    if (kFields[i].truth) return 0;
    // With 39 rows the colours here run from 10 at row 0 to 45 at row 35, and those in
    // second_value from 120 to 155, so the two sets never meet. A much longer table could push
    // them together or out of the host's range.
    if (h.find("color") != std::string::npos) return static_cast<int>(10 + i);
    if (h.find("_type") != std::string::npos && h != "CLSF_type") return static_cast<int>(i % 4);
    if (h == "clsf_decimal_place") return 3;
    if (h == "visible_scrollable_items") return 1;
    return static_cast<int>(1000 + i);
}
int second_value(std::size_t i) {
    const std::string h = kFields[i].host;
    if (kFields[i].truth) return 1;
    if (h.find("color") != std::string::npos) return static_cast<int>(120 + i);
    // One step on from first_value, wrapping at 4: row 3 goes from 3 to 0, so the two values of a
    // row always differ. CLSF_type is excluded and gets the wide values at the end, 1009 and
    // -2009.
    if (h.find("_type") != std::string::npos && h != "CLSF_type") return static_cast<int>((i + 1) % 4);
    if (h == "clsf_decimal_place") return 9;
    if (h == "visible_scrollable_items") return 100;
    // The index is cast before the subtraction because an unsigned operand would make the whole
    // expression unsigned. Negative values here also check that the sign survives the way through
    // the record.
    return static_cast<int>(-2000 - static_cast<int>(i));
}

int field_value(const KX_CAM_preferences& p, const Field& f) { return f.number ? p.*f.number : p.*f.truth; }
// Changes the record only; the host sees the value when the whole record is set.
void set_field(KX_CAM_preferences& p, const Field& f, int v) {
    if (f.number) p.*f.number = v;
    else p.*f.truth = static_cast<logical>(v);
}

using Preferences = CamTest;

TEST_F(Preferences, EachFieldIsItsOwnHostPreferenceBothWays) {
    ASSERT_NO_FATAL_FAILURE(session());
    const std::size_t n = std::size(kFields);
    for (std::size_t i = 0; i < n; ++i) {
        const Field& f = kFields[i];
        SCOPED_TRACE(f.host);
        // Every preference is put back in each round, because a read-only one still holds its
        // second value from its own round. Then row i alone differs, so a field read from the
        // wrong preference shows up in one row or the other, even among logicals with just two
        // values.
        for (std::size_t j = 0; j < n; ++j) kFields[j].set(first_value(j));
        f.set(second_value(i));
        KX_CAM_preferences p{};
        ASSERT_EQ(KX_CAM_ask_cam_preferences(&p), 0);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_EQ(field_value(p, kFields[j]), j == i ? second_value(j) : first_value(j)) << kFields[j].host;
        // Written back: the field alone changes its host preference, unless
        // it is read only.
        set_field(p, f, first_value(i));
        ASSERT_EQ(KX_CAM_set_cam_preferences(&p), 0);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_EQ(kFields[j].ask(), j == i && f.read_only ? second_value(j) : first_value(j)) << kFields[j].host;
    }
}

TEST_F(Preferences, TheListingModeAndTheReferenceSystemGoTogether) {
    ASSERT_NO_FATAL_FAILURE(session());
    const double origin[3] = {1.5, -2.5, 30}, matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    CP_set_Rcs(origin, matrix);
    const unsigned char yes = 1, no = 0;
    CP_set_toolpath_listing_mode(&yes, &no);
    KX_CAM_preferences p{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&p), 0);
    EXPECT_EQ(p.macro_only, 1);
    EXPECT_EQ(p.toolpath_only, 0);
    EXPECT_EQ(std::memcmp(p.rcs_origin, origin, sizeof origin), 0);
    EXPECT_EQ(std::memcmp(p.rcs_matrix, matrix, sizeof matrix), 0);
    EXPECT_EQ(ctl::call_count("CP_ask_Rcs"), 1) << "one call for both";
    p.macro_only = 0;
    p.toolpath_only = 1;
    // One element of the origin and one of the matrix change; the check of m[1] at the end shows
    // that an untouched element is carried along, as both arrays are written in a single host
    // call.
    p.rcs_origin[2] = -7;
    p.rcs_matrix[8] = -1;
    // Without this, the call that set up the flags above would be counted too, and the check for
    // one combined write would fail.
    ctl::clear_journal();
    ASSERT_EQ(KX_CAM_set_cam_preferences(&p), 0);
    EXPECT_EQ(ctl::call_count("CP_set_toolpath_listing_mode"), 1);
    EXPECT_EQ(CP_ask_macro_only(), 0);
    EXPECT_EQ(CP_ask_toolpath_only(), 1);
    double o[3], m[9];
    CP_ask_Rcs(o, m);
    EXPECT_EQ(o[2], -7);
    EXPECT_EQ(m[8], -1);
    EXPECT_EQ(m[1], 1);
}

TEST_F(Preferences, TheTemplateSetIsCutTo256Characters) {
    ASSERT_NO_FATAL_FAILURE(session());
    struct Row {
        std::size_t length;
        std::size_t read;
    } rows[] = {{0, 0}, {1, 1}, {256, 256}, {257, 256}, {300, 256}, {CAM_TEMPLATE_SET_MAX, 256}};
    for (const Row& r : rows) {
        std::string name;
        // The letters cycle, so a text cut at the wrong place or shifted would not equal the
        // expected prefix. Of the lengths, 256 is the last that comes back whole and 257 the first
        // that loses a character.
        for (std::size_t i = 0; i < r.length; ++i) name += static_cast<char>('a' + i % 26);
        CP_set_template_set_used(name.c_str());
        KX_CAM_preferences p;
        // Fills the record with letters first, so a missing terminator would show as trailing z's
        // in the text read back.
        std::memset(&p, 'z', sizeof p);
        ASSERT_EQ(KX_CAM_ask_cam_preferences(&p), 0);
        EXPECT_EQ(std::string(p.template_set), name.substr(0, r.read)) << r.length;
    }
    // A record whose text fills the field without a terminator is written
    // cut to the field.
    KX_CAM_preferences p{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&p), 0);
    // No byte of the field is zero now, so the set must limit its read by the field's size and not
    // search for an end; 256 characters reach the host.
    std::memset(p.template_set, 'q', sizeof p.template_set);
    ASSERT_EQ(KX_CAM_set_cam_preferences(&p), 0);
    char text[CAM_TEMPLATE_SET_MAX + 1];
    EXPECT_EQ(CP_ask_template_set_used(text, sizeof text), 1);
    EXPECT_EQ(std::string(text), std::string(256, 'q'));
}

TEST_F(Preferences, AskThenSetChangesNothingAndWritesInItsOrder) {
    ASSERT_NO_FATAL_FAILURE(session());
    KX_CAM_preferences before{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&before), 0);
    ctl::clear_journal();
    ASSERT_EQ(KX_CAM_set_cam_preferences(&before), 0);
    std::vector<std::string> writes;
    // A search from position 0 that must match at 0 is a prefix test, so reads and mark calls in
    // the journal are left out.
    for (const std::string& name : ctl::call_names())
        if (name.rfind("CP_set_", 0) == 0) writes.push_back(name);
    // This pins the exact sequence, so a new preference needs an entry at the place where it is
    // written. The read-only pair, if_delete_param_set and McsLinkToRcs, must not appear, and the
    // listing mode and reference system appear once each although they carry two fields.
    const std::vector<std::string> expected = {
        "CP_set_blank_geom_color",
        "CP_set_blank_geom_type",
        "CP_set_check_geom_color",
        "CP_set_check_geom_type",
        "CP_set_clearance_geom_color",
        "CP_set_clsf_decimal_place",
        "CP_set_if_clsf_replay_advanced",
        "CP_set_if_clsf_replay_refresh",
        "CP_set_if_clsf_replay_vericut",
        "CP_set_CLSF_type",
        "CP_set_if_collect_instances",
        "CP_set_if_create_tool_lib_entry",
        "CP_set_cutArea_geom_color",
        "CP_set_cutArea_geom_type",
        "CP_set_drive_geom_color",
        "CP_set_if_generate_instance",
        "CP_set_if_pause_aft_path",
        "CP_set_info_csys",
        "CP_set_toolpath_listing_mode",
        "CP_set_McsStat",
        "CP_set_parent_display",
        "CP_set_part_geom_color",
        "CP_set_part_geom_type",
        "CP_set_RcsDispStat",
        "CP_set_RcsMapStat",
        "CP_set_Rcs",
        "CP_set_RcsStat",
        "CP_set_if_refresh_bef_path",
        "CP_set_if_show_edited_status",
        "CP_set_if_show_standard_type",
        "CP_set_if_show_template_type",
        "CP_set_if_show_tool_name",
        "CP_set_template_set_used",
        "CP_set_template_tool",
        "CP_set_if_transform_toolpath",
        "CP_set_trim_geom_color",
        "CP_set_uncut_geom_color",
        "CP_set_use_customized_interface",
        "CP_set_if_unlink_instance",
        "CP_set_visible_scrollable_items",
    };
    EXPECT_EQ(writes, expected);
    KX_CAM_preferences after{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&after), 0);
    // The records are compared byte by byte, which also covers fields not in the table above. Both
    // start from {}, so characters beyond the end of the template set's text are zero in each
    // unless the ask writes them.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(Preferences, AValueTheHostRefusesTakesBackTheFieldsWrittenBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(session());
    KX_CAM_preferences before{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&before), 0);
    KX_CAM_preferences p = before;
    // Moves to the next colour and wraps within 1 to 216: 5 becomes 6 and 216 becomes 1. The value
    // is therefore acceptable and differs from the current one, so an edit that was not taken back
    // would be seen.
    p.blank_geom_color = before.blank_geom_color % 216 + 1;  // written first
    // The trim colour is the 36th write in the order checked above, so the refusal comes late,
    // after the blank colour has already been changed in the host.
    p.trim_geom_color = 999;                                 // no colour
    const std::size_t marks_before = marks();
    EXPECT_EQ(KX_CAM_set_cam_preferences(&p), HOST_ERR_BAD_ARGUMENT);
    KX_CAM_preferences after{};
    ASSERT_EQ(KX_CAM_ask_cam_preferences(&after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(marks(), marks_before);
}

}  // namespace

namespace {

using Marks = camtest::CamTest;

// A mark the undo service refuses is the status, and the edit is not made.
TEST_F(Marks, ARefusedMarkIsTheStatusAndNothingIsMade) {
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    // The scripted status stays in force until it is cleared, which lets one script cover the
    // three calls further down.
    ctl::return_status("UNDO_JQ_set_mark", 990017);
    EXPECT_EQ(KX_CAM_init_session(), 990017);
    EXPECT_EQ(CAM_session_ask_current(), nullptr);
    ctl::clear_script("UNDO_JQ_set_mark");
    // This would answer 1340002 if the refused attempt had left a session in the part.
    ASSERT_EQ(KX_CAM_init_session(), 0);
    write_file("more.opt", "TYPE extra\n  TEMPLATE OPR_c X\n  END\nEND\n");
    const std::vector<std::string> types = opt_types();
    ctl::return_status("UNDO_JQ_set_mark", 990017);
    // The text is well formed and more.opt exists, so nothing but the refused mark can stop these
    // calls; had one gone ahead, "other" or "extra" would appear in the type list.
    EXPECT_EQ(KX_CAM_reinit_opt("TYPE other\nEND\n"), 990017);
    EXPECT_EQ(KX_CAM_opt_add_type("more.opt"), 990017);
    EXPECT_EQ(KX_CAM_reinit_session("cam_general"), 990017);
    ctl::clear_script("UNDO_JQ_set_mark");
    EXPECT_EQ(opt_types(), types);
}

}  // namespace
