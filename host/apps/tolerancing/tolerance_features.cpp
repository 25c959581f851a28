// Tolerance features, their feature control frames, tolerances, dimension
// specifications and datums (tolerance_features.h); the rows they keep are
// in tolerance_store.h.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {

namespace objects = host::objects;

host::TagTable<Feature> features("tolerance features");
host::TagTable<Fcf> fcfs("feature control frames");
host::TagTable<Datum> datums("tolerance datums");

// Classes are registered on first use (other sources' static initialisers
// ask for them).
OM_class_t feature_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_feature_c", OM_CLASS_RM_ENTITY);
    return cls;
}
OM_class_t fcf_class() {
    static const OM_class_t cls = objects::register_class("FCF_c", OM_CLASS_RM_ENTITY);
    return cls;
}
OM_class_t datum_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_datum_c", OM_CLASS_RM_ENTITY);
    return cls;
}
OM_class_t instance_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_instance_c", OM_CLASS_RM_ENTITY);
    return cls;
}
OM_class_t ident_instance_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_ident_instance_c", instance_class());
    return cls;
}
OM_class_t target_instance_class() {
    static const OM_class_t cls = objects::register_class("TOL_FEAT_target_instance_c", instance_class());
    return cls;
}

namespace {

const bool classes_registered = (feature_class(), fcf_class(), datum_class(), ident_instance_class(),
                                 target_instance_class(), true);

bool of_class(tag_t t, OM_class_t cls) {
    const objects::Object* o = objects::find(t);
    return o && o->cls == cls;
}

// ---- checks of what is handed in --------------------------------------------

void check_group(const Call& call, const TOL_value_group_t& g, const char* what) {
    if (g.expression != 0 && (!objects::is_alive(g.expression) || !host::expr::find(g.expression)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the expression %u of %s is not a live expression", g.expression, what);
    if (!std::isfinite(g.value)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s is not a finite number", what);
    if (g.decimal_places < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%s has %d decimal places", what, g.decimal_places);
}

void check_value(const Call& call, const TOL_value_t& v, const char* what) {
    check_group(call, v.inch, what);
    check_group(call, v.mm, what);
}

TOL_value_t kept_value(const TOL_value_t& v) {
    TOL_value_t out = v;
    out.no_expression = v.inch.expression == 0 && v.mm.expression == 0;
    return out;
}

// The value as it reads: each group with a live expression takes the
// expression's current value.
TOL_value_t current(const TOL_value_t& v) {
    TOL_value_t out = v;
    for (TOL_value_group_t* g : {&out.inch, &out.mm})
        if (g->expression != 0 && objects::is_alive(g->expression) && host::expr::find(g->expression))
            g->value = host::expr::value(g->expression);
    return out;
}

void check_range(const Call& call, int value, int lo, int hi, const char* what) {
    if (value < lo || value > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is not %d to %d", what, value, lo, hi);
}

const char* context_name(KeywordContext context) {
    switch (context) {
    case kFrameKeywords: return "a feature control frame";
    case kSizeKeywords: return "a size tolerance";
    default: return "a tolerance feature";
    }
}

std::vector<int> read_keywords(const Call& call, tag_t part, KeywordContext context, int count, const int* keywords,
                               std::size_t stride) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d keywords", count);
    if (count > 0) call.need(keywords, "the keywords");
    const PartSettings s = settings_of(part);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        const int k = *reinterpret_cast<const int*>(reinterpret_cast<const char*>(keywords) + stride * i);
        check_range(call, k, 0, TOL_FEAT_MAX_KEYWORD, "keyword");
        if (!(s.keyword_table[context] >> k & 1u))
            call.fail(HOST_ERR_BAD_ARGUMENT, "keyword %d is not valid for %s", k, context_name(context));
        out.push_back(k);
    }
    return out;
}

std::vector<int> read_keyword_entries(const Call& call, tag_t part, KeywordContext context, int count,
                                      const TOL_FEAT_keyword_t* keywords) {
    return read_keywords(call, part, context, count, keywords ? &keywords->keyword : nullptr,
                         sizeof(TOL_FEAT_keyword_t));
}

// The faces and their wall identifiers: live faces of bodies of the part.
void read_faces(const Call& call, tag_t part, const TOL_FEAT_face_refs_t& refs, std::vector<tag_t>& faces,
                std::vector<int>& ref_ids) {
    if (refs.num_faces < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces: a feature has one at least", refs.num_faces);
    call.need(refs.faces, "the faces");
    for (int i = 0; i < refs.num_faces; ++i) {
        const tag_t f = refs.faces[i];
        const objects::Object* o = objects::find(f);
        if (!o || !ES_solid_is_a_face(f) || o->part != part)
            call.fail(TOL_ERR_BAD_FACE, "tag %u is not a live face of a body of part %u", f, part);
        const int id = refs.ref_ids ? refs.ref_ids[i] : TOL_FEAT_WALL_ONE;
        check_range(call, id, TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO, "reference identifier");
        faces.push_back(f);
        ref_ids.push_back(id);
    }
}

Definition read_definition(const Call& call, const TOL_FEAT_geometric_definition_t& d) {
    if (d.kind < 0 || d.kind > 6 || d.kind == 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "definition kind %d is not 0 to 3, 5 or 6", d.kind);
    if (!std::isfinite(d.value)) call.fail(HOST_ERR_BAD_ARGUMENT, "the definition's value is not a finite number");
    return {d.kind, d.item, d.value, d.kind3_item};
}

SizeTolerance read_size_tolerance(const Call& call, tag_t part, const TOL_FEAT_size_tolerance_t& d) {
    check_range(call, d.size_value_type, 0, 5, "size value type");
    if (d.display_kind != 3 && d.display_kind != 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "display kind %d is not 3 or 4", d.display_kind);
    check_range(call, d.tol_format, 1, 7, "tolerance format");
    if (d.inch_decimal_places < 0 || d.mm_decimal_places < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "negative decimal places");
    check_value(call, d.upper, "the upper value");
    check_value(call, d.lower, "the lower value");
    SizeTolerance s;
    s.size_value_type = d.size_value_type;
    s.display_kind = d.display_kind;
    s.inch_decimal_places = d.inch_decimal_places;
    s.mm_decimal_places = d.mm_decimal_places;
    s.upper = kept_value(d.upper);
    s.lower = kept_value(d.lower);
    s.tol_format = d.tol_format;
    s.appended = read_text_groups(call, d.appended);
    s.keywords = read_keyword_entries(call, part, kSizeKeywords, d.num_keywords, d.keywords);
    return s;
}

bool is_zone_modifier_code(int code) {
    return is_material_code(code) || code == 23 || code == 24 || code == 7;
}

std::optional<TOL_value_t> read_optional_value(const Call& call, const TOL_value_t* v, const char* what) {
    if (!v) return std::nullopt;
    check_value(call, *v, what);
    return kept_value(*v);
}

std::optional<FCF_value_record_t> read_value_record(const Call& call, const FCF_value_record_t* r, const char* what) {
    if (!r) return std::nullopt;
    check_value(call, r->value, what);
    FCF_value_record_t out = *r;
    out.value = kept_value(r->value);
    out.flagged = r->flagged ? 1 : 0;
    return out;
}

Zone read_zone(const Call& call, const FCF_zone_t& z) {
    check_range(call, z.shape, 5, 9, "zone shape code");
    check_value(call, z.value, "the zone's value");
    if (!is_material_code(z.material_modifier))
        call.fail(HOST_ERR_BAD_ARGUMENT, "material modifier code %d is not 0, 16, 17, 18 or 22", z.material_modifier);
    if (!is_zone_modifier_code(z.zone_modifier))
        call.fail(HOST_ERR_BAD_ARGUMENT, "zone modifier code %d is not 0, 7, 16, 17, 18, 22, 23 or 24",
                  z.zone_modifier);
    if (z.num_expression_modifiers < 0 || z.num_expression_modifiers > 1)
        call.fail(HOST_ERR_BAD_ARGUMENT, "%d expression modifiers: a zone holds one at most",
                  z.num_expression_modifiers);
    Zone out;
    out.shape = z.shape;
    out.value = kept_value(z.value);
    out.first_modifier = z.first_modifier;
    out.second_modifier = z.second_modifier;
    out.material_flag = z.material_flag ? 1 : 0;
    out.material_modifier = z.material_modifier;
    out.zone_modifier = z.zone_modifier;
    out.item = z.item;
    if (z.num_expression_modifiers == 1) {
        const FCF_expression_modifier_t& m = *call.need(z.expression_modifier, "the expression modifier");
        check_range(call, m.sort, 0, 1, "expression modifier sort");
        if (m.sort == 0 && m.third) call.fail(HOST_ERR_BAD_ARGUMENT, "an expression modifier of sort 0 has no third value");
        if (m.sort == 1 && !m.second) call.fail(HOST_ERR_BAD_ARGUMENT, "an expression modifier of sort 1 needs a second value");
        check_value(call, m.first, "the modifier's first value");
        ExpressionModifier e;
        e.sort = m.sort;
        e.first = kept_value(m.first);
        e.second = read_optional_value(call, m.second, "the modifier's second value");
        e.third = read_optional_value(call, m.third, "the modifier's third value");
        out.expression_modifiers.push_back(std::move(e));
    }
    out.kind3 = read_value_record(call, z.kind3, "the kind-3 value");
    out.kind6 = read_value_record(call, z.kind6, "the kind-6 value");
    check_range(call, z.profile_mode, 0, 3, "profile mode");
    check_value(call, z.profile, "the profile value");
    out.profile_mode = z.profile_mode;
    out.profile = kept_value(z.profile);
    return out;
}

Fcf read_fcf(const Call& call, tag_t part, const FCF_data_t& d) {
    check_range(call, d.characteristic, FCF_MIN_CHARACTERISTIC, FCF_MAX_CHARACTERISTIC, "characteristic");
    Fcf f;
    f.characteristic = d.characteristic;
    f.first.zone = read_zone(call, d.first.zone);
    if (d.first.drf != 0) check_drf_in_part(call, d.first.drf, part, false);
    f.first.drf = d.first.drf;
    if (d.second) {
        Frame second;
        second.zone = read_zone(call, d.second->zone);
        if (d.second->drf != 0) check_drf_in_part(call, d.second->drf, part, true);
        second.drf = d.second->drf;
        f.second = std::move(second);
    }
    f.appended = read_text_groups(call, d.appended);
    f.keywords = read_keywords(call, part, kFrameKeywords, d.num_keywords, d.keywords, sizeof(int));
    return f;
}

DimensionSpec read_dimension_spec(const Call& call, tag_t part, const TOL_FEAT_dimension_spec_t& d) {
    check_range(call, d.direction_kind, 0, 1, "direction kind");
    DimensionSpec s;
    s.direction_kind = d.direction_kind;
    read_faces(call, part, d.faces, s.faces, s.ref_ids);
    s.definition = read_definition(call, d.definition);
    if (d.tolerance) s.tolerance = read_size_tolerance(call, part, *d.tolerance);
    return s;
}

// ---- filling records handed out ---------------------------------------------

template <class T>
T* transient_copy(const T& value) {
    T* out = transient_array<T>(1);
    *out = value;
    return out;
}

TOL_FEAT_keyword_t* keyword_entries(const std::vector<int>& keywords) {
    TOL_FEAT_keyword_t* out = transient_array<TOL_FEAT_keyword_t>(keywords.size());
    for (std::size_t i = 0; i < keywords.size(); ++i) out[i].keyword = keywords[i];
    return out;
}

void fill_size_tolerance(const SizeTolerance& s, TOL_FEAT_size_tolerance_t& out) {
    out = {};
    out.size_value_type = s.size_value_type;
    out.display_kind = s.display_kind;
    out.inch_decimal_places = s.inch_decimal_places;
    out.mm_decimal_places = s.mm_decimal_places;
    out.upper = current(s.upper);
    out.lower = current(s.lower);
    out.tol_format = s.tol_format;
    try {
        fill_text_groups(s.appended, out.appended);
        out.num_keywords = static_cast<int>(s.keywords.size());
        out.keywords = keyword_entries(s.keywords);
    } catch (...) {
        TOL_FEAT_free_size_tolerance(&out);
        throw;
    }
}

FCF_value_record_t* value_record(const std::optional<FCF_value_record_t>& r) {
    if (!r) return nullptr;
    FCF_value_record_t v = *r;
    v.value = current(r->value);
    return transient_copy(v);
}

void fill_zone(const Zone& z, FCF_zone_t& out) {
    out = {};
    out.shape = z.shape;
    out.value = current(z.value);
    out.first_modifier = z.first_modifier;
    out.second_modifier = z.second_modifier;
    out.material_flag = z.material_flag;
    out.material_modifier = z.material_modifier;
    out.zone_modifier = z.zone_modifier;
    out.item = z.item;
    out.profile_mode = z.profile_mode;
    out.profile = current(z.profile);
    try {
        if (!z.expression_modifiers.empty()) {
            const ExpressionModifier& m = z.expression_modifiers.front();
            out.expression_modifier = transient_array<FCF_expression_modifier_t>(1);
            out.num_expression_modifiers = 1;
            out.expression_modifier->sort = m.sort;
            out.expression_modifier->first = current(m.first);
            if (m.second) out.expression_modifier->second = transient_copy(current(*m.second));
            if (m.third) out.expression_modifier->third = transient_copy(current(*m.third));
        }
        out.kind3 = value_record(z.kind3);
        out.kind6 = value_record(z.kind6);
    } catch (...) {
        FCF_free_zone(&out);
        throw;
    }
}

void fill_faces(const std::vector<tag_t>& faces, const std::vector<int>& ref_ids, TOL_FEAT_face_refs_t& out) {
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (objects::is_alive(faces[i])) live.push_back(i);
    out.num_faces = static_cast<int>(live.size());
    out.faces = transient_array<unsigned int>(live.size());
    out.ref_ids = transient_array<int>(live.size());
    for (std::size_t k = 0; k < live.size(); ++k) {
        out.faces[k] = faces[live[k]];
        out.ref_ids[k] = ref_ids[live[k]];
    }
}

TOL_FEAT_geometric_definition_t definition_record(const Definition& d) {
    TOL_FEAT_geometric_definition_t out{};
    out.kind = d.kind;
    out.item = d.item;
    out.value = d.value;
    out.kind3_item = d.kind3_item;
    return out;
}

void fill_feature(const Feature& f, TOL_FEAT_data_t& out) {
    out = {};
    out.description.settings[0] = 2;
    out.feature_type = f.feature_type;
    out.pattern_type = f.pattern_type;
    out.definition = definition_record(f.definition);
    try {
        out.description.first = host_string(f.first_description);
        out.description.second = host_string(f.second_description);
        fill_faces(f.faces, f.ref_ids, out.faces);
        out.num_keywords = static_cast<int>(f.keywords.size());
        out.keywords = keyword_entries(f.keywords);
    } catch (...) {
        TOL_FEAT_free_data(&out);
        throw;
    }
}

// ---- finding objects ----------------------------------------------------------

const Feature& need_feature(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Feature* f = o.cls == feature_class() ? features.find(t) : nullptr;
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
    return *f;
}

const Fcf& need_fcf(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Fcf* f = o.cls == fcf_class() ? fcfs.find(t) : nullptr;
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a feature control frame", t);
    return *f;
}

const Datum& need_datum(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Datum* d = o.cls == datum_class() ? datums.find(t) : nullptr;
    if (!d) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum", t);
    return *d;
}

tag_t part_of_object(tag_t t) { return objects::require(t).part; }

void need_part(const Call& call, tag_t part) {
    const objects::Object& o = call.live(part);
    if (o.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", part);
}

std::vector<tag_t> live_of(const std::vector<tag_t>& tags) {
    std::vector<tag_t> out;
    for (tag_t t : tags)
        if (objects::is_alive(t)) out.push_back(t);
    return out;
}

void hand_out(const std::vector<tag_t>& tags, int* count, unsigned int** out) {
    unsigned int* block = transient_array<unsigned int>(tags.size());
    std::copy(tags.begin(), tags.end(), block);
    *count = static_cast<int>(tags.size());
    *out = block;
}

}  // namespace


Fcf frame_of_data(const Call& call, tag_t part, const FCF_data_t& data) { return read_fcf(call, part, data); }

const Feature* feature_row(tag_t t) { return of_class(t, feature_class()) ? features.find(t) : nullptr; }
const Fcf* fcf_row(tag_t t) { return of_class(t, fcf_class()) ? fcfs.find(t) : nullptr; }
const Datum* datum_row(tag_t t) { return of_class(t, datum_class()) ? datums.find(t) : nullptr; }

bool is_material_code(int code) { return code == 0 || code == 16 || code == 17 || code == 18 || code == 22; }

void check_datum_in_part(const Call& call, tag_t datum, tag_t part) {
    const Datum* d = datum_row(datum);
    if (!d || part_of_object(datum) != part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a live datum of part %u", datum, part);
}

TextGroups read_text_groups(const Call& call, const TOL_text_group_t* groups) {
    TextGroups out;
    for (std::size_t g = 0; g < out.size(); ++g) {
        const TOL_text_group_t& group = groups[g];
        if (group.count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "appended text group %zu has %d lines", g, group.count);
        if (group.count > 0) call.need(group.lines, "the appended text lines");
        for (int i = 0; i < group.count; ++i) {
            std::string_view chars;
            if (!host::text::characters(group.lines[i], chars))
                call.fail(HOST_ERR_BAD_ARGUMENT, "line %d of appended text group %zu is not a text", i, g);
            out[g].emplace_back(chars);
        }
    }
    return out;
}

void fill_text_groups(const TextGroups& groups, TOL_text_group_t* out) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
        out[g].lines = transient_array<TEXT_p_t>(groups[g].size());
        for (const std::string& line : groups[g]) {
            out[g].lines[out[g].count] = TEXT_create_string(line.c_str());
            ++out[g].count;
        }
    }
}

std::optional<std::string> read_c_text(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

char* host_string(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    char* out = static_cast<char*>(SM_alloc(text->size() + 1));
    std::memcpy(out, text->c_str(), text->size() + 1);
    return out;
}

tag_t part_of(const Call& call, tag_t owner) {
    if (owner == 0) return host::parts::work_part();
    const objects::Object& o = call.live(owner);
    return o.cls == OM_CLASS_PART ? owner : o.part;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

namespace {

// The releases below give back every block, also after one failed to go,
// and raise the first failure once all are done; each clears what it gave
// back.
void give_back(host::ReleaseAll& all, void* block) {
    if (block) all.run([block] { SM_free(block); });
}

template <class T>
void give_back_field(host::ReleaseAll& all, T*& field) {
    give_back(all, const_cast<void*>(static_cast<const void*>(field)));
    field = nullptr;
}

void free_texts(host::ReleaseAll& all, TOL_text_group_t* groups) {
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; groups[g].lines && i < groups[g].count; ++i)
            if (TEXT_p_t line = groups[g].lines[i]) all.run([line] { TEXT_free(line); });
        give_back_field(all, groups[g].lines);
        groups[g].count = 0;
    }
}

void free_face_refs(host::ReleaseAll& all, TOL_FEAT_face_refs_t& refs) {
    give_back_field(all, refs.faces);
    give_back_field(all, refs.ref_ids);
    refs = {};
}

void free_size_tolerance(host::ReleaseAll& all, TOL_FEAT_size_tolerance_t& data) {
    free_texts(all, data.appended);
    give_back_field(all, data.keywords);
    data.num_keywords = 0;
}

void free_zone(host::ReleaseAll& all, FCF_zone_t& zone) {
    if (FCF_expression_modifier_t* m = zone.expression_modifier) {
        for (int i = 0; i < std::max(zone.num_expression_modifiers, 1); ++i) {
            give_back_field(all, m[i].second);
            give_back_field(all, m[i].third);
        }
        give_back(all, m);
    }
    zone.expression_modifier = nullptr;
    zone.num_expression_modifiers = 0;
    give_back_field(all, zone.kind3);
    give_back_field(all, zone.kind6);
}

void free_feature_data(host::ReleaseAll& all, TOL_FEAT_data_t& data) {
    give_back_field(all, data.description.first);
    give_back_field(all, data.description.second);
    free_face_refs(all, data.faces);
    give_back_field(all, data.keywords);
    data.num_keywords = 0;
}

}  // namespace

extern "C" {

// ---- releases -----------------------------------------------------------------

void TOL_FEAT_free_limits_and_fits(TOL_FEAT_limits_and_fits_t* fit) {
    HOST_ENTRY(fit);
    if (!fit) return;
    host::ReleaseAll all;
    give_back_field(all, fit->metric_designation);
    give_back_field(all, fit->inch_class);
    all.raise();
}

void TOL_FEAT_free_size_tolerance(TOL_FEAT_size_tolerance_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    free_size_tolerance(all, *data);
    all.raise();
}

void FCF_free_zone(FCF_zone_t* zone) {
    HOST_ENTRY(zone);
    if (!zone) return;
    host::ReleaseAll all;
    free_zone(all, *zone);
    all.raise();
}

void FCF_free_data(FCF_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    free_zone(all, data->first.zone);
    if (data->second) free_zone(all, data->second->zone);
    give_back_field(all, data->second);
    free_texts(all, data->appended);
    give_back_field(all, data->keywords);
    data->num_keywords = 0;
    all.raise();
}

void TOL_FEAT_free_data(TOL_FEAT_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    free_feature_data(all, *data);
    all.raise();
}

void TOL_FEAT_free_output_data(TOL_FEAT_output_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    free_feature_data(all, data->data);
    all.raise();
}

void TOL_FEAT_free_datum_data(TOL_FEAT_datum_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    give_back_field(all, data->label);
    give_back_field(all, data->datums);
    data->num_datums = 0;
    free_face_refs(all, data->faces);
    all.run([target = std::exchange(data->target, nullptr)] { host::tolerancing::free_target_block(target); });
    all.raise();
}

void TOL_FEAT_free_frame_data(TOL_FEAT_frame_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    host::ReleaseAll all;
    give_back_field(all, data->first_text);
    give_back_field(all, data->second_text);
    for (TOL_FEAT_drf_reference_t& r : data->references) {
        give_back_field(all, r.material_modifiers);
        r.num_material_modifiers = 0;
    }
    all.raise();
}

void TOL_FEAT_init_dimension_spec(TOL_FEAT_dimension_spec_t* spec) {
    auto call = HOST_ENTRY(spec);
    *call.need(spec, "the dimension specification") = {};
}

void TOL_FEAT_free_dimension_spec(TOL_FEAT_dimension_spec_t* spec) {
    HOST_ENTRY(spec);
    if (!spec) return;
    host::ReleaseAll all;
    free_face_refs(all, spec->faces);
    if (spec->tolerance) free_size_tolerance(all, *spec->tolerance);
    give_back_field(all, spec->tolerance);
    all.raise();
}

// ---- classes --------------------------------------------------------------------

OM_class_t TOL_FEAT_ask_feature_class(void) {
    HOST_ENTRY();
    return ht::feature_class();
}

OM_class_t TOL_FEAT_ask_datum_class(void) {
    HOST_ENTRY();
    return ht::datum_class();
}

OM_class_t TOL_FEAT_ask_instance_class(void) {
    HOST_ENTRY();
    return ht::instance_class();
}

OM_class_t TOL_FEAT_ask_ident_instance_class(void) {
    HOST_ENTRY();
    return ht::ident_instance_class();
}

OM_class_t TOL_FEAT_ask_target_instance_class(void) {
    HOST_ENTRY();
    return ht::target_instance_class();
}

// ---- features -------------------------------------------------------------------

unsigned int TOL_FEAT_create_feature(unsigned int part, const TOL_FEAT_data_t* data) {
    auto call = HOST_ENTRY(part, data);
    ht::need_part(call, part);
    call.need(data, "the feature data");
    ht::check_range(call, data->feature_type, 0, TOL_FEAT_MAX_FEATURE_TYPE, "feature type");
    ht::check_range(call, data->pattern_type, 0, TOL_FEAT_MAX_PATTERN_TYPE, "pattern type");
    ht::Feature f;
    ht::read_faces(call, part, data->faces, f.faces, f.ref_ids);
    f.first_description = ht::read_c_text(data->description.first);
    f.second_description = ht::read_c_text(data->description.second);
    f.feature_type = data->feature_type;
    f.pattern_type = data->pattern_type;
    f.keywords = ht::read_keyword_entries(call, part, ht::kFeatureKeywords, data->num_keywords, data->keywords);
    f.definition = ht::read_definition(call, data->definition);
    const unsigned int t = hobj::create({ht::feature_class(), HOST_TYPE_TOL_FEATURE, 0, part});
    ht::features[t] = std::move(f);
    ht::number_new_object(t);
    ht::note_feature_faces(t, ht::features.find(t)->faces);
    return t;
}

int TOL_FEAT_is_tolerance_feature(unsigned int object) {
    HOST_ENTRY(object);
    return ht::feature_row(object) ? 1 : 0;
}

int TOL_FEAT_ask_feature_type(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).feature_type;
}

int TOL_FEAT_ask_pattern_type(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).pattern_type;
}

void TOL_FEAT_ask_faces(unsigned int feature, int* count, unsigned int** faces) {
    auto call = HOST_ENTRY(feature, count, faces);
    call.need(count, "the count output");
    call.need(faces, "the faces output");
    ht::hand_out(ht::live_of(ht::need_feature(call, feature).faces), count, faces);
}

TOL_FEAT_output_data_t* TOL_FEAT_ask_output_data(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const ht::Feature& f = ht::need_feature(call, feature);
    auto* out = ht::transient_array<TOL_FEAT_output_data_t>(1);
    try {
        ht::fill_feature(f, out->data);
    } catch (...) {
        SM_free(out);
        throw;
    }
    out->datum = f.datum != 0 && ht::datum_row(f.datum) ? f.datum : 0;
    return out;
}

void TOL_FEAT_delete_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const ht::Feature f = ht::need_feature(call, feature);
    for (unsigned int fcf : f.fcfs)
        if (ht::fcf_row(fcf) && ht::fcf_row(fcf)->feature == feature) hobj::destroy(fcf);
    if (f.datum != 0 && ht::datum_row(f.datum)) hobj::destroy(f.datum);
    ht::delete_instances_of(feature);
    hobj::destroy(feature);
}

void TOL_FEAT_ask_referencing_features(unsigned int object, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(object, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    const hobj::Object& o = call.live(object);
    std::vector<unsigned int> found;
    if (const ht::Fcf* f = ht::fcf_row(object)) {
        if (ht::feature_row(f->feature)) found.push_back(f->feature);
    } else if (const ht::Datum* d = ht::datum_row(object)) {
        const ht::Feature* of = ht::feature_row(d->feature);
        if (of && of->datum == object) found.push_back(d->feature);
    } else if (o.part != 0) {
        for (unsigned int t : hobj::objects_of_part(o.part)) {
            const ht::Feature* f = ht::feature_row(t);
            if (!f) continue;
            bool refers = std::find(f->faces.begin(), f->faces.end(), object) != f->faces.end();
            for (unsigned int fcf : f->fcfs) {
                const ht::Fcf* r = ht::fcf_row(fcf);
                if (r && (r->first.drf == object || (r->second && r->second->drf == object))) refers = true;
            }
            if (refers) found.push_back(t);
        }
    }
    ht::hand_out(found, count, features);
}

// ---- feature control frames -----------------------------------------------------

unsigned int TOL_FEAT_add_fcf(unsigned int feature, const FCF_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    ht::need_feature(call, feature);
    call.need(data, "the frame data");
    const unsigned int part = ht::part_of_object(feature);
    ht::Fcf f = ht::read_fcf(call, part, *data);
    f.feature = feature;
    const unsigned int t = hobj::create({ht::fcf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_FCF, part});
    host::entity::attrs(t).fcf = true;
    ht::fcfs[t] = std::move(f);
    ht::features[feature].fcfs.push_back(t);
    ht::number_new_object(t);
    return t;
}

void TOL_FEAT_ask_fcfs(unsigned int feature, int* count, unsigned int** fcfs) {
    auto call = HOST_ENTRY(feature, count, fcfs);
    call.need(count, "the count output");
    call.need(fcfs, "the frames output");
    std::vector<unsigned int> live;
    for (unsigned int t : ht::need_feature(call, feature).fcfs)
        if (ht::fcf_row(t)) live.push_back(t);
    ht::hand_out(live, count, fcfs);
}

void FCF_ask_data(unsigned int fcf, FCF_data_t* data) {
    auto call = HOST_ENTRY(fcf, data);
    const ht::Fcf& f = ht::need_fcf(call, fcf);
    call.need(data, "the frame data output");
    FCF_data_t out{};
    out.characteristic = f.characteristic;
    try {
        ht::fill_zone(f.first.zone, out.first.zone);
        out.first.drf = ht::drf_row(f.first.drf) ? f.first.drf : 0;
        if (f.second) {
            out.second = ht::transient_array<FCF_frame_t>(1);
            ht::fill_zone(f.second->zone, out.second->zone);
            out.second->drf = ht::drf_row(f.second->drf) ? f.second->drf : 0;
        }
        ht::fill_text_groups(f.appended, out.appended);
        out.keywords = ht::transient_array<int>(f.keywords.size());
        std::copy(f.keywords.begin(), f.keywords.end(), out.keywords);
        out.num_keywords = static_cast<int>(f.keywords.size());
    } catch (...) {
        FCF_free_data(&out);
        throw;
    }
    *data = out;
}

void FCF_set_data(unsigned int fcf, const FCF_data_t* data) {
    auto call = HOST_ENTRY(fcf, data);
    const ht::Fcf& old = ht::need_fcf(call, fcf);
    call.need(data, "the frame data");
    ht::Fcf f = ht::read_fcf(call, ht::part_of_object(fcf), *data);
    f.feature = old.feature;
    ht::fcfs[fcf] = std::move(f);
}

unsigned int FCF_ask_feature(unsigned int fcf) {
    auto call = HOST_ENTRY(fcf);
    const unsigned int feature = ht::need_fcf(call, fcf).feature;
    return ht::feature_row(feature) ? feature : 0;
}

// ---- size, depth and dimension ----------------------------------------------------

void TOL_FEAT_set_size_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data,
                                 const TOL_FEAT_limits_and_fits_t* fit) {
    auto call = HOST_ENTRY(feature, data, fit);
    const ht::Feature& now = ht::need_feature(call, feature);
    if (!data) {
        if (!now.size) call.fail(TOL_ERR_NO_TOLERANCE_DATA, "No data on tolerance feature.");
        ht::Feature& f = ht::features[feature];
        f.size.reset();
        f.fit.reset();
        return;
    }
    std::optional<ht::LimitsAndFits> designation;
    if (fit) {
        ht::check_range(call, fit->fit_type, 0, 3, "fit type");
        designation = ht::LimitsAndFits{ht::read_c_text(fit->metric_designation), ht::read_c_text(fit->inch_class),
                                        fit->inch_value, fit->metric_value, fit->fit_type};
    }
    ht::SizeTolerance s = ht::read_size_tolerance(call, ht::part_of_object(feature), *data);
    if (!TOL_FEAT_is_feature_of_size(feature))
        call.fail(TOL_ERR_NOT_FEATURE_OF_SIZE, "tolerance feature %u is not a feature of size", feature);
    ht::Feature& f = ht::features[feature];
    f.size = std::move(s);
    f.fit = std::move(designation);
}

int TOL_FEAT_ask_size_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(data, "the size tolerance output");
    if (!f.size) return 0;
    ht::fill_size_tolerance(*f.size, *data);
    return 1;
}

int TOL_FEAT_ask_limits_and_fits(unsigned int feature, TOL_FEAT_limits_and_fits_t* fit) {
    auto call = HOST_ENTRY(feature, fit);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(fit, "the limits-and-fits output");
    *fit = {};
    if (!f.size || !f.fit) return 0;
    TOL_FEAT_limits_and_fits_t out{};
    out.inch_value = f.fit->inch_value;
    out.metric_value = f.fit->metric_value;
    out.fit_type = f.fit->fit_type;
    try {
        out.metric_designation = ht::host_string(f.fit->metric_designation);
        out.inch_class = ht::host_string(f.fit->inch_class);
    } catch (...) {
        TOL_FEAT_free_limits_and_fits(&out);
        throw;
    }
    *fit = out;
    return 1;
}

void TOL_FEAT_set_depth_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const ht::Feature& now = ht::need_feature(call, feature);
    if (!data) {
        if (!now.depth) call.fail(TOL_ERR_NO_TOLERANCE_DATA, "No data on tolerance feature.");
        ht::features[feature].depth.reset();
        return;
    }
    ht::SizeTolerance s = ht::read_size_tolerance(call, ht::part_of_object(feature), *data);
    ht::features[feature].depth = std::move(s);
}

