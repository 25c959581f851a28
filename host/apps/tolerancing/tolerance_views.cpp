// Tolerancing views and inheritance (tolerance_views.h): the marks of the
// model views, the part file's section "TOLV" and the placing of a
// tolerancing view's instances in the drawings' member views.
#include "host/apps/tolerancing/tolerance_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

using Matrix = std::array<double, 9>;

// Keeps a copied orientation matrix for model views marked for tolerancing, saves those marks with
// the part, and copies a marked view's tolerance instances into drawing views of the same
// orientation. The shared state is the table gdt_views: TOL_FEAT_set_gdt_view and the section
// reader fill it, while the queries, the section writer and the inheritance read it through
// gdt_view_row or need_gdt_view. Inheritance needs the mark first. It then gathers the view's
// instances, walks the member views of the part's drawings and creates what each one lacks, under
// a snapshot that is restored on failure.
struct GdtView {
    Matrix matrix{};
};

host::TagTable<GdtView> gdt_views("tolerancing views");

bool is_view(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && o->type == HOST_TYPE_VIEW;
}

// A row counts only while its tag is a live view, so a mark whose view is gone reads as unmarked
// in the query, the count and the saved section. Unlike need_gdt_view it answers null instead of
// raising.
const GdtView* gdt_view_row(tag_t t) { return is_view(t) ? gdt_views.find(t) : nullptr; }

// The answer refers into gdt_views and holds only as long as the row stays, so callers copy the
// matrix out.
const GdtView& need_gdt_view(const host::Call& call, tag_t view) {
    call.live_of_type(view, HOST_TYPE_VIEW);
    const GdtView* v = gdt_views.find(view);
    if (!v) call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a tolerancing view", view);
    return *v;
}

bool same_orientation(const Matrix& a, const Matrix& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= TOL_FEAT_VIEW_MATCH)) return false;
    return true;
}

// The member views of the part's drawings (views a drawing holds, but not
// its sheet view), in creation order.
std::vector<tag_t> member_views_of(tag_t part) {
    // The tags are gathered into a list before the caller creates instances, so the new objects do
    // not disturb the walk over the part's objects.
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_part(part)) {
        if (!is_view(t) || DMV_ask_drawing_of_view(t) == 0) continue;
        int type = 0;
        VIEW_ask_type(t, &type);
        if (type != HOST_VIEW_TYPE_SHEET) out.push_back(t);
    }
    return out;
}

// The live instances (with their data) placed in the view.
struct Placed {
    tag_t instance = 0;
    tag_t feature = 0;
    TOL_FEAT_instance_data_t data{};
};
std::vector<Placed> instances_in(tag_t view) {
    std::vector<Placed> out;
    // Goes through the instances of the type without regard to part; the placement view alone
    // decides which ones belong here.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_TOL_INSTANCE)) {
        if (!objects::is_subclass(objects::require(t).cls, instance_class())) continue;
        Placed p;
        p.instance = t;
        TOL_FEAT_ask_instance_data(t, &p.data);
        if (p.data.placement.view != view) continue;
        p.feature = TOL_FEAT_ask_feature_of_instance(t);
        // An instance that answers no feature is left out, because inheritance compares and
        // creates by feature tag.
        if (p.feature != 0) out.push_back(p);
    }
    return out;
}

// ---- the part file ---------------------------------------------------------------

