// Sweeps: the array forms map the trim option to the host's sweep kind and
// hand the caller's curves to the host's sweep creator as one-string lists
// under a named mark; the list forms wrap the array forms; the forms with
// the suffix 1 add the initialisation check, an unnamed mark and the
// boolean target. The directed forms take their direction from a datum
// axis (and stay associated with it) or from the sketch of the profile;
// the multi-profile form sorts the profile into closed outlines and makes
// one extrusion per outline.
#include "kx_modl_cre_sweep.h"

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace km = kx::modl;

namespace {

// One string of the caller's objects, as the host takes a string list.
struct OneString {
    // A copy of the caller's tags, so the host list gets a writable pointer without the caller's
    // array being cast. The copy lives as long as this object, which the host call must not
    // outlast.
    std::vector<tag> objects;
    int per_string = 0;
    int dir = 1;
    CMP_strings_t list{};

    // The list holds addresses of this object's own members, so it is filled in the body, once
    // they exist. Use the object where it was built: a copied OneString would still point into the
    // first one. The count must be zero or more, as a negative one gives no valid range. The
    // callers therefore check the count before they build one.
    OneString(const tag* from, int n) : objects(from, from + n), per_string(n) {
        list = CMP_strings_t{1, &per_string, &dir, objects.data()};
    }
    const CMP_strings_t* get() const { return &list; }
};

// Everything the host's creator takes besides the kind and the curves.
struct SweepValues {
    // Borrowed from the caller's trim record, like the strings below from the caller's arguments.
    // Nothing here is owned or freed, so the record must not outlive the call it was filled for.
    const tag* trims = nullptr;
    int n_trims = 0;
    const char* taper = nullptr;
    const char* limits[2] = {nullptr, nullptr};
    const char* offsets[2] = {nullptr, nullptr};
    bool region_set = false;
    // Starts as true because the tube form never sets it and is to ask for a solid.
    bool solid = true;
    // Zeros stand for a value the form does not have: the point is filled by the revolution alone,
    // and the direction stays zero for the path and tube forms, which give the host a guide
    // instead.
    std::array<double, 3> region{}, point{}, direction{};
    int sign = 0;
    // Filled by the extrusion forms only; a revolution, a path sweep and a tube pass 0.
    int trim_flag = 0;
};

// The caller's trim record with its reserved words cleared, or a record of
// zeros for none.
sweep_trim& cleared(sweep_trim* trim, sweep_trim& local) {
    // With a record given, the reserved words are cleared in the caller's own memory, not in a
    // copy. Without one the result refers to local, which must therefore live in the calling
    // function. Its kind is 0, so a missing record means the plain extrusion or revolution.
    sweep_trim& t = trim ? *trim : local;
    t.reserved[0] = 0;
    t.reserved[1] = 0;
    return t;
}

void copy3(const double* from, std::array<double, 3>& to) {
    // A null source leaves the target as it was, which for a fresh SweepValues means three zeros.
    if (from) to = {from[0], from[1], from[2]};
}

// What a sweep hands out: its features' tags as an array for the caller,
// or for a list form a new list made through the host's feature list. It
// is taken inside the caller's mark, so that a failure there takes the
// features back too, and given to the caller's outputs only on status 0.
struct Handout {
    // Only one of array and list is filled, depending on the form. The array stays owned here
    // until give releases it, so on a failure, or when the caller passed no place for it, it goes
    // with this object.
    kx::host_ptr<tag> array;
    tag_list* list = nullptr;
    int count = 0;