int TOL_FEAT_ask_depth_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(data, "the depth tolerance output");
    if (!f.depth) return 0;
    ht::fill_size_tolerance(*f.depth, *data);
    return 1;
}

void TOL_FEAT_set_wall_thickness(unsigned int feature, const TOL_FEAT_size_tolerance_t* data) {
    auto call = HOST_ENTRY(feature, data);
    ht::need_feature(call, feature);
    std::optional<ht::SizeTolerance> s;
    if (data) s = ht::read_size_tolerance(call, ht::part_of_object(feature), *data);
    ht::Feature& f = ht::features[feature];
    f.wall_feature = true;
    f.wall = std::move(s);
}

int TOL_FEAT_ask_wall_thickness(unsigned int feature, TOL_FEAT_size_tolerance_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(data, "the wall-thickness output");
    if (!f.wall) return 0;
    ht::fill_size_tolerance(*f.wall, *data);
    return 1;
}

int TOL_FEAT_is_wall_thickness_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).wall_feature ? 1 : 0;
}

int TOL_FEAT_has_size_tolerance(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).size ? 1 : 0;
}

int TOL_FEAT_has_depth_tolerance(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).depth ? 1 : 0;
}

int TOL_FEAT_has_directed_dimension(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).dimension ? 1 : 0;
}

