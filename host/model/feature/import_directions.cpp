// Datum planes, datum axes and planes in a part import
// (host/kernel/io/kernel_io.h): each source object becomes one of the same
// type in the work part, through the placed point along the turned
// direction. A copy stands alone: the datum feature that made the source's
// object is not imported.
#include <cmath>

#include "host/base/services/objects.h"
#include "host/kernel/io/kernel_io.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/entity_types.h"

namespace {

unsigned int copy_direction(unsigned int object, unsigned int work, const double t[12]) {
    const host::objects::Object* o = host::objects::find(object);
    double p[3], d[3];
    if (!o || !host::profiles::direction_data(object, p, d)) return 0;
    double q[3], e[3];
    for (int r = 0; r < 3; ++r) {
        q[r] = t[r * 4] * p[0] + t[r * 4 + 1] * p[1] + t[r * 4 + 2] * p[2] + t[r * 4 + 3];
        // The transform's scale goes again when the direction is made unit.
        e[r] = t[r * 4] * d[0] + t[r * 4 + 1] * d[1] + t[r * 4 + 2] * d[2];
    }
    return host::profiles::create_direction_object(work, o->type, q, e);
}

const bool registered = [] {
    for (int type : {HOST_TYPE_DATUM_PLANE, HOST_TYPE_DATUM_AXIS, HOST_TYPE_PLANE})
        host::kernel_io::register_import_copier({type, PX_IMPORT_DATUMS, copy_direction});
    return true;
}();

}  // namespace
