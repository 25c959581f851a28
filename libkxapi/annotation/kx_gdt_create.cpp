// Tolerancing creation, resolution and checks: the tolerance feature with
// its first feature control frame and the datum reference frames under
// their undo marks, the datum resolution, the validation of a tolerance
// against its feature, the checks of tolerance-index objects and of a
// part's release, the class tests and the frame iterator.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "libkxapi/annotation/kx_drf_symbol_internal.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {

// The null tag is tested before the pointer lookup. The class and type tests below go through here
// first, so they ask nothing about an object that no longer exists.
bool live(tag object) { return object != NULL_TAG && TAG_ask_pointer_of_tag(object) != nullptr; }

namespace {
// Whether a composite row of a frame other than `fcf` names the composite.
bool composite_shared(tag fcf, tag composite) {
    // The search goes from the composite to the features that reference it, and from each feature
    // to its frames. A single other frame naming the composite settles the answer.
    int n = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_referencing_features(composite, &n, &raw);
    kx::host_ptr<unsigned int> features(raw);
    for (int i = 0; i < n; ++i) {
        int m = 0;
        unsigned int* frames_raw = nullptr;
        TOL_FEAT_ask_fcfs(features.get()[i], &m, &frames_raw);
        kx::host_ptr<unsigned int> frames(frames_raw);
        for (int k = 0; k < m; ++k) {
            const tag other = frames.get()[k];
            // The frame being edited does not count as a sharer, otherwise its own use would force
            // a new composite at each change.
            if (other == fcf) continue;
            Filled<FCF_data_t, FCF_free_data> data;
            FCF_ask_data(other, data.out());
            // The comparison is made before the release, because `second` is part of the host data
            // that the release gives back.
            const bool names = data->second && data->second->drf == composite;
            data.release();
            if (names) return true;
        }
        // On the normal path the block is taken out of its holder and freed here. The holder is
        // there for the early return and for a host call that raises.
        if (unsigned int* block = frames.release()) SM_free(block);
    }
    if (unsigned int* block = features.release()) SM_free(block);
    return false;
}
}  // namespace

// The caller must go on with the tag answered here. If `fcf` is the only user, the count is
// changed in place and `composite` comes back. If another frame names it too, a second composite
// over the same base is made with the new count, and the other frame keeps the old one.
tag recount_composite(tag fcf, tag composite, int count) {
    unsigned int base = 0;
    int old = 0;
    TOL_FEAT_ask_drf_composite_values(composite, &base, &old);
    if (!composite_shared(fcf, composite)) {
        TOL_FEAT_set_drf_composite_values(composite, base, count);
        return composite;
    }
    return TOL_FEAT_create_drf_composite(base, base, count);
}

// Takes over the host array, which is freed here even when nothing is copied. A count of 0 or a
// null array answers null. The copy stays in a holder until the end, so a failing release of the
// host array does not leak it.
tag* caller_tags(int count, unsigned int* host) {
    kx::host_ptr<unsigned int> scratch(host);
    kx::host_ptr<tag> copy(
        count > 0 && host ? static_cast<tag*>(gdt_copy_array(0, host, static_cast<std::size_t>(count), sizeof(tag)))
                          : nullptr);
    if (unsigned int* block = scratch.release()) SM_free(block);
    return copy.release();
}

