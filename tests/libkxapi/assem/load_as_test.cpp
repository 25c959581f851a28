// Opening a component as another part file, and upgrading old-style
// components to instances.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/apps/assembly/load_as.h"
#include "host/apps/assembly/load_options.h"
#include "host/apps/assembly/old_components.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

namespace fs = std::filesystem;
using assem_fixture::AssemTest;
using assem_fixture::child_named;
using assem_fixture::file_of;

// Undo mark name that mark_left and marks_set match by text. If the opening call set its mark
// under another name, marks_set would count 0 and the one-mark check would fail.
constexpr const char* kMark = "Open Component As";
// The body edit of BLOCK_B: a 7 x 50 x 20 block united at x = 100.
constexpr double kEdit = 7.0 * 50 * 20;
// Volumes are 100000 for a plain block and 7000 for the edit, so an edited block measures 107000.
constexpr double kBlock = 100.0 * 50 * 20;

// Copies the text, then releases it with SM_free, so a caller can compare the result without
// owning a pointer. A null pointer gives an empty string.
std::string take(char* s) {
    std::string out = s ? s : "";
    SM_free(s);
    return out;
}

// Returns the first object of type 70, subtype 0, so the answer is unambiguous just for parts with
// one solid body. NULL_TAG means there is none.
tag solid_body_of(tag part) {
    for (tag t : host::objects::objects_of_part(part)) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.type == 70 && o.subtype == 0) return t;
    }
    return NULL_TAG;
}

