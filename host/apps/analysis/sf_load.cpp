// Loads and boundary conditions of analysis parts (sf_load.h): creation,
// updates, queries and the part file's section "SFLD".
//
// Section "SFLD": one row per load or boundary condition (part_file.h's
// rows; never the part):
//   u8 kind (1 load, 2 boundary condition), str the language's name, i32
//   the definition's type number, i32 value kind, i32 form, i32 vector
//   type, i32 csys type, u32 the csys object's number (0xFFFFFFFF the
//   absolute system), u32 n, n geometry numbers, u32 m, m times {u32 the
//   scalar's number (0xFFFFFFFF none), u8 1 when the load module made the
//   scalar (else 0)}.
// A row of an object of another class than its kind, a language or type
// that no loaded language defines, a value kind other than the
// definition's, a form, vector type or csys type out of its range, more
// than 3 scalars, or a load or boundary condition without its row make the
// file corrupt; fields after the scalars are passed over. Objects the save
// does not write are left out of the lists (a scalar left out reads as
// unset).
#include "host/apps/analysis/sf_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;

// What the store keeps of a load or boundary condition: its data and, per
// scalar, whether this module made it (a default or an edited value).
struct LoadRecord {
    // The tags and settings alone: the values themselves live in scalar objects of the part, which
    // data.scalars names by place, with 0 for a place that is unset.
    LoadData data;
    // Runs parallel to data.scalars, one flag per place. The section writer indexes it with the
    // scalars' index, so code that resizes one list must resize the other.
    std::vector<std::uint8_t> own;
};

TagTable<LoadRecord>& load_rows() {
    static auto* t = new TagTable<LoadRecord>("loads and boundary conditions");  // lives as long as the process
    return *t;
}
// The initialiser calls load_rows() at start-up, so the table is constructed then and does not
// wait for the first load to be made or read.
const bool load_table_registered = (load_rows(), true);

OM_class_t sfld_load_class() { return sf_class("SFEM_load_c"); }
OM_class_t sfld_bc_class() { return sf_class("SFEM_bndcond_c"); }

// Runs at start-up and names both classes, with their entity types, as kinds whose data is in
// section SFLD.
const bool load_kinds_known = [] {
    part_rules::register_known_kind(sfld_load_class(), HOST_TYPE_FEM_LOAD, 0, 0, "SFLD");
    part_rules::register_known_kind(sfld_bc_class(), HOST_TYPE_FEM_BNDCOND, 0, 0, "SFLD");
    return true;
}();

// Default for a vector load on the whole model created without values: the magnitude itself, or
// the components 0, 0, -9806.65.
constexpr double kLoadGravity = 9806.65;  // mm/s^2
// Marks a shape whose values go to the places in the order given. It is negative so that it cannot
// be mistaken for component 0.
constexpr int kLoadNoPlace = -1;

// The record of a live load (want_bc false) or boundary condition (true).
const LoadRecord* load_record(tag_t object, bool want_bc) {
    // The class must match exactly, so a boundary condition asked for as a load yields null, as do
    // an unknown tag and a dead object. The queries below build on this test, and what passes it
    // may still lack a row, which is null again.
    const objects::Object* o = objects::find(object);
    if (!o || !o->alive || o->cls != (want_bc ? sfld_bc_class() : sfld_load_class())) return nullptr;
    return load_rows().find(object);
}
// The two classes exclude one another, so the order of the two attempts does not change the
// answer.
const LoadRecord* any_load_record(tag_t object) {
    const LoadRecord* r = load_record(object, false);
    return r ? r : load_record(object, true);
}

// The dereference relies on call.fail not returning. The result refers to the row in the table and
// is no copy, so a caller that goes on to change the row must first copy what it still needs, as
// load_update_object does.
const LoadRecord& load_need_record(const Call& call, tag_t object, bool want_bc) {
    const LoadRecord* r = load_record(object, want_bc);
    if (!r) call.fail(SF_LOAD_ERR_NOT_LOAD, "%u is no %s", object, want_bc ? "boundary condition" : "load");
    return *r;
}

// A definition of the work part's current language.
struct LoadDefinitionFacts {
    // Number of the definition within its language, that is the definition number without its
    // multiple of 1024.
    int type = 0;
    // One of SFOM_LANG_KIND_*; it decides in load_value_shape how many values are taken and which
    // directions fit.
    int kind = 0;
    // Bits SFOM_LANG_ON_*: the sorts of geometry the definition takes, or the whole model.
    int mask = 0;
};
// A definition number is language * 1024 + type, so type 7 of language 3 is 3079, and 3079 / 1024
// gives 3 again. A definition of another language is refused even when that language is loaded.
LoadDefinitionFacts load_current_definition(const Call& call, bool is_bc, unsigned int definition) {
    const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
    // The test for 0 is needed on its own: with no current language, a definition below 1024 would
    // also divide to 0 and pass the comparison.
    if (language == 0 || definition / 1024 != language)
        call.fail(SF_LOAD_ERR_BAD_DEFINITION, "definition %u is not of the current language", definition);
    LoadDefinitionFacts f;
    if (is_bc) {
        f.type = SFOM_LANG_ask_bndcond_type(definition);
        SFOM_LANG_ask_bndcond_defn(definition, nullptr, &f.kind, &f.mask);
    } else {
        f.type = SFOM_LANG_ask_load_type(definition);
        SFOM_LANG_ask_load_defn(definition, nullptr, &f.kind, &f.mask);
    }
    return f;
}