    void take(const std::vector<tag>& made, bool as_list) {
        if (as_list) {
            // The feature list is shared host state, so it is emptied before the new features go
            // in. Otherwise features left there by an earlier call would turn up in the caller's
            // list.
            kx_clear_feature_list();
            // The host's list takes objects, while made holds tags, so this turns back the
            // conversion that the creating code did on the records.
            for (tag f : made) kx_put_feature(CM_ask_object_of_eid(f));
            unsigned int* listed = nullptr;
            int n = 0;
            kx_ask_feature(&n, &listed);
            const kx::host_ptr<unsigned int> held(listed);
            // The list is built from what the host's feature list gives back, not from made, so it
            // has the host's order and count. The span compiles because tag and unsigned int are
            // the same type here.
            list = kx::make_tag_list(std::span<const tag>(listed, static_cast<std::size_t>(n)));
            return;
        }
        array.reset(kx::copy_array<tag>(std::span<const tag>(made)));
        count = static_cast<int>(made.size());
    }
    // Takes the frame's final status, not just the creator's: the frame can still fail after take
    // has filled the array or the list. The caller's outputs are then left untouched and the list
    // made so far is released.
    int give(int status, tag** features, int* feature_count, tag_list** out_list) {
        if (status != 0) {
            if (list) kx::release_list(&list, true);
            return status;
        }
        // A list form is recognised by its output pointer, and the array outputs are then not
        // looked at. The list forms pass null for both of them.
        if (out_list) {
            *out_list = list;
            return 0;
        }
        // The two outputs are independent: a caller may ask for the count alone, and the array is
        // then not released to anyone but stays with this object.
        if (features) *features = array.release();
        if (feature_count) *feature_count = count;
        return 0;
    }
};

// The array form's frame: the cheap checks before the mark; under the
// family's mark the host's creator; the features handed out only on
// status 0. A list form (list set) gets them as a new list made through
// the host's feature list under the same mark, so that a failure there
// takes the features back too.
int create(int kind, const char* mark, int pre, const OneString* section, const OneString* guide,
           const SweepValues& v, tag** features, int* feature_count, tag_list** list = nullptr) {
    if (pre != 0) return pre;
    Handout out;
    // The frame's own check is empty because the callers have already tested their arguments. The
    // Handout is declared outside the frame since its contents are needed after the frame has
    // closed and given the final status.
    const int st = km::edit_frame(
        km::EditFrame{.opts = kx::no_check, .mark = mark, .to_mark = true}, [] { return 0; },
        [&] {
            unsigned int* records = nullptr;
            int n = 0;
            // A missing section or guide goes to the host as a null list: extrusions and
            // revolutions have no guide, a tube has no section, and a path sweep has both.
            const int status = SWEEP_create_kx_sweeps(
                kind, section ? section->get() : nullptr, guide ? guide->get() : nullptr, v.trims, v.n_trims, 0, 0,
                v.taper, v.limits, v.offsets, v.region_set ? 1 : 0, v.solid ? 1 : 0, v.region.data(), v.point.data(),
                v.direction.data(), v.sign, v.trim_flag, &records, &n);
            if (status != 0) return status;
            const kx::host_ptr<unsigned int> held(records);
            std::vector<tag> made;
            // The host answers with objects while callers work with tags, so each record is
            // converted before the record array is let go at the end of this block.
            for (int i = 0; i < n; ++i) made.push_back(CM_ask_eid_of_object(records[i]));
            out.take(made, list != nullptr);
            return 0;
        });
    return out.give(st, features, feature_count, list);
}

// The checks of an object array and its count (positions of the two).
int objects_ok(const tag* objects, int count, int at) {
    // The count is tested first, so a negative count is reported even when the array is null as
    // well. For the path of a path sweep, at is 3: a bad count gives parameter 4 and a missing
    // array parameter 3. A null array with a count of 0 passes.
    if (count < 0) return kx::param(at + 1);
    if (count > 0 && !objects) return kx::param(at);
    return 0;
}

// The result 0 is no sweep kind but the sign of an unknown option. The callers must test for it
// before they go to the host, and they turn it into KX_MODL_ERR_TRIM_OPTION.
int extrusion_kind(int option) {
    switch (option) {
    case 0: return SWEEP_KIND_EXTRUDE;
    case 1: return SWEEP_KIND_EXTRUDE_TO;
    case 2: return SWEEP_KIND_EXTRUDE_FROM;
    case 3: return SWEEP_KIND_EXTRUDE_BETWEEN;
    default: return 0;
    }
}

// Unlike the extrusion's mapping this one has no refusal: option 0, which a missing trim record
// also gives, and unknown values fall back to the plain revolution.
int revolution_kind(int option) {
    switch (option) {
    case 1: return SWEEP_KIND_REVOLVE_TO;
    case 2: return SWEEP_KIND_REVOLVE_BETWEEN;
    default: return SWEEP_KIND_REVOLVE;  // option 3 and others: between the angles
    }
}

// The values of an extrusion from the caller's arguments.
SweepValues extrusion_values(const sweep_trim& t, const int* trim_flag, char* taper, char* limits[2],
                             char* offsets[2], double region_point[3], logical region_specified,
                             logical solid_creation, double direction[3], int sign) {
    SweepValues v;
    v.trims = t.objects;
    // The record's count is trusted only together with an array. With a null array it becomes 0
    // whatever the record says, so the host never gets a count without objects.
    v.n_trims = t.objects ? t.count : 0;
    v.taper = taper;
    for (int i = 0; i < 2; ++i) {
        // Either the pair as a whole or one of its two strings may be null, and both cases reach
        // the host as a null string.
        v.limits[i] = limits ? limits[i] : nullptr;
        v.offsets[i] = offsets ? offsets[i] : nullptr;
    }
    copy3(region_point, v.region);
    v.region_set = region_specified != 0;
    v.solid = solid_creation != 0;
    copy3(direction, v.direction);
    v.sign = sign;
    // An explicit flag from the caller wins. Without one it follows the trim option: options 1 and
    // 2, to and from an object, give 1, while option 0 and option 3, between two objects, give 0.
    v.trim_flag = trim_flag ? *trim_flag : (t.kind == 1 || t.kind == 2 ? 1 : 0);
    return v;
}

// Common body of the plain and the trim-option forms. A null trim_flag marks the plain form: the
// flag is then derived from the option, and the undo mark gets the plain name. A null list means
// that the array outputs are used.
int extrusion(tag* objects, int count, sweep_trim* trim, const int* trim_flag, char* taper, char* limits[2],
              char* offsets[2], double region_point[3], logical region_specified, logical solid_creation,
              double direction[3], int sign, tag** features, int* feature_count, tag_list** list = nullptr) {
    sweep_trim local{};
    const sweep_trim& t = cleared(trim, local);
    // The trim option is refused first; the array and its count after it.
    const int kind = extrusion_kind(t.kind);
    const int pre = kind == 0 ? KX_MODL_ERR_TRIM_OPTION : objects_ok(objects, count, 1);
    const SweepValues v = extrusion_values(t, trim_flag, taper, limits, offsets, region_point, region_specified,
                                           solid_creation, direction, sign);
    // Must come before the OneString below, whose constructor copies count objects and would be
    // given an invalid range by a negative count or a missing array.
    if (pre != 0) return pre;
    const OneString section(objects, count);
    return create(kind, trim_flag ? km::marks::kCreateExtrudedTrim : km::marks::kCreateExtrusion, 0, &section, nullptr,
                  v, features, feature_count, list);
}

// There is no taper, so that string stays null, and no trim flag, so that stays 0. The limits
// carry what the caller passed as limits, and the axis is given by point and direction together.
int revolution(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2], double region_point[3],
               logical region_specified, logical solid_creation, double axis_point[3], double axis_direction[3],
               int sign, tag** features, int* feature_count, tag_list** list = nullptr) {
    sweep_trim local{};
    const sweep_trim& t = cleared(trim, local);
    // No test of the trim option goes with this one, because revolution_kind has an answer for any
    // value.
    if (int pre = objects_ok(objects, count, 1)) return pre;
    SweepValues v;
    v.trims = t.objects;
    v.n_trims = t.objects ? t.count : 0;
    for (int i = 0; i < 2; ++i) {
        v.limits[i] = limits ? limits[i] : nullptr;
        v.offsets[i] = offsets ? offsets[i] : nullptr;
    }
    copy3(region_point, v.region);
    v.region_set = region_specified != 0;
    v.solid = solid_creation != 0;
    // The axis point is separate from the region point above: the first places the axis, the
    // second goes along with the region flag. The list form passes one point for both.
    copy3(axis_point, v.point);
    copy3(axis_direction, v.direction);
    v.sign = sign;
    const OneString section(objects, count);
    return create(revolution_kind(t.kind), km::marks::kCreateRevolution, 0, &section, nullptr, v, features,
                  feature_count, list);
}

