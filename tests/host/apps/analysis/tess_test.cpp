// Tessaly parts in the host: the data manager's part type (undo, the part
// file's section "APTY"), a Tessaly part made from the root part with its
// linked bodies, their update, and the helpers of the switch between
// Tessaly parts.
#include <fstream>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/apps/modeling/loom/loom.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/faultsim.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"
#include "tests/support/scratch_dir.h"

namespace sf_tess_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// Packs each value as four bytes, lowest first, whatever the byte order of the machine: 4 becomes
// 04 00 00 00. The tests use it to spell out section payloads by hand.
std::string le_words(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Each test starts with an ordinary part, part_, holding one block of 100 x 50 x 20, so 100,000
// cubic millimetres. The helpers make Tessaly parts from it, measure bodies, and encode, alter and
// save parts.
class TessalyHost : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        ASSERT_EQ(make("length=100"), 0);
        // The first side is given by the expression "length" and not by a number, so a test can
        // change it and see whether the linked bodies follow.
        block_feature_ = feature("BLOCK", {"length", "50", "20"}, {0, 0, 0});
    }
    // The volumes of the part's bodies to a cubic millimetre, in the
    // kernel's order.
    static std::vector<double> volumes(unsigned int part) {
        std::vector<double> out;
        // The kernel lists the bodies of all parts together, so each is traced to its object and
        // kept only if that object is alive and belongs to the part asked for.
        for (int b : host::kernel::bodies()) {
            const ho::Object* o = ho::find(host::kernel::object_of(b));
            // Rounding lets the tests compare whole vectors for equality.
            if (o && o->alive && o->part == part) out.push_back(std::round(volume(b)));
        }
        return out;
    }
    // Uses the displayed part as root, and the new part then becomes both work and displayed part.
    // A test that makes a second one from the same root must display part_ again first. Refusals
    // are raised, so callers expecting one wrap this in raised().
    static unsigned int tessaly(const char* name) {
        unsigned int t = 0;
        SFMOD_create_tess_from_root(name, &t);
        return t;
    }
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        // The part goes through its file form in memory, without touching the disk. EXPECT is used
        // because an ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // The payload of a section ("" when the image has none).
    static std::string section_of(const pf::Image& image, const char* id) {
        for (const auto& s : image.sections)
            if (s.first == id) return s.second;
        return {};
    }
    // The image is taken by value, so the caller's sound one stays usable for the next case. Only
    // a section already present is replaced; an unknown id changes nothing.
    static pf::Image with_section(pf::Image image, const char* id, const std::string& payload) {
        for (auto& s : image.sections)
            if (s.first == id) s.second = payload;
        return image;
    }
    static int save(unsigned int part) {
        // The result starts at -1, so a save that never reports cannot pass for a success, which
        // is 0.
        int components = 0, mode = 0, result = -1;
        base_save_part(&part, &components, &mode, &result);
        return result;
    }

    // The tests save and look up parts by relative names such as "tess.prt", so they depend on the
    // current directory. As a member this is set up before SetUp runs and lasts until after
    // TearDown.
    kxtest::ScratchCwd scratch_{"sf_tess_host_"};
    unsigned int block_feature_ = 0;
};

TEST_F(TessalyHost, PartTypeIsModelStateOfLoadedParts) {
    EXPECT_EQ(AP_ask_type(part_), AP_TYPE_ORDINARY);
    EXPECT_EQ(SFMOD_is_tessaly_part(part_), 0);
    int st = 0;
    // The mark comes before the change of type, so that undoing to it must bring the ordinary type
    // back.
    const unsigned int mark = UNDO_JQ_set_mark(1, "before", &st);
    ASSERT_EQ(st, 0);
    AP_set_type(part_, AP_TYPE_TESSALY);
    EXPECT_EQ(AP_ask_type(part_), AP_TYPE_TESSALY);
    EXPECT_NE(SFMOD_is_tessaly_part(part_), 0);
    // Changing the type alone counts as a modification of the part.
    EXPECT_NE(PART_ask_modified(part_), 0);
    // 2 and -1 lie just outside the two valid types, 0 and 1.
    EXPECT_EQ(raised([&] { AP_set_type(part_, 2); }), SF_ERR_TESS_BAD_TYPE);
    EXPECT_EQ(raised([&] { AP_set_type(part_, -1); }), SF_ERR_TESS_BAD_TYPE);
    EXPECT_EQ(AP_ask_type(part_), AP_TYPE_TESSALY) << "a refused type changes nothing";
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(AP_ask_type(part_), AP_TYPE_ORDINARY);

    const unsigned int body = FREC_ask_body(block_feature_);
    EXPECT_EQ(raised([&] { AP_set_type(body, 1); }), HOST_ERR_DEAD_TAG) << "a body is no part";
    EXPECT_EQ(raised([&] { AP_ask_type(0); }), HOST_ERR_DEAD_TAG);
    // The yes-or-no question answers 0 for a tag that is no part, where AP_ask_type raises for the
    // same tag.
    EXPECT_EQ(SFMOD_is_tessaly_part(body), 0);
    EXPECT_EQ(SFMOD_is_tessaly_part(0), 0);
}