// A null names array passes, and otherwise every one of the n_names entries must be an empty
// string. The pairs hold the argument given and the one value accepted for it, for example {color,
// -1}.
void load_check_reserved(const Call& call, const char names[][SFOM_LANG_NAME_BUFSIZE], int n_names,
                    std::initializer_list<std::pair<int, int>> given_and_wanted) {
    // The message counts names from 1, hence i + 1.
    for (int i = 0; names && i < n_names; ++i)
        if (names[i][0] != '\0') call.fail(HOST_ERR_BAD_ARGUMENT, "name %d is not empty", i + 1);
    for (const auto& [given, wanted] : given_and_wanted)
        if (given != wanted) call.fail(HOST_ERR_BAD_ARGUMENT, "a reserved argument is %d, not %d", given, wanted);
}

// Tag 0, the absolute system, is not meant to reach this test: load_value_shape asks it about a
// nonzero csys.
bool load_is_csys_of(tag_t csys, tag_t part) {
    const objects::Object* o = objects::find(csys);
    return o && o->alive && o->type == HOST_TYPE_CSYS && o->part == part;
}

bool load_is_scalar_of(tag_t scalar, tag_t part) {
    const objects::Object* o = objects::find(scalar);
    // Scalars are recognised by class, subclasses included, and not by entity type. The cls != 0
    // test refuses everything if the class name is unknown.
    const OM_class_t cls = OM_ask_class_of_name("SCALAR_c");
    return o && o->alive && cls != 0 && objects::is_subclass(o->cls, cls) && o->part == part;
}

// The mask bit an object of the part answers to (0 for none).
int load_geometry_bit(tag_t object, tag_t part) {
    const objects::Object* o = objects::find(object);
    // Objects of another part answer 0 like dead ones, so geometry cannot be picked across parts.
    if (!o || !o->alive || o->part != part) return 0;
    if (o->type == HOST_TYPE_POINT) return SFOM_LANG_ON_POINT;
    // Edges, faces and bodies share one entity type and differ by subtype. One that has no kernel
    // entity behind it counts as no geometry.
    if (o->type != HOST_TYPE_SOLID || host::kernel::entity_of(object) == 0) return 0;
    switch (o->subtype) {
    case HOST_SUBTYPE_EDGE: return SFOM_LANG_ON_EDGE;
    case HOST_SUBTYPE_FACE: return SFOM_LANG_ON_FACE;
    case HOST_SUBTYPE_BODY: return SFOM_LANG_ON_BODY;
    default: return 0;
    }
}

// Returns the geometry in the order given, which is also the order kept and handed out later. It
// fails at the first bad object, before anything in the model has changed.
std::vector<tag_t> load_checked_geometry(const Call& call, const LoadDefinitionFacts& d, tag_t part, int n,
                                    const unsigned int* geometry) {
    std::vector<tag_t> out;
    // The whole-model bit is tested first and overrides the other bits: such a definition takes no
    // objects even if its mask also names faces.
    if (d.mask & SFOM_LANG_ON_MODEL) {
        if (n != 0) call.fail(SF_LOAD_ERR_BAD_GEOMETRY, "a load on the whole model takes no geometry (%d given)", n);
        return out;
    }
    if (n < 1 || !geometry) call.fail(SF_LOAD_ERR_BAD_GEOMETRY, "%d geometry objects", n);
    for (int i = 0; i < n; ++i) {
        const tag_t g = geometry[i];
        // One test covers all the refusals: a dead object, one of another part and one of an
        // unsuitable sort all leave no common bit. A face (its bit is ON_FACE) under a mask of
        // edges and faces passes; under a mask of edges alone the result is 0.
        if ((load_geometry_bit(g, part) & d.mask) == 0)
            call.fail(SF_LOAD_ERR_BAD_GEOMETRY, "object %u is no geometry of the work part the definition takes", g);
        // A duplicate is an error and is not dropped silently, so the kept list holds each object
        // once.
        if (std::find(out.begin(), out.end(), g) != out.end())
            call.fail(SF_LOAD_ERR_BAD_GEOMETRY, "object %u given twice", g);
        out.push_back(g);
    }
    return out;
}

// How the values are given: the kept form, vector type, csys type, the
// number of values handed over and, for a load in the face-normal system,
// the component that holds its value.
struct LoadValueShape {
    // The stored form, 1 to 6 for loads and 1 to 4 for boundary conditions. Callers of the update
    // functions use other numbers, which SFLBC_edit_form derives from this one.
    int form = 0;
    int vector_type = 0;
    int csys_type = CSYS_CARTESIAN;
    // How many entries of the caller's values array are read.
    int n_given = 0;
    // How many scalars the record holds. It differs from n_given for a face-normal load, which
    // reads 1 value but keeps 3 places.
    int n_places = 0;
    // Component that takes the single value of a face-normal load; otherwise kLoadNoPlace, and
    // value i goes to place i.
    int place = kLoadNoPlace;
};

