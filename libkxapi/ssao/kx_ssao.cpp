// Section-analysis objects: the caller's record converted to and from the
// host's parameter structure, and the object's methods
// (host/apps/machining/ssao/ssao.h) behind the checks of each export.
#include "kx_ssao.h"

#include <cstring>

#include "host/apps/machining/ssao/ssao.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/ssao/kx_ssao_convert.h"

static_assert(sizeof(tag) == sizeof(unsigned int));

namespace kx::ssao {

namespace {

// The fields the two records name alike, either way.
template <class From, class To>
void copy_alike(const From& in, To& out) {
    std::memcpy(out.line, in.line, sizeof out.line);
    out.line_set = in.line_set;
    std::memcpy(out.plane, in.plane, sizeof out.plane);
    out.plane_set = in.plane_set;
    out.profiles_set = in.profiles_set;
    out.n_profiles = in.n_profiles;
    out.profiles = in.profiles;
    out.shown = in.shown;
    out.color = in.color;
    out.own_color = in.own_color;
    out.display_size = in.display_size;
    out.font = in.font;
    out.thick = in.thick;
    out.mode = in.mode;
    out.position = in.position;
    out.interval = in.interval;
    out.faces = in.faces;
    out.n_faces = in.n_faces;
}

}  // namespace

void to_host(const ssao_parms& in, SSAO_parms_t& out) {
    copy_alike(in, out);
    out.disp_e = in.display_flags[0];
    out.disp_f = in.display_flags[1];
    out.disp_g = in.display_flags[2];
    out.disp_h = in.display_flags[3];
    out.from_record = 1;
    out.option_18 = in.option;
    out.option_20 = in.options[0];
    out.option_22 = in.options[1];
    out.option_24 = in.options[2];
    out.option_26 = in.options[3];
}

void to_caller(const SSAO_parms_t& in, ssao_parms& out) {
    copy_alike(in, out);
    out.display_flags[0] = in.disp_e;
    out.display_flags[1] = in.disp_f;
    out.display_flags[2] = in.disp_g;
    out.display_flags[3] = in.disp_h;
    out.option = in.option_18;
    out.options[0] = in.option_20;
    out.options[1] = in.option_22;
    out.options[2] = in.option_24;
    out.options[3] = in.option_26;
}

}  // namespace kx::ssao

namespace {

// The host's structure for the length of a call (208 bytes from the host
// allocator).
using HostParms = kx::host_ptr<SSAO_parms_t>;
HostParms host_parms() {
    HostParms p(static_cast<SSAO_parms_t*>(SM_alloc(sizeof(SSAO_parms_t))));
    std::memset(static_cast<void*>(p.get()), 0, sizeof(SSAO_parms_t));
    return p;
}

// 0 when the object is a section-analysis object: of subtype 1 and, at
// every checking level, of the class SSAO_c, so that no method of the
// class is called on an object of another; else 875381.
int check_ssao(tag object) {
    if (object == NULL_TAG || !host::objects::is_alive(object)) return KX_SSAO_ERR_NOT_SSAO;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    if (subtype != 1) return KX_SSAO_ERR_NOT_SSAO;
    if (!OM_is_subclass(OM_ask_class(object), SSAO_ask_class())) return KX_SSAO_ERR_NOT_SSAO;
    return 0;
}

// The frame of the functions that call a method of the object.
template <class Work>
int on_ssao(tag object, Work&& work) {
    return kx::frame([&] {
        if (int st = check_ssao(object)) return st;
        return work();
    });
}

}  // namespace

KXAPI int KX_SSAO_init_parms(ssao_parms* parms) {
    return kx::frame([&] {
        if (int st = kx::check({{parms, 1}})) return st;
        HostParms host = host_parms();
        SSAO_init_parm_struct(host.get());
        kx::ssao::to_caller(*host.get(), *parms);
        return 0;
    });
}

KXAPI int KX_SSAO_free_parms(ssao_parms* parms) {
    return kx::frame([&] {
        if (int st = kx::check({{parms, 1}})) return st;
        if (parms->faces) {
            kx::free_and_clear(parms->faces);
            parms->n_faces = 0;
        }
        if (parms->profiles) {
            kx::free_and_clear(parms->profiles);
            parms->n_profiles = 0;
            parms->profiles_set = 0;
            if (parms->mode == KX_SSAO_MODE_PROFILE) parms->mode = KX_SSAO_MODE_NONE;
        }
        return 0;
    });
}

KXAPI int KX_SSAO_ask_parms(tag ssao, ssao_parms* parms) {
    // The arrays the object hands out are the caller's only when the call
    // succeeds: a failure (the host structure's release included) gives
    // them back and takes them out of the record.
    kx::FailureMemory memory;
    bool written = false;
    const auto give_back = [&] {
        memory.release();
        if (!written) return;
        parms->profiles = nullptr;
        parms->n_profiles = 0;
        parms->faces = nullptr;
        parms->n_faces = 0;
    };
    return kx::frame(kx::standard, kx::on_error(give_back), kx::detail::NoPrologue{}, [&]() -> int {
        if (int st = check_ssao(ssao)) return st;
        if (int st = kx::check({{parms, 2}})) return st;
        HostParms host = host_parms();
        memory.set();
        SSAO_ask_parms(ssao, host.get());
        kx::ssao::to_caller(*host.get(), *parms);
        written = true;
        return 0;
    });
}

