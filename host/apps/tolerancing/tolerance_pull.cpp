// Pulled tolerances (tolerance_pull.h): the child features a part holds of
// its components' tolerance features, their relation to the sources, how
// they follow the sources at an update, and the part file's section "TOLP".
#include "host/apps/tolerancing/tolerance_pull.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// What a pulled child keeps of its relation (keyed by the child feature).
struct Pulled {
    tag_t instance = 0;         // the component instance
    tag_t part_occurrence = 0;  // pulled through (found again from the instance when it is gone)
    tag_t source = 0;           // while live; else found by its entity id
    std::uint32_t source_eid = 0;
    tag_t view = 0;
    int index = 0;  // the source's tolerance index
    // The child's copied frames, in the source's order, each with the
    // tolerance index of the source frame it copies.
    std::vector<std::pair<tag_t, int>> frames;
};

host::TagTable<Pulled> pulled("pulled tolerances");

struct LoadFlag {
    bool load_for_update = false;
};
LoadFlag& load_flag() { return host::service_state<LoadFlag>("pulled tolerances' load-component flag"); }
const bool flag_registered = (load_flag(), true);

// Runs a change whole or not at all.
template <class Change>
void whole(Change&& change) {
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        change();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// A pulled child's row (its feature live), or null.
const Pulled* row_of(tag_t feature) { return feature_row(feature) ? pulled.find(feature) : nullptr; }

// The source of a row: its tag while that is a live tolerance feature,
// else the feature with its entity id in the instance's child part.
tag_t source_of(const Pulled& p) {
    if (feature_row(p.source)) return p.source;
    if (!objects::is_alive(p.instance)) return 0;
    const tag_t part = OCC_ask_child_of_instance(p.instance);
    if (part == 0 || !host::parts::is_loaded(part)) return 0;
    const tag_t t = objects::tag_of_eid(p.source_eid, part);
    return feature_row(t) ? t : 0;
}

// The part occurrence a child in `part` follows: the one it was pulled
// through while that is live, else the first of its instance in the part.
tag_t part_occurrence_of(const Pulled& p, tag_t part) {
    if (objects::is_alive(p.part_occurrence) &&
        host::occurrences::part_occurrence_of(p.part_occurrence) == p.part_occurrence)
        return p.part_occurrence;
    if (!objects::is_alive(p.instance)) return 0;
    int n = 0;
    unsigned int* occs = nullptr;
    OCC_ask_part_occs_of_instance(p.instance, &n, &occs);
    tag_t found = 0;
    for (int i = 0; i < n && found == 0; ++i)
        if (objects::find(occs[i]) && objects::find(occs[i])->part == part) found = occs[i];
    SM_free(occs);
    return found;
}

// ---- copies of the source ----------------------------------------------------

// The value as a number: a group's expression (of the component) gives its
// current value and goes.
TOL_value_t number_of(const TOL_value_t& v) {
    TOL_value_t out = v;
    for (TOL_value_group_t* g : {&out.inch, &out.mm}) {
        if (g->expression != 0 && objects::is_alive(g->expression) && host::expr::find(g->expression))
            g->value = host::expr::value(g->expression);
        g->expression = 0;
    }
    out.no_expression = 1;
    return out;
}

SizeTolerance numbers_of(SizeTolerance s) {
    s.upper = number_of(s.upper);
    s.lower = number_of(s.lower);
    return s;
}

std::optional<SizeTolerance> numbers_of(const std::optional<SizeTolerance>& s) {
    return s ? std::optional<SizeTolerance>(numbers_of(*s)) : std::nullopt;
}

Zone numbers_of(Zone z) {
    z.value = number_of(z.value);
    for (ExpressionModifier& m : z.expression_modifiers) {
        m.first = number_of(m.first);
        if (m.second) m.second = number_of(*m.second);
        if (m.third) m.third = number_of(*m.third);
    }
    if (z.kind3) z.kind3->value = number_of(z.kind3->value);
    if (z.kind6) z.kind6->value = number_of(z.kind6->value);
    z.profile = number_of(z.profile);
    return z;
}

// The child's faces are occurrences of its own, placed where the part
// occurrence places the component (the occurrences of the assembly's tree
// go whenever the tree is made again; these stay with the child and are
// saved with it). Occurrences of the faces: those the child has (in
// `kept`) where they stand right, new ones otherwise; with their walls.
struct FacePlacer {
    tag_t part = 0;
    host::occurrences::Place place;
    std::vector<tag_t> kept;  // the child's occurrences before the copy
    std::vector<tag_t> used;

    bool stands_right(tag_t occurrence, tag_t face) const {
        const host::occurrences::Place* at = host::occurrences::place_of(occurrence);
        return at && at->prototype == face && std::equal(at->rows, at->rows + 9, place.rows) &&
               std::equal(at->origin, at->origin + 3, place.origin);
    }
    tag_t occurrence_of(tag_t face) {
        for (tag_t t : kept)
            if (std::find(used.begin(), used.end(), t) == used.end() && stands_right(t, face)) {
                used.push_back(t);
                return t;
            }
        const tag_t made = host::occurrences::make_occurrence_of(part, face, place.rows, place.origin);
        used.push_back(made);
        return made;
    }
    void place_faces(const std::vector<tag_t>& faces, const std::vector<int>& ids, std::vector<tag_t>& out,
                     std::vector<int>& out_ids) {
        out.clear();
        out_ids.clear();
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (!objects::is_alive(faces[i])) continue;
            out.push_back(occurrence_of(faces[i]));
            out_ids.push_back(i < ids.size() ? ids[i] : TOL_FEAT_WALL_ONE);
        }
    }
    // The child's occurrences the copy no longer uses go.
    void drop_unused() {
        for (tag_t t : kept)
            if (objects::is_alive(t) && std::find(used.begin(), used.end(), t) == used.end() &&
                host::occurrences::part_occurrence_of(t) == 0 && objects::find(t)->part == part)
                objects::destroy(t);
    }
};

