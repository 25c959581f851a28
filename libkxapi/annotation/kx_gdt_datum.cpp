// Datum identifiers, multiple datums and datum labels of tolerance
// features: adding, creating and changing them, their parameters and
// labels, and the datum feature of a label.
#include <cstring>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// Goes with __LINE__ into the ERROR_raise and check_assert calls below, so that a raised error
// names its place. Refusals that a caller can expect are returned as status codes instead.
constexpr const char* kModule = "kx_gdt_datum";

// Datum data of the host in a block of its own, given back with its
// release on every way out: by release() where the work goes well, so
// that a failing release fails the work there and then.
class DatumData {
public:
    DatumData() : p_(TOL_FEAT_alloc_datum_data()) {}
    // One owner for each block: a copy would hold the same pointer, and both destructors would
    // give it back.
    DatumData(const DatumData&) = delete;
    DatumData& operator=(const DatumData&) = delete;
    ~DatumData() {
        // p_ is null after release(), so this runs only on early returns and while an exception
        // unwinds. The work goes through kx::release because give_back can throw, and a throw that
        // leaves a destructor ends the program.
        if (p_) kx::release([p = p_] { give_back(p); });
    }
    TOL_FEAT_datum_data_t* get() const { return p_; }
    TOL_FEAT_datum_data_t* operator->() const { return p_; }
    // p_ is cleared before give_back runs. If that throws, the destructor finds null and doesn't
    // free the block a second time. Afterwards get() returns null, so read whatever is needed from
    // the data first.
    void release() { give_back(std::exchange(p_, nullptr)); }

private:
    // Two steps: the host frees what the block holds, then the block itself goes back. The block
    // is freed even when the first step throws, and the error is then passed on.
    static void give_back(TOL_FEAT_datum_data_t* p) {
        try {
            TOL_FEAT_free_datum_data(p);
        } catch (...) {
            SM_free(p);
            throw;
        }
        SM_free(p);
    }
    TOL_FEAT_datum_data_t* p_;
};

// The data of the feature's datum (cleared for a feature without one).
void ask_feature_datum(tag feature, DatumData& data) { TOL_FEAT_ask_feature_datum_data(feature, data.get()); }

// Null and "" both count as no label. Only the first character is looked at, so a label of one
// blank passes.
bool has_label(const char* label) { return label != nullptr && *label != '\0'; }

// The struct keeps the label pointer as given, with no copy, so the text must stay valid until the
// host call that takes the type. NULL_TAG for existing is passed when a datum is added or created,
// a datum's tag when it is changed.
TOL_FEAT_datum_type_t identifier_type(tag existing, const KX_GDT_datum_ident_parms& parms, const char* label) {
    TOL_FEAT_datum_type_t type{};
    type.kind = TOL_DATUM_IDENTIFIER;
    type.existing = existing;
    type.item = parms.item;
    type.label = label;
    return type;
}

// The type points into the vector's own storage. The vector must outlive the type and must not
// grow in between, since a reallocation would leave type.datums dangling. The item goes to
// third_item here, not to item as for an identifier.
TOL_FEAT_datum_type_t multiple_type(tag existing, std::vector<unsigned int>& datums, int item) {
    TOL_FEAT_datum_type_t type{};
    type.kind = TOL_DATUM_MULTIPLE;
    type.existing = existing;
    type.datums = datums.data();
    type.num_datums = static_cast<int>(datums.size());
    type.third_item = item;
    return type;
}

// The datums of the caller's tags (a datum for itself, a datum feature for
// its datum), in a copy: the caller's array is only read.
std::vector<unsigned int> resolve_datums(const KX_GDT_datum_multiple_parms& parms) {
    // One entry for each caller tag, in the caller's order and with duplicates kept: three tags
    // give three datums. With num_datums of 0 or less the result is empty, so callers refuse such
    // counts before they come here.
    std::vector<unsigned int> datums;
    for (int i = 0; i < parms.num_datums; ++i) {
        const tag datum = resolve_datum(parms.datums[i]);
        // One tag that can't be resolved raises for the whole list, so no caller goes on with a
        // shortened one.
        if (datum == NULL_TAG) ERROR_raise(kModule, __LINE__, KX_ERR_BAD_PARAM_2, "%s", "Invalid datum/feature tags found");
        datums.push_back(datum);
    }
    return datums;
}

