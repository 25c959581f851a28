// User-defined feature definitions: a boss with a chamfer at its base made
// into a definition exposing its diameter and height, read back, remade,
// and instantiated on another block's top face with a new diameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/base/services/sets.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/update_control.h"
#include "kx_modl_udfs.h"

namespace {

using form_test::kBlockVolume;
using form_test::kPi;

// A boss of diameter d, height 10 with a chamfer 1 filling its base: the
// boss's cylinder and the ring of triangles (legs 1) about it.
double grown(double d) { return kPi * d * d / 4 * 10 + kPi * (d / 2 + 1.0 / 3); }

class UdfDefinition : public form_test::FormFeature {
protected:
    void SetUp() override {
        form_test::FormFeature::SetUp();
        double at[] = {40, 20, 20}, up[] = {0, 0, 1};
        ASSERT_EQ(KX_MODL_create_boss(at, up, "10", "10", "0", top_, &boss_), 0);
        tag_list* edges = nullptr;
        ASSERT_EQ(KX_MODL_create_list(&edges), 0);
        base_edge_ = base_edge();
        ASSERT_NE(base_edge_, NULL_TAG);
        ASSERT_EQ(KX_MODL_put_list_item(edges, base_edge_), 0);
        ASSERT_EQ(KX_MODL_create_chamfer(1, "1", "1", "45", edges, &chamfer_), 0);
        KX_MODL_delete_list(&edges);
        ASSERT_NEAR(volume(), kBlockVolume + grown(10), 1e-3);
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {0, 200, 0};
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        body2_ = FREC_ask_body(block);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body2_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
            if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top2_ = host::kernel::object_of(f);
        }
        diameter_ = assignment(boss_, 0);
        height_ = assignment(boss_, 1);
        taper_ = assignment(boss_, 2);
    }
    // The circle where the boss meets the top face.
    tag base_edge() const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            int type = 0;
            double p[3], d[3], r = 0;
            ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
            if (std::fabs(r - 5) < 1e-9 && std::fabs(p[2] - 20) < 1e-9) return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    static std::string assignment(tag feature, int index) {
        int n = 0;
        unsigned int* exps = nullptr;
        FREC_ask_system_exps_of_frec(feature, &n, &exps);
        char* text = nullptr;
        EXPECT_EQ(KX_MODL_ask_exp_tag_string(exps[index], &text), 0);
        std::string s = text ? text : "";
        KX_free(text);
        SM_free(exps);
        return s;
    }
    static double volume_of(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_VOLUME];
    }
    // Entries of kinds 0 (diameter), 1 (height, a list) and 2 (taper, a pair).
    void fill(udf_definition_record& r, const char* caption) {
        features_[0] = boss_;
        features_[1] = chamfer_;
        refs_[0] = top_;
        std::memset(&r, 0, sizeof(r));
        r.features = features_;
        r.feature_count = 2;
        r.references = refs_;
        r.reference_count = 1;
        ref_texts_[0] = const_cast<char*>("Face to place the boss on");
        r.reference_data = ref_texts_;
        std::strcpy(r.host_tail, "boss with base chamfer");
        for (auto& e : entries_) std::memset(&e, 0, sizeof(e));
        entries_[0].kind = 0;
        entries_[0].expression = diameter_.data();
        std::strcpy(entries_[0].caption, caption);
        entries_[1].kind = 1;
        entries_[1].expression = height_.data();
        std::strcpy(entries_[1].caption, "Height");
        list_[0] = const_cast<char*>("10");
        list_[1] = const_cast<char*>("12.5");
        entries_[1].list_texts = list_;
        entries_[1].list_count = 2;
        entries_[2].kind = 2;
        entries_[2].expression = taper_.data();
        std::strcpy(entries_[2].caption, "Taper");
        std::strcpy(entries_[2].pair_text_1, "from");
        std::strcpy(entries_[2].pair_text_2, "to");
        entries_[2].pair_value = 37;
        for (int i = 0; i < 3; ++i) entry_ptrs_[i] = &entries_[i];
        r.expression_entries = entry_ptrs_;
        r.expression_count = 3;
    }
    static void free_record(udf_definition_record& r) {
        KX_free(r.features);
        for (int i = 0; i < r.expression_count; ++i) {
            udf_expression_entry* e = r.expression_entries[i];
            KX_free(e->expression);
            for (int k = 0; k < e->list_count; ++k) KX_free(e->list_texts[k]);
            KX_free(e->list_texts);
            KX_free(e);
        }
        KX_free(r.expression_entries);
        for (int i = 0; i < r.reference_count; ++i) KX_free(r.reference_data[i]);
        KX_free(r.reference_data);
        KX_free(r.references);
    }
    tag make_definition() {
        udf_definition_record r;
        fill(r, "Diameter");
        tag def = NULL_TAG;
        EXPECT_EQ(KX_MODL_udfs_create_def(&def, &r), 0);
        return def;
    }

    tag boss_ = NULL_TAG, chamfer_ = NULL_TAG, base_edge_ = NULL_TAG, body2_ = NULL_TAG, top2_ = NULL_TAG;
    std::string diameter_, height_, taper_;
    tag features_[2] = {}, refs_[1] = {};
    char* ref_texts_[1] = {};
    char* list_[2] = {};
    udf_expression_entry entries_[3] = {};
    udf_expression_entry* entry_ptrs_[3] = {};
};

