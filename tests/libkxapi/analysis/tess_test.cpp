// Tessaly parts through the interface: made from the master with its block
// linked, updated after the master changes, marked and unmarked, found,
// asked of the root part, switched between, saved and opened again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/apps/modeling/loom/loom.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "kx_modl_geomq.h"
#include "kx_modl_parms.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace tess_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace ctl = host::control;

// Fixture for the Tessaly part tests. It adds helpers that read the outcome from the host (bodies,
// volumes, language, loaded files), so a test can compare what an interface call returned with
// what it left behind. The interface calls act on the current root or work part, so the tests
// steer them by changing the display part first, and the order of those changes matters.
class TessalyParts : public sftest::SfTest {
protected:
    // The bodies of the part, in the kernel's order.
    static std::vector<tag> bodies_of(tag part) {
        // The kernel's list covers every loaded part, so each body is traced to its object and
        // kept only if that object is found, alive and owned by the given part. Without the part
        // check the master's block would be counted with its linked copy.
        std::vector<tag> out;
        for (int b : host::kernel::bodies()) {
            const ho::Object* o = ho::find(host::kernel::object_of(b));
            if (o && o->alive && o->part == part) out.push_back(host::kernel::object_of(b));
        }
        return out;
    }
    // The body's volume in cubic centimetres, to a thousandth.
    static double volume_cm3(tag body) {
        // Only the first accuracy value is set; the rest stay zero. Rounding to a thousandth lets
        // the tests compare volumes with plain equality: 100 x 50 x 20 mm is 100000 cubic mm, so
        // the answer is exactly 100.0 even if the kernel's result is off by a tiny fraction.
        double accuracy[11] = {0.99}, props[KX_MASS_PROPS] = {}, statistics[KX_MASS_STATISTICS] = {};
        EXPECT_EQ(KX_MODL_ask_mass_props_3d(&body, 1, 1, 3, 7.85e-6, 1, accuracy, props, statistics), 0);
        return std::round(props[KX_MASS_VOLUME] * 1000) / 1000;
    }
    // The volume of the part's only body.
    static double part_volume(tag part) {
        // The count check does not stop the test, so an empty part must still answer something: 0,
        // which matches none of the expected volumes. With more than one body the check fails and
        // the first body is measured.
        const std::vector<tag> bodies = bodies_of(part);
        EXPECT_EQ(bodies.size(), 1u);
        return bodies.empty() ? 0 : volume_cm3(bodies[0]);
    }
    // The buffer starts zeroed, so if the host writes nothing the answer is an empty string and
    // not stray memory.
    static std::string default_language() {
        char name[SFOM_LANG_NAME_BUFSIZE] = {};
        SFOM_LANG_ask_lang_default(name);
        return name;
    }
    // A part without master state answers a text that is no language name, so a comparison fails
    // with a readable message and not on a null pointer.
    static std::string language_of(tag part) {
        const ha::MasterState* m = ha::master_state(part);
        return m ? m->language : "(no master)";
    }
    static tag part_named(const char* file) { return KX_PART_ask_part_tag(file); }
    static bool loaded(const char* file) { return PART_ask_part_of_filename(file) != 0; }
    // Saves the part (the display and work part for the while).
    static void save(tag part) {
        // KX_PART_save takes no part, so the part to save is displayed first and the earlier
        // display part is put back afterwards. The ASSERT macros return from this helper only; the
        // calling test goes on after a failure here.
        const tag display = KX_PART_ask_display_part();
        ASSERT_EQ(KX_PART_set_display_part(part), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        // Nothing is put back when no part was displayed before or when the saved part was already
        // the displayed one.
        if (display != NULL_TAG && display != part) ASSERT_EQ(KX_PART_set_display_part(display), 0);
    }
    // Two Tessaly parts of the master, t1.prt and t2.prt, saved with the
    // master; the first is the display and work part, the second not
    // loaded.
    void two_saved_tessalys() {
        master_with_block();
        ASSERT_EQ(KX_SF_create_tessaly("t1", &t1_), 0);
        save(t1_);
        // The master must be the root part again before the second create: while a Tessaly part is
        // the root, the create answers 0 without making anything, and t2 would stay null.
        ASSERT_EQ(KX_PART_set_display_part(master_), 0);
        tag t2 = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tessaly("t2", &t2), 0);
        save(t2);
        // Saving the master leaves t2 displayed again, so t2 is closed next and t1 displayed last.
        // The tests rely on this end state: master and t1 loaded, t2 only on disk.
        save(master_);
        ASSERT_EQ(KX_PART_close(t2, 0, 0), 0);
        ASSERT_EQ(KX_PART_set_display_part(t1_), 0);
    }