// A feature's datum operations take one datum at most.
int one_datum_at_most(tag feature) { return TOL_FEAT_ask_num_datums(feature) > 1 ? TOL_ERR_SEVERAL_DATUMS : 0; }

// The converted feature parameters of a new datum feature (pattern
// narrowed in a copy) set on the datum data.
void set_feature_of_datum(const KX_GDT_feature_parms& parms, DatumData& data, bool aggregate) {
    KX_GDT_feature_parms narrowed = parms;
    narrowed.pattern_type = static_cast<KX_GDT_pattern_type>(narrow_pattern(parms.pattern_type));
    TOL_FEAT_data_t converted{};
    // Armed before the conversion starts, so that a conversion that throws halfway still has its
    // partial data freed. The zeroed struct gives the free call defined contents even if nothing
    // was filled in.
    struct Converted {
        TOL_FEAT_data_t* p;
        bool released = false;
        ~Converted() {
            if (!released) kx::release([this] { TOL_FEAT_free_data(p); });
        }
    } hold{&converted};
    feature_to_host(CONTEXT_ask_work_part(), narrowed, &converted);
    TOL_FEAT_set_datum_feature_atts(data.get(), &converted.faces);
    // Set for a new identifier only; the creation of a multiple datum passes false.
    if (aggregate) TOL_FEAT_set_datum_aggregate(data.get(), 1);
    TOL_FEAT_set_feature_types(data.get(), converted.feature_type, converted.pattern_type);
    // Marked first, because TOL_FEAT_free_data may throw: the guard would otherwise free the same
    // data again during unwinding.
    hold.released = true;
    TOL_FEAT_free_data(&converted);
}

// The datum the object is (a datum object) or holds (a tolerance feature
// with one datum at most that is a datum feature): a status.
int datum_of_object(tag object, tag* datum) {
    // Whatever is not a tolerance feature is taken for a datum without a further test. Callers
    // must therefore have passed the object through refuse_unless_feature_or_datum.
    if (!TOL_FEAT_is_tolerance_feature(object)) {
        *datum = object;
        return 0;
    }
    if (const int refused = one_datum_at_most(object)) return refused;
    if (!TOL_FEAT_is_datum_feature(object)) return TOL_ERR_NOT_DATUM_FEATURE;
    *datum = TOL_FEAT_ask_datum_of_feature(object);
    return 0;
}

// The gate for functions that take either kind of object. The code after it asks only whether the
// object is a tolerance feature and treats the rest as datum objects.
int refuse_unless_feature_or_datum(tag object) { return is_feature_or_datum(object) ? 0 : TOL_ERR_NOT_FEATURE_OR_DATUM; }

// The identifier of a feature (NULL parameters: its datum removed) or of a
// datum object (parameters required).
int set_identifier(tag object, const KX_GDT_datum_ident_parms* parms) {
    if (TOL_FEAT_is_tolerance_feature(object)) {
        if (!parms) {
            // Removal comes before the label test, since without parameters there is no label to
            // look at.
            TOL_FEAT_delete_datum(object);
            return 0;
        }
        if (!has_label(parms->label)) return TOL_ERR_NO_DATUM_LABEL;
        DatumData data;
        // The current data is read first for two reasons: its existing tag makes the type name the
        // datum already there, and the data written back starts from what the feature holds.
        ask_feature_datum(object, data);
        const TOL_FEAT_datum_type_t type = identifier_type(data->existing, *parms, parms->label);
        TOL_FEAT_set_datum_type(data.get(), &type);
        TOL_FEAT_set_feature_datum_data(object, data.get());
        data.release();
        return 0;
    }
    // A datum object has nothing to remove: it needs its parameters.
    if (!parms || !has_label(parms->label)) return TOL_ERR_NO_DATUM_LABEL;
    DatumData data;
    // Here the object is itself the existing datum, so nothing is asked beforehand, and the result
    // is stored on the datum rather than through a feature.
    const TOL_FEAT_datum_type_t type = identifier_type(object, *parms, parms->label);
    TOL_FEAT_set_datum_type(data.get(), &type);
    TOL_FEAT_set_datum_data(object, data.get());
    data.release();
    return 0;
}