// The child's feature row made from the source's: what it copies
// (tolerance_pull.h), its own frames kept.
Feature copy_of(const Feature& s, FacePlacer& faces, std::vector<tag_t> frames) {
    Feature f;
    f.first_description = s.first_description;
    f.second_description = s.second_description;
    faces.place_faces(s.faces, s.ref_ids, f.faces, f.ref_ids);
    f.feature_type = s.feature_type;
    f.pattern_type = s.pattern_type;
    f.keywords = s.keywords;
    f.definition = s.definition;
    f.fcfs = std::move(frames);
    f.size = numbers_of(s.size);
    f.fit = s.fit;
    f.depth = numbers_of(s.depth);
    f.wall_feature = s.wall_feature;
    f.wall = numbers_of(s.wall);
    if (s.dimension) {
        DimensionSpec d;
        d.direction_kind = s.dimension->direction_kind;
        faces.place_faces(s.dimension->faces, s.dimension->ref_ids, d.faces, d.ref_ids);
        d.definition = s.dimension->definition;
        d.tolerance = numbers_of(s.dimension->tolerance);
        f.dimension = std::move(d);
    }
    f.retained = s.retained;
    f.region.xhatch_on = s.region.xhatch_on;
    f.region.xhatch_angle = s.region.xhatch_angle;
    f.region.xhatch_distance = s.region.xhatch_distance;
    return f;
}

Fcf copy_of(const Fcf& s, tag_t child) {
    Fcf f;
    f.feature = child;
    f.characteristic = s.characteristic;
    f.first.zone = numbers_of(s.first.zone);
    if (s.second) f.second = Frame{numbers_of(s.second->zone), 0};
    f.appended = s.appended;
    f.keywords = s.keywords;
    return f;
}

int index_of(tag_t object) {
    int index = 0;
    TOL_FEAT_ask_tol_index(object, &index);
    return index;
}

