// The tolerancing tag query: the objects a tolerancing object refers to,
// sorted into curves (lines and arcs) and annotations (drafting objects
// and dimensions).
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kModule = "kx_gdt_tags";

// A host tag set, deleted on every way out.
struct TagSet {
    unsigned int handle = OM_create_tag_set();
    ~TagSet() {
        kx::release([this] { OM_delete_tag_set(handle); });
    }
};

struct Flattened {
    int count = 0;
    unsigned int* tags = nullptr;
    ~Flattened() {
        if (tags) kx::release([this] { SM_free(tags); });
    }
};

// Appends one tag to a caller array (persistent pool), growing it by one.
void append(tag** array, int* count, tag t) {
    *array = static_cast<tag*>(kx::gdt::gdt_realloc(0, *array, *count, *count + 1, sizeof(tag)));
    (*array)[*count] = t;
    ++*count;
}

}  // namespace

extern "C" {

KXAPI int KX_GDT_ask_tags(tag object, tag** curves, int* num_curves, tag** annotations, int* num_annotations) {
    constexpr kx::Opts opts{.check_init = false};
    return kx::frame(opts, [&] {
        if (const int st = kx::check({{curves, 2}, {num_curves, 3}, {annotations, 4}, {num_annotations, 5}}))
            return st;
        // Host scratch that fails to go back goes with the mark.
        const kx::MemoryMark scratch;
        TagSet set;
        (void)RM_ask_entity_type(object);  // the object must live
        kx::clear(curves, num_curves, annotations, num_annotations);
        TOL_FEAT_add_referenced_objects(object, set.handle);
        Flattened all;
        OM_flatten_tag_set(set.handle, &all.count, &all.tags);
        for (int i = 0; i < all.count; ++i) {
            const tag t = all.tags[i];
            switch (RM_ask_entity_type(t)) {
                case HOST_TYPE_LINE:
                case HOST_TYPE_ARC: append(curves, num_curves, t); break;
                case HOST_TYPE_NOTE:
                case HOST_TYPE_DIMENSION: append(annotations, num_annotations, t); break;
                default: ERROR_internal(kModule, __LINE__, "%s", "Invalid object detected!");
            }
        }
        return 0;
    });
}

}  // extern "C"
