// The analysis master of a part: its values, the analysis objects, the
// recipe of a mesh, undo, and the part file's section "SFEM".
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_master_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// Checks the analysis master through its life: made once for a part, edited, undone, saved and
// read back. The tests change its values through edit_master_state or the SFOM_ calls and read
// them with master_state. Three small functions write and read the section's bytes by hand, with
// numbers as four bytes, lowest first, and strings after their length. That lets the last test
// prove the layout first and then break it one way at a time, expecting a refusal that leaves no
// objects behind.
std::string words(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
// Reverses words for one number, taking the highest byte first and shifting. The cast to unsigned
// char matters where char is signed: a byte of 0xFF would otherwise widen to a negative value and
// overwrite the higher bytes. Four bytes must be present from at onwards.
unsigned word_at(const std::string& s, std::size_t at) {
    unsigned v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
// The length comes first, so "m.prt" takes 4 + 5 = 9 bytes and an empty string takes 4 zero bytes.
std::string text(const std::string& s) { return words({static_cast<unsigned>(s.size())}) + s; }

class AnalysisMaster : public FeatureModelTest {
protected:
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // Gives the number of sections when the id is absent, so a caller must compare with the size
    // before indexing.
    static std::size_t section_at(const pf::Image& image, const char* id) {
        for (std::size_t i = 0; i < image.sections.size(); ++i)
            if (image.sections[i].first == id) return i;
        return image.sections.size();
    }
    unsigned int object(const char* cls, int type = 0) const {
        return ho::create({ha::sf_class(cls), type, 0, part_, ""});
    }
};

TEST_F(AnalysisMaster, OnePerPartWithItsValues) {
    EXPECT_EQ(SFOM_exist_master(0), 0);
    EXPECT_EQ(ha::master_state(part_), nullptr);
    // Reading the state of a part without a master gives null, while asking to edit it raises an
    // error.
    EXPECT_EQ(raised([&] { ha::edit_master_state(part_); }), SF_ERR_NO_MASTER);
    EXPECT_EQ(raised([] { SFOM_set_update_pending(1); }), SF_ERR_NO_MASTER);

    const unsigned int m = ha::create_master(part_, "/parts/bracket.prt");
    EXPECT_EQ(ha::master_of(part_), m);
    EXPECT_EQ(ho::find(m)->type, HOST_TYPE_ANALYSIS_MASTER);
    EXPECT_NE(SFOM_exist_master(0), 0);
    EXPECT_NE(SFOM_exist_master(part_), 0);
    EXPECT_EQ(ha::master_state(part_)->master_file, "/parts/bracket.prt");
    EXPECT_EQ(raised([&] { ha::create_master(part_, "other.prt"); }), SF_ERR_MASTER_EXISTS);
    EXPECT_EQ(raised([&] { ha::create_master(block_, "other.prt"); }), HOST_ERR_DEAD_TAG) << "no part";

    // 7 reads back as true and 0 as false: the argument is a switch, not a number to keep.
    SFOM_set_update_pending(7);
    EXPECT_TRUE(ha::master_state(part_)->update_pending);
    SFOM_set_update_pending(0);
    EXPECT_FALSE(ha::master_state(part_)->update_pending);

    // Another part's answer is its own; with no work part there is none.
    const unsigned int other = host::parts::create("other.prt");
    EXPECT_EQ(SFOM_exist_master(other), 0);
    // An argument of 0 means the work part. With that cleared the answer is 0, although part_
    // still has its master.
    CONTEXT_set_work_part(0);
    EXPECT_EQ(SFOM_exist_master(0), 0);
}

TEST_F(AnalysisMaster, AnalysisObjectsAreThoseBeneathTheEntityClass) {
    ha::create_master(part_, "");
    object("PHYS_material_c", HOST_TYPE_MATERIAL);
    EXPECT_EQ(SFOM__are_any_tessaly_ents(part_), 0) << "the master and a material are no analysis objects";
    const unsigned int load = object("SFEM_load_c", HOST_TYPE_FEM_LOAD);
    EXPECT_NE(SFOM__are_any_tessaly_ents(part_), 0);
    ho::destroy(load);
    EXPECT_EQ(SFOM__are_any_tessaly_ents(part_), 0);
    // An unknown class name and a null one both give 0 instead of raising an error.
    EXPECT_EQ(ha::sf_class("SFEM_nothing_c"), 0);
    EXPECT_EQ(ha::sf_class(nullptr), 0);
}

TEST_F(AnalysisMaster, AMeshNamesItsRecipe) {
    const unsigned int mesh = object("SFEM_mesh_c", HOST_TYPE_MESH);
    const unsigned int recipe = object("SFEM_mesh_recipe_c", HOST_TYPE_MESH_RECIPE);
    EXPECT_EQ(SFOM_locate_mesh_recipe(mesh, 4), 0u);
    ha::set_mesh_recipe(mesh, recipe);
    EXPECT_EQ(SFOM_locate_mesh_recipe(mesh, 4), recipe);
    EXPECT_EQ(raised([&] { SFOM_locate_mesh_recipe(mesh, 3); }), HOST_ERR_BAD_ARGUMENT);
    // The argument must be a mesh: a recipe is refused here, and so is the swapped pair in the
    // next check.
    EXPECT_EQ(raised([&] { SFOM_locate_mesh_recipe(recipe, 4); }), SF_ERR_NOT_ANALYSIS_OBJECT);
    EXPECT_EQ(raised([&] { ha::set_mesh_recipe(recipe, mesh); }), SF_ERR_NOT_ANALYSIS_OBJECT);
    ho::destroy(recipe);
    EXPECT_EQ(SFOM_locate_mesh_recipe(mesh, 4), 0u) << "a deleted recipe is none";
}

TEST_F(AnalysisMaster, UndoTakesTheMasterAndItsValuesBack) {
    int st = 0;
    const unsigned int before = UNDO_JQ_set_mark(1, "before", &st);
    ASSERT_EQ(st, 0);
    ha::create_master(part_, "m.prt");
    // The second mark lies between making the master and changing its values, so the two undo
    // steps can be told apart: the first restores the values, the second removes the master.
    const unsigned int made = UNDO_JQ_set_mark(1, "made", &st);
    ha::edit_master_state(part_).language = "NASTRAN/Normal Modes";
    SFOM_set_update_pending(1);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(made, nullptr), 0);
    EXPECT_EQ(ha::master_state(part_)->language, "");
    EXPECT_FALSE(ha::master_state(part_)->update_pending);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_EQ(ha::master_of(part_), 0u);
    EXPECT_EQ(SFOM_exist_master(0), 0);
    // Made again after the undo: the part has one master again.
    EXPECT_NE(ha::create_master(part_, "m.prt"), 0u);
}

TEST_F(AnalysisMaster, SavedAndReadBack) {
    ha::create_master(part_, "/parts/bracket.prt");
    ha::edit_master_state(part_).language = "ANSYS/Normal Modes";
    SFOM_set_update_pending(1);
    // Starts at -1, so the 0 expected below must have been written by apply.
    int code = -1;
    const unsigned int part = pf::apply(saved(part_), "reopened_master.prt", &code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(part, 0u);
    const ha::MasterState* m = ha::master_state(part);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->master_file, "/parts/bracket.prt");
    EXPECT_EQ(m->language, "ANSYS/Normal Modes");
    EXPECT_TRUE(m->update_pending);
    // Both parts are open at once, and the reopened one has a master object of its own.
    EXPECT_NE(ha::master_of(part), ha::master_of(part_));

    const unsigned int plain = host::parts::create("plain.prt");
    const pf::Image none = saved(plain);
    EXPECT_EQ(section_at(none, "SFEM"), none.sections.size()) << "a part without a master writes no section";
}

TEST_F(AnalysisMaster, ValuesTheFileCannotHoldMakeItCorrupt) {
    // Puts a block into the part before the master, so the file has another object whose number a
    // bad row can name.
    ASSERT_NE(feature("BLOCK", {"30", "20", "6"}, {0, 0, 0}), 0u);
    const unsigned int master = ha::create_master(part_, "m.prt");
    const pf::Image sound = saved(part_);
    const std::size_t at = section_at(sound, "SFEM");
    ASSERT_LT(at, sound.sections.size());
    const std::string& payload = sound.sections[at].second;
    // The section begins with the row count, so the first row's object number starts at byte 4.
    const unsigned int number = word_at(payload, 4);
    // The row is the master file, the language and the update flag: 9 + 4 + 1 = 14 bytes.
    const std::string row = text("m.prt") + text("") + '\x00';
    // Pins the whole payload as count, object number, row size and row, 12 + 14 = 26 bytes. The
    // broken payloads below are built on this layout, so a mismatch must stop the test here.
    ASSERT_EQ(payload, words({1, number, static_cast<unsigned>(row.size())}) + row);
    // Object number 1 is the block's: no master.
    struct Case {
        const char* what;
        std::string payload;
    };
    // The short row claims 4 bytes, and those announce a string of 5 that is not there. Number 0
    // stands for the part itself. A count of 0 leaves the master object in the image without its
    // values.
    const Case cases[] = {
        {"an update flag of 2", words({1, number, static_cast<unsigned>(row.size())}) + text("m.prt") + text("") + '\x02'},
        {"a row cut short", words({1, number, 4}) + words({5})},
        {"another object's row", words({1, 1, static_cast<unsigned>(row.size())}) + row},
        {"the part's own row", words({1, 0, static_cast<unsigned>(row.size())}) + row},
        {"no row for the master", words({0})},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        image.sections[at].second = c.payload;
        // Counted before the attempt, so objects left over from a refused part would show as a
        // difference.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "sfem.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    // A field appended to the row by a later version is passed over.
    pf::Image later = sound;
    // The stated size grows from 14 to 18 to take in the extra word. A reader must move on by that
    // size, not by the fields it knows.
    later.sections[at].second = words({1, number, static_cast<unsigned>(row.size() + 4)}) + row + words({9});
    int code = -1;
    EXPECT_NE(pf::apply(later, "later.prt", &code), 0u);
    EXPECT_EQ(code, 0);
    // None of the parts read above has disturbed the first part's master.
    EXPECT_EQ(ha::master_of(part_), master);
}

}  // namespace sf_master_test