    // Set by two_saved_tessalys and null in the other tests. Once a switch has unloaded t1.prt
    // this tag no longer stands for a loaded part, so a test that opens the file again looks it up
    // by name.
    tag t1_ = NULL_TAG;
};

TEST_F(TessalyParts, CreateMakesTheWorkPartHoldingTheLinkedBlockInTheDefaultLanguage) {
    master_with_block();
    EXPECT_EQ(KX_SF__is_work_part_tessaly(), KX_SF_ERR_TESSALY_NOT_INITIALIZED) << "the master";
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("analysis", &t), 0);
    ASSERT_NE(t, NULL_TAG);
    EXPECT_NE(t, master_);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), t);
    EXPECT_EQ(part_named("analysis.prt"), t);
    EXPECT_EQ(AP_ask_type(t), AP_TYPE_TESSALY);
    EXPECT_EQ(KX_SF_is_tessaly_part(), 0);
    EXPECT_EQ(KX_SF__is_work_part_tessaly(), 0);
    ASSERT_NE(ha::master_state(t), nullptr);
    EXPECT_EQ(ha::master_state(t)->master_file, "master.prt");
    EXPECT_EQ(language_of(t), default_language());
    // Without this check the comparison above would also pass if both languages were empty.
    EXPECT_FALSE(default_language().empty());

    const std::vector<tag> bodies = bodies_of(t);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(volume_cm3(bodies[0]), 100.0) << "100 x 50 x 20 mm";
    // The body in the new part must be a link and not a plain copy: its source has to be the
    // master's own block body, reported together with the part that holds it.
    unsigned int source = 0, source_part = 0;
    ASSERT_EQ(LOOM_ask_link_source(bodies[0], &source, &source_part), 0);
    EXPECT_EQ(source, block_);
    EXPECT_EQ(source_part, master_);

    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    EXPECT_EQ(KX_SF__is_work_part_tessaly(), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
}

TEST_F(TessalyParts, UpdateBringsTheLinkedBlockToTheLengthenedMaster) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("analysis", &t), 0);
    // With the session's update delayed the master's update leaves the
    // Tessaly part as it was; its own update does not wait.
    DUC_delay_session();
    lengthen_block("130");
    // 130 x 50 x 20 mm is 130 cubic cm. The master has changed while the linked body still
    // measures 100, which proves the delay worked and that the later 130 comes from
    // KX_SF_update_tessaly.
    EXPECT_EQ(volume_cm3(block_), 130.0);
    EXPECT_EQ(part_volume(t), 100.0);
    ASSERT_EQ(KX_SF_set_update_pending(1), 0);
    // The pending mark is set by hand here so that the check after the update shows the update
    // clearing it.
    EXPECT_TRUE(ha::master_state(t)->update_pending);
    EXPECT_EQ(KX_SF_update_tessaly(), 0);
    EXPECT_EQ(part_volume(t), 130.0);
    EXPECT_FALSE(ha::master_state(t)->update_pending);

    // In an ordinary part the host's status comes back.
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    EXPECT_EQ(KX_SF_update_tessaly(), SF_ERR_NO_MASTER);
    EXPECT_EQ(KX_SF_set_update_pending(1), SF_ERR_NO_MASTER);
}