namespace {

constexpr const char* kModule = "kx_gdt";
constexpr const char* kFeatureMark = "Tolerance Feature Creation";
constexpr const char* kFrameMark = "Datum Reference Frame Creation";

// What failed an edit under a creation mark, raised again once the model
// is back at the mark.
struct Failure {
    // Code 0 means that nothing failed; under_creation_mark decides on this field alone whether to
    // roll back.
    int code = 0;
    std::string module;
    int line = 0;
    std::string text;
};

[[noreturn]] void raise_again(const Failure& f) {
    // The stored text goes in as an argument of "%s", so a percent sign in it is not read as a
    // format.
    ERROR_raise(f.module.c_str(), f.line, f.code, "%s", f.text.c_str());
}

void note_code(const char* what, int code) {
    char line[96];
    // snprintf cuts the line to 95 characters and its terminator, so a long text cannot run past
    // the buffer.
    std::snprintf(line, sizeof line, "%s: error %d", what, code);
    ERROR_note(kModule, __LINE__, line);
}

// The creation mark: `edit` runs after an undo mark of visibility 1 named
// `name`; a mark that cannot be set raises its code with `not_created`.
// When the edit fails (a host error, or a release of host data that it
// left failing) the model goes back to the mark, the mark is deleted and
// the edit's error is raised again ("Rollback failed" with the undo's code
// when going back fails, the edit's error noted on the log). After a good
// edit the mark is deleted; when that fails the edit is taken back too and
// "Failed to delete undo mark" is raised with the deletion's code, so that
// a failure always leaves the model as it was.
template <class Edit>
void under_creation_mark(const char* name, const char* not_created, Edit&& edit) {
    kx::UndoService& undo = kx::undo_service();
    kx::mark_id mark = 0;
    int refused = 0;
    // A refusal can arrive in two ways, as the number written to `refused` or as a raised error.
    // Both end in `refused`, and with no mark set there is nothing to roll back.
    if (const int code = kx::code_of([&] { mark = undo.try_set_mark(1, name, &refused); })) refused = code;
    if (refused != 0) ERROR_raise(kModule, __LINE__, refused, "%s", not_created);

    // A release failure pending further out stays with the work out there.
    const int outer_pending = std::exchange(kx::detail::g_release_failure, 0);
    Failure failure;
    {
        kx::frame_scope scope;
        // An error that is not the edit's to end (one for a user's frame,
        // or not a host error) goes on its way once the model is back.
        const auto pass_on = [&] {
            // The rethrow skips the exchange after the block, so the outer pending failure has to
            // be put back here as well.
            kx::detail::g_release_failure = outer_pending;
            kx::roll_back_after_error(undo, mark, name);
        };
        try {
            edit();
        } catch (const host::HostError& e) {
            if (!scope.caught(e)) {
                pass_on();
                throw;
            }
            // The error is copied out because the exception object ends with its handler, while
            // the rollback and the new raise come after it.
            failure = {e.code(), e.module(), e.line(), e.text()};
        } catch (...) {
            pass_on();
            throw;
        }
    }
    // Reads what the edit left and restores the outer value in one step. With 7 pending outside
    // and a release in the edit failing with 3, `released` becomes 3 and the global is 7 again.
    const int released = std::exchange(kx::detail::g_release_failure, outer_pending);
    // The edit's own error takes precedence. A failed release becomes the failure only when the
    // edit itself succeeded; otherwise it is just noted on the log.
    if (failure.code == 0 && released != 0)
        failure = {released, kModule, __LINE__, "A release of host data failed"};
    else if (released != 0)
        note_code("A release of host data failed", released);

    // Both steps answer a code instead of raising, so a failing one does not keep the other from
    // running.
    const auto back_to_mark = [&] { return kx::code_of([&] { undo.undo_to_mark(mark, name); }); };
    const auto delete_mark = [&] { return kx::code_of([&] { undo.delete_mark(mark, name); }); };
    if (failure.code != 0) {
        // The undo must come before the deletion, since it needs the mark. The mark is deleted
        // even when the undo failed, so that it does not stay behind.
        const int undone = back_to_mark();
        if (const int deleted = delete_mark(); deleted != 0) note_code("Failed to delete undo mark", deleted);
        if (undone != 0) {
            note_code(failure.text.c_str(), failure.code);
            ERROR_raise(kModule, __LINE__, undone, "%s", "Rollback failed");
        }
        raise_again(failure);
    }
    if (const int deleted = delete_mark(); deleted != 0) {
        // The edit was good, but its mark could not be deleted, so the edit is undone and the
        // deletion tried once more. The result of that second try is dropped, because the first
        // deletion's code is the one raised.
        if (const int undone = back_to_mark(); undone != 0) note_code("Rollback failed", undone);
        (void)delete_mark();
        ERROR_raise(kModule, __LINE__, deleted, "%s", "Failed to delete undo mark");
    }
}

// Host data of a call, released with its free_ routine: by release()
// where the work goes well, so that a failing release fails the work
// there and then, and on the way out of an error otherwise.
template <class T, void (*Free)(T*)>
struct Scratch {
    // Starts out zeroed, because the destructor may hand it to Free before any call has filled it.
    T data{};
    bool released = false;
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    void release() {
        // Set before Free runs, so that a Free that raises is not repeated by the destructor on
        // half-released data.
        released = true;
        Free(&data);
    }
    ~Scratch() {
        // Goes through kx::release instead of calling Free directly, since an exception leaving a
        // destructor would end the program.
        if (!released) kx::release([this] { Free(&data); });
    }
};

using FrameData = Scratch<TOL_FEAT_frame_data_t, TOL_FEAT_free_frame_data>;

bool of_class(tag object, OM_class_t cls) { return live(object) && OM_is_subclass(OM_ask_class(object), cls) != 0; }

bool is_datum(tag object) { return of_class(object, TOL_FEAT_ask_datum_class()); }

bool is_feature(tag object) { return of_class(object, TOL_FEAT_ask_feature_class()); }

bool full_validation(const KX_GDT_drf& drf) {
    // One reference with an option other than 0 is enough: options 0, 2 and 0 answer true. Missing
    // references are skipped.
    for (const KX_GDT_drf_reference* r : {drf.primary, drf.secondary, drf.tertiary})
        if (r && r->reference_option != 0) return true;
    return false;
}

// A new single frame of the work part from the caller's record.
template <class Create>
tag create_single(const KX_GDT_drf& drf, Create&& create) {
    tag made = NULL_TAG;
    under_creation_mark(kFrameMark, "Datum Reference Frame not created!", [&] {
        FrameData data;
        drf_to_host(drf, &data.data);
        made = create(CONTEXT_ask_work_part(), data.data);
        // The release is part of the edit, so when it fails the new frame is taken back too. The
        // return below is reached only when the edit and the deletion of the mark both succeeded.
        data.release();
    });
    return made;
}

}  // namespace

