// The kernel journal, the error traceback switch and the host's part
// import (host/kernel/io/kernel_io.h).
#include "host/kernel/io/kernel_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/entities/wcs.h"
#include "host/kernel/curves/splines.h"
#include "host/store/parts/parts.h"
#include "host/kernel/engine/checks.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/base/service_state.h"
#include "host/platform/support/support.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

zrwrld_t zrwrld_ = {0, {0}};

namespace {

struct Traceback {
    int on = 0;
};
Traceback& traceback() { return host::service_state<Traceback>("error traceback"); }
const bool registered = (traceback(), true);

std::string journal_file() {
    if (zrwrld_.journal_file[0] == '\0')
        std::snprintf(zrwrld_.journal_file, sizeof zrwrld_.journal_file, "%s", "kernel_journal.txt");
    return zrwrld_.journal_file;
}

base_import_t& last_import() { return host::service_state<base_import_t>("last part import record"); }

bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}


// What a part import copies beyond the kernel's and the store's objects.
struct ImportRegistry {
    std::vector<host::kernel_io::ImportCopier> copiers;
    host::kernel_io::ExpressionImport expressions = nullptr;
};
ImportRegistry& import_registry() {
    static ImportRegistry r;
    return r;
}

bool options_in_range(const base_import_t& r) {
    const auto layer = [](int v) { return v >= 0 && v <= PX_IMPORT_LAST_LAYER; };
    return layer(r.options[0]) && r.options[1] >= 0 && r.options[1] <= PX_IMPORT_LAST_EXPRESSION &&
           r.options[2] >= 0 && r.options[2] <= PX_IMPORT_ALL && layer(r.options[3]) && layer(r.options[4]) &&
           r.flags[0] <= 1 && r.flags[1] <= 1;
}

// Where the copies go: each source point p to point + scale (px X + py Y +
// pz Z), as rows of a 3 x 4 transform (t), and the rotation alone (rows of
// the turned frame: r[i] is where the source's axis i goes).
struct Placement {
    double t[12];
    double r[9];
    double scale;
};

Placement placement(const double matrix[9], const double point[3], double scale, bool in_wcs) {
    double rows[9], origin[3];
    std::copy(matrix, matrix + 9, rows);
    std::copy(point, point + 3, origin);
    if (const unsigned int wcs = in_wcs ? WCS_ask_tag() : 0; wcs != 0) {
        // Matrix and point are given in the work coordinate system.
        double w[9], o[3];
        unsigned int m = 0;
        ES_ask_matrix_tag_of_entity(wcs, &m);
        ES_ask_elements_of_matrix(m, w);
        ES_ask_csys_origin(wcs, o);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                rows[r * 3 + k] = matrix[r * 3] * w[k] + matrix[r * 3 + 1] * w[3 + k] + matrix[r * 3 + 2] * w[6 + k];
        for (int k = 0; k < 3; ++k) origin[k] = o[k] + point[0] * w[k] + point[1] * w[3 + k] + point[2] * w[6 + k];
    }
    Placement p{};
    p.scale = scale;
    std::copy(rows, rows + 9, p.r);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) p.t[r * 4 + c] = scale * rows[c * 3 + r];
        p.t[r * 4 + 3] = origin[r];
    }
    return p;
}

