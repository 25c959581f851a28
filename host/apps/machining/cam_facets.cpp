// Manufacturing facets (cam_facets.h): the defaults manufacturing asks of a
// facetted model, and the mark of its facets, kept by the model's tag and
// saved in the part file's section "CAMF":
//
//   one row per model whose mark holds (part_file.h's rows; never the
//   part): u8 1.
//
// A row of an object that is no facetted model, a value other than 1, or
// bytes left over in a row make the file corrupt. The row has no room for
// later fields: as in the other manufacturing sections, a version that adds
// some writes a section of another name, so that a reader of this one never
// meets bytes it cannot tell from damage. The parameters a mark was checked
// with are not saved: a mark read back holds the model's parameters as the
// file gives them (a stale mark is never written).
#include "host/apps/machining/cam_facets.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::cam::facets {
namespace {

using tag_t = unsigned int;
namespace pf = host::part_file;

// The facet service's longest facet edge when none is asked.
constexpr double kLongestEdge = 1000;

// A model's mark: the parameters of the model's facets when it was marked.
// It holds while the model's facets are made with these parameters and are
// up to date with their solid.
struct CamMark {
    FACET_parms_t checked{};
};
TagTable<CamMark>& marks() {
    static auto* t = new TagTable<CamMark>("manufacturing facet marks");  // lives as long as the process
    return *t;
}
const bool marks_registered = (marks(), true);

// The model a tag names: an occurrence's prototype.
tag_t model_of_tag(tag_t model) {
    const tag_t proto = host::views::prototype_of(model);
    return proto != 0 ? proto : model;
}

bool same_parms(const FACET_parms_t& a, const FACET_parms_t& b) {
    return a.limit_count == b.limit_count && a.tolerance_1_set == b.tolerance_1_set &&
           a.tolerance_1_distance == b.tolerance_1_distance && a.tolerance_1_angle == b.tolerance_1_angle &&
           a.tolerance_2_set == b.tolerance_2_set && a.tolerance_2_distance == b.tolerance_2_distance &&
           a.tolerance_2_angle == b.tolerance_2_angle && a.max_length == b.max_length && a.option_1 == b.option_1 &&
           a.option_2 == b.option_2 && a.length_2 == b.length_2 && a.precision_kind == b.precision_kind &&
           a.option_3 == b.option_3 && a.option_4 == b.option_4 && a.direction[0] == b.direction[0] &&
           a.direction[1] == b.direction[1] && a.direction[2] == b.direction[2] && a.length_3 == b.length_3 &&
           a.option_5 == b.option_5;
}

// The model (no occurrence) is marked and its mark holds.
bool mark_holds(tag_t model) {
    const CamMark* mark = marks().find(model);
    FACET_parms_t now{};
    bool stale = true;
    return mark && host::facet::ask_build(model, now, stale) && !stale && same_parms(now, mark->checked);
}

// ---- the section ----

void write_marks(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = mark_holds(ctx.objects[i]);
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (mark_holds(t)) row.u8(1);
    });
}

void read_marks(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<tag_t> marked;
    pf::read_rows(in, ctx, {"manufacturing facet marks", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        if (row.u8() != 1) throw pf::FormatError("a manufacturing facet mark other than 1");
        if (!row.done()) throw pf::FormatError("a manufacturing facet mark with bytes left over");
        marked.push_back(t);
    });
    for (tag_t t : marked) marks()[t] = CamMark{};
    // The models (and their parameters) come with the facet service's
    // section, which may come later.
    ctx.after_sections([marked] {
        for (tag_t t : marked) {
            bool stale = false;
            if (!host::facet::ask_build(t, marks()[t].checked, stale))
                return "a manufacturing facet mark of no facetted model";
        }
        return static_cast<const char*>(nullptr);
    });
}

const bool section_registered = (pf::register_section({{'C', 'A', 'M', 'F'}, write_marks, read_marks}), true);

}  // namespace
}  // namespace host::cam::facets

namespace hcf = host::cam::facets;

extern "C" {

void CAMFACETS_ask_default_parms(FACET_parms_t* defaults, double t1, int precision_kind, int r1, int r2, int r3,
                                 int r4, int r5) {
    auto call = HOST_ENTRY(defaults, t1, precision_kind);
    call.need(defaults, "the defaults");
    const int reserved[5] = {r1, r2, r3, r4, r5};
    for (int i = 0; i < 5; ++i)
        if (reserved[i] != 0)
            call.fail(HOST_ERR_BAD_ARGUMENT, "integer %d of the run is %d: the facet parameters have none there", i + 2,
                      reserved[i]);
    FACET_parms_t p{};
    p.limit_count = 3;
    p.tolerance_1_set = 1;
    p.tolerance_1_distance = CAMFACETS_CHORDAL_TOLERANCE;
    p.tolerance_1_angle = CAMFACETS_NORMAL_ANGLE;
    p.tolerance_2_set = 1;
    p.tolerance_2_distance = CAMFACETS_CUT_TOLERANCE;
    p.tolerance_2_angle = CAMFACETS_SURFACE_ANGLE;
    p.max_length = std::isfinite(t1) && t1 > 0 ? std::fmin(CAMFACETS_EDGE_PER_CHORD * t1, hcf::kLongestEdge)
                                               : hcf::kLongestEdge;
    p.option_1 = 1;
    p.option_2 = 1;
    p.option_3 = 1;
    p.precision_kind = precision_kind == 2 ? 2 : 1;
    p.direction[2] = 1;
    *defaults = p;
}

void CAMFACETS_mark_facets_as_cam(unsigned int model, int flag) {
    auto call = HOST_ENTRY(model, flag);
    call.live(model);
    if (host::views::prototype_of(model) != 0)
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is an occurrence: its prototype's facets are marked", model);
    hcf::CamMark mark;
    bool stale = false;
    if (!host::facet::ask_build(model, mark.checked, stale))
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is no facetted model", model);
    const hcf::CamMark* had = hcf::marks().find(model);
    if (flag != 0) {
        if (had && hcf::same_parms(had->checked, mark.checked)) return;
        hcf::marks()[model] = mark;
    } else {
        if (!had) return;
        hcf::marks().erase(model);
    }
    host::parts::note_change(model);
}

int CAMFACETS_is_marked_as_cam(unsigned int model) {
    HOST_ENTRY(model);
    if (model == 0 || !host::objects::is_alive(model)) return 0;
    return hcf::mark_holds(hcf::model_of_tag(model)) ? 1 : 0;
}

}  // extern "C"