TEST_F(TessalyParts, CreateWhileTheRootIsATessalyPartChangesNothing) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("analysis", &t), 0);
    // A language other than the default is put in, so that a create which wrongly went on to set
    // the default language would show.
    ha::edit_master_state(t).language = "NASTRAN/Normal Modes";
    const int parts = KX_PART_ask_num_parts();
    ctl::set_journal(true);
    ctl::clear_journal();
    // The output starts as a real tag, not null, so both a write of a new part and a reset to null
    // would be noticed.
    tag again = master_;
    EXPECT_EQ(KX_SF_create_tessaly("another", &again), 0);
    EXPECT_EQ(again, master_) << "the output is left as it was";
    EXPECT_EQ(KX_PART_ask_num_parts(), parts);
    EXPECT_EQ(language_of(t), "NASTRAN/Normal Modes");
    // The journal was emptied just before the call, so these zero counts show that the early
    // return comes before any host step that makes the part or loads and sets languages.
    EXPECT_EQ(ctl::call_count("SFMOD_create_tess_from_root"), 0);
    EXPECT_EQ(ctl::call_count("SFOM_LANG_set_cur_anl_lang"), 0);
    EXPECT_EQ(ctl::call_count("SFOM_LANG_load_languages"), 0);
}

TEST_F(TessalyParts, CreateRefusesNamesAsTheHostDoes) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("taken", &t), 0);
    // Back to the master, or each create below would answer 0 because the root is a Tessaly part,
    // and no name would be looked at.
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"", SF_ERR_TESS_BAD_NAME},
        {"dir/analysis", SF_ERR_TESS_BAD_NAME},
        {"taken", SF_ERR_TESS_NAME_TAKEN},
        {nullptr, HOST_ERR_NULL_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Each case starts from a null tag, so a refused name must leave the output null and the
        // master the work part. That also keeps the cases independent of each other.
        tag made = NULL_TAG;
        EXPECT_EQ(KX_SF_create_tessaly(c.name, &made), c.code) << (c.name ? c.name : "null");
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_ask_work_part(), master_);
    }
}

TEST_F(TessalyParts, SetAndUnsetMarkAPart) {
    analysis_part();
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &plain), 0);
    ASSERT_EQ(KX_SF_set_tessaly_part(plain), 0);
    EXPECT_EQ(AP_ask_type(plain), AP_TYPE_TESSALY) << "no master needed";
    EXPECT_EQ(KX_SF_set_tessaly_part(plain), 0) << "marked twice";
    EXPECT_EQ(KX_SF_unset_tessaly_part(plain), 0);
    EXPECT_EQ(AP_ask_type(plain), AP_TYPE_ORDINARY);

    // The unset's refusals, in their order.
    ASSERT_EQ(KX_SF_set_tessaly_part(analysis_), 0);
    // One load object is enough for the part to count as holding an analysis model, so unset
    // refuses it although it is marked.
    ho::create({ha::sf_class("SFEM_load_c"), HOST_TYPE_FEM_LOAD, 0, analysis_, ""});
    struct Case {
        const char* what;
        tag part;
        int code;
        int type_after;
    };
    // The type is not asked for the null case, so its last value is only a filler. The other rows
    // check that a refused unset leaves the type as it was.
    const Case cases[] = {
        {"null", NULL_TAG, KX_SF_ERR_INVALID_PART_TAG, 0},
        {"not marked", plain, KX_SF_ERR_NOT_TESSALY_PART, AP_TYPE_ORDINARY},
        {"analysis objects", analysis_, KX_SF_ERR_ANALYSIS_MODEL_EXISTS, AP_TYPE_TESSALY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KX_SF_unset_tessaly_part(c.part), c.code) << c.what;
        if (c.part != NULL_TAG) EXPECT_EQ(AP_ask_type(c.part), c.type_after) << c.what;
    }
}