void place(const Placement& at, const double in[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = at.t[r * 4] * in[0] + at.t[r * 4 + 1] * in[1] + at.t[r * 4 + 2] * in[2] + at.t[r * 4 + 3];
}
// A direction turned (not scaled, not moved).
void turn(const Placement& at, const double in[3], double out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = in[0] * at.r[k] + in[1] * at.r[3 + k] + in[2] * at.r[6 + k];
}

// The matrix of a curve in the source turned, as a new matrix object of
// the work part; `local` then takes a point given in the source matrix's
// frame to the new matrix's frame.
struct TurnedFrame {
    unsigned int matrix = 0;
    double rows[9];
};
TurnedFrame turned_frame(const Placement& at, unsigned int source_matrix, unsigned int work) {
    double m[9];
    ES_ask_elements_of_matrix(source_matrix, m);
    TurnedFrame f;
    for (int i = 0; i < 3; ++i) turn(at, m + 3 * i, f.rows + 3 * i);
    ES_create_matrix_in_part(work, f.rows, 3, &f.matrix);
    return f;
}
// The move of the placement in a turned frame's coordinates.
void move_in_frame(const Placement& at, const TurnedFrame& f, double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = at.t[3] * f.rows[3 * i] + at.t[7] * f.rows[3 * i + 1] + at.t[11] * f.rows[3 * i + 2];
}

unsigned int copy_curve(const host::objects::Object& o, unsigned int work, const Placement& at) {
    unsigned int out = 0;
    switch (o.type) {
    case HOST_TYPE_POINT: {
        double p[3], q[3];
        ES_ask_coordinates_of_point(o.tag, p);
        place(at, p, q);
        ES_create_point(q, &out);
        return out;
    }
    case HOST_TYPE_LINE: {
        double a[3], b[3], ends[6];
        ES_ask_coordinates_of_line(o.tag, a, b);
        place(at, a, ends);
        place(at, b, ends + 3);
        ES_create_line_in_part(work, ends, &out);
        return out;
    }
    case HOST_TYPE_ARC: {
        // The centre is kept in the matrix's frame: scaled, then moved by
        // the placement's move seen in the turned frame.
        double d[6], move[3];
        ES_ask_data_of_arc(o.tag, d);
        const TurnedFrame f = turned_frame(at, CURVE_ask_matrix_of_entity(o.tag), work);
        move_in_frame(at, f, move);
        for (int i = 0; i < 3; ++i) d[2 + i] = at.scale * d[2 + i] + move[i];
        d[5] *= at.scale;
        ES_create_arc(d, f.matrix, &out);
        return out;
    }
    case HOST_TYPE_CONIC: {
        double v[13], move[3];
        es0610_(&o.tag, v);
        const TurnedFrame f = turned_frame(at, CURVE_ask_matrix_of_entity(o.tag), work);
        move_in_frame(at, f, move);
        // Positions in the plane and the semi-axes scale; an ellipse's
        // parameters are angles, a parabola's and a hyperbola's lengths.
        for (int i : {CONIC_V_START_X, CONIC_V_START_Y, CONIC_V_END_X, CONIC_V_END_Y, CONIC_V_CENTER_X,
                      CONIC_V_CENTER_Y, CONIC_V_HEIGHT, CONIC_V_K1, CONIC_V_K2})
            v[i] *= at.scale;
        if (o.subtype != HOST_CONIC_ELLIPSE) {
            v[CONIC_V_START] *= at.scale;
            v[CONIC_V_END] *= at.scale;
        }
        v[CONIC_V_CENTER_X] += move[0];
        v[CONIC_V_START_X] += move[0];
        v[CONIC_V_END_X] += move[0];
        v[CONIC_V_CENTER_Y] += move[1];
        v[CONIC_V_START_Y] += move[1];
        v[CONIC_V_END_Y] += move[1];
        v[CONIC_V_HEIGHT] += move[2];
        const int type = o.subtype;
        es0600_(&type, v, &f.matrix, &out);
        return out;
    }
    case CURVE_SPLINE: {
        int n = 0, order = 0;
        es0911_(&o.tag, &n, &order);
        std::vector<double> poles(4 * static_cast<std::size_t>(n)), knots(static_cast<std::size_t>(n + order));
        es0910_(&o.tag, poles.data(), knots.data());
        // The poles come weighted (w x, w y, w z, w) and are made again
        // from (x, y, z, w): each placed, its weight kept.
        for (int i = 0; i < n; ++i) {
            double* p = &poles[4 * static_cast<std::size_t>(i)];
            const double unweighted[3] = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
            place(at, unweighted, p);
        }
        const int st = BC_create_nurb(n, order, knots.data(), poles.data(), &out, 0, 0);
        (void)st;  // 1: the data was fixed up; the curve is made all the same
        return out;
    }
    default:
        return 0;
    }
}

// The copy of one object of the source, of a kind asked for (0 for an
// object not copied); *kind its PX_IMPORT_* bit.
unsigned int copy_object(const host::objects::Object& o, unsigned int work, const Placement& at, int kinds,
                         int* kind) {
    if (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY) {
        int body = 0;
        es7010_(&o.tag, &body);
        if (body == 0) return 0;
        int type = 0;
        ZQ_BODY_ask_type(body, &type);
        *kind = type == ZQ_BODY_SOLID ? PX_IMPORT_SOLIDS : PX_IMPORT_SHEETS;
        if ((kinds & *kind) == 0) return 0;
        int copy = 0;
        ZQ_BODY_copy(body, at.t, 0, &copy);
        unsigned int copied = 0;
        pxlook_(&copy, &copied);
        return copied;
    }
    if (o.type == HOST_TYPE_POINT || o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC ||
        o.type == HOST_TYPE_CONIC || o.type == CURVE_SPLINE) {
        *kind = PX_IMPORT_CURVES;
        if ((kinds & *kind) == 0) return 0;
        return copy_curve(o, work, at);
    }
    for (const host::kernel_io::ImportCopier& c : import_registry().copiers) {
        if (c.type != o.type) continue;
        *kind = c.kind;
        if ((kinds & c.kind) == 0) return 0;
        return c.copy(o.tag, work, at.t);
    }
    return 0;
}
}  // namespace