// Turns the caller's direction and csys into one consistent shape, or fails. Creation and update
// both go through here, so what can be created and what an update accepts follow the same rules.
// The branches are tried in order, and a vector that fits none of them ends in refuse().
LoadValueShape load_value_shape(const Call& call, bool is_bc, const LoadDefinitionFacts& d, const std::vector<tag_t>& geometry,
                       int direction, tag_t csys, tag_t part) {
    const bool whole_model = (d.mask & SFOM_LANG_ON_MODEL) != 0;
    if (csys != 0 && !load_is_csys_of(csys, part))
        call.fail(SF_LOAD_ERR_BAD_DIRECTION, "%u is no coordinate system of the work part", csys);
    // Stands for a failure that does not return; the cases below go on filling the shape after it
    // without an else.
    const auto refuse = [&] {
        call.fail(SF_LOAD_ERR_BAD_DIRECTION, "direction %d with csys %u does not fit a %s of value kind %d", direction,
                  csys, is_bc ? "boundary condition" : "load", d.kind);
    };
    LoadValueShape s;
    switch (d.kind) {
    // No values at all: n_given and n_places stay 0, so the values array is not looked at and the
    // scalar list is empty.
    case SFOM_LANG_KIND_NONE:
        if (direction != 0 || csys != 0) refuse();
        s.form = 4;
        return s;
    case SFOM_LANG_KIND_SCALAR:
        if (direction != 0 || csys != 0) refuse();
        s.form = 3;
        s.n_given = s.n_places = 1;
        return s;
    case SFOM_LANG_KIND_COMPOUND:
        // Two scalars, and a coordinate system only when the definition is for the whole model.
        if (direction != 0 || (csys != 0 && !whole_model)) refuse();
        s.form = 4;
        s.n_given = s.n_places = 2;
        return s;
    default:
        break;
    }
    // Directions 0 to 2 are stored unchanged as the csys type and take three components. A csys
    // object is allowed here, and 0 means the absolute system. Whole-model loads get form 6, while
    // other loads and all boundary conditions get form 2.
    if (direction >= 0 && direction <= 2) {
        s.form = !is_bc && whole_model ? 6 : 2;
        s.vector_type = VECTOR_COMPONENTS;
        s.csys_type = direction;
        s.n_given = s.n_places = 3;
        return s;
    }
    // A single magnitude, for loads alone. On picked geometry no csys may be given; on the whole
    // model one may. A boundary condition with direction 3 falls through to the refusal.
    if (direction == 3 && !is_bc) {
        if (csys != 0 && !whole_model) refuse();
        s.form = 5;
        s.vector_type = VECTOR_MAGNITUDE;
        s.n_given = s.n_places = 1;
        return s;
    }
    // The face-normal system follows the faces themselves, so it excludes both a csys object and
    // the whole model.
    if (direction == 4 && !whole_model && csys == 0) {
        // The definition's mask may also allow edges or points, so the geometry has to be tested
        // again here: one object that is no face refuses the whole call.
        for (tag_t g : geometry)
            if (load_geometry_bit(g, part) != SFOM_LANG_ON_FACE)
                call.fail(SF_LOAD_ERR_BAD_DIRECTION, "the face-normal system needs faces only (%u is none)", g);
        s.form = 1;
        s.vector_type = VECTOR_COMPONENTS;
        s.csys_type = CSYS_NORMAL;
        s.n_places = 3;
        s.n_given = is_bc ? 3 : 1;
        // A load hands over one value but keeps three components, and the other two stay unset.
        // Type 2 puts it at component 1, every other type at component 0. A boundary condition
        // hands over all three, so it needs no place.
        if (!is_bc) s.place = d.type == 2 ? 1 : 0;
        return s;
    }
    refuse();
    return s;
}

// The other boundary conditions of the part that share geometry with
// `geometry`, into the tag set (0: none wanted).
void load_note_conflicts(tag_t conflicts, tag_t bc, tag_t part, const std::vector<tag_t>& geometry) {
    // Conflicts are reported and not refused: the boundary condition is made or changed in any
    // case, and the caller finds the others in its tag set.
    if (conflicts == 0) return;
    for (tag_t other : part_bcs(part)) {
        // The boundary condition itself is already in the table when this runs, so part_bcs lists
        // it and it must be skipped.
        if (other == bc) continue;
        // Not tested for null because part_bcs lists just those objects for which this same lookup
        // finds a row.
        const LoadRecord* r = load_record(other, true);
        bool shares = false;
        // One common object is enough. With geometry {A, B} here, another condition on {B, C} is
        // added and one on {C} is not.
        for (tag_t g : r->data.geometry)
            shares = shares || std::find(geometry.begin(), geometry.end(), g) != geometry.end();
        if (shares) OM_add_to_tag_set(conflicts, other);
    }
}

// Scalars made by the module: a constant of the object.
tag_t load_own_scalar(tag_t object, double value) { return SCALAR_create_double(object, 0, value, 0); }

