// User-defined features of every form kind the host places: each exported
// from a block, imported into a part holding the same block and put where
// the import carried it makes the body the feature itself made (volume,
// box, the radii of its faces), before and after its input parameter
// changes. A groove's ring keeps the outer radius it was given on its face.
// Definitions of the first file version still read; damaged ones import
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "form_fixture.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/form_place.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "kx_modl_parms.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

namespace pf = host::part_file;
using form_test::FormFeature;

double at_top[] = {50, 25, 20}, into[] = {0, 0, -1}, out_of[] = {0, 0, 1}, along_x[] = {1, 0, 0};
// An X direction across the block's edges: its travel shows in the box.
double slanted_x[] = {0.6, 0.8, 0};
// Half way up the boss the grooves go round.
double on_boss[] = {50, 25, 27.5};

// A boss of diameter 30 and height 15 on the top face of `body`, and its
// cylindrical face: what the grooves are cut into.
tag boss_face(tag body, tag top) {
    tag boss = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_boss(at_top, out_of, "30", "15", "0", top, &boss), 0);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_CYLINDER && std::fabs(r1 - 15) < 1e-9) return host::kernel::object_of(f);
    }
    ADD_FAILURE() << "no boss face";
    return NULL_TAG;
}

tag top_face(tag body) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999 && std::fabs(p[2] - 20) < 1e-9)
            return host::kernel::object_of(f);
    }
    ADD_FAILURE() << "no top face";
    return NULL_TAG;
}

double volume_of(tag body) {
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_VOLUME];
}

// The kinds and radii of a body's curved faces, each once.
std::vector<std::tuple<int, long long, long long>> curved_faces(tag body) {
    std::vector<std::tuple<int, long long, long long>> out;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type != ZQ_SURF_PLANE) out.emplace_back(type, std::llround(r1 * 1e5), std::llround(r2 * 1e5));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The two bodies alike: volume, box and the radii of their curved faces.
void expect_same_body(tag made, tag placed) {
    EXPECT_NEAR(volume_of(placed), volume_of(made), 1e-7 * volume_of(made));
    double a[6], b[6];
    PX_ask_box(made, a);
    PX_ask_box(placed, b);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], a[i], 1e-6) << "box number " << i;
    EXPECT_EQ(curved_faces(placed), curved_faces(made));
}

struct KindCase {
    const char* name;
    const char* kind;  // the host's kind of the feature made
    bool groove;
    const char* first;   // the input parameter's value when exported
    const char* second;  // and the one given afterwards
    int (*make)(tag face, tag* out);  // a feature driven by udf_size
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class UdfKinds : public FormFeature, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        FormFeature::SetUp();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("udf_kinds_" + std::string(GetParam().name));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        FormFeature::TearDown();
    }
    std::filesystem::path dir_;
};

