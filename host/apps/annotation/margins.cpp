// Margins as drawing objects (margins.h): their ends and offset, the
// condemned points made at their ends, the display copy, the drafting flag
// word and the transfer of an annotation from a model view to a drawing.
#include "host/apps/annotation/margins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/numeric/acom.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::margins {
namespace {

namespace objects = host::objects;
namespace han = host::annotation;
namespace pf = host::part_file;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;

constexpr int kMarginKind = 2;  // ordinate.h: what a margin reads back as

// A live margin, as the ordinate service reads it back.
han::OrdinateView need_margin(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const han::OrdinateView m = han::ordinate(t);
    if (o.type != HOST_TYPE_MARGIN || !m.found || m.kind != kMarginKind)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no margin", t);
    return m;
}

// ---- condemned points ----
//
// The points made condemned, in the order made (model state: undo takes a
// point back with its place here). At each model update those that no live
// annotation associates (nor a drafting point of them) are deleted.
struct Condemned {
    std::vector<tag_t> points;
};

void delete_unused_condemned() {
    const std::vector<tag_t>& all = host::model_value<Condemned>("condemned points").read().points;
    if (all.empty()) return;
    std::vector<tag_t> kept, unused;
    for (tag_t t : all) {
        if (!objects::is_alive(t)) continue;
        (han::annotations_on(t).empty() ? unused : kept).push_back(t);
    }
    host::model_state<Condemned>("condemned points").points = kept;
    for (tag_t t : unused)
        if (objects::is_alive(t)) host::entity::destroy_with_dependents(t);
}
const bool condemned_step = (host::update_steps::add(delete_unused_condemned), true);

// ---- the drafting flag word of each part ----
//
// The word of each part (model state, rolled back by undo), mirrored in
// acom_[MARGIN_ACOM_FLAGS_WORD] for the work part. What callers write into
// acom_ is taken into the work part's word when the work part changes, when
// the part is saved and at each model update; a roll-back and a change of
// the work part write the work part's word into acom_.
using FlagWords = std::map<tag_t, int>;

struct FlagComponent : host::ModelValue<FlagWords> {
    FlagComponent() : host::ModelValue<FlagWords>("drafting flag words") {}
    void undo_to(FlagWords&& image) override;
    void reset() override {
        host::ModelValue<FlagWords>::reset();
        acom_[MARGIN_ACOM_FLAGS_WORD] = 0;
    }
};
FlagComponent& flags() {
    static FlagComponent* c = [] {
        auto* made = new FlagComponent;
        host::register_model_component(made);
        return made;
    }();
    return *c;
}

int word_of(tag_t part) {
    const FlagWords& w = flags().read();
    const auto it = w.find(part);
    return it == w.end() ? 0 : it->second;
}

void publish() { acom_[MARGIN_ACOM_FLAGS_WORD] = word_of(host::parts::work_part()); }

void FlagComponent::undo_to(FlagWords&& image) {
    value_ = std::move(image);
    publish();
}

// Takes acom_'s word into the part's (the work part's mirror).
void take(tag_t part) {
    if (part == 0 || !objects::is_alive(part)) return;
    const int now = acom_[MARGIN_ACOM_FLAGS_WORD];
    if (now == word_of(part)) return;
    if (now == 0) flags().write().erase(part);
    else flags().write()[part] = now;
}

void work_part_changed(tag_t work, tag_t previous) {
    take(previous);
    (void)work;
    publish();
}

void take_at_update() { take(host::parts::work_part()); }

const bool flags_registered = (flags(), host::parts::add_work_part_listener(work_part_changed),
                               host::update_steps::add(take_at_update), true);

// "DFLG": the part's drafting flag word (i32); left out while it is 0.
void write_flags(pf::Writer& out, const pf::SaveContext& ctx) {
    if (ctx.part == host::parts::work_part()) take(ctx.part);
    const int w = word_of(ctx.part);
    if (w != 0) out.i32(w);
}

void read_flags(pf::Reader& in, pf::LoadContext& ctx) {
    const int w = in.i32();
    if (in.left() != 0) throw pf::FormatError("bytes after the drafting flag word");
    if (w != 0) flags().write()[ctx.part] = w;
    if (ctx.part == host::parts::work_part()) publish();
}

const bool flags_section = (pf::register_section({{'D', 'F', 'L', 'G'}, write_flags, read_flags}), true);

}  // namespace
}  // namespace host::margins