class OpenAsTest : public AssemTest {
protected:
    // The shared assembly (TOP holds SUB and BLOCK, SUB holds PIN and
    // BLOCK), then on disk: block_b.prt, a copy of block.prt whose body
    // gained a 7 x 50 x 20 block; other.prt (a part of its own, a
    // 30 x 40 x 50 block); inch.prt (a part in inches). TOP is displayed.
    void SetUp() override {
        AssemTest::SetUp();
        make_assembly();
        // A file copy keeps the identifier stored in block.prt. That is why block_b.prt passes the
        // identifier test while other.prt, made as a new part, is refused with 2.
        fs::copy_file(path("block.prt"), path("block_b.prt"));
        const tag b = open(path("block_b.prt"));
        ASSERT_NE(b, NULL_TAG);
        // KX_PART_save below takes no part, so the work part has to be the copy before the edit is
        // made.
        CONTEXT_set_work_part(b);
        double corner[3] = {100, 0, 0};
        const char* edges[3] = {"7", "50", "20"};
        tag feature = NULL_TAG;
        // The new block starts at x = 100, where the old one ends. The two share a face but no
        // volume, so the union adds the full 7000.
        ASSERT_EQ(KX_MODL_create_block(1, solid_body_of(b), corner, edges, &feature), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        // Closed again so that the tests start with the file on disk but not in the session; the
        // refusal checks ask PART_is_part_loaded for exactly that.
        ASSERT_EQ(KX_PART_close(b, 0, 1), 0);
        // Units 1 and 2 give two parts with the same size strings. inch.prt is the one that brings
        // out the units refusal.
        for (const auto& [file, units] : {std::pair{"other.prt", 1}, std::pair{"inch.prt", 2}}) {
            const tag p = new_part(file, units);
            double at[3] = {0, 0, 0};
            const char* sizes[3] = {"30", "40", "50"};
            ASSERT_EQ(KX_MODL_create_block1(0, at, sizes, &feature), 0);
            ASSERT_EQ(KX_PART_save(), 0);
            ASSERT_EQ(KX_PART_close(p, 0, 1), 0);
        }
        // volume and block_occ read the root occurrence without naming a part, so TOP has to be
        // displayed again after the other parts were made and closed.
        ASSERT_EQ(KX_PART_set_display_part(top_), 0);
        CONTEXT_set_work_part(top_);
        // A modified BLOCK is refused with 4, which would hide the other outcomes, so it has to
        // start out unmodified.
        ASSERT_EQ(PART_ask_modified(block_), 0);
    }
    // Measures from the root occurrence, so a part used twice counts twice. This is how a change
    // to BLOCK shows up in both TOP and SUB.
    double volume() {
        double props[ZQ_MP_COUNT];
        ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
        return props[ZQ_MP_VOLUME];
    }
    // Looks the child up by its part's file name at each call. After a successful load the child
    // in TOP goes by the new file's name instead.
    tag block_occ() { return child_named(host::assembly::root_occurrence(), "block.prt"); }
    // Reads the current options first so that just slot 10 changes. 1 turns the identifier test
    // off, 0 turns it on again.
    void set_uid_test(int skip) {
        KX_ASSEM_options_t o{};
        ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
        o.fields[10] = skip;
        ASSERT_EQ(KX_ASSEM_set_assem_options(&o), 0);
    }
    static bool mark_left() { return UNDO_JQ_ask_mark_exist(0, kMark) != 0; }
    // Counts in the call journal, so the number covers the time since the last clear_journal.
    // Marks with other names are left out.
    static int marks_set() {
        int n = 0;
        for (const auto& c : host::control::calls("UNDO_JQ_set_mark")) n += std::string(c.text) == kMark;
        return n;
    }
};

// Runs the refusals without a load report first, then the table. Each refusal must leave the
// session as it was, because the next row starts from there and compares with the same starting
// volume.
TEST_F(OpenAsTest, EveryOutcome) {
    const double before = volume();
    const double pin = assem_fixture::kPi * 25 * 40;
    // Two blocks and one pin of radius 5 and length 40: 200000 + 3141.59 = 203141.59.
    ASSERT_NEAR(before, 2 * kBlock + pin, 1e-6 * before);
    const tag root = host::assembly::root_occurrence();
    struct Row {
        const char* what;
        // A function rather than a tag, so the occurrence is looked up when the row runs and not
        // when the table is built. Earlier rows may have loaded and rolled back in between.
        std::function<tag()> component;
        const char* new_file;
        std::function<void()> arrange, restore;
        int result;
        int entries;  // load-status entries
    };
    const auto none = [] {};
    // Gives back a function that sets up the error later, when the row's arrange step runs.
    // Raising it while the table is built would affect the other rows.
    const auto raise = [](int code) {
        return [code] { host::control::raise_on("PART_load_part_as", code); };
    };
    const auto unscript = [] { host::control::clear_scripts(); };
    // Results 1 to 5 are the call's own refusals, and the injected load errors 641067, 641068 and
    // 641069 must map to 3, 4 and 5. Other errors come back unchanged. The success row stays last
    // because it replaces block.prt in the assembly for good.
    const std::vector<Row> rows = {
        {"the root occurrence has no instance", [&] { return root; }, "block_b.prt", none, none, 1, 0},
        {"no occurrence at all", [] { return NULL_TAG; }, "block_b.prt", none, none, 1, 0},
        {"another part's file", [&] { return block_occ(); }, "other.prt", none, none, 2, 0},
        {"the manager is active", [&] { return block_occ(); }, "block_b.prt",
         [] { host::support::set_jqmanager_active(true); }, [] { host::support::set_jqmanager_active(false); }, 3, 0},
        {"the part has unsaved changes", [&] { return block_occ(); }, "block_b.prt",
         [&] { PART_set_modified(block_); },
         [&] {
             // Saving BLOCK clears the modified flag that arrange set. Without it the later rows
             // would stop at result 4.
             unsigned int b = block_;
             int zero = 0, result = 0;
             base_save_part(&b, &zero, &zero, &result);
         },
         4, 0},
        {"other units (identifier test off)", [&] { return block_occ(); }, "inch.prt", [&] { set_uid_test(1); },
         [&] { set_uid_test(0); }, 5, 0},
        {"641067 injected", [&] { return block_occ(); }, "block_b.prt", raise(641067), unscript, 3, 0},
        {"641068 injected", [&] { return block_occ(); }, "block_b.prt", raise(641068), unscript, 4, 0},
        {"641069 injected", [&] { return block_occ(); }, "block_b.prt", raise(641069), unscript, 5, 0},
        {"the new file is missing", [&] { return block_occ(); }, "nothing.prt", none, none, PART_ERR_FILE_NOT_FOUND, 1},
        // After the load replaced the bodies: the roll-back takes it back.
        {"an error after the load", [&] { return block_occ(); }, "block_b.prt",
         [] { host::control::raise_on("PART_is_part_loaded", HOST_ERR_BAD_ARGUMENT); }, unscript,
         HOST_ERR_BAD_ARGUMENT, 0},
        {"a failed flag with no entries", [&] { return block_occ(); }, "block_b.prt",
         [] {
             // The load returns status 0 but hands back a raised failed flag. The call must look
             // at the flag too and answer KX_PART_ERR_NOT_LOADED, although there is no entry to
             // take an error from.
             host::control::return_status("PART_load_part_as", 0);
             host::control::give_outputs("PART_load_part_as", {host::Value(1)});
         },
         unscript, KX_PART_ERR_NOT_LOADED, 0},
        {"success", [&] { return block_occ(); }, "block_b.prt", none, none, 0, 0},
    };
    // Without a load report: the refusals that come before the load still
    // answer their own results; only a load that would run is refused.
    struct Bare {
        const char* what;
        tag component;
        const char* new_file;
        int result;
    };
    // The first two are refused before the report is needed. The third passes those checks, so the
    // null report is what stops it, and nothing may have been loaded by then.
    const Bare bare[] = {
        {"no instance", root, "block_b.prt", 1},
        {"another part's file", block_occ(), "other.prt", 2},
        {"a load to run", block_occ(), "block_b.prt", KX_ERR_BAD_PARAM_5},
    };
    for (const Bare& b : bare) {
        // A value that is no expected answer, so NULL_TAG afterwards proves that the call wrote
        // the output.
        tag out = 12345;
        EXPECT_EQ(KX_PART_open_component_as(b.component, path("block.prt").c_str(), path(b.new_file).c_str(), &out,
                                            nullptr),
                  b.result)
            << b.what;
        EXPECT_EQ(out, NULL_TAG) << b.what;
        EXPECT_FALSE(mark_left()) << b.what;
        EXPECT_NEAR(volume(), before, 1e-6 * before) << b.what;
        EXPECT_EQ(PART_is_part_loaded(path(b.new_file).c_str()), 0) << b.what;
    }
    for (const Row& r : rows) {
        const tag component = r.component();
        r.arrange();
        // Cleared after arrange, so the counts of marks and roll-backs below belong to the call
        // under test alone.
        host::control::clear_journal();
        tag out = 12345;
        // Both counters start at 7, so a row expecting 0 passes only if the call resets the report
        // itself.
        load_status st{7, 7, nullptr, nullptr};
        const int result =
            KX_PART_open_component_as(component, path("block.prt").c_str(), path(r.new_file).c_str(), &out, &st);
        // Restored before the checks, since they use the same functions as the call. In the row
        // that makes PART_is_part_loaded raise, the check further down would raise as well.
        r.restore();
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_EQ(st.n_parts, r.entries) << r.what;
        // The flag goes with the entries, except in the row where the load reports failure without
        // listing a file.
        EXPECT_EQ(st.failed != 0, r.entries > 0 || r.result == KX_PART_ERR_NOT_LOADED) << r.what;
        if (st.n_parts > 0) {
            EXPECT_EQ(std::string(st.file_names[0]), path(r.new_file)) << r.what;
        }
        // Freed only after the file name has been read, as the report owns that text.
        free_status(st);
        // One mark is set whatever the outcome, even when there is no instance to work on, and
        // none may remain afterwards.
        EXPECT_EQ(marks_set(), 1) << r.what;
        EXPECT_FALSE(mark_left()) << r.what;
        // Every refusal goes back to the mark (after a load, the roll-back
        // takes the new part and the replaced bodies away).
        EXPECT_EQ(host::control::call_count("UNDO_JQ_undo_to_mark") > 0, r.result != 0) << r.what;
        if (r.result != 0) {
            EXPECT_EQ(out, NULL_TAG) << r.what;
            EXPECT_NEAR(volume(), before, 1e-6 * before) << r.what;
            EXPECT_EQ(PART_is_part_loaded(path(r.new_file).c_str()), 0) << r.what;
            // The occurrence must lead back to the very same part tag, not just to a part with an
            // equal volume.
            EXPECT_EQ(OCC_ask_prototype_of_occ(block_occ()), block_) << r.what;
        } else {
            EXPECT_EQ(out, PART_ask_part_of_filename(path("block_b.prt").c_str())) << r.what;
            // Both occurrences of BLOCK (in TOP and in SUB) show the edited body.
            EXPECT_NEAR(volume(), before + 2 * kEdit, 1e-6 * before) << r.what;
        }
    }
    // Both output pointers are null here. The missing part output is reported as parameter 4,
    // ahead of the missing report, which would be parameter 5.
    EXPECT_EQ(KX_PART_open_component_as(block_occ(), path("block.prt").c_str(), path("x.prt").c_str(), nullptr,
                                        nullptr),
              KX_ERR_BAD_PARAM_4);
}

TEST_F(OpenAsTest, CopiedFileReplacesTheBodiesAndSurvivesSaveAndReopen) {
    const double before = volume();
    // Read before the call, while block_ still stands for the loaded part. It is compared with
    // what the instance records afterwards.
    const std::string uid = host::parts::part_uid(block_);
    tag out = NULL_TAG;
    load_status st{};
    ASSERT_EQ(KX_PART_open_component_as(block_occ(), path("block.prt").c_str(), path("block_b.prt").c_str(), &out,
                                        &st),
              0);
    EXPECT_EQ(st.failed, 0);
    free_status(st);
    ASSERT_NE(out, NULL_TAG);
    EXPECT_EQ(file_of(out), path("block_b.prt"));
    EXPECT_NEAR(volume(), before + 2 * kEdit, 1e-9 * before);
    // The occurrence of BLOCK in TOP is now BLOCK_B's, the body box longer by the edit.
    const tag occ = child_named(host::assembly::root_occurrence(), "block_b.prt");
    ASSERT_NE(occ, NULL_TAG);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occ), out);
    double box[6];
    // The box is asked of the body's occurrence, so it is in TOP's coordinates. The instance sits
    // at x = 200 and the edited body is 107 long, giving 200 to 307; the old body would end at
    // 300.
    ASSERT_EQ(KX_MODL_ask_bounding_box(OCC_find_occurrence(occ, solid_body_of(out)), box), 0);
    EXPECT_NEAR(box[0], 200, 1e-6);
    EXPECT_NEAR(box[3], 307, 1e-6);
    // The copied file carries the same identifier, so the instance's record does not change even
    // though its part did.
    EXPECT_EQ(take(OCC_ask_uid_of_instance(top_block_)), uid);
    // TOP and SUB list BLOCK_B now; saved and opened again, so they stay.
    int zero = 0, result = 0;
    unsigned int t = top_, s = sub_;
    // SUB and TOP each list the block themselves. If SUB were not saved, reopening would bring
    // block.prt back through it, and the last checks would fail.
    base_save_part(&s, &zero, &zero, &result);
    ASSERT_EQ(result, 0);
    base_save_part(&t, &zero, &zero, &result);
    ASSERT_EQ(result, 0);
    const double after = volume();
    // Tags from before the restart are not used after this point; the top part is opened again
    // from its path and compared by volume.
    restart();
    const tag top = open(path("top.prt"));
    ASSERT_NE(top, NULL_TAG);
    EXPECT_NEAR(volume(), after, 1e-9 * after);
    EXPECT_EQ(PART_is_part_loaded(path("block.prt").c_str()), 0);
    EXPECT_NE(PART_is_part_loaded(path("block_b.prt").c_str()), 0);
}