// Everything the caller gave is checked before the snapshot is taken, so a refusal leaves the
// model as it was. After that come the object, its default scalars, its row and the conflicts, in
// that order, since each needs the one before.
tag_t load_create_object(const Call& call, bool is_bc, unsigned int definition, int n_geometry,
                    const unsigned int* geometry, const unsigned int* values, tag_t csys, int direction,
                    tag_t conflicts) {
    const tag_t part = parts::work_part();
    if (part == 0 || master_of(part) == 0) call.fail(SF_ERR_NO_MASTER, "the work part holds no analysis master");
    const LoadDefinitionFacts d = load_current_definition(call, is_bc, definition);
    LoadRecord rec;
    // A reference into rec, so it is empty of content once rec has been moved into the table.
    LoadData& data = rec.data;
    data.part = part;
    data.is_bc = is_bc;
    data.type = d.type;
    data.definition = definition;
    data.value_kind = d.kind;
    data.geometry = load_checked_geometry(call, d, part, n_geometry, geometry);
    const LoadValueShape s = load_value_shape(call, is_bc, d, data.geometry, direction, csys, part);
    data.form = s.form;
    data.vector_type = s.vector_type;
    data.csys_type = s.csys_type;
    data.csys = csys;
    // All places start as 0 (unset) and not made by this module; the steps below fill in what is
    // given or defaulted.
    data.scalars.assign(static_cast<std::size_t>(s.n_places), 0);
    rec.own.assign(static_cast<std::size_t>(s.n_places), 0);

    std::vector<double> defaults;
    if (s.n_given > 0 && !values) {
        // Leaving out the values is allowed for whole-model loads alone. A boundary condition, or
        // a load on geometry, must pass an array even if its entries are 0.
        if (is_bc || (d.mask & SFOM_LANG_ON_MODEL) == 0)
            call.fail(SF_LOAD_ERR_BAD_VALUES, "no values for a definition that has no defaults");
        // The size follows the shape: direction 3 gives {9806.65}, directions 0 to 2 give {0, 0,
        // -9806.65}. Scalar and compound kinds get zeros, one or two of them.
        if (d.kind == SFOM_LANG_KIND_VECTOR)
            defaults = s.vector_type == VECTOR_MAGNITUDE ? std::vector<double>{kLoadGravity}
                                                         : std::vector<double>{0, 0, -kLoadGravity};
        else
            defaults.assign(static_cast<std::size_t>(s.n_given), 0.0);
    } else {
        for (int i = 0; i < s.n_given; ++i) {
            const tag_t v = values[i];
            // For a boundary condition, 0 leaves that component free and its place stays 0. A load
            // has no such exception, so its entry goes on to the scalar test.
            if (v == 0 && is_bc) continue;
            if (!load_is_scalar_of(v, part))
                call.fail(SF_LOAD_ERR_BAD_VALUES, "value %d (%u) is no scalar object of the work part", i + 1, v);
            // The caller's own scalar object is referred to, and its flag in rec.own stays 0. A
            // later update therefore makes a new scalar and does not write into this one. For a
            // face-normal load of type 2, values[0] lands at place 1.
            data.scalars[static_cast<std::size_t>(s.place == kLoadNoPlace ? i : s.place)] = v;
        }
    }

    // Covers the steps that change the model. If one of them throws, the object and the scalars
    // made so far are taken back together.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const tag_t t = objects::create({is_bc ? sfld_bc_class() : sfld_load_class(),
                                         is_bc ? HOST_TYPE_FEM_BNDCOND : HOST_TYPE_FEM_LOAD, 0, part, ""});
        // The scalars are made for the load's tag, so the object must exist first. Index i can
        // serve as the place directly: defaults arise for whole-model loads alone, and those
        // cannot have the face-normal shape.
        for (std::size_t i = 0; i < defaults.size(); ++i) {
            data.scalars[i] = load_own_scalar(t, defaults[i]);
            rec.own[i] = 1;
        }
        // Copied before the move below, because data refers into rec and its geometry would be
        // gone when the conflicts are looked up.
        const std::vector<tag_t> geometry_kept = data.geometry;
        load_rows()[t] = std::move(rec);
        parts::note_change(t);
        if (is_bc) load_note_conflicts(conflicts, t, part, geometry_kept);
        return t;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// Changes values, form and coordinate system; definition and geometry stay as created. As in