TEST_F(UdfDefinition, DefinitionReadsBackItsFeaturesReferencesAndEntries) {
    const tag def = make_definition();
    ASSERT_NE(def, NULL_TAG);
    char* type = nullptr;
    ASSERT_EQ(KX_MODL_ask_feat_type(def, &type), 0);
    EXPECT_STREQ(type, "UDF_DEF");
    KX_free(type);

    udf_definition_record back;
    std::memset(&back, 0, sizeof(back));
    ASSERT_EQ(KX_MODL_udfs_ask_def_data(def, &back), 0);
    ASSERT_EQ(back.feature_count, 2);
    EXPECT_EQ(back.features[0], boss_);
    EXPECT_EQ(back.features[1], chamfer_);
    ASSERT_EQ(back.reference_count, 1);
    EXPECT_EQ(back.references[0], top_);
    EXPECT_STREQ(back.reference_data[0], "Face to place the boss on");
    EXPECT_STREQ(back.host_tail, "boss with base chamfer");
    ASSERT_EQ(back.expression_count, 3);
    const udf_expression_entry& d = *back.expression_entries[0];
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(std::string(d.expression), diameter_);
    EXPECT_STREQ(d.caption, "Diameter");
    const udf_expression_entry& h = *back.expression_entries[1];
    EXPECT_EQ(h.kind, 1);
    ASSERT_EQ(h.list_count, 2);
    EXPECT_STREQ(h.list_texts[1], "12.5");
    const udf_expression_entry& t = *back.expression_entries[2];
    EXPECT_EQ(t.kind, 2);
    EXPECT_STREQ(t.pair_text_1, "from");
    EXPECT_STREQ(t.pair_text_2, "to");
    EXPECT_EQ(t.pair_value, 37);
    free_record(back);

    tag* refs = nullptr;
    char** data = nullptr;
    tag* exps = nullptr;
    char** names = nullptr;
    int n_refs = 0, n_exps = 0;
    ASSERT_EQ(KX_MODL_ask_udf_definition(def, &refs, &data, &n_refs, &exps, &names, &n_exps), 0);
    ASSERT_EQ(n_refs, 1);
    EXPECT_EQ(refs[0], top_);
    ASSERT_EQ(n_exps, 3);
    EXPECT_EQ(std::string(names[0]), diameter_.substr(0, diameter_.find('=')));
    for (int i = 0; i < n_exps; ++i) KX_free(names[i]);
    KX_free(names);
    KX_free(exps);
    KX_free(data[0]);
    KX_free(data);
    KX_free(refs);

    tag* features = nullptr;
    int count = 0;
    ASSERT_EQ(KX_MODL_ask_features_of_udf(def, &features, &count), 0);
    ASSERT_EQ(count, 2);
    KX_free(features);
}