// `then` receives the new feature while the mark is still open. If it raises or answers a code
// other than 0, the feature is undone with whatever `then` added to it.
tag create_bare_feature(const KX_GDT_feature_parms& parms, const std::function<int(tag)>& then) {
    tag made = NULL_TAG;
    under_creation_mark(kFeatureMark, "Tolerance feature not created!", [&] {
        const tag part = CONTEXT_ask_work_part();
        Scratch<TOL_FEAT_data_t, TOL_FEAT_free_data> data;
        feature_to_host(part, parms, &data.data);
        made = TOL_FEAT_create_feature(part, &data.data);
        data.release();
        if (const int refused = then(made))
            ERROR_raise(kModule, __LINE__, refused, "%s", "The new tolerance feature refused its tolerance");
    });
    return made;
}

void create_tolerance_feature(const KX_GDT_feature_parms& parms, const KX_GDT_fcf& fcf, tag* feature, tag* fcf_tag) {
    tag frame = NULL_TAG;
    // The frame is added under the feature's own mark, so a frame that cannot be made does not
    // leave a bare feature in the model.
    const tag made = create_bare_feature(parms, [&](tag f) {
        Scratch<FCF_data_t, FCF_free_data> data;
        fcf_to_host(CONTEXT_ask_work_part(), fcf, nullptr, &data.data);
        frame = TOL_FEAT_add_fcf(f, &data.data);
        data.release();
        return 0;
    });
    // The outputs are written only once the mark is gone. After an error the caller's variables
    // are as they were and hold no tag of an undone object.
    if (feature) *feature = made;
    if (fcf_tag) *fcf_tag = frame;
}

tag create_drf(const KX_GDT_drf& drf) {
    const bool full = full_validation(drf);
    return create_single(drf, [&](tag part, const TOL_FEAT_frame_data_t& data) {
        // The validation and the creation must be of the same sort, so `full` selects both. It is
        // worked out once, from the reference options, before the mark is set.
        const int refused = full ? TOL_FEAT_validate_frame_create(part, &data)
                                 : TOL_FEAT_validate_frame_quick_create(part, &data);
        if (refused != 0) ERROR_raise(kModule, __LINE__, refused, "%s", "Invalid frame data");
        return full ? TOL_FEAT_create_drf_single(part, &data) : TOL_FEAT_quick_create_drf_single(part, &data);
    });
}