extern "C" {

void KI_coment(int length, const char* text) {
    auto call = HOST_ENTRY_TEXT(text, length);
    call.need(text, "the comment");
    if (length < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a comment of %d characters", length);
    std::ofstream out(journal_file(), std::ios::app);
    out << "comment: " << std::string(text, strnlen(text, static_cast<std::size_t>(length))) << '\n';
    if (!out) call.fail(HOST_ERR_BAD_ARGUMENT, "the journal %s cannot be written", zrwrld_.journal_file);
}

void ERROR_set_traceback(int on) {
    HOST_ENTRY(on);
    traceback().on = on != 0;
}

int ERROR_ask_traceback(void) { return traceback().on; }

void PART_locate(const char* name, char* buffer) {
    auto call = HOST_ENTRY_TEXT(name, buffer);
    call.need(name, "the part name");
    call.need(buffer, "the buffer");
    buffer[0] = '\0';
    const char* dirs = ENV_translate_variable("JQII_PART_SEARCH_DIRS");
    if (!dirs) return;
    const std::string leaf = std::filesystem::path(name).filename().string();
    if (leaf.empty()) return;
    std::string all = dirs;
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find(':', at);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(at, end - at);
        at = end + 1;
        if (dir.empty()) continue;
        const std::string full = dir + "/" + leaf;
        std::error_code ec;
        if (std::filesystem::is_regular_file(full, ec) && full.size() < PX_FILE_NAME_SIZE) {
            std::snprintf(buffer, PX_FILE_NAME_SIZE, "%s", full.c_str());
            return;
        }
    }
}

int base_import_part(const char* name, const base_import_t* record, const double matrix[9], const double point[3],
                     double scale, unsigned int* group) {
    auto call = HOST_ENTRY_TEXT(name, scale);
    if (record) last_import() = *record;
    call.need(name, "the part name");
    call.need(record, "the import record");
    call.need(matrix, "the matrix");
    call.need(point, "the point");
    call.need(group, "the group output");
    *group = 0;
    int scripted;
    if (call.status(scripted)) return scripted;
    const unsigned int work = CONTEXT_ask_work_part();
    if (work == 0 || !std::isfinite(scale) || scale <= 0 || !finite(point, 3) || !finite(matrix, 9) ||
        !options_in_range(*record))
        return HOST_ERR_BAD_ARGUMENT;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return HOST_ERR_BAD_ARGUMENT;
    unsigned int source = PART_ask_part_of_filename(name);
    const bool opened = source == 0;
    if (opened) {
        PART_load_status_t status{};
        const int st = BASE_open_part(name, &source, &status);
        for (int i = 0; i < status.n_parts; ++i) SM_free(status.file_names[i]);
        SM_free(status.file_names);
        SM_free(status.statuses);
        CONTEXT_set_work_part_quietly(work);
        if (st != 0) return st;
    }
    if (source == work) return HOST_ERR_BAD_ARGUMENT;
    Placement at = placement(matrix, point, scale, record->flags[1] != 0);
    std::vector<unsigned int> made;
    if (record->options[1] != PX_IMPORT_NO_EXPRESSIONS && import_registry().expressions) {
        const int st = import_registry().expressions(source, work, record->options[1], made);
        if (st != 0) {
            if (opened) base_Part_Close(source, 0, 1);
            return st;
        }
    }
    const int kinds = record->options[2] == 0 ? PX_IMPORT_ALL : record->options[2];
    for (unsigned int object : host::objects::objects_of_part(source)) {
        const host::objects::Object* o = host::objects::find(object);
        if (!o || o->cls != OM_CLASS_RM_ENTITY) continue;
        int kind = 0;
        const unsigned int copied = copy_object(*o, work, at, kinds, &kind);
        if (copied == 0) continue;
        int layer = record->options[0];
        if (kind == PX_IMPORT_CURVES && record->options[3] != 0) layer = record->options[3];
        if (kind == PX_IMPORT_DATUMS && record->options[4] != 0) layer = record->options[4];
        if (layer == 0) layer = ES_ask_entity_layer(object);
        if (ES_ask_entity_layer(copied) != layer) ES_layer_move_entity(copied, layer);
        made.push_back(copied);
    }
    // A part opened only to be read goes again; one the user had open stays.
    if (opened) base_Part_Close(source, 0, 1);
    if (record->flags[0] != 0) {
        // The group holds the objects copied; expressions are no members.
        std::vector<unsigned int> members;
        for (unsigned int m : made)
            if (const host::objects::Object* o = host::objects::find(m); o && o->cls == OM_CLASS_RM_ENTITY)
                members.push_back(m);
        if (!members.empty()) *group = GROUP_create(static_cast<int>(members.size()), members.data());
    }
    return 0;
}

}  // extern "C"

namespace host::kernel_io {
base_import_t last_import_record() { return last_import(); }
void register_import_copier(const ImportCopier& copier) { import_registry().copiers.push_back(copier); }
void register_expression_import(ExpressionImport import) { import_registry().expressions = import; }
}  // namespace host::kernel_io