int extrusion_path(tag* section, int section_count, tag* path, int path_count, sweep_trim* trim, char* offsets[2],
                   double region_point[3], logical region_specified, logical solid_creation, int sign,
                   tag** features, int* feature_count, tag_list** list = nullptr) {
    sweep_trim local{};
    const sweep_trim& t = cleared(trim, local);
    // The section is checked before the path, so when both are bad the section's parameter is
    // reported: 1 or 2 for the section, 3 or 4 for the path.
    int pre = objects_ok(section, section_count, 1);
    if (pre == 0) pre = objects_ok(path, path_count, 3);
    if (pre != 0) return pre;
    SweepValues v;
    v.trims = t.objects;
    v.n_trims = t.objects ? t.count : 0;
    // Only the offsets are filled here. Taper, limits, point and direction keep their empty
    // defaults, since this form takes none of them.
    for (int i = 0; i < 2; ++i) v.offsets[i] = offsets ? offsets[i] : nullptr;
    copy3(region_point, v.region);
    v.region_set = region_specified != 0;
    v.solid = solid_creation != 0;
    v.sign = sign;
    const OneString s(section, section_count), g(path, path_count);
    return create(SWEEP_KIND_PATH, km::marks::kCreateExtrusionPath, 0, &s, &g, v, features, feature_count, list);
}

int trimmed_tube(tag* path, int count, sweep_trim* trim, char* sizes[2], int sign, tag** features,
                 int* feature_count, tag_list** list = nullptr) {
    sweep_trim local{};
    const sweep_trim& t = cleared(trim, local);
    if (int pre = objects_ok(path, count, 1)) return pre;
    SweepValues v;
    v.trims = t.objects;
    v.n_trims = t.objects ? t.count : 0;
    // The two sizes travel in the limit slots of the host call, as a tube has no limits of its
    // own. A missing pair or string stays null.
    for (int i = 0; i < 2; ++i) v.limits[i] = sizes ? sizes[i] : nullptr;
    v.sign = sign;
    const OneString g(path, count);
    // The path is handed over as the guide, with no section at all, which is what sets this call
    // apart from the other sweeps.
    return create(SWEEP_KIND_TUBE, km::marks::kCreateTrimmedTube, 0, nullptr, &g, v, features, feature_count, list);
}

// ---- list forms ----

std::vector<tag> tags_of(tag_list* list) {
    // The array forms need the tags side by side in memory, so the list is copied out. Items are
    // counted from 0 here, unlike the host lists read in default_direction, which start at 1.
    std::vector<tag> out;
    const int n = kx::ask_list_count(list);
    for (int i = 0; i < n; ++i) {
        tag t = NULL_TAG;
        kx::ask_list_item(list, i, &t);
        out.push_back(t);
    }
    return out;
}

// The list forms run the array forms with a list for the features; a
// caller without an output list gets the list made and given back.
int as_list(tag_list** out, const std::function<int(tag_list**)>& array_form) {
    // The array form always gets a real address, even when the caller has no output, because a
    // non-null list pointer is what makes create or extrusion2 choose the list form. On a failure
    // the caller's pointer is not written.
    tag_list* list = nullptr;
    if (int st = array_form(&list)) return st;
    if (out) *out = list;
    else kx::release_list(&list);
    return 0;
}

// Fills the missing arguments with fixed values: no trim record, hence the plain extrusion; no
// offsets; the point passed on as region point, but with the region flag 0; and solid creation on.
// The copied tags live inside the lambda, so they last for the whole call.
int extruded(tag_list* curves, char* taper, char* limits[2], double point[3], double direction[3], int sign,
             tag_list** features) {
    return as_list(features, [&](tag_list** list) {
        std::vector<tag> c = tags_of(curves);
        char* none[2] = {nullptr, nullptr};
        return extrusion(c.data(), static_cast<int>(c.size()), nullptr, nullptr, taper, limits, none, point, 0, 1,
                         direction, sign, nullptr, nullptr, list);
    });
}

// The one point serves twice, as region point with the flag 0 and as the point of the axis.
int revolved(tag_list* curves, char* limits[2], double point[3], double direction[3], int sign, tag_list** features) {
    return as_list(features, [&](tag_list** list) {
        std::vector<tag> c = tags_of(curves);
        char* none[2] = {nullptr, nullptr};
        return revolution(c.data(), static_cast<int>(c.size()), nullptr, limits, none, point, 0, 1, point, direction,
                          sign, nullptr, nullptr, list);
    });
}

// The path form's fourth argument is not read.
int extruded_path(tag_list* section, tag_list* path, double point[3], int sign, tag_list** features) {
    return as_list(features, [&](tag_list** list) {
        std::vector<tag> s = tags_of(section), g = tags_of(path);
        char* none[2] = {nullptr, nullptr};
        return extrusion_path(s.data(), static_cast<int>(s.size()), g.data(), static_cast<int>(g.size()), nullptr,
                              none, point, 0, 1, sign, nullptr, nullptr, list);
    });
}

// Passes no trim record, so there are no trimming objects, and the sizes go on unchanged.
int tube(tag_list* path, char* sizes[2], int sign, tag_list** features) {
    return as_list(features, [&](tag_list** list) {
        std::vector<tag> g = tags_of(path);
        return trimmed_tube(g.data(), static_cast<int>(g.size()), nullptr, sizes, sign, nullptr, nullptr, list);
    });
}

// ---- forms with the suffix 1 ----

// The wrapper with target: the initialisation check, an unnamed mark, the
// target set when the sign asks for one (a refusal is the status and
// nothing is made), the plain form, the target cleared in every case. The
// plain form writes into locals; the caller's outputs are written only
// when the whole call succeeded.
template <class Plain>
int with_target(int sign, tag target, Plain&& plain) {
    // This outer frame uses the standard options, while the frame the plain form opens inside it
    // uses no_check. The work is thus done under two nested marks, the inner one carrying the name
    // of the sweep.
    return km::edit_frame(km::EditFrame{.opts = kx::standard}, [] { return 0; }, [&] {
        // With a sign of 0 the target is not set or looked at, so its value does not matter then.
        int st = sign != 0 ? set_boolean_target(target) : 0;
        if (st == 0) st = plain();
        // The target is host state that outlasts this call, so it is cleared after the plain form,
        // whether that succeeded or not, and also after a refused target. A target left set would
        // be there for the next sweep.
        set_boolean_target(0);
        return st;
    });
}

