// The planar face of a body whose outward normal is n (NULL_TAG when there
// is none): through the library's face queries, or straight through the
// host's kernel for tests that set their model up below the library.
#ifndef TESTS_SUPPORT_PLANAR_FACE_H
#define TESTS_SUPPORT_PLANAR_FACE_H

#include "host/kernel/engine/kernel.h"
#include "kxapi.h"

namespace kxtest {

inline tag planar_face(tag body, double nx, double ny, double nz) {
    tag_list* faces = nullptr;
    if (KX_MODL_ask_body_faces(body, &faces) != 0) return NULL_TAG;
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    tag found = NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r1 = 0, r2 = 0;
        if (KX_MODL_ask_face_data(f, &type, p, d, box, &r1, &r2, &sense) != 0 || type != 22) continue;
        if (sense * (d[0] * nx + d[1] * ny + d[2] * nz) > 0.999) found = f;
    }
    KX_MODL_delete_list(&faces);
    return found;
}

inline tag host_planar_face(tag body, double nx, double ny, double nz) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && sense * (d[0] * nx + d[1] * ny + d[2] * nz) > 0.999)
            return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

}  // namespace kxtest

#endif