TEST_F(UdfDefinition, RedefinedThenInstantiatedWithANewDiameter) {
    const tag def = make_definition();
    udf_definition_record r;
    fill(r, "Boss diameter");
    ASSERT_EQ(KX_MODL_udfs_redefine_def(def, &r), 0);
    udf_definition_record back;
    std::memset(&back, 0, sizeof(back));
    ASSERT_EQ(KX_MODL_udfs_ask_def_data(def, &back), 0);
    EXPECT_STREQ(back.expression_entries[0]->caption, "Boss diameter");
    free_record(back);

    tag exps[] = {NULL_TAG};
    {
        tag* refs = nullptr;
        char** data = nullptr;
        tag* e = nullptr;
        char** names = nullptr;
        int n_refs = 0, n_exps = 0;
        ASSERT_EQ(KX_MODL_ask_udf_definition(def, &refs, &data, &n_refs, &e, &names, &n_exps), 0);
        exps[0] = e[0];
        for (int i = 0; i < n_exps; ++i) KX_free(names[i]);
        KX_free(names);
        KX_free(e);
        KX_free(data[0]);
        KX_free(data);
        KX_free(refs);
    }
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    const std::string text = diameter_.substr(0, diameter_.find('=') + 1) + "20";
    char* texts[] = {const_cast<char*>(text.c_str())};
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, exps, texts, 1, &instance), 0);
    ASSERT_NE(instance, NULL_TAG);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(20), 1e-3);
    EXPECT_NEAR(volume(), kBlockVolume + grown(10), 1e-3);  // the definition's block as it was
    EXPECT_EQ(marks(), 0);

    // The instance's boss follows an edit of its diameter.
    tag* features = nullptr;
    int count = 0;
    ASSERT_EQ(KX_MODL_ask_features_of_udf(instance, &features, &count), 0);
    ASSERT_EQ(count, 2);
    set_formula(features[0], 0, "16");
    KX_free(features);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(16), 1e-3);

    // An instance is no definition.
    tag* refs = nullptr;
    char** data = nullptr;
    tag* e = nullptr;
    char** names = nullptr;
    int n_refs = 0, n_exps = 0;
    EXPECT_EQ(KX_MODL_ask_udf_definition(instance, &refs, &data, &n_refs, &e, &names, &n_exps), 875233);
}

TEST_F(UdfDefinition, DefinitionOfAMillimetrePartRefusedInAnInchPart) {
    const tag def = make_definition();
    const tag inch = host::parts::create("inch.prt", PART_UNITS_INCH);
    CONTEXT_set_work_part(inch);
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    tag instance = 99;
    EXPECT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance),
              641078);
    EXPECT_EQ(instance, NULL_TAG);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);
}