TEST_F(TessalyParts, ANullOrWrongPartIsRefused) {
    analysis_part();
    EXPECT_EQ(KX_SF_set_tessaly_part(NULL_TAG), KX_SF_ERR_INVALID_PART);
    char module[ERROR_LAST_FILE_SIZE] = {}, text[ERROR_LAST_MESSAGE_SIZE] = {};
    int line = 0;
    EXPECT_EQ(ERROR_ask_last_error(module, &line, text), KX_SF_ERR_INVALID_PART);
    EXPECT_STREQ(module, "kx_sf_tess");
    // The recorded line is compared exactly, as are the check's arguments further down, so these
    // numbers must change together with the values the interface reports.
    EXPECT_EQ(line, 182);
    EXPECT_STREQ(text, "Invalid part tag.");

    // Under the checking level a tag of another class is refused by the
    // class check; without it, by the host.
    const tag load = ho::create({ha::sf_class("SFEM_load_c"), HOST_TYPE_FEM_LOAD, 0, analysis_, ""});
    EXPECT_EQ(KX_SF_set_tessaly_part(load), HOST_ERR_DEAD_TAG);
    ctl::set_checking_level(1);
    ctl::set_journal(true);
    ctl::clear_journal();
    EXPECT_EQ(KX_SF_set_tessaly_part(load), HOST_ERR_WRONG_CLASS);
    const auto checks = ctl::calls("OM_check_tag_class");
    // Exactly one class check is expected, and the call ends with its code, so the host's own
    // dead-tag answer from before is no longer reached.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].arg[2], 180);
    EXPECT_EQ(KX_SF_unset_tessaly_part(load), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(ctl::calls("OM_check_tag_class").back().arg[2], 240);
    EXPECT_EQ(KX_SF_set_tessaly_part(NULL_TAG), KX_SF_ERR_INVALID_PART) << "null passes the class check";
    EXPECT_EQ(KX_SF_unset_tessaly_part(NULL_TAG), KX_SF_ERR_INVALID_PART_TAG);
}

TEST_F(TessalyParts, IsTessalyPartAsksTheRootPartWithoutInitialization) {
    // Before KX_initialize: no check, and no part at all is no Tessaly part.
    EXPECT_EQ(KX_SF_is_tessaly_part(), KX_SF_ERR_NOT_TESSALY_PART);
    // The parts are made through the host directly, because the interface must stay uninitialised
    // to the end of this test.
    const unsigned int tess = host::parts::create("tess.prt");
    AP_set_type(tess, AP_TYPE_TESSALY);
    const unsigned int other = host::parts::create("other.prt");
    struct Case {
        const char* what;
        unsigned int root;
        unsigned int work;
        int code;
    };
    // The second and third rows swap root and work part, so an implementation that asked the work
    // part would fail both of them.
    const Case cases[] = {
        {"root Tessaly", tess, tess, 0},
        {"root Tessaly, work part another", tess, other, 0},
        {"root ordinary, work part Tessaly", other, tess, KX_SF_ERR_NOT_TESSALY_PART},
    };
    for (const Case& c : cases) {
        PART_set_displayed_part(c.root);
        CONTEXT_set_work_part(c.work);
        EXPECT_EQ(KX_SF_is_tessaly_part(), c.code) << c.what;
    }
    EXPECT_EQ(KX_is_initialized(), 0) << "still not initialised";
}

TEST_F(TessalyParts, TheOtherFunctionsNeedTheInterface) {
    tag part = NULL_TAG;
    int count = 0;
    tag* parts = nullptr;
    ctl::set_journal(true);
    ctl::clear_journal();
    // Set and unset get a null tag on purpose: the answer must be the not-initialised code and not
    // their invalid-part codes, which shows that the initialisation check comes first.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"create", [&] { return KX_SF_create_tessaly("t", &part); }},
        {"set", [] { return KX_SF_set_tessaly_part(NULL_TAG); }},
        {"unset", [] { return KX_SF_unset_tessaly_part(NULL_TAG); }},
        {"locate", [&] { return KX_SF_locate_tessalys(&count, &parts); }},
        {"update", [] { return KX_SF_update_tessaly(); }},
        {"pending", [] { return KX_SF_set_update_pending(1); }},
        {"switch", [] { return KX_SF_switch_tessalys("a.prt", "b.prt"); }},
    };
    for (const auto& [what, call] : calls) EXPECT_EQ(call(), KX_ERR_NOT_INITIALIZED) << what;
    // rfind with position 0 finds a match only at the start of the name, so this rejects any
    // journalled host call that begins with SF or AP_.
    for (const std::string& name : ctl::call_names())
        EXPECT_TRUE(name.rfind("SF", 0) != 0 && name.rfind("AP_", 0) != 0) << name;
}

