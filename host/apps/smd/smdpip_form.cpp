// Forming and unforming every formable feature of a sheet-metal body.
#include "host/apps/smd/smdpip_form.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/smd/smdtbl.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "host/store/tables/tables.h"

namespace {

// Decides by the feature's type code alone. A code outside these five cases counts as not
// formable, so the feature is left out of the lists and its state is never set here.
bool formable(unsigned int feature) {
    switch (SMDUTL_ask_smd_feature_type(feature)) {
        case SMD_FLANGE:
        case SMD_FLANGE_ALT:
        case SMD_GENERAL_FLANGE:
        case SMD_BRIDGE:
        case SMD_BEND: return true;
        default: return false;
    }
}

// Walks the features of the work part only, so a body whose features lie in another part gives an
// empty list. The order is the one features_of_part hands out.
std::vector<unsigned int> formable_of(unsigned int body) {
    std::vector<unsigned int> out;
    const unsigned int part = host::parts::work_part();
    for (unsigned int f : host::feature::features_of_part(part))
        if (FREC_ask_body(f) == body && formable(f)) out.push_back(f);
    return out;
}

// The three values after the feature must agree: formed passes 1.0, 1 and 2, flat passes 0.0, 0
// and 1. No update runs here, so the caller has to run one after its last change.
void set_state(unsigned int feature, bool formed) {
    PIPNAV_set_state(feature, formed ? 1.0 : 0.0, formed ? 1 : 0, formed ? 2 : 1);
}

// The update runs once, after all the states are set, and also when the body has no formable
// feature. Its code is the answer.
int set_all(unsigned int body, bool formed) {
    for (unsigned int f : formable_of(body)) set_state(f, formed);
    return UPDATE_do_update();
}

// The bends' features of the first `rows` steps of a forming table.
std::vector<unsigned int> features_of_steps(unsigned int table, int rows) {
    // A plain concatenation in step order: repeats stay in, and so do the zeros of bends without a
    // feature. The caller only searches the list, so neither matters there.
    std::vector<unsigned int> out;
    // The name and the features are given back by SM_free on the way
    // through; a failure between gives them back quietly.
    struct Held {
        void* block = nullptr;
        ~Held() { host::memory::take_back(block); }
        void free() {
            SM_free(block);
            // free() clears the pointer so that the destructor does not give the same block back a
            // second time.
            block = nullptr;
        }
    };
    for (int r = 0; r < rows; ++r) {
        Held name{SMDTBL_ask_form_tbl_rec_name(TBL_ask_record_at(table, r))};
        int n = 0;
        unsigned int* features = nullptr;
        SMDTBL_ask_feat_in_oper(table, static_cast<const char*>(name.block), &n, &features);
        Held held{features};
        // A step without bends comes back as a null pointer with n 0, which makes this an empty
        // range.
        out.insert(out.end(), features, features + n);
        held.free();
        name.free();
    }
    return out;
}

}  // namespace

extern "C" void SMDPIP_ask_body_formable_features(unsigned int body, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(body, count, features);
    call.need(count);
    call.need(features);
    const std::vector<unsigned int> found = formable_of(body);
    *count = static_cast<int>(found.size());
    *features = nullptr;
    if (found.empty()) return;
    *features = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
    std::memcpy(*features, found.data(), found.size() * sizeof(unsigned int));
}

extern "C" int SMDPIP_unform_body(unsigned int body) {
    auto call = HOST_ENTRY(body);
    int status;
    if (call.status(status)) return status;
    return set_all(body, false);
}

extern "C" int SMDPIP_form_body(unsigned int body) {
    auto call = HOST_ENTRY(body);
    int status;
    if (call.status(status)) return status;
    return set_all(body, true);
}

extern "C" int SMDPIP_form_to_form_tbl_row(unsigned int table, int row) {
    auto call = HOST_ENTRY(table, row);
    int status;
    if (call.status(status)) return status;
    // The table's type and the row are checked before the first state is set, so a refused call
    // leaves the features as they were.
    if (TBL_ask_table_type(table) != SMDTBL_FORM_TABLE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "table %u is no forming table", table);
    const int rows = TBL_ask_table_count(table);
    // The row is a number of steps, not an index, so the count itself is allowed. With 3 steps, 0
    // flattens every formable feature and 3 forms those of all three steps.
    if (row < 0 || row > rows) call.fail(HOST_ERR_BAD_ARGUMENT, "row %d outside 0 to %d", row, rows);
    const std::vector<unsigned int> formed = features_of_steps(table, row);
    for (unsigned int f : formable_of(TBL_ask_table_body(table)))
        set_state(f, std::find(formed.begin(), formed.end(), f) != formed.end());
    return UPDATE_do_update();
}

extern "C" unsigned int OCC_get_body_of_face_or_edge(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const int entity = host::kernel::entity_of(object);
    if (!entity) return 0;
    // The call's own result is not looked at. The preset 0 stands for no body when nothing is
    // written.
    int body = 0;
    ZQ_ENTITY_ask_body(entity, &body);
    return body ? host::kernel::object_of(body) : 0;
}