// The feature is looked at before the arguments that would be read
// through it: each row is bad both in its feature and in an argument, and
// the feature's code wins; with a good definition the argument's code
// answers. Nothing changes.
TEST_F(UdfDefinition, TheFeatureIsCheckedBeforeItsArguments) {
    const tag def = make_definition();
    const tag gone = 0x7ffffff3u;
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    int data = 42;
    tag* features = reinterpret_cast<tag*>(&data);
    int count = 5;
    struct Row {
        const char* what;
        int code;
        std::function<int()> call;
    };
    const std::vector<Row> rows = {
        {"instantiate: no object, a pass-through value", 875008,
         [&] {
             tag out = 9;
             return KX_MODL_create_instantiated_udf(gone, &data, old_refs, new_refs, 1, nullptr, nullptr, 0, &out);
         }},
        {"instantiate: a body, a negative count and no output", 875233,
         [&] { return KX_MODL_create_instantiated_udf(body2_, nullptr, old_refs, new_refs, -1, nullptr, nullptr, 0, nullptr); }},
        {"instantiate: a face, no reference arrays", 875233,
         [&] {
             tag out = 9;
             return KX_MODL_create_instantiated_udf(top_, nullptr, nullptr, nullptr, 1, nullptr, nullptr, 0, &out);
         }},
        {"instantiate: a definition, no reference arrays", 1105006,
         [&] {
             tag out = 9;
             return KX_MODL_create_instantiated_udf(def, nullptr, nullptr, nullptr, 1, nullptr, nullptr, 0, &out);
         }},
        {"instantiate: a definition, a pass-through value, a negative count", 1105005,
         [&] {
             tag out = 9;
             return KX_MODL_create_instantiated_udf(def, &data, old_refs, new_refs, -1, nullptr, nullptr, 0, &out);
         }},
        {"features: no object, no outputs", 875008, [&] { return KX_MODL_ask_features_of_udf(gone, nullptr, nullptr); }},
        {"features: a body, no array output", 875233, [&] { return KX_MODL_ask_features_of_udf(body2_, nullptr, &count); }},
        {"features: a definition, no count output", 1105006,
         [&] { return KX_MODL_ask_features_of_udf(def, &features, nullptr); }},
        {"definition: no object, no outputs", 875008,
         [&] { return KX_MODL_ask_udf_definition(gone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"definition: a face, no outputs", 875233,
         [&] { return KX_MODL_ask_udf_definition(top_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"definition: a definition, no outputs", 1105005,
         [&] { return KX_MODL_ask_udf_definition(def, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
    };
    const int marks_before = marks();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.code);
        EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);
        EXPECT_EQ(marks(), marks_before);
    }
    // The outputs given are cleared whatever the refusal.
    EXPECT_EQ(KX_MODL_ask_features_of_udf(body2_, &features, &count), 875233);
    EXPECT_EQ(features, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(UdfDefinition, EntriesMustNameCandidates) {
    // A constant kept by a feature, and a named expression the features do not use.
    unsigned int kept = host::feature::add_kept_value(boss_, "kept", "3");
    char* kept_text = nullptr;
    ASSERT_EQ(KX_MODL_ask_exp_tag_string(kept, &kept_text), 0);
    std::string kept_assignment = kept_text;
    KX_free(kept_text);
    ASSERT_EQ(KX_MODL_create_exp("unused_length=25"), 0);
    std::string unused = "unused_length=25";
    struct Row {
        const char* name;
        std::string* expression;
        int feature_count;
        int code;
    };
    for (const Row& row : std::vector<Row>{
             {"constant", &kept_assignment, 2, 875179},
             {"drives_nothing", &unused, 2, 875179},
             {"no_features", &diameter_, 0, 875179},
         }) {
        udf_definition_record r;
        fill(r, "x");
        r.feature_count = row.feature_count;
        entries_[0].expression = row.expression->data();
        tag def = 7;
        EXPECT_EQ(KX_MODL_udfs_create_def(&def, &r), row.code) << row.name;
    }
    udf_definition_record r;
    fill(r, "x");
    EXPECT_EQ(KX_MODL_udfs_create_def(nullptr, &r), 1105004);
    EXPECT_EQ(KX_MODL_udfs_redefine_def(NULL_TAG, &r), 875179);
    EXPECT_EQ(KX_MODL_udfs_redefine_def(boss_, &r), 875033);
}

// Candidates at any depth, each once: a chain of named expressions under
// the boss's diameter, two of them naming the same one.
TEST_F(UdfDefinition, CandidatesReachEveryDepthOnce) {
    ASSERT_EQ(KX_MODL_create_exp("c_base=2"), 0);
    ASSERT_EQ(KX_MODL_create_exp("c_mid=c_base*3"), 0);
    ASSERT_EQ(KX_MODL_create_exp("c_top=c_mid+c_base"), 0);
    set_formula(boss_, 0, "c_top+2");
    const int set = OM_create_set();
    unsigned int one[] = {boss_};
    UDFS_ask_candidate_exps(one, 1, nullptr, 0, set);
    int n = 0;
    unsigned int* exps = nullptr;
    OM_flatten_set(set, &n, &exps);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(host::expr::find(exps[i])->name);
    SM_free(exps);
    OM_delete_set(set);
    for (const char* name : {"c_top", "c_mid", "c_base"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_EQ(names.size(), 6u);  // the boss's three, and the chain
}

}  // namespace

namespace {

// Undo takes a definition and an instance back with what they made.
TEST_F(UdfDefinition, UndoTakesDefinitionAndInstanceBack) {
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark_), 0);
    const tag def = make_definition();
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance), 0);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(10), 1e-3);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);
    tag* features = nullptr;
    int count = 0;
    EXPECT_EQ(KX_MODL_ask_features_of_udf(def, &features, &count), 875008);
    EXPECT_EQ(KX_MODL_ask_features_of_udf(instance, &features, &count), 875008);
    ASSERT_EQ(KX_UNDO_delete_mark(mark_, nullptr), 0);
}

}  // namespace

namespace {

// A positioning dimension of the boss is a candidate unless the boss is
// placed on a face among the definition's references.
TEST_F(UdfDefinition, PositioningDimensionsInAndOut) {
    tag edge = NULL_TAG;
    for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
        if (std::fabs(std::fabs(d[1]) - 1) < 1e-9 && std::fabs(p[0]) < 1e-9 && std::fabs(p[2] - 20) < 1e-9)
            edge = host::kernel::object_of(e);
    }
    ASSERT_NE(edge, NULL_TAG);
    unsigned int constraint = 0;
    ASSERT_EQ(RPO_create_dimension(boss_, RPO_DIM_HORIZONTAL, edge, 0, "40", &constraint), 0);
    int kind = 0, flags[2] = {};
    unsigned int dim_exp = 0, target = 0, tool = 0;
    RPO_ask_dimension(constraint, &kind, &dim_exp, &target, &tool, flags);
    ASSERT_NE(dim_exp, 0u);
    struct Row {
        const char* name;
        std::vector<unsigned int> refs;
        bool in;
    };
    for (const Row& row : std::vector<Row>{{"no_references", {}, true},
                                           {"other_face", {top2_}, true},
                                           {"its_link_face", {top_}, false}}) {
        const int set = OM_create_set();
        unsigned int one[] = {boss_};
        UDFS_ask_candidate_exps(one, 1, row.refs.data(), static_cast<int>(row.refs.size()), set);
        EXPECT_EQ(OM_is_in_set(set, dim_exp), row.in ? 1 : 0) << row.name;
        OM_delete_set(set);
    }
}

}  // namespace

