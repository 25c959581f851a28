// Retained annotations (retained.h): the root part's settings, and the
// annotations kept or deleted at the model update after their geometry died.
#include "host/apps/annotation/retained.h"

#include <algorithm>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_VIEW_UPDATE_CODES);

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

constexpr int kMaxColor = 216;
constexpr int kMaxFont = 7;
constexpr int kMaxWidth = 3;

// A part's settings (a row only for a part that was given some) and the
// retained annotations (a row each).
host::TagTable<RetainSettings> settings_rows("retained annotation settings");
host::TagTable<bool> retained_rows("retained annotations");

// Annotations on objects that died, to be looked at by the next update.
struct Pending {
    std::vector<tag_t> annotations;
};

bool is_annotation(const objects::Object& o) { return o.type == HOST_TYPE_NOTE || o.type == HOST_TYPE_DIMENSION; }
bool is_drafting_point(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->type == HOST_TYPE_NOTE && o->subtype == HOST_SUBTYPE_DRAFT_POINT;
}

// The root part (the displayed part, CONTEXT_ask_root_part's answer).
tag_t root_part(const host::Call& call) {
    const tag_t root = host::parts::display_part();
    if (root == 0 || !objects::is_alive(root)) call.fail(HOST_ERR_DEAD_TAG, "no part is loaded");
    return root;
}

// An association of the annotation names an object that is gone (itself,
// or the object of a drafting point it names).
bool geometry_gone(tag_t annotation, bool through_points = true) {
    tag_t o = 0;
    for (int i = 1; assoc_object(annotation, i, o); ++i) {
        if (o != 0 && !objects::is_alive(o)) return true;
        if (through_points && o != 0 && is_drafting_point(o) && geometry_gone(o, false)) return true;
    }
    return false;
}

void retain(tag_t annotation, const RetainSettings& s) {
    retained_rows[annotation] = true;
    host::entity::Attrs& a = host::entity::attrs(annotation);
    if (s.color != 0) a.color = s.color;
    if (s.font != 0) a.font = s.font;
    if (s.width != 0) a.width = s.width - 1;
    host::parts::note_change(annotation);
}

// The update's step: each annotation on a dead object is kept as retained
// or deleted, by the root part's state.
void settle_pending() {
    const std::vector<tag_t>& listed = host::model_value<Pending>("annotations on dead objects").read().annotations;
    if (listed.empty()) return;
    const std::vector<tag_t> pending = listed;
    host::model_state<Pending>("annotations on dead objects").annotations.clear();
    const RetainSettings s = retain_settings(host::parts::display_part());
    for (tag_t t : pending) {
        if (!objects::is_alive(t) || retained_rows.find(t) || !geometry_gone(t)) continue;
        if (s.state == ANN_RETAIN_DELETE) host::entity::destroy_with_dependents(t);
        else retain(t, s);
    }
}

// A drafting point is no annotation shown: the annotations on it stand
// for it.
const int deaths = objects::add_destroy_listener([](tag_t object) {
    std::vector<tag_t> on;
    for (tag_t t : annotations_on(object)) {
        if (!is_drafting_point(t)) on.push_back(t);
        else
            for (tag_t u : annotations_on(t)) on.push_back(u);
    }
    on.erase(std::remove_if(on.begin(), on.end(),
                            [](tag_t t) {
                                const objects::Object* o = objects::find(t);
                                return !o || !is_annotation(*o) || is_drafting_point(t) || retained_rows.find(t);
                            }),
             on.end());
    if (on.empty()) return;
    std::vector<tag_t>& pending = host::model_state<Pending>("annotations on dead objects").annotations;
    for (tag_t t : on)
        if (std::find(pending.begin(), pending.end(), t) == pending.end()) pending.push_back(t);
});
const bool pending_registered = (host::model_value<Pending>("annotations on dead objects"), true);
const bool step_added = (host::update_steps::add(settle_pending), true);

