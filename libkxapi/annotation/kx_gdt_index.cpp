// Face and tolerance indices, callout strings, the part's callout rules and
// the process-wide tolerancing settings (host/apps/tolerancing/
// tolerance_indices.h holds the numbers, strings and settings).
//
// The frame differs from the other tolerancing functions: the index
// display and the two index strings need no open session; the face
// queries and the tolerance index make sure of the tolerancing of the
// object's own part, the callout rules of the part given, the edge
// selection of none; none of them makes the tolerance-feature class test.
// A tag that is no face is refused (1105004) before any other host call.
#include <cstddef>
#include <utility>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// The face is the first argument of the functions that return this code, so a refused face reads
// as a bad first parameter.
constexpr int kNotFace = KX_ERR_BAD_PARAM_1;  // 1105004
// The tolerance type whose callouts come from feature control frames; it is also the type written
// into each of those entries.
constexpr int kFcfType = 5;
constexpr const char* kModule = "kx_gdt_index";

// The liveness test has to come first: the short circuit keeps a dead tag from reaching
// ES_solid_is_a_face.
bool is_face(tag object) { return live(object) && ES_solid_is_a_face(object) != 0; }

// A host string given back on every way out, copied into caller memory.
char* caller_string(char* host) {
    // Ownership is taken before the copy, so a copy that raises still gives the host string back.
    // A null host string is replaced before the copy.
    kx::host_ptr<char> held(host);
    char* copy = gdt_string_copy(0, held.get() ? held.get() : "");
    kx::host_ptr<char> out(copy);
    // Freed by hand while out still holds the copy: if SM_free raises, the copy is dropped too and
    // the caller gets nothing. Releasing held first keeps its destructor from freeing the block
    // again.
    if (char* h = held.release()) SM_free(h);
    return out.release();
}

// The frame of these functions: the initialisation check unless
// `session` is false, the host error frame, the tolerancing of `part` (the
// object's own part, or the work part with NULL_TAG; not at all with
// `ensure` false).
struct IndexFrame {
    bool session = true;
    // With false, object is ignored and the work must call TOL_FEAT_ensure_initialized itself
    // where it needs it.
    bool ensure = true;
    tag object = NULL_TAG;  // its part's tolerancing is made sure of
};

// Runs work inside the frame after the tolerancing set-up, so a host error in either ends in the
// same frame. The part of spec.object is looked up before work starts, so a caller that passes an
// object must have checked it already; tests inside work come too late for that.
template <class Work>
int index_frame(const IndexFrame& spec, Work&& work) {
    const kx::Opts opts = spec.session ? kx::standard : kx::no_check;
    return kx::frame(opts, [&] {
        if (spec.ensure)
            TOL_FEAT_ensure_initialized(spec.object != NULL_TAG ? PART_ask_part_of_object(spec.object)
                                                                : CONTEXT_ask_work_part());
        return std::forward<Work>(work)();
    });
}

// ---- callout strings ----

// The entries made so far, released (strings and array) unless handed out.
class Entries {
public:
    // Sole owner of a growing array of callout records. Copying is deleted because two owners
    // would release the same strings.
    Entries() = default;
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
        if (array_) kx::release([this] { drop(); });
    }
    // Takes over host from the call on, whatever happens. It is held before grow, since growing
    // may raise. The count goes up after the string copy has succeeded, so drop never releases a
    // half-filled record.
    void add(tag object, int type, char* host) {
        kx::host_ptr<char> held(host);
        grow();
        KX_GDT_callout_string& e = array_[count_];
        e.object = object;
        e.tolerance_type = type;
        e.string = gdt_string_copy(0, held.get() ? held.get() : "");
        ++count_;
        // The record is already counted here, so a failing free leaves its string to be released
        // by drop.
        if (char* h = held.release()) SM_free(h);
    }
    void hand_out(int* count, KX_GDT_callout_string** out) {
        *count = count_;
        *out = array_;
        // Forgetting the array passes ownership to the caller and makes the destructor do nothing.
        // With no entries added, the caller gets a count of 0 and a null array.
        array_ = nullptr;
        count_ = capacity_ = 0;
    }

