// The OPT object: loading its text, listing types and subtypes, adding the
// types of a file, finding a template, and the keys of template files.
// Text that does not parse leaves the table as it was.
#include <string>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_opt_test {

namespace ho = host::objects;
using Names = std::vector<std::string>;

// Loads template text into the session's OPT object and checks what its lists and lookups answer.
// SetUp replaces the table with a small known one, the types alpha and beta, and the tests compare
// against it after good and bad input. The helpers types(), subtypes() and keys() turn the C lists
// into vectors, and add() sends text through a real file to OPT_add_type. Much of the checking is
// about failure: text that is refused must leave types, live objects and memory blocks as they
// were.
class CamOpt : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        ASSERT_EQ(OPT_load(opt(), kSmallOpt), 1);
    }
    // OPT_add_type of a file written for the test.
    int add(const std::string& name, const std::string& text) {
        // OPT_add_type takes the directory and the name without its ending, so the path is cut in
        // two. The 5 is the slash plus ".opt": for "/tmp/more.opt", 13 characters with a directory
        // of 4, the name starts at 5 and has 13 - 4 - 5 = 4 characters, "more".
        const std::string path = write_file(name + ".opt", text);
        const std::string dir = path.substr(0, path.rfind('/'));
        const std::string base = path.substr(dir.size() + 1, path.size() - dir.size() - 5);
        return OPT_add_type(opt(), dir.c_str(), base.c_str());
    }
};

TEST_F(CamOpt, ListsTypesAndSubtypesByClass) {
    EXPECT_EQ(types(opt()), (Names{"alpha", "beta"}));
    EXPECT_EQ(subtypes(opt(), 0, cls().opr), (Names{"ROUGH", "FINISH"}));
    EXPECT_EQ(subtypes(opt(), 0, cls().nctask), (Names{"PROGRAM"}));
    EXPECT_EQ(subtypes(opt(), 0, cls().ncmthd), (Names{"ROUGH"}));
    EXPECT_EQ(subtypes(opt(), 0, cls().ncgeom), Names{});
    EXPECT_EQ(subtypes(opt(), 1, cls().opr), (Names{"TURN"}));
    // Classes match exactly: the operation's own class is not OPR_c.
    EXPECT_EQ(subtypes(opt(), 0, cls().mmcop), Names{});
    // Two types give the indexes 0 and 1, so these are the nearest values outside on either side.
    for (int bad : {-1, 2})
        EXPECT_EQ(raised([&] { subtypes(opt(), bad, cls().opr); }), HOST_ERR_BAD_ARGUMENT) << bad;
    // Both outputs start with wrong values, so 0 and null can only come from the call. The pointer
    // made from "this" is just a non-null value and is not followed.
    int n = 5;
    char** names = reinterpret_cast<char**>(this);
    OPT_ask_subtypes(opt(), 0, cls().ncgeom, &n, &names);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
}

TEST_F(CamOpt, FindsATemplateByTypeSubtypeAndClass) {
    const unsigned int rough = OPT_ask_template(opt(), "alpha", "ROUGH", cls().opr);
    ASSERT_NE(rough, 0u);
    EXPECT_EQ(OM_ask_class(rough), cls().param);
    // The template is listed under OPR_c but makes objects of another class, mmcop. Listing and
    // lookup go by the first, creation by the second.
    EXPECT_EQ(row(rough).makes, cls().mmcop);
    // The same type and subtype name two templates, one for an operation and one for a method, so
    // the class is needed to tell them apart.
    const unsigned int method = OPT_ask_template(opt(), "alpha", "ROUGH", cls().ncmthd);
    EXPECT_NE(method, rough);
    EXPECT_EQ(row(method).makes, cls().ncmthd);  // its own class when no MAKES
    EXPECT_EQ(row(method).params[0].r, 2.5);
    EXPECT_EQ(OPT_ask_template(opt(), "alpha", "ROUGH", cls().nctask), 0u);
    EXPECT_EQ(OPT_ask_template(opt(), "beta", "ROUGH", cls().opr), 0u);
    EXPECT_EQ(OPT_ask_template(opt(), "gamma", "ROUGH", cls().opr), 0u);
    EXPECT_EQ(OPT_ask_template(opt(), nullptr, "ROUGH", cls().opr), 0u);
    EXPECT_EQ(raised([&] { OPT_ask_template(ptr(SETUP_ask_current_setup()), "alpha", "ROUGH", cls().opr); }),
              HOST_ERR_WRONG_CLASS);
}

