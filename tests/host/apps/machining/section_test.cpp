// The part file's section "CAMS": a part saved and opened again has its
// session, preferences, OPT table, setup and objects back; a section out
// of its ranges makes the file corrupt and nothing of it stays.
#include <string>
#include <vector>

#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_section_test {

namespace ho = host::objects;
namespace pf = host::part_file;

// Holds the two halves of a round trip, saved() and reopen(), and setup_tree(), a picture of the
// setup as text. The text has names and counts but no tags, so the trees of two parts can be
// compared.
class CamSection : public CamTest {
protected:
    // The part saved and read back as a new part, made the work part.
    unsigned int reopen(const pf::Image& image) {
        int code = 0;
        const unsigned int part = pf::apply(image, "reopened.prt", &code);
        EXPECT_EQ(code, 0);
        // Queries such as SETUP_ask_current_setup() take no part and answer for the work part, so
        // the new part has to become it before a test asks them.
        if (part) CONTEXT_set_work_part(part);
        return part;
    }
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        // Encoding and decoding at once means that the image handed to a test has passed through
        // the bytes of the file.
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // The objects of the setup, depth first: (class, name, subtype).
    static std::vector<std::string> setup_tree() {
        std::vector<std::string> out;
        // The tags still to visit, used as a stack. The first is looked up without a test for 0,
        // so the work part needs a setup.
        std::vector<unsigned int> todo{SETUP_ask_current_setup()};
        while (!todo.empty()) {
            const unsigned int t = todo.back();
            todo.pop_back();
            const auto& o = ho::require(t);
            out.push_back(std::string(OM_ask_class_name(o.cls)) + " " + o.name.str() + " " + row(t).subtype_name +
                          " " + std::to_string(row(t).params.size()));
            // Pushed in order and taken from the back: of the members NONE and Job-7, Job-7 is
            // listed first. Equal trees give equal lists, and members in another order do not.
            for (unsigned int m : row(t).members) todo.push_back(m);
        }
        return out;
    }
};

TEST_F(CamSection, SaveAndReopenBringTheSessionBack) {
    init();
    CP_set_part_geom_color(99);
    CP_set_if_pause_aft_path(1);
    // The rows of m are unit vectors at right angles but not the identity, and the transposed
    // matrix differs from it.
    const double o[3] = {1, 2, 3}, m[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    CP_set_Rcs(o, m);
    // 300 characters are more than a length of one byte could count.
    CP_set_template_set_used(std::string(300, 's').c_str());
    ASSERT_EQ(OPT_load(opt(), kSmallOpt), 1);
    const unsigned int tmpl = OPT_ask_template(opt(), "alpha", "ROUGH", cls().opr);
    void* op = PARAM_create_object(ptr(tmpl), "ROUGH");
    CAM_object_set_type_names(op, "alpha", "ROUGH");
    CAM_object_set_template(op, ptr(tmpl));
    CAM_object_init_from_template(op);
    const unsigned int op_tag = OM_ask_object_tag(op);
    // A copy, and the tree is taken here too, since reopen() changes the work part that
    // setup_tree() reads.
    const host::cam::Session before = *host::cam::session_of_part(part_);
    const std::vector<std::string> tree = setup_tree();

    const unsigned int part = reopen(saved(part_));
    ASSERT_NE(part, 0u);
    const host::cam::Session* after = host::cam::session_of_part(part);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->prefs, before.prefs);
    EXPECT_EQ(after->post_template, before.post_template);
    EXPECT_EQ(after->config_file, before.config_file);
    EXPECT_EQ(types(opt()), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(subtypes(opt(), 0, cls().opr), (std::vector<std::string>{"ROUGH", "FINISH"}));
    EXPECT_EQ(setup_tree(), tree);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ho::require(OM_ask_object_tag(CAM_session_ask_library_object(CAM_session_ask_current(),
                                                                                 host::cam::kLibraryNames[i])))
                      .name.str(),
                  host::cam::kLibraryNames[i]);
    // The operation, its values and its template in the new part.
    const unsigned int again = ho::next_named(part, "ROUGH", 0, [&](const ho::Object& x) {
        // The template is filed under cls().opr but makes an object of cls().mmcop, so the search
        // asks for the made class.
        return x.cls == cls().mmcop;
    });
    ASSERT_NE(again, 0u);
    EXPECT_EQ(row(again).params, row(op_tag).params);
    // The expected tag comes from the reopened part's own table; tmpl belongs to the part that was
    // saved.
    EXPECT_EQ(row(again).made_from, OPT_ask_template(opt(), "alpha", "ROUGH", cls().opr));
}

// init() is not called here, so part_ has no session when it is saved.
TEST_F(CamSection, APartWithoutASessionSavesNoSection) {
    for (const auto& [id, payload] : saved(part_).sections) EXPECT_NE(id, "CAMS");
}

// Little-endian words as they stand in the section.
std::string words(std::initializer_list<unsigned> values) {
    // Lowest byte first, four bytes a value: 211 becomes D3 00 00 00.
    std::string out;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

TEST_F(CamSection, RowsOutOfTheirRangesMakeTheFileCorrupt) {
    init();
    // 211 and 77 are markers: their words are searched for in the payload below, and find() takes
    // the first match.
    CP_set_check_geom_color(211);
    CP_set_visible_scrollable_items(77);
    const pf::Image sound = saved(part_);
    // One past the last index stands for "not found", which the assertion after the loop catches.
    std::size_t cams = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "CAMS") cams = i;
    ASSERT_LT(cams, sound.sections.size());

    struct Case {
        const char* what;
        std::string from, to;
    };
    // The replacements are as long as what they replace, so the bytes after them keep their
    // places. The strings with zero bytes are given their length, 4 + 5 = 9, because a plain
    // literal would end at its first zero.
    const Case cases[] = {
        {"a colour of 217", words({211}), words({217})},
        {"visible items 0", words({77}), words({0})},
        {"another count of preferences", words({host::cam::kIntPrefCount}), words({host::cam::kIntPrefCount + 1})},
        {"a class of no template", std::string("\x05\0\0\0OPR_c", 9), std::string("\x05\0\0\0OPT_c", 9)},
        {"a payload cut short", "", ""},
        {"no section", "", ""},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        std::string& payload = image.sections[cams].second;
        // A part without a session may lack the section, but this image still has the rest of a
        // part that had one, and is refused.
        if (std::string(c.what) == "no section") {
            image.sections.erase(image.sections.begin() + static_cast<long>(cams));
        } else if (c.from.empty()) {
            payload.pop_back();
        } else {
            const std::size_t at = payload.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.what;
            payload.replace(at, c.from.size(), c.to);
        }
        // Counted before apply(), so an object left behind by the refused part would show as a
        // difference.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "cams.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
}

}  // namespace cam_section_test