private:
    void grow() {
        if (count_ < capacity_) return;
        // Capacity goes 0, 2, 4, 8: the third add finds count_ 2 equal to capacity_ 2 and grows to
        // 4. The new capacity is stored after the reallocation returns, so a raise there leaves
        // the old value.
        const int more = capacity_ == 0 ? 2 : capacity_ * 2;
        array_ = static_cast<KX_GDT_callout_string*>(gdt_realloc(0, array_, static_cast<std::size_t>(capacity_),
                                                                 static_cast<std::size_t>(more),
                                                                 sizeof(KX_GDT_callout_string)));
        capacity_ = more;
    }
    void drop() {
        // The members are cleared before anything is released, so an error part way cannot lead to
        // a second release of the same records. Only the first n records are released, as slots
        // beyond the count hold no finished entry.
        KX_GDT_callout_string* a = array_;
        const int n = count_;
        array_ = nullptr;
        count_ = capacity_ = 0;
        for (int i = 0; i < n; ++i) release_record(KX_GDT_CALLOUT_STRING_RECORD, &a[i]);
        SM_free(a);
    }
    KX_GDT_callout_string* array_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// Adds one entry per string of the frame, with the frame itself as the entry's object, also when
// the caller asked about a feature.
void add_fcf_strings(Entries& entries, tag fcf) {
    Filled<FCF_callout_data_t, FCF_free_callout_data> data;
    FCF_ask_callout_data(fcf, data.out());
    for (int i = 0; i < data->num_strings; ++i) {
        char* s = data->strings[i];
        // Entries::add owns the string once called, so its slot is cleared first; otherwise
        // FCF_free_callout_data could reach the same block again.
        data->strings[i] = nullptr;
        entries.add(fcf, kFcfType, s);
    }
    data.release();
}

// Gives a held block back now: a failure raises here, before the outputs.
template <class T, void (*Free)(T*)>
void give_back(kx::held<T, Free>& held) {
    // The holder is emptied before the free, so a raise does not make its destructor free the
    // block a second time. An empty holder is left alone.
    if (T* block = held.release()) Free(block);
}

// The host's dimension check of a caller tolerance type of a dimension.
int dimension_check(int type) {
    // Types 6 and 13 share the size check, and type 9 gives the directed one. The caller reads 0
    // as "not a dimension" and asks for a datum callout, so a new case must map to a nonzero
    // check.
    switch (type) {
        case 6:
        case 13: return TOL_CHECK_SIZE;
        case 9: return TOL_CHECK_DIRECTED_ALONG;
        case 11: return TOL_CHECK_WALL_THICKNESS;
        case 12: return TOL_CHECK_DEPTH;
        default: return 0;
    }
}