// Copies the source into the child (a new child when `child` is 0) and
// answers the child. The row's frames follow the source's live frames in
// order: each keeps its copy, copies made for new frames, copies of frames
// that went deleted. Frames the child holds of its own stay.
tag_t copy_into(tag_t child, tag_t part, tag_t source, tag_t part_occurrence, Pulled p) {
    const host::occurrences::Place* at = host::occurrences::place_of(part_occurrence);
    if (!at)
        ERROR_raise("TOL_FEAT_pull_tolerances", __LINE__, HOST_ERR_BAD_ARGUMENT,
                    "part occurrence %u places no component", part_occurrence);
    FacePlacer placer{part, *at, {}, {}};
    const Feature& s = *feature_row(source);
    std::vector<tag_t> sources;
    for (tag_t t : s.fcfs)
        if (const Fcf* r = fcf_row(t); r && r->feature == source) sources.push_back(t);
    // Indices first: nothing is made when one cannot be read.
    const int index = index_of(source);
    std::vector<int> indices;
    for (tag_t t : sources) indices.push_back(index_of(t));
    if (child == 0) child = objects::create({feature_class(), HOST_TYPE_TOL_FEATURE, 0, part});
    std::vector<tag_t> copies;
    for (const auto& [t, i] : p.frames)
        if (const Fcf* r = fcf_row(t); r && r->feature == child) copies.push_back(t);
    std::vector<tag_t> own;
    if (const Feature* now = feature_row(child); now)
        for (tag_t t : now->fcfs)
            if (fcf_row(t) && std::find(copies.begin(), copies.end(), t) == copies.end()) own.push_back(t);
    p.frames.clear();
    std::vector<tag_t> frames;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        tag_t t = i < copies.size() ? copies[i] : 0;
        if (t == 0) {
            t = objects::create({fcf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_FCF, part});
            host::entity::attrs(t).fcf = true;
        }
        fcfs[t] = copy_of(*fcf_row(sources[i]), child);
        frames.push_back(t);
        p.frames.emplace_back(t, indices[i]);
    }
    for (std::size_t i = sources.size(); i < copies.size(); ++i) objects::destroy(copies[i]);
    frames.insert(frames.end(), own.begin(), own.end());
    if (const Feature* now = feature_row(child); now) {
        placer.kept = now->faces;
        if (now->dimension) placer.kept.insert(placer.kept.end(), now->dimension->faces.begin(), now->dimension->faces.end());
    }
    features[child] = copy_of(*feature_row(source), placer, std::move(frames));
    placer.drop_unused();
    p.source = source;
    p.source_eid = objects::require(source).eid;
    p.part_occurrence = part_occurrence;
    p.index = index;
    pulled[child] = std::move(p);
    return child;
}

// The child of the source pulled through an occurrence of the instance
// into the part, or 0.
tag_t child_of(tag_t source, tag_t instance, tag_t part) {
    for (tag_t t : objects::objects_of_part(part)) {
        const Pulled* p = row_of(t);
        if (p && p->instance == instance && source_of(*p) == source) return t;
    }
    return 0;
}

// The part occurrence's instance: raises for an object that is none.
tag_t instance_of(const Call& call, tag_t occurrence) {
    call.live(occurrence);
    if (host::occurrences::part_occurrence_of(occurrence) != occurrence)
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part occurrence", occurrence);
    const tag_t instance = OCC_ask_instance_of_part_occ(occurrence);
    if (instance == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "part occurrence %u stands for no instance", occurrence);
    return instance;
}

const Feature& need_feature(const Call& call, tag_t t) {
    call.live(t);
    const Feature* f = feature_row(t);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
    return *f;
}

const Pulled& need_pulled(const Call& call, tag_t t) {
    need_feature(call, t);
    const Pulled* p = pulled.find(t);
    if (!p) call.fail(TOL_ERR_NOT_PULLED, "tolerance feature %u is not pulled", t);
    return *p;
}

// ---- following the sources at an update ----------------------------------------

// Copies the source again into the child; loads its component first when
// the flag says so. A source out of reach leaves the child as it is.
void follow(tag_t child) {
    const Pulled p = *pulled.find(child);
    tag_t source = source_of(p);
    if (source == 0) {
        if (!load_flag().load_for_update || !objects::is_alive(p.instance)) return;
        PART_load_status_t report{};
        PART_load_component(p.instance, &report);
        for (int k = 0; k < report.n_parts; ++k) SM_free(report.file_names[k]);
        SM_free(report.file_names);
        SM_free(report.statuses);
        source = source_of(p);
        if (source == 0) return;
    }
    const tag_t part = objects::require(child).part;
    const tag_t occurrence = part_occurrence_of(p, part);
    if (occurrence == 0) return;
    copy_into(child, part, source, occurrence, p);
}