// The same for an array form: the array handed out on success only.
template <class Plain>
int array_with_target(int sign, tag target, tag** features, int* feature_count, Plain&& plain) {
    tag* made = nullptr;
    int n = 0;
    const int st = with_target(sign, target, [&] { return plain(&made, &n); });
    // Held before the status is tested: the plain form may have handed out its array and the outer
    // frame may fail afterwards. The array is then freed here instead of reaching the caller.
    kx::host_ptr<tag> held(made);
    if (st != 0) return st;
    if (features) *features = held.release();
    if (feature_count) *feature_count = n;
    return 0;
}

// And for a list form.
template <class Plain>
int list_with_target(int sign, tag target, tag_list** features, Plain&& plain) {
    tag_list* made = nullptr;
    const int st = with_target(sign, target, [&] { return plain(&made); });
    // A list can exist here although the status is not 0, when the plain form succeeded and the
    // outer frame did not. It is released, and the caller's pointer stays as it was.
    if (st != 0) {
        if (made) kx::release_list(&made, true);
        return st;
    }
    // The plain list form always sees an output, the local one, so a caller without an output is
    // dealt with here and not in as_list.
    if (features) *features = made;
    else kx::release_list(&made);
    return 0;
}

// ---- directed extrusions ----

// The one feature a sweep made, or 0 when it made none or several.
tag only_feature(tag* made, int n) {
    // Takes over the array and frees it on return, so the caller must not use it again. With two
    // features made the answer is NULL_TAG, the caller reports KX_MODL_ERR_SWEEP_NOT_ONE, and the
    // mark in directed takes both features back.
    const kx::host_ptr<tag> held(made);
    return n == 1 && made && made[0] != NULL_TAG ? made[0] : NULL_TAG;
}

// The directed forms run under a mark of their own, around the sweep's:
// what fails after the sweep was made (the feature's record, the
// association, the parameters) takes the sweep back too. The feature is
// handed out only when the whole call succeeded.
template <class Work>
int directed(tag** features, int* feature_count, Work&& work) {
    // The outputs are cleared before anything else, so a failure leaves null and 0 in them. The
    // forms that go straight to create leave the caller's values as they were instead.
    if (features) *features = nullptr;
    if (feature_count) *feature_count = 0;
    kx::host_ptr<tag> out;
    const int st = km::edit_frame(km::EditFrame{.opts = kx::no_check, .mark = km::marks::kNone, .to_mark = true},
                                  [] { return 0; }, [&] {
                                      tag made = NULL_TAG;
                                      if (int s = work(&made)) return s;
                                      // Allocated inside the frame, so that a failure to get the
                                      // memory takes the sweep back as well, and no feature stays
                                      // behind that the caller has not been told of.
                                      out.reset(kx::alloc_array<tag>(1));
                                      out.get()[0] = made;
                                      return 0;
                                  });
    if (st != 0) return st;
    if (features) *features = out.release();
    if (feature_count) *feature_count = 1;
    return 0;
}

// The datum axis's check: an object of type 196 whose feature is a datum
// axis.
int datum_axis_ok(tag axis) {
    // The null test stands first so that the host is not asked for the type of a null tag. A null
    // tag, a wrong type and a feature that is no datum axis share one status.
    if (axis == NULL_TAG || RM_ask_entity_type(axis) != HOST_TYPE_DATUM_AXIS) return KX_MODL_ERR_SECTION_CLASS_4;
    const unsigned int feature = MODL_ask_feature_of_rm_entity(axis);
    return feature != 0 && DATUM_is_frec_a_daxis(feature) ? 0 : KX_MODL_ERR_SECTION_CLASS_4;
}

// The sweep follows the axis: a profile of the axis's reference as its
// guide, and the link from the reference to the sweep.
int associate(tag feature, tag axis) {
    // The feature's record must be there; the host's sweep routines take
    // the feature by its tag.
    if (CM_ask_object_of_eid(feature) == 0) return KX_MODL_ERR_SWEEP_NOT_ONE;
    // The association goes through the axis's reference and not the axis itself. The same
    // reference is put into the guide profile and linked to the feature; these two uses must stay
    // on one reference for the sweep to follow the axis.
    const unsigned int ref = EREF_ask_eref_of_daxis(axis);
    const unsigned int profile = CM_create_sub_object(CM_profile_c);
    CM_PROFILE_set_grefs(profile, 1, &ref);
    SWEEP_set_guide_profile(feature, profile);
    CMP_fix_up_usedby_link(1, ref, feature);
    return 0;
}

int extrusion_dir(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper, char* limits[2],
                  char* offsets[2], double region_point[3], logical region_specified, logical solid_creation,
                  tag axis, int sign, tag** features, int* feature_count) {
    return directed(features, feature_count, [&](tag* feature) {
        // The axis is checked before the objects and the trim option are looked at. If several
        // arguments are bad, the axis's status is therefore the one returned.
        if (int st = datum_axis_ok(axis)) return st;
        double direction[3];
        DAXIS_ask_direction(axis, direction);
        tag* made = nullptr;
        int n = 0;
        // The address of the flag is passed, never null, so the caller's flag is used as it stands
        // and the sweep runs under the trim mark's name. The results go to locals, as the outputs
        // belong to directed.
        if (int st = extrusion(objects, count, trim, &trim_flag, taper, limits, offsets, region_point,
                               region_specified, solid_creation, direction, sign, &made, &n))
            return st;
        *feature = only_feature(made, n);
        // The cast makes this return an int like the others, since the lambda's return type is
        // deduced and must be the same for each return.
        if (*feature == NULL_TAG) return static_cast<int>(KX_MODL_ERR_SWEEP_NOT_ONE);
        return associate(*feature, axis);
    });
}

