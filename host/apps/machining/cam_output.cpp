// Output of the part's setup (cam_output.h): the choice of what to
// output, the handling of paths that are out of date, the figures of a
// shop document, and the file written beside its name and renamed into
// place. The program's and the CLSF's texts are written by
// cam_output_program.cpp and cam_output_clsf.cpp.
//
// The whole output is one step of the model: the paths generated (mode 0)
// and the output states set are rolled back with a snapshot when any part
// of it fails, and the partial file is removed.
#include "host/apps/machining/cam_output.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/mom_post.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

namespace host::cam::output {
namespace {

namespace hc = host::cam;

// The keys of a template-key file; a file that cannot be read or whose
// keys do not parse raises its code.
bool out_has_key(const Call& call, const char* file, const std::string& key) {
    if (!file) call.fail(CAM_ERR_NO_SESSION, "the session has no template file");
    std::string text;
    if (const int code = hc::read_file(file, hc::kMaxKeyText, text); code != 0)
        call.fail(code, "the template file %s cannot be read", file);
    std::vector<std::string> keys;
    std::string why;
    if (const int code = hc::read_template_keys(text, keys, &why); code != 0)
        call.fail(code, "the template file %s: %s", file, why.c_str());
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The value of `name=` in the key's section of a template-key file ("" for
// none).
std::string out_section_value(const char* file, const std::string& key, const std::string& name) {
    std::string text;
    std::map<std::string, std::string> section;
    if (hc::read_file(file, hc::kMaxKeyText, text) != 0 || !hc::template_section(text, key, section)) return {};
    return section[name];
}

bool out_is_operation(unsigned int object) {
    const objects::Object* o = objects::find(object);
    return o && hc::is_operation_class(o->cls);
}

// The operations beneath a program group in program order: depth first,
// members in their order.
void out_collect(unsigned int object, std::vector<unsigned int>& operations) {
    if (out_is_operation(object)) {
        operations.push_back(object);
        return;
    }
    const hc::Row* row = hc::find_row(object);
    if (!row) return;
    const std::vector<unsigned int> members = row->members;
    for (unsigned int m : members)
        if (hc::is_cam_object(m)) out_collect(m, operations);
}

// The program group or operation of the name beneath (or being) the
// program root; "" the root.
unsigned int out_find_object(const Call& call, unsigned int setup, const char* name) {
    void* root = SETUP_ask_root(TAG_ask_pointer_of_tag(setup), CAM_VIEW_PROGRAM);
    if (!root) call.fail(OUTPUT_ERR_NO_OBJECT, "the setup has no program root");
    const unsigned int root_tag = OM_ask_object_tag(root);
    if (!*name || strcasecmp(object_name(root_tag).c_str(), name) == 0) return root_tag;
    void* found = NCGRP_ask_object_of_name(root, name);
    if (!found) call.fail(OUTPUT_ERR_NO_OBJECT, "no program group or operation %s", name);
    return OM_ask_object_tag(found);
}

bool out_of_date(unsigned int operation) {
    void* o = TAG_ask_pointer_of_tag(operation);
    return !OPR_is_generated(o) || OPR_is_edited_since_generated(o);
}

// Paths out of date by the mode: generated (0), refused (1) or skipped
// (2, their names in `skipped`); answers the operations to output, those
// with a path.
std::vector<unsigned int> out_prepare(const Call& call, const std::vector<unsigned int>& all, int mode,
                                      std::vector<std::string>& skipped, std::vector<unsigned int>* shown) {
    if (mode == 1)
        for (unsigned int op : all)
            if (out_of_date(op))
                call.fail(OUTPUT_ERR_OUT_OF_DATE, "the tool path of %s is out of date", object_name(op).c_str());
    std::vector<unsigned int> with_path;
    for (unsigned int op : all) {
        if (out_of_date(op)) {
            if (mode == 2) {
                skipped.push_back(object_name(op));
                continue;
            }
            CAM_OPER_generate_path(op);
        }
        if (shown) shown->push_back(op);
        if (CAM_PATH_ask_event_count(op) > 0) with_path.push_back(op);
    }
    return with_path;
}

// The file made empty to be written, or OUTPUT_ERR_WRITE.
void out_open_partial(const Call& call, const std::string& partial, const std::string& file) {
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) call.fail(OUTPUT_ERR_WRITE, "%s cannot be written: %s", file.c_str(), std::strerror(errno));
    if (std::fclose(f) != 0) {
        std::remove(partial.c_str());
        call.fail(OUTPUT_ERR_WRITE, "%s cannot be written", file.c_str());
    }
}

// REAL "rapid_rate" of the operation, else of its group in the
// machine-tool view (the machine root for none) and the groups above it up
// to the root; 0 for none.
double out_rapid_rate(unsigned int op) {
    const hc::Row* row = hc::find_row(op);
    unsigned int at = op;
    for (int depth = 0; row && depth < 4096; ++depth) {
        if (const hc::Param* p = hc::find_param(*row, "rapid_rate");
            p && (p->kind == hc::Param::Real || p->kind == hc::Param::Int)) {
            const double v = p->kind == hc::Param::Real ? p->r : static_cast<double>(p->i);
            return std::isfinite(v) && v > 0 ? v : 0;
        }
        unsigned int next = at == op ? row->views[CAM_VIEW_MACHINE_TOOL] : row->parent;
        // An operation in no machine-tool group takes the machine root's.
        if (at == op && (next == 0 || !hc::is_cam_object(next)))
            if (void* root = SETUP_ask_root(TAG_ask_pointer_of_tag(SETUP_ask_current_setup()), CAM_VIEW_MACHINE_TOOL))
                next = OM_ask_object_tag(root);
        if (next == 0 || !hc::is_cam_object(next) || next == SETUP_ask_current_setup()) break;
        at = next;
        row = hc::find_row(at);
    }
    return 0;
}

// The figures of the shop document.
Document out_document(const Call& call, unsigned int setup, unsigned int root, const std::vector<unsigned int>& shown,
                      const std::vector<std::string>& skipped) {
    Document doc;
    const objects::Object* s = objects::find(setup);
    const unsigned int part = s ? s->part : 0;
    doc.part = object_name(part);
    if (doc.part.empty() && part)
        if (const objects::PartInfo* info = objects::part_info(part)) doc.part = info->file;
    doc.setup = object_name(setup);
    doc.units = part && PART_ask_units(part) == PART_UNITS_INCH ? "INCH" : "MM";
    doc.program = object_name(root);
    doc.skipped = skipped;
    for (unsigned int op : shown) {
        OperationFigures f;
        f.operation = op;
        f.name = object_name(op);
        if (const hc::Row* row = hc::find_row(op)) {
            f.type_name = row->type_name;
            f.subtype = row->subtype_name;
        }
        void* pointer = TAG_ask_pointer_of_tag(op);
        if (void* program = OPR_ask_parent_in_view(pointer, CAM_VIEW_PROGRAM))
            f.program = object_name(OM_ask_object_tag(program));
        const OperationTool tool = operation_tool(call, op);
        f.tool = tool.name;
        f.tool_diameter = tool.diameter;
        f.feed = hc::oper_real(call, op, "feed_cut", 0);
        f.spindle_rpm = hc::oper_real(call, op, "spindle_rpm", 0);
        f.rapid_rate = out_rapid_rate(op);
        f.has_path = CAM_PATH_ask_event_count(op) > 0;
        if (f.has_path) {
            f.path_length = CAM_PATH_ask_length(op, CAM_MOTION_ALL);
            f.rapid_length = CAM_PATH_ask_length(op, CAM_MOTION_MASK(CAM_MOTION_RAPID));
            f.cutting_length = std::max(0.0, f.path_length - f.rapid_length);
            // A feed or rapid rate of 0 gives no time of its own (no
            // motion of that kind can be timed).
            if (f.feed > 0) f.time += f.cutting_length / f.feed;
            if (f.rapid_rate > 0) f.time += f.rapid_length / f.rapid_rate;
            doc.total_time += f.time;
        }
        if (tool.group) {
            auto it = std::find_if(doc.tools.begin(), doc.tools.end(),
                                   [&](const ToolFigures& t) { return t.name == tool.name; });
            if (it == doc.tools.end()) {
                ToolFigures t;
                t.name = tool.name;
                if (const hc::Row* row = hc::find_row(tool.group)) t.subtype = row->subtype_name;
                t.diameter = tool.diameter;
                doc.tools.push_back(t);
                it = doc.tools.end() - 1;
            }
            it->operations.push_back(f.name);
        }
        doc.operations.push_back(std::move(f));
    }
    return doc;
}

void out_mark_output(const std::vector<unsigned int>& operations) {
    for (unsigned int op : operations) OPR_mark_output(TAG_ask_pointer_of_tag(op));
}

}  // namespace

std::string object_name(unsigned int object) {
    const objects::Object* o = object ? objects::find(object) : nullptr;
    return o ? std::string(o->name.c_str()) : std::string();
}

OperationTool operation_tool(const Call& call, unsigned int operation) {
    OperationTool tool;
    void* pointer = TAG_ask_pointer_of_tag(operation);
    void* group = OPR_ask_parent_in_view(pointer, CAM_VIEW_MACHINE_TOOL);
    if (group) {
        const unsigned int g = OM_ask_object_tag(group);
        const hc::Row* row = hc::find_row(g);
        const bool null_group = row && row->subtype_name == "NONE";
        if (row && row->parent != SETUP_ask_current_setup() && !null_group) {
            tool.group = g;
            tool.name = object_name(g);
        }
    }
    if (const hc::Param* p = hc::params::value_by_name(operation, "tool_number");
        p && (p->kind == hc::Param::Int || p->kind == hc::Param::Real))
        tool.number = static_cast<int>(std::max<std::int64_t>(0, hc::params::int_value(*p)));
    tool.diameter = hc::oper_real(call, operation, "diameter", 0);
    tool.corner_radius = hc::oper_real(call, operation, "corner_radius", 0);
    tool.flute_length = hc::oper_real(call, operation, "flute_length", 0);
    return tool;
}

}  // namespace host::cam::output

