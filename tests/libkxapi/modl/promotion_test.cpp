// Promotions: a block part used twice in an assembly, one occurrence moved
// by (10, 0, 0); the promotion of the moved one, objects mapped both ways,
// its path, the feature and body answering each other, the promoted body
// following the component's block at the update, answers for objects of
// another kind, the traceback setting put back, and undo.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/apps/modeling/bodybuild/promotion.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/io/kernel_io.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_core.h"
#include "kx_obj.h"
#include "kx_modl.h"
#include "kx_modl_body_build.h"
#include "kx_part.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

class Promotion : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(component_, block_) = fresh_host_block("promo_block.prt");
        ASSERT_EQ(KX_initialize(), 0);
        base_ = FREC_ask_body(block_);
        assembly_ = host::parts::create("promo_assembly.prt");
        host::parts::set_work_part(assembly_);
        still_ = host::occurrences::create_part_occurrence(assembly_, component_);
        const double moved[3] = {10, 0, 0};
        moved_ = host::occurrences::create_part_occurrence(assembly_, component_, nullptr, moved);
        occurrence_ = OCC_find_occurrence(moved_, base_);
        ASSERT_NE(occurrence_, NULL_TAG);
    }
    void TearDown() override {
        kxtest::fresh_process();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    static std::array<double, ZQ_MP_COUNT> props(tag body) {
        std::array<double, ZQ_MP_COUNT> p{};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p.data());
        return p;
    }
    // The base block's face whose outward normal is +X.
    tag base_face_x() const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(base_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
            if (type == ZQ_SURF_PLANE && d[0] * sense > 0.999) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }

    // The block's length expression, edited to the new length.
    void grow_block(const char* length) const {
        int n = 0;
        unsigned int* exps = nullptr;
        FREC_ask_system_exps_of_frec(block_, &n, &exps);
        ASSERT_GE(n, 1);
        const unsigned int first = exps[0];
        SM_free(exps);
        ASSERT_EQ(EXP_edit_exp(component_, first, length), 0);
    }

    // Both parts named into a directory of their own, side by side (before
    // anything links to them: a link knows its source's file name).
    void name_into_dir() {
        dir_ = std::filesystem::temp_directory_path() / ("kx_promotion_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        PART_rename_part(component_, (dir_ / "promo_block.prt").c_str());
        PART_rename_part(assembly_, (dir_ / "promo_assembly.prt").c_str());
    }
    // Both parts saved, and the session started afresh: nothing of them is
    // left but their files.
    void save_both() {
        int count = -1;
        tag* parts = nullptr;
        int* codes = nullptr;
        ASSERT_EQ(KX_PART_save_all(&count, &parts, &codes), 0);
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    }
    // Opens the assembly: its code, with the report's entries.
    std::pair<int, std::vector<std::pair<std::string, int>>> open_assembly() {
        load_status status{};
        assembly_ = NULL_TAG;
        const int code = KX_PART_open((dir_ / "promo_assembly.prt").c_str(), &assembly_, &status);
        std::vector<std::pair<std::string, int>> entries;
        for (int i = 0; i < status.n_parts; ++i) entries.emplace_back(status.file_names[i], status.statuses[i]);
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
        return {code, entries};
    }
    // The promotion feature of the part read back, and the component's
    // block and body when the component is loaded.
    tag find_read_back() {
        tag feature = NULL_TAG;
        for (unsigned int f : host::feature::features_of_part(assembly_))
            if (host::feature::find(f)->kind == "PROMOTION") feature = f;
        component_ = PART_ask_part_of_filename((dir_ / "promo_block.prt").c_str());
        block_ = base_ = NULL_TAG;
        if (component_ != 0 && host::parts::is_loaded(component_))
            for (unsigned int f : host::feature::features_of_part(component_))
                if (host::feature::find(f)->kind == "BLOCK") {
                    block_ = f;
                    base_ = FREC_ask_body(f);
                }
        return feature;
    }
    // The part occurrences of the assembly, in creation order.
    std::vector<unsigned int> part_occurrences() const {
        std::vector<unsigned int> out;
        for (unsigned int t : host::objects::objects_of_part(assembly_))
            if (OCC_is_part_occurrence(t)) out.push_back(t);
        return out;
    }
    // What the Done-when case asks of a promotion of the moved occurrence.
    void expect_promotion_of_moved(tag feature, double length) {
        tag solid = NULL_TAG, back = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
        ASSERT_NE(solid, NULL_TAG);
        ASSERT_EQ(KX_MODL_ask_prom_feat_of_solid(solid, &back), 0);
        EXPECT_EQ(back, feature);
        const auto p = props(solid);
        EXPECT_NEAR(p[ZQ_MP_VOLUME], length * 1000, 1e-6);
        EXPECT_NEAR(p[ZQ_MP_CENTROID + 0], 10 + length / 2, 1e-6);
        EXPECT_NEAR(p[ZQ_MP_CENTROID + 1], 25, 1e-6);
        tag up = NULL_TAG, down = NULL_TAG;
        ASSERT_EQ(KX_MODL_prom_map_object_up(base_face_x(), feature, &up), 0);
        ASSERT_NE(up, NULL_TAG);
        ASSERT_EQ(KX_MODL_prom_map_object_down(up, &down), 0);
        EXPECT_EQ(down, base_face_x());
    }

    unsigned int component_ = 0, block_ = 0, assembly_ = 0, still_ = 0, moved_ = 0;
    tag base_ = NULL_TAG, occurrence_ = NULL_TAG;
    std::filesystem::path dir_;
};