// creation, the checks come before the snapshot. The caller must pass a csys type, direction and
// form that agree with one another, and any mismatch is refused.
void load_update_object(const Call& call, bool is_bc, unsigned int definition, int form, tag_t object, int csys_type,
                   tag_t csys, int direction, const double* values, tag_t conflicts) {
    const LoadRecord& found = load_need_record(call, object, is_bc);
    // A full copy, since the row is edited further down while the old scalars, flags and geometry
    // are still read.
    const LoadRecord old = found;
    if (definition != old.data.definition)
        call.fail(SF_LOAD_ERR_BAD_DEFINITION, "definition %u is not the definition of %u", definition, object);
    // Checked again although the definition is unchanged: if another language is current by now,
    // the update fails.
    const LoadDefinitionFacts d = load_current_definition(call, is_bc, definition);
    // For a boundary condition, csys type 0 together with csys 0 means keep the old system. If the
    // old type was 2, a call with 0, 0 and direction 2 passes, while direction 0 fails below
    // because the shape then has type 0 and the kept one is 2.
    if (is_bc && csys_type == 0 && csys == 0) {
        csys_type = old.data.csys_type;
        csys = old.data.csys;
    }
    if (d.kind == SFOM_LANG_KIND_NONE) direction = 0;  // a constraint's direction is its type's
    // The shape is worked out from the geometry kept in the record, so a change to the face-normal
    // system is refused when one of the old objects is no face.
    const LoadValueShape s = load_value_shape(call, is_bc, d, old.data.geometry, direction, csys, old.data.part);
    if (s.csys_type != csys_type)
        call.fail(SF_LOAD_ERR_BAD_DIRECTION, "csys type %d does not fit direction %d", csys_type, direction);
    // The caller's form is in the edit numbering. A vector load stored as form 2 must be updated
    // with form 1, and one stored as form 5 with form 3.
    if (SFLBC_edit_form(is_bc ? 1 : 0, s.form) != form)
        call.fail(SF_LOAD_ERR_BAD_FORM, "form %d does not fit the values given", form);
    if (s.n_given > 0 && !values) call.fail(SF_LOAD_ERR_BAD_VALUES, "no values");
    // SF_UNDEFINED_VALUE is an error for a load, but for a boundary condition it marks a free
    // component and is passed over when the scalars are built. Infinite values and NaN are refused
    // for both.
    for (int i = 0; i < s.n_given; ++i)
        if (!std::isfinite(values[i]) || (!is_bc && values[i] == SF_UNDEFINED_VALUE))
            call.fail(SF_LOAD_ERR_BAD_VALUES, "value %d is %g", i + 1, values[i]);

    // Old scalars are reused only if a place still means the same. Going from three components
    // (form 2) to one magnitude (form 5) differs in both tests, and going from form 2 to the
    // face-normal form 1 keeps three places but differs in form.
    const bool same_layout = s.form == old.data.form && s.n_places == static_cast<int>(old.data.scalars.size());
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // The new lists are built beside the record and start as unset, so a component not given
        // now does not keep its old scalar.
        std::vector<tag_t> scalars(static_cast<std::size_t>(s.n_places), 0);
        std::vector<std::uint8_t> own(static_cast<std::size_t>(s.n_places), 0);
        for (int i = 0; i < s.n_given; ++i) {
            const std::size_t at = static_cast<std::size_t>(s.place == kLoadNoPlace ? i : s.place);
            if (is_bc && values[i] == SF_UNDEFINED_VALUE) continue;  // free
            const tag_t kept = same_layout ? old.data.scalars[at] : 0;
            // A scalar is overwritten in place just when this module made it and it is still
            // alive. One supplied by the caller may serve elsewhere too, so it is replaced in the
            // record by a new scalar and keeps its value.
            if (kept != 0 && old.own[at] && objects::is_alive(kept)) {
                SCALAR_set_double(kept, values[i]);
                scalars[at] = kept;
            } else {
                scalars[at] = load_own_scalar(object, values[i]);
            }
            // Whether reused or new, the scalar at this place is now one of the module's own, so
            // the next update can write into it.
            own[at] = 1;
        }
        LoadRecord& rec = *load_rows().edit(object);
        rec.data.form = s.form;
        rec.data.vector_type = s.vector_type;
        rec.data.csys_type = s.csys_type;
        rec.data.csys = csys;
        rec.data.scalars = std::move(scalars);
        rec.own = std::move(own);
        parts::note_change(object);
        // Uses the part and geometry of the old copy, which the update does not change.
        if (is_bc) load_note_conflicts(conflicts, object, old.data.part, old.data.geometry);
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// An SM_alloc'd copy of the live tags, ending with 0 when `terminated`;
// null for none.
unsigned int* load_handed_out(const std::vector<tag_t>& tags, bool terminated, int* count) {
    // Dead tags are filtered here, as the row can still name geometry that has been deleted since.
    std::vector<tag_t> live;
    for (tag_t t : tags)
        if (objects::is_alive(t)) live.push_back(t);
    if (count) *count = static_cast<int>(live.size());
    // Null even when a terminator was asked for, so a caller that walks to the closing 0 must test
    // for null first. With two live tags and a terminator, three entries are allocated and the
    // count is 2.
    if (live.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc((live.size() + (terminated ? 1 : 0)) * sizeof(unsigned int)));
    std::copy(live.begin(), live.end(), out);
    if (terminated) out[live.size()] = 0;
    return out;
}

// Geometry 0 selects all loads or boundary conditions of the work part, and without a work part
// the list is empty.
std::vector<tag_t> load_objects_on(tag_t geometry, bool want_bc) {
    std::vector<tag_t> out;
    if (geometry == 0) {
        const tag_t part = parts::work_part();
        return part == 0 ? out : (want_bc ? part_bcs(part) : part_loads(part));
    }
    const objects::Object* g = objects::find(geometry);
    if (!g || !g->alive) return out;
    // Searches the part the geometry belongs to, which need not be the work part. A load on the
    // whole model has no geometry and so is not found this way.
    for (tag_t t : want_bc ? part_bcs(g->part) : part_loads(g->part)) {
        const LoadRecord* r = load_record(t, want_bc);
        if (std::find(r->data.geometry.begin(), r->data.geometry.end(), geometry) != r->data.geometry.end())
            out.push_back(t);
    }
    return out;
}

// ---- the section ----

constexpr std::uint32_t kLoadNoNumber = 0xFFFFFFFFu;

void sfld_write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    // The search stops at the first hit. A part without loads and boundary conditions gets no
    // bytes from this writer, not even an empty row list.
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = any_load_record(ctx.objects[i]) != nullptr;
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const LoadRecord* r = any_load_record(t);
        if (!r) return;
        const LoadData& d = r->data;
        // The language is saved by name because the reader looks the name up again and takes the
        // number it finds, which may differ from the one in this definition.
        const Language* language = loaded_language(d.definition / 1024);
        row.u8(d.is_bc ? 2 : 1);
        row.str(language ? language->name : std::string());
        row.i32(d.type);
        row.i32(d.value_kind);
        row.i32(d.form);
        row.i32(d.vector_type);
        row.i32(d.csys_type);
        row.u32(d.csys != 0 && ctx.written(d.csys) ? ctx.index(d.csys) : kLoadNoNumber);
        // Collected first because the count stands before the numbers in the row and must leave
        // out geometry that is not saved.
        std::vector<std::uint32_t> geometry;
        for (tag_t g : d.geometry)
            if (ctx.written(g)) geometry.push_back(ctx.index(g));
        row.u32(static_cast<std::uint32_t>(geometry.size()));
        for (std::uint32_t n : geometry) row.u32(n);
        row.u32(static_cast<std::uint32_t>(d.scalars.size()));
        // Unlike geometry, an unsaved scalar keeps its place as kLoadNoNumber: the position tells
        // which component it is, so dropping it would shift the later ones.
        for (std::size_t i = 0; i < d.scalars.size(); ++i) {
            const tag_t s = d.scalars[i];
            row.u32(s != 0 && ctx.written(s) ? ctx.index(s) : kLoadNoNumber);
            row.u8(r->own[i] ? 1 : 0);
        }
    });
}

