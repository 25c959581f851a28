// Import of cutter-location files: paths into operations of a program
// group with the file's points in order, refused lines in the log, the
// codes of a failed import with the part as it was and no pool left, and
// imported paths that come back with the part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_clsf.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/objects.h"
#include "kx_clsf.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace {

using camtest::CamTest;

// Two paths; line 9 holds a bad number.
constexpr const char* kTwoPaths =
    "$$ two paths of the fixture\n"
    "TOOL PATH/SLOT_A,TOOL,EM8\n"
    "TLDATA/MILL,8.0,0.5,30.0\n"
    "FEDRAT/MMPM,320.0\n"
    "GOTO/12.5,7.25,3.0\n"
    "GOTO/42.5,7.25,3.0\n"
    "END-OF-PATH\n"
    "TOOL PATH/SLOT_B\n"
    "GOTO/1.5,2.o,3.0\n"
    "RAPID\n"
    "GOTO/61.0,-4.5,25.0\n"
    "GOTO/61.0,-4.5,1.75,0,0.6,0.8\n"
    "END-OF-PATH\n";

class Clsf : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(session());
        root_ = OM_ask_object_tag(SETUP_ask_root(TAG_ask_pointer_of_tag(SETUP_ask_current_setup()), CAM_VIEW_PROGRAM));
        ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog_), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(root_, prog_), 0);
        root_members_ = members(root_);
    }
    static std::vector<tag> members(tag group) {
        int n = 0;
        tag* list = nullptr;
        EXPECT_EQ(KX_NCGROUP_ask_member_list(group, &n, &list), 0);
        std::vector<tag> out(list, list + n);
        KX_free(list);
        return out;
    }
    static std::string name_of(tag t) {
        char name[KX_OPER_NAME_SIZE] = "";
        EXPECT_EQ(KX_OPER_ask_name_from_tag(t, name), 0);
        return name;
    }
    // The ends of the operation's motions: x, y, z, feed and type each.
    static std::vector<std::vector<double>> points(tag op) {
        int n = 0;
        CAM_path_point_t* p = nullptr;
        CAM_PATH_ask_points(op, &n, &p);
        std::vector<std::vector<double>> out;
        for (int i = 0; i < n; ++i)
            out.push_back({p[i].point[0], p[i].point[1], p[i].point[2], p[i].feed, double(p[i].motion_type)});
        KX_free(p);
        return out;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    tag root_ = NULL_TAG, prog_ = NULL_TAG;
    std::vector<tag> root_members_;  // the null group and the program
};