// The members of a feature's multiple datum (which it must hold, and which
// the members must pass the host's second check for) or of a datum object.
int set_multiple(tag object, const KX_GDT_datum_multiple_parms& parms) {
    // Must stay alive to the end of the function, as the type built below points into it.
    std::vector<unsigned int> datums = resolve_datums(parms);
    DatumData data;
    tag datum = object;
    if (TOL_FEAT_is_tolerance_feature(object)) {
        ask_feature_datum(object, data);
        if (data->kind != TOL_DATUM_MULTIPLE || data->existing == NULL_TAG) return TOL_ERR_NOT_MULTIPLE_DATUM;
        // Run on the resolved datums, not on the caller's tags, and before anything is stored.
        if (!TOL_FEAT_multiple_datum_second_check(object, static_cast<int>(datums.size()), datums.data()))
            return TOL_ERR_BAD_MULTIPLE_DATUM;
        datum = data->existing;
    }
    const TOL_FEAT_datum_type_t type = multiple_type(datum, datums, parms.item);
    TOL_FEAT_set_datum_type(data.get(), &type);
    // Both routes end here with a datum tag: the object itself, or the existing datum read from
    // the feature.
    TOL_FEAT_set_datum_data(datum, data.get());
    data.release();
    return 0;
}

}  // namespace

// Builds a record that the caller owns, with its own copy of the datum array, so it stays valid
// after the host data is released.
KX_GDT_datum_multiple_parms* datum_multiple_parms_from_host(const TOL_FEAT_datum_data_t& data) {
    auto* parms = static_cast<KX_GDT_datum_multiple_parms*>(gdt_calloc(0, 1, sizeof(KX_GDT_datum_multiple_parms)));
    // Frees the record if copying the array throws. The array is the last allocation, so at that
    // point the record has nothing else to free.
    struct Unless {
        KX_GDT_datum_multiple_parms* p;
        ~Unless() {
            if (p) kx::release([this] { SM_free(p); });
        }
    } unless{parms};
    if (data.num_datums > 0 && data.datums)
        parms->datums = static_cast<tag*>(gdt_copy_array(0, data.datums, static_cast<std::size_t>(data.num_datums),
                                                         sizeof(tag)));
    // The count follows the array: with no array it is 0, even if the host data gave a number. A
    // loop up to num_datums thus never reads through a null pointer.
    parms->num_datums = parms->datums ? data.num_datums : 0;
    parms->item = data.third_item;
    // Disarms the guard: from here the record belongs to the caller.
    unless.p = nullptr;
    return parms;
}

}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;
using gdt::Needs;

extern "C" {

KXAPI int KX_GDT_add_datum_identifier(tag feature, const KX_GDT_datum_ident_parms* parms) {
    return gdt::tolerancing_frame(FrameSpec{.needs = Needs::feature, .object = feature}, [&] {
        // Null parameters are no error here: the call succeeds and changes nothing. In
        // KX_GDT_set_datum_identifier they remove a feature's datum instead.
        if (!parms) return 0;
        if (!gdt::has_label(parms->label)) return static_cast<int>(TOL_ERR_NO_DATUM_LABEL);
        return kx::edit_with_tail([&] {
            gdt::DatumData data;
            gdt::ask_feature_datum(feature, data);
            // NULL_TAG although the feature's data was just read: this asks for a new datum, where
            // set_identifier passes data->existing to change the present one.
            const TOL_FEAT_datum_type_t type = gdt::identifier_type(NULL_TAG, *parms, parms->label);
            TOL_FEAT_set_datum_type(data.get(), &type);
            TOL_FEAT_set_feature_datum_data(feature, data.get());
            data.release();
        });
    });
}

KXAPI int KX_GDT_create_datum_identifier(const KX_GDT_feature_parms* feature_parms,
                                         const KX_GDT_datum_ident_parms* parms, tag* datum_feature) {
    // The scratch mark is released inside the edit: a failing release takes
    // the edit back.
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int bad = kx::check({{feature_parms, 1}, {parms, 2}, {datum_feature, 3}})) return bad;
        if (!gdt::has_label(parms->label)) return static_cast<int>(TOL_ERR_NO_DATUM_LABEL);
        tag made = NULL_TAG;
        const int st = kx::edit_with_tail([&] {
            // Declared first and so destroyed last: the label copy made under this mark is still
            // there while the datum is created and its data released.
            kx::MemoryMark scratch;
            gdt::DatumData data;
            gdt::set_feature_of_datum(*feature_parms, data, true);
            // A scratch copy of the label (the mark gives it back).
            const char* label = gdt::gdt_string_copy(1, parms->label);
            const TOL_FEAT_datum_type_t type = gdt::identifier_type(NULL_TAG, *parms, label);
            TOL_FEAT_set_datum_type(data.get(), &type);
            const TOL_FEAT_tag_list_t none{0, nullptr};
            made = TOL_FEAT_create_datum(CONTEXT_ask_work_part(), data.get(), &none);
            data.release();
        });
        // The tag is handed out only after the whole edit has succeeded, so a failed call leaves
        // the caller's variable as it was.
        if (st == 0) *datum_feature = made;
        return st;
    });
}