int revolution_dir(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                   double region_point[3], logical region_specified, logical solid_creation, tag axis, int sign,
                   tag** features, int* feature_count) {
    return directed(features, feature_count, [&](tag* feature) {
        if (int st = datum_axis_ok(axis)) return st;
        double point[3], direction[3];
        DAXIS_ask_direction(axis, direction);
        // The axis gives both the point and the direction of the revolution. The region point
        // remains the caller's own.
        DAXIS_ask_point(axis, point);
        tag* made = nullptr;
        int n = 0;
        if (int st = revolution(objects, count, trim, limits, offsets, region_point, region_specified, solid_creation,
                                point, direction, sign, &made, &n))
            return st;
        *feature = only_feature(made, n);
        if (*feature == NULL_TAG) return static_cast<int>(KX_MODL_ERR_SWEEP_NOT_ONE);
        return associate(*feature, axis);
    });
}

// The status of a default-direction result code.
int default_direction_status(int code) {
    // Codes 2, 5 and 8 are set by default_direction itself; a code from SWEEP_extract_greps is
    // passed through as it came. A code without a case of its own ends in the default status, so a
    // new code needs a line here to be told apart.
    switch (code) {
    case 0: return 0;
    case 1: return KX_MODL_ERR_SECTION_CLASS_1;                  // 875086
    case 2:
    case 3: return KX_MODL_ERR_SECTION_CLASS_4;                  // 875083
    case 4: return KX_MODL_ERR_SWEEP_POINT;                      // 1070036
    case 5: return KX_MODL_ERR_SECTION_CLASS_5;                  // 875084
    case 6: return KX_MODL_ERR_SECTION_CLASS_6;                  // 875081
    case 7: return KX_MODL_ERR_STRINGS_CLASS_7;                  // 875105
    case 8: return KX_MODL_ERR_PROFILE_NOT_PLANAR;               // 670105
    default: return KX_MODL_ERR_NAMED_OBJECT;                    // 875052
    }
}

// The default direction of the profile in the sketch: 0 and the direction,
// or a result code.
int default_direction(const tag* objects, int count, tag sketch, bool reverse, double direction[3]) {
    kx::HostList curves, faces;
    KI_crlist(KI_LIST_FEATURES, &curves.id);
    KI_crlist(KI_LIST_FEATURES, &faces.id);
    // Zeroed before the first possible return, so that a result code other than 0 comes with a
    // zero direction and not with unset values.
    direction[0] = direction[1] = direction[2] = 0;
    int code = 0;
    // Stops at the first object that gives a code and returns that code. With a count of 0 or less
    // the loop does not run, and the empty profile is answered with code 2 further down.
    for (int i = 0; i < count && code == 0; ++i) code = SWEEP_extract_greps(objects[i], 1, curves.id, faces.id);
    if (code != 0) return code;
    if (!SWEEP_get_erefs_from_faces(curves.id, faces.id)) return 2;
    int n = 0;
    KI_colist(curves.id, &n);
    if (n <= 0) return 2;
    std::vector<unsigned int> snapshots;
    // Host lists count from 1, so the loop runs from 1 up to and including n. The objects are
    // copied into a vector because the planarity check wants them as one array.
    for (int i = 1; i <= n; ++i) {
        int object = 0;
        KI_gttgli(curves.id, i, &object);
        if (object == 0) return 2;
        snapshots.push_back(static_cast<unsigned int>(object));
    }
    double normal[3], point[3];
    // Planarity is tested before membership in the sketch, so a profile that is neither planar nor
    // in the sketch is answered with 8, not 5.
    if (!CMP_find_planar_normal(n, snapshots.data(), normal, point)) return 8;
    bool in_sketch = false;
    // One curve that belongs to the given sketch is enough, and the search stops there. The type
    // test comes first, so an entity of the solid type is skipped without being looked up in a
    // sketch.
    for (unsigned int c : snapshots) {
        unsigned int of = 0;
        if (RM_ask_entity_type(c) != HOST_TYPE_SOLID && ES_find_sketch_of_member(c, &of) && of == sketch) {
            in_sketch = true;
            break;
        }
    }
    if (!in_sketch) return 5;
    // Until this call the direction still holds the zeros from above. It is filled only once the
    // profile has passed all the tests.
    get_sketch_data_(&sketch, normal, direction);
    // Turned here, before the sweep is made, so the host gets the reversed direction and
    // set_default_parameters later compares against the reversed one too.
    if (reverse)
        for (int k = 0; k < 3; ++k) direction[k] = -direction[k];
    return 0;
}

// The parameters of an extrusion in the default direction, persisted; the
// sense turned again when the sweep then runs against the direction found.
void set_default_parameters(tag feature, bool reverse, const double found[3]) {
    int method = 0, sense = 0, trim_sense = 0;
    SWEEP_ask_parms(feature, &method, &sense, &trim_sense);
    // Two methods are turned into the default-direction kind. Any other method stays as it was
    // read, and only its senses may change below.
    if (method == SWEEP_KIND_EXTRUDE || method == 103) method = SWEEP_KIND_EXTRUDE_DEFAULT;
    // The bit is toggled, not set: a sweep that already has it loses it when reverse is asked for.
    if (reverse) sense ^= SWEEP_SENSE_REVERSED;
    // For these methods the keep bit is set and the flip bit cleared, whatever they were before;
    // the other bits of the trim sense stay.
    if (method == 105 || method == 106 || method == 109 || method == 202 || method == 203)
        trim_sense = (trim_sense | SWEEP_TRIM_SENSE_KEEP) & ~SWEEP_TRIM_SENSE_FLIP;
    SWEEP_set_parms(feature, method, sense, trim_sense);
    int flag = 0, error = 0;
    void* ap = SWEEP__ask_editing_ap(feature, &flag, &error);
    // Ties the parameters obtained for editing to this scope, so they are freed on each way out.
    // The release goes through kx::release because a destructor must not let an exception out.
    struct FreeAp {
        void* ap;
        ~FreeAp() {
            kx::release([a = ap] { SWEEP__free_ap_frec(a); });
        }
    } const held{ap};
    SWEEP__persist_parms(ap);
    double evaluated[3];
    SWEEP__ask_direction(ap, evaluated);
    // The dot product tells whether the direction the host now works out points against the one
    // found. For example, found (0, 0, 1) and evaluated (0, 0, -1) give -1, so the sense is
    // turned; an angle below 90 degrees gives a positive value and nothing is changed.
    if (evaluated[0] * found[0] + evaluated[1] * found[1] + evaluated[2] * found[2] < 0) {
        // Toggles the sense already adjusted above, so with reverse asked for this returns to the
        // sense first read. The parameters must be persisted again, as the first persisting was
        // done with the other sense.
        SWEEP_set_parms(feature, method, sense ^ SWEEP_SENSE_REVERSED, trim_sense);
        SWEEP__persist_parms(ap);
    }
}