TEST_F(Promotion, MovedOccurrenceIsPromotedAndObjectsMapBothWays) {
    tag feature = 77;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    ASSERT_NE(solid, NULL_TAG);
    EXPECT_NE(solid, base_);
    const auto p = props(solid);
    EXPECT_NEAR(p[ZQ_MP_VOLUME], 100000, 1e-6);
    // The block (0..100, 0..50, 0..20) moved by 10 along X.
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 0], 60, 1e-6);
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 1], 25, 1e-6);
    tag back = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_prom_feat_of_solid(solid, &back), 0);
    EXPECT_EQ(back, feature);
    EXPECT_TRUE(KX_OBJ_is_object_a_promotion(solid));

    // A face up and back down to itself; its occurrence maps up too.
    const tag face = base_face_x();
    tag up = NULL_TAG, down = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(face, feature, &up), 0);
    ASSERT_NE(up, NULL_TAG);
    EXPECT_NE(up, face);
    ASSERT_EQ(KX_MODL_prom_map_object_down(up, &down), 0);
    EXPECT_EQ(down, face);
    tag from_occurrence = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(OCC_find_occurrence(moved_, face), feature, &from_occurrence), 0);
    EXPECT_EQ(from_occurrence, up);
    ASSERT_EQ(KX_MODL_ask_prom_feat_of_solid(up, &back), 0);
    EXPECT_EQ(back, feature);

    // The path lists the instance; the full path starts at the root.
    tag* instances = nullptr;
    int count = -1;
    ASSERT_EQ(KX_MODL_ask_promotion_path(up, false, &instances, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(instances[0], moved_);
    KX_free(instances);
    ASSERT_EQ(KX_MODL_ask_promotion_path(solid, true, &instances, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(instances[0], OCC_ask_root_of_occ_part(assembly_));
    EXPECT_EQ(instances[1], moved_);
    KX_free(instances);
}

TEST_F(Promotion, PromotedBodyFollowsTheComponentsBlockAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    const tag face = base_face_x();
    tag up = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(face, feature, &up), 0);
    // The block grows to 130 along X.
    int n = 0;
    unsigned int* exps = nullptr;
    FREC_ask_system_exps_of_frec(block_, &n, &exps);
    ASSERT_GE(n, 1);
    const unsigned int length = exps[0];
    SM_free(exps);
    ASSERT_EQ(EXP_edit_exp(component_, length, "130"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto p = props(solid);
    EXPECT_NEAR(p[ZQ_MP_VOLUME], 130000, 1e-6);
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 0], 75, 1e-6);
    // The face keeps its partner through the update.
    tag again = NULL_TAG, down = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(base_face_x(), feature, &again), 0);
    EXPECT_EQ(again, up);
    ASSERT_EQ(KX_MODL_prom_map_object_down(again, &down), 0);
    EXPECT_EQ(down, base_face_x());
}

TEST_F(Promotion, ObjectsOfAnotherKindAnswerNothingAndTracebackIsPutBack) {
    ERROR_set_traceback(0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    tag out = 77;
    EXPECT_EQ(KX_MODL_prom_map_object_up(base_face_x(), block_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_prom_map_object_down(base_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_ask_prom_feat_of_solid(base_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(block_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    tag* instances = reinterpret_cast<tag*>(this);
    int count = 5;
    EXPECT_EQ(KX_MODL_ask_promotion_path(base_, true, &instances, &count), 0);
    EXPECT_EQ(instances, nullptr);
    EXPECT_EQ(count, 0);
    // No occurrence of a body: the host's code, nothing made, no mark.
    const int marks = static_cast<int>(ctl::call_count("UNDO_JQ_set_mark"));
    EXPECT_EQ(KX_MODL_create_promotion(moved_, &out), 670006);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_undo_to_mark"), 1u);
    EXPECT_EQ(static_cast<int>(ctl::call_count("UNDO_JQ_set_mark")), marks + 1);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    // A host error on the way: its code, traceback put back, model rolled back.
    ctl::raise_on("PROM_FEAT_ask_frec_of_object", 670044, 1);
    EXPECT_EQ(KX_MODL_create_promotion(occurrence_, &out), 670044);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    ERROR_set_traceback(1);
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &out), 0);
    EXPECT_EQ(ERROR_ask_traceback(), 1);
    EXPECT_EQ(KX_MODL_create_promotion(occurrence_, nullptr), 1105005);
}

TEST_F(Promotion, SaveAndReopenBringBackOccurrencesAndThePromotion) {
    name_into_dir();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    save_both();
    const auto [code, entries] = open_assembly();
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(entries.empty());
    feature = find_read_back();
    ASSERT_NE(feature, NULL_TAG);
    ASSERT_NE(base_, NULL_TAG);

    // The root and both instances, at their places, of the component.
    const std::vector<unsigned int> occurrences = part_occurrences();
    ASSERT_EQ(occurrences.size(), 3u);
    EXPECT_EQ(OCC_ask_root_of_occ_part(assembly_), occurrences[0]);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occurrences[0]), assembly_);
    const double at[3] = {3, 7, 11};
    const double expected[2][3] = {{3, 7, 11}, {13, 7, 11}};
    for (int i = 0; i < 2; ++i) {
        const unsigned int instance = occurrences[1 + static_cast<std::size_t>(i)];
        EXPECT_EQ(OCC_ask_prototype_of_occ(instance), component_);
        double moved[3] = {};
        OCC_transform_point(instance, at, moved);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], expected[i][k], 1e-12) << i;
    }
    moved_ = occurrences[2];
    // The body's occurrence made before the save is the one found again.
    const std::size_t objects = host::objects::objects_of_part(assembly_).size();
    occurrence_ = OCC_find_occurrence(moved_, base_);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occurrence_), base_);
    EXPECT_EQ(host::objects::objects_of_part(assembly_).size(), objects);

    expect_promotion_of_moved(feature, 100);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    tag* instances = nullptr;
    int count = -1;
    ASSERT_EQ(KX_MODL_ask_promotion_path(solid, false, &instances, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(instances[0], moved_);
    KX_free(instances);
    ASSERT_EQ(KX_MODL_ask_promotion_path(solid, true, &instances, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(instances[0], occurrences[0]);
    EXPECT_EQ(instances[1], moved_);
    KX_free(instances);
    tag up = NULL_TAG, from_occurrence = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(base_face_x(), feature, &up), 0);
    ASSERT_EQ(KX_MODL_prom_map_object_up(OCC_find_occurrence(moved_, base_face_x()), feature, &from_occurrence), 0);
    EXPECT_EQ(from_occurrence, up);

    // The component's block grows: the promoted body follows.
    grow_block("130");
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_promotion_of_moved(feature, 130);
    tag again = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(base_face_x(), feature, &again), 0);
    EXPECT_EQ(again, up);
}

TEST_F(Promotion, MissingComponentIsReportedAndNothingIsLost) {
    name_into_dir();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    save_both();
    const std::filesystem::path block_file = dir_ / "promo_block.prt", kept = dir_ / "kept.bin";
    std::filesystem::rename(block_file, kept);

    // The open answers, with the component's file and why it is missing.
    auto [code, entries] = open_assembly();
    ASSERT_EQ(code, 0);
    ASSERT_FALSE(entries.empty());
    bool named = false;
    for (const auto& [file, why] : entries)
        named = named || (file.find("promo_block") != std::string::npos &&
                          (why == PART_ERR_FILE_NOT_FOUND || why == KX_PART_ERR_COMPONENT_MISSING));
    EXPECT_TRUE(named);
    EXPECT_EQ(host::parts::load_state(assembly_), PART_PARTIALLY_LOADED);
    feature = find_read_back();
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_EQ(base_, NULL_TAG);

    // The occurrences are there without their component: no prototype, no
    // place; the promoted body keeps its shape and its instance.
    const std::vector<unsigned int> occurrences = part_occurrences();
    ASSERT_EQ(occurrences.size(), 3u);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occurrences[2]), 0u);
    EXPECT_EQ(host::occurrences::place_of(occurrences[2]), nullptr);
    tag solid = NULL_TAG, down = 77;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    ASSERT_NE(solid, NULL_TAG);
    EXPECT_NEAR(props(solid)[ZQ_MP_VOLUME], 100000, 1e-6);
    ASSERT_EQ(KX_MODL_prom_map_object_down(solid, &down), 0);
    EXPECT_EQ(down, NULL_TAG);
    tag* instances = nullptr;
    int count = -1;
    ASSERT_EQ(KX_MODL_ask_promotion_path(solid, false, &instances, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(instances[0], occurrences[2]);
    KX_free(instances);
    // Promoting an occurrence of the missing component names the failure.
    const std::vector<unsigned int> before = host::objects::objects_of_part(assembly_);
    unsigned int body_occurrence = 0;
    for (unsigned int t : before) {
        const host::entity::Attrs* a = host::entity::find(t);
        if (a && a->occurrence && !OCC_is_part_occurrence(t)) body_occurrence = t;
    }
    ASSERT_NE(body_occurrence, 0u);
    EXPECT_EQ(OCC_ask_prototype_of_occ(body_occurrence), 0u);
    tag out = 77;
    EXPECT_EQ(KX_MODL_create_promotion(body_occurrence, &out), PART_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(host::objects::objects_of_part(assembly_), before);

    // Saved again as it is, then opened with the component back: all of it.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    std::filesystem::rename(kept, block_file);
    std::tie(code, entries) = open_assembly();
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(entries.empty());
    feature = find_read_back();
    ASSERT_NE(base_, NULL_TAG);
    ASSERT_EQ(part_occurrences().size(), 3u);
    EXPECT_EQ(OCC_ask_prototype_of_occ(part_occurrences()[2]), component_);
    expect_promotion_of_moved(feature, 100);
    grow_block("130");
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_promotion_of_moved(feature, 130);
}

// The component closed before the assembly is saved: its occurrences keep
// the component's name and ids, and the file reads back whole.
TEST_F(Promotion, AssemblySavedWithItsComponentClosedReadsBack) {
    name_into_dir();
    int count = -1;
    tag* parts = nullptr;
    int* codes = nullptr;
    ASSERT_EQ(KX_PART_save_all(&count, &parts, &codes), 0);
    ASSERT_EQ(KX_PART_close(component_, 0, 1), 0);
    ASSERT_FALSE(host::objects::is_alive(component_));
    ASSERT_EQ(KX_PART_save(), 0);
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    const auto [code, entries] = open_assembly();
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(entries.empty());
    find_read_back();
    ASSERT_NE(base_, NULL_TAG);
    const std::vector<unsigned int> occurrences = part_occurrences();
    ASSERT_EQ(occurrences.size(), 3u);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occurrences[2]), component_);
    const std::size_t objects = host::objects::objects_of_part(assembly_).size();
    EXPECT_EQ(OCC_ask_prototype_of_occ(OCC_find_occurrence(occurrences[2], base_)), base_);
    EXPECT_EQ(host::objects::objects_of_part(assembly_).size(), objects);
}

