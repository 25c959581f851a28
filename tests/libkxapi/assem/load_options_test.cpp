// Assembly options, search directories, restored load options, the
// trueshape switch, part identifiers and old-style components.
#include <filesystem>
#include <fstream>
#include <string>

#include "host/apps/assembly/load_options.h"
#include "host/apps/assembly/old_components.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

namespace fs = std::filesystem;
using assem_fixture::AssemTest;

// Copies a string the host allocated and frees it, so the caller must not use the pointer again. A
// null pointer becomes an empty string.
std::string take(char* s) {
    std::string out = s ? s : "";
    SM_free(s);
    return out;
}

// Each change starts from a record the library handed out, because the set call takes the whole
// record. Field 0 is held to 0 or 1, while field 10 takes a value such as 7 and gives it back.
TEST_F(AssemTest, OptionsRecordKeepsItsMeaningfulFieldsAndRefusesReserved) {
    KX_ASSEM_options_t o{};
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
    EXPECT_EQ(o.fields[0], 1);
    EXPECT_EQ(o.fields[10], 0);
    o.fields[10] = 7;
    ASSERT_EQ(KX_ASSEM_set_assem_options(&o), 0);
    KX_ASSEM_options_t back{};
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&back), 0);
    EXPECT_EQ(back.fields[10], 7);
    // Each refused record differs from an accepted one in a single field, so the code can only
    // come from that field.
    for (int field : {1, 9, 11, 15}) {
        KX_ASSEM_options_t bad = back;
        bad.fields[field] = 3;
        EXPECT_EQ(KX_ASSEM_set_assem_options(&bad), KX_ASSEM_ERR_BAD_LOAD_OPTION) << field;
    }
    KX_ASSEM_options_t bad = back;
    bad.fields[0] = 2;
    EXPECT_EQ(KX_ASSEM_set_assem_options(&bad), KX_ASSEM_ERR_BAD_LOAD_OPTION);
    // A refused record must leave the stored one whole: field 0 still reads 1 and field 10 still
    // reads the 7 accepted earlier.
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
    EXPECT_EQ(o.fields[0], 1);
    EXPECT_EQ(o.fields[10], 7);
}

// Sets up an assembly whose child file is gone from its old place, so that opening top.prt depends
// on the search directories.
class SearchTest : public AssemTest {
protected:
    // Asks for the mass properties at the root occurrence, so the assembly has to be the displayed
    // part before this is called.
    double top_volume() {
        double props[ZQ_MP_COUNT];
        ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
        return props[ZQ_MP_VOLUME];
    }
    std::string dir_a, dir_b;
    // BLOCK moved into A; B holds a file of the same name with the pin in it.
    void move_block() {
        make_assembly();
        restart();
        dir_a = path("a");
        dir_b = path("b");
        fs::create_directories(dir_a);
        fs::create_directories(dir_b);
        // With no block.prt left beside top.prt, only a listed directory can supply the child.
        fs::rename(path("block.prt"), dir_a + "/block.prt");
        // The pin under the block's name makes the two directories distinguishable: the volume of
        // the opened assembly tells which file was taken.
        fs::copy_file(path("pin.prt"), dir_b + "/block.prt");
    }
    // A child that cannot be found does not fail the open itself, which still gives 0; it shows in
    // st.failed. The caller passes st to free_status afterwards.
    tag open_top(load_status& st) {
        tag top = NULL_TAG;
        EXPECT_EQ(KX_PART_open(path("top.prt").c_str(), &top, &st), 0);
        return top;
    }
};

