// Fixture of the manufacturing tests: a reset host with a millimetre work
// part holding a block, helpers that read the session's lists into
// vectors (freeing the host's blocks), and files written for a test.
#ifndef TESTS_HOST_APPS_MACHINING_CAM_FIXTURE_H
#define TESTS_HOST_APPS_MACHINING_CAM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_session.h"
#include "tests/host/model/feature/feature_model_test.h"

class CamTest : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        block_ = feature("BLOCK", {"30", "20", "6"}, {0, 0, 0});
        ASSERT_NE(block_, 0u);
    }
    void TearDown() override {
        // The files a test wrote go with it (and whatever the code under
        // test wrote beside them under their names).
        for (const std::string& path : written()) {
            std::error_code ignored;
            for (const char* suffix : {"", ".log", ".partial"}) std::filesystem::remove(path + suffix, ignored);
        }
        written().clear();
        FeatureModelTest::TearDown();
    }

    static const host::cam::Classes& cls() { return host::cam::classes(); }
    static void init() { ASSERT_EQ(raised([] { CAM_session_init(); }), 0); }
    static void* opt() { return CAM_session_ask_opt(CAM_session_ask_current()); }

    static std::vector<std::string> take(int count, char** names, void (*release)(void*)) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(names[i]);
            release(names[i]);
        }
        if (names) release(names);
        return out;
    }
    static std::vector<std::string> types(void* table) {
        int n = -1;
        char** names = nullptr;
        OPT_ask_types(table, &n, &names);
        return take(n, names, [](void* b) { CMEM_private_delete_object(b, __LINE__, "cam_fixture"); });
    }
    static std::vector<std::string> subtypes(void* table, int type, OM_class_t c) {
        int n = -1;
        char** names = nullptr;
        OPT_ask_subtypes(table, type, c, &n, &names);
        return take(n, names, [](void* b) { CMEM_private_delete_object(b, __LINE__, "cam_fixture"); });
    }
    static std::vector<std::string> keys(const std::string& file) {
        int n = -1;
        char** k = nullptr;
        OPT_ask_template_keys(file.c_str(), &n, &k);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.emplace_back(k[i]);
        OPT_free_template_keys(n, k);
        return out;
    }
    // Writes `text` to a file of the test's own in the temporary directory;
    // answers its path.
    static std::string write_file(const std::string& name, const std::string& text) {
        const std::string path = ::testing::TempDir() + "cam_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
        std::ofstream(path, std::ios::binary) << text;
        written().push_back(path);
        return path;
    }
    static std::vector<std::string>& written() {
        static std::vector<std::string> paths;
        return paths;
    }
    // The object of a tag by pointer.
    static void* ptr(unsigned int t) { return TAG_ask_pointer_of_tag(t); }
    static const host::cam::Row& row(unsigned int t) { return *host::cam::find_row(t); }
    // An object made from the session's template (type, subtype, class)
    // with its type names and values, as the interface's creators make
    // them; its pointer.
    static void* make_object_of(const char* type, const char* subtype, OM_class_t c, const char* name) {
        void* tmpl = ptr(OPT_ask_template(opt(), type, subtype, c));
        EXPECT_NE(tmpl, nullptr) << subtype;
        void* made = PARAM_create_object(tmpl, name);
        CAM_object_set_type_names(made, type, subtype);
        CAM_object_set_template(made, tmpl);
        CAM_object_init_from_template(made);
        return made;
    }

    unsigned int block_ = 0;
};

// Little-endian 32-bit words of part-file sections, as the sections'
// tests write, read and patch them.
inline std::string le_words(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
inline unsigned le_word_at(const std::string& s, std::size_t at) {
    unsigned v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
inline void le_put_word(std::string& s, std::size_t at, unsigned v) { s.replace(at, 4, le_words({v})); }

// A small template file: two types; the first with two operation
// templates, a program and a method, the second with one operation.
inline constexpr const char* kSmallOpt = R"(# fixture
TYPE alpha
  TEMPLATE OPR_c ROUGH
    MAKES MMCOP_c
    INT passes 3
    REAL stock 1.25
    TEXT note "two words"
  END
  TEMPLATE OPR_c FINISH
  END
  TEMPLATE NCTASK_c PROGRAM
  END
  TEMPLATE NCMTHD_c ROUGH
    REAL stock 2.5
  END
END
TYPE beta
  TEMPLATE OPR_c TURN
    MAKES LMCOP_c
  END
END
)";

#endif