// ---- part files ----------------------------------------------------------------
//
// "RETN": u8 1 and the part's settings (i32 colour, font, width, u8 state)
// when it has some, else u8 0; then u32 the count of retained annotations
// and their object numbers (u32). Left out when there is neither.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    const RetainSettings* s = settings_rows.find(ctx.part);
    std::vector<std::uint32_t> kept;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && retained_rows.find(t) && ctx.written(t)) kept.push_back(ctx.index(t));
    if (!s && kept.empty()) return;
    out.u8(s ? 1 : 0);
    if (s) {
        out.i32(s->color), out.i32(s->font), out.i32(s->width);
        out.u8(s->state);
    }
    out.u32(static_cast<std::uint32_t>(kept.size()));
    for (std::uint32_t i : kept) out.u32(i);
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    const std::uint8_t has = in.u8();
    if (has > 1) throw pf::FormatError("a retained settings flag");
    RetainSettings s;
    if (has) {
        s.color = in.i32(), s.font = in.i32(), s.width = in.i32();
        s.state = in.u8();
        if (s.color < 0 || s.color > kMaxColor || s.font < 0 || s.font > kMaxFont || s.width < 0 ||
            s.width > kMaxWidth)
            throw pf::FormatError("retained settings out of range");
    }
    const std::uint32_t n = in.u32();
    if (n > in.left() / 4) throw pf::FormatError("a retained annotation count");
    std::vector<tag_t> kept;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t i = in.u32();
        const tag_t t = i == 0 ? 0 : ctx.tag_of(i);
        if (t == 0 || !is_annotation(objects::require(t))) throw pf::FormatError("a retained object that is no annotation");
        kept.push_back(t);
    }
    if (!in.done()) throw pf::FormatError("bytes after the retained annotations");
    if (has) settings_rows[ctx.part] = s;
    for (tag_t t : kept) retained_rows[t] = true;
}

const bool section_registered = (pf::register_section({{'R', 'E', 'T', 'N'}, write_section, read_section}), true);

}  // namespace

RetainSettings retain_settings(unsigned int part) {
    const RetainSettings* s = part != 0 ? settings_rows.find(part) : nullptr;
    return s ? *s : RetainSettings{};
}

bool is_retained(unsigned int annotation) {
    return objects::is_alive(annotation) && retained_rows.find(annotation) != nullptr;
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" void ANN_RETAIN_ask_gbl_cfw(int* color, int* font, int* width) {
    auto call = HOST_ENTRY(color, font, width);
    call.need(color, "the colour output");
    call.need(font, "the font output");
    call.need(width, "the width output");
    const han::RetainSettings s = han::retain_settings(han::root_part(call));
    *color = s.color, *font = s.font, *width = s.width;
}

extern "C" void ANN_RETAIN_set_gbl_cfw(int color, int font, int width) {
    auto call = HOST_ENTRY(color, font, width);
    const unsigned int root = han::root_part(call);
    if (color < 0 || color > han::kMaxColor) call.fail(HOST_ERR_BAD_ARGUMENT, "colour %d", color);
    if (font < 0 || font > han::kMaxFont) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d", font);
    if (width < 0 || width > han::kMaxWidth) call.fail(HOST_ERR_BAD_ARGUMENT, "width %d", width);
    han::RetainSettings s = han::retain_settings(root);
    s.color = color, s.font = font, s.width = width;
    han::settings_rows[root] = s;
    host::parts::note_change(root);
}

extern "C" void ANN_RETAIN_ask_gbl_state(unsigned char* state) {
    auto call = HOST_ENTRY(state);
    call.need(state, "the state output");
    *state = han::retain_settings(han::root_part(call)).state;
}

extern "C" void ANN_RETAIN_set_gbl_state(unsigned char state) {
    auto call = HOST_ENTRY(state);
    const unsigned int root = han::root_part(call);
    han::RetainSettings s = han::retain_settings(root);
    s.state = state;
    han::settings_rows[root] = s;
    host::parts::note_change(root);
}

extern "C" int ANN_RETAIN_is_retained(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    call.live(annotation);
    return han::is_retained(annotation) ? 1 : 0;
}