TEST_F(SearchTest, ChildFoundAlongTheDirectoriesInOrder) {
    move_block();
    load_status st{};
    tag top = open_top(st);
    // One failure is reported although the block counts twice in the volumes below.
    EXPECT_EQ(st.failed, 1);
    free_status(st);
    ASSERT_EQ(KX_PART_close_all(), 0);
    // The block is 100000 and the pin about 3141.59. With A first the assembly holds two blocks
    // and a pin, about 203141.59; with B first the pin stands in for both blocks, about 9424.78.
    const double block = 100.0 * 50 * 20, pin = assem_fixture::kPi * 25 * 40;
    struct Case {
        const char* what;
        std::vector<std::string> dirs;
        double volume;
    };
    for (const Case& c : {Case{"A first", {dir_a, dir_b}, 2 * block + pin}, Case{"B first", {dir_b, dir_a}, 3 * pin}}) {
        // The pointers refer to the strings inside c, which outlive the call that reads them.
        std::vector<const char*> names;
        for (const auto& d : c.dirs) names.push_back(d.c_str());
        ASSERT_EQ(KX_ASSEM_set_search_directories(static_cast<int>(names.size()), names.data(), nullptr), 0);
        top = open_top(st);
        EXPECT_EQ(st.failed, 0) << c.what;
        free_status(st);
        ASSERT_EQ(KX_PART_set_display_part(top), 0);
        EXPECT_NEAR(top_volume(), c.volume, 1e-6 * c.volume) << c.what;
        // The parts are closed between rounds so that the next open has to look for block.prt
        // again under the new order.
        ASSERT_EQ(KX_PART_close_all(), 0);
    }
    // Switched off by the options, the directories stay listed but are not searched.
    KX_ASSEM_options_t o{};
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
    o.fields[0] = 0;
    ASSERT_EQ(KX_ASSEM_set_assem_options(&o), 0);
    top = open_top(st);
    EXPECT_EQ(st.failed, 1);
    free_status(st);
    int n = 0;
    char** dirs = nullptr;
    logical* below = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_search_directories(&n, &dirs, &below), 0);
    ASSERT_EQ(n, 2);
    // The last round listed B first, and each set call replaces the former list, so B leads and
    // the count stays 2. The null flag list given there reads back as 0, without subdirectories.
    EXPECT_EQ(std::string(dirs[0]), dir_b);
    EXPECT_EQ(below[1], 0);
    KX_free_string_array(n, dirs);
    KX_free(below);
}

TEST_F(SearchTest, SubdirectoriesAndRefusedLists) {
    move_block();
    // Two levels down, so the file is found only if the search goes below the first level of
    // subdirectories.
    const std::string deep = dir_b + "/x/y";
    fs::create_directories(deep);
    fs::rename(dir_a + "/block.prt", deep + "/block.prt");
    // The pin's copy has to go, or the search without subdirectories would find a block.prt
    // directly in B and nothing would fail.
    fs::remove(dir_b + "/block.prt");
    const char* one[1] = {dir_b.c_str()};
    const logical no[1] = {0}, yes[1] = {1};
    ASSERT_EQ(KX_ASSEM_set_search_directories(1, one, no), 0);
    load_status st{};
    open_top(st);
    EXPECT_EQ(st.failed, 1);
    free_status(st);
    ASSERT_EQ(KX_PART_close_all(), 0);
    ASSERT_EQ(KX_ASSEM_set_search_directories(1, one, yes), 0);
    open_top(st);
    EXPECT_EQ(st.failed, 0);
    free_status(st);

    // Refused lists change nothing: a missing directory gives 1, a name
    // of 256 characters 2 (255 is the limit).
    const std::string missing = path("nowhere");
    // The slash and 254 letters make 255 characters, and one more letter makes 256. Neither
    // directory exists, so the two codes show which check decides.
    std::string long_name = "/" + std::string(254, 'd');
    const std::string too_long = long_name + "e";
    // The first directory is good and the second is missing: one bad entry refuses the whole list.
    const char* bad1[2] = {dir_a.c_str(), missing.c_str()};
    EXPECT_EQ(KX_ASSEM_set_search_directories(2, bad1, nullptr), 1);
    const char* at_limit[1] = {long_name.c_str()};
    EXPECT_EQ(KX_ASSEM_set_search_directories(1, at_limit, nullptr), 1);  // 255: length fine, does not exist
    const char* bad2[1] = {too_long.c_str()};
    // This name is both too long and missing, and the answer is 2, so the length is reported in
    // preference to the absence.
    EXPECT_EQ(KX_ASSEM_set_search_directories(1, bad2, nullptr), 2);
    int n = 0;
    char** dirs = nullptr;
    logical* below = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_search_directories(&n, &dirs, &below), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(dirs[0]), dir_b);
    EXPECT_EQ(below[0], 1);
    KX_free_string_array(n, dirs);
    KX_free(below);
}