namespace hmg = host::margins;
namespace han = host::annotation;

extern "C" {

void es2901_(const unsigned int* margin, double ends[6]) {
    auto call = HOST_ENTRY(margin, ends);
    call.need(margin, "the margin"), call.need(ends, "the ends output");
    const han::OrdinateView m = hmg::need_margin(call, *margin);
    const unsigned int view = m.view != 0 ? m.view : han::ordinate(m.origin).view;
    // The plane through the origin's model point, square to the view.
    std::array<double, 3> origin{0, 0, 0};
    han::assoc_model_point(m.origin, 1, origin);
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const bool in_view = view != 0 && host::objects::is_alive(view);
    if (in_view) VIEW_ask_orientation(view, rows);
    const double depth = rows[6] * origin[0] + rows[7] * origin[1] + rows[8] * origin[2];
    for (int e = 0; e < 2; ++e) {
        std::array<double, 2> v{m.line[3 * e], m.line[3 * e + 1]};
        if (in_view) v = host::drawing::sheet_point_to_view(view, v);
        for (int k = 0; k < 3; ++k) ends[3 * e + k] = v[0] * rows[k] + v[1] * rows[3 + k] + depth * rows[6 + k];
    }
}

void es2902_(const unsigned int* margin, double* offset) {
    auto call = HOST_ENTRY(margin, offset);
    call.need(margin, "the margin"), call.need(offset, "the offset output");
    *offset = hmg::need_margin(call, *margin).offset;
}

void ES_create_point_condemned(const double coordinates[3], unsigned int* point) {
    auto call = HOST_ENTRY(coordinates, point);
    call.need(coordinates, "the coordinates"), call.need(point, "the point output");
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(coordinates[k])) call.fail(HOST_ERR_BAD_ARGUMENT, "coordinate %d is not finite", k + 1);
    if (host::parts::work_part() == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    unsigned int t = 0;
    ES_create_point(coordinates, &t);
    host::entity::attrs(t).blanked = true;
    host::model_state<hmg::Condemned>("condemned points").points.push_back(t);
    *point = t;
}

void es0030_(const unsigned int* from, const unsigned int* to) {
    auto call = HOST_ENTRY(from, to);
    call.need(from, "the object copied"), call.need(to, "the object changed");
    call.live(*from), call.live(*to);
    const host::entity::Attrs a = host::entity::attrs(*from);
    host::entity::Attrs& b = host::entity::attrs(*to);
    b.color = a.color, b.font = a.font, b.width = a.width, b.layer = a.layer;
}

void ANN_transfer_annotation_to_drawing(unsigned int annotation, unsigned int view, unsigned int drawing, int mode) {
    auto call = HOST_ENTRY(annotation, view, drawing, mode);
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "transfer mode %d", mode);
    const host::objects::Object& a = call.live(annotation);
    if (!host::objects::is_subclass(a.cls, han::annotation_class()))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation", annotation);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    call.live_of_type(view, HOST_TYPE_VIEW);
    int type = 0, subtype = 0;
    VIEW_ask_type_and_subtype(view, &type, &subtype);
    const bool member = VIEW_is_drafting_member(view) != 0 || type == HOST_VIEW_TYPE_SHEET;
    if (!member || DMV_ask_drawing_of_view(view) != drawing)
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is no member view of drawing %u", view, drawing);
    const std::vector<unsigned int> kept = han::annotations_of(a.part);
    if (std::find(kept.begin(), kept.end(), annotation) == kept.end())
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation the host can move", annotation);
    for (unsigned int v : han::views_of_annotation(annotation))
        if (host::objects::is_alive(v) && DMV_ask_drawing_of_view(v) != 0)
            call.fail(HOST_ERR_BAD_ARGUMENT, "annotation %u is on a drawing already", annotation);
    han::show_in_view_alone(annotation, view);
}

}  // extern "C"