// Turns the marker back into 0, which means the absolute system for a csys and an unset place for
// a scalar. Any other number is looked up as an object.
tag_t read_load_optional(pf::Reader& row, const pf::LoadContext& ctx) {
    const std::uint32_t n = row.u32();
    return n == kLoadNoNumber ? 0 : ctx.tag_of(n);
}

void sfld_read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and stored after the last one is read, so a format error halfway
    // leaves the table without any of them.
    std::vector<std::pair<tag_t, LoadRecord>> rows;
    pf::read_rows(in, ctx, {"loads and boundary conditions", 8 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t kind = row.u8();
        if (kind != 1 && kind != 2) throw pf::FormatError("a load row of an unknown kind");
        const bool is_bc = kind == 2;
        const objects::Object* o = objects::find(t);
        // The kind byte and the object's class say the same thing twice; a row where they disagree
        // would later be looked up under the wrong kind, so it is refused.
        if (!o || o->cls != (is_bc ? sfld_bc_class() : sfld_load_class()))
            throw pf::FormatError("a load row of an object of another class");
        LoadRecord r;
        LoadData& d = r.data;
        d.part = ctx.part;
        d.is_bc = is_bc;
        const std::string language = row.str();
        d.type = row.i32();
        d.value_kind = row.i32();
        d.form = row.i32();
        d.vector_type = row.i32();
        d.csys_type = row.i32();
        d.csys = read_load_optional(row, ctx);
        // Gives the number the language has in this session; the definition number below is built
        // on it.
        const SFOM_LANG_t number = language.empty() ? 0 : SFOM_LANG_locate_anl_lang(language.c_str());
        const Language* lang = loaded_language(number);
        const LoadDefinition* def = nullptr;
        if (lang)
            for (const LoadDefinition& l : is_bc ? lang->bconds : lang->loads)
                if (l.type == d.type) def = &l;
        if (!def) throw pf::FormatError("a load of a definition no loaded language has");
        // The kind is saved although the definition has it too. A language file whose definition
        // has changed its kind is noticed here, before scalars are read under the wrong meaning.
        if (def->value_kind != d.value_kind) throw pf::FormatError("a load's value kind other than its definition's");
        d.definition = number * 1024 + static_cast<unsigned int>(d.type);
        // The upper limits 4 and 6 match the tables in SFLBC_edit_form, so a form that passes here
        // has an edit form there.
        if (d.form < 1 || d.form > (is_bc ? 4 : 6) || (d.vector_type != 0 && d.vector_type != VECTOR_MAGNITUDE &&
                                                      d.vector_type != VECTOR_COMPONENTS) ||
            d.csys_type < CSYS_CARTESIAN || d.csys_type > CSYS_NORMAL)
            throw pf::FormatError("a load's form, vector type or csys type out of its range");
        const std::uint32_t n = row.u32();
        // Dividing the rest of the row avoids an overflow that n * 4 could have in 32 bits, where
        // n = 0x40000000 gives 0. The test comes before the loop so that a corrupt count cannot
        // grow the list.
        if (n > row.left() / 4) throw pf::FormatError("a load's geometry longer than its row");
        for (std::uint32_t i = 0; i < n; ++i) d.geometry.push_back(ctx.tag_of(row.u32()));
        const std::uint32_t m = row.u32();
        if (m > 3) throw pf::FormatError("a load with more than three scalars");
        for (std::uint32_t i = 0; i < m; ++i) {
            d.scalars.push_back(read_load_optional(row, ctx));
            const std::uint8_t own = row.u8();
            if (own > 1) throw pf::FormatError("a load scalar's flag other than 0 or 1");
            // Added together with its scalar in the same pass, which keeps both lists equally
            // long.
            r.own.push_back(own);
        }
        rows.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : rows) load_rows()[t] = std::move(r);
}

// Checked once every section is read, whether the file has "SFLD" or not.
const char* sfld_rows_problem(tag_t part) {
    // Walks all objects of the two types and keeps to the given part. The class is tested as well,
    // so objects of the same type but another class need no row. The first object without one ends
    // the search, and null means no problem.
    for (int type : {HOST_TYPE_FEM_LOAD, HOST_TYPE_FEM_BNDCOND})
        for (tag_t t : objects::objects_of_type(type)) {
            const objects::Object* o = objects::find(t);
            if (o && o->part == part && (o->cls == sfld_load_class() || o->cls == sfld_bc_class()) &&
                !load_rows().find(t))
                return "a load or boundary condition without its row";
        }
    return nullptr;
}
const bool sfld_rule_registered = (part_rules::register_rule(sfld_rows_problem), true);

// The initialiser does the registration at start-up; the variable is just there to hold its
// result. The four letters tie the writer and the reader above to the section.
const bool load_section_registered = (pf::register_section({{'S', 'F', 'L', 'D'}, sfld_write_rows, sfld_read_rows}), true);

}  // namespace