tag create_drf_converted(const KX_GDT_drf& drf) {
    // Unlike create_drf, this calls no validation of its own before creating.
    return create_single(drf, [](tag part, const TOL_FEAT_frame_data_t& data) {
        return TOL_FEAT_convert_create_drf_single(part, &data);
    });
}

tag set_composite_drf(tag drf, int precedence) {
    // The precedence is translated before the mark is set, so a value that the translation refuses
    // leaves the model untouched.
    const int count = to_host(Enumeration::precedence, precedence);
    tag made = NULL_TAG;
    under_creation_mark(kFrameMark, "Datum Reference Frame not created!",
                        [&] { made = TOL_FEAT_create_drf_composite(drf, drf, count); });
    return made;
}

KX_GDT_drf* ask_drf(tag drf) {
    // A read: no mark, the model is not touched.
    FrameData data;
    TOL_FEAT_ask_frame_data(drf, &data.data);
    KX_GDT_drf* out = drf_from_host(data.data);
    try {
        data.release();
    } catch (...) {
        // The record is complete at this point but has not reached the caller, so it must be
        // released here before the error goes on.
        kx::release([&] { release_record(KX_GDT_DRF_RECORD, out); }, true);
        throw;
    }
    return out;
}

void set_drf(tag drf, const KX_GDT_drf& record) {
    under_creation_mark(kFrameMark, "Datum Reference Frame not created!", [&] {
        FrameData data;
        drf_to_host(record, &data.data);
        // This changes an existing frame, and the mark serves to take back a change that failed
        // halfway.
        TOL_FEAT_set_frame_data(drf, &data.data);
        data.release();
    });
}

tag find_or_create_drf(bool converted, int count, const KX_GDT_datum_reference* const references[3]) {
    if (count <= 0) return NULL_TAG;
    if (count > 3) count = 3;
    // A frame without texts of the references, each with option 0.
    KX_GDT_drf_reference copies[3] = {};
    KX_GDT_drf_reference* slots[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i) {
        const KX_GDT_datum_reference* r = references[i];
        // The first missing reference ends the list. With a primary, a null secondary and a
        // tertiary, the frame is looked up with the primary alone.
        if (!r) break;
        // The modifier list is borrowed from the caller's reference, so the copies must not be
        // released.
        copies[i] = {r->datum, r->material_modifiers, r->num_material_modifiers, 0};
        slots[i] = &copies[i];
    }
    if (!slots[0]) return NULL_TAG;
    const KX_GDT_drf drf{nullptr, nullptr, slots[0], slots[1], slots[2]};
    tag match = NULL_TAG;
    {
        FrameData data;
        drf_to_host(drf, &data.data);
        // The search comes first so that an equal frame is used again instead of being duplicated.
        // Its host data is released before any creation, which converts `drf` afresh.
        match = TOL_FEAT_ask_matching_frame(&data.data, 1, 0);
        data.release();
    }
    if (match != NULL_TAG) return match;
    // The copies all carry option 0, so full_validation answers false and create_drf takes the
    // quick validation and creation.
    return converted ? create_drf_converted(drf) : create_drf(drf);
}

tag resolve_datum(tag object) {
    // A datum stands for itself and a datum feature for its datum. Anything else, a dead or null
    // tag included, answers NULL_TAG, which callers have to expect.
    if (is_datum(object)) return object;
    if (is_feature(object) && TOL_FEAT_is_datum_feature(object)) return TOL_FEAT_ask_datum_of_feature(object);
    return NULL_TAG;
}

bool is_feature_or_datum(tag object) {
    if (!live(object)) return false;
    if (TOL_FEAT_is_tolerance_feature(object)) return true;
    if (!is_datum(object)) return false;
    Scratch<TOL_FEAT_datum_data_t, TOL_FEAT_free_datum_data> data;
    TOL_FEAT_ask_datum_data(object, &data.data);
    // The kind is copied out before the data is released. A datum of a kind other than the two
    // tested below answers false.
    const int kind = data.data.kind;
    data.release();
    return kind == TOL_DATUM_IDENTIFIER || kind == TOL_DATUM_MULTIPLE;
}