TEST_F(SearchTest, RestoredLoadOptions) {
    move_block();
    const std::string file = path("load_options.def");
    {
        std::ofstream f(file);
        // The comment line, the empty line and the blanks around the second directory name must
        // all be passed over; the name is later compared exactly with dir_a.
        f << "# saved options\n\noption 10 1\ndirectory 0 " << dir_b << "\ndirectory 1   " << dir_a << "  \n";
    }
    ASSERT_EQ(KX_ASSEM_restore_load_options(file.c_str()), 0);
    KX_ASSEM_options_t o{};
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
    // The file does not mention option 0, which therefore keeps the 1 it had.
    EXPECT_EQ(o.fields[0], 1);
    EXPECT_EQ(o.fields[10], 1);
    int n = 0;
    char** dirs = nullptr;
    logical* below = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_search_directories(&n, &dirs, &below), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(dirs[1]), dir_a);
    EXPECT_EQ(below[0], 0);
    EXPECT_EQ(below[1], 1);
    KX_free_string_array(n, dirs);
    KX_free(below);

    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    // A line that cannot be read as an option or a directory gives 2. A line that reads well but
    // carries a refused value gives the code of the option or directory check instead.
    const std::vector<Case> bad = {
        {"unknown key", "optoin 10 1\n", 2},
        {"index past the record", "option 16 1\n", 2},
        {"flag not 0 or 1", "directory 2 " + dir_a + "\n", 2},
        {"directory without a name", "directory 1\n", 2},
        {"missing directory: the directory code, not the file code", "directory 0 " + path("nowhere") + "\n",
         static_cast<int>(SPATH_ERR_NO_DIRECTORY)},
        {"reserved option", "option 3 1\n", static_cast<int>(KX_ASSEM_ERR_BAD_LOAD_OPTION)},
    };
    for (const Case& c : bad) {
        { std::ofstream(file) << c.text; }
        // The stream was a temporary in its own block, so the text is on disk before the file is
        // read here.
        EXPECT_EQ(KX_ASSEM_restore_load_options(file.c_str()), c.code) << c.what;
    }
    EXPECT_EQ(KX_ASSEM_restore_load_options(path("absent.def").c_str()), 1);
    ASSERT_EQ(KX_ASSEM_ask_assem_options(&o), 0);
    EXPECT_EQ(o.fields[10], 1);  // nothing changed by the refused files
    ASSERT_EQ(KX_ASSEM_ask_search_directories(&n, &dirs, &below), 0);
    EXPECT_EQ(n, 2);
    KX_free_string_array(n, dirs);
    KX_free(below);
}

TEST_F(AssemTest, TrueshapeSwitchGoesIntoSavedParts) {
    // The 9 is neither answer, so the 0 expected next proves that the call wrote its output.
    logical on = 9;
    ASSERT_EQ(KX_ASSEM_ask_save_trueshape(&on), 0);
    EXPECT_EQ(on, 0);
    ASSERT_EQ(KX_ASSEM_set_save_trueshape(true), 0);
    ASSERT_EQ(KX_ASSEM_ask_save_trueshape(&on), 0);
    EXPECT_EQ(on, 1);
    const tag part = new_part("shape.prt");
    ASSERT_EQ(KX_PART_save(), 0);
    EXPECT_TRUE(host::parts::state(part)->trueshape);
    restart();
    // The flag is looked at again in the reopened part, which shows that it went into the file and
    // not just into the part in memory.
    const tag again = open(path("shape.prt"));
    EXPECT_TRUE(host::parts::state(again)->trueshape);
}

TEST_F(AssemTest, PartIdentifiersFollowSaveCopyAndSaveAs) {
    make_assembly();
    const std::string block_uid = host::parts::part_uid(block_);
    EXPECT_EQ(block_uid.size(), 32u);
    EXPECT_NE(block_uid, host::parts::part_uid(pin_));
    char* read = nullptr;
    ASSERT_EQ(PART_read_uid_of_part(path("block.prt").c_str(), &read), 0);
    EXPECT_EQ(take(read), block_uid);
    EXPECT_EQ(take(OCC_ask_uid_of_instance(top_block_)), block_uid);
    // A plain file copy keeps the identifier, so two files can carry the same one.
    fs::copy_file(path("block.prt"), path("block_b.prt"));
    ASSERT_EQ(PART_read_uid_of_part(path("block_b.prt").c_str(), &read), 0);
    EXPECT_EQ(take(read), block_uid);
    restart();
    const tag top = open(path("top.prt"));
    ASSERT_NE(top, NULL_TAG);
    const tag block = PART_ask_part_of_filename(path("block.prt").c_str());
    EXPECT_EQ(host::parts::part_uid(block), block_uid);
    int instances_seen = 0;
    for (tag t : host::objects::objects_of_part(top)) {
        if (host::objects::require(t).type != HOST_TYPE_COMPONENT || host::objects::require(t).name.view() != "BLOCK")
            continue;
        ++instances_seen;
        EXPECT_EQ(take(OCC_ask_uid_of_instance(t)), block_uid);
    }
    // Without this count the loop would pass even if no instance named BLOCK were met.
    EXPECT_EQ(instances_seen, 1);
    // The save-as call names no part and acts on the work part, so BLOCK has to be made that
    // first.
    host::parts::set_work_part(block);
    ASSERT_EQ(KX_PART_save_as(path("block_c.prt").c_str()), 0);
    const std::string new_uid = host::parts::part_uid(block);
    EXPECT_NE(new_uid, block_uid);
    ASSERT_EQ(PART_read_uid_of_part(path("block_c.prt").c_str(), &read), 0);
    EXPECT_EQ(take(read), new_uid);
    EXPECT_EQ(PART_read_uid_of_part(path("nothing.prt").c_str(), &read), PART_ERR_FILE_NOT_FOUND);
    // The pointer still held the address freed by the last take, so null here means the failed
    // call cleared it.
    EXPECT_EQ(read, nullptr);
}