void follow_sources() {
    std::vector<tag_t> children;
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t t : objects::objects_of_part(part))
            if (row_of(t)) children.push_back(t);
    for (tag_t t : children)
        if (row_of(t)) follow(t);
}

const bool follows_updates = (host::feature::add_follower(follow_sources), true);

// ---- part file -------------------------------------------------------------------
//
// Section "TOLP": one row per pulled feature written with its part:
//   u32 number of its component instance, u32 entity id of its source in
//   the instance's child part, u32 number of its view (0: none), i32 the
//   source's tolerance index, u32 count of copied frames and per frame
//   u32 frame number and i32 the index of the source frame it copies.
// A feature whose instance is not written is written as an ordinary
// feature (no row). The reader refuses an instance that is no component
// object, a view that is no view, and (once every section is read) a row
// of no tolerance feature or a frame of another feature.

void write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Pulled* p = row_of(t);
        if (!p || !objects::is_alive(p->instance) || !ctx.written(p->instance)) return;
        row.u32(ctx.index(p->instance));
        row.u32(p->source_eid);
        row.u32(p->view != 0 && objects::is_alive(p->view) && ctx.written(p->view) ? ctx.index(p->view) : 0);
        row.i32(p->index);
        std::vector<std::pair<std::uint32_t, int>> frames;
        for (const auto& [f, index] : p->frames)
            if (fcf_row(f) && ctx.written(f)) frames.emplace_back(ctx.index(f), index);
        row.u32(static_cast<std::uint32_t>(frames.size()));
        for (const auto& [n, index] : frames) {
            row.u32(n);
            row.i32(index);
        }
    });
}

void read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Pulled>> read;
    pf::read_rows(in, ctx, {"pulled tolerances", 8 + 5 * 4, false}, [&](tag_t t, pf::Reader& row) {
        Pulled p;
        p.instance = ctx.tag_of(row.u32());
        const objects::Object* instance = objects::find(p.instance);
        if (!instance || instance->type != HOST_TYPE_COMPONENT)
            throw pf::FormatError("a pulled tolerance of no component instance");
        p.source_eid = row.u32();
        const std::uint32_t view = row.u32();
        if (view != 0) {
            p.view = ctx.tag_of(view);
            const objects::Object* v = objects::find(p.view);
            if (!v || v->type != HOST_TYPE_VIEW) throw pf::FormatError("a pulled tolerance's view is no view");
        }
        p.index = row.i32();
        const std::uint32_t n = row.u32();
        if (n > row.left() / 8) throw pf::FormatError("more pulled frames than the row holds");
        for (std::uint32_t i = 0; i < n; ++i) {
            const tag_t f = ctx.tag_of(row.u32());
            p.frames.emplace_back(f, row.i32());
        }
        read.emplace_back(t, std::move(p));
    });
    std::vector<std::pair<tag_t, std::vector<tag_t>>> checks;
    for (auto& [t, p] : read) {
        std::vector<tag_t> frames;
        for (const auto& [f, index] : p.frames) frames.push_back(f);
        checks.emplace_back(t, std::move(frames));
        pulled[t] = std::move(p);
    }
    if (checks.empty()) return;
    ctx.after_sections([checks = std::move(checks)]() -> const char* {
        for (const auto& [t, frames] : checks) {
            if (!feature_row(t)) return "a pulled tolerance that is no tolerance feature";
            for (tag_t f : frames)
                if (!fcf_row(f) || fcf_row(f)->feature != t) return "a pulled frame of another feature";
        }
        return nullptr;
    });
}

const bool section_registered = [] {
    pf::register_section({{'T', 'O', 'L', 'P'}, write_rows, read_rows});
    return true;
}();

}  // namespace