TEST_F(Clsf, TwoPathsBecomeTwoOperationsWithTheFilesPointsInOrder) {
    ASSERT_EQ(host::objects::find(prog_)->name, "PROGRAM");
    // The imported operations take their template's values: a cut feed
    // unlike the parameter table's 250 shows that a cut without a feed of
    // its own takes the operation's.
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    const unsigned int tmpl = OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c"));
    ASSERT_NE(tmpl, 0u);
    host::cam::Param feed;
    feed.name = "feed_cut";
    feed.kind = host::cam::Param::Real;
    feed.r = 415.0;
    host::cam::edit_row(tmpl).params.push_back(feed);
    write_file("two.cls", kTwoPaths);
    ASSERT_EQ(KX_CLSF_import("two.cls", "program"), 0);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
    const std::vector<tag> ops = members(prog_);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(name_of(ops[0]), "SLOT_A");
    EXPECT_EQ(name_of(ops[1]), "SLOT_B");
    using P = std::vector<std::vector<double>>;
    EXPECT_EQ(points(ops[0]), (P{{12.5, 7.25, 3.0, 320, CAM_MOTION_CUT}, {42.5, 7.25, 3.0, 320, CAM_MOTION_CUT}}));
    // The bad line is left out; a cut without a feed takes the operation's.
    EXPECT_EQ(points(ops[1]), (P{{61.0, -4.5, 25.0, 0, CAM_MOTION_RAPID}, {61.0, -4.5, 1.75, 415, CAM_MOTION_CUT}}));
    // The last GOTO's own tool axis; the ones before keep +z.
    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(ops[1], &n, &p);
    ASSERT_EQ(n, 2);
    EXPECT_EQ((std::vector<double>{p[0].axis[0], p[0].axis[1], p[0].axis[2]}), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ((std::vector<double>{p[1].axis[0], p[1].axis[1], p[1].axis[2]}), (std::vector<double>{0, 0.6, 0.8}));
    KX_free(p);
    operation_status status = 0;
    ASSERT_EQ(KX_OPER_ask_status(ops[0], &status), 0);
    EXPECT_EQ(status, KX_OPER_STATUS_GENERATED);
    const std::string log = read("two.cls.log");
    EXPECT_NE(log.find("paths read 2\nmotions read 4\nlines read 13\nlines refused 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("line 9: bad number '2.o' (argument 2)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("path SLOT_B at line 8: operation SLOT_B, 2 motions, 0 commands\n"), std::string::npos) << log;
}

TEST_F(Clsf, ImportedPathsComeBackWithThePart) {
    write_file("back.cls", kTwoPaths);
    ASSERT_EQ(KX_CLSF_import("back.cls", nullptr), 0);
    const std::vector<tag> ops = members(root_);
    ASSERT_EQ(ops.size(), root_members_.size() + 2);  // the two operations last
    const tag slot_a = ops[ops.size() - 2];
    const auto before = points(slot_a);
    int kind = 0, size = 0;
    const void* data = nullptr;
    CAM_PATH_ask_event(slot_a, 0, &kind, &data, &size);
    const std::string tool_change(static_cast<const char*>(data), static_cast<std::size_t>(size));
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    tag part = NULL_TAG;
    load_status load{};
    ASSERT_EQ(KX_PART_open("cam_block.prt", &part, &load), 0);
    const tag op = host::objects::next_named(part, "SLOT_A", 0, [](const host::objects::Object& o) {
        return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
    });
    ASSERT_NE(op, NULL_TAG);
    EXPECT_EQ(points(op), before);
    ASSERT_EQ(CAM_PATH_ask_event_count(op), 3);
    CAM_PATH_ask_event(op, 0, &kind, &data, &size);
    EXPECT_EQ(kind, 205);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), tool_change);
}

TEST_F(Clsf, AFailedImportAnswersItsCodeAndLeavesThePartAsItWas) {
    write_file("good.cls", kTwoPaths);
    std::filesystem::create_directory("folder.cls");
    write_file("binary.cls", std::string("TOOL PATH/A\n\0", 13));
    struct Case {
        const char* file;
        const char* group;
        int code;
    };
    const Case cases[] = {
        {"missing.cls", nullptr, CLSF_ERR_NO_FILE},
        {"folder.cls", nullptr, CLSF_ERR_NO_FILE},
        {"binary.cls", nullptr, CLSF_ERR_NOT_TEXT},
        {"good.cls", "NO_PROGRAM", CLSF_ERR_NO_GROUP},
        {nullptr, nullptr, 1345000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KX_CLSF_import(c.file, c.group), c.code) << (c.file ? c.file : "null");
        EXPECT_EQ(CMEM_ask_live_pools(), 0);
        EXPECT_EQ(members(root_), root_members_);
        EXPECT_TRUE(members(prog_).empty());
    }
    EXPECT_FALSE(std::filesystem::exists("missing.cls.log"));
    // A log that cannot be written fails the import, which is rolled back.
    std::filesystem::create_directory("good.cls.log");
    EXPECT_EQ(KX_CLSF_import("good.cls", nullptr), CLSF_ERR_NO_LOG);
    EXPECT_EQ(members(root_), root_members_);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
}

TEST_F(Clsf, NeedsTheInterfaceAndASession) {
    fresh();
    write_file("early.cls", kTwoPaths);
    EXPECT_EQ(KX_CLSF_import("early.cls", nullptr), 1105000);
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    EXPECT_EQ(KX_CLSF_import("early.cls", nullptr), 1345004);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
}

}  // namespace