// Runs the same request twice, first refused and then accepted, with the option slot as the only
// difference.
TEST_F(OpenAsTest, AnotherPartLoadsOnlyWithTheIdentifierTestOff) {
    const double before = volume();
    tag out = NULL_TAG;
    load_status st{};
    host::control::clear_journal();
    EXPECT_EQ(KX_PART_open_component_as(block_occ(), path("block.prt").c_str(), path("other.prt").c_str(), &out, &st),
              2);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(PART_is_part_loaded(path("other.prt").c_str()), 0);
    // The refusal must come without the file having been opened by this call.
    EXPECT_EQ(host::control::call_count("BASE_open_part_quietly"), 0);
    set_uid_test(1);
    ASSERT_EQ(KX_PART_open_component_as(block_occ(), path("block.prt").c_str(), path("other.prt").c_str(), &out, &st),
              0);
    free_status(st);
    EXPECT_EQ(file_of(out), path("other.prt"));
    // Each block of 100000 becomes one of 60000, and there are two: 203141.59 - 80000 = 123141.59.
    EXPECT_NEAR(volume(), before + 2 * (30.0 * 40 * 50 - kBlock), 1e-9 * before);
    // The instances record the new part's identifier.
    EXPECT_EQ(take(OCC_ask_uid_of_instance(top_block_)), host::parts::part_uid(out));
    EXPECT_EQ(take(OCC_ask_uid_of_instance(sub_block_)), host::parts::part_uid(out));
    // The component file name must be the component's part.
    host::control::clear_journal();
    // The component shows other.prt by now, so naming pin.prt as its file is an error, even though
    // block_b.prt exists and could be loaded.
    EXPECT_EQ(KX_PART_open_component_as(child_named(host::assembly::root_occurrence(), "other.prt"),
                                        path("pin.prt").c_str(), path("block_b.prt").c_str(), &out, &st),
              KX_ASSEM_ERR_NOT_COMPONENT_FILE);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_FALSE(mark_left());
}