// A control frame yields its own strings; a tolerance feature yields those of each of its
// tolerance types, in the order of the type list. Entries gathers them and is handed out as the
// last step, so an error on the way leaves the count 0 and the array null.
int ask_callout_strings(tag object, int* count, KX_GDT_callout_string** out) {
    if (!count) return kx::param(2);
    if (!out) return kx::param(3);
    *count = 0;
    *out = nullptr;
    Entries entries;
    if (is_fcf(object)) {
        add_fcf_strings(entries, object);
    } else {
        if (!live(object) || !TOL_FEAT_is_tolerance_feature(object)) return static_cast<int>(TOL_ERR_NOT_INDEX_OBJECT);
        int n = 0;
        KX_GDT_tolerance_type* raw = nullptr;
        // A failed status is raised as a host error instead of returned, which ends the work at
        // once.
        if (const int st = ask_tolerance_types(object, &n, &raw); st != 0) ERROR_raise(kModule, __LINE__, st, "%s", "");
        kx::host_ptr<KX_GDT_tolerance_type> types(raw);
        for (int i = 0; i < n; ++i) {
            const int type = types.get()[i];
            // One type can give several entries. For types {5, 6} on a feature with two frames of
            // one string each, the result is three entries: two with the frames as object, then
            // one size callout with the feature as object.
            if (type == kFcfType) {
                int m = 0;
                unsigned int* frames = nullptr;
                TOL_FEAT_ask_fcfs(object, &m, &frames);
                kx::host_ptr<unsigned int> held(frames);
                for (int k = 0; k < m; ++k) add_fcf_strings(entries, frames[k]);
                give_back(held);
            } else if (const int check = dimension_check(type)) {
                entries.add(object, type, TOL_FEAT_ask_dimension_callout(object, check));
            } else {
                entries.add(object, type, TOL_FEAT_ask_datum_callout(object));
            }
        }
        give_back(types);
    }
    // The type list is given back before this, so no host call that could fail follows the
    // hand-over.
    entries.hand_out(count, out);
    return 0;
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;

extern "C" {

KXAPI int KX_GDT_ask_features_of_face(tag face, int* num_features, tag** features) {
    return kx::frame([&] {
        // Tested in an outer frame because index_frame looks up the face's part before its work
        // runs. A bad face is therefore reported ahead of a null output pointer.
        if (!gdt::is_face(face)) return gdt::kNotFace;
        return gdt::index_frame({.object = face}, [&] {
            if (!num_features) return kx::param(2);
            if (!features) return kx::param(3);
            int n = 0;
            unsigned int* found = nullptr;
            const unsigned int faces[] = {face};
            TOL_FEAT_ask_features_of_faces(0, TOL_FEAT_standard_filter_feat_faces, 1, faces, &n, &found);
            *features = gdt::caller_tags(n, found);
            *num_features = *features ? n : 0;
            return 0;
        });
    });
}

// Here the output pointer is checked first, since a refused face still writes -1 to it.
KXAPI int KX_GDT_ask_face_index(tag face, int* index) {
    return kx::frame([&] {
        if (!index) return kx::param(2);
        if (!gdt::is_face(face)) {
            *index = -1;
            return gdt::kNotFace;
        }
        return gdt::index_frame({.object = face}, [&] {
            *index = SMRT_MODEL_ask_geometry_index(face);
            // A negative index from the host is reported as the same refusal, and that value stays
            // in the output.
            return *index < 0 ? gdt::kNotFace : 0;
        });
    });
}

KXAPI int KX_GDT_ask_face_from_index(int index, tag* face) {
    return gdt::index_frame({}, [&] {
        if (!face) return kx::param(2);
        *face = TOL_FEAT_ask_face_from_index(0, index, 1);
        return 0;
    });
}

KXAPI int KX_GDT_ask_face_index_string(tag face, char** index_string) {
    return gdt::index_frame({.session = false, .ensure = false}, [&] {
        if (!index_string) return kx::param(2);
        *index_string = nullptr;
        if (!gdt::is_face(face)) return gdt::kNotFace;
        // Done here and not by the frame, because the part may be asked for only after the face
        // test has passed.
        TOL_FEAT_ensure_initialized(PART_ask_part_of_object(face));
        *index_string = gdt::caller_string(TOL_FEAT_ask_all_face_indices(face));
        return 0;
    });
}

KXAPI int KX_GDT_ask_tolerance_index(tag object, int* index) {
    return kx::frame([&] {
        // The object is checked before index_frame uses it to find the part.
        if (const int refused = gdt::check_tolerance_index_object(false, object)) return refused;
        return gdt::index_frame({.object = object}, [&] {
            if (!index) return kx::param(2);
            TOL_FEAT_ask_tol_index(object, index);
            return 0;
        });
    });
}

// A control frame at the index gives both outputs, the frame and its owning feature; a feature
// gives itself and leaves fcf null.
KXAPI int KX_GDT_ask_tolerance_from_index(int index, tag* feature, tag* fcf) {
    return gdt::index_frame({}, [&] {
        if (!feature) return kx::param(2);
        if (!fcf) return kx::param(3);
        *feature = NULL_TAG;
        *fcf = NULL_TAG;
        const tag object = TOL_FEAT_ask_tol_from_index(0, index);
        if (object == NULL_TAG) return static_cast<int>(TOL_ERR_NO_TOLERANCE_AT_INDEX);
        if (gdt::is_fcf(object)) {
            tag owner = NULL_TAG;
            // The owner is asked for before either output is set, so a failure leaves both null.
            if (const int st = gdt::ask_tol_feat_tag(object, &owner)) return st;
            *fcf = object;
            *feature = owner;
            return 0;
        }
        if (TOL_FEAT_is_tolerance_feature(object)) {
            *feature = object;
            return 0;
        }
        return static_cast<int>(TOL_ERR_NOT_INDEX_OBJECT);
    });
}

KXAPI int KX_GDT_ask_tolerance_index_string(tag object, char** index_string) {
    return gdt::index_frame({.session = false, .ensure = false}, [&] {
        if (!index_string) return kx::param(2);
        *index_string = nullptr;
        // The output is already null here, so a refused object leaves no stale pointer with the
        // caller.
        if (const int refused = gdt::check_tolerance_index_object(false, object)) return refused;
        *index_string = gdt::caller_string(TOL_FEAT_ask_tol_index_string(object));
        return 0;
    });
}

KXAPI int KX_GDT_ask_index_display(int* display) {
    return gdt::index_frame({.session = false, .ensure = false}, [&] {
        if (!display) return kx::param(1);
        *display = TOL_FEAT_ask_index_display();
        return 0;
    });
}

KXAPI int KX_GDT_set_index_display(int display) {
    return gdt::index_frame({.session = false, .ensure = false}, [&] {
        TOL_FEAT_set_index_display(display);
        return 0;
    });
}

KXAPI int KX_GDT_ask_instance_display_information(logical* show) {
    return gdt::index_frame({}, [&] {
        if (!show) return kx::param(1);
        *show = TOL_FEAT_ask_show_feat_info(NULL_TAG) != 0;
        return 0;
    });
}

KXAPI int KX_GDT_set_instance_display_information(logical show) {
    return gdt::index_frame({}, [&] {
        TOL_FEAT_set_show_feat_info(show);
        return 0;
    });
}

KXAPI int KX_GDT_ask_non_feature_edge_selection(int* selection) {
    return gdt::index_frame({.ensure = false}, [&] {
        if (!selection) return kx::param(1);
        *selection = TOL_FEAT_ask_select_feat_edges();
        return 0;
    });
}

KXAPI int KX_GDT_set_non_feature_edge_selection(int selection) {
    return gdt::index_frame({.ensure = false}, [&] {
        TOL_FEAT_set_select_feat_edges(selection);
        return 0;
    });
}

KXAPI int KX_GDT_reset_callout_rules(tag part) {
    // The frame's own set-up would take the work part; the work below names the given part
    // instead.
    return gdt::index_frame({.ensure = false}, [&] {
        const unsigned int model = TOL_FEAT_ask_tolerance_model(part);
        TOL_FEAT_ensure_initialized(part);
        TOL_FEAT_reset_callout_rules(model, nullptr);
        return 0;
    });
}

KXAPI int KX_GDT_ask_callout_strings(tag object, int* num_strings, KX_GDT_callout_string** strings) {
    return gdt::index_frame({}, [&] {
        const int st = gdt::ask_callout_strings(object, num_strings, strings);
        return st == TOL_ERR_NOT_TOLERANCE_FEATURE ? static_cast<int>(TOL_ERR_NOT_INDEX_OBJECT) : st;
    });
}

}  // extern "C"
