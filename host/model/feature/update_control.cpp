// The update fail option, the update list and what the last update left
// (see update_control.h).
#include "host/model/feature/update_control.h"

#include <algorithm>

#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "host/model/feature/records.h"
#include "host/model/feature/undo.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::feature {
namespace {

struct Control {
    int option = UPDATE_EDU_STOP;
    int status = 0;
    tag_t first = 0;
    std::vector<unsigned int> marks;  // visible marks standing when the update began
    std::vector<unsigned int> pending;
};
Control& control() { return service_state<Control>("feature update control"); }
const bool registered = (control(), true);

}  // namespace

bool is_edu_option(int v) {
    return v == UPDATE_EDU_STOP || v == UPDATE_EDU_STOP_ASK || (v >= UPDATE_EDU_GO_ON_FIRST && v <= UPDATE_EDU_GO_ON_LAST);
}

bool update_goes_on() { return control().option >= UPDATE_EDU_GO_ON_FIRST; }

void update_began() {
    Control& c = control();
    c.pending.clear();
    for (const undo::MarkInfo& m : undo::marks())
        if (m.visibility == UNDO_VISIBLE) c.pending.push_back(m.id);
}

void update_ended(unsigned int first_made, bool left_out_any) {
    Control& c = control();
    c.status = left_out_any ? FEAT_ERR_UPDATE_FAILED : 0;
    if (first_made != 0) {
        c.first = first_made;
        c.marks = c.pending;
    }
}

}  // namespace host::feature

namespace hf = host::feature;

extern "C" {

void UPDATE_set_def_edu_option(int option) {
    auto call = HOST_ENTRY(option);
    if (!hf::is_edu_option(option)) call.fail(HOST_ERR_BAD_ARGUMENT, "no update fail option %d", option);
    hf::control().option = option;
}

int UPDATE_ask_def_edu_option(void) {
    HOST_ENTRY();
    return hf::control().option;
}

int UPDATE_is_list_empty(void) {
    HOST_ENTRY();
    for (hf::tag_t part : host::parts::loaded_parts())
        for (hf::tag_t f : hf::features_of_part(part))
            if (hf::find(f)->out_of_date) return 0;
    const host::entity::ListState& list = host::entity::list_state(host::entity::current_list());
    return list.open && !list.to_delete.empty() ? 0 : 1;
}

int CM_update_log_all_features(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    for (hf::tag_t part : host::parts::loaded_parts())
        for (hf::tag_t f : hf::features_of_part(part)) {
            const hf::Record& r = *hf::find(f);
            const hf::Kind* k = hf::find_kind(r.kind);
            if (k && (r.step >= 0 || k->regenerate) && !r.out_of_date) hf::detail::edit(f)->out_of_date = true;
        }
    return 0;
}

int CM_update_ask_update_status(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    return hf::control().status;
}

const char* FREC_ask_update_failure_message_of_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    call.live(feature);
    const hf::Record* r = hf::find(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    return r->failure.c_str();
}

void UPDATE_ask_undo_data(unsigned int* feature, unsigned int* mark) {
    auto call = HOST_ENTRY(feature, mark);
    call.need(feature, "the feature output");
    call.need(mark, "the mark output");
    const hf::Control& c = hf::control();
    *feature = c.first != 0 && hf::find(c.first) ? c.first : 0;
    *mark = 0;
    const std::vector<host::undo::MarkInfo> now = host::undo::marks();
    for (auto it = c.marks.rbegin(); it != c.marks.rend() && *mark == 0; ++it)
        if (std::any_of(now.begin(), now.end(), [&](const host::undo::MarkInfo& m) { return m.id == *it; }))
            *mark = *it;
}

}  // extern "C"