// ---- Upgrading old-style components ----

class UpgradeTest : public AssemTest {
protected:
    // old.prt: BLOCK brought in turned a quarter about Z at (200, -30, 15),
    // PIN with its axis along X at (-40, 60, 5), and LOST from a file that
    // is gone; BLOCKY and PINNY group the copy of their part's body.
    // Saved and opened again, BLOCK and PIN not loaded.
    void make_old_part() {
        // ASSERT macros leave only the function they stand in. A failure in this helper is
        // recorded, but the calling test goes on.
        make_leaves();
        old_ = new_part("old.prt");
        // Box of BLOCK after its placement: its length 100 runs along Y from -30 to 70, its width
        // 50 along X from 200 back to 150, and its height from 15 to 35. This body is the copy
        // that the component groups.
        double corner[3] = {150, -30, 15};
        const char* sizes[3] = {"50", "100", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &feature), 0);
        tag block_body = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &block_body), 0);
        double base[3] = {-40, 60, 5}, axis[3] = {1, 0, 0};
        ASSERT_EQ(KX_MODL_create_cyl1(0, base, "40", "10", axis, &feature), 0);
        tag pin_body = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &pin_body), 0);
        // The order matters: slot 0 is BLOCK and slot 1 is PIN, as in occurrence_boxes. These
        // boxes are the places the upgraded instances must reproduce.
        for (tag b : {block_body, pin_body}) {
            double box[6];
            ASSERT_EQ(KX_MODL_ask_bounding_box(b, box), 0);
            boxes_.emplace_back(box, box + 6);
        }
        host::assembly::OldComponent block;
        block.members = {block_body};
        block.file = path("block.prt");
        // Each row is where one of the part's axes points: X to +Y, Y to -X, Z unchanged.
        const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        std::copy(quarter, quarter + 9, block.rows);
        block.origin[0] = 200, block.origin[1] = -30, block.origin[2] = 15;
        host::assembly::make_old_component(old_, "BLOCKY", block);
        host::assembly::OldComponent pin;
        pin.members = {pin_body};
        pin.file = path("pin.prt");
        // The part's Z axis, along which the pin lies, points to +X; X and Y go to Y and Z, which
        // keeps the frame right-handed.
        const double along_x[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::copy(along_x, along_x + 9, pin.rows);
        pin.origin[0] = -40, pin.origin[1] = 60, pin.origin[2] = 5;
        host::assembly::make_old_component(old_, "PINNY", pin);
        // Has no members, and no lost.prt is written, so the upgrade finds nothing to load for it.
        host::assembly::OldComponent lost;
        lost.file = path("lost.prt");
        host::assembly::make_old_component(old_, "LOST", lost);
        ASSERT_EQ(KX_PART_save(), 0);
        restart();
        old_ = open(path("old.prt"));
        ASSERT_NE(old_, NULL_TAG);
        // Tags are collected after reopening, since those from before the restart no longer apply.
        // Members are noted now because the tests ask about them once their component is gone.
        for (tag c : host::assembly::old_components_of(old_)) {
            const std::string name = host::objects::require(c).name.str();
            by_name_[name] = c;
            for (tag m : host::assembly::old_component(c)->members) members_[name].push_back(m);
        }
        ASSERT_EQ(by_name_.size(), 3u);
        ASSERT_EQ(members_["BLOCKY"].size(), 1u);
        ASSERT_EQ(members_["PINNY"].size(), 1u);
    }
    // The boxes of the bodies of the root's children, by instance name.
    std::vector<std::vector<double>> occurrence_boxes() {
        // A child whose part is not block.prt goes to slot 1. A slot stays empty when its child is
        // missing, which expect_boxes catches by the size check.
        std::vector<std::vector<double>> out(2);
        const tag root = KX_ASSEM_ask_root_part_occ(old_);
        for (tag c : assem_fixture::children(root)) {
            const tag part = OCC_ask_prototype_of_occ(c);
            double box[6];
            EXPECT_EQ(KX_MODL_ask_bounding_box(OCC_find_occurrence(c, solid_body_of(part)), box), 0);
            const int k = file_of(part) == path("block.prt") ? 0 : 1;
            out[k].assign(box, box + 6);
        }
        return out;
    }
    // Compares the six box values of both bodies with those of the old copies, so a wrong turn or
    // origin shows up as a shifted or swapped extent.
    void expect_boxes() {
        const auto got = occurrence_boxes();
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(got[k].size(), 6u) << k;
            for (int j = 0; j < 6; ++j) EXPECT_NEAR(got[k][j], boxes_[k][j], 1e-6) << k << " " << j;
        }
    }
    // The list is allocated by the call and has to be freed here, although only the count is
    // wanted.
    int old_count() {
        int n = 0;
        tag* comps = nullptr;
        EXPECT_EQ(KX_ASSEM_find_immed_old_comps(old_, &n, &comps), 0);
        KX_free(comps);
        return n;
    }
    // Must be set again after each restart, because old_count and occurrence_boxes work from it.
    tag old_ = NULL_TAG;
    std::vector<std::vector<double>> boxes_;
    std::map<std::string, tag> by_name_;
    std::map<std::string, std::vector<tag>> members_;
};