void TOL_FEAT_set_dimension_spec(unsigned int feature, const TOL_FEAT_dimension_spec_t* spec) {
    auto call = HOST_ENTRY(feature, spec);
    ht::need_feature(call, feature);
    call.need(spec, "the dimension specification");
    ht::DimensionSpec s = ht::read_dimension_spec(call, ht::part_of_object(feature), *spec);
    ht::features[feature].dimension = std::move(s);
}

int TOL_FEAT_ask_dimension_spec(unsigned int feature, TOL_FEAT_dimension_spec_t* spec) {
    auto call = HOST_ENTRY(feature, spec);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(spec, "the dimension specification output");
    if (!f.dimension) return 0;
    const ht::DimensionSpec& d = *f.dimension;
    TOL_FEAT_dimension_spec_t out{};
    out.direction_kind = d.direction_kind;
    out.definition = ht::definition_record(d.definition);
    try {
        ht::fill_faces(d.faces, d.ref_ids, out.faces);
        if (d.tolerance) {
            out.tolerance = ht::transient_array<TOL_FEAT_size_tolerance_t>(1);
            ht::fill_size_tolerance(*d.tolerance, *out.tolerance);
        }
    } catch (...) {
        TOL_FEAT_free_dimension_spec(&out);
        throw;
    }
    *spec = out;
    return 1;
}