int class_refusal(Needs needs, tag object) {
    switch (needs) {
        case Needs::nothing: return 0;
        case Needs::feature: return TOL_FEAT_is_tolerance_feature(object) ? 0 : TOL_ERR_NOT_TOLERANCE_FEATURE;
        case Needs::fcf: return is_fcf(object) ? 0 : TOL_ERR_NOT_FCF;
        case Needs::instance: return is_instance(object) ? 0 : TOL_ERR_NOT_INSTANCE;
    }
    return 0;
}

std::vector<unsigned int> feature_faces(tag feature) {
    int n = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_faces(feature, &n, &raw);
    kx::host_ptr<unsigned int> scratch(raw);
    // The faces are copied into a vector so that the host's block can be freed here. The holder
    // covers the case where the vector's allocation throws.
    std::vector<unsigned int> faces =
        raw && n > 0 ? std::vector<unsigned int>(raw, raw + n) : std::vector<unsigned int>{};
    if (unsigned int* block = scratch.release()) SM_free(block);
    return faces;
}

void narrow_pattern_in_place(KX_GDT_feature_parms* parms) {
    int pattern = 0;
    // The value travels as the bytes of an int in both directions, so the field must be at least
    // as wide as an int.
    std::memcpy(&pattern, &parms->pattern_type, sizeof pattern);
    pattern = narrow_pattern(pattern);
    std::memcpy(&parms->pattern_type, &pattern, sizeof pattern);
}

// Radial and rectangular patterns are both folded into the arbitrary one, so the distinction is
// lost afterwards. An unknown value is reported and then treated as no pattern.
int narrow_pattern(int pattern) {
    switch (pattern) {
        case KX_GDT_NO_PATTERN: return KX_GDT_NO_PATTERN;
        case KX_GDT_RADIAL_PATTERN:
        case KX_GDT_RECTANGULAR_PATTERN:
        case KX_GDT_ARBITRARY_PATTERN: return KX_GDT_ARBITRARY_PATTERN;
        default:
            check_assert(false, kModule, __LINE__,
                         "pattern == KX_GDT_NO_PATTERN || pattern == KX_GDT_RADIAL_PATTERN || "
                         "pattern == KX_GDT_RECTANGULAR_PATTERN || pattern == KX_GDT_ARBITRARY_PATTERN");
            return KX_GDT_NO_PATTERN;
    }
}

KX_GDT_datum_ident_parms* datum_ident_parms_from_host(const TOL_FEAT_datum_data_t& data) {
    auto* parms = static_cast<KX_GDT_datum_ident_parms*>(gdt_calloc(0, 1, sizeof(KX_GDT_datum_ident_parms)));
    // Frees the new record if copying the label raises. It is disarmed just before the return,
    // when the record passes to the caller.
    struct Unless {
        KX_GDT_datum_ident_parms* p;
        ~Unless() {
            if (p) kx::release([this] { SM_free(p); });
        }
    } unless{parms};
    parms->label = gdt_string_copy(0, data.label);
    parms->item = data.item;
    parms->spare = 0;
    unless.p = nullptr;
    return parms;
}

// The limits of a size, wall-thickness or depth record: a number given
// (no expression) is finite and not negative (the lower limit is the amount
// below the nominal).
static bool usable_limits(const KX_GDT_tolerance_value& upper, const KX_GDT_tolerance_value& lower) {
    // An upper limit of 0.2 with a lower one of -0.1 is refused, as is an infinite or NaN value.
    // Where an expression is given, the number beside it is not looked at.
    for (const KX_GDT_tolerance_value* v : {&upper, &lower})
        if (v->expression == NULL_TAG && !(std::isfinite(v->value) && v->value >= 0)) return false;
    return true;
}