TEST_F(UpgradeTest, ComponentsBecomeInstancesAtTheirPlacesWithAMissingChildReported) {
    make_old_part();
    ASSERT_EQ(old_count(), 3);
    // While the manager is active nothing happens.
    load_status st{5, 5, nullptr, nullptr};
    // The report starts at 5 and 5, so the zeros below show that it is reset even when the upgrade
    // is not attempted.
    host::support::set_jqmanager_active(true);
    EXPECT_FALSE(KX_ASSEM_upgrade_to_instances(old_, 0, nullptr, "", 0, &st));
    host::support::set_jqmanager_active(false);
    EXPECT_EQ(st.failed, 0);
    EXPECT_EQ(st.n_parts, 0);
    EXPECT_EQ(old_count(), 3);
    // A count of 0 with a null list takes all old-style components of the part. The answer is
    // false because LOST failed, yet the other two are upgraded; a caller has to read the report
    // to tell this from a refusal.
    EXPECT_FALSE(KX_ASSEM_upgrade_to_instances(old_, 0, nullptr, "", 0, &st));
    ASSERT_EQ(st.n_parts, 1);
    EXPECT_EQ(st.failed, 1);
    EXPECT_EQ(std::string(st.file_names[0]), path("lost.prt"));
    EXPECT_EQ(st.statuses[0], PART_ERR_FILE_NOT_FOUND);
    free_status(st);
    // LOST stays an old-style component; BLOCKY and PINNY are instances now.
    EXPECT_EQ(old_count(), 1);
    EXPECT_NE(KX_ASSEM_ask_instance_of_name(old_, "BLOCKY"), NULL_TAG);
    EXPECT_NE(KX_ASSEM_ask_instance_of_name(old_, "PINNY"), NULL_TAG);
    // The copies they grouped are gone; LOST keeps its point.
    for (const char* name : {"BLOCKY", "PINNY"}) {
        // Both the component and the body it grouped must be gone, otherwise the old copy would
        // lie on top of the new instance's body.
        EXPECT_FALSE(host::objects::is_alive(by_name_[name])) << name;
        EXPECT_FALSE(host::objects::is_alive(members_[name][0])) << name;
    }
    EXPECT_TRUE(host::objects::is_alive(by_name_["LOST"]));
    expect_boxes();
    // The same places are checked again after saving and reopening, so the instance positions must
    // also be stored in the file.
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    old_ = open(path("old.prt"));
    ASSERT_NE(old_, NULL_TAG);
    expect_boxes();
    EXPECT_EQ(old_count(), 1);
}