extern "C" void SETUP_generate_output(const char* a, const char* b, const char* c, const char* d, int kind, int mode) {
    auto call = HOST_ENTRY_TEXT(c, a, b, kind, mode);
    namespace ho = host::cam::output;
    if (kind != SETUP_OUTPUT_PROGRAM && kind != SETUP_OUTPUT_CLSF && kind != SETUP_OUTPUT_SHOP_DOC)
        call.fail(HOST_ERR_BAD_ARGUMENT, "output kind %d", kind);
    if (mode < 0 || mode > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    // A shop document takes no group or post: a and b are null or "".
    if (kind == SETUP_OUTPUT_SHOP_DOC) {
        if ((a && *a) || (b && *b)) call.fail(HOST_ERR_BAD_ARGUMENT, "a shop document takes no group or post");
    } else {
        call.need(a, "the group name");
        call.need(b, "the post key");
    }
    call.need(c, kind == SETUP_OUTPUT_SHOP_DOC ? "the template key" : "the output file");
    call.need(d, kind == SETUP_OUTPUT_SHOP_DOC ? "the output file" : "the units");
    const std::string key = kind == SETUP_OUTPUT_SHOP_DOC ? c : b;
    const std::string file = kind == SETUP_OUTPUT_SHOP_DOC ? d : c;
    if (file.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "no output file");

    CAM_session_t session = CAM_session_ask_current();
    if (!session) call.fail(CAM_ERR_NO_SESSION, "the work part has no manufacturing session");
    const unsigned int setup = SETUP_ask_current_setup();
    if (!setup) call.fail(OUTPUT_ERR_NO_SETUP, "the part has no setup");
    const host::objects::Object* setup_object = host::objects::find(setup);
    const unsigned int part = setup_object ? setup_object->part : 0;

    int units = part && PART_ask_units(part) == PART_UNITS_INCH ? MOM_UNITS_INCH : MOM_UNITS_MM;
    if (kind != SETUP_OUTPUT_SHOP_DOC) {
        if (std::strcmp(d, "MM") == 0) units = MOM_UNITS_MM;
        else if (std::strcmp(d, "INCH") == 0) units = MOM_UNITS_INCH;
        else if (*d) call.fail(HOST_ERR_BAD_ARGUMENT, "units %s (MM, INCH or \"\")", d);
    }
    const char* key_file = kind == SETUP_OUTPUT_PROGRAM ? CAM_session_ask_post_template(session)
                           : kind == SETUP_OUTPUT_CLSF  ? CAM_session_ask_clsf_template(session)
                                                        : CAM_session_ask_doc_template(session);
    if (!ho::out_has_key(call, key_file, key)) call.fail(OUTPUT_ERR_NO_KEY, "%s has no key %s", key_file, key.c_str());
    // The CLSF written is the host's own text (cam_clsf.h): a key of
    // another format is refused rather than written in the wrong one.
    if (kind == SETUP_OUTPUT_CLSF) {
        const std::string format = ho::out_section_value(key_file, key, "format");
        if (!format.empty() && format != "standard")
            call.fail(OUTPUT_ERR_FORMAT, "the CLSF format %s of %s is not written here", format.c_str(), key.c_str());
    }

    const unsigned int object = ho::out_find_object(call, setup, kind == SETUP_OUTPUT_SHOP_DOC ? "" : a);
    std::vector<unsigned int> all;
    ho::out_collect(object, all);

    const std::string partial = file + ".partial";
    if (kind != SETUP_OUTPUT_SHOP_DOC) ho::out_open_partial(call, partial, file);

    const host::ModelSnapshot before = host::snapshot_model();
    std::string failure;
    const int code = host::caught(
        [&] {
            std::vector<std::string> skipped;
            std::vector<unsigned int> shown;
            const std::vector<unsigned int> operations = ho::out_prepare(call, all, mode, skipped, &shown);
            if (kind == SETUP_OUTPUT_SHOP_DOC) {
                const ho::Document doc = ho::out_document(call, setup, object, shown, skipped);
                ho::write_shop_document(call, doc, key, file);
                return;
            }
            if (kind == SETUP_OUTPUT_PROGRAM) ho::write_program(call, operations, key, partial, units, skipped);
            else ho::write_clsf(call, operations, partial, units, skipped);
            ho::out_mark_output(operations);
            if (std::rename(partial.c_str(), file.c_str()) != 0)
                call.fail(OUTPUT_ERR_WRITE, "%s cannot be written: %s", file.c_str(), std::strerror(errno));
        },
        &failure);
    if (code != 0) {
        if (kind != SETUP_OUTPUT_SHOP_DOC) std::remove(partial.c_str());
        host::restore_model(before);
        const std::string own = std::string(call.name()) + ": ";
        if (failure.compare(0, own.size(), own) == 0) failure.erase(0, own.size());
        call.fail(code, "%s", failure.c_str());
    }
}