TEST_F(TessalyParts, LocateFindsTheTessalyPartsOfTheRootPart) {
    master_with_block();
    tag t1 = NULL_TAG, t2 = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("t1", &t1), 0);
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    ASSERT_EQ(KX_SF_create_tessaly("t2", &t2), 0);
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    int count = 0;
    tag* parts = nullptr;
    ASSERT_EQ(KX_SF_locate_tessalys(&count, &parts), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(parts[0], t1);
    EXPECT_EQ(parts[1], t2);
    // The caller owns the array and frees it. When nothing is found the pointer comes back null,
    // so the second call below leaves nothing to free.
    KX_free(parts);
    ASSERT_EQ(KX_PART_set_display_part(t1), 0);
    ASSERT_EQ(KX_SF_locate_tessalys(&count, &parts), 0);
    EXPECT_EQ(count, 0) << "a Tessaly part is no master";
    EXPECT_EQ(parts, nullptr);
    EXPECT_EQ(KX_SF_locate_tessalys(nullptr, &parts), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(TessalyParts, SwitchOpensTheSecondAndUnloadsTheFirst) {
    two_saved_tessalys();
    EXPECT_FALSE(loaded("t2.prt"));
    ASSERT_EQ(KX_SF_switch_tessalys("t1.prt", "t2.prt"), 0);
    // The switch returns only a status, so the part it opened has to be found by its file name.
    const tag t2 = part_named("t2.prt");
    ASSERT_NE(t2, NULL_TAG);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), t2);
    EXPECT_FALSE(loaded("t1.prt"));
    EXPECT_TRUE(loaded("master.prt"));
    EXPECT_EQ(AP_ask_type(t2), AP_TYPE_TESSALY);
    EXPECT_EQ(part_volume(t2), 100.0) << "its link finds the master's block";

    // From a name that is not loaded the master is the root part.
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    ASSERT_EQ(KX_SF_switch_tessalys("gone.prt", "t1.prt"), 0);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), part_named("t1.prt"));
    EXPECT_TRUE(loaded("t2.prt")) << "nothing left";
}

TEST_F(TessalyParts, SwitchToAMissingFileKeepsTheFirstWithItsChanges) {
    two_saved_tessalys();
    // This gives t1 an unsaved change. If the switch closed t1 before finding that the target file
    // is missing, the change would be lost and the checks below would fail.
    ASSERT_EQ(KX_SF_set_update_pending(1), 0);
    ASSERT_TRUE(KX_PART_is_modified(t1_));
    EXPECT_EQ(KX_SF_switch_tessalys("t1.prt", "t9.prt"), KX_SF_ERR_NO_TESSALY_FILE);
    EXPECT_TRUE(loaded("t1.prt"));
    EXPECT_TRUE(KX_PART_is_modified(t1_));
    EXPECT_TRUE(ha::master_state(t1_)->update_pending);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), t1_);
    // A name without extension: the host's status.
    EXPECT_NE(KX_SF_switch_tessalys("t1.prt", "t2"), 0);
    EXPECT_TRUE(loaded("t1.prt"));
}

TEST_F(TessalyParts, SwitchToAnOrdinaryPartGoesBackToTheMaster) {
    two_saved_tessalys();
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &plain), 0);
    save(plain);
    ASSERT_EQ(KX_PART_close(plain, 0, 0), 0);
    ASSERT_EQ(KX_PART_set_display_part(t1_), 0);
    // The file exists and opens, so the refusal can come only after its type is read. By then the
    // display has moved, which is why the master and not t1 ends as the work part, unlike with a
    // missing file.
    EXPECT_EQ(KX_SF_switch_tessalys("t1.prt", "plain.prt"), KX_SF_ERR_NOT_TESSALY_PART);
    EXPECT_FALSE(loaded("plain.prt")) << "opened and unloaded again";
    EXPECT_EQ(KX_ASSEM_ask_work_part(), master_);
    EXPECT_TRUE(loaded("t1.prt")) << "the part left is only unloaded once the switch is made";
}

