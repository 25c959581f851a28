// Reading dimensions back (dimension_readback.h): the fold of a folded
// radius, an ordinate origin's data and the dogleg of a radial dimension,
// read from the state of the services that keep them.
#include "host/apps/annotation/dimension_readback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/ordinate.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace {

namespace han = host::annotation;
namespace objects = host::objects;

// The folded radius of the tag as the dimension service keeps it.
han::DimensionView folded_radius(const host::Call& call, unsigned int t) {
    const objects::Object& o = call.live(t);
    han::DimensionView v = han::dimension(t);
    // All three must hold: the entity type, a record in the dimension service, and the folded
    // subtype. Callers can then read the fold fields without testing again.
    if (o.type != HOST_TYPE_DIMENSION || !v.found || v.subtype != DIM_SUBTYPE_FOLDED_RADIUS)
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no folded radius", t);
    return v;
}

// The ends of the first run of line blocks, in order.
struct FirstRun {
    // The id of the first block seen; blocks belong to the run as long as they carry it.
    int id = 0;
    bool started = false, ended = false;
    std::vector<std::array<double, 6>> ends;
};

void visit_first_run(unsigned int, int, const void* block, int, void* data) {
    auto* run = static_cast<FirstRun*>(data);
    const auto* b = static_cast<const ANN_line_block_t*>(block);
    // Once another id has been met the remaining blocks are ignored, even those that carry the
    // first id again. Ids 7, 7, 9, 7 therefore give two segments.
    if (run->ended) return;
    if (!run->started) run->started = true, run->id = b->id;
    else if (b->id != run->id) {
        run->ended = true;
        return;
    }
    std::array<double, 6> e;
    // Six numbers per segment: x, y, z of its start, then x, y, z of its end. They are copied so
    // that they can be used after the walk over the blocks.
    std::copy(b->ends, b->ends + 6, e.begin());
    run->ends.push_back(e);
}

}  // namespace

extern "C" {

void DIM_FRAD_ask_folded_offset(unsigned int dimension, double location[3]) {
    auto call = HOST_ENTRY(dimension, location);
    call.need(location, "the fold location output");
    const han::DimensionView v = folded_radius(call, dimension);
    std::copy(v.fold_location.begin(), v.fold_location.end(), location);
}

void DIM_FRAD_ask_folded_angle(unsigned int dimension, double* angle) {
    auto call = HOST_ENTRY(dimension, angle);
    call.need(angle, "the fold angle output");
    *angle = folded_radius(call, dimension).fold_angle;
}

void es2618_(const unsigned int* origin, int values[ORD_ORIGIN_VALUES]) {
    auto call = HOST_ENTRY(origin, values);
    call.need(origin, "the origin");
    call.need(values, "the values output");
    call.live(*origin);
    const han::OrdinateView v = han::ordinate(*origin);
    // Kind 1 is an origin and kind 2, counted below, a margin; a live tag of any other sort is
    // refused.
    if (!v.found || v.kind != 1) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no ordinate origin", *origin);
    int margins = 0;
    // The origin's record is not asked for its margins; they are found by going through all margin
    // objects and counting those that name this origin.
    for (unsigned int m : objects::objects_of_type(HOST_TYPE_MARGIN)) {
        const han::OrdinateView mv = han::ordinate(m);
        margins += mv.found && mv.kind == 2 && mv.origin == *origin;
    }
    // The order of these four values is the contract with the caller: origin kind, display, named,
    // number of margins.
    values[0] = v.origin_kind;
    values[1] = v.display;
    values[2] = v.named;
    values[3] = margins;
}

void es2614_(const unsigned int* dimension, int* dogleg, double* length, double* angle) {
    auto call = HOST_ENTRY(dimension, dogleg, length, angle);
    call.need(dimension, "the dimension");
    call.need(dogleg, "the dogleg output");
    call.need(length, "the length output");
    call.need(angle, "the angle output");
    const objects::Object& o = call.live(*dimension);
    if (o.type != HOST_TYPE_DIMENSION ||
        (o.subtype != DIM_SUBTYPE_RADIUS_DOGLEG && o.subtype != DIM_SUBTYPE_DIAMETER_DOGLEG))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no dimension with a dogleg", *dimension);
    FirstRun run;
    ANN_for_all_elements_of_type(*dimension, ANN_LINE_BLOCK, visit_first_run, &run);
    int flag = 0;
    double l = 0, a = 0;
    // The dogleg is the last segment of the first run. A run with one segment or none has no
    // dogleg, and all three outputs are then 0.
    if (run.ends.size() > 1) {
        const std::array<double, 6>& e = run.ends.back();
        const double dx = e[3] - e[0], dy = e[4] - e[1];
        flag = 1;
        // The length is taken in space, the angle only from x and y. A segment from (0, 0, 0) to
        // (3, -4, 0) has length 5 and an angle of about -53.13 degrees, which becomes 306.87
        // below.
        l = std::hypot(dx, dy, e[5] - e[2]);
        a = std::atan2(dy, dx) * 180 / std::numbers::pi;
        if (a < 0) a += 360;
        // A tiny negative angle plus 360 can round to exactly 360; this keeps the result from 0 up
        // to but not including 360.
        if (a >= 360) a = 0;
    }
    *dogleg = flag;
    *length = l;
    *angle = a;
}

}  // extern "C"