int extrusion_default(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper, char* limits[2],
                      char* offsets[2], double region_point[3], logical region_specified, logical solid_creation,
                      tag sketch, int reverse, int sign, tag** features, int* feature_count) {
    // A missing array is refused before the profile is read; everything
    // else (a negative count: no curves to find the direction from, the
    // trim option) is answered in the order of the steps below.
    if (count > 0 && !objects) return kx::param(1);
    return directed(features, feature_count, [&](tag* feature) {
        double direction[3];
        // The direction is worked out before the sweep, so a profile without a usable direction is
        // refused while nothing has been made yet.
        if (int st = default_direction_status(default_direction(objects, count, sketch, reverse != 0, direction)))
            return st;
        tag* made = nullptr;
        int n = 0;
        if (int st = extrusion(objects, count, trim, &trim_flag, taper, limits, offsets, region_point,
                               region_specified, solid_creation, direction, sign, &made, &n))
            return st;
        *feature = only_feature(made, n);
        if (*feature == NULL_TAG) return static_cast<int>(KX_MODL_ERR_SWEEP_NOT_ONE);
        // The parameters are read and set on this feature next, so its record must exist. A
        // failure here is still inside the mark and takes the sweep back.
        if (CM_ask_object_of_eid(*feature) == 0) return static_cast<int>(KX_MODL_ERR_SWEEP_NOT_ONE);
        // Runs after the sweep because it rewrites the parameters of the finished feature. It gets
        // the direction as already reversed, which is the one the result must agree with.
        set_default_parameters(*feature, reverse != 0, direction);
        return 0;
    });
}

// ---- multi-profile extrusion ----

// The sorted outlines of the profile (process-wide, as the sorting
// operations leave them).
struct Sorting {
    // The host's handle of the sorted outlines; 0 means there are none to release.
    int list = 0;
    int number = 0;
    // The outline last handed out, counted from 1, or 0 before the first.
    int index = 0;
};
// There is one state for the whole process, so one profile can be sorted at a time. The order is
// sort, then fetch the outlines, then release; a new sort overwrites the handle, so the release
// has to come before it.
Sorting g_sorting;

constexpr const char* kSortModule = "kx_modl_cre_sweep";

// Releases the sorted outlines (never throwing: a failure is the pending
// release failure); the state is cleared whatever the release answers.
void release_outlines() {
    // The state is emptied before the host is asked to delete the lists. A second call then finds
    // the handle 0 and does nothing, so releasing twice does no harm.
    const int list = std::exchange(g_sorting, Sorting{}).list;
    if (list != 0) kx::release([list] { SWEEP_delete_outline_lists(list); });
}

// The sorting operations: 0 sorts the objects (mode 1, limit 1800), 1
// hands out the curves of the next outline, 2 releases the outlines. Each
// under a frame of its own; a host error's code goes to *status.
void sort_profile(int op, const tag* objects, int count, int* n_curves, tag** curves, int* status) {
    *status = kx::frame(kx::no_check, [&] {
        switch (op) {
        case 0: {
            const double tolerances[3] = {srfc1_[0], srfc1_[0], srfc1_[1]};
            int number = 0, list = 0, st = 0;
            SWEEP_sort_curves(1, 1800, count, objects, tolerances, &number, &list, &st);
            // Stored before the status is looked at: if the sort failed but left a list behind,
            // its handle is already known and the release in extrusion2 can free it.
            g_sorting = Sorting{list, number, 0};
            if (n_curves) *n_curves = 0;
            if (curves) *curves = nullptr;
            if (st != 0) ERROR_raise(kSortModule, __LINE__, st, "Failed to sort profile curves\n");
            return 0;
        }
        case 1:
            // Steps through the outlines in a ring. With 3 outlines the index goes 0 to 1, 1 to 2,
            // 2 to 3, and then 3 % 3 + 1 gives 1 again. Without outlines it stays 0, which also
            // avoids a division by zero.
            g_sorting.index = g_sorting.number > 0 ? g_sorting.index % g_sorting.number + 1 : 0;
            SWEEP_unpack_outline(g_sorting.list, g_sorting.index, n_curves, curves);
            return 0;
        case 2: release_outlines(); return 0;
        // An unknown operation only writes a message; the status is 0.
        default: ERROR_lprintf("Unknown sorting operation %d ", op); return 0;
        }
    });
}