namespace {

// Instantiation restores the update option it switched off, also when the
// copy fails (a refusing positioning routine).
int refuse(tag) { return 9; }

TEST_F(UdfDefinition, UpdateOptionRestoredOnEveryWayOut) {
    const tag def = make_definition();
    UPDATE_set_def_edu_option(1024);
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_MODL_register_rpo_routine(refuse), 0);
    EXPECT_NE(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance), 0);
    EXPECT_EQ(instance, NULL_TAG);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);  // nothing made
    EXPECT_EQ(UPDATE_ask_def_edu_option(), 1024);
    ASSERT_EQ(KX_MODL_unregister_rpo_routine(), 0);
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance), 0);
    EXPECT_EQ(UPDATE_ask_def_edu_option(), 1024);
    UPDATE_set_def_edu_option(0);
}

}  // namespace

namespace {

// The instance takes no data of its own: a pass-through value other than
// null is refused before anything changes, and the host refuses it too.
TEST_F(UdfDefinition, PassThroughValueOtherThanNullIsRefused) {
    const tag def = make_definition();
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    int data = 42;
    tag instance = 99;
    EXPECT_EQ(KX_MODL_create_instantiated_udf(def, &data, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance),
              1105005);
    EXPECT_EQ(instance, NULL_TAG);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(host::caught([&] { UDFS_create_inst_feature(def, &data, 0); }), HOST_ERR_BAD_ARGUMENT);
    // A null value makes the instance.
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &instance), 0);
    EXPECT_NE(instance, NULL_TAG);
}

}  // namespace