// Accepts a load or a boundary condition and gives null for anything else. The pointer leads into
// the table's row, so the caller does not own it.
const LoadData* load_data(tag_t object) {
    const LoadRecord* r = any_load_record(object);
    return r ? &r->data : nullptr;
}

// One entry per place, with SF_UNDEFINED_VALUE where the scalar is unset or has been deleted. A
// face-normal load of type 2 with the value 5 gives {undefined, 5, undefined}. An empty result can
// mean a constraint without values as well as a tag that is neither load nor boundary condition.
std::vector<double> load_values(tag_t object) {
    std::vector<double> out;
    const LoadData* d = load_data(object);
    if (!d) return out;
    for (tag_t s : d->scalars) out.push_back(s != 0 && objects::is_alive(s) ? SCALAR_ask_double(s) : SF_UNDEFINED_VALUE);
    return out;
}

// In the order objects_of_part lists them. An unknown part gives an empty list and is no error.
std::vector<tag_t> part_loads(tag_t part) {
    std::vector<tag_t> out;
    if (!objects::part_info(part)) return out;
    for (tag_t t : objects::objects_of_part(part))
        if (load_record(t, false)) out.push_back(t);
    return out;
}

std::vector<tag_t> part_bcs(tag_t part) {
    std::vector<tag_t> out;
    if (!objects::part_info(part)) return out;
    for (tag_t t : objects::objects_of_part(part))
        if (load_record(t, true)) out.push_back(t);
    return out;
}

}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" int SFLBC_create_load(unsigned int definition, int n_geometry, const unsigned int* geometry,
                                 const unsigned int* values, unsigned int csys, int direction,
                                 const char names[][SFOM_LANG_NAME_BUFSIZE], int color, int reserved1, int reserved2,
                                 int reserved3, unsigned int* load) {
    auto call = HOST_ENTRY(definition, n_geometry, csys, direction);
    // The output is required and is set to 0 before the other checks, so a refused call leaves 0
    // there and not an old tag.
    call.need(load, "the load output");
    *load = 0;
    int scripted = 0;
    // When call.status answers, its code is returned at once and no load is made.
    if (call.status(scripted)) return scripted;
    ha::load_check_reserved(call, names, 3, {{color, -1}, {reserved1, 0}, {reserved2, 0}, {reserved3, 0}});
    *load = ha::load_create_object(call, false, definition, n_geometry, geometry, values, csys, direction, 0);
    return 0;
}

extern "C" int SFLBC_create_bc(unsigned int definition, int reserved, int n_geometry, const unsigned int* geometry,
                               const unsigned int* values, unsigned int csys, int direction,
                               const char names[][SFOM_LANG_NAME_BUFSIZE], unsigned int* bc, unsigned int conflicts) {
    auto call = HOST_ENTRY(definition, n_geometry, csys, direction);
    call.need(bc, "the boundary condition output");
    *bc = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // Boundary conditions take six reserved names where loads take three.
    ha::load_check_reserved(call, names, 6, {{reserved, 0}});
    *bc = ha::load_create_object(call, true, definition, n_geometry, geometry, values, csys, direction, conflicts);
    return 0;
}

extern "C" int SFLBC_update_load(unsigned int definition, int form, unsigned int load, int csys_type,
                                 unsigned int csys, int direction, const double* values,
                                 const char names[][SFOM_LANG_NAME_BUFSIZE], int color, int reserved,
                                 unsigned int* out) {
    auto call = HOST_ENTRY(load, form, csys_type, direction);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::load_check_reserved(call, names, 3, {{color, -1}, {reserved, 0}});
    // The final 0 stands for no conflict set; conflicts are looked for among boundary conditions
    // only.
    ha::load_update_object(call, false, definition, form, load, csys_type, csys, direction, values, 0);
    // Written after the update has succeeded, so a failed call leaves the caller's variable as it
    // was.
    if (out) *out = load;
    return 0;
}

extern "C" int SFLBC_update_bc(unsigned int definition, int reserved, int form, unsigned int bc, int csys_type,
                               unsigned int csys, int direction, const double* values,
                               const char names[][SFOM_LANG_NAME_BUFSIZE], unsigned int conflicts) {
    auto call = HOST_ENTRY(bc, form, csys_type, direction);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::load_check_reserved(call, names, 6, {{reserved, 0}});
    ha::load_update_object(call, true, definition, form, bc, csys_type, csys, direction, values, conflicts);
    return 0;
}

// Translates a stored form to the number the update functions expect, or gives -1 outside the
// range. The map cannot be reversed: loads of form 2 and 6 both give 1, and 3 and 4 both give 0.
// Entry 0 of each table is a filler that keeps the index equal to the form.
extern "C" int SFLBC_edit_form(int is_bc, int form) {
    static const int load_forms[] = {-1, 2, 1, 0, 0, 3, 1};
    static const int bc_forms[] = {-1, 2, 1, 0, 1};
    if (is_bc) return form >= 1 && form <= 4 ? bc_forms[form] : -1;
    return form >= 1 && form <= 6 ? load_forms[form] : -1;
}

extern "C" void SFOM_ask_load(unsigned int load, int* type, int* form, unsigned int* definition, unsigned int* value,
                              int* value_kind, unsigned int** geometry) {
    auto call = HOST_ENTRY(load, type, form, geometry);
    const ha::LoadData& d = ha::load_need_record(call, load, false).data;
    if (type) *type = d.type;
    if (form) *form = d.form;
    if (definition) *definition = d.definition;
    if (value_kind) *value_kind = d.value_kind;
    // A scalar load hands out its scalar object. For the other kinds the load's own tag serves as
    // the value, and SFOM_ask_vector or SFOM_ask_centrifugal takes it from there.
    if (value) *value = d.value_kind == SFOM_LANG_KIND_SCALAR ? (d.scalars.empty() ? 0 : d.scalars[0]) : load;
    // No count is returned, so the list ends with 0; it is null for a load on the whole model.
    if (geometry) *geometry = ha::load_handed_out(d.geometry, true, nullptr);
}

