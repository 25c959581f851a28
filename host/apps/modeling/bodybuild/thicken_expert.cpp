// Sheets thickened in one go (host/apps/modeling/bodybuild/thicken_expert.h).
#include "host/apps/modeling/bodybuild/thicken_expert.h"

#include <cstdio>
#include <vector>

#include "host/apps/modeling/freeform/sheets.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/entity_store.h"
#include "host/base/services/objects.h"

namespace {

using tag_t = unsigned int;
namespace hf = host::feature;

// Seventeen significant digits let a double survive the trip through text unchanged; 2.0 becomes
// "2".
void format_offset(char (&slot)[THICKEN_SHEET_TEXT], double value) { std::snprintf(slot, sizeof slot, "%.17g", value); }

// Frees what the entries name and the entries.
void free_entries(std::vector<SSW_thicken_entry_t>& entries) {
    for (SSW_thicken_entry_t& e : entries) SM_free(e.faces);
    entries.clear();
}

}  // namespace

extern "C" int RM_ask_sleep_state(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    // An object that is no solid-kernel object (a datum plane, a curve):
    // asleep while the feature that made it is left out of the model.
    const host::objects::Object* o = host::objects::find(object);
    // An occurrence is kept out of this branch so that it reaches the kernel body test below,
    // which answers 1 for it.
    if (o && o->alive && o->type != HOST_TYPE_SOLID && !OCC_is_occurrence(object)) {
        const tag_t maker = MODL_ask_feature_of_rm_entity(object);
        return maker != 0 && hf::is_inactive(maker) ? 1 : 0;
    }
    // No kernel body of its own: an occurrence (it stands for a body of
    // another place), or a body a later feature took in while it is taken.
    if (host::kernel::entity_of(object) == 0) return 1;
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_body_features(object, &n, &features);
    // A body with no features has no maker and counts as awake; otherwise only the first feature
    // listed decides.
    const tag_t maker = n > 0 ? features[0] : 0;
    SM_free(features);
    return maker != 0 && hf::is_inactive(maker) ? 1 : 0;
}

extern "C" int SSW_thicken_sheet_expert(unsigned int sheet, int n, const unsigned int sheets[], double first,
                                        double second, double tolerance, int boolean, unsigned int target, int unite,
                                        int stop, SSW_thicken_result_t* result) {
    auto call = HOST_ENTRY(sheet, n, sheets, result);
    int status;
    if (call.status(status)) return status;
    // Emptied before the arguments are checked, so a refused call still leaves a count of 0 and a
    // null array.
    if (result) *result = SSW_thicken_result_t{0, nullptr};
    if (boolean < 0 || boolean > 3 || (unite != 0 && unite != 1) || (stop != 0 && stop != 1) || n < 0 ||
        (n > 0 && !sheets))
        return HOST_ERR_BAD_ARGUMENT;
    std::vector<tag_t> all{sheet};
    for (int i = 0; i < n; ++i) all.push_back(sheets[i]);
    // Serves only the catch below: a sheet that merely fails to thicken does not bring this state
    // back.
    const host::ModelSnapshot before = host::snapshot_model();
    std::vector<SSW_thicken_entry_t> entries;
    int answer = 0;
    try {
        tag_t united = 0;  // the body the further solids join (unite)
        for (tag_t s : all) {
            THICKEN_SHEET_rec_t rec{};
            rec.sheet = s;
            format_offset(rec.first_offset, first);
            // The sign turns because both offsets of the record are measured along the normal:
            // first 2 and second 1 become "2" and "-1", a slab 3 thick.
            format_offset(rec.second_offset, -second);
            rec.boolean_type = boolean;
            rec.target = boolean != 0 ? target : 0;
            // With sheets A, B, C and unite 1, A makes a new body, then B and C are united with
            // it. If A fails and stop is 0, B makes the new body and C joins that.
            if (boolean == 0 && unite == 1 && united != 0) {
                rec.boolean_type = 1;
                rec.target = united;
            }
            rec.tolerance = tolerance;
            tag_t feature = 0;
            const int a = THICKEN_SHEET_construct(&rec, &feature);
            SSW_thicken_entry_t e{};
            e.sheet = s;
            e.answer = a;
            // The entry takes over the face array from the record, so it must be freed through the
            // entry or by the caller.
            e.faces = rec.faces;
            e.n_faces = rec.n_faces;
            e.feature = a == THICKEN_DONE ? feature : 0;
            entries.push_back(e);
            if (a == THICKEN_DONE && united == 0 && boolean == 0) united = FREC_ask_body(feature);
            if (a != THICKEN_DONE) {
                // Later successes do not clear this. The failed sheet is already among the
                // entries, so the result names it even when the loop stops here.
                answer = SSW_ERR_NOT_THICKENED;
                if (stop == 1) break;
            }
        }
    } catch (...) {
        free_entries(entries);
        host::restore_model(before);
        throw;
    }
    if (!result) {
        // With no result to carry them, the face arrays would have no owner after the return.
        free_entries(entries);
        return answer;
    }
    auto* out = static_cast<SSW_thicken_entry_t*>(SM_alloc(sizeof(SSW_thicken_entry_t) * entries.size()));
    // A shallow copy: the face arrays now belong to the caller, so free_entries must not run on
    // this path. There is at least one entry, as the list starts with sheet.
    for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i];
    result->count = static_cast<int>(entries.size());
    result->entries = out;
    return answer;
}