TEST_F(UpgradeTest, ChosenComponentsAndRefusals) {
    make_old_part();
    // The order fixes which component is chosen below: passing the address of an element with a
    // count of 1 picks that one alone.
    const std::vector<tag> all = {by_name_["BLOCKY"], by_name_["PINNY"], by_name_["LOST"]};
    load_status st{};
    // A reference set the child lacks, an option out of range, a tag that
    // is no old-style component: false, nothing changed.
    EXPECT_FALSE(KX_ASSEM_upgrade_to_instances(old_, 1, &all[0], "HALF", 0, &st));
    EXPECT_FALSE(KX_ASSEM_upgrade_to_instances(old_, 1, &all[0], "", 2, &st));
    // The part's own tag is passed here as if it were a component.
    EXPECT_FALSE(KX_ASSEM_upgrade_to_instances(old_, 1, &old_, "", 0, &st));
    EXPECT_EQ(old_count(), 3);
    // Only PINNY (the second), with option -1.
    EXPECT_TRUE(KX_ASSEM_upgrade_to_instances(old_, 1, &all[1], "", -1, &st));
    EXPECT_EQ(st.failed, 0);
    EXPECT_EQ(old_count(), 2);
    const tag pin = KX_ASSEM_ask_instance_of_name(old_, "PINNY");
    ASSERT_NE(pin, NULL_TAG);
    // BLOCKY was not chosen, so it must not have become an instance along the way.
    EXPECT_EQ(KX_ASSEM_ask_instance_of_name(old_, "BLOCKY"), NULL_TAG);
}

}  // namespace
