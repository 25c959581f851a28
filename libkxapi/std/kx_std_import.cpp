// STL and VRML import and the STL file-type test, over the host's
// importers (host/apps/exchange/mesh_import.h). The caller's parameter
// records are copied field by field into a block of the host's, which
// holds the host's defaults first.
#include "kx_std_stl.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/disp/kx_disp_output_internal.h"

#include "host/apps/exchange/mesh_import.h"
#include "host/base/services/memory.h"

namespace {

void free_stl_block(STL_params_t* p) { SM_free(p); }
void free_vrml_block(FACET_vrml_params_t* p) { SM_free(p); }

void copy_stl_fields(const KX_STD_stl_params_t& from, STL_params_t& to) {
    to.units = from.units;
    to.tolerance = from.tolerance;
    to.max_facets = from.max_facets;
    to.recompute_normals = from.recompute_normals;
    to.require_closed = from.require_closed;
}

void copy_vrml_fields(const KX_STD_vrml_params_t& from, FACET_vrml_params_t& to) {
    to.units = from.units;
    to.tolerance = from.tolerance;
    to.max_facets = from.max_facets;
    to.apply_transforms = from.apply_transforms;
    to.honour_ccw = from.honour_ccw;
    to.skip_other = from.skip_other;
    to.require_closed = from.require_closed;
    to.reserved_1 = from.reserved_1;
    to.reserved_2 = from.reserved_2;
}

// The host's default block with the caller's fields over it, judged by the
// host; false when refused. The block is given back before anything is
// made (the import works on the copy in `out`), so that a failure to free
// it cannot follow a model already made.
bool stl_block(const KX_STD_stl_params_t& params, STL_params_t& out) {
    kx::held<STL_params_t, free_stl_block> block(static_cast<STL_params_t*>(SM_alloc(sizeof(STL_params_t))));
    STL_set_default_params(block.get());
    copy_stl_fields(params, *block.get());
    if (STL_validate_params(block.get()) != 0) return false;
    out = *block.get();
    SM_free(block.release());
    return true;
}

template <class Import>
int import_stl(const char* file_name, const KX_STD_stl_params_t* params, tag* model, int* num_facets,
               Import import) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(model, num_facets);
                         return 0;
                     }),
                     [&] {
                         if (const int st = kx::disp::no_parts_for_output()) return st;
                         return kx::check({{file_name && *file_name, 1}, {params, 2}, {model, 3}, {num_facets, 4}});
                     },
                     [&] {
                         STL_params_t block{};
                         if (!stl_block(*params, block)) return static_cast<int>(KX_ERR_BAD_PARAM_2);
                         import(file_name, &block, model, num_facets);
                         return 0;
                     });
}

}  // namespace

KXAPI int KX_STD_import_stl_binary_file(const char* file_name, const KX_STD_stl_params_t* params, tag* model,
                                        int* num_facets) {
    return import_stl(file_name, params, model, num_facets, STL_import_binary_file);
}

KXAPI int KX_STD_import_stl_ascii_file(const char* file_name, const KX_STD_stl_params_t* params, tag* model,
                                       int* num_facets) {
    return import_stl(file_name, params, model, num_facets, STL_import_ascii_file);
}

KXAPI int KX_STD_set_default_stl_params(KX_STD_stl_params_t* params) {
    return kx::frame([&] { return kx::check({{params, 1}}); },
                     [&] {
                         STL_params_t block{};
                         STL_set_default_params(&block);
                         params->units = block.units;
                         params->tolerance = block.tolerance;
                         params->max_facets = block.max_facets;
                         params->recompute_normals = block.recompute_normals;
                         params->require_closed = block.require_closed;
                         return 0;
                     });
}

KXAPI int KX_STD_ask_stl_file_type(const char* file_name, int* file_type) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(file_type);
                         return 0;
                     }),
                     [&] { return kx::check({{file_name, 1}, {file_type, 2}}); },
                     [&] {
                         const int type = STL_ask_file_type(file_name);
                         if (type < STL_FILE_UNKNOWN || type > STL_FILE_BINARY_SOLID)
                             return static_cast<int>(KX_ERR_BAD_PARAM_2);
                         *file_type = type;
                         return 0;
                     });
}

KXAPI int KX_STD_import_vrml_file(const char* file_name, const KX_STD_vrml_params_t* params, tag* model,
                                  int* num_shapes, int* num_facets, int* num_skipped) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(model, num_shapes, num_facets, num_skipped);
            return 0;
        }),
        [&] {
            if (const int st = kx::disp::no_parts_for_output()) return st;
            return kx::check({{file_name && *file_name, 1},
                              {params, 2},
                              {model, 3},
                              {num_shapes, 4},
                              {num_facets, 5},
                              {num_skipped, 6}});
        },
        [&] {
            kx::held<FACET_vrml_params_t, free_vrml_block> block(
                static_cast<FACET_vrml_params_t*>(SM_alloc(sizeof(FACET_vrml_params_t))));
            FACET_set_default_vrml_params(block.get());
            copy_vrml_fields(*params, *block.get());
            if (FACET_validate_vrml_params(block.get()) != 0) return static_cast<int>(KX_ERR_BAD_PARAM_2);
            // Given back before the model is made (see stl_block).
            const FACET_vrml_params_t copy = *block.get();
            SM_free(block.release());
            FACET_import_vrml(file_name, &copy, model, num_shapes, num_facets, num_skipped);
            return 0;
        });
}

KXAPI int KX_STD_set_default_vrml_params(KX_STD_vrml_params_t* params) {
    return kx::frame([&] { return kx::check({{params, 1}}); },
                     [&] {
                         FACET_vrml_params_t block{};
                         FACET_set_default_vrml_params(&block);
                         params->units = block.units;
                         params->tolerance = block.tolerance;
                         params->max_facets = block.max_facets;
                         params->apply_transforms = block.apply_transforms;
                         params->honour_ccw = block.honour_ccw;
                         params->skip_other = block.skip_other;
                         params->require_closed = block.require_closed;
                         params->reserved_1 = block.reserved_1;
                         params->reserved_2 = block.reserved_2;
                         return 0;
                     });
}