bool is_face_occurrence(unsigned int object) {
    const objects::Object* o = objects::find(object);
    const host::entity::Attrs* a = host::entity::find(object);
    return o && a && a->occurrence && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_FACE;
}

unsigned int pulled_source(unsigned int feature) {
    const Pulled* p = row_of(feature);
    return p ? source_of(*p) : 0;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

void TOL_FEAT_pull_tolerances(unsigned int occurrence, const unsigned int* features, int count, unsigned int view) {
    auto call = HOST_ENTRY(occurrence, features, count, view);
    const unsigned int instance = ht::instance_of(call, occurrence);
    const unsigned int component = OCC_ask_prototype_of_occ(occurrence);
    if (component == 0 || !host::parts::is_loaded(component))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the component of part occurrence %u is not loaded", occurrence);
    if (count < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d features: one at least is pulled", count);
    call.need(features, "the features");
    for (int i = 0; i < count; ++i) {
        const hobj::Object* o = hobj::find(features[i]);
        if (!ht::feature_row(features[i]) || o->part != component)
            call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a tolerance feature of component part %u", features[i],
                      component);
        if (std::find(features, features + i, features[i]) != features + i)
            call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance feature %u is given twice", features[i]);
    }
    if (view != 0) call.live_of_type(view, HOST_TYPE_VIEW);
    const unsigned int part = hobj::require(occurrence).part;
    ht::whole([&] {
        for (int i = 0; i < count; ++i) {
            if (ht::child_of(features[i], instance, part) != 0) continue;
            ht::Pulled p;
            p.instance = instance;
            p.view = view;
            ht::copy_into(0, part, features[i], occurrence, std::move(p));
        }
    });
}

unsigned int TOL_FEAT_ask_child_in_part(unsigned int feature, unsigned int occurrence) {
    auto call = HOST_ENTRY(feature, occurrence);
    ht::need_feature(call, feature);
    const unsigned int instance = ht::instance_of(call, occurrence);
    return ht::child_of(feature, instance, hobj::require(occurrence).part);
}

int TOL_FEAT_is_pulled(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    ht::need_feature(call, feature);
    return ht::pulled.find(feature) ? 1 : 0;
}

unsigned int TOL_FEAT_ask_pulled_component(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const unsigned int instance = ht::need_pulled(call, feature).instance;
    return hobj::is_alive(instance) ? instance : 0;
}

void TOL_FEAT_ask_index_in_component(unsigned int feature, unsigned int object, int* index) {
    auto call = HOST_ENTRY(feature, object, index);
    const ht::Pulled& p = ht::need_pulled(call, feature);
    call.need(index, "the index output");
    int found = 0;
    if (object == feature) {
        found = p.index;
    } else {
        for (const auto& [f, i] : p.frames)
            if (f == object && ht::fcf_row(f)) found = i;
    }
    *index = found;
}

void TOL_FEAT_break_relationship(unsigned int feature, int mode) {
    auto call = HOST_ENTRY(feature, mode);
    ht::need_feature(call, feature);
    if (mode != TOL_FEAT_BREAK_RELATION) call.fail(HOST_ERR_BAD_ARGUMENT, "break mode %d", mode);
    if (ht::pulled.find(feature)) ht::pulled.erase(feature);
}

void TOL_FEAT_set_load_for_update(int load) {
    auto call = HOST_ENTRY(load);
    if (load != 0 && load != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "load flag %d is not 0 or 1", load);
    ht::load_flag().load_for_update = load == 1;
}

int TOL_FEAT_ask_load_for_update(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, ht::load_flag().load_for_update ? 1 : 0));
}

int VIEW_is_modeling_type(unsigned int view) {
    auto call = HOST_ENTRY(view);
    const hobj::Object* o = hobj::find(view);
    if (view == 0 || !o || o->type != HOST_TYPE_VIEW) return static_cast<int>(call.int_out(0, 0));
    int type = 0;
    VIEW_ask_type(view, &type);
    return static_cast<int>(call.int_out(0, type == HOST_VIEW_TYPE_MODELLING ? 1 : 0));
}