// The tolerance type selects a check and, for types 5 and 9, a relation to other geometry; the
// host then judges these against the feature's data. Answers 0 or a refusal code, but a missing
// record of type 5 or 9 is raised.
int validate_tolerance(tag feature, int tolerance_type, const void* record) {
    check_assert(feature != NULL_TAG, kModule, __LINE__, "feat_tag != NULL_TAG");
    int check = 0;
    int relation = TOL_RELATION_NONE;
    switch (tolerance_type) {
        case 5: {
            check_assert(record != nullptr, kModule, __LINE__, "fcf_data != NULL");
            if (!record) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "No feature control frame.");
            const auto& fcf = *static_cast<const KX_GDT_fcf*>(record);
            check = characteristic_to_check(fcf.characteristic);
            // Only the primary reference of the first frame counts here. Without one, the relation
            // stays at none.
            const KX_GDT_datum_reference* primary =
                fcf.num_frames > 0 && fcf.frames ? fcf.frames[0].primary : nullptr;
            if (primary && primary->datum != NULL_TAG)
                relation = TOL_FEAT_ask_feature_relationship(feature, resolve_datum(primary->datum));
            break;
        }
        case 6:
        case 11:
            // A null record is allowed for types 6, 11 and 12: the limits are then not tested, and
            // the host check still runs.
            if (record && !usable_limits(static_cast<const KX_GDT_size_tolerance*>(record)->upper,
                                         static_cast<const KX_GDT_size_tolerance*>(record)->lower))
                return TOL_ERR_INVALID_TOLERANCE;
            check = tolerance_type == 6 ? TOL_CHECK_SIZE : TOL_CHECK_WALL_THICKNESS;
            break;
        // For this type the record is not read at all; only the feature is checked.
        case 13: check = TOL_CHECK_SIZE; break;
        case 12:
            if (record && !usable_limits(static_cast<const KX_GDT_depth_tolerance*>(record)->upper,
                                         static_cast<const KX_GDT_depth_tolerance*>(record)->lower))
                return TOL_ERR_INVALID_TOLERANCE;
            check = TOL_CHECK_DEPTH;
            break;
        case 9: {
            check_assert(record != nullptr, kModule, __LINE__, "ddim_data != NULL");
            if (!record) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "No directed dimension.");
            const auto& ddim = *static_cast<const KX_GDT_directed_dimension*>(record);
            check = ddim.direction_kind == 0 ? TOL_CHECK_DIRECTED_ALONG : TOL_CHECK_DIRECTED_ACROSS;
            // A dimension without a face set is passed on as 0 faces and a null array.
            const int n = ddim.faces ? ddim.faces->num_faces : 0;
            const tag* faces = ddim.faces ? ddim.faces->faces : nullptr;
            relation = TOL_FEAT_ask_relationship_to_faces(feature, n, faces,
                                                          ddim.geometric_definition.definition_kind);
            break;
        }
        default:
            ERROR_internal(kModule, __LINE__, "%s", "Bad tolerance type for KX_GDT tolerance validation");
    }
    Scratch<TOL_FEAT_tolerance_data_t, TOL_FEAT_free_tolerance_data> data;
    TOL_FEAT_ask_tolerance_data(feature, &data.data);
    const int feature_type = TOL_FEAT_ask_feature_type(feature);
    const int pattern_type = TOL_FEAT_ask_pattern_type(feature);
    // The rules are those of the feature's own part.
    const tag part = PART_ask_part_of_object(feature);
    const bool valid = TOL_FEAT_is_valid_tolerance(part, &data.data, check, feature_type, pattern_type,
                                                   data.data.num_faces, relation) != 0;
    data.release();
    return valid ? 0 : TOL_ERR_INVALID_TOLERANCE;
}

int ask_tol_feat_tag(tag object, tag* feature) {
    // Cleared before any work, so an error answer leaves the caller with NULL_TAG and not an old
    // value.
    if (feature) *feature = NULL_TAG;
    return kx::frame(kx::no_check, [&] {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(object, &type, &subtype);
        tag found = NULL_TAG;
        switch (type) {
            case HOST_TYPE_TOL_INSTANCE:
                // The entity type alone is not enough: an object of this type must also belong to
                // the instance class.
                if (!is_instance(object)) return static_cast<int>(TOL_ERR_NOT_INSTANCE);
                found = TOL_FEAT_ask_feature_of_instance(object);
                break;
            case HOST_TYPE_TOL_FEATURE: found = object; break;
            case HOST_TYPE_TOL_OBJECT: {
                int n = 0;
                unsigned int* features = nullptr;
                TOL_FEAT_ask_referencing_features(object, &n, &features);
                // The first feature is answered even when there are several, and none gives
                // NULL_TAG. The array is freed before the assertion on the count, so a failing
                // assertion cannot leak it.
                found = n > 0 ? features[0] : NULL_TAG;
                if (features) SM_free(features);
                check_assert(n == 1, kModule, __LINE__, "num_features == 1");
                break;
            }
            // Other types are no error: the status is 0 and the feature NULL_TAG, so callers must
            // test the tag as well.
            default: break;
        }
        if (feature) *feature = found;
        return 0;
    });
}

