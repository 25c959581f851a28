// The CLSF of an output (cam_output.h): the text that the CLSF reader
// (cam_clsf.h) reads, one TOOL PATH an operation:
//
//   TOOL PATH/<oper>[,TOOL,<tool>]   the tool: its machine-tool group
//   TLDATA/MILL,<d>,<r>[,<l>]        the tool's values, when its path has
//                                    no tool change before its first
//                                    motion and it has a diameter
//   then per event of the path:
//     motion      FEDRAT/<f> when the feed of a cut motion changes,
//                 RAPID before a rapid, CIRCLE/<centre>,<axis>,<r> before
//                 an arc's end, GOTO/<x>,<y>,<z>,<i>,<j>,<k>
//     205         TLDATA/MILL,<d>,<r>,<l>,<taper>,<tip>
//     211, 212    SPINDL/RPM,<n>,CLW|CCLW and SPINDL/OFF
//     213, 214    COOLNT/FLOOD|MIST|THRU|TAP and COOLNT/OFF
//   END-OF-PATH
//
// Lengths and feeds are in the output units (scaled from the part's),
// written to the session's clsf_decimal_place places (0 to 9; other
// values are held to those limits) with trailing zeros dropped. Other
// events have no CLSF statement and are left out. Operations skipped as
// out of date are named in "$$" comment lines at the head of the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/mom_post.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

namespace host::cam::output {
namespace {

struct ClsfText {
    std::string text;
    int places = 4;
    double scale = 1;
    char buffer[64];

    // A number to the places, trailing zeros (and a bare point) dropped.
    const char* number(double v) {
        std::snprintf(buffer, sizeof buffer, "%.*f", places, v);
        if (std::strchr(buffer, '.')) {
            std::size_t n = std::strlen(buffer);
            while (n > 0 && buffer[n - 1] == '0') buffer[--n] = '\0';
            if (n > 0 && buffer[n - 1] == '.') buffer[--n] = '\0';
        }
        if (std::strcmp(buffer, "-0") == 0) std::strcpy(buffer, "0");
        return buffer;
    }
    ClsfText& put(const char* s) {
        text += s;
        return *this;
    }
    ClsfText& put(const std::string& s) {
        text += s;
        return *this;
    }
    ClsfText& num(double v) {
        text += number(v);
        return *this;
    }
    ClsfText& nums(const double* v, int n, double factor) {
        for (int i = 0; i < n; ++i) {
            if (i) text += ',';
            num(v[i] * factor);
        }
        return *this;
    }
};

template <class T>
T clsf_read(const void* data, std::size_t at) {
    T v{};
    std::memcpy(&v, static_cast<const unsigned char*>(data) + at, sizeof v);
    return v;
}

// A name the reader takes: 1 to 30 letters, digits, '_' and '-'.
bool clsf_name_ok(const std::string& name) {
    if (name.empty() || name.size() > 30) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '-';
    });
}

void clsf_tool_data(ClsfText& out, const double* values, int count) {
    out.put("TLDATA/MILL,");
    out.num(values[0] * out.scale);
    for (int i = 1; i < count; ++i) {
        out.put(",");
        out.num(i < 3 ? values[i] * out.scale : values[i]);
    }
    out.put("\n");
}