extern "C" void SFOM_ask_bc(unsigned int bc, int* type, int* form, unsigned int* definition, int* n_values,
                            unsigned int values[3], unsigned int* csys, unsigned int** geometry) {
    auto call = HOST_ENTRY(bc, type, form, geometry);
    const ha::LoadData& d = ha::load_need_record(call, bc, true).data;
    if (type) *type = d.type;
    if (form) *form = d.form;
    if (definition) *definition = d.definition;
    // The number of places, which includes free components whose entry in values is 0.
    if (n_values) *n_values = static_cast<int>(d.scalars.size());
    if (values)
        for (std::size_t i = 0; i < 3; ++i) values[i] = i < d.scalars.size() ? d.scalars[i] : 0;
    // The boundary condition's own tag stands in for its coordinate system; SFOM_ask_csys accepts
    // it and gives the type and the csys object.
    if (csys) *csys = bc;
    if (geometry) *geometry = ha::load_handed_out(d.geometry, true, nullptr);
}

extern "C" void SFOM_ask_vector(unsigned int value, int* vector_type, unsigned int* csys, unsigned int* magnitude,
                                unsigned int components[3]) {
    auto call = HOST_ENTRY(value, vector_type, csys, magnitude);
    const ha::LoadData& d = ha::load_need_record(call, value, false).data;
    if (d.value_kind != SFOM_LANG_KIND_VECTOR) call.fail(SF_LOAD_ERR_NOT_LOAD, "load %u has no vector", value);
    // Magnitude and components exclude one another: whichever the load does not use reads as 0. A
    // face-normal load answers with components, two of them 0.
    const bool by_magnitude = d.vector_type == ha::VECTOR_MAGNITUDE;
    if (vector_type) *vector_type = d.vector_type;
    if (csys) *csys = value;
    if (magnitude) *magnitude = by_magnitude && !d.scalars.empty() ? d.scalars[0] : 0;
    if (components)
        for (std::size_t i = 0; i < 3; ++i) components[i] = !by_magnitude && i < d.scalars.size() ? d.scalars[i] : 0;
}

extern "C" void SFOM_ask_csys(unsigned int csys, int* csys_type, unsigned int* csys_object) {
    auto call = HOST_ENTRY(csys, csys_type, csys_object);
    // Takes the tag of a load or boundary condition, as handed out in the csys output of the other
    // queries, and not the tag of a csys object.
    const ha::LoadData* d = ha::load_data(csys);
    if (!d) call.fail(SF_LOAD_ERR_NOT_LOAD, "%u is no load or boundary condition", csys);
    if (csys_type) *csys_type = d->csys_type;
    if (csys_object) *csys_object = d->csys;
}

extern "C" void SFOM_ask_centrifugal(unsigned int value, unsigned int parts[4]) {
    auto call = HOST_ENTRY(value, parts);
    call.need(parts, "the parts");
    const ha::LoadData& d = ha::load_need_record(call, value, false).data;
    if (d.value_kind != SFOM_LANG_KIND_COMPOUND) call.fail(SF_LOAD_ERR_NOT_LOAD, "load %u has no compound", value);
    // Entry 0 is the load itself, to be passed to SFOM_ask_csys, while entry 1 is the csys object
    // directly (0 for the absolute system). Entries 2 and 3 are the two scalars in the order given
    // at creation.
    parts[0] = value;
    parts[1] = d.csys;
    parts[2] = d.scalars.size() > 0 ? d.scalars[0] : 0;
    parts[3] = d.scalars.size() > 1 ? d.scalars[1] : 0;
}

extern "C" void SFOM_locate_all_loads(unsigned int geometry, int* count, unsigned int** loads) {
    auto call = HOST_ENTRY(geometry, count, loads);
    call.need(count, "the count");
    call.need(loads, "the array");
    *loads = ha::load_handed_out(ha::load_objects_on(geometry, false), false, count);
}

extern "C" void SFOM_locate_all_bcs(unsigned int geometry, int* count, unsigned int** bcs) {
    auto call = HOST_ENTRY(geometry, count, bcs);
    call.need(count, "the count");
    call.need(bcs, "the array");
    *bcs = ha::load_handed_out(ha::load_objects_on(geometry, true), false, count);
}

extern "C" void SFOM_locate_load_geom(unsigned int load, int* count, unsigned int** geometry) {
    auto call = HOST_ENTRY(load, count, geometry);
    call.need(count, "the count");
    // Needs no terminator because the count is returned. A load on the whole model gives count 0
    // and null.
    call.need(geometry, "the array");
    *geometry = ha::load_handed_out(ha::load_need_record(call, load, false).data.geometry, false, count);
}

extern "C" void SFOM_locate_bc_geom(unsigned int bc, int* count, unsigned int** geometry) {
    auto call = HOST_ENTRY(bc, count, geometry);
    call.need(count, "the count");
    call.need(geometry, "the array");
    *geometry = ha::load_handed_out(ha::load_need_record(call, bc, true).data.geometry, false, count);
}