KXAPI int KX_GDT_create_datum_multiple(const KX_GDT_feature_parms* feature_parms,
                                       const KX_GDT_datum_multiple_parms* parms, tag* datum_feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int bad = kx::check({{feature_parms, 1}, {parms, 2}, {datum_feature, 3}})) return bad;
        // Also guards datums.front() below: with at least one tag, resolve_datums either raises or
        // returns a list that is not empty.
        if (parms->num_datums < 1) return static_cast<int>(TOL_ERR_NO_DATUMS);
        if (!parms->datums) return kx::param(2);
        tag made = NULL_TAG;
        const int st = kx::edit_with_tail([&] {
            gdt::DatumData data;
            gdt::set_feature_of_datum(*feature_parms, data, false);
            std::vector<unsigned int> datums = gdt::resolve_datums(*parms);
            // Only the first datum gets this test; the others need only to have been resolved.
            if (!TOL_FEAT_is_datum_so_ok(datums.front()))
                ERROR_raise(gdt::kModule, __LINE__, KX_ERR_BAD_PARAM_2, "%s", "Invalid datum/feature tags found");
            const TOL_FEAT_datum_type_t type = gdt::multiple_type(NULL_TAG, datums, parms->item);
            TOL_FEAT_set_datum_type(data.get(), &type);
            const TOL_FEAT_tag_list_t none{0, nullptr};
            made = TOL_FEAT_create_datum(CONTEXT_ask_work_part(), data.get(), &none);
            data.release();
        });
        if (st == 0) *datum_feature = made;
        return st;
    });
}

KXAPI int KX_GDT_set_datum_identifier(tag object, const KX_GDT_datum_ident_parms* parms) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int refused = gdt::refuse_unless_feature_or_datum(object)) return refused;
        // The status of set_identifier is returned through the edit, so a refusal found inside it
        // reaches the caller.
        return kx::edit_with_tail([&] { return gdt::set_identifier(object, parms); });
    });
}

KXAPI int KX_GDT_set_datum_multiple(tag object, const KX_GDT_datum_multiple_parms* parms) {
    // The scratch mark is released inside the edit, as above.
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int refused = gdt::refuse_unless_feature_or_datum(object)) return refused;
        if (!parms) return kx::param(2);
        if (parms->num_datums < 1) return static_cast<int>(TOL_ERR_NO_DATUMS);
        if (!parms->datums) return kx::param(2);
        return kx::edit_with_tail([&] {
            kx::MemoryMark scratch;
            return gdt::set_multiple(object, *parms);
        });
    });
}
KXAPI int KX_GDT_set_datum_label(tag object, const char* label) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int refused = gdt::refuse_unless_feature_or_datum(object)) return refused;
        if (!gdt::has_label(label)) return static_cast<int>(TOL_ERR_NO_DATUM_LABEL);
        tag datum = NULL_TAG;
        // Every check, including the search for the datum, comes before the store, which is why
        // this function needs no edit bracket.
        if (const int refused = gdt::datum_of_object(object, &datum)) return refused;
        TOL_FEAT_set_datum_label(datum, label, 0);  // the one storing step, nothing after it
        return 0;
    });
}

KXAPI int KX_GDT_ask_datum_ident_parms(tag object, KX_GDT_datum_ident_parms** parms) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int refused = gdt::refuse_unless_feature_or_datum(object)) return refused;
        if (!parms) return kx::param(2);
        gdt::DatumData data;
        if (TOL_FEAT_is_tolerance_feature(object)) {
            // A feature with several datums is refused before its data is read, as the answer has
            // room for one identifier only.
            if (const int refused = gdt::one_datum_at_most(object)) return refused;
            gdt::ask_feature_datum(object, data);
        } else {
            TOL_FEAT_ask_datum_data(object, data.get());
        }
        if (data->kind != TOL_DATUM_IDENTIFIER || !data->has_type)
            return static_cast<int>(TOL_ERR_NOT_DATUM_IDENTIFIER);
        // Built while the host data is still held, since the converter reads from it; only then is
        // the data released.
        KX_GDT_datum_ident_parms* out = gdt::datum_ident_parms_from_host(*data.get());
        try {
            data.release();
        } catch (...) {
            // The record is complete but not yet handed over, so a failing release must drop its
            // contents and then the record itself. *parms stays unwritten.
            kx::release([&] { gdt::release_record(KX_GDT_DATUM_IDENT_PARMS_RECORD, out); SM_free(out); }, true);
            throw;
        }
        *parms = out;
        return 0;
    });
}