void write_section(pf::Writer& w, const pf::SaveContext& ctx) {
    // The callback writes nine values for a marked view and nothing for other objects.
    // read_section takes them back in the same order, so the two must change together.
    pf::write_object_rows(w, ctx, false, [&](pf::Writer&, tag_t t) {
        if (const GdtView* v = gdt_view_row(t))
            for (double d : v->matrix) w.f64(d);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    auto bad = [](const char* what) { throw pf::FormatError(what); };
    // Rows are held here until the whole section has been read, so a FormatError halfway leaves
    // gdt_views as it was.
    std::vector<std::pair<tag_t, GdtView>> rows;
    pf::read_rows(in, ctx, {"tolerancing views", 4 + 4 + 9 * 8, false}, [&](tag_t t, pf::Reader& r) {
        if (objects::require(t).type != HOST_TYPE_VIEW) bad("a tolerancing view row of an object that is no view");
        GdtView v;
        for (double& d : v.matrix) {
            d = r.f64();
            if (!std::isfinite(d)) bad("a tolerancing view's matrix");
        }
        rows.emplace_back(t, v);
    });
    for (auto& [t, v] : rows) gdt_views[t] = v;
}

// Registers the section during static initialisation; gdt_views is defined above it and is
// therefore built first.
const bool section_registered = (pf::register_section({{'T', 'O', 'L', 'V'}, write_section, read_section}), true);

}  // namespace

int live_gdt_views(unsigned int part) {
    int n = 0;
    for (tag_t t : objects::objects_of_part(part))
        if (gdt_view_row(t)) ++n;
    return n;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

void TOL_FEAT_set_gdt_view(unsigned int view, int flag) {
    auto call = HOST_ENTRY(view, flag);
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d is not 0 or 1", flag);
    // Tested before the flag is acted on, so taking a mark away from a drawing's view raises as
    // well.
    if (DMV_ask_drawing_of_view(view) != 0)
        call.fail(HOST_ERR_WRONG_CLASS, "view %u belongs to a drawing: only model views are tolerancing views", view);
    if (flag == 0) {
        if (ht::gdt_views.find(view)) ht::gdt_views.erase(view);
        return;
    }
    ht::GdtView v;
    VIEW_ask_matrix(view, v.matrix.data());
    ht::gdt_views[view] = v;
}

int TOL_FEAT_is_gdt_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live(view);
    return ht::gdt_view_row(view) ? 1 : 0;
}

void TOL_FEAT_ask_gdt_view_matrix(unsigned int view, double matrix[9]) {
    auto call = HOST_ENTRY(view, matrix);
    const ht::GdtView& v = ht::need_gdt_view(call, view);
    call.need(matrix, "the matrix output");
    std::copy(v.matrix.begin(), v.matrix.end(), matrix);
}

int TOL_FEAT_inherit_gdt_in_orientation(unsigned int view) {
    auto call = HOST_ENTRY(view);
    // Taken as a copy, since the model is changed, and on failure put back, while the loop still
    // compares against it.
    const ht::Matrix matrix = ht::need_gdt_view(call, view).matrix;
    const unsigned int part = host::objects::require(view).part;
    const std::vector<ht::Placed> sources = ht::instances_in(view);
    if (sources.empty()) return 0;
    // All the instances or none: a failure puts the model back.
    const host::ModelSnapshot before = host::snapshot_model();
    int made = 0;
    try {
        for (unsigned int member : ht::member_views_of(part)) {
            ht::Matrix rows{};
            VIEW_ask_orientation(member, rows.data());
            if (!ht::same_orientation(rows, matrix)) continue;
            // Features the member view already shows. Each new copy is added too, so with two
            // source instances of feature 7 and none in the member view, the first is copied, the
            // second is skipped and made rises by 1.
            std::vector<unsigned int> shown;
            for (const ht::Placed& p : ht::instances_in(member)) shown.push_back(p.feature);
            for (const ht::Placed& s : sources) {
                if (std::find(shown.begin(), shown.end(), s.feature) != shown.end()) continue;
                TOL_FEAT_instance_data_t data;
                // Fills the record with its defaults first; only the view, origin, orientation and
                // two display flags are set afterwards.
                TOL_FEAT_init_instance_data(&data);
                data.placement.view = member;
                std::copy(s.data.placement.origin, s.data.placement.origin + 3, data.placement.origin);
                std::copy(rows.begin(), rows.end(), data.placement.orientation);
                data.display_flags[0] = s.data.display_flags[0];
                data.display_flags[1] = s.data.display_flags[1];
                TOL_FEAT_create_instance(s.feature, &data);
                shown.push_back(s.feature);
                ++made;
            }
        }
    } catch (...) {
        // Takes back the instances made so far in all member views before the error goes on to the
        // caller.
        host::restore_model(before);
        throw;
    }
    return made;
}

}  // extern "C"