// A part that lists a component but holds no occurrence of it, as files
// were written before occurrences were kept: no occurrence section, and it
// reads as it always did.
TEST_F(Promotion, AFileWithoutOccurrencesReadsAsBefore) {
    namespace pf = host::part_file;
    const unsigned int listing = host::parts::create("promo_listing.prt");
    host::parts::add_component(listing, "promo_block.prt");
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(listing, nullptr, true), image), 0);
    for (const auto& [id, payload] : image.sections) EXPECT_NE(id, "OCCS");
    int code = -1;
    const unsigned int again = pf::apply(image, "promo_listing_again.prt", &code);
    ASSERT_NE(again, 0u) << code;
    EXPECT_EQ(code, 0);
    ASSERT_NE(host::parts::state(again), nullptr);
    EXPECT_EQ(host::parts::state(again)->components, std::vector<std::string>{"promo_block.prt"});
    EXPECT_EQ(OCC_ask_root_of_occ_part(again), 0u);
}

// The occurrences' rows of an assembly file, each changed the way a
// damaged file might have it: the file is refused and nothing of it stays.
TEST_F(Promotion, DamagedOccurrenceRowsAreRefused) {
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(assembly_, nullptr, true), image), 0);
    std::size_t occs = image.sections.size();
    for (std::size_t i = 0; i < image.sections.size(); ++i)
        if (image.sections[i].first == "OCCS") occs = i;
    ASSERT_LT(occs, image.sections.size());
    // Rows: the root, the two instances, the block's occurrence. Where
    // each row's bytes start, and its object number.
    const std::string& payload = image.sections[occs].second;
    std::vector<std::pair<std::size_t, std::uint32_t>> rows;
    pf::Reader in(payload);
    const std::uint32_t n = in.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t number = in.u32();
        const std::uint32_t size = in.u32();
        rows.emplace_back(payload.size() - in.left(), number);
        in.raw(size);
    }
    ASSERT_EQ(rows.size(), 4u);
    const auto u32_at = [](std::string& p, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) p[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const auto f64_at = [](std::string& p, std::size_t at, double v) { std::memcpy(p.data() + at, &v, 8); };
    constexpr std::size_t kRoot = 4, kRows = 5, kWhere = 5 + 12 * 8;
    struct Case {
        const char* what;
        std::function<void(pf::Image&)> damage;
    };
    const Case cases[] = {
        {"rows that are no rotation", [&](pf::Image& im) { f64_at(im.sections[occs].second, rows[2].first + kRows, 1.5); }},
        {"rows a little off a rotation",
         [&](pf::Image& im) { f64_at(im.sections[occs].second, rows[2].first + kRows, 1 + 1e-6); }},
        {"an origin that is not finite",
         [&](pf::Image& im) { f64_at(im.sections[occs].second, rows[2].first + kRows + 9 * 8, std::numeric_limits<double>::infinity()); }},
        {"a prototype's place of no kind",
         [&](pf::Image& im) { im.sections[occs].second[rows[2].first + kWhere] = 7; }},
        {"two roots", [&](pf::Image& im) { im.sections[occs].second[rows[1].first + kRoot] = 1; }},
        {"a part occurrence under no part",
         [&](pf::Image& im) { u32_at(im.sections[occs].second, rows[1].first, pf::SaveContext::kNotWritten); }},
        {"a body's occurrence taken for a part occurrence",
         [&](pf::Image& im) { u32_at(im.sections[occs].second, rows[3].first, rows[3].second); }},
        {"an instance under a body's occurrence",
         [&](pf::Image& im) { u32_at(im.sections[occs].second, rows[2].first, rows[3].second); }},
        {"part occurrences without their section",
         [&](pf::Image& im) { im.sections.erase(im.sections.begin() + static_cast<std::ptrdiff_t>(occs)); }},
    };
    const std::size_t parts = host::parts::loaded_parts().size();
    for (const Case& c : cases) {
        pf::Image damaged = image;
        c.damage(damaged);
        int code = 0;
        EXPECT_EQ(pf::apply(damaged, "promo_damaged.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(PART_ask_part_of_filename("promo_damaged.prt"), 0u) << c.what;
        EXPECT_EQ(host::parts::loaded_parts().size(), parts) << c.what;
    }
    // Rows off a rotation by what a file's doubles may lose are taken.
    pf::Image rounded = image;
    f64_at(rounded.sections[occs].second, rows[2].first + kRows, 1 + 1e-12);
    int code = -1;
    EXPECT_NE(pf::apply(rounded, "promo_rounded.prt", &code), 0u);
    EXPECT_EQ(code, 0);
}

TEST_F(Promotion, UndoTakesThePromotionBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    tag out = 77;
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_FALSE(host::objects::is_alive(solid));
}

}  // namespace