TEST_P(UdfKinds, ExportedImportedAndPutWhereItWasMakesTheSameBody) {
    const KindCase& c = GetParam();
    ASSERT_EQ(KX_MODL_create_exp((std::string("udf_size=") + c.first).c_str()), 0);
    const tag face = c.groove ? boss_face(body_, top_) : top_;
    tag feature = NULL_TAG;
    ASSERT_EQ(c.make(face, &feature), 0);
    ASSERT_EQ(host::feature::find(feature)->kind, c.kind);
    const std::string file = (dir_ / "kind.udf").string();
    const udf_input_parm parms[] = {{"udf_size", "Size?"}};
    ASSERT_EQ(KX_MODL_export_udf(file.c_str(), 1, parms, UDF_ATTACH_NONE), 0);
    // Only a kind that keeps numbers beyond its place needs the second
    // version; the others stay readable by programs built before it.
    {
        std::string bytes;
        ASSERT_EQ(pf::read_file(file, bytes), 0);
        EXPECT_NE(bytes.find(c.groove ? "UDF2" : "UDF1"), std::string::npos);
        EXPECT_EQ(bytes.find(c.groove ? "UDF1" : "UDF2"), std::string::npos);
    }

    // The same block (and boss) in a part of its own.
    const tag target = host::parts::create("target.prt");
    CONTEXT_set_work_part(target);
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(target, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    const tag body = FREC_ask_body(block);
    if (c.groove) boss_face(body, top_face(body));
    const double before = volume_of(body);

    double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, point[3] = {0, 0, 0};
    tag udf = NULL_TAG;
    ASSERT_EQ(KX_MODL_import_udf(file.c_str(), orientation, point, &udf), 0);
    const tag tool = FREC_ask_body(UDF_ask_meta_frec(udf));
    if (c.groove) {
        // The ring reaches out to the radius the groove was given on the
        // boss: the corner of the boss face's box (15 across, 15 along
        // both axes) and the lead of 1 beyond it.
        const double outer = 15 * std::sqrt(2.0) + 1;
        const std::vector<double>& numbers = host::feature::find(feature)->numbers;
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(host::feature::form::kNumbers) + 1);
        EXPECT_NEAR(numbers[host::feature::form::kNumbers], outer, 1e-9);
        double box[6];
        PX_ask_box(tool, box);
        EXPECT_NEAR(box[3] - box[0], 2 * outer, 1e-6);
        EXPECT_NEAR(box[4] - box[1], 2 * outer, 1e-6);
        EXPECT_NEAR((box[0] + box[3]) / 2, 50, 1e-6);
        EXPECT_NEAR((box[1] + box[4]) / 2, 25, 1e-6);
    }
    tag placed = NULL_TAG;
    ASSERT_EQ(KX_MODL_boolean_udf(udf, NULL_TAG, NULL_TAG, nullptr, 0, nullptr, 0, nullptr, 0, &placed), 0);
    EXPECT_EQ(placed, UDF_ask_meta_frec(udf));
    EXPECT_GT(std::fabs(volume_of(body) - before), 1.0);
    expect_same_body(body_, body);

    // A new value: by prompt in the target, by its expression at home.
    char prompt[] = "Size?";
    std::string value = c.second;
    char* prompts[] = {prompt};
    char* values[] = {value.data()};
    const double first = volume_of(body);
    ASSERT_EQ(KX_MODL_set_udf_parms(udf, prompts, values, 1), 0);
    EXPECT_GT(std::fabs(volume_of(body) - first), 1.0);
    CONTEXT_set_work_part(part_);
    ASSERT_EQ(KX_MODL_edit_exp((std::string("udf_size=") + c.second).c_str()), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_same_body(body_, body);

    // Saved and read back, the placed feature is the same and its value
    // still drives it.
    const double second = volume_of(body);
    const auto faces = curved_faces(body);
    tag reopened = target;
    std::map<unsigned int, unsigned int> read = reopen_part(reopened, kxtest::fresh_process);
    const tag body2 = read[body], udf2 = read[udf];
    ASSERT_TRUE(UDF_frec_is_a_udf(udf2));
    EXPECT_NEAR(volume_of(body2), second, 1e-7 * second);
    EXPECT_EQ(curved_faces(body2), faces);
    std::string back = c.first;
    values[0] = back.data();
    ASSERT_EQ(KX_MODL_set_udf_parms(udf2, prompts, values, 1), 0);
    EXPECT_NEAR(volume_of(body2), first, 1e-7 * first);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormKind, UdfKinds,
    ::testing::Values(
        KindCase{"simple_hole", "SIMPLE HOLE", false, "7.5", "5.5",
                 [](tag face, tag* out) {
                     return KX_MODL_create_simple_hole(at_top, into, "udf_size", "8", "118", face, NULL_TAG, out);
                 }},
        KindCase{"c_bore_hole", "CBORE_HOLE", false, "13", "15",
                 [](tag face, tag* out) {
                     return KX_MODL_create_c_bore_hole(at_top, into, "6", "10", "udf_size", "4", "118", face,
                                                       NULL_TAG, out);
                 }},
        KindCase{"c_sunk_hole", "CSUNK_HOLE", false, "12", "14",
                 [](tag face, tag* out) {
                     return KX_MODL_create_c_sunk_hole(at_top, into, "6", "10", "udf_size", "90", "118", face,
                                                       NULL_TAG, out);
                 }},
        KindCase{"boss", "BOSS", false, "18", "22",
                 [](tag face, tag* out) {
                     return KX_MODL_create_boss(at_top, out_of, "udf_size", "10", "7", face, out);
                 }},
        KindCase{"cyl_pocket", "CYL_POCKET", false, "16", "19",
                 [](tag face, tag* out) {
                     return KX_MODL_create_cyl_pocket(at_top, into, "udf_size", "7", "2", "1", face, out);
                 }},
        KindCase{"rect_pocket", "RECT_POCKET", false, "17", "21",
                 [](tag face, tag* out) {
                     const char* sizes[] = {"30", "udf_size", "8"};
                     return KX_MODL_create_rect_pocket(at_top, into, slanted_x, sizes, "2", "1", "0", face, out);
                 }},
        KindCase{"rect_pad", "RECT_PAD", false, "6", "9",
                 [](tag face, tag* out) {
                     const char* sizes[] = {"30", "12", "udf_size"};
                     return KX_MODL_create_rect_pad(at_top, out_of, along_x, sizes, "2", "4", face, out);
                 }},
        KindCase{"rect_slot", "RECT_SLOT", false, "6", "8",
                 [](tag face, tag* out) {
                     return KX_MODL_create_rect_slot(at_top, into, slanted_x, "udf_size", "5", "30", face, NULL_TAG,
                                                     NULL_TAG, out);
                 }},
        KindCase{"ball_slot", "BALL_SLOT", false, "6", "8",
                 [](tag face, tag* out) {
                     return KX_MODL_create_ball_slot(at_top, into, along_x, "udf_size", "7", "30", face, NULL_TAG,
                                                     NULL_TAG, out);
                 }},
        KindCase{"u_slot", "U_SLOT", false, "7", "9",
                 [](tag face, tag* out) {
                     return KX_MODL_create_u_slot(at_top, into, along_x, "udf_size", "6", "1.5", "30", face, NULL_TAG,
                                                  NULL_TAG, out);
                 }},
        KindCase{"t_slot", "T_SLOT", false, "11", "13",
                 [](tag face, tag* out) {
                     return KX_MODL_create_t_slot(at_top, into, slanted_x, "6", "4", "udf_size", "3", "30", face,
                                                  NULL_TAG, NULL_TAG, out);
                 }},
        KindCase{"dove_tail_slot", "DOVE_TAIL_SLOT", false, "8", "10",
                 [](tag face, tag* out) {
                     return KX_MODL_create_dove_tail_slot(at_top, into, along_x, "udf_size", "5", "10", "30", face,
                                                          NULL_TAG, NULL_TAG, out);
                 }},
        KindCase{"rect_groove", "RECT_GROOVE", true, "20", "18",
                 [](tag face, tag* out) {
                     return KX_MODL_create_rect_groove(on_boss, out_of, "udf_size", "4", face, out);
                 }},
        KindCase{"ball_groove", "BALL_GROOVE", true, "20", "17",
                 [](tag face, tag* out) {
                     return KX_MODL_create_ball_groove(on_boss, out_of, "udf_size", "4", face, out);
                 }},
        KindCase{"u_groove", "U_GROOVE", true, "20", "22",
                 [](tag face, tag* out) {
                     return KX_MODL_create_u_groove(on_boss, out_of, "udf_size", "4", "1", face, out);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A feature of no form kind (here a block) is never exported: input
// parameters that drive only such features define nothing, even beside a
// form feature that could be.
class UdfRefusal : public FormFeature {};

TEST_F(UdfRefusal, AnInputParameterDrivingNoFormFeatureIsRefused) {
    tag hole = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_simple_hole(at_top, into, "7.5", "8", "118", top_, NULL_TAG, &hole), 0);
    ASSERT_EQ(KX_MODL_create_exp("udf_size=12"), 0);
    const char* sizes[] = {"udf_size", "10", "10"};
    const double origin[] = {300, 0, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    const std::string file = (std::filesystem::path(::testing::TempDir()) / "no_form_kind.udf").string();
    std::filesystem::remove(file);
    const udf_input_parm parms[] = {{"udf_size", "Size?"}};
    const int marks_before = marks();
    const std::size_t objects = host::objects::objects_of_part(part_).size();
    EXPECT_EQ(KX_MODL_export_udf(file.c_str(), 1, parms, UDF_ATTACH_NONE), 670301);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
    EXPECT_EQ(inq_udf_status_(), UDF_STATUS_IDLE);
}

// ---- definition files ----

// A part file's bytes with the payload of one section changed: the sizes
// and the checksum made right again, so that only the definition is at
// fault.
std::string with_section(std::string bytes, const char* id, void (*change)(std::string&)) {
    const auto u32_at = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const auto put_u32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i, v >>= 8) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    };
    std::string out = bytes.substr(0, pf::kHeaderSize);
    bool found = false;
    for (std::size_t at = pf::kHeaderSize; at + 4 < bytes.size();) {
        const std::string name = bytes.substr(at, 4);
        const std::uint32_t size = u32_at(at + 4);
        std::string payload = bytes.substr(at + 8, size);
        if (name == id) {
            change(payload);
            found = true;
        }
        out += name;
        out += std::string(4, '\0');
        put_u32(out, out.size() - 4, static_cast<std::uint32_t>(payload.size()));
        out += payload;
        at += 8 + size;
    }
    EXPECT_TRUE(found) << id;
    put_u32(out, pf::kHeaderSize - 4, static_cast<std::uint32_t>(out.size() - pf::kHeaderSize));
    pf::Writer crc;
    crc.u32(pf::crc32(out));
    return out + std::string(crc.view());
}

class UdfFiles : public FormFeature {
protected:
    void SetUp() override {
        FormFeature::SetUp();
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("udf_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        FormFeature::TearDown();
    }
    // A block of its own as the work part.
    tag to_target() {
        target_ = host::parts::create("target.prt");
        CONTEXT_set_work_part(target_);
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {0, 0, 0};
        unsigned int block = 0;
        EXPECT_EQ(FEAT_create(target_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        return FREC_ask_body(block);
    }
    static int import(const std::string& file, tag* udf) {
        double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, point[3] = {0, 0, 0};
        return KX_MODL_import_udf(file.c_str(), orientation, point, udf);
    }
    std::filesystem::path dir_;
    tag target_ = NULL_TAG;
};

// A pocket of 30 x 20 x 8 at (50, 25) in the top face, driven by
// pocket_depth ("Depth?") and pocket_len ("Length?"), placed on a face:
// a definition written before the definition carried more than its place.
TEST_F(UdfFiles, ADefinitionOfTheFirstVersionStillReads) {
    const std::string file = std::string(KX_TEST_DATA_DIR) + "/udf_definitions/pocket_v1.udf";
    std::string bytes;
    ASSERT_EQ(pf::read_file(file, bytes), 0);
    ASSERT_NE(bytes.find("UDF1"), std::string::npos);
    ASSERT_EQ(bytes.find("UDF2"), std::string::npos);
    const tag body = to_target();
    tag udf = NULL_TAG;
    ASSERT_EQ(import(file, &udf), 0);
    char* name = nullptr;
    char** prompts = nullptr;
    char** values = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_ask_udf_parms(udf, &name, &prompts, &values, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(name, "pocket_v1.udf");
    EXPECT_STREQ(prompts[0], "Depth?");
    EXPECT_STREQ(prompts[1], "Length?");
    EXPECT_STREQ(values[0], "8");
    EXPECT_STREQ(values[1], "30");
    KX_free(name);
    KX_free_string_array(n, prompts);
    KX_free_string_array(n, values);
    const tag tool = FREC_ask_body(UDF_ask_meta_frec(udf));
    EXPECT_NEAR(volume_of(tool), 30 * 20 * (8 + 1), 1e-6);  // the lead of 1 above
    char prompt[] = "Length?";
    char value[] = "34";
    char* given_prompts[] = {prompt};
    char* given_values[] = {value};
    ASSERT_EQ(KX_MODL_set_udf_parms(udf, given_prompts, given_values, 1), 0);
    // The tool's top face goes onto the block's top: 34 x 20 x 8 cut.
    tag own = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(tool))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) own = host::kernel::object_of(f);
    }
    const double before = volume_of(body);
    tag placed = NULL_TAG;
    ASSERT_EQ(KX_MODL_boolean_udf(udf, top_face(body), own, nullptr, 0, nullptr, 0, nullptr, 0, &placed), 0);
    EXPECT_NEAR(volume_of(body), before - 34 * 20 * 8, 1e-6);
}

// The rectangular groove's definition damaged in each part of what it
// adds to the first version, and cut short: the import answers that the
// definition part failed and the work part is as it was.
TEST_F(UdfFiles, DamagedOrShortDefinitionsImportNothing) {
    ASSERT_EQ(KX_MODL_create_exp("groove_d=20"), 0);
    tag groove = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rect_groove(on_boss, out_of, "groove_d", "4", boss_face(body_, top_), &groove), 0);
    const std::string file = (dir_ / "groove.udf").string();
    const udf_input_parm parms[] = {{"groove_d", "Diameter?"}};
    ASSERT_EQ(KX_MODL_export_udf(file.c_str(), 1, parms, UDF_ATTACH_NONE), 0);
    std::string whole;
    ASSERT_EQ(pf::read_file(file, whole), 0);
    ASSERT_NE(whole.find("UDF2"), std::string::npos);

    struct Damage {
        const char* what;
        std::string bytes;
    };
    const Damage damages[] = {
        {"a version nobody wrote",
         with_section(whole, "UDFD", [](std::string& p) { p.replace(p.find("UDF2"), 4, "UDF9"); })},
        {"a groove in the first version",
         with_section(whole, "UDFD",
                      [](std::string& p) {
                          p.replace(p.find("UDF2"), 4, "UDF1");
                          p.resize(p.size() - 12);
                      })},
        {"the outer radius missing",
         with_section(whole, "UDFD", [](std::string& p) { p.resize(p.size() - 8); })},
        {"no outer radius counted",
         with_section(whole, "UDFD",
                      [](std::string& p) {
                          p.resize(p.size() - 12);
                          p += std::string(4, '\0');
                      })},
        {"two numbers counted",
         with_section(whole, "UDFD",
                      [](std::string& p) {
                          p[p.size() - 12] = 2;
                          p += p.substr(p.size() - 8);
                      })},
        {"an outer radius below 0",
         with_section(whole, "UDFD",
                      [](std::string& p) {
                          const double r = -16;
                          std::memcpy(p.data() + p.size() - 8, &r, 8);
                      })},
        {"an outer radius that is no number",
         with_section(whole, "UDFD",
                      [](std::string& p) {
                          const double r = std::nan("");
                          std::memcpy(p.data() + p.size() - 8, &r, 8);
                      })},
        {"the file cut short", whole.substr(0, whole.size() - 6)},
        {"the file cut in half", whole.substr(0, whole.size() / 2)},
    };
    // Undamaged, the rewritten file reads.
    const std::string same = with_section(whole, "UDFD", [](std::string&) {});
    ASSERT_EQ(same, whole);

    const tag body = to_target();
    const double volume = volume_of(body);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string bad = (dir_ / "bad.udf").string();
        ASSERT_EQ(pf::write_file(bad, d.bytes), 0);
        const std::size_t objects = host::objects::objects_of_part(target_).size();
        const std::size_t features = host::feature::features_of_part(target_).size();
        const int marks_before = marks();
        tag udf = 77;
        EXPECT_EQ(import(bad, &udf), KX_MODL_ERR_UDF_IMPORT_FAILED);
        EXPECT_EQ(udf, NULL_TAG);
        EXPECT_EQ(host::objects::objects_of_part(target_).size(), objects);
        EXPECT_EQ(host::feature::features_of_part(target_).size(), features);
        EXPECT_EQ(volume_of(body), volume);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(inq_udf_status_(), UDF_STATUS_IDLE);
    }
    // The definition as written imports.
    tag udf = NULL_TAG;
    EXPECT_EQ(import(file, &udf), 0);
    EXPECT_NE(udf, NULL_TAG);
}

}  // namespace
