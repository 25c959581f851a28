// What the drafting stories share: a fresh process with a part displayed
// as the work part in a modelling layout, and the step that makes a
// metric drawing.
#ifndef TESTS_LIBKXAPI_DRAW_DRAW_STORY_H
#define TESTS_LIBKXAPI_DRAW_DRAW_STORY_H

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_draw.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace draw_story {

inline tag fresh_part(const char* file) {
    kxtest::fresh_process();
    const tag part = host::parts::create(file);
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    return part;
}

// The story's step that makes drawing `name` of the metric size code.
inline int create_drawing(const char* name, int size_code, tag* drawing) {
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = size_code;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    return faultsim::step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing(name, &info, drawing); });
}

}  // namespace draw_story

#endif