TEST_F(CamOpt, LoadingReplacesTheTemplates) {
    const unsigned int old = OPT_ask_template(opt(), "alpha", "ROUGH", cls().opr);
    ASSERT_EQ(OPT_load(opt(), "TYPE only\nEND\n"), 1);
    EXPECT_EQ(types(opt()), (Names{"only"}));
    // A load destroys the templates it replaces, so a tag obtained before it must be looked up
    // again afterwards.
    EXPECT_FALSE(ho::is_alive(old));
    // Text with nothing but a comment is valid and empties the table, unlike the refused texts of
    // the next test.
    ASSERT_EQ(OPT_load(opt(), "# nothing\n"), 1);
    EXPECT_EQ(types(opt()), Names{});
}

TEST_F(CamOpt, TextThatDoesNotParseLeavesTheTableAsItWas) {
    std::string many_types;
    // Counting from 0 up to and including 256 gives 257 types, one over the limit. The parameters
    // below are counted the same way, all within one template.
    for (int i = 0; i <= 256; ++i) many_types += "TYPE t" + std::to_string(i) + "\nEND\n";
    std::string many_params = "TYPE p\nTEMPLATE OPR_c X\n";
    for (int i = 0; i <= 256; ++i) many_params += "INT v" + std::to_string(i) + " 1\n";
    many_params += "END\nEND\n";
    const std::string name31(31, 'n');
    // A null text is filled in by the loop, which recognises the case by its description. Changing
    // such a description here alone would leave the text empty and test something else.
    const char* cases[][2] = {
        {"a word outside a type", "TEMPLATE OPR_c X\n"},
        {"a type without a name", "TYPE\nEND\n"},
        {"a type named twice", "TYPE a\nEND\nTYPE a\nEND\n"},
        {"a type name of 31", nullptr},
        {"a class of no group kind", "TYPE a\nTEMPLATE PARAM_c X\nEND\nEND\n"},
        {"an unknown class", "TYPE a\nTEMPLATE PLANET_c X\nEND\nEND\n"},
        {"a template given twice", "TYPE a\nTEMPLATE OPR_c X\nEND\nTEMPLATE OPR_c X\nEND\nEND\n"},
        {"a template making OPT objects", "TYPE a\nTEMPLATE OPR_c X\nMAKES OPT_c\nEND\nEND\n"},
        {"an integer with letters", "TYPE a\nTEMPLATE OPR_c X\nINT n 12x\nEND\nEND\n"},
        {"an integer too big", "TYPE a\nTEMPLATE OPR_c X\nINT n 99999999999999999999\nEND\nEND\n"},
        {"a number that is not finite", "TYPE a\nTEMPLATE OPR_c X\nREAL r inf\nEND\nEND\n"},
        {"a parameter given twice", "TYPE a\nTEMPLATE OPR_c X\nINT n 1\nREAL n 2\nEND\nEND\n"},
        {"a quote not closed", "TYPE a\nTEMPLATE OPR_c X\nTEXT t \"open\nEND\nEND\n"},
        {"a type not ended", "TYPE a\nTEMPLATE OPR_c X\nEND\n"},
        {"257 types", nullptr},
        {"257 parameters", nullptr},
        {"a text too long", nullptr},
    };
    for (auto& c : cases) {
        std::string text = c[1] ? c[1] : "";
        const std::string what = c[0];
        if (what == "a type name of 31") text = "TYPE " + name31 + "\nEND\n";
        if (what == "257 types") text = many_types;
        if (what == "257 parameters") text = many_params;
        // The type takes 11 characters, so the text is 11 over the limit. The rest is one comment
        // line, which leaves the length as the only thing wrong.
        if (what == "a text too long") text = "TYPE a\nEND\n" + std::string(host::cam::kMaxOptText, '#');
        // Several cases fail only after a template has been read, such as the one given twice. An
        // equal count afterwards shows that no object made on the way was left behind.
        const std::size_t live = ho::live_objects().size();
        EXPECT_EQ(OPT_load(opt(), std::string(text).c_str()), 0) << what;
        EXPECT_EQ(ERROR_ask_failure_code(), CAM_ERR_BAD_OPT_TEXT) << what;
        EXPECT_EQ(types(opt()), (Names{"alpha", "beta"})) << what;
        EXPECT_EQ(ho::live_objects().size(), live) << what;
    }
    // The limits themselves are taken.
    std::string limit_types;
    for (int i = 0; i < 256; ++i) limit_types += "TYPE t" + std::to_string(i) + "\nEND\n";
    EXPECT_EQ(OPT_load(opt(), limit_types.c_str()), 1);
    EXPECT_EQ(types(opt()).size(), 256u);
    EXPECT_EQ(OPT_load(opt(), ("TYPE " + std::string(30, 'n') + "\nEND\n").c_str()), 1);
    EXPECT_EQ(OPT_load(opt(), nullptr), 0);
    EXPECT_EQ(ERROR_ask_failure_code(), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamOpt, AddTypeAppendsTheTypesOfAFile) {
    // Success is 0 here and failures are codes, whereas OPT_load answers 1 for success and 0 for
    // failure.
    EXPECT_EQ(add("more", "TYPE gamma\nTEMPLATE NCGEOM_c MCS\nREAL clearance 5\nEND\nEND\nTYPE delta\nEND\n"), 0);
    EXPECT_EQ(types(opt()), (Names{"alpha", "beta", "gamma", "delta"}));
    EXPECT_NE(OPT_ask_template(opt(), "gamma", "MCS", cls().ncgeom), 0u);
    struct Case {
        const char* what;
        std::string name, text;
        int code;
    };
    const Case cases[] = {
        {"a type in the table", "again", "TYPE alpha\nEND\n", CAM_ERR_TYPE_EXISTS},
        {"text that does not parse", "broken", "TYPE epsilon\n", CAM_ERR_BAD_OPT_TEXT},
        {"a NUL in the file", "nul", std::string("TYPE epsilon\nEND\n\0", 18), CAM_ERR_BAD_OPT_TEXT},
    };
    // The cases run one after another on the same table, so the four types must survive each
    // failure for the next comparison to hold.
    for (const Case& c : cases) {
        EXPECT_EQ(add(c.name, c.text), c.code) << c.what;
        EXPECT_EQ(types(opt()), (Names{"alpha", "beta", "gamma", "delta"})) << c.what;
    }
    EXPECT_EQ(OPT_add_type(opt(), "/nonexistent", "set"), CAM_ERR_NO_TEMPLATE_FILE);
    EXPECT_EQ(OPT_add_type(opt(), ::testing::TempDir().c_str(), nullptr), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(types(opt()).size(), 4u);
}

TEST_F(CamOpt, ANewOptObjectTakesTheSessionsPlace) {
    const OM_class_descriptor_t* d = OM_ask_class_descriptor(cls().opt);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->create, nullptr);
    void* before = opt();
    const unsigned int old_template = OPT_ask_template(before, "alpha", "ROUGH", cls().opr);
    // The new object is made for the current session and replaces its OPT object. It starts empty,
    // and the templates of the old one are destroyed with the change.
    OPT_create_parms_t parms{CAM_session_ask_current()};
    void* made = d->create(&parms);
    EXPECT_EQ(opt(), made);
    EXPECT_NE(made, before);
    EXPECT_EQ(types(made), Names{});
    EXPECT_FALSE(ho::is_alive(old_template));
    EXPECT_NE(d->create(nullptr), nullptr);  // the work part's session
    // Without parameters the session comes from the work part, so with no work part there is none
    // to find and the call raises.
    CONTEXT_set_work_part(0);
    EXPECT_EQ(raised([&] { d->create(nullptr); }), CAM_ERR_NO_SESSION);
}

TEST_F(CamOpt, TemplateKeysAreTheFilesSections) {
    // Lines under a key, such as x=1, are passed over, and a carriage return at the end of a line
    // does no harm. Digits, underscores and hyphens are allowed, and the keys keep their order and
    // case.
    EXPECT_EQ(keys(write_file("k.dat", "# head\n\n[ONE]\nx=1\n[TWO_2]\r\n[three-3]\n")),
              (Names{"ONE", "TWO_2", "three-3"}));
    int n = 9;
    char** k = reinterpret_cast<char**>(this);
    OPT_ask_template_keys(write_file("none.dat", "# only a comment\n").c_str(), &n, &k);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(keys(write_file("limit.dat", "[" + std::string(63, 'k') + "]\n")).front().size(), 63u);
    const char* refused[][2] = {
        {"an empty key", "[]\n"},
        {"a blank in a key", "[a b]\n"},
        {"an open bracket", "[open\n"},
        {"text before the first key", "text\n[A]\n"},
        {"a key given twice", "[A]\n[A]\n"},
        {"a key of 64", nullptr},
    };
    // The null entry stands for a key of 64 characters, one more than the 63 accepted above.
    for (auto& c : refused) {
        const std::string text = c[1] ? c[1] : "[" + std::string(64, 'k') + "]\n";
        EXPECT_EQ(raised([&] { keys(write_file("bad.dat", text)); }), CAM_ERR_BAD_TEMPLATE_KEYS) << c[0];
    }
    EXPECT_EQ(raised([&] { keys("/nonexistent/keys.dat"); }), CAM_ERR_NO_TEMPLATE_FILE);
    EXPECT_EQ(raised([&] { keys(::testing::TempDir()); }), CAM_ERR_NO_TEMPLATE_FILE);  // a directory
}

TEST_F(CamOpt, ListsAreFreedWhole) {
    const std::size_t blocks = host::control::live_blocks();
    types(opt());
    subtypes(opt(), 0, cls().opr);
    keys(CAM_session_ask_post_template(CAM_session_ask_current()));
    EXPECT_EQ(host::control::live_blocks(), blocks);
    // A failure inside the copy of a list leaves no block behind.
    host::control::raise_on("SM_alloc_persistent", HOST_ERR_NO_MEMORY, 2);
    EXPECT_EQ(raised([&] { types(opt()); }), HOST_ERR_NO_MEMORY);
    host::control::clear_scripts();
    EXPECT_EQ(host::control::live_blocks(), blocks);
    // A release that fails gives back every other block of the keys.
    int n = 0;
    char** k = nullptr;
    OPT_ask_template_keys(CAM_session_ask_post_template(CAM_session_ask_current()), &n, &k);
    ASSERT_EQ(n, 4);
    // Kept aside because the array k is released too, and this string is the block whose release
    // is made to fail.
    char* second = k[1];
    host::control::raise_on("SM_free", HOST_ERR_BAD_BLOCK, 2);
    EXPECT_EQ(raised([&] { OPT_free_template_keys(n, k); }), HOST_ERR_BAD_BLOCK);
    host::control::clear_scripts();
    // One block more than at the start: the error did not stop the release of the other keys and
    // the array. The test then frees the remaining string itself, once the scripted failure is
    // cleared.
    EXPECT_EQ(host::control::live_blocks(), blocks + 1);  // the one that failed to go
    SM_free(second);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

}  // namespace cam_opt_test