KXAPI int KX_GDT_ask_datum_multiple_parms(tag feature, KX_GDT_datum_multiple_parms** parms) {
    return gdt::tolerancing_frame(FrameSpec{.needs = Needs::feature, .object = feature}, [&] {
        if (!parms) return kx::param(2);
        gdt::DatumData data;
        gdt::ask_feature_datum(feature, data);
        if (data->kind != TOL_DATUM_MULTIPLE || data->existing == NULL_TAG)
            return static_cast<int>(TOL_ERR_NOT_MULTIPLE_DATUM);
        KX_GDT_datum_multiple_parms* out = gdt::datum_multiple_parms_from_host(*data.get());
        const auto drop = [&] {
            kx::release([&] { gdt::release_record(KX_GDT_DATUM_REFERENCE_RECORD, out); SM_free(out); }, true);
        };
        try {
            // The tolerance features that hold the datums.
            for (int i = 0; i < out->num_datums; ++i) {
                const tag owner = TOL_FEAT_ask_feature_of_datum(out->datums[i]);
                kx::check_assert(owner != NULL_TAG, gdt::kModule, __LINE__, "feature != NULL_TAG");
                out->datums[i] = owner;
            }
            data.release();
        } catch (...) {
            drop();
            throw;
        }
        *parms = out;
        return 0;
    });
}

KXAPI int KX_GDT_ask_label_of_datum(tag object, char** label) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (const int refused = gdt::refuse_unless_feature_or_datum(object)) return refused;
        if (!label) return kx::param(2);
        tag datum = NULL_TAG;
        if (const int refused = gdt::datum_of_object(object, &datum)) return refused;
        // The host's string is this function's to free, so the caller gets a copy. Each failure
        // below frees what is held at that moment: the host string if copying fails, the copy if
        // freeing the host string fails.
        char* host = TOL_FEAT_ask_datum_label(datum);
        char* copy = nullptr;
        try {
            copy = gdt::gdt_string_copy(0, host);
        } catch (...) {
            if (host) kx::release([&] { SM_free(host); }, true);
            throw;
        }
        if (host) {
            try {
                SM_free(host);
            } catch (...) {
                if (copy) kx::release([&] { SM_free(copy); }, true);
                throw;
            }
        }
        *label = copy;
        return 0;
    });
}

KXAPI int KX_GDT_ask_datum_of_label(const char* label, tag* datum_feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (!gdt::has_label(label)) return static_cast<int>(TOL_ERR_NO_DATUM_LABEL);
        if (!datum_feature) return kx::param(2);
        // The datums are made in the work part: it is searched.
        const tag part = CONTEXT_ask_work_part();
        tag found = NULL_TAG;
        // t is both cursor and result: NULL_TAG starts the cycle, each call moves it on, and
        // NULL_TAG coming back ends it. The continue below is therefore enough to reach the next
        // feature.
        for (tag t = NULL_TAG;;) {
            ES_cycle_entities_by_type(part, HOST_TYPE_TOL_FEATURE, &t);
            if (t == NULL_TAG) break;
            if (!TOL_FEAT_is_datum_feature(t)) continue;
            char* host = TOL_FEAT_ask_datum_label(TOL_FEAT_ask_datum_of_feature(t));
            // An exact comparison, so "A" doesn't match "a". The outcome is kept in a bool because
            // the host string is freed before it is used.
            const bool match = host && std::strcmp(host, label) == 0;
            if (host) SM_free(host);
            if (match) {
                // The first match in cycle order wins. If none matches, the call still succeeds
                // and hands out NULL_TAG, so callers must test the tag as well as the status.
                found = t;
                break;
            }
        }
        *datum_feature = found;
        return 0;
    });
}

}  // extern "C"
