// Rough offsets: the caller's record turned into the host's data (each
// entity with its reference), the feature made or changed under its undo
// mark, and read back.
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "host/apps/modeling/bodybuild/rough_offset.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/queries.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_modl_body_build.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

static_assert(sizeof(rough_offset_data::expression_1) == RSO_TEXT_CHARS);

// The record's entities: faces and bodies only; 0 or the record's code.
int check_record(const rough_offset_data* data, int arg) {
    if (!data || data->num_entities < 0 || (data->num_entities > 0 && !data->entities)) return kx::param(arg);
    for (int i = 0; i < data->num_entities; ++i) {
        if (!TAG_allocated_tag(data->entities[i])) return kx::param(arg);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(data->entities[i], &type, &subtype);
        if (type != HOST_TYPE_SOLID || (subtype != HOST_SUBTYPE_FACE && subtype != HOST_SUBTYPE_BODY))
            return kx::param(arg);
    }
    return 0;
}

// The host's data from the caller's record. Its arrays are held by the
// library's holders, which release them whichever way the edit ends; the
// host's reset then finds none left to free.
struct HostData {
    RSO_data_t d{};
    kx::host_ptr<unsigned int> entities, refs;
    // Takes over the arrays that the host put in the data.
    void hold() {
        entities.reset(std::exchange(d.entities, nullptr));
        refs.reset(std::exchange(d.refs, nullptr));
        d.entities = entities.get();
        d.refs = refs.get();
    }
    void reset() {
        entities.reset();
        refs.reset();
        d.entities = d.refs = nullptr;
        RSO_reset_data(&d);
    }
};

int build_data(tag feature, int mode, const rough_offset_data& in, HostData& out) {
    const int init = RSO_init_data(feature, mode, &out.d);
    out.hold();
    if (init != 0) return init;
    out.entities.reset();
    out.refs.reset();
    const int n = in.num_entities;
    out.d.n = n;
    out.entities.reset(static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * static_cast<std::size_t>(n))));
    out.refs.reset(static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * static_cast<std::size_t>(n))));
    out.d.entities = out.entities.get();
    out.d.refs = out.refs.get();
    for (int i = 0; i < n; ++i) {
        const tag e = in.entities[i];
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(e, &type, &subtype);
        out.d.entities[i] = e;
        out.d.refs[i] = subtype == HOST_SUBTYPE_FACE ? ASSO_lookup_into_eid_ref_map(e) : BREF_ask_bref_of_eidbody(e);
    }
    out.d.csys = in.csys != NULL_TAG ? in.csys : RSO_create_wcs();
    std::memcpy(out.d.texts[0], in.expression_1, RSO_TEXT_CHARS);
    std::memcpy(out.d.texts[1], in.expression_2, RSO_TEXT_CHARS);
    std::memcpy(out.d.texts[2], in.expression_3, RSO_TEXT_CHARS);
    out.d.options[0] = in.option_1;
    out.d.options[1] = in.option_2;
    out.d.options[2] = in.option_3;
    out.d.options[3] = in.option_4;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_create_rough_offset(rough_offset_data* data, tag* feature) {
    return kx::frame(
        kx::bare,
        [&] {
            if (int code = check_record(data, 1)) return code;
            return feature ? 0 : kx::param(2);
        },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(1, kx::modl::marks::kCreateRoughOffset, [&] {
                HostData host;
                if (int st = build_data(NULL_TAG, 0, *data, host)) return st;
                unsigned int record = 0;
                const int created = RSO_create_feature(&host.d, &record);
                host.reset();
                if (created == 0) made = record;
                return created;
            });
            if (st == 0) *feature = made;
            return st;
        });
}

KXAPI int KX_MODL_edit_rough_offset(tag feature, rough_offset_data* data) {
    return kx::frame(
        kx::bare, [&] { return check_record(data, 2); },
        [&] {
            return kx::undo_bracket(1, kx::modl::marks::kEditRoughOffset, [&] {
                HostData host;
                if (int st = build_data(feature, 1, *data, host)) return st;
                const int st = RSO_edit_feature(&host.d);
                host.reset();
                return st;
            });
        });
}

KXAPI int KX_MODL_ask_rough_offset(tag feature, rough_offset_data* data) {
    return kx::frame(
        kx::bare,
        [&] {
            // A feature of another kind answers 1 before the record is looked at.
            if (!RSO_is_rough_offset(feature)) return 1;
            if (!data) return kx::param(2);
            HostData host;
            const int read = RSO_read_frec_data(feature, &host.d);
            host.hold();
            if (read != 0) return read;
            // What the host read, kept here while its arrays go back.
            std::vector<tag> entities(host.d.entities, host.d.entities + host.d.n);
            rough_offset_data out{};
            out.num_entities = host.d.n;
            out.csys = host.d.csys;
            std::memcpy(out.expression_1, host.d.texts[0], RSO_TEXT_CHARS);
            std::memcpy(out.expression_2, host.d.texts[1], RSO_TEXT_CHARS);
            std::memcpy(out.expression_3, host.d.texts[2], RSO_TEXT_CHARS);
            out.option_1 = host.d.options[0];
            out.option_2 = host.d.options[1];
            out.option_3 = host.d.options[2];
            out.option_4 = host.d.options[3];
            host.reset();
            // A release that failed fails the call before the caller's
            // array is made.
            kx::detail::raise_pending_release_failure();
            out.entities = kx::copy_array<tag>(std::span<const tag>(entities));
            *data = out;
            return 0;
        });
}

KXAPI void KX_MODL_free_rough_offset_data(rough_offset_data* data) {
    if (!data || !data->entities) return;
    // As KX_free: a host error here is the host's, handled in the call.
    tag* entities = std::exchange(data->entities, nullptr);
    kx::guarded([&] { SM_free(entities); });
}