// Differs from extrusion in that the host's creator runs once per outline, within one frame and
// one mark. The features of all outlines are gathered and handed out together, or none of them is.
int extrusion2(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2], char* offsets[2],
               double region_point[3], logical region_specified, logical solid_creation, double direction[3],
               int sign, tag** features, int* feature_count, tag_list** list = nullptr) {
    sweep_trim local{};
    const sweep_trim& t = cleared(trim, local);
    // Cleared before the checks, so even a refused trim option leaves null and 0 in the outputs.
    // The option is again refused ahead of the array and its count.
    if (features) *features = nullptr;
    if (feature_count) *feature_count = 0;
    const int kind = extrusion_kind(t.kind);
    if (kind == 0) return KX_MODL_ERR_TRIM_OPTION;
    if (int pre = objects_ok(objects, count, 1)) return pre;
    const SweepValues v = extrusion_values(t, nullptr, taper, limits, offsets, region_point, region_specified,
                                           solid_creation, direction, sign);
    std::vector<tag> made;
    Handout out;
    const int st = km::edit_frame(
        km::EditFrame{.opts = kx::no_check, .mark = km::marks::kCreateExtrusion, .to_mark = true}, [] { return 0; },
        [&] {
            int status = 0;
            sort_profile(0, objects, count, nullptr, nullptr, &status);
            // The outlines go on every way out.
            struct Release {
                // Declared after the sort and before its status is read, so the outlines are
                // released when the sort failed, when a later outline fails, and at the normal
                // end.
                ~Release() { release_outlines(); }
            } const release;
            if (status != 0) return status;
            // Each pass below fetches one outline, so this many passes take the index from 1 to
            // the number and every outline comes up exactly once. With no outlines the loop is
            // skipped and the handout is empty.
            const int outlines = g_sorting.number;
            for (int o = 0; o < outlines; ++o) {
                int n = 0;
                tag* curves = nullptr;
                sort_profile(1, nullptr, 0, &n, &curves, &status);
                // The curves of an outline are the caller's to free. They are held before the
                // status is tested, so an early return frees them too.
                const kx::host_ptr<tag> held_curves(curves);
                if (status != 0) return status;
                const OneString section(curves, n);
                unsigned int* records = nullptr;
                int n_made = 0;
                status = SWEEP_create_kx_sweeps(kind, section.get(), nullptr, v.trims, v.n_trims, 0, 0, v.taper,
                                                v.limits, v.offsets, v.region_set ? 1 : 0, v.solid ? 1 : 0,
                                                v.region.data(), v.point.data(), v.direction.data(), v.sign,
                                                v.trim_flag, &records, &n_made);
                const kx::host_ptr<unsigned int> held(records);
                // A failure at one outline ends the call; the mark takes back the features that
                // earlier outlines have already made.
                if (status != 0) return status;
                // Features are appended outline by outline, so the result follows the order in
                // which the outlines are handed out.
                for (int i = 0; i < n_made; ++i) made.push_back(CM_ask_eid_of_object(records[i]));
            }
            // Done once after the loop, because taking clears the host's feature list each time
            // and a call per outline would keep the last one's features only.
            out.take(made, list != nullptr);
            return 0;
        });
    return out.give(st, features, feature_count, list);
}

int extruded2(tag_list* curves, char* taper, char* limits[2], double point[3], double direction[3], int sign,
              tag_list** features) {
    // as_list writes the output on success only, so it is cleared here to leave null after a
    // failure. The single-profile list form leaves the caller's pointer alone in that case.
    if (features) *features = nullptr;
    return as_list(features, [&](tag_list** list) {
        std::vector<tag> c = tags_of(curves);
        char* none[2] = {nullptr, nullptr};
        return extrusion2(c.data(), static_cast<int>(c.size()), nullptr, taper, limits, none, point, 0, 1, direction,
                          sign, nullptr, nullptr, list);
    });
}

}  // namespace

// Has no trim flag argument, so the null passed on lets the flag follow the trim option.
KXAPI int KX_MODL_create_extrusion(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                   char* offsets[2], double region_point[3], logical region_specified,
                                   logical solid_creation, double direction[3], int sign, tag** features,
                                   int* feature_count) {
    return kx::guarded([&] {
        return extrusion(objects, count, trim, nullptr, taper, limits, offsets, region_point, region_specified,
                         solid_creation, direction, sign, features, feature_count);
    });
}

// The flag is the caller's, and a value of 0 counts as given: it is not replaced by the one
// derived from the trim option.
KXAPI int KX_MODL_create_extrude_trim_opts(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                           char* limits[2], char* offsets[2], double region_point[3],
                                           logical region_specified, logical solid_creation, double direction[3],
                                           int sign, tag** features, int* feature_count) {
    return kx::guarded([&] {
        return extrusion(objects, count, trim, &trim_flag, taper, limits, offsets, region_point, region_specified,
                         solid_creation, direction, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_revolution(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                    double region_point[3], logical region_specified, logical solid_creation,
                                    double axis_point[3], double axis_direction[3], int sign, tag** features,
                                    int* feature_count) {
    return kx::guarded([&] {
        return revolution(objects, count, trim, limits, offsets, region_point, region_specified, solid_creation,
                          axis_point, axis_direction, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_extrusion_path(tag* section, int section_count, tag* path, int path_count,
                                        sweep_trim* trim, char* offsets[2], double region_point[3],
                                        logical region_specified, logical solid_creation, int sign, tag** features,
                                        int* feature_count) {
    return kx::guarded([&] {
        return extrusion_path(section, section_count, path, path_count, trim, offsets, region_point,
                              region_specified, solid_creation, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_trimmed_tube(tag* path, int count, sweep_trim* trim, char* sizes[2], int sign,
                                      tag** features, int* feature_count) {
    return kx::guarded([&] { return trimmed_tube(path, count, trim, sizes, sign, features, feature_count); });
}

KXAPI int KX_MODL_create_extruded(tag_list* curves, char* taper, char* limits[2], double point[3],
                                  double direction[3], int sign, tag_list** features) {
    return kx::guarded([&] { return extruded(curves, taper, limits, point, direction, sign, features); });
}

KXAPI int KX_MODL_create_revolved(tag_list* curves, char* limits[2], double point[3], double direction[3], int sign,
                                  tag_list** features) {
    return kx::guarded([&] { return revolved(curves, limits, point, direction, sign, features); });
}

KXAPI int KX_MODL_create_extruded_path(tag_list* section, tag_list* path, double point[3], char* limits[2], int sign,
                                       tag_list** features) {
    (void)limits;
    return kx::guarded([&] { return extruded_path(section, path, point, sign, features); });
}

KXAPI int KX_MODL_create_tube(tag_list* path, char* sizes[2], int sign, tag_list** features) {
    return kx::guarded([&] { return tube(path, sizes, sign, features); });
}

// The call inside writes to the wrapper's f and n, never to the caller's outputs. Keep it so in
// the forms below as well: the outer frame can still fail after the plain form has succeeded.
KXAPI int KX_MODL_create_extrusion1(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                    char* offsets[2], double region_point[3], logical region_specified,
                                    logical solid_creation, double direction[3], int sign, tag target,
                                    tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count, [&](tag** f, int* n) {
            return extrusion(objects, count, trim, nullptr, taper, limits, offsets, region_point, region_specified,
                             solid_creation, direction, sign, f, n);
        });
    });
}

KXAPI int KX_MODL_create_extrude_trim_opts1(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                            char* limits[2], char* offsets[2], double region_point[3],
                                            logical region_specified, logical solid_creation, double direction[3],
                                            int sign, tag target, tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count, [&](tag** f, int* n) {
            return extrusion(objects, count, trim, &trim_flag, taper, limits, offsets, region_point,
                             region_specified, solid_creation, direction, sign, f, n);
        });
    });
}

KXAPI int KX_MODL_create_revolution1(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                     double region_point[3], logical region_specified, logical solid_creation,
                                     double axis_point[3], double axis_direction[3], int sign, tag target,
                                     tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count, [&](tag** f, int* n) {
            return revolution(objects, count, trim, limits, offsets, region_point, region_specified, solid_creation,
                              axis_point, axis_direction, sign, f, n);
        });
    });
}

KXAPI int KX_MODL_create_extrusion_path1(tag* section, int section_count, tag* path, int path_count,
                                         sweep_trim* trim, char* offsets[2], double region_point[3],
                                         logical region_specified, logical solid_creation, int sign, tag target,
                                         tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count, [&](tag** f, int* n) {
            return extrusion_path(section, section_count, path, path_count, trim, offsets, region_point,
                                  region_specified, solid_creation, sign, f, n);
        });
    });
}