TEST_F(TessalyParts, SwitchRefusesALoadedNameWhoseLookupFails) {
    two_saved_tessalys();
    struct Case {
        const char* what;
        int status;
        unsigned int part;
    };
    // The first row gives a good tag with a failing status, the second a good status with no part.
    // Both must be refused, so the switch has to look at the status and at the tag.
    const Case cases[] = {
        {"lookup fails", SF_ERR_TESS_PART_NOT_FOUND, t1_},
        {"lookup gives no part", 0, 0},
    };
    for (const Case& c : cases) {
        ctl::return_status("SFMOD__ask_tag_of_part_name", c.status);
        ctl::give_outputs("SFMOD__ask_tag_of_part_name", {c.part});
        EXPECT_EQ(KX_SF_switch_tessalys("t1.prt", "t2.prt"), KX_SF_ERR_INVALID_TAG) << c.what;
        EXPECT_FALSE(loaded("t2.prt")) << c.what;
        EXPECT_EQ(KX_ASSEM_ask_work_part(), t1_) << c.what;
        // Cleared within the loop, so that one row's scripted status and output do not carry over
        // into the next.
        ctl::clear_scripts();
    }
}

TEST_F(TessalyParts, AHostErrorInTheSwitchLeavesTheMasterTheWorkPart) {
    two_saved_tessalys();
    // The raise strikes the unload of t1, after t2 has been opened. The cleanup's own unload of t2
    // must still work, and the raised code must come back unchanged.
    ctl::raise_on("SFMOD__unload_part", 670077, 1);
    EXPECT_EQ(KX_SF_switch_tessalys("t1.prt", "t2.prt"), 670077);
    ctl::clear_scripts();
    EXPECT_EQ(KX_ASSEM_ask_work_part(), master_);
    EXPECT_FALSE(loaded("t2.prt")) << "the part opened is unloaded";
    EXPECT_TRUE(loaded("t1.prt")) << "its unload failed";
}

TEST_F(TessalyParts, SavedAndOpenedAgainWithTypeMasterLanguageAndLinks) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("analysis", &t), 0);
    // Copied as a string before the parts are closed, since the master state it is read from
    // belongs to the loaded part.
    const std::string language = language_of(t);
    save(t);
    save(master_);
    ASSERT_EQ(KX_PART_close_all(), 0);

    // Opening writes the new tags into master_ and t, as the old ones ended with the close. The
    // master goes first so that it is loaded when the linked part opens, and the analysis part
    // last so that it is the root part for the checks below.
    for (auto [file, part] : {std::pair{"master.prt", &master_}, std::pair{"analysis.prt", &t}}) {
        load_status status{};
        ASSERT_EQ(KX_PART_open(file, part, &status), 0) << file;
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
    EXPECT_EQ(AP_ask_type(t), AP_TYPE_TESSALY);
    EXPECT_EQ(KX_SF_is_tessaly_part(), 0);
    EXPECT_EQ(KX_SF__is_work_part_tessaly(), 0);
    ASSERT_NE(ha::master_state(t), nullptr);
    EXPECT_EQ(ha::master_state(t)->master_file, "master.prt");
    EXPECT_EQ(language_of(t), language);
    const std::vector<tag> bodies = bodies_of(t);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(volume_cm3(bodies[0]), 100.0);
    unsigned int source = 0, source_part = 0;
    ASSERT_EQ(LOOM_ask_link_source(bodies[0], &source, &source_part), 0);
    EXPECT_EQ(source_part, master_);

    // The link follows the master again.
    block_ = source;
    DUC_delay_session();
    // 160 x 50 x 20 mm is 160 cubic cm. As the session's update is delayed, only the explicit
    // update can bring the reopened link to that volume.
    lengthen_block("160");
    EXPECT_EQ(KX_SF_update_tessaly(), 0);
    EXPECT_EQ(part_volume(t), 160.0);
}

}  // namespace tess_test