KXAPI int KX_SSAO_create(ssao_parms* parms, tag* ssao) {
    return kx::frame([&] {
        if (int st = kx::check({{parms, 1}, {ssao, 2}})) return st;
        if (CONTEXT_ask_work_part() == NULL_TAG) return kx::kPartNotLoaded;
        tag made = NULL_TAG;
        // The object, its tag and the structure's release in one step: a
        // failure after the object was made takes it back.
        const int st = kx::edit_with_tail([&] {
            HostParms host = host_parms();
            kx::ssao::to_host(*parms, *host.get());
            const OM_class_descriptor_t* cls = OM_ask_class_descriptor(SSAO_ask_class());
            void* object = cls && cls->create ? cls->create(host.get()) : nullptr;
            if (!object) return static_cast<int>(KX_SSAO_ERR_NOT_CREATED);
            made = OM_ask_tag(object);
            return 0;
        });
        if (st == 0) *ssao = made;
        return st;
    });
}

KXAPI int KX_SSAO_create_sections(tag ssao, double from, double to) {
    return on_ssao(ssao, [&] {
        return kx::edit_with_tail([&] {
            SSAO_create_sections(ssao, from, to);
            return 0;
        });
    });
}

KXAPI int KX_SSAO_set_line(tag ssao, tag line) {
    return on_ssao(ssao, [&] {
        SSAO_set_line(ssao, line);
        return 0;
    });
}

KXAPI int KX_SSAO_set_plane(tag ssao, tag plane) {
    return on_ssao(ssao, [&] {
        SSAO_set_plane(ssao, plane);
        return 0;
    });
}

KXAPI int KX_SSAO_set_profile_curves(tag ssao, int count, tag* curves) {
    return on_ssao(ssao, [&] {
        return SSAO_set_profile_curves(ssao, count, curves) ? 0 : static_cast<int>(KX_SSAO_ERR_PROFILE_CURVES);
    });
}

KXAPI int KX_SSAO_set_faces(tag ssao, int count, tag* faces) {
    return on_ssao(ssao, [&] {
        SSAO_set_faces(ssao, count, faces);
        return 0;
    });
}

KXAPI int KX_SSAO_set_mode(tag ssao, int mode) {
    return on_ssao(ssao, [&] { return SSAO_set_mode(ssao, mode) != 0 ? static_cast<int>(KX_SSAO_ERR_MODE) : 0; });
}

KXAPI int KX_SSAO_set_position(tag ssao, double position) {
    return on_ssao(ssao, [&] {
        SSAO_set_position(ssao, position);
        return 0;
    });
}

KXAPI int KX_SSAO_set_interval(tag ssao, double interval) {
    return on_ssao(ssao, [&] {
        SSAO_set_interval(ssao, interval);
        return 0;
    });
}

KXAPI int KX_SSAO_ask_position_limits(tag ssao, double limits[2]) {
    return on_ssao(ssao, [&] {
        if (int st = kx::check({{limits, 2}})) return st;
        SSAO_ask_position_limits(ssao, limits);
        return 0;
    });
}

KXAPI int KX_SSAO_ask_interval_limits(tag ssao, double limits[2]) {
    return on_ssao(ssao, [&] {
        if (int st = kx::check({{limits, 2}})) return st;
        SSAO_ask_interval_limits(ssao, limits);
        return 0;
    });
}

KXAPI int KX_SSAO_set_disp_parms(tag ssao, ssao_disp_parms* disp) {
    return on_ssao(ssao, [&] {
        if (int st = kx::check({{disp, 2}})) return st;
        // D and E to H shape a view display of the object, which is not
        // drawn: a record that asks other than their defaults is refused
        // before any setter runs.
        if (disp->display_size != 1 || disp->flag_e || disp->flag_f || disp->flag_g || disp->flag_h)
            return static_cast<int>(KX_ERR_BAD_PARAM_2);
        return kx::edit_with_tail([&] {
            // A, B and C, then F and G, only where they differ.
            if (SSAO_ask_shown(ssao) != disp->shown) SSAO_set_shown(ssao, disp->shown);
            if (SSAO_ask_color(ssao) != disp->color) SSAO_set_color(ssao, disp->color);
            if (SSAO_ask_own_color(ssao) != disp->own_color) SSAO_set_own_color(ssao, disp->own_color);
            if (SSAO_ask_display_flag(ssao, 1) != disp->flag_f) SSAO_set_display_flag(ssao, 1, disp->flag_f);
            if (SSAO_ask_display_flag(ssao, 2) != disp->flag_g) SSAO_set_display_flag(ssao, 2, disp->flag_g);
            SSAO_set_display_size(ssao, disp->display_size);
            SSAO_set_display_flag(ssao, 0, disp->flag_e);
            SSAO_set_display_flag(ssao, 3, disp->flag_h);
            SSAO_set_font(ssao, disp->font);
            SSAO_set_thick(ssao, disp->thick);
            return 0;
        });
    });
}

KXAPI int KX_SSAO_ask_is_ssao(tag object, unsigned char* is_ssao) {
    return kx::frame(kx::bare, [&] {
        if (int st = kx::check({{is_ssao, 2}})) return st;
        *is_ssao = 0;
        if (object == NULL_TAG || !host::objects::is_alive(object)) return 0;  // a tag of no object is none
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(object, &type, &subtype);
        *is_ssao = subtype == 1 ? 1 : 0;
        return 0;
    });
}