KXAPI int KX_MODL_create_trimmed_tube1(tag* path, int count, sweep_trim* trim, char* sizes[2], int sign, tag target,
                                       tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count,
                                 [&](tag** f, int* n) { return trimmed_tube(path, count, trim, sizes, sign, f, n); });
    });
}

// The wrapper's list goes in as the output, so the features are kept for the caller until the
// outer frame has given its status.
KXAPI int KX_MODL_create_extruded1(tag_list* curves, char* taper, char* limits[2], double point[3],
                                   double direction[3], int sign, tag target, tag_list** features) {
    return kx::guarded([&] {
        return list_with_target(sign, target, features, [&](tag_list** made) {
            return extruded(curves, taper, limits, point, direction, sign, made);
        });
    });
}

KXAPI int KX_MODL_create_revolved1(tag_list* curves, char* limits[2], double point[3], double direction[3], int sign,
                                   tag target, tag_list** features) {
    return kx::guarded([&] {
        return list_with_target(sign, target, features, [&](tag_list** made) {
            return revolved(curves, limits, point, direction, sign, made);
        });
    });
}

KXAPI int KX_MODL_create_extruded_path1(tag_list* section, tag_list* path, double point[3], char* limits[2],
                                        int sign, tag target, tag_list** features) {
    (void)limits;  // not read
    return kx::guarded([&] {
        return list_with_target(sign, target, features,
                                [&](tag_list** made) { return extruded_path(section, path, point, sign, made); });
    });
}

KXAPI int KX_MODL_create_tube1(tag_list* path, char* sizes[2], int sign, tag target, tag_list** features) {
    return kx::guarded([&] {
        return list_with_target(sign, target, features, [&](tag_list** made) { return tube(path, sizes, sign, made); });
    });
}

KXAPI int KX_MODL_create_extrusion_dir(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                       char* limits[2], char* offsets[2], double region_point[3],
                                       logical region_specified, logical solid_creation, tag axis, int sign,
                                       tag** features, int* feature_count) {
    return kx::guarded([&] {
        return extrusion_dir(objects, count, trim, trim_flag, taper, limits, offsets, region_point, region_specified,
                             solid_creation, axis, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_revolution_dir(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                        double region_point[3], logical region_specified, logical solid_creation,
                                        tag axis, int sign, tag** features, int* feature_count) {
    return kx::guarded([&] {
        return revolution_dir(objects, count, trim, limits, offsets, region_point, region_specified, solid_creation,
                              axis, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_extrusion_default(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                           char* limits[2], char* offsets[2], double region_point[3],
                                           logical region_specified, logical solid_creation, tag sketch,
                                           int reverse, int sign, tag** features, int* feature_count) {
    return kx::guarded([&] {
        return extrusion_default(objects, count, trim, trim_flag, taper, limits, offsets, region_point,
                                 region_specified, solid_creation, sketch, reverse, sign, features, feature_count);
    });
}

// Three frames are nested here: the one that sets the target, the one in directed, and the sweep's
// own. The clearing of the outputs in directed reaches the wrapper's locals only, so on a failure
// the caller's outputs keep their values, unlike in the form without the target.
KXAPI int KX_MODL_create_extrusion_default1(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                            char* limits[2], char* offsets[2], double region_point[3],
                                            logical region_specified, logical solid_creation, tag sketch,
                                            int reverse, int sign, tag target, tag** features, int* feature_count) {
    return kx::guarded([&] {
        return array_with_target(sign, target, features, feature_count, [&](tag** f, int* n) {
            return extrusion_default(objects, count, trim, trim_flag, taper, limits, offsets, region_point,
                                     region_specified, solid_creation, sketch, reverse, sign, f, n);
        });
    });
}

// One call can return several features, one or more for each closed outline, so the caller must go
// by the count and not expect a single feature.
KXAPI int KX_MODL_create_extrusion2(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                    char* offsets[2], double region_point[3], logical region_specified,
                                    logical solid_creation, double direction[3], int sign, tag** features,
                                    int* feature_count) {
    return kx::guarded([&] {
        return extrusion2(objects, count, trim, taper, limits, offsets, region_point, region_specified,
                          solid_creation, direction, sign, features, feature_count);
    });
}

KXAPI int KX_MODL_create_extruded2(tag_list* curves, char* taper, char* limits[2], double point[3],
                                   double direction[3], int sign, tag_list** features) {
    return kx::guarded([&] { return extruded2(curves, taper, limits, point, direction, sign, features); });
}