int check_tolerance_index_object(bool pulled, tag object) {
    if (live(object) && TOL_FEAT_is_tolerance_feature(object)) {
        // For a feature one of the three tolerances is enough, and `pulled` plays no part.
        const bool indexed = TOL_FEAT_has_size_tolerance(object) || TOL_FEAT_has_depth_tolerance(object) ||
                             TOL_FEAT_has_directed_dimension(object);
        return indexed ? 0 : TOL_ERR_NO_INDEXED_TOLERANCE;
    }
    if (!is_fcf(object) && !is_smsp_att_object(object)) return TOL_ERR_NOT_INDEX_OBJECT;
    // Being pulled is a property of the owning feature, so that feature is looked up only when the
    // caller asks for it.
    if (!pulled) return 0;
    tag feature = NULL_TAG;
    if (const int st = ask_tol_feat_tag(object, &feature); st != 0) return st;
    return feature != NULL_TAG && TOL_FEAT_is_pulled(feature) ? 0 : TOL_ERR_NOT_PULLED;
}

int check_part_release(tag object) {
    return kx::frame(kx::no_check, [&] { return TOL_FEAT_has_v18_qrm_proj_release(object) ? PART_ERR_BAD_VERSION : 0; });
}

bool is_instance(tag object) { return of_class(object, TOL_FEAT_ask_instance_class()); }

bool is_ident_instance(tag object) { return of_class(object, TOL_FEAT_ask_ident_instance_class()); }

bool is_target_instance(tag object) { return of_class(object, TOL_FEAT_ask_target_instance_class()); }

bool is_single_ident_instance(tag object) {
    // The kind is asked only after the class test has passed, so it is not asked of other objects.
    return is_ident_instance(object) && TOL_FEAT_ask_instance_kind(object) == TOL_FEAT_INSTANCE_SINGLE_IDENT;
}

bool is_plain_instance(tag object) {
    if (!live(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    // Decided by entity type and subtype, where is_instance goes by class.
    return type == HOST_TYPE_TOL_INSTANCE && subtype == 0;
}

bool is_fcf(tag object) { return live(object) && FCF_is_fcf(object) != 0; }

// The iterator owns the frame array from here on, so each start needs a finish_frames.
// `changed_data` is only borrowed and must outlive the walk.
void start_frames(tag feature, tag changed, const FCF_data_t* changed_data, FrameIterator* it) {
    *it = FrameIterator{changed, 0, nullptr, 0, changed_data};
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_fcfs(feature, &it->count, &frames);
    it->frames = frames;
}

bool next_frame_of_feature(FrameIterator* it, tag* frame, FCF_data_t* data, bool* own_data) {
    if (!it->frames || it->next >= it->count) return false;
    const tag next = it->frames[it->next];
    // The changed frame is answered with the caller's new data instead of what the model holds.
    // That is a plain copy sharing its inner blocks, so `own_data` is false and the caller must
    // not free it. Data read from the host comes with true and is the caller's to free.
    if (next == it->changed && it->changed_data) {
        *data = *it->changed_data;
        *own_data = false;
    } else {
        *data = FCF_data_t{};
        FCF_ask_data(next, data);
        *own_data = true;
    }
    *frame = next;
    // The position moves only after the read, so an error from the host leaves the iterator on the
    // same frame.
    ++it->next;
    return true;
}

void finish_frames(FrameIterator* it) {
    // The reset that follows clears the array pointer, so a second finish frees nothing and a
    // later next_frame_of_feature answers false.
    if (it->frames) SM_free(it->frames);
    *it = FrameIterator{};
}

}  // namespace kx::gdt