void clsf_operation(const Call& call, ClsfText& out, unsigned int op) {
    const std::string name = object_name(op);
    if (!clsf_name_ok(name))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the operation's name %s cannot stand in a CLSF", name.c_str());
    const OperationTool tool = operation_tool(call, op);
    out.put("TOOL PATH/").put(name);
    if (tool.group && clsf_name_ok(tool.name)) out.put(",TOOL,").put(tool.name);
    out.put("\n");
    const int n = CAM_PATH_ask_event_count(op);
    // The tool's values first unless the path changes tools itself
    // before its first motion.
    bool own_change = false;
    for (int i = 0; i < n; ++i) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(op, i, &kind, &data, &size);
        if (kind == CEVENT_KIND_MOTION) break;
        if (kind == CEVENT_KIND_FIRST_COMMAND) own_change = true;
    }
    if (!own_change && tool.diameter > 0) {
        const double r = std::clamp(tool.corner_radius, 0.0, tool.diameter / 2);
        const double values[3] = {tool.diameter, r, tool.flute_length};
        clsf_tool_data(out, values, tool.flute_length > 0 ? 3 : 2);
    }
    double feed = -1;
    double axis[3] = {0, 0, 1};
    for (int i = 0; i < n; ++i) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(op, i, &kind, &data, &size);
        if (!data) continue;
        switch (kind) {
            case CEVENT_KIND_MOTION: {
                if (static_cast<const unsigned char*>(data)[201] == 0) break;
                const double end[3] = {clsf_read<double>(data, 56), clsf_read<double>(data, 64),
                                       clsf_read<double>(data, 72)};
                const double a[3] = {clsf_read<double>(data, 80), clsf_read<double>(data, 88),
                                     clsf_read<double>(data, 96)};
                const double centre[3] = {clsf_read<double>(data, 104), clsf_read<double>(data, 112),
                                          clsf_read<double>(data, 120)};
                const double arc_axis[3] = {clsf_read<double>(data, 128), clsf_read<double>(data, 136),
                                            clsf_read<double>(data, 144)};
                const double radius = clsf_read<double>(data, 152);
                const double f = clsf_read<double>(data, 168);
                const int type = clsf_read<int>(data, 176);
                const bool arc = arc_axis[0] != 0 || arc_axis[1] != 0 || arc_axis[2] != 0;
                if (type == CAM_MOTION_RAPID && !arc) {
                    out.put("RAPID\n");
                } else if (f > 0 && f != feed) {
                    out.put("FEDRAT/").num(f * out.scale).put("\n");
                    feed = f;
                }
                if (arc && radius > 0) {
                    out.put("CIRCLE/").nums(centre, 3, out.scale).put(",").nums(arc_axis, 3, 1).put(",");
                    out.num(radius * out.scale).put("\n");
                }
                out.put("GOTO/").nums(end, 3, out.scale);
                const bool axis_zero = a[0] == 0 && a[1] == 0 && a[2] == 0;
                if (!axis_zero) {
                    out.put(",").nums(a, 3, 1);
                    std::memcpy(axis, a, sizeof axis);
                }
                out.put("\n");
                break;
            }
            case 205: {
                double values[5];
                std::memcpy(values, data, sizeof values);
                if (values[0] > 0) {
                    values[1] = std::clamp(values[1], 0.0, values[0] / 2);
                    for (int k = 2; k < 5; ++k) values[k] = std::max(values[k], 0.0);
                    values[3] = std::min(values[3], 89.999);
                    values[4] = std::min(values[4], 179.999);
                    clsf_tool_data(out, values, 5);
                }
                break;
            }
            case 211: {
                const double rpm = clsf_read<double>(data, 0);
                if (rpm > 0) {
                    out.put("SPINDL/RPM,").num(rpm);
                    out.put(clsf_read<int>(data, 20) == 1 ? ",CCLW\n" : ",CLW\n");
                }
                break;
            }
            case 212: out.put("SPINDL/OFF\n"); break;
            case 213: {
                static const char* const modes[] = {"FLOOD", "MIST", "THRU", "TAP"};
                const int mode = clsf_read<int>(data, 0);
                out.put("COOLNT/").put(mode >= 0 && mode <= 3 ? modes[mode] : "FLOOD").put("\n");
                break;
            }
            case 214: out.put("COOLNT/OFF\n"); break;
            default: break;
        }
    }
    out.put("END-OF-PATH\n");
}

}  // namespace

void write_clsf(const Call& call, const std::vector<unsigned int>& operations, const std::string& file, int units,
                const std::vector<std::string>& skipped) {
    ClsfText out;
    out.places = std::clamp(CP_ask_clsf_decimal_place(), 0, 9);
    const unsigned int setup = SETUP_ask_current_setup();
    const objects::Object* s = objects::find(setup);
    const int part_units = s && s->part ? PART_ask_units(s->part) : PART_UNITS_MM;
    if (part_units == PART_UNITS_MM && units == MOM_UNITS_INCH) out.scale = 1 / 25.4;
    if (part_units == PART_UNITS_INCH && units == MOM_UNITS_MM) out.scale = 25.4;
    out.put("$$ CLSF in ").put(units == MOM_UNITS_INCH ? "INCH" : "MM").put("\n");
    for (const std::string& name : skipped) out.put("$$ NOT OUTPUT, TOOL PATH OUT OF DATE: ").put(name).put("\n");
    for (unsigned int op : operations) clsf_operation(call, out, op);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) call.fail(OUTPUT_ERR_WRITE, "%s cannot be written", file.c_str());
    const bool written = std::fwrite(out.text.data(), 1, out.text.size(), f) == out.text.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) call.fail(OUTPUT_ERR_WRITE, "%s cannot be written", file.c_str());
}

}  // namespace host::cam::output
