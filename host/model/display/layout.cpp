// Layouts of views, view types and the drafting settings of the display.
// dimspc_ is defined here; the drafting preferences (host/apps/annotation)
// fill it, reset it and roll it back.
#include "host/model/display/layout.h"

#include <algorithm>
#include <map>

#include "host/store/entities/defaults.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

// Keeps the views of each layout, the type of each view and the unit factor, and answers the
// display queries about them. The builders in host::layout write two shared records, reached
// through layouts() and units(). The C functions below read those records, apart from the creation
// display data, which comes from the stored defaults of the part. A layout must be entered in the
// views map before its sequence can be asked for.
double dimspc_[DIMSPC_DOUBLES];

namespace host::layout {
namespace {

// A tag counts as a layout when it is a key of views, even if its vector is empty. current is 0
// for none and may outlive the object it names.
struct Layouts {
    tag_t current = 0;
    std::map<tag_t, std::vector<tag_t>> views;  // layout -> views in sequence
    std::map<tag_t, int> view_types;
};
Layouts& layouts() { return model_state<Layouts>("layouts"); }

struct Units {
    double mec = 1.0;
};
Units& units() { return service_state<Units>("display units"); }

// The comma expression calls both accessors during static initialisation, so both records are
// requested before any query needs them.
const bool registered = (layouts(), units(), true);

}  // namespace

// Type 0 is not stored, because VIEW_ask_type reads a missing entry as 0.
tag_t make_model_view(tag_t part, int view_type) {
    const tag_t v = entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_VIEW, 0, part});
    if (view_type != 0) layouts().view_types[v] = view_type;
    return v;
}

tag_t make_layout(tag_t part, const std::vector<tag_t>& views, bool current) {
    // A layout is an object of the part with no entity type of its own.
    const tag_t l = objects::create({OM_CLASS_OBJECT, 0, 0, part});
    layouts().views[l] = views;
    if (current) layouts().current = l;
    return l;
}

void set_current(tag_t layout) { layouts().current = layout; }
void set_view_type(tag_t view, int view_type) { layouts().view_types[view] = view_type; }
void set_units_factor(double mec) { units().mec = mec; }
int view_count(tag_t layout) {
    const auto& all = layouts().views;
    const auto it = all.find(layout);
    return it == all.end() ? 0 : static_cast<int>(it->second.size());
}

// Replaces the whole order, so sequence numbers change with it; a tag with no entry gains one.
void set_views(tag_t layout, const std::vector<tag_t>& views) { layouts().views[layout] = views; }

}  // namespace host::layout

namespace hl = host::layout;

unsigned int DISPLAY_ask_current_layout(void) {
    HOST_ENTRY();
    const unsigned int l = hl::layouts().current;
    // Nothing here clears current when its layout dies, so a stale tag is answered as 0.
    return host::objects::is_alive(l) ? l : 0;
}

int DISPLAY_ask_vseq_of_tag(unsigned int layout, unsigned int view) {
    auto call = HOST_ENTRY(layout, view);
    call.live(layout);
    const auto& all = hl::layouts().views;
    const auto it = all.find(layout);
    if (it == all.end()) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a layout", layout);
    const auto pos = std::find(it->second.begin(), it->second.end(), view);
    // Sequences start at 1, leaving 0 for a view not found: with views {40, 41, 42}, view 41 is at
    // index 1 and answers 2.
    return pos == it->second.end() ? 0 : static_cast<int>(pos - it->second.begin()) + 1;
}

void VIEW_ask_type(unsigned int view, int* type) {
    auto call = HOST_ENTRY(view, type);
    call.need(type, "the type output");
    call.live_of_type(view, HOST_TYPE_VIEW);
    const auto& types = hl::layouts().view_types;
    const auto it = types.find(view);
    *type = it == types.end() ? 0 : it->second;
}

int ES_ask_creation_display_data(unsigned int part, int type, int subtype, int selector, int* color, int* font,
                                 int* width) {
    auto call = HOST_ENTRY(part, type, subtype, selector);
    call.need(color, "the colour output");
    call.need(font, "the font output");
    call.need(width, "the width output");
    int status;
    if (call.status(status)) return status;
    // A dead part is answered by return code, with the three outputs left unwritten.
    if (!host::objects::part_info(part)) return HOST_ERR_DEAD_TAG;
    const host::defaults::Display d = host::defaults::stored(part, type, subtype, selector);
    *color = d.color, *font = d.font, *width = d.width;
    return 0;
}

double ACOM_ask_MEC(void) {
    auto call = HOST_ENTRY();
    return call.real_out(0, hl::units().mec);
}