namespace {

// A boss of diameter d, height h with the chamfer 1 at its base.
double grown(double d, double h) { return kPi * d * d / 4 * h + kPi * (d / 2 + 1.0 / 3); }

// An instance has named expressions of its own: a definition exposing a
// named expression that the boss's diameter names and that another named
// expression (the height's) names too. Each instance gets its own copy of
// both under a name of its own, with the exposed one's new formula; an
// edit of one instance's value moves that instance's boss only.
TEST_F(UdfDefinition, InstancesHaveNamedExpressionsOfTheirOwn) {
    ASSERT_EQ(KX_MODL_create_exp("bd=10"), 0);
    ASSERT_EQ(KX_MODL_create_exp("bh=bd+2"), 0);
    set_formula(boss_, 0, "bd");
    set_formula(boss_, 1, "bh");
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_NEAR(volume(), kBlockVolume + grown(10, 12), 1e-3);

    const tag bd = host::expr::lookup(part_, "bd");
    const tag bh = host::expr::lookup(part_, "bh");
    udf_definition_record r;
    fill(r, "Diameter");
    std::string exposed = "bd=10";
    entries_[0].expression = exposed.data();
    r.expression_count = 1;
    tag def = NULL_TAG;
    ASSERT_EQ(KX_MODL_udfs_create_def(&def, &r), 0);

    // A third block for a second instance.
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 400, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    const tag body3 = FREC_ask_body(block);
    tag top3 = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body3))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top3 = host::kernel::object_of(f);
    }
    ASSERT_NE(top3, NULL_TAG);

    tag old_refs[] = {top_}, new_refs[] = {top2_}, exps[] = {bd};
    char text[] = "bd=17";
    char* texts[] = {text};
    tag first = NULL_TAG, second = NULL_TAG;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark_), 0);
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, exps, texts, 1, &first), 0);
    new_refs[0] = top3;
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, nullptr, nullptr, 0, &second), 0);
    ASSERT_NE(first, NULL_TAG);
    ASSERT_NE(second, NULL_TAG);

    // Names of their own, the new formula in the first, the old in the
    // second, the height's formula naming each instance's own diameter.
    struct Row {
        const char* name;
        const char* formula;
        double value;
    };
    for (const Row& row : std::vector<Row>{{"bd", "10", 10},
                                           {"bh", "bd+2", 12},
                                           {"bd_1", "17", 17},
                                           {"bh_1", "bd_1+2", 19},
                                           {"bd_2", "10", 10},
                                           {"bh_2", "bd_2+2", 12}}) {
        const host::expr::Expression* x = host::expr::find(host::expr::lookup(part_, row.name));
        ASSERT_NE(x, nullptr) << row.name;
        EXPECT_EQ(x->formula, row.formula) << row.name;
        EXPECT_NEAR(x->value, row.value, 1e-12) << row.name;
    }
    EXPECT_EQ(host::expr::find(bd)->name, "bd");
    EXPECT_EQ(host::expr::find(bh)->name, "bh");
    tag* made = nullptr;
    int count = 0;
    ASSERT_EQ(KX_MODL_ask_features_of_udf(first, &made, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(formulas(made[0])[0], "bd_1");
    EXPECT_EQ(formulas(made[0])[1], "bh_1");
    KX_free(made);
    EXPECT_NEAR(volume(), kBlockVolume + grown(10, 12), 1e-3);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(17, 19), 1e-3);
    EXPECT_NEAR(volume_of(body3), kBlockVolume + grown(10, 12), 1e-3);

    // An edit of the first instance's value moves its boss only; one of
    // the definition's moves the definition's only.
    ASSERT_EQ(KX_MODL_edit_exp("bd_1=13"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume + grown(10, 12), 1e-3);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(13, 15), 1e-3);
    EXPECT_NEAR(volume_of(body3), kBlockVolume + grown(10, 12), 1e-3);
    ASSERT_EQ(KX_MODL_edit_exp("bd=7"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume + grown(7, 9), 1e-3);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume + grown(13, 15), 1e-3);
    EXPECT_NEAR(volume_of(body3), kBlockVolume + grown(10, 12), 1e-3);

    // Undo takes the instances' expressions back with them.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    for (const char* name : {"bd_1", "bh_1", "bd_2", "bh_2"}) EXPECT_EQ(host::expr::lookup(part_, name), 0u) << name;
    EXPECT_NEAR(host::expr::value(bd), 10, 1e-12);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6);
    EXPECT_NEAR(volume_of(body3), kBlockVolume, 1e-6);
    ASSERT_EQ(KX_UNDO_delete_mark(mark_, nullptr), 0);
}

}  // namespace

namespace {

// In another part, where no expression has the definition's name, the
// instance's copy keeps the name; the definition's stays as it was.
TEST_F(UdfDefinition, InstanceInAnotherPartKeepsAFreeName) {
    ASSERT_EQ(KX_MODL_create_exp("bd=10"), 0);
    ASSERT_EQ(KX_MODL_create_exp("bh=bd+2"), 0);
    set_formula(boss_, 0, "bd");
    set_formula(boss_, 1, "bh");
    ASSERT_EQ(KX_MODL_update(), 0);
    const tag bd = host::expr::lookup(part_, "bd");
    udf_definition_record r;
    fill(r, "Diameter");
    std::string exposed = "bd=10";
    entries_[0].expression = exposed.data();
    r.expression_count = 1;
    tag def = NULL_TAG;
    ASSERT_EQ(KX_MODL_udfs_create_def(&def, &r), 0);

    const tag other = host::parts::create("other.prt");
    CONTEXT_set_work_part(other);
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(other, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    const tag body = FREC_ask_body(block);
    tag top = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top = host::kernel::object_of(f);
    }
    tag old_refs[] = {top_}, new_refs[] = {top}, exps[] = {bd};
    char text[] = "bd=17";
    char* texts[] = {text};
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, exps, texts, 1, &instance), 0);
    const host::expr::Expression* own = host::expr::find(host::expr::lookup(other, "bh"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->formula, "bd+2");
    EXPECT_NEAR(own->value, 19, 1e-12);
    EXPECT_EQ(host::expr::lookup(other, "bd_1"), 0u);
    EXPECT_NEAR(host::expr::value(bd), 10, 1e-12);
    EXPECT_NEAR(volume_of(body), kBlockVolume + grown(17, 19), 1e-3);
    EXPECT_NEAR(volume(), kBlockVolume + grown(10, 12), 1e-3);
}

}  // namespace