// A part file as written before parts kept an identifier: the "PART"
// section ends after the compression flags.
void strip_identifier(const std::string& file) {
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::load(file, image), 0);
    std::string body;
    // Appends the lowest byte first: 20 becomes the bytes 20, 0, 0, 0.
    auto u32 = [](std::string& out, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (auto& [id, payload] : image.sections) {
        if (id == "PART") {
            // Reads past the string, the number and the three flag bytes; what the reader has left
            // is the tail to cut off.
            pf::Reader in(payload);
            (void)in.str();
            (void)in.i32();
            (void)in.raw(3);
            // If nothing followed the flags there would be no identifier to strip, and the test
            // would prove nothing. The assertion leaves this function before the file is
            // rewritten.
            ASSERT_GT(in.left(), 0u);
            payload.resize(payload.size() - in.left());
        }
        body += id;
        // The length is written after the cut, so it matches the shortened payload.
        u32(body, static_cast<std::uint32_t>(payload.size()));
        body += payload;
    }
    std::string bytes(pf::kMagic, 8);
    u32(bytes, image.version);
    u32(bytes, pf::kHeaderSize);
    u32(bytes, static_cast<std::uint32_t>(image.sections.size()));
    u32(bytes, static_cast<std::uint32_t>(body.size()));
    bytes += body;
    // The checksum covers the header and the sections and is worked out before its own four bytes
    // are appended.
    u32(bytes, pf::crc32(bytes));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(AssemTest, FileWithoutIdentifierOpensAndGetsOne) {
    new_part("older.prt");
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    strip_identifier(path("older.prt"));
    char* read = nullptr;
    ASSERT_EQ(PART_read_uid_of_part(path("older.prt").c_str(), &read), 0);
    // A file without an identifier is no error: the read gives 0 and an empty text.
    EXPECT_EQ(take(read), "");
    const tag part = open(path("older.prt"));
    ASSERT_NE(part, NULL_TAG);
    const std::string uid = host::parts::part_uid(part);
    EXPECT_EQ(uid.size(), 32u);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(PART_read_uid_of_part(path("older.prt").c_str(), &read), 0);
    // The file now holds the identifier seen after opening, so saving keeps that one and does not
    // make another.
    EXPECT_EQ(take(read), uid);
}

TEST_F(AssemTest, ImmediateOldComponents) {
    const tag part = new_part("old.prt");
    host::assembly::OldComponent outer;
    outer.file = "leaf.prt";
    const tag a = host::assembly::make_old_component(part, "A", outer);
    host::assembly::OldComponent inner;
    inner.parent = a;
    host::assembly::make_old_component(part, "INNER", inner);
    // Made after the nested component, so the list has to skip INNER between A and B and still
    // keep the order of creation.
    const tag b = host::assembly::make_old_component(part, "B", outer);
    int n = -1;
    tag* comps = nullptr;
    EXPECT_EQ(KX_ASSEM_find_immed_old_comps(NULL_TAG, &n, &comps), KX_ASSEM_ERR_NULL_WORK_OCC);
    ASSERT_EQ(KX_ASSEM_find_immed_old_comps(part, &n, &comps), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(comps[0], a);
    EXPECT_EQ(comps[1], b);
    KX_free(comps);
    const tag plain = new_part("plain.prt");
    ASSERT_EQ(KX_ASSEM_find_immed_old_comps(plain, &n, &comps), 0);
    EXPECT_EQ(n, 0);
    // With nothing found the list is null, so there is nothing to free.
    EXPECT_EQ(comps, nullptr);
}

}  // namespace