TEST_F(TessalyHost, TypeSavedReadBackAndDamagedSectionsRefused) {
    EXPECT_EQ(section_of(saved(part_), "APTY").size(), 0u) << "an ordinary part writes no section";
    AP_set_type(part_, AP_TYPE_TESSALY);
    const pf::Image sound = saved(part_);
    const std::string payload = section_of(sound, "APTY");
    // The words are the number of rows, then for the one row its object (0 for the part itself),
    // the length of its data in bytes, and the type.
    EXPECT_EQ(payload, le_words({1, 0, 4, 1}));
    int code = -1;
    const unsigned int read = pf::apply(sound, "read_back.prt", &code);
    ASSERT_NE(read, 0u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AP_ask_type(read), AP_TYPE_TESSALY);

    struct Case {
        const char* what;
        std::string payload;
    };
    // Each payload breaks one rule of that layout. Type 0 is refused although it is a valid type,
    // because an ordinary part writes no section. The short row announces 2 bytes and holds 1; the
    // last payload has a word left over after its single row.
    const Case cases[] = {
        {"type 2", le_words({1, 0, 4, 2})},
        {"type 0 written", le_words({1, 0, 4, 0})},
        {"a row of an object", le_words({1, 1, 4, 1})},
        {"a row cut short", le_words({1, 0, 2}) + "\x01"},
        {"the part twice", le_words({2, 0, 4, 1, 0, 4, 1})},
        {"bytes after the rows", le_words({1, 0, 4, 1, 7})},
    };
    for (const Case& c : cases) {
        // Counted before each attempt, so the check below shows that a refused image leaves no
        // half-built objects in the session.
        const std::size_t live = ho::live_objects().size();
        code = 0;
        EXPECT_EQ(pf::apply(with_section(sound, "APTY", c.payload), "damaged.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    // A field a later version appends to the row is passed over.
    code = -1;
    // The row now announces 8 bytes: the first four hold type 1 and the 9 is skipped. This differs
    // from the refused payload with a trailing 7, whose row still announces 4.
    const unsigned int again = pf::apply(with_section(sound, "APTY", le_words({1, 0, 8, 1, 9})), "later.prt", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AP_ask_type(again), AP_TYPE_TESSALY);
}

TEST_F(TessalyHost, MadeFromTheRootPartWithLinkedBodies) {
    // A wire body of the master is not linked.
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    int wire = 0, wire_object_status = 0;
    unsigned int wire_object = 0;
    ZQ_BODY_make_wire(2, ends, 0, &wire);
    es7008_(&wire, &wire_object, &wire_object_status);
    ASSERT_EQ(wire_object_status, 0);

    const unsigned int t = tessaly("tess");
    ASSERT_NE(t, 0u);
    EXPECT_EQ(ho::part_info(t)->file, "tess.prt");
    EXPECT_EQ(host::parts::work_part(), t);
    EXPECT_EQ(host::parts::display_part(), t);
    EXPECT_EQ(AP_ask_type(t), AP_TYPE_TESSALY);
    // Fatal on failure, because the next line follows the pointer.
    ASSERT_NE(ha::master_state(t), nullptr);
    EXPECT_EQ(ha::master_state(t)->master_file, "model.prt");
    // A linked wire would add a second entry to the list, so comparing the whole vector also
    // proves its absence.
    EXPECT_EQ(volumes(t), std::vector<double>({100000.0})) << "the block, not the wire";
    EXPECT_FALSE(std::filesystem::exists("tess.prt")) << "made in the session, saved by the caller";

    // A name ending in ".prt" keeps it.
    PART_set_displayed_part(part_);
    // The extension is not doubled into "second.prt.prt".
    EXPECT_EQ(ho::part_info(tessaly("second.prt"))->file, "second.prt");
}

TEST_F(TessalyHost, RefusedNamesAndRootsLeaveTheModelAsItWas) {
    tessaly("taken");
    PART_set_displayed_part(part_);
    // This name is taken on disk only, while "taken" is loaded but was never saved; both must
    // count as in use.
    std::ofstream("on_disk.prt") << "x";
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {nullptr, HOST_ERR_NULL_ARGUMENT},   {"", SF_ERR_TESS_BAD_NAME},        {"  ", SF_ERR_TESS_BAD_NAME},
        {"sub/t", SF_ERR_TESS_BAD_NAME},     {"taken", SF_ERR_TESS_NAME_TAKEN}, {"taken.prt", SF_ERR_TESS_NAME_TAKEN},
        {"on_disk", SF_ERR_TESS_NAME_TAKEN},
    };
    // Taken after the preparation and compared once all the refusals are through, so a trace left
    // by any of them shows up.
    const std::string before = host::control::model_fingerprint();
    for (const Case& c : cases) {
        unsigned int t = 0;
        EXPECT_EQ(raised([&] { SFMOD_create_tess_from_root(c.name, &t); }), c.code) << (c.name ? c.name : "null");
        EXPECT_EQ(t, 0u);
    }
    EXPECT_EQ(raised([] { SFMOD_create_tess_from_root("t", nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A host error half way (the link of the block) takes the new part back.
    host::control::raise_on("LOOM_create_linked_body", 670099);
    // The error strikes after creation has begun, so the part made so far has to be withdrawn; the
    // fingerprint and the lookup of "half.prt" check that.
    EXPECT_EQ(raised([] { tessaly("half"); }), 670099);
    // Cleared at once, so that the scripted error cannot reach the calls that follow.
    host::control::clear_scripts();
    EXPECT_EQ(host::control::model_fingerprint(), before);
    EXPECT_EQ(PART_ask_part_of_filename("half.prt"), 0u);

    // The root part a Tessaly part, or none.
    PART_set_displayed_part(PART_ask_part_of_filename("taken.prt"));
    EXPECT_EQ(raised([] { tessaly("again"); }), SF_ERR_TESS_ROOT_IS_TESSALY);
    // With no part displayed there is no root to make a Tessaly part from.
    PART_set_displayed_part(0);
    EXPECT_EQ(raised([] { tessaly("again"); }), SF_ERR_TESS_NO_ROOT);
}

TEST_F(TessalyHost, UpdateBringsTheWorkPartsLinksUpToDateEvenWhenDelayed) {
    const unsigned int t = tessaly("tess");
    PART_set_displayed_part(part_);
    const unsigned int second = tessaly("second");
    // From here a change of the master no longer reaches the linked bodies by itself, which leaves
    // both Tessaly parts out of date at 100,000 while the block grows to 130 * 50 * 20 = 130,000.
    DUC_delay_session();
    CONTEXT_set_work_part(part_);
    ASSERT_EQ(set("length", "130"), 0);
    UPDATE_do_update();
    EXPECT_EQ(volumes(part_), std::vector<double>({130000.0}));
    EXPECT_EQ(volumes(t), std::vector<double>({100000.0})) << "the session is delayed";

    // The two calls below take no part argument and act on the work part, so it has to be set
    // first.
    CONTEXT_set_work_part(t);
    SFOM_set_update_pending(1);
    int status = -1;
    SFEM_update_extern(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(volumes(t), std::vector<double>({130000.0}));
    EXPECT_FALSE(ha::master_state(t)->update_pending);
    // The second part hangs on the same changed master and is just as stale, so its old volume
    // shows that the update did not spread.
    EXPECT_EQ(volumes(second), std::vector<double>({100000.0})) << "only the work part";
    EXPECT_NE(DUC_is_session_delayed(), 0) << "the session stays delayed";

    // Not delayed: the same, and the session stays undelayed.
    DUC_undelay_session();
    CONTEXT_set_work_part(second);
    SFEM_update_extern(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(volumes(second), std::vector<double>({130000.0}));
    EXPECT_EQ(DUC_is_session_delayed(), 0);
}

TEST_F(TessalyHost, UpdateRefusals) {
    int status = -1;
    SFEM_update_extern(&status);
    // This refusal comes back through the status argument and is not raised; a null status
    // pointer, tried at the end, is raised instead.
    EXPECT_EQ(status, SF_ERR_NO_MASTER) << "an ordinary work part";
    const unsigned int t = tessaly("tess");
    DUC_freeze_part(t);
    // The flag is set before the refusals, so finding it still set after them shows that the
    // pending update was not lost.
    SFOM_set_update_pending(1);
    SFEM_update_extern(&status);
    EXPECT_EQ(status, SF_ERR_TESS_UPDATE_HELD);
    EXPECT_TRUE(ha::master_state(t)->update_pending) << "nothing changed";
    // Unfrozen again, so that the next refusal can come only from the closed master.
    DUC_unfreeze_part(t);
    ASSERT_EQ(base_Part_Close(part_, 0, 2), 0);
    CONTEXT_set_work_part(t);
    SFEM_update_extern(&status);
    EXPECT_EQ(status, SF_ERR_TESS_MASTER_NOT_LOADED);
    EXPECT_TRUE(ha::master_state(t)->update_pending);
    EXPECT_EQ(raised([] { SFEM_update_extern(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(TessalyHost, LocateFindsTheTessalyPartsOfTheRootPart) {
    const unsigned int t1 = tessaly("t1");
    PART_set_displayed_part(part_);
    const unsigned int t2 = tessaly("t2");
    // An ordinary part that is loaded as well, so the count of 2 shows that it is left out.
    const unsigned int plain = host::parts::create("plain.prt");
    PART_set_displayed_part(part_);
    int count = -1;
    unsigned int* parts = nullptr;
    SFMOD_locate_tessalys(&count, &parts);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(parts[0], t1);
    EXPECT_EQ(parts[1], t2);
    // The array belongs to the caller and is released with SM_free; when nothing is found the
    // pointer is null and there is nothing to release.
    SM_free(parts);
    // Marked by hand, without a master: not a Tessaly part of this root.
    AP_set_type(plain, AP_TYPE_TESSALY);
    // Now t1 is the root. Neither t2, whose master is part_, nor the part marked by hand may be
    // counted for it.
    PART_set_displayed_part(t1);
    SFMOD_locate_tessalys(&count, &parts);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parts, nullptr);
    EXPECT_EQ(raised([&] { SFMOD_locate_tessalys(nullptr, &parts); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { SFMOD_locate_tessalys(&count, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(TessalyHost, SwitchHelpers) {
    const unsigned int t = tessaly("tess");
    // Both parts have to be on disk before they are unloaded below, since they are opened again
    // from their files.
    ASSERT_EQ(save(t), 0);
    ASSERT_EQ(save(part_), 0);
    EXPECT_EQ(SFMOD__is_part_loaded("tess.prt"), 1);
    EXPECT_EQ(SFMOD__is_part_loaded("elsewhere/tess.prt"), 1) << "by the leaf name";
    EXPECT_EQ(SFMOD__is_part_loaded("none.prt"), 0);
    unsigned int found = 7;
    EXPECT_EQ(SFMOD__ask_tag_of_part_name("tess.prt", &found), 0);
    EXPECT_EQ(found, t);
    EXPECT_EQ(SFMOD__ask_tag_of_part_name("none.prt", &found), SF_ERR_TESS_PART_NOT_FOUND);
    // The failed lookup clears the tag, which held t from the call before, so a caller cannot go
    // on with a stale one.
    EXPECT_EQ(found, 0u);

    // The name and the extension are joined before the lookup, and the name may also be a full
    // path without extension, as two lines below.
    EXPECT_EQ(SFMOD__does_file_exist(part_, "tess", ".prt"), 1);
    EXPECT_EQ(SFMOD__does_file_exist(part_, "tess", ".fem"), 0);
    EXPECT_EQ(SFMOD__does_file_exist(part_, (std::filesystem::current_path() / "tess").c_str(), ".prt"), 1);
    EXPECT_EQ(raised([&] { SFMOD__does_file_exist(FREC_ask_body(block_feature_), "tess", ".prt"); }),
              HOST_ERR_DEAD_TAG);

    unsigned int opened = 0;
    // The return value tells how the part was obtained: 0 when it was already in the session, 1
    // when it was opened from its file.
    EXPECT_EQ(SFMOD__open_tessaly(part_, "tess.prt", &opened), 0) << "loaded already";
    EXPECT_EQ(opened, t);
    EXPECT_EQ(SFMOD__ask_master_part(t), part_);
    EXPECT_EQ(raised([&] { SFMOD__ask_master_part(part_); }), SF_ERR_NO_MASTER);

    // Unloaded and opened again; the master is opened for it when it is
    // not loaded.
    SFMOD__unload_part(t);
    EXPECT_EQ(PART_ask_part_of_filename("tess.prt"), 0u);
    // Unloading ended the tag t, so from here on the part is known by the tag in opened.
    EXPECT_EQ(SFMOD__open_tessaly(part_, "tess.fem", &opened), 1) << "the extension is .prt";
    ASSERT_NE(opened, 0u);
    EXPECT_EQ(host::parts::work_part(), opened);
    EXPECT_EQ(AP_ask_type(opened), AP_TYPE_TESSALY);
    SFMOD__unload_part(part_);
    EXPECT_EQ(PART_ask_part_of_filename("model.prt"), 0u);
    // Asking for the master loads it again from its file, so the tag returned here replaces part_
    // in what follows.
    const unsigned int master = SFMOD__ask_master_part(opened);
    EXPECT_EQ(ho::part_info(master)->file, "model.prt");
    // A missing file is raised as an error and not reported through the return value.
    EXPECT_EQ(raised([&] { SFMOD__open_tessaly(master, "missing.prt", &opened); }), PART_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(raised([&] { SFMOD__unload_part(0); }), HOST_ERR_DEAD_TAG);
}

}  // namespace sf_tess_test
