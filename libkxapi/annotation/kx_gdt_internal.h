// Tolerancing internals: the caller's enumerations to and from the host's
// tolerance-feature numbering, the small code conversions of leaders,
// appended text, fits and datum keywords, the pool-flagged allocation
// routines and the release of a tolerancing record by its kind.
//
// A conversion to the host raises the enumeration's own code with its text
// (host/apps/tolerancing/tolerancing_codes.h) for a caller value outside its
// table; a conversion back never raises, and hands a value outside its table
// back unchanged (the identity tables and the keywords report such a value
// as an assertion when the host's checking is on).
#ifndef KX_GDT_INTERNAL_H
#define KX_GDT_INTERNAL_H

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {

enum class Enumeration {
    feature_type,
    pattern_type,
    standard,
    size_value_type,
    precedence,
    characteristic,
    material_modifier,
    zone_shape,     // the host zone's shape code
    zone_modifier,  // the host zone's modifier code, from the zone shape
    tol_format,
    tolerance_type,
};

// A caller tolerance type that has no host type.
constexpr int kNoHostToleranceType = -1;

// Caller value to host value; an enumeration not listed above raises
// 1830016.
int to_host(Enumeration which, int value);
// Host value to caller value; never raises.
int from_host(Enumeration which, int value);
// A characteristic to the host's numbering of tolerance checks.
int characteristic_to_check(int characteristic);

// Keyword identifiers; 16 and values outside 0 to 20 pass unchanged.
int keyword_to_host(int keyword);
int keyword_from_host(int keyword);

// Leader type and the host's terminator code (1, 2, 3 pass, else 0).
int leader_type_to_terminator(int type);
int leader_type_from_terminator(int code);
// The drafting arrowhead code of a leader type.
int leader_type_to_arrowhead(int type);
// Leader attachment code, either direction (1, 3, 4 pass, else 2).
int attachment_code(int code);
// Limits-and-fits fit code, either direction (0 to 3 pass, else 0).
int fit_code(int code);
// Appended-text location 0 to 3 to the host's 1 to 4; false otherwise.
bool appended_text_location_to_host(int location, int* host_location);
// Datum keywords: false (and *out unwritten) for a keyword without a match.
bool datum_keyword_to_host(int keyword, int* host_keyword);
bool datum_keyword_from_host(int host_keyword, int* keyword);

// Allocation with the pool flag first: 0 the persistent pool, anything else
// the transient pool. gdt_calloc zeroes its block; gdt_realloc keeps the
// first min(old_count, count) elements and zeroes the rest (a null block
// allocates); gdt_string_copy answers null for a null text; gdt_copy_array
// copies count elements byte for byte.
void* gdt_calloc(int flag, std::size_t count, std::size_t size);
void* gdt_realloc(int flag, void* block, std::size_t old_count, std::size_t count, std::size_t size);
char* gdt_string_copy(int flag, const char* text);
void* gdt_copy_array(int flag, const void* source, std::size_t count, std::size_t size);

// Releases the blocks a record of the kind points to (and, for kinds 24
// and 25, the record block). Answers false, releasing nothing, for kinds
// 13 and 26 and any kind outside 0 to 26; a null record releases nothing
// (kind 21 reports it as an assertion when the host's checking is on).
bool release_record(int kind, void* record);

// Host data that a host routine fills, given back with its release on every
// way out: by release() where the work goes well, so that a failing release
// fails the work there and then, and on the way out of an error otherwise.
template <class T, void (*Free)(T*)>
class Filled {
public:
    Filled() = default;
    Filled(const Filled&) = delete;
    Filled& operator=(const Filled&) = delete;
    ~Filled() {
        if (!released_) kx::release([this] { Free(&data_); });
    }
    T* out() { return &data_; }
    T& operator*() { return data_; }
    T* operator->() { return &data_; }
    void release() {
        released_ = true;
        Free(&data_);
    }

private:
    T data_{};
    bool released_ = false;
};

// Runs the clean-up (by kx::release) when the scope is left by a raise, not
// otherwise.
template <class F>
class OnFailure {
public:
    explicit OnFailure(F f) : f_(std::move(f)) {}
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;
    ~OnFailure() {
        if (std::uncaught_exceptions() > count_) kx::release(f_, true);
    }

private:
    F f_;
    int count_ = std::uncaught_exceptions();
};

// ---- the frame of the tolerancing functions ----

// The class an object argument must have.
enum class Needs { nothing, feature, fcf, instance };

struct FrameSpec {
    bool scratch = false;    // a scratch-memory mark around the work
    bool work_part = true;   // make sure the work part's tolerancing data is set up
    Needs needs = Needs::nothing;
    tag object = NULL_TAG;   // the object argument of the class test
    int refusal = 0;         // non-zero: answered after the initialisation check, before any host call
};

// The frames of a function on a tolerance feature, on a feature control
// frame.
inline FrameSpec feature_frame(tag feature) { return {.needs = Needs::feature, .object = feature}; }
inline FrameSpec fcf_frame(tag fcf) { return {.needs = Needs::fcf, .object = fcf}; }

// 0, or the code of the refused class test: 1830002 not a tolerance
// feature, 1830005 not a feature control frame, 1830004 not an instance.
int class_refusal(Needs needs, tag object);

// Runs `work` (answering a status) in the frame of the tolerancing
// functions: the initialisation check (1105000), the refusal the caller
// gives in FrameSpec::refusal, then the scratch mark (released on every
// exit), the host error frame (a host error becomes the status), the work
// part's tolerancing data and the class test (a refusal is the status and
// the work does not run, so no output is written).
template <class Work>
int tolerancing_frame(const FrameSpec& spec, Work&& work) {
    return kx::frame(kx::standard, [&] { return spec.refusal; }, [&] {
        std::optional<kx::MemoryMark> mark;
        if (spec.scratch) mark.emplace();
        if (spec.work_part) TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
        if (const int refused = class_refusal(spec.needs, spec.object)) return refused;
        return std::forward<Work>(work)();
    });
}

// ---- creation, resolution and checks (kx_gdt_create.cpp) ----
// These raise through the host error service unless they answer a status.

// The tolerance feature of the parameters with its first feature control
// frame, under the undo mark "Tolerance Feature Creation" (rolled back on
// any error). The records are read as given (narrow a copy first).
void create_tolerance_feature(const KX_GDT_feature_parms& parms, const KX_GDT_fcf& fcf, tag* feature, tag* fcf_tag);
// A tolerance feature of the parameters without a frame, in the work part,
// given its tolerance by `then` (a status), both under the undo mark
// "Tolerance Feature Creation": when either fails (an error, or a non-zero
// status of `then`, raised with its code) the model goes back to the mark
// and no feature stays.
tag create_bare_feature(const KX_GDT_feature_parms& parms, const std::function<int(tag)>& then);
// Datum reference frames under the mark "Datum Reference Frame Creation".
tag create_drf(const KX_GDT_drf& drf);
tag create_drf_converted(const KX_GDT_drf& drf);
tag set_composite_drf(tag drf, int precedence);
KX_GDT_drf* ask_drf(tag drf);
void set_drf(tag drf, const KX_GDT_drf& record);
// A frame of the first `count` references (0 to 3): an existing matching
// one, else a new one (create_drf_converted with `converted` set, else
// through the validating creator); NULL_TAG for no reference.
tag find_or_create_drf(bool converted, int count, const KX_GDT_datum_reference* const references[3]);

// A datum tag stands for itself, a datum feature for its datum; anything
// else (NULL_TAG included) is NULL_TAG.
tag resolve_datum(tag object);
// A tolerance feature, or a datum of host kind 3 or 4.
bool is_feature_or_datum(tag object);
// Pattern narrowing: 0 stays 0, 1 to 3 become 3, anything else 0.
int narrow_pattern(int pattern);
// The same, written back into the caller's record (its field read as the
// int it holds, whatever the value).
void narrow_pattern_in_place(KX_GDT_feature_parms* parms);
// The feature's live faces (a copy).
std::vector<unsigned int> feature_faces(tag feature);
// A new record (persistent pool; release with KX_GDT_free kind 1 and
// KX_free) of the host's datum data: a copy of its label, its item, 0.
KX_GDT_datum_ident_parms* datum_ident_parms_from_host(const TOL_FEAT_datum_data_t& data);
// A new record (persistent pool; release with KX_GDT_free kind 2 and
// KX_free) of the host's datum data: its member count, a copy of its
// members (datum tags) and its third item (kx_gdt_datum.cpp).
KX_GDT_datum_multiple_parms* datum_multiple_parms_from_host(const TOL_FEAT_datum_data_t& data);

// 0, or 1830050 when the host refuses the tolerance (of a caller tolerance
// type: 5 a KX_GDT_fcf, 6 and 13 a KX_GDT_size_tolerance, 9 a
// KX_GDT_directed_dimension, 11 and 12 their records) for the feature, or
// when a size (6), wall-thickness (11) or depth (12) record given has a
// limit given as a number that is not finite or is negative.
int validate_tolerance(tag feature, int tolerance_type, const void* record);
// The tolerance types a feature carries, in order (an array in caller
// memory, null for none), as KX_GDT_ask_tolerance_types answers them
// (kx_gdt_fcf.cpp); 0, or a parameter code for a null output.
int ask_tolerance_types(tag feature, int* count, KX_GDT_tolerance_type** out);
// 0, 1830034, 1830035, 1830051 or the failure of ask_tol_feat_tag.
int check_tolerance_index_object(bool pulled, tag object);
// The tolerance feature an object is, shows or belongs to (NULL_TAG and 0
// for any other object); a status.
int ask_tol_feat_tag(tag object, tag* feature);
// 0, 641003, or the code of a host error (caught here).
int check_part_release(tag object);

// Class tests.
bool live(tag object);  // a tag of a live object
bool is_instance(tag object);
bool is_ident_instance(tag object);
bool is_target_instance(tag object);
bool is_single_ident_instance(tag object);
bool is_plain_instance(tag object);
bool is_fcf(tag object);

// The frames of a feature one after the other while one of them changes:
// the changed frame answers its new data, the others their own.
struct FrameIterator {
    tag changed = NULL_TAG;
    int count = 0;
    tag* frames = nullptr;  // transient block
    int next = 0;
    const FCF_data_t* changed_data = nullptr;
};
void start_frames(tag feature, tag changed, const FCF_data_t* changed_data, FrameIterator* it);
// False after the last frame; otherwise the next frame and its data (fill
// released with FCF_free_data unless it is the changed frame's).
bool next_frame_of_feature(FrameIterator* it, tag* frame, FCF_data_t* data, bool* own_data);
void finish_frames(FrameIterator* it);

// The composite frame a frame's composite row takes for a new host count
// (precedence): the row's composite edited in place while no other frame's
// composite row names it; a composite that other frames share stays theirs,
// and the row takes its base's composite of the count (found again or new).
tag recount_composite(tag fcf, tag composite, int count);

// A host block of tags (transient; null for none) copied into caller memory
// (persistent pool; null for none); the host block is given back first.
tag* caller_tags(int count, unsigned int* host);

// Gives back a feature's output data (TOL_FEAT_ask_output_data): its inner
// blocks, then its block, also when the inner release fails
// (kx_gdt_feature.cpp).
void drop_output_data(TOL_FEAT_output_data_t* data);

// Replaces a feature control frame's data through the one tolerance feature
// that carries it: the feature rebuilds itself from all its frames, the
// changed one with `data`, the others with their own (kx_gdt_replace.cpp).
// The caller's data stays the caller's. Raises through the host error
// service; nothing changes when the feature refuses a frame.
void replace_fcf(tag fcf, const FCF_data_t& data);

}  // namespace kx::gdt

#endif