// ---- datums ---------------------------------------------------------------------

unsigned int TOL_FEAT_add_datum(unsigned int feature, const TOL_FEAT_datum_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    const ht::Feature& f = ht::need_feature(call, feature);
    call.need(data, "the datum data");
    if (f.datum != 0 && ht::datum_row(f.datum))
        call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance feature %u has datum %u already", feature, f.datum);
    ht::check_range(call, data->kind, TOL_DATUM_POINT_TARGET, TOL_DATUM_USER_TARGET, "datum kind");
    const unsigned int part = ht::part_of_object(feature);
    ht::Datum d;
    d.feature = feature;
    d.kind = data->kind;
    d.label = ht::read_c_text(data->label);
    d.item = data->item;
    const unsigned int t = hobj::create({ht::datum_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DATUM, part});
    ht::datums[t] = std::move(d);
    ht::features[feature].datum = t;
    return t;
}

int TOL_FEAT_is_datum(unsigned int object) {
    HOST_ENTRY(object);
    return ht::datum_row(object) ? 1 : 0;
}

void TOL_FEAT_ask_datum_data(unsigned int datum, TOL_FEAT_datum_data_t* data) {
    auto call = HOST_ENTRY(datum, data);
    const ht::Datum& d = ht::need_datum(call, datum);
    call.need(data, "the datum data output");
    TOL_FEAT_datum_data_t out{};
    out.kind = d.kind;
    out.item = d.item;
    out.label = ht::host_string(d.label);
    out.third_item = d.third_item;
    out.aggregate = d.aggregate ? 1 : 0;
    out.has_type = 1;
    // The members that live (a dead one is passed over).
    std::vector<unsigned int> members;
    for (unsigned int m : d.members)
        if (ht::datum_row(m)) members.push_back(m);
    if (!members.empty()) {
        try {
            out.datums = ht::transient_array<unsigned int>(members.size());
        } catch (...) {
            SM_free(out.label);
            throw;
        }
        std::copy(members.begin(), members.end(), out.datums);
        out.num_datums = static_cast<int>(members.size());
    }
    *data = out;
}

int TOL_FEAT_is_datum_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const unsigned int datum = ht::need_feature(call, feature).datum;
    return datum != 0 && ht::datum_row(datum) ? 1 : 0;
}

unsigned int TOL_FEAT_ask_datum_of_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const unsigned int datum = ht::need_feature(call, feature).datum;
    return datum != 0 && ht::datum_row(datum) ? datum : 0;
}

unsigned int TOL_FEAT_ask_feature_of_datum(unsigned int datum) {
    auto call = HOST_ENTRY(datum);
    const unsigned int feature = ht::need_datum(call, datum).feature;
    const ht::Feature* f = ht::feature_row(feature);
    return f && f->datum == datum ? feature : 0;
}

}  // extern "C"
