// One part holding one object of every kind the interface makes, each
// named, made as a user program makes it: saved, closed, opened again after
// a fresh start, every kind answers its own queries as before (its defining
// data, parents by name, parameters, its body's measures, names, display
// properties and attributes), the part holds as many objects of each type
// and subtype, and the associative kinds still follow their parents.
//
// A kind is one row of kinds(): how to make it, what its own queries
// answer, and (for an associative kind) how to edit a parent after the part
// is read back and what must follow. A kind the interface learns to make
// joins the test as one more row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/model/expr/expr.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/explosion.h"
#include "host/apps/assembly/mating.h"
#include "host/apps/assembly/navigation.h"
#include "host/store/entities/entity_types.h"
#include "kx_clear.h"
#include "kx_weight.h"
#include "kx_mech.h"
#include "host/apps/motion/kinematics.h"
#include "host/apps/motion/mech.h"
#include "host/base/model.h"
#include "host/base/services/objects.h"
#include "host/apps/smd/smdutl.h"
#include "host/apps/smd/smdflat.h"
#include "host/store/tables/tables.h"
#include "host/kernel/engine/kernel.h"
#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/datum/datum_features.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/views.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/welding/weld.h"
#include "host/apps/machining/ssao/ssao.h"
#include "host/apps/machining/surf_reg.h"
#include "host/model/smart/smart.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "host/store/entities/curve_entities.h"
#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/annotation/ordinate.h"
#include "host/numeric/acom.h"
#include "host/apps/annotation/margins.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/apps/drawing/drawings.h"
#include "kx_gdt.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/welds.h"
#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/controlling.h"
#include "host/apps/annotation/inherited.h"
#include "host/apps/annotation/callouts.h"
#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerance_targets.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "kx_gdt_target.h"
#include "host/control/tolerancing.h"
#include "tests/libkxapi/annotation/inherited_template.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "host/base/services/memory.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_sweep_edit.h"
#include "kxapi.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_facets.h"
#include "host/apps/machining/cam_library.h"
#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/cam_setup.h"
#include "host/control/machining.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/ops/simplify.h"
#include "host/store/parts/rm.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "host/apps/drawing/product_defs.h"
#include "host/store/entities/wcs.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/breakouts.h"
#include "host/apps/drawing/section_lines.h"
#include "tests/support/planar_face.h"
#include "host/apps/modeling/freeform/sheets.h"
#include "host/model/expr/expr.h"
#include "kx_modl_secsrf.h"
#include "kx_modl_general_pktpad.h"
#include "kx_modl_smcutout.h"
#include "kx_modl_smpunch.h"
#include "kx_modl_lawext.h"
#include "kx_modl_body_build.h"
#include "kx_modl_wrap_geom.h"
#include "kx_modl_quilt.h"
#include "kx_modl_udfs.h"
#include "kx_modl_copy.h"
#include "kx_modl_smfeat.h"
#include "kx_modl_simplify.h"
#include "kx_draw.h"
#include "host/apps/drawing/curve_groups.h"
#include "host/apps/drawing/vde.h"
#include "kx_draw_crv_simp.h"
#include "part_fixture.h"
#include "kx_fam.h"
#include "kx_part_fam.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/libkxapi/modl/story_models.h"
#include "host/apps/diedesign/bndwrp.h"
#include "host/apps/diedesign/ddao.h"
#include "kx_ddao.h"
#include "kx_die.h"
#include "host/apps/zones/zones.h"
#include "kx_assem_arrays.h"
#include "kx_fltr.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/partslist/partslist.h"
#include "kx_draw_label.h"
#include "kx_draw_tabnot.h"
#include "kx_plist.h"
#include "host/apps/families/family_service.h"
#include "kx_view_ops.h"
#include "host/apps/drawing/view_display.h"
#include "kx_view_old.h"
#include "kx_view_vis.h"
#include "kx_draw_boundary.h"
#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/broken_views.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/drafting_preferences.h"

namespace {

constexpr double kPi = std::numbers::pi;
using V3 = std::array<double, 3>;

// Answers of the queries, as text that compares equal when the values do
// (to seven significant digits: a file keeps doubles, the kernel may
// round the last bits of what it makes again).
class Out {
public:
    Out& operator()(const char* label, double v) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.7g", std::abs(v) < 1e-9 ? 0.0 : v);
        s_ += std::string(label) + "=" + buf + " ";
        return *this;
    }
    Out& operator()(const char* label, const double* v, int n) {
        s_ += std::string(label) + "=(";
        for (int i = 0; i < n; ++i) (*this)("", v[i]);
        s_ += ") ";
        return *this;
    }
    Out& text(const char* label, const std::string& t) {
        s_ += std::string(label) + "='" + t + "' ";
        return *this;
    }
    Out& code(const char* call, int c) {
        if (c != 0) s_ += std::string(call) + " answers " + std::to_string(c) + " ";
        return *this;
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

std::string name_of(tag t) {
    char n[KX_OBJ_NAME_LEN + 1] = {};
    if (t == NULL_TAG || KX_OBJ_ask_name(t, n) != 0) return "";
    return n;
}

// An object as the answers show it: its name, else its type and subtype
// (faces and edges have no names), "none" for no object.
std::string label(tag t) {
    if (t == NULL_TAG) return "none";
    const std::string n = name_of(t);
    if (!n.empty()) return n;
    int type = -1, subtype = -1;
    KX_OBJ_ask_type_and_subtype(t, &type, &subtype);
    return "<" + std::to_string(type) + "/" + std::to_string(subtype) + ">";
}

std::string take(char* text) {
    std::string s = text ? text : "";
    KX_free(text);
    return s;
}

std::string labels(const tag* t, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += label(t[i]) + (i + 1 < n ? "," : "");
    return s + "]";
}

std::string strings_text(const string_list& s) {
    std::string out;
    int at = 0;
    for (int i = 0; i < s.count; ++i) {
        out += "{dir " + std::to_string(s.dir[i]) + " " + labels(s.objects + at, s.per_string[i]) + "}";
        at += s.per_string[i];
    }
    return out;
}

// The measures of a body: volume (a solid), area, faces and edges.
void body_measures(Out& o, tag body) {
    if (body == NULL_TAG) return;
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    o("volume", p[ZQ_MP_VOLUME])("area", p[ZQ_MP_AREA]);
    tag_list* faces = nullptr;
    tag_list* edges = nullptr;
    int nf = -1, ne = -1;
    if (KX_MODL_ask_body_faces(body, &faces) == 0) KX_MODL_ask_list_count(faces, &nf);
    if (KX_MODL_ask_body_edges(body, &edges) == 0) KX_MODL_ask_list_count(edges, &ne);
    KX_MODL_delete_list(&faces);
    KX_MODL_delete_list(&edges);
    o("faces", nf)("edges", ne);
}

double volume_of(tag body) {
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_VOLUME];
}

double centroid_z(tag body) {
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_CENTROID + 2];
}

double area_of(tag body) {
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_AREA];
}

// Gives the feature's expression whose formula is `was` the formula `now`.
void edit_feature_exp(tag feature, const std::string& was, const std::string& now) {
    int n = 0;
    tag* exps = nullptr;
    ASSERT_EQ(KX_MODL_ask_exps_of_feature(feature, &n, &exps), 0);
    std::string assignment;
    for (int i = 0; i < n && assignment.empty(); ++i) {
        char* text = nullptr;
        KX_MODL_ask_exp_tag_string(exps[i], &text);
        const std::string s = take(text);
        if (s.substr(s.find('=') + 1) == was) assignment = s.substr(0, s.find('=') + 1) + now;
    }
    KX_free(exps);
    ASSERT_FALSE(assignment.empty()) << "no expression of formula " << was;
    ASSERT_EQ(KX_MODL_edit_exp(assignment.c_str()), 0) << assignment;
}

// What every object answers whatever its kind: type, name, display
// properties, attributes; a feature its type, expressions, parents and
// body; a body its measures.
std::string common_answers(tag t) {
    Out o;
    int type = -1, subtype = -1;
    o.code("type", KX_OBJ_ask_type_and_subtype(t, &type, &subtype));
    o("type", type)("subtype", subtype).text("name", name_of(t));
    display_properties d{};
    if (KX_OBJ_ask_display_properties(t, &d) == 0)
        o("layer", d.layer)("color", d.color)("blank", d.blank_status)("width", d.line_width)("font", d.font);
    int index = 0;
    char title[KX_ATTR_MAX_TITLE_LEN + 1] = {};
    attribute_value v{};
    while (KX_ATTR_cycle(t, &index, KX_ATTR_any, title, &v) == 0 && index != 0) {
        o.text("attr", title)("kind", v.type);
        switch (v.type) {
            case KX_ATTR_integer: o("int", v.value.integer); break;
            case KX_ATTR_real: o("real", v.value.real); break;
            case KX_ATTR_time: o("days", v.value.time[0])("ms", v.value.time[1]); break;
            case KX_ATTR_string: o.text("string", take(v.value.string)); break;
            case KX_ATTR_reference: o.text("reference", take(v.value.reference)); break;
            default: break;
        }
        v = attribute_value{};
    }
    char* ftype = nullptr;
    if (KX_MODL_ask_feat_type(t, &ftype) == 0) {
        o.text("feature", take(ftype));
        int n = 0;
        tag* exps = nullptr;
        if (KX_MODL_ask_exps_of_feature(t, &n, &exps) == 0)
            for (int i = 0; i < n; ++i) {
                char* e = nullptr;
                KX_MODL_ask_exp_tag_string(exps[i], &e);
                const std::string s = take(e);
                o.text("exp", s.substr(s.find('=') + 1));
            }
        KX_free(exps);
        int np = 0, nc = 0;
        tag *parents = nullptr, *children = nullptr;
        if (KX_MODL_ask_feat_relatives(t, &np, &parents, &nc, &children) == 0)
            o.text("parents", labels(parents, np)).text("children", labels(children, nc));
        KX_free(parents);
        KX_free(children);
        tag body = NULL_TAG;
        if (KX_MODL_ask_feat_body(t, &body) == 0 && body != NULL_TAG) {
            o.text("body", label(body));
            body_measures(o, body);
        }
    } else {
        KX_free(ftype);
        int kind = 0;
        if (KX_MODL_ask_body_type(t, &kind) == 0) body_measures(o("body type", kind), t);
    }
    return o.str();
}

// What the rows build on: the part, its objects by name, and the string
// lists handed to the interface (freed before the host is reset).
class Model {
public:
    tag part = NULL_TAG;
    udo_class_id udo_class = 0;  // the user program's class of user-defined objects
    // The other part that links read from, its box's body and a line.
    tag source_part = NULL_TAG, source_body = NULL_TAG, source_line = NULL_TAG;

    ~Model() { release(); }
    void release() {
        for (string_list* s : lists_) {
            delete[] s->per_string;
            delete[] s->dir;
            delete[] s->objects;
            delete s;
        }
        lists_.clear();
    }
    tag find(const std::string& name) const {
        tag t = NULL_TAG;
        if (KX_OBJ_cycle_by_name(name.c_str(), &t) != 0) t = NULL_TAG;
        return t;
    }
    static tag named(tag t, const std::string& name) {
        EXPECT_NE(t, NULL_TAG) << name << " was not made";
        if (t != NULL_TAG) {
            EXPECT_EQ(KX_OBJ_set_name(t, name.c_str()), 0) << name;
        }
        return t;
    }
    tag matrix() {
        if (find("RT_IDENTITY") == NULL_TAG) {
            const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            tag m = NULL_TAG;
            EXPECT_EQ(KX_CSYS_create_matrix(rows, &m), 0);
            named(m, "RT_IDENTITY");
        }
        return find("RT_IDENTITY");
    }
    static tag point(const std::string& name, double x, double y, double z) {
        double p[3] = {x, y, z};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(p, &t), 0) << name;
        return named(t, name);
    }
    static tag line(const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data l{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0) << name;
        return named(t, name);
    }
    tag arc(const std::string& name, double cx, double cy, double cz, double r, double a0, double a1) {
        arc_data a{matrix(), a0, a1, {cx, cy, cz}, r};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0) << name;
        return named(t, name);
    }
    // A closed rectangle of four named lines (name_1 ... name_4) in plane z.
    static std::vector<tag> rectangle(const std::string& name, double x0, double y0, double x1, double y1, double z) {
        return {line(name + "_1", x0, y0, z, x1, y0, z), line(name + "_2", x1, y0, z, x1, y1, z),
                line(name + "_3", x1, y1, z, x0, y1, z), line(name + "_4", x0, y1, z, x0, y0, z)};
    }
    // A string list of one string per inner list, each in its own direction.
    string_list* strings(const std::vector<std::vector<tag>>& of) {
        auto* s = new string_list{};
        std::vector<tag> all;
        for (const auto& one : of) all.insert(all.end(), one.begin(), one.end());
        s->count = static_cast<int>(of.size());
        s->per_string = new int[of.size()];
        s->dir = new int[of.size()];
        s->objects = new tag[all.size()];
        for (std::size_t i = 0; i < of.size(); ++i) {
            s->per_string[i] = static_cast<int>(of[i].size());
            s->dir[i] = 1;
        }
        for (std::size_t i = 0; i < all.size(); ++i) s->objects[i] = all[i];
        lists_.push_back(s);
        return s;
    }
    // The planar face of the body whose outward normal is n.
    static tag face(tag body, double nx, double ny, double nz) { return kxtest::planar_face(body, nx, ny, nz); }
    // The straight edge of the body from a to b (either way round).
    static tag edge(tag body, const double a[3], const double b[3]) {
        tag_list* edges = nullptr;
        if (KX_MODL_ask_body_edges(body, &edges) != 0) return NULL_TAG;
        int n = 0;
        KX_MODL_ask_list_count(edges, &n);
        tag found = NULL_TAG;
        auto near = [](const double* p, const double* q) {
            return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 1e-6;
        };
        for (int i = 0; i < n && found == NULL_TAG; ++i) {
            tag e = NULL_TAG;
            KX_MODL_ask_list_item(edges, i, &e);
            double p0[3], p1[3];
            int count = 0;
            if (KX_MODL_ask_edge_verts(e, p0, p1, &count) != 0 || count != 2) continue;
            if ((near(p0, a) && near(p1, b)) || (near(p0, b) && near(p1, a))) found = e;
        }
        KX_MODL_delete_list(&edges);
        return found;
    }
    static tag_list* list_of(const std::vector<tag>& tags) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        for (tag t : tags) KX_MODL_put_list_item(list, t);
        return list;
    }
    static tag body_of(tag feature) {
        tag body = NULL_TAG;
        KX_MODL_ask_feat_body(feature, &body);
        return body;
    }

private:
    std::vector<string_list*> lists_;
};

// One kind of object.
struct Kind {
    const char* name;                                     // the object's name in the part
    std::function<tag(Model&)> make;                      // makes the object (named by the test)
    std::function<void(Out&, tag)> answers;               // its own queries
    std::function<void(Model&, tag)> follow = nullptr;    // in the part read back: edits a parent, checks it follows
    std::vector<std::string> needs = {};                  // the kinds it is made on (made before it)
    // For a kind whose objects take no object name (their names are their
    // own): finds the object in the part, made or read back.
    std::function<tag(Model&)> locate = nullptr;
};

double tol3[3] = {0.001, 0.5, 0.02};

// The two ends and the length of a curve.
std::vector<double> ends_and_length(tag curve) {
    double range[2] = {}, a[3] = {}, b[3] = {}, length = 0;
    int periodic = 0;
    if (KX_CURVE_ask_parameterization(curve, range, &periodic) != 0) return {};
    KX_CURVE_evaluate_curve(curve, range[0], 0, a);
    KX_CURVE_evaluate_curve(curve, range[1], 0, b);
    KX_CURVE_ask_arc_length(curve, 0, 1, KX_CURVE_UNITS_PART, &length);
    return {a[0], a[1], a[2], b[0], b[1], b[2], length};
}

// The curves a curve feature made, each as its ends and length.
std::vector<double> feature_curves(tag feature) {
    int n = 0;
    tag* curves = nullptr;
    std::vector<double> out;
    if (KX_CURVE_ask_feature_curves(feature, &n, &curves) != 0) return out;
    for (int i = 0; i < n; ++i) {
        const std::vector<double> e = ends_and_length(curves[i]);
        out.insert(out.end(), e.begin(), e.end());
    }
    KX_free(curves);
    return out;
}

void curves_answer(Out& o, tag feature) {
    int n = 0;
    tag* curves = nullptr;
    o.code("curves", KX_CURVE_ask_feature_curves(feature, &n, &curves))("count", n);
    KX_free(curves);
    const std::vector<double> e = feature_curves(feature);
    if (!e.empty()) o("shape", e.data(), static_cast<int>(e.size()));
}

// A spline's poles and knots.
void spline_answer(Out& o, tag t) {
    spline_data s{};
    o.code("ask", KX_CURVE_ask_spline_data(t, &s))("poles", s.num_poles)("order", s.order)("rational", s.is_rational);
    if (s.knots) o("knots", s.knots, s.num_poles + s.order);
    if (s.poles) o("poles", &s.poles[0][0], 4 * s.num_poles);
    KX_free(s.knots);
    KX_free(s.poles);
}

// A curve's ends and length.
void shape_answer(Out& o, tag t) {
    const std::vector<double> e = ends_and_length(t);
    o("shape", e.data(), static_cast<int>(e.size()));
}

// A smart object's parents.
void parents_answer(Out& o, tag t) {
    int n = 0;
    tag* parents = nullptr;
    o.code("parents", KX_SO_ask_parents(t, 0, &n, &parents)).text("parents", labels(parents, n));
    KX_free(parents);
}

// The volume change of the body of `feature` that an edit makes at the
// next update.
double volume_change(tag feature, const std::function<void()>& edit) {
    const tag body = Model::body_of(feature);
    const double before = volume_of(body);
    edit();
    EXPECT_EQ(KX_MODL_update(), 0);
    return volume_of(Model::body_of(feature)) - before;
}

void add_sheets_and_features(std::vector<Kind>& k);
void add_pasted_copies(std::vector<Kind>& k);
void add_structures(std::vector<Kind>& k);
void add_smart_and_curve_features(std::vector<Kind>& k);
void add_smart_of_faces_and_curves(std::vector<Kind>& k);
void add_more(std::vector<Kind>& k);
void add_links(std::vector<Kind>& k);
void add_sheet_operations(std::vector<Kind>& k);
void add_welds(std::vector<Kind>& k);
void add_subdivisions_and_regions(std::vector<Kind>& k);
void add_body_building(std::vector<Kind>& k);
void add_face_edits(std::vector<Kind>& k);
void add_sweeps(std::vector<Kind>& k);
void add_general_pockets(std::vector<Kind>& k);
void add_sheet_metal_cuts(std::vector<Kind>& k);
void add_assembly(std::vector<Kind>& k);
void add_clearance(std::vector<Kind>& k);
void add_mating_condition(std::vector<Kind>& k);
void add_explosion_and_sequence(std::vector<Kind>& k);
void add_clearance_run(std::vector<Kind>& k);
void add_weight(std::vector<Kind>& k);
void add_mechanism(std::vector<Kind>& k);
void add_kinematics(std::vector<Kind>& k);
void add_die_design(std::vector<Kind>& k);
void add_part_family(std::vector<Kind>& k);
void add_arrays_zones_filters(std::vector<Kind>& k);
void add_labels_tables_plists(std::vector<Kind>& k);
void add_family_instance(std::vector<Kind>& k);
void add_render_set(std::vector<Kind>& k);
void add_member_views(std::vector<Kind>& k);
void add_old_view(std::vector<Kind>& k);
void add_curve_group(std::vector<Kind>& k);
void add_view_boundary(std::vector<Kind>& k);
void add_gflange_chain(std::vector<Kind>& k);
void add_gflange_kinds(std::vector<Kind>& k);
void add_section_view(std::vector<Kind>& k);
void add_broken_view(std::vector<Kind>& k);
void add_breakout(std::vector<Kind>& k);
void add_flat_table(std::vector<Kind>& k);
void add_section_line_display(std::vector<Kind>& k);
void add_annotation(std::vector<Kind>& k);
void add_text_annotations(std::vector<Kind>& k);
void add_drafting_preferences(std::vector<Kind>& k);
void add_dimension_sets(std::vector<Kind>& k);
void add_ordinates(std::vector<Kind>& k);
void centerline_answers(Out& o, tag t);
void add_assorted_parts(std::vector<Kind>& k);
void add_hatches(std::vector<Kind>& k);
void add_custom_symbols(std::vector<Kind>& k);
void add_file_symbols(std::vector<Kind>& k);
void add_centerlines(std::vector<Kind>& k);
void add_weld_symbols(std::vector<Kind>& k);
void add_appended_text(std::vector<Kind>& k);
void add_origin_ties(std::vector<Kind>& k);
void add_retained(std::vector<Kind>& k);
void add_controlled_and_inherited(std::vector<Kind>& k);
void add_callouts(std::vector<Kind>& k);
void add_tolerancing(std::vector<Kind>& k);
void add_tolerance_instances(std::vector<Kind>& k);
void add_tolerance_datums(std::vector<Kind>& k);
void add_tolerance_keywords(std::vector<Kind>& k);
void add_tolerance_size_data(std::vector<Kind>& k);
void add_tolerance_structure(std::vector<Kind>& k);
void add_tolerance_targets(std::vector<Kind>& k);
void add_tolerance_views(std::vector<Kind>& k);
void add_tolerance_leaders(std::vector<Kind>& k);
void add_tolerance_pulled(std::vector<Kind>& k);
void add_tolerance_indices(std::vector<Kind>& k);
void add_cam_session(std::vector<Kind>& k);
void add_cam_tool_path(std::vector<Kind>& k);
void add_cam_params(std::vector<Kind>& k);
void add_cam_udes(std::vector<Kind>& k);
void add_cam_geometry(std::vector<Kind>& k);
void add_cam_facets(std::vector<Kind>& k);
void add_cam_library_tool(std::vector<Kind>& k);
void add_cam_setup_groups(std::vector<Kind>& k);
void add_sf_material(std::vector<Kind>& k);
void add_sf_master_language(std::vector<Kind>& k);
void add_sf_tet_mesh_parms(std::vector<Kind>& k);
void add_sf_shell_mesh(std::vector<Kind>& k);
void add_sf_beam_mesh(std::vector<Kind>& k);
void add_sf_load_cases(std::vector<Kind>& k);
void add_sf_sections(std::vector<Kind>& k);
void add_sf_loads(std::vector<Kind>& k);
void add_tessaly_part_type(std::vector<Kind>& k);
void add_sf_idealize_and_offset(std::vector<Kind>& k);
void add_sf_composite_and_mating(std::vector<Kind>& k);
tag ruled_box(Model& m, const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1);

// ---- the kinds --------------------------------------------------------------------

std::vector<Kind> kinds() {
    std::vector<Kind> k;

    // ---- curves
    k.push_back({"POINT",
                 [](Model&) {
                     double p[3] = {1.25, -2.5, 3.75};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double p[3] = {};
                     o.code("ask", KX_CURVE_ask_point_data(t, p))("at", p, 3);
                 }});
    k.push_back({"LINE",
                 [](Model&) {
                     line_data l{{0.5, 1.5, -2}, {7.25, 3.5, 4}};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     line_data l{};
                     o.code("ask", KX_CURVE_ask_line_data(t, &l))("from", l.start_point, 3)("to", l.end_point, 3);
                 }});
    k.push_back({"ARC",
                 [](Model& m) {
                     const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
                     tag mx = NULL_TAG;
                     EXPECT_EQ(KX_CSYS_create_matrix(rows, &mx), 0);
                     Model::named(mx, "ARC_MATRIX");
                     arc_data a{mx, 0.3, 2.2, {1, 2, 3}, 4.5};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0);
                     (void)m;
                     return t;
                 },
                 [](Out& o, tag t) {
                     arc_data a{};
                     double rows[9] = {};
                     o.code("ask", KX_CURVE_ask_arc_data(t, &a))("angles", &a.start_angle, 2)("centre", a.arc_center, 3)(
                         "radius", a.radius);
                     o.code("matrix", KX_CSYS_ask_matrix_values(a.matrix_tag, rows))("rows", rows, 9);
                 }});
    k.push_back({"CONIC",
                 [](Model& m) {
                     conic_data c{m.matrix(), KX_CONIC_ELLIPSE, 0.4, 0.1, 2.9, {2, -1, 5}, 6.5, 2.75};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_conic(&c, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     conic_data c{};
                     o.code("ask", KX_CURVE_ask_conic_data(t, &c))("kind", c.conic_type)("rotation", c.rotation_angle)(
                         "params", &c.start_param, 2)("centre", c.center, 3)("k", &c.k1, 2).text("matrix", label(c.matrix_tag));
                 }});
    k.push_back({"SPLINE_POLES",
                 [](Model&) {
                     double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
                     double poles[4][4] = {{0, 0, 0, 1}, {3, 5, 0, 1}, {7, -2, 1, 1}, {11, 1, 2, 1}};
                     spline_data s{4, 4, 0, knots, poles, 0, 1};
                     int n = 0;
                     spline_state* states = nullptr;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_spline(&s, &t, &n, &states), 0);
                     KX_free(states);
                     return t;
                 },
                 spline_answer});
    k.push_back({"SPLINE_THRU",
                 [](Model&) {
                     spline_point p[4] = {};
                     const double at[4][3] = {{0, 0, 0}, {4, 3, 0}, {9, 1, 2}, {13, 6, 1}};
                     for (int i = 0; i < 4; ++i) {
                         std::memcpy(p[i].point, at[i], sizeof at[i]);
                         p[i].slope_type = p[i].crvatr_type = -1;  // free
                     }
                     p[0].slope_type = 1;  // a start direction
                     p[0].slope[1] = 1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_spline_thru_pts(3, 0, 4, p, nullptr, 1, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int degree = 0, periodic = 0, n = 0;
                     spline_point* p = nullptr;
                     double* params = nullptr;
                     o.code("ask", KX_CURVE_ask_spline_thru_pts(t, &degree, &periodic, &n, &p, &params))("degree", degree)(
                         "periodic", periodic)("points", n);
                     for (int i = 0; i < n && p; ++i) o("at", p[i].point, 3)("slope type", p[i].slope_type);
                     if (params) o("params", params, n);
                     KX_free(p);
                     KX_free(params);
                 }});

    // ---- coordinate systems and datums
    k.push_back({"CSYS",
                 [](Model&) {
                     const double rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
                     tag mx = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_CSYS_create_matrix(rows, &mx), 0);
                     Model::named(mx, "CSYS_MATRIX");
                     const double origin[3] = {5, -6, 7.5};
                     EXPECT_EQ(KX_CSYS_create_csys(origin, mx, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag mx = NULL_TAG;
                     double origin[3] = {}, rows[9] = {};
                     o.code("ask", KX_CSYS_ask_csys_info(t, &mx, origin))("origin", origin, 3);
                     o.code("matrix", KX_CSYS_ask_matrix_values(mx, rows))("rows", rows, 9);
                 }});
    k.push_back({"DATUM_CSYS",
                 [](Model& m) {
                     // Its transform: a point and two directions, all smart.
                     double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
                     tag dx = NULL_TAG, dy = NULL_TAG, xform = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 1, x, &dx), 0);
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 1, y, &dy), 0);
                     tag scale = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_scalar_double(m.part, 1, 1, &scale), 0);
                     EXPECT_EQ(KX_SO_create_xform_pnt_xy_dirs(m.part, 1, Model::point("DATUM_CSYS_AT", 20, 30, 40), dx, dy,
                                                              scale, &xform),
                               0);
                     EXPECT_EQ(KX_MODL_create_datum_csys(m.part, xform, 0, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag csys = NULL_TAG, origin = NULL_TAG, planes[3] = {}, axes[3] = {};
                     o.code("ask", KX_MODL_ask_datum_csys_components(t, &csys, &origin, planes, axes));
                     tag mx = NULL_TAG;
                     double at[3] = {}, rows[9] = {};
                     o.code("csys", KX_CSYS_ask_csys_info(csys, &mx, at))("origin", at, 3);
                     o.code("matrix", KX_CSYS_ask_matrix_values(mx, rows))("rows", rows, 9);
                     o("planes", planes[0] != NULL_TAG && planes[1] != NULL_TAG && planes[2] != NULL_TAG)(
                         "axes", axes[0] != NULL_TAG && axes[1] != NULL_TAG && axes[2] != NULL_TAG);
                 }});
    k.push_back({"DATUM_AXIS",
                 [](Model& m) {
                     double d[3] = {1, 2, 2};
                     tag dir = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_daxis(Model::point("DATUM_AXIS_AT", 3, 4, 5), dir, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag f = NULL_TAG;
                     double p[3] = {}, d[3] = {};
                     KX_MODL_ask_object_feat(t, &f);
                     o.code("ask", KX_MODL_ask_datum_axis_parms(f == NULL_TAG ? t : f, p, d))("point", p, 3)("dir", d, 3);
                 }});
    k.push_back({"DATUM_PLANE",
                 [](Model& m) {
                     double d[3] = {0, 3, 4};
                     tag dir = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point("DATUM_PLANE_AT", -3, 2, 8), dir, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag f = NULL_TAG;
                     double p[3] = {}, d[3] = {};
                     KX_MODL_ask_object_feat(t, &f);
                     o.code("ask", KX_MODL_ask_datum_point_and_direction(f == NULL_TAG ? t : f, p, d))("point", p, 3)(
                         "dir", d, 3);
                 }});
    k.push_back({"POINTS_FEATURE",
                 [](Model&) {
                     tag pts[2] = {Model::point("POINTS_FEATURE_A", 60, 1, 2), Model::point("POINTS_FEATURE_B", 61, 3, 5)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_points_feature(2, pts, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     tag* pts = nullptr;
                     o.code("ask", KX_MODL_ask_points_parms(t, &n, &pts)).text("points", labels(pts, n));
                     for (int i = 0; i < n; ++i) {
                         double p[3] = {};
                         KX_CURVE_ask_point_data(pts[i], p);
                         o("at", p, 3);
                     }
                     KX_free(pts);
                 }});

    // ---- sheets and solids
    // BOX: a 100 x 50 x 20 box ruled between two rectangles; the features
    // below stand on it.
    k.push_back({"BOX",
                 [](Model& m) {
                     string_list* s = m.strings({Model::rectangle("BOX_LOW", 0, 0, 100, 50, 0),
                                                 Model::rectangle("BOX_HIGH", 0, 0, 100, 50, 20)});
                     int align = 1, end = 0, body = 1;
                     double values[6] = {};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_ruled(s, nullptr, &align, values, &end, &body, 0, tol3, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list sections{}, single{};
                     int align = 0, option = 0;
                     double values[6] = {}, tol[3] = {};
                     o.code("ask", KX_MODL_ask_ruled(t, &sections, &single, &align, values, &option, tol))
                         .text("sections", strings_text(sections))("align", align)("option", option);
                     KX_MODL_free_string_list(&sections);
                     KX_MODL_free_string_list(&single);
                 }});
    // (rows below add the rest)
    add_sheets_and_features(k);
    add_structures(k);
    add_smart_and_curve_features(k);
    add_more(k);
    add_links(k);
    add_sheet_operations(k);
    add_welds(k);
    add_subdivisions_and_regions(k);
    add_body_building(k);
    add_face_edits(k);
    add_pasted_copies(k);
    // A user-defined feature definition of a hole, its diameter exposed
    // (entry of kind 1), and an instance of it that keeps the top face.
    k.push_back({"UDF_DEF",
                 [](Model& m) {
                     tag hole = m.find("SIMPLE_HOLE");
                     tag top = Model::face(Model::body_of(m.find("BOX")), 0, 0, 1);
                     int n = 0;
                     tag* exps = nullptr;
                     EXPECT_EQ(KX_MODL_ask_exps_of_feature(hole, &n, &exps), 0);
                     char* diameter = nullptr;
                     if (n > 0) KX_MODL_ask_exp_tag_string(exps[0], &diameter);
                     KX_free(exps);
                     std::string exposed = diameter ? diameter : "";
                     KX_free(diameter);
                     char* list[] = {const_cast<char*>("6"), const_cast<char*>("8")};
                     udf_expression_entry e{};
                     e.kind = 1;
                     e.expression = exposed.data();
                     std::strcpy(e.caption, "Hole diameter");
                     e.list_texts = list;
                     e.list_count = 2;
                     udf_expression_entry* entries[] = {&e};
                     char* ref_texts[] = {const_cast<char*>("Top face")};
                     udf_definition_record r{};
                     r.features = &hole;
                     r.feature_count = 1;
                     r.expression_entries = entries;
                     r.expression_count = 1;
                     r.references = &top;
                     r.reference_data = ref_texts;
                     r.reference_count = 1;
                     std::strcpy(r.host_tail, "hole");
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_udfs_create_def(&t, &r), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     udf_definition_record r{};
                     o.code("ask", KX_MODL_udfs_ask_def_data(t, &r))
                         .text("features", labels(r.features, r.feature_count))("entries", r.expression_count)
                         ("references", r.reference_count)
                         .text("tail", r.host_tail);
                     for (int i = 0; i < r.expression_count; ++i) {
                         udf_expression_entry* e = r.expression_entries[i];
                         o("kind", e->kind).text("caption", e->caption)("list", e->list_count);
                         for (int j = 0; j < e->list_count; ++j) o.text("item", e->list_texts[j]), KX_free(e->list_texts[j]);
                         KX_free(e->list_texts);
                         KX_free(e->expression);
                         KX_free(e);
                     }
                     for (int i = 0; i < r.reference_count; ++i)
                         o.text("reference", r.reference_data[i]), KX_free(r.reference_data[i]);
                     KX_free(r.expression_entries);
                     KX_free(r.reference_data);
                     KX_free(r.references);
                     KX_free(r.features);
                 }});
    k.back().needs = {"BOX", "SIMPLE_HOLE"};
    k.push_back({"UDF_INS",
                 [](Model& m) {
                     tag top = Model::face(Model::body_of(m.find("BOX")), 0, 0, 1);
                     tag keep = NULL_TAG;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_instantiated_udf(m.find("UDF_DEF"), nullptr, &top, &keep, 1, nullptr,
                                                               nullptr, 0, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag* features = nullptr;
                     int n = 0;
                     o.code("ask", KX_MODL_ask_features_of_udf(t, &features, &n))("features", n);
                     KX_free(features);
                 }});
    k.back().needs = {"BOX", "SIMPLE_HOLE", "UDF_DEF"};
    add_sweeps(k);
    add_general_pockets(k);
    add_sheet_metal_cuts(k);
    add_assembly(k);
    add_mating_condition(k);
    add_explosion_and_sequence(k);
    add_clearance(k);
    add_clearance_run(k);
    add_weight(k);
    add_mechanism(k);
    add_kinematics(k);
    add_part_family(k);
    add_arrays_zones_filters(k);
    add_labels_tables_plists(k);
    add_family_instance(k);
    add_member_views(k);
    // The four sides of a 100 x 50 x 20 block tapered 5 degrees from its
    // bottom edges: 100000 - 60000 tan 5 + (32000/3) tan^2 5; edited to 3
    // degrees after reading, the formula at 3.
    k.push_back({"TAPER_FROM_EDGES",
                 [](Model&) {
                     double corner[3] = {0, -4000, 0};
                     const char* sizes[3] = {"100", "50", "20"};
                     tag block = NULL_TAG, body = NULL_TAG, up = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     body = Model::body_of(block);
                     double z[3] = {0, 0, 1};
                     EXPECT_EQ(KX_SO_create_dirr_doubles(body, 0, z, &up), 0);
                     tag_list* all = nullptr;
                     EXPECT_EQ(KX_MODL_ask_body_edges(body, &all), 0);
                     std::vector<tag> bottom;
                     int count = 0;
                     KX_MODL_ask_list_count(all, &count);
                     for (int i = 0; i < count; ++i) {
                         tag e = NULL_TAG;
                         KX_MODL_ask_list_item(all, i, &e);
                         double a[3], b[3];
                         int n = 0;
                         KX_MODL_ask_edge_verts(e, a, b, &n);
                         if (n == 2 && a[2] == 0 && b[2] == 0) bottom.push_back(e);
                     }
                     KX_MODL_delete_list(&all);
                     EXPECT_EQ(KX_MODL_create_taper_from_edges(up, "5", 1, static_cast<int>(bottom.size()),
                                                               bottom.data(), &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag split = NULL_TAG, direction = NULL_TAG, *edges = nullptr;
                     char* angle = nullptr;
                     unsigned char flip = 0;
                     int n = 0;
                     double t1 = 0, t2 = 0;
                     o.code("ask", KX_MODL_ask_taper_from_edges(t, &split, &direction, &angle, &flip, &n, &edges, &t1, &t2))
                         .text("angle", angle ? angle : "")("flip", flip)("edges", n)("tolerance 1", t1)("tolerance 2", t2)
                         ("split", split == NULL_TAG ? 0 : 1)("direction", direction == NULL_TAG ? 0 : 1)
                         ("volume", std::round(volume_of(Model::body_of(t)) * 1000) / 1000);
                     KX_free(angle);
                     KX_free(edges);
                 },
                 [](Model&, tag t) {
                     const auto at = [](double a) {
                         const double k = std::tan(a * kPi / 180);
                         return 100000 - 60000 * k + 32000.0 / 3 * k * k;
                     };
                     EXPECT_NEAR(volume_of(Model::body_of(t)), at(5), 1e-6);
                     tag split, direction, *edges = nullptr;
                     char* angle = nullptr;
                     unsigned char flip;
                     int n = 0;
                     double t1, t2;
                     ASSERT_EQ(KX_MODL_ask_taper_from_edges(t, &split, &direction, &angle, &flip, &n, &edges, &t1, &t2), 0);
                     KX_free(angle);
                     KX_free(edges);
                     EXPECT_NEAR(volume_change(t, [&] {
                                     ASSERT_EQ(KX_MODL_edit_taper_from_edges(t, split, direction, "3", flip, 0, nullptr, t1, t2), 0);
                                 }),
                                 at(3) - at(5), 1e-6);
                 }});
    // A long side of a 100 x 50 x 20 block hinged at its bottom edge, 3
    // degrees at one end and 7 at the other (a ruled face):
    // 20^2 / 2 * 100 * (tan 3 + tan 7) / 2 off the block. Read back, its
    // angles at the points make it again when it is edited and updated.
    k.push_back({"VARIABLE_TAPER",
                 [](Model&) {
                     double corner[3] = {0, -4200, 0};
                     const char* sizes[3] = {"100", "50", "20"};
                     tag block = NULL_TAG, up = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     double z[3] = {0, 0, 1};
                     EXPECT_EQ(KX_SO_create_dirr_doubles(body, 0, z, &up), 0);
                     const double a[3] = {0, -4200, 0}, b[3] = {100, -4200, 0};
                     tag edge = Model::edge(body, a, b);
                     double points[6] = {0, -4200, 0, 100, -4200, 0};
                     char three[] = "3", seven[] = "7";
                     char* angles[2] = {three, seven};
                     EXPECT_EQ(KX_MODL_create_variable_taper_from_edges(up, "5", 1, 1, &edge, 2, points, angles, 0.001,
                                                                        0, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag split = NULL_TAG, direction = NULL_TAG, *edges = nullptr;
                     char* angle = nullptr;
                     unsigned char flip = 0;
                     int n = 0;
                     double t1 = 0, t2 = 0;
                     o.code("ask", KX_MODL_ask_taper_from_edges(t, &split, &direction, &angle, &flip, &n, &edges, &t1, &t2))
                         .text("angle", angle ? angle : "")("flip", flip)("edges", n)("tolerance 1", t1)
                         ("volume", std::round(volume_of(Model::body_of(t)) * 1000) / 1000);
                     KX_free(angle);
                     KX_free(edges);
                 },
                 [](Model&, tag t) {
                     const double deg = kPi / 180;
                     const double ruled = 100000 - 20.0 * 20 / 2 * 100 * (std::tan(3 * deg) + std::tan(7 * deg)) / 2;
                     EXPECT_NEAR(volume_of(Model::body_of(t)), ruled, 1e-6);
                     tag split, direction, *edges = nullptr;
                     char* angle = nullptr;
                     unsigned char flip;
                     int n = 0;
                     double t1, t2;
                     ASSERT_EQ(KX_MODL_ask_taper_from_edges(t, &split, &direction, &angle, &flip, &n, &edges, &t1, &t2), 0);
                     const std::string text = angle;
                     KX_free(angle);
                     KX_free(edges);
                     // Edited as it stands and updated: made again from the
                     // points' angles the file kept.
                     ASSERT_EQ(KX_MODL_edit_taper_from_edges(t, split, direction, text.c_str(), flip, 0, nullptr, t1, t2), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), ruled, 1e-6);
                 }});
    // A sheet through three lines on the plane z = y / 5 (from x = 4000),
    // bounded by a triangle on that plane: half of the square they span,
    // made again from its saved steps in the part read back.
    k.push_back({"REPARAM_SHEET",
                 [](Model& m) {
                     const double x = 4000;
                     tag first[3] = {Model::line("RP_FIRST_1", x, 0, 0, x + 100, 0, 0),
                                     Model::line("RP_FIRST_2", x, 50, 10, x + 100, 50, 10),
                                     Model::line("RP_FIRST_3", x, 100, 20, x + 100, 100, 20)};
                     tag second[2] = {Model::line("RP_SECOND_1", x, 0, 0, x, 100, 20),
                                      Model::line("RP_SECOND_2", x + 100, 0, 0, x + 100, 100, 20)};
                     string_list* s = m.strings({{Model::line("RP_EDGE_1", x, 0, 0, x + 100, 0, 0),
                                                  Model::line("RP_EDGE_2", x + 100, 0, 0, x, 100, 20),
                                                  Model::line("RP_EDGE_3", x, 100, 20, x, 0, 0)}});
                     tag plane = NULL_TAG, triangle = NULL_TAG, sheet = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(s, tol3, &plane), 0);
                     tag_list* faces = nullptr;
                     EXPECT_EQ(KX_MODL_ask_body_faces(Model::body_of(plane), &faces), 0);
                     KX_MODL_ask_list_item(faces, 0, &triangle);
                     KX_MODL_delete_list(&faces);
                     double direction[3] = {0, -0.2, 1}, tolerances[4] = {0.01, 1e-3, 1e-3, 1e-3};
                     int points = 9, n = 0;
                     EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, &points, 3, first, 2, second, direction, 1, &triangle,
                                                            tolerances, &sheet, &n),
                               0);
                     return sheet;
                 },
                 [](Out& o, tag t) { o("area", area_of(t)); },
                 [](Model&, tag t) {
                     const double half = 5000 * std::sqrt(1.04);
                     EXPECT_NEAR(area_of(t), half, half * 1e-6);
                     const int body = host::kernel::entity_of(t);
                     int steps = 0, failed = 0;
                     ZQ_BODY_ask_step_count(body, &steps);
                     ZQ_BODY_edit_parameter(body, steps - 1, 0, 0.02);
                     ZQ_BODY_regenerate(body);
                     ZQ_BODY_ask_failed_step(&failed);
                     EXPECT_EQ(failed, -1);
                     EXPECT_NEAR(area_of(t), half, half * 1e-6);
                 }});
    add_die_design(k);
    add_render_set(k);
    add_old_view(k);
    add_curve_group(k);
    add_view_boundary(k);
    add_gflange_chain(k);
    add_gflange_kinds(k);
    add_section_view(k);
    add_broken_view(k);
    add_breakout(k);
    add_flat_table(k);
    add_section_line_display(k);
    add_annotation(k);
    add_text_annotations(k);
    add_drafting_preferences(k);
    add_dimension_sets(k);
    add_ordinates(k);
    add_assorted_parts(k);
    add_hatches(k);
    add_origin_ties(k);
    add_custom_symbols(k);
    add_file_symbols(k);
    add_centerlines(k);
    add_weld_symbols(k);
    add_appended_text(k);
    add_retained(k);
    add_controlled_and_inherited(k);
    add_callouts(k);
    add_tolerancing(k);
    add_tolerance_instances(k);
    add_tolerance_datums(k);
    add_tolerance_keywords(k);
    add_tolerance_size_data(k);
    add_tolerance_targets(k);
    add_tolerance_structure(k);
    add_tolerance_views(k);
    add_tolerance_leaders(k);
    add_tolerance_pulled(k);
    add_tolerance_indices(k);
    add_cam_session(k);
    add_cam_tool_path(k);
    add_cam_params(k);
    add_cam_udes(k);
    add_cam_geometry(k);
    add_cam_facets(k);
    add_cam_library_tool(k);
    add_cam_setup_groups(k);
    add_sf_material(k);
    add_sf_master_language(k);
    add_tessaly_part_type(k);
    add_sf_tet_mesh_parms(k);
    add_sf_shell_mesh(k);
    add_sf_beam_mesh(k);
    add_sf_load_cases(k);
    add_sf_sections(k);
    add_sf_loads(k);
    add_sf_idealize_and_offset(k);
    add_sf_composite_and_mating(k);
    return k;
}

// ---- sheets, solids and the features on the box ----------------------------------

// A sweep of a ring of radius 2 along a line of length 30 at x, by the
// orientation and scaling methods given (its curves named from prefix).
tag ring_sweep(Model& m, const std::string& prefix, double x, sweep_method orient, sweep_method scale) {
    string_list* guide = m.strings({{Model::line(prefix + "_GUIDE", x, 0, 0, x, 0, 30)}});
    string_list* section = m.strings({{m.arc(prefix + "_RING", x, 0, 0, 2, 0, 2 * kPi)}});
    int align = 1, method = 1, body = 1;
    tag t = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_sweep(guide, section, nullptr, &orient, &scale, &align, &method, &body, tol3, nullptr, &t),
              0);
    return t;
}

// A sweep of one section string along the guides given (each a line of
// two ends), by the methods given; the guides are named prefix_GUIDE_1 ...
tag guided_sweep(Model& m, const std::string& prefix, const std::vector<std::array<double, 6>>& guides,
                 const std::vector<tag>& section, sweep_method orient, sweep_method scale) {
    std::vector<std::vector<tag>> g;
    for (std::size_t i = 0; i < guides.size(); ++i) {
        const auto& e = guides[i];
        g.push_back({Model::line(prefix + "_GUIDE_" + std::to_string(i + 1), e[0], e[1], e[2], e[3], e[4], e[5])});
    }
    string_list* gl = m.strings(g);
    string_list* sl = m.strings({section});
    int align = 1, method = 1, body = 1;
    tag t = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_sweep(gl, sl, nullptr, &orient, &scale, &align, &method, &body, tol3, nullptr, &t), 0);
    return t;
}

// Moves the end of the named line.
void move_line_end(Model& m, const std::string& name, double x, double y, double z) {
    line_data l{};
    ASSERT_EQ(KX_CURVE_ask_line_data(m.find(name), &l), 0);
    l.end_point[0] = x;
    l.end_point[1] = y;
    l.end_point[2] = z;
    ASSERT_EQ(KX_CURVE_edit_line_data(m.find(name), &l), 0);
}

// What the sweep query answers: strings, both methods with their values,
// alignment and section method.
void sweep_answer(Out& o, tag t) {
    string_list g{}, s{}, single{};
    sweep_method orient{}, scale{};
    int align = 0, method = 0, option = 0;
    double values[3] = {};
    o.code("ask", KX_MODL_ask_sweep(t, &g, &s, &single, &orient, &scale, &align, &method, &option, values))
        .text("guides", strings_text(g))
        .text("sections", strings_text(s))("orientation", orient.method)("orientation values", orient.values, 3)(
            "scaling", scale.method)("scale values", scale.values, 3)("align", align)("method", method);
    KX_MODL_free_string_list(&g);
    KX_MODL_free_string_list(&s);
    KX_MODL_free_string_list(&single);
    for (sweep_method* w : {&orient, &scale})
        if (w->curves) {
            KX_MODL_free_string_list(w->curves);
            KX_free(w->curves);
        }
}

void add_sheets_and_features(std::vector<Kind>& k) {
    k.push_back({"BPLANE",
                 [](Model& m) {
                     string_list* s = m.strings({Model::rectangle("BPLANE_EDGE", 0, 0, 40, 30, 300),
                                                 {m.arc("BPLANE_HOLE", 20, 15, 300, 5, 0, 2 * kPi)}});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(s, tol3, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list b{};
                     double values[3] = {};
                     o.code("ask", KX_MODL_ask_bplane(t, &b, values)).text("boundaries", strings_text(b));
                     KX_MODL_free_string_list(&b);
                 }});
    k.push_back({"THICKEN",
                 [](Model& m) {
                     string_list* s = m.strings({Model::rectangle("THICKEN_EDGE", 0, 0, 60, 35, -200)});
                     tag sheet = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(s, tol3, &sheet), 0);
                     Model::named(sheet, "THICKEN_SHEET");
                     EXPECT_EQ(KX_MODL_create_thicken_sheet(Model::body_of(sheet), "2", "0", 0, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag sheet = NULL_TAG;
                     char *first = nullptr, *second = nullptr;
                     o.code("ask", KX_MODL_ask_thicken_sheet_parms(t, &sheet, &first, &second))
                         .text("first", take(first))
                         .text("second", take(second));
                     o("sheet", sheet != NULL_TAG);
                 },
                 [](Model& m, tag t) {
                     // 60 x 35 thickened 2, then 3.5.
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 4200, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "2", "3.5"); }), 60 * 35 * 1.5, 1e-6);
                     (void)m;
                 }});
    // An offset surface 7 above the top of a 50 x 20 x 10 block.
    k.push_back({"SS",
                 [](Model&) {
                     double corner[3] = {0, 0, -500};
                     const char* edges[3] = {"50", "20", "10"};
                     tag b = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &b), 0);
                     const tag top = Model::face(Model::body_of(b), 0, 0, 1);
                     EXPECT_EQ(SS_create_ssoffset(top, "7", 0.001, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     SS_offset_data_t d{};
                     get_ssoffset_data(t, &d);
                     double distance = 0;
                     EXP_ask_value_of_exp(d.distance, &distance);
                     o("base", d.fref != 0)("distance", distance);
                 },
                 [](Model& m, tag t) {
                     EXPECT_NEAR(area_of(Model::body_of(t)), 1000, 1e-6);
                     (void)m;
                 }});
    k.push_back({"THRU_CURVES",
                 [](Model& m) {
                     string_list* s = m.strings({{m.arc("THRU_CURVES_1", 0, 0, 100, 10, 0, 2 * kPi)},
                                                 {m.arc("THRU_CURVES_2", 0, 0, 110, 10, 0, 2 * kPi)},
                                                 {m.arc("THRU_CURVES_3", 0, 0, 120, 10, 0, 2 * kPi)}});
                     int patch = 1, align = 1, degree = 3, closed = 0, body = 1;
                     double values[6] = {};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_thru_curves(s, nullptr, &patch, &align, values, &degree, &closed, &body, 0,
                                                          tol3, nullptr, nullptr, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list sections{}, single{};
                     int patch = 0, align = 0, degree = 0, closed = 0, option = 0, cont[2] = {};
                     double av[6] = {}, values[3] = {};
                     tag faces[2] = {};
                     o.code("ask", KX_MODL_ask_thru_curves(t, &sections, &single, &patch, &align, av, &degree, &closed,
                                                           &option, values, faces, cont))
                         .text("sections", strings_text(sections))("patch", patch)("align", align)("degree", degree)(
                             "closed", closed);
                     KX_MODL_free_string_list(&sections);
                     KX_MODL_free_string_list(&single);
                 },
                 [](Model& m, tag t) {
                     // The middle circle grows: the body follows (it was 2000 pi).
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("THRU_CURVES_2"), &a), 0);
                     a.radius = 13;
                     EXPECT_GT(volume_change(t, [&] { ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("THRU_CURVES_2"), &a), 0); }),
                               100);
                 }});
    k.push_back({"SWEEP",
                 [](Model& m) {
                     return ring_sweep(m, "SWEEP", 500, {1, 0, 0, {0, 0, 0}, nullptr}, {1, 0, 0, {1, 0, 0}, nullptr});
                 },
                 sweep_answer});
    // Twisted 10 to 35 degrees, the area running from 7.5 to 31.5.
    k.push_back({"SWEEP_TWIST_AREA",
                 [](Model& m) {
                     return ring_sweep(m, "SWEEP_TA", 520, {6, 0, 0, {10, 35, 0}, nullptr},
                                       {5, 0, 0, {7.5, 31.5, 0}, nullptr});
                 },
                 sweep_answer});
    // Two guides, the ring kept parallel and sized to keep reaching the
    // second guide, which turns a quarter about the first at 2 from it:
    // the area 4 pi ((1 - t)^2 + t^2) over a length of 30, 80 pi. Moving
    // the second guide's end to 3 off the first makes it 130 pi.
    k.push_back({"SWEEP_TWO_GUIDES",
                 [](Model& m) {
                     return guided_sweep(m, "SWEEP_TWO_GUIDES", {{540, 0, 0, 540, 0, 30}, {542, 0, 0, 540, 2, 30}},
                                         {m.arc("SWEEP_TWO_GUIDES_RING", 540, 0, 0, 2, 0, 2 * kPi)},
                                         {7, 0, 0, {0, 0, 0}, nullptr}, {6, 0, 0, {0, 0, 0}, nullptr});
                 },
                 sweep_answer,
                 [](Model& m, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 80 * kPi, 2e-3 * 80 * kPi);
                     EXPECT_NEAR(volume_change(t, [&] { move_line_end(m, "SWEEP_TWO_GUIDES_GUIDE_2", 540, 3, 30); }),
                                 50 * kPi, 2e-3 * 130 * kPi);
                 }});
    // Aligned by length along a straight spline that runs unevenly,
    // z(t) = 6 t + 24 t^2: the ring of radius 2 scaled 1 to 2 over the
    // length of 30 is a frustum, 4 pi 30 7/3 = 280 pi (by parameter it would
    // be 4 pi 82, the integral of (1 + t)^2 z'). The ring grown to 3 makes
    // it 630 pi, so the update keeps the alignment read back.
    k.push_back({"SWEEP_BY_LENGTH",
                 [](Model& m) {
                     double knots[6] = {0, 0, 0, 1, 1, 1};
                     double poles[12] = {580, 0, 0, 1, 580, 0, 3, 1, 580, 0, 30, 1};
                     tag spline = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_spline(3, 3, knots, poles, &spline, 0, 0), 0);
                     string_list* guide = m.strings({{spline}});
                     string_list* section = m.strings({{m.arc("SWEEP_BY_LENGTH_RING", 580, 0, 0, 2, 0, 2 * kPi)}});
                     sweep_method orient{1, 0, 0, {0, 0, 0}, nullptr}, law{2, 1, 0, {1, 2, 0}, nullptr};
                     int align = 2, method = 1, body = 1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_sweep(guide, section, nullptr, &orient, &law, &align, &method, &body,
                                                    tol3, nullptr, &t),
                               0);
                     return t;
                 },
                 sweep_answer,
                 [](Model& m, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 280 * kPi, 2e-3 * 280 * kPi);
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("SWEEP_BY_LENGTH_RING"), &a), 0);
                     a.radius = 3;
                     EXPECT_NEAR(volume_change(t, [&] {
                                     ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("SWEEP_BY_LENGTH_RING"), &a), 0);
                                 }),
                                 350 * kPi, 2e-3 * 630 * kPi);
                 }});
    // Three guides carrying the triangle (557, -2), (566, -1), (561, 7):
    // twice its area at t is 77 + 80 t + 21 t^2, so 15 (77 + 40 + 7) over a
    // height of 30; the third guide's end moved from y = 10 to 13 makes
    // it 77 + 107 t + 36 t^2.
    k.push_back({"SWEEP_THREE_GUIDES",
                 [](Model& m) {
                     const std::vector<tag> triangle = {
                         Model::line("SWEEP_THREE_GUIDES_SIDE_1", 557, -2, 0, 566, -1, 0),
                         Model::line("SWEEP_THREE_GUIDES_SIDE_2", 566, -1, 0, 561, 7, 0),
                         Model::line("SWEEP_THREE_GUIDES_SIDE_3", 561, 7, 0, 557, -2, 0)};
                     return guided_sweep(m, "SWEEP_THREE_GUIDES",
                                         {{557, -2, 0, 555, -4, 30}, {566, -1, 0, 569, -1, 30}, {561, 7, 0, 561, 10, 30}},
                                         triangle, {1, 0, 0, {0, 0, 0}, nullptr}, {1, 0, 0, {1, 0, 0}, nullptr});
                 },
                 sweep_answer,
                 [](Model& m, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 15 * 124, 1e-3 * 15 * 124);
                     EXPECT_NEAR(volume_change(t, [&] { move_line_end(m, "SWEEP_THREE_GUIDES_GUIDE_3", 561, 13, 30); }),
                                 15 * 18.5, 1e-3 * 15 * 142.5);
                 }});
    k.push_back({"CURVE_MESH",
                 [](Model& m) {
                     string_list* primary = m.strings({{Model::line("CURVE_MESH_P1", 0, 0, 500, 30, 0, 500)},
                                                       {Model::line("CURVE_MESH_P2", 0, 20, 500, 30, 20, 500)}});
                     string_list* cross = m.strings({{Model::line("CURVE_MESH_C1", 0, 0, 500, 0, 20, 500)},
                                                     {Model::line("CURVE_MESH_C2", 30, 0, 500, 30, 20, 500)}});
                     int end = 0, method = 1, body = 0, flag = 0;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_curve_mesh(primary, cross, nullptr, &end, &method, &body, &flag, 0, tol3,
                                                         nullptr, nullptr, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list p{}, c{}, single{};
                     int option = 0, flag = 0, method = 0, cont[4] = {};
                     double values[3] = {};
                     tag faces[4] = {};
                     o.code("ask", KX_MODL_ask_curve_mesh(t, &p, &c, &single, &option, &flag, &method, values, faces, cont))
                         .text("primary", strings_text(p))
                         .text("cross", strings_text(c))("method", method)("flag", flag);
                     KX_MODL_free_string_list(&p);
                     KX_MODL_free_string_list(&c);
                     KX_MODL_free_string_list(&single);
                 }});

    // Features on the box's top face (z = 20): a pad at the back left, holes
    // at the right, a blend along the bottom front edge, a chamfer along the
    // top back edge.
    auto top = [](Model& m) { return Model::face(Model::body_of(m.find("BOX")), 0, 0, 1); };
    k.push_back({"RECT_PAD",
                 [top](Model& m) {
                     double at[3] = {25, 36, 20}, dir[3] = {0, 0, 1}, x[3] = {1, 0, 0};
                     const char* sizes[3] = {"17", "11", "6.5"};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_rect_pad(at, dir, x, sizes, "0", "0", top(m), &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char* sizes[3] = {};
                     char *radius = nullptr, *taper = nullptr;
                     o.code("ask", KX_MODL_ask_rect_pad_parms(t, 0, sizes, &radius, &taper))
                         .text("sizes", take(sizes[0]) + "," + take(sizes[1]) + "," + take(sizes[2]))
                         .text("radius", take(radius))
                         .text("taper", take(taper));
                 },
                 [](Model&, tag t) {
                     // The pad's height drives the box: 17 x 11 x (9.25 - 6.5).
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "6.5", "9.25"); }), 17 * 11 * 2.75, 1e-6);
                 }});
    k.back().needs = {"BOX"};
    struct Hole {
        const char* name;
        double x, y;
        const char *diameter, *depth, *tip;
    };
    for (const Hole h : {Hole{"SIMPLE_HOLE", 62, 14, "6", "8", "0"}, Hole{"SIMPLE_HOLE_TIP", 76, 14, "5", "7", "118"}}) {
        k.push_back({h.name,
                     [top, h](Model& m) {
                         double at[3] = {h.x, h.y, 20}, dir[3] = {0, 0, -1};
                         tag t = NULL_TAG;
                         EXPECT_EQ(KX_MODL_create_simple_hole(at, dir, h.diameter, h.depth, h.tip, top(m), NULL_TAG, &t), 0);
                         return t;
                     },
                     [](Out& o, tag t) {
                         char *diameter = nullptr, *depth = nullptr, *tip = nullptr;
                         int thru = -1;
                         o.code("ask", KX_MODL_ask_simple_hole_parms(t, 0, &diameter, &depth, &tip, &thru))
                             .text("diameter", take(diameter))
                             .text("depth", take(depth))
                             .text("tip", take(tip))("thru", thru);
                     }});
        k.back().needs = {"BOX"};
    }
    k.push_back({"C_BORE_HOLE",
                 [top](Model& m) {
                     double at[3] = {86, 32, 20}, dir[3] = {0, 0, -1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_c_bore_hole(at, dir, "4", "9", "8", "3", "0", top(m), NULL_TAG, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char *cd = nullptr, *cdepth = nullptr, *d = nullptr, *depth = nullptr, *tip = nullptr;
                     int thru = -1;
                     o.code("ask", KX_MODL_ask_c_bore_hole_parms(t, 0, &cd, &cdepth, &d, &depth, &tip, &thru))
                         .text("cbore", take(cd) + "," + take(cdepth))
                         .text("hole", take(d) + "," + take(depth))
                         .text("tip", take(tip))("thru", thru);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"BLEND",
                 [](Model& m) {
                     const double a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
                     tag_list* edges = Model::list_of({Model::edge(Model::body_of(m.find("BOX")), a, b)});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_blend("3.5", edges, 0, 0, 0, 0.01, &t), 0);
                     KX_MODL_delete_list(&edges);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char* radius = nullptr;
                     o.code("ask", KX_MODL_ask_blend_parms(t, 0, &radius));
                     const std::string r = take(radius);
                     o.text("radius", r.substr(r.find('=') + 1));
                 },
                 [](Model&, tag t) {
                     // A blend of radius r takes (1 - pi/4) r^2 off each unit of the 100 long edge.
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "3.5", "5.25"); }),
                                 -(1 - kPi / 4) * (5.25 * 5.25 - 3.5 * 3.5) * 100, 0.05);
                 }});
    k.back().needs = {"BOX"};
    // A blend along the top front edge that begins 10 from the edge's
    // start and stops 30 short of its end, with a tolerance of its own.
    k.push_back({"BOUNDED_BLEND",
                 [](Model& m) {
                     const double a[3] = {0, 0, 20}, b[3] = {100, 0, 20};
                     edge_blend_edge entry{};
                     entry.edge = Model::edge(Model::body_of(m.find("BOX")), a, b);
                     std::strcpy(entry.limit_1, "10");
                     std::strcpy(entry.limit_2, "30");
                     edge_blend_data data{};
                     data.limits_active = 1;
                     data.tolerance = 0.002;
                     std::strcpy(data.default_radius, "2.5");
                     data.number_of_edges = 1;
                     data.edges = &entry;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_edge_blend(&data, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     edge_blend_data data{};
                     o.code("ask", KX_MODL_ask_edge_blend(t, &data))("limits", data.limits_active)(
                          "tolerance", data.tolerance)
                         .text("radius", data.default_radius);
                     // The given edges only, no overflow: kept and applied at every update.
                     o("type", data.blend_type)("flag", data.flag)("smooth", data.options[0])(
                         "cliff", data.options[1])("notch", data.options[2]);
                     if (data.number_of_edges == 1)
                         o.text("limit 1", data.edges[0].limit_1).text("limit 2", data.edges[0].limit_2);
                     KX_free(data.edges);
                 },
                 [](Model&, tag t) {
                     // The blend runs 60 of the 100 long edge, also after the part is opened again.
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "2.5", "4"); }),
                                 -(1 - kPi / 4) * (4 * 4 - 2.5 * 2.5) * 60, 0.05);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"CHAMFER",
                 [](Model& m) {
                     const double a[3] = {0, 50, 20}, b[3] = {100, 50, 20};
                     tag_list* edges = Model::list_of({Model::edge(Model::body_of(m.find("BOX")), a, b)});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_chamfer(1, "1.5", "1.5", "45", edges, &t), 0);
                     KX_MODL_delete_list(&edges);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int type = 0;
                     char *a = nullptr, *b = nullptr, *angle = nullptr;
                     o.code("ask", KX_MODL_ask_chamfer_parms(t, 0, &type, &a, &b, &angle))("type", type)
                         .text("offsets", take(a) + "," + take(b))
                         .text("angle", take(angle));
                 }});
    k.back().needs = {"BOX"};
    // A face blend along the bottom back edge of a box of its own (its
    // blend surface is a B-spline: volumes of the other boxes stay exact)
    // whose radius runs by a linear law from 2.5 to 6 (the feature keeps
    // its radius stations).
    k.push_back({"FACE_BLEND_LAW",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "FACE_BLEND_BOX", 1700, 0, 0, 1800, 50, 20));
                     kxtest::LawBlendRecord r({Model::face(box, 0, 0, -1)}, {Model::face(box, 0, 1, 0)}, 1,
                                              {kxtest::BlendLaw{kxtest::BlendLaw::law, 1, "2.5", "6"}});
                     tag t = NULL_TAG;
                     EXPECT_EQ(r.create(&t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double* radii = nullptr;
                     int count = 0;
                     o.code("ask", KX_MODL_ask_face_blend_law_radii(t, &radii, &count))("radii", radii, count);
                     KX_free(radii);
                 },
                 [](Model&, tag t) {
                     // A linear law from a to b takes (1 - pi/4) 100 (a^2 + ab + b^2) / 3 off
                     // the 100 long edge: from 2.5 to 6, then from 3 to 5.
                     const double two[2] = {3, 5};
                     EXPECT_NEAR(volume_change(t, [&] { EXPECT_EQ(KX_MODL_set_face_blend_law_radii(t, two, 2), 0); }),
                                 -(1 - kPi / 4) * 100 * ((9 + 15 + 25) - (6.25 + 15 + 36)) / 3, 0.5);
                 }});
    // A face blend along the top back edge of the face-blend box whose
    // radius runs linearly from the value of one expression (2.5) to that
    // of another (6): the law keeps the two expressions.
    k.push_back({"FACE_BLEND_BY_EXPRESSIONS",
                 [](Model& m) {
                     EXPECT_EQ(KX_MODL_create_exp("fbx_start=2.5"), 0);
                     EXPECT_EQ(KX_MODL_create_exp("fbx_end=6"), 0);
                     const tag box = Model::body_of(m.find("FACE_BLEND_BOX"));
                     kxtest::LawBlendRecord r({Model::face(box, 0, 0, 1)}, {Model::face(box, 0, 1, 0)}, 1,
                                              {kxtest::BlendLaw{kxtest::BlendLaw::law, 5, "fbx_start", "fbx_end"}});
                     tag t = NULL_TAG;
                     EXPECT_EQ(r.create(&t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double* radii = nullptr;
                     int count = 0;
                     o.code("ask", KX_MODL_ask_face_blend_law_radii(t, &radii, &count))("radii", radii, count);
                     KX_free(radii);
                 },
                 [](Model&, tag t) {
                     // The expressions' values set to 3 and 5: (1 - pi/4) 100 (a^2 + ab + b^2) / 3
                     // from 2.5 to 6, then from 3 to 5.
                     const double two[2] = {3, 5};
                     EXPECT_NEAR(volume_change(t, [&] { EXPECT_EQ(KX_MODL_set_face_blend_law_radii(t, two, 2), 0); }),
                                 -(1 - kPi / 4) * 100 * ((9 + 15 + 25) - (6.25 + 15 + 36)) / 3, 0.5);
                 }});
    k.back().needs = {"FACE_BLEND_LAW"};
    // A face blend along the bottom front edge of the face-blend box whose
    // radius runs by the natural cubic spline through 2, 5 and 3 at points
    // 0, 40 and 100 along a spine line beside the edge: the law keeps its
    // spine.
    k.push_back({"FACE_BLEND_BY_POINTS",
                 [](Model& m) {
                     const tag box = Model::body_of(m.find("FACE_BLEND_BOX"));
                     const tag spine = Model::line("FACE_BLEND_SPINE", 1700, -4, -4, 1800, -4, -4);
                     law_point points[3] = {{{1700, 0, 0}, "2"}, {{1740, 0, 0}, "5"}, {{1800, 0, 0}, "3"}};
                     spine_law law{};
                     tag objects[1] = {spine};
                     int per_string[1] = {1}, dir[1] = {1};
                     law.spine = {1, per_string, dir, objects};
                     law.law.method = 4;
                     law.law.u.spine_points.count = 3;
                     law.law.u.spine_points.points = points;
                     kxtest::LawBlendRecord r({Model::face(box, 0, 0, -1)}, {Model::face(box, 0, -1, 0)}, 1, {});
                     r.parms[0].method = 1;
                     r.parms[0].u.law = &law;
                     r.of[0] = &r.parms[0];
                     r.d.laws = r.of;
                     tag t = NULL_TAG;
                     EXPECT_EQ(r.create(&t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double* radii = nullptr;
                     int count = 0;
                     o.code("ask", KX_MODL_ask_face_blend_law_radii(t, &radii, &count))("radii", radii, count);
                     KX_free(radii);
                     face_blend_data d{};
                     o.code("record", KX_MODL_ask_blend_face_data(t, &d, nullptr));
                     if (d.laws && d.laws[0] && d.laws[0]->method == 1) {
                         auto* law = static_cast<spine_law*>(d.laws[0]->u.law);
                         o("law", law->law.method)("points", law->law.u.spine_points.count)(
                             "spine objects", law->spine.count == 1 ? law->spine.per_string[0] : 0);
                         KX_free(law->law.u.spine_points.points);
                         KX_MODL_free_string_list(&law->spine);
                     }
                     kxtest::free_face_blend_record(d);
                 },
                 [](Model&, tag t) {
                     // The natural spline through (0, 2), (0.4, 5), (1, 3) (second derivative
                     // 3 ((3 - 5) / 0.6 - (5 - 2) / 0.4) = -32.5 at 0.4, 0 at the ends): 100 times
                     // the integral of its square is 1819.972; then a constant 3 over the 100 long
                     // edge (the kernel's law runs through its stations: within 1).
                     const double three[3] = {3, 3, 3};
                     const double before = 1819.972;
                     EXPECT_NEAR(
                         volume_change(t, [&] { EXPECT_EQ(KX_MODL_set_face_blend_law_radii(t, three, 3), 0); }),
                         -(1 - kPi / 4) * (900 - before), 1.0);
                 }});
    k.back().needs = {"FACE_BLEND_LAW"};
    // A face blend on an L of two sheets 70 high (the face on x = 2000, 30
    // wide, and the face on y = 0, 40 wide) that trims the second only, its
    // radius linear from 2.5 to 6 fitted within 0.005: the first face stays
    // whole beside the blend. Its radius law set to a constant 3 changes the
    // area by the blend's (pi/2) r 70 and the second face's setback.
    k.push_back({"FACE_BLEND_SHEET",
                 [](Model&) {
                     tag curves[2] = {Model::line("FACE_BLEND_SHEET_Y", 2000, 30, 0, 2000, 0, 0),
                                      Model::line("FACE_BLEND_SHEET_X", 2000, 0, 0, 2040, 0, 0)};
                     char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("70")};
                     char* offsets[2] = {const_cast<char*>("0"), const_cast<char*>("0")};
                     double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
                     tag* made = nullptr;
                     int n = 0;
                     EXPECT_EQ(KX_MODL_create_extrusion(curves, 2, nullptr, const_cast<char*>("0"), limits, offsets,
                                                        region, 0, 0, z, 0, &made, &n),
                               0);
                     const tag sheet = n == 1 ? Model::body_of(made[0]) : NULL_TAG;
                     KX_free(made);
                     std::vector<tag> faces[2];
                     for (int f : host::kernel::faces_of(host::kernel::entity_of(sheet))) {
                         double box[6];
                         ZQ_TOPOL_find_box(f, box);
                         faces[box[3] - box[0] < 1e-6 ? 0 : 1].push_back(host::kernel::object_of(f));
                     }
                     kxtest::LawBlendRecord r(faces[0], faces[1], 1,
                                              {kxtest::BlendLaw{kxtest::BlendLaw::law, 1, "2.5", "6"}});
                     r.d.trim_option = 4;
                     r.d.tolerance = const_cast<char*>("0.005");
                     tag t = NULL_TAG;
                     EXPECT_EQ(r.create(&t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     face_blend_data d{};
                     o.code("record", KX_MODL_ask_blend_face_data(t, &d, nullptr))("trim", d.trim_option)
                         .text("tolerance", d.tolerance ? d.tolerance : "");
                     kxtest::free_face_blend_record(d);
                     body_measures(o, Model::body_of(t));
                 },
                 [](Model&, tag t) {
                     const double before = area_of(Model::body_of(t));
                     const double three[2] = {3, 3};
                     EXPECT_EQ(KX_MODL_set_face_blend_law_radii(t, three, 2), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     // A constant 3: the second face 37 wide, the blend (pi/2) 3 70, the
                     // first face whole, 30 wide.
                     EXPECT_NEAR(area_of(Model::body_of(t)), (37 + 30) * 70 + kPi / 2 * 3 * 70, 1e-3);
                     EXPECT_NE(area_of(Model::body_of(t)), before);
                 }});
    // A U bead 8 wide and 3 deep with square sides, its top corners blended
    // by 0.75 and its feet by 1, moved 1.5 off its curve (x = 8 to 48 at
    // y = 20 on the top), its section in a turned plane, with round ends.
    k.push_back({"BEAD",
                 [](Model& m) {
                     tag top = NULL_TAG;
                     tag_list* faces = nullptr;
                     KX_MODL_ask_body_faces(Model::body_of(m.find("BOX")), &faces);
                     int n = 0;
                     KX_MODL_ask_list_count(faces, &n);
                     for (int i = 0; i < n && top == NULL_TAG; ++i) {
                         tag f = NULL_TAG;
                         KX_MODL_ask_list_item(faces, i, &f);
                         int type = 0, sense = 0;
                         double p[3], d[3], box[6], r1 = 0, r2 = 0;
                         KX_MODL_ask_face_data(f, &type, p, d, box, &r1, &r2, &sense);
                         if (type == 22 && sense * d[2] > 0.999 && std::abs(box[2] - 20) < 1e-6 && box[0] < 8 &&
                             box[3] > 48 && box[1] < 20 && box[4] > 20)
                             top = f;
                     }
                     KX_MODL_delete_list(&faces);
                     tag curve = Model::line("BEAD_CURVE", 8, 20, 20, 48, 20, 20);
                     KX_MODL_parm p[8] = {};
                     const char* texts[8] = {"3", "8", "0.75", "1", "0", "1.5", "5", "30"};
                     for (int i = 0; i < 8; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     bead_section section{1, &curve, 0, nullptr};
                     bead_faces placement{1, &top, 0};
                     // The section stands in a plane turned 20 degrees about the top's normal.
                     KX_MODL_vector turned{};
                     turned.u.components[0] = std::cos(kPi / 9);
                     turned.u.components[1] = std::sin(kPi / 9);
                     bead_plane plane{1, &turned};
                     KX_MODL_vector axis{};
                     axis.u.components[2] = 0;
                     bead_shape shape{1, &p[0], &p[1], 1, &p[2], 1, &p[3], 1, &p[4], &p[5], &p[6], &p[7], 1, 1, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bead(&section, &placement, nullptr, &plane, &axis, &shape, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     bead_section section{};
                     bead_faces placement{};
                     bead_secondary secondary{};
                     bead_plane plane{};
                     KX_MODL_vector axis{};
                     bead_shape shape{};
                     o.code("ask", KX_MODL_ask_bead(t, &section, &placement, &secondary, &plane, &axis, &shape))(
                         "plane", plane.type)("shape", shape.shape_type)("flags", shape.width_flag * 100 + shape.top_radius_flag * 10 +
                                                                 shape.bottom_radius_flag)("cap", shape.end_cap);
                     std::string sizes;
                     for (const KX_MODL_parm* p : {shape.depth, shape.width, shape.top_radius, shape.bottom_radius,
                                                   shape.side_angle, shape.offset, shape.end_length, shape.end_angle})
                         if (p) sizes += std::string(std::strchr(p->u.expression, '=') + 1) + ",";
                     o.text("sizes", sizes);
                     KX_MODL_free_bead(&section, &placement, &secondary, &plane, &axis, &shape);
                 },
                 [](Model&, tag t) {
                     // Deeper by 1.5: the section grows by 8 x 1.5 in its plane,
                     // cos 20 degrees of that square to the 40 long curve, and
                     // the round ends by a half cylinder each; the blends only
                     // move.
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "3", "4.5"); }),
                                 8 * 1.5 * 40 * std::cos(kPi / 9) + kPi * 16 * 1.5, 1e-5);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"EXPRESSION",
                 [](Model&) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_free=27.5*2", &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char* text = nullptr;
                     double v = 0;
                     o.code("ask", KX_MODL_ask_exp_tag_string(t, &text)).text("exp", take(text));
                     o.code("value", KX_MODL_ask_exp_tag_value(t, &v))("value", v);
                 },
                 nullptr,
                 {},
                 // Expressions are not cycled by name: the work part's
                 // expression of the name.
                 [](Model&) {
                     char *name = nullptr, *formula = nullptr;
                     tag t = NULL_TAG;
                     if (KX_MODL_dissect_exp_string("rt_free=0", &name, &formula, &t) != 0) t = NULL_TAG;
                     KX_free(name);
                     KX_free(formula);
                     return t;
                 }});
}

// ---- groups, categories, boundaries, user-defined objects, attributes,
// names and display properties, facets, links -------------------------------------

void udo_answer(Out& o, tag udo) {
    udo_data d{};
    char* cls = nullptr;
    o.code("class", KX_UDOBJ_ask_udo_class_name(udo, &cls)).text("class", take(cls));
    o.code("ask", KX_UDOBJ_ask_udo_data(udo, &d));
    if (d.ints) o("ints", std::vector<double>(d.ints, d.ints + d.num_ints).data(), d.num_ints);
    o("doubles", d.doubles, d.num_doubles)("lengths", d.lengths, d.num_lengths)("areas", d.areas, d.num_areas)(
        "volumes", d.volumes, d.num_volumes);
    for (int i = 0; i < d.num_strings; ++i) o.text("string", d.strings[i]);
    for (int i = 0; i < d.num_links; ++i)
        o("link", d.links[i].link_type).text("to", label(d.links[i].assoc_object))("status", d.links[i].status);
    KX_UDOBJ_free_udo_data(&d);
}

void add_structures(std::vector<Kind>& k) {
    k.push_back({"GROUP",
                 [](Model&) {
                     const tag members[2] = {Model::line("GROUP_A", 0, -50, 0, 5, -50, 0),
                                             Model::point("GROUP_B", 3, -52, 1)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_GROUP_create_group(members, 2, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag* members = nullptr;
                     int n = 0;
                     o.code("ask", KX_GROUP_ask_group_data(t, &members, &n)).text("members", labels(members, n));
                     KX_free(members);
                 }});
    k.push_back({"CATEGORY",
                 [](Model&) {
                     KX_LAYER_category_info_t info{};
                     std::strcpy(info.name, "RT_PLATES");
                     std::strcpy(info.descr, "plates and brackets");
                     for (int layer : {3, 17, 200}) info.layer_mask[layer - 1] = true;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_LAYER_create_category(&info, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_LAYER_category_info_t info{};
                     o.code("ask", KX_LAYER_ask_category_info(t, &info)).text("category", info.name).text("descr", info.descr);
                     std::string layers;
                     for (int i = 0; i < KX_LAYER_MAX_LAYER; ++i)
                         if (info.layer_mask[i]) layers += std::to_string(i + 1) + " ";
                     o.text("layers", layers);
                     tag by_name = NULL_TAG;
                     o.code("by name", KX_LAYER_ask_category_tag("RT_PLATES", &by_name))("found", by_name == t);
                 }});
    k.push_back({"BOUNDARY",
                 [](Model&) {
                     const boundary_member members[2] = {{Model::line("BOUNDARY_A", 0, -60, 0, 9, -60, 0), 100},
                                                         {Model::line("BOUNDARY_B", 9, -60, 0, 9, -66, 0), 101}};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_BOUND_create_boundary(1, NULL_TAG, boundary_settings{0, 0, 0}, 2, members, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     boundary_data d{};
                     o.code("ask", KX_BOUND_ask_boundary_data(t, &d))("type", d.type).text("view", label(d.view))(
                         "mode", d.settings.mode)("values", &d.settings.first_value, 2);
                     for (int i = 0; i < d.member_count; ++i)
                         o.text("member", label(d.members[i].object))("data", d.members[i].data);
                     KX_free(d.members);
                 }});
    k.push_back({"UDO",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_UDOBJ_create_udo(m.udo_class, &t), 0);
                     const int ints[2] = {3, -7};
                     const double doubles[1] = {2.5}, lengths[1] = {12.75}, areas[1] = {3.5}, volumes[1] = {9.125};
                     char* const strings[2] = {const_cast<char*>("spur"), const_cast<char*>("helical")};
                     EXPECT_EQ(KX_UDOBJ_add_integers(t, 2, ints), 0);
                     EXPECT_EQ(KX_UDOBJ_add_doubles(t, 1, doubles), 0);
                     EXPECT_EQ(KX_UDOBJ_add_lengths(t, 1, lengths), 0);
                     EXPECT_EQ(KX_UDOBJ_add_areas(t, 1, areas), 0);
                     EXPECT_EQ(KX_UDOBJ_add_volumes(t, 1, volumes), 0);
                     EXPECT_EQ(KX_UDOBJ_add_strings(t, 2, strings), 0);
                     const udo_link link{3, Model::line("UDO_LINKED", 0, -70, 0, 4, -71, 0), NULL_TAG, 0};
                     EXPECT_EQ(KX_UDOBJ_add_links(t, 1, &link), 0);
                     return t;
                 },
                 udo_answer});
    k.push_back({"UDO_FEATURE",
                 [](Model& m) {
                     tag udo = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_UDOBJ_create_udo_feature(m.udo_class, &udo, &t), 0);
                     Model::named(udo, "UDO_FEATURE_DATA");
                     const int ints[3] = {11, 22, 33};
                     EXPECT_EQ(KX_UDOBJ_add_integers(udo, 3, ints), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag udo = NULL_TAG;
                     logical is = false;
                     o.code("is", KX_UDOBJ_is_udo_feature(t, &is))("feature", is);
                     o.code("udo", KX_UDOBJ_ask_udo_of_udo_feature(t, &udo)).text("udo", label(udo));
                     if (udo != NULL_TAG) udo_answer(o, udo);
                 }});
    k.push_back({"ATTRIBUTES",
                 [](Model&) {
                     const tag t = Model::point("ATTRIBUTES", 8, 9, 10);
                     attribute_value v{};
                     v.type = KX_ATTR_integer, v.value.integer = -42;
                     EXPECT_EQ(KX_ATTR_assign(t, "COUNT", v), 0);
                     v = {}, v.type = KX_ATTR_real, v.value.real = 0.3125;
                     EXPECT_EQ(KX_ATTR_assign(t, "RATIO", v), 0);
                     v = {}, v.type = KX_ATTR_string, v.value.string = const_cast<char*>("cast iron");
                     EXPECT_EQ(KX_ATTR_assign(t, "MATERIAL", v), 0);
                     v = {}, v.type = KX_ATTR_time, v.value.time[0] = 20000, v.value.time[1] = 43210987;
                     EXPECT_EQ(KX_ATTR_assign(t, "MADE", v), 0);
                     v = {}, v.type = KX_ATTR_null;
                     EXPECT_EQ(KX_ATTR_assign(t, "FLAG", v), 0);
                     v = {}, v.type = KX_ATTR_reference, v.value.reference = const_cast<char*>("DRAWING-7/B");
                     EXPECT_EQ(KX_ATTR_assign(t, "SOURCE", v), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = -1;
                     o.code("count", KX_ATTR_count_attributes(t, KX_ATTR_any, &n))("attributes", n);
                 }});
    k.push_back({"NAME_ORIGIN",
                 [](Model&) {
                     const tag t = Model::line("NAME_ORIGIN", 1, -80, 0, 6, -80, 2);
                     const double at[3] = {3.5, -79.25, 1.125};
                     EXPECT_EQ(KX_OBJ_set_name_origin(t, at), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double at[3] = {};
                     o.code("ask", KX_OBJ_ask_name_origin(t, at))("origin", at, 3);
                 }});
    k.push_back({"DISPLAY",
                 [](Model&) {
                     const tag t = Model::line("DISPLAY", 1, -90, 0, 6, -92, 3);
                     EXPECT_EQ(KX_OBJ_set_layer(t, 42), 0);
                     EXPECT_EQ(KX_OBJ_set_color(t, 123), 0);
                     EXPECT_EQ(KX_OBJ_set_font(t, 3), 0);
                     EXPECT_EQ(KX_OBJ_set_line_width(t, 2), 0);
                     EXPECT_EQ(KX_OBJ_set_blank_status(t, 1), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"FACET",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_FACET_create_model(m.part, &t), 0);
                     double tri[2][3][3] = {{{0, 0, -300}, {7, 0, -300}, {0, 5, -300}}, {{7, 0, -300}, {7, 5, -301}, {0, 5, -300}}};
                     for (auto& v : tri) {
                         int hints[3] = {0, 0, 0}, facet = -1;
                         EXPECT_EQ(KX_FACET_add_facet_to_model(t, 3, v, nullptr, hints, &facet), 0);
                     }
                     EXPECT_EQ(KX_FACET_model_edits_done(t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     o.code("ask", KX_FACET_ask_n_facets_in_model(t, &n))("facets", n);
                     int facet = -1;
                     while (KX_FACET_cycle_facets(t, &facet) == 0 && facet != -1) {
                         double v[8][3] = {};
                         int count = 0;
                         o.code("vertices", KX_FACET_ask_vertices_of_facet(t, facet, &count, v))("at", &v[0][0], 3 * count);
                     }
                 }});
}

// ---- smart objects, curve features, trims, geometric expressions ----------------

void point_of(tag t, double p[3]) { EXPECT_EQ(KX_CURVE_ask_point_data(t, p), 0) << label(t); }

void add_smart_and_curve_features(std::vector<Kind>& k) {
    k.push_back({"SO_POINT",
                 [](Model& m) {
                     tag e = NULL_TAG, s[3] = {}, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_x=12.5", &e), 0);
                     EXPECT_EQ(KX_SO_create_scalar_exp(m.part, 0, e, &s[0]), 0);
                     EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, -4.25, &s[1]), 0);
                     EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, 6.5, &s[2]), 0);
                     Model::named(s[0], "SO_POINT_X");
                     Model::named(s[1], "SO_POINT_Y");
                     Model::named(s[2], "SO_POINT_Z");
                     EXPECT_EQ(KX_SO_create_point_3_scalars(m.part, 0, s, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double p[3] = {};
                     tag s[3] = {};
                     o.code("at", KX_CURVE_ask_point_data(t, p))("at", p, 3);
                     o.code("scalars", KX_SO_ask_3_scalars_of_point(t, s)).text("scalars", labels(s, 3));
                     parents_answer(o, t);
                     tag e = NULL_TAG;
                     double v = 0;
                     o.code("exp", KX_SO_ask_exp_of_scalar(s[0], &e));
                     o.code("value", KX_SO_ask_double_of_scalar(s[0], &v))("x", v);
                 },
                 [](Model&, tag t) {
                     // The expression changes: the point follows at the first update.
                     ASSERT_EQ(KX_MODL_edit_exp("rt_x=31.75"), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     double p[3] = {};
                     point_of(t, p);
                     EXPECT_NEAR(p[0], 31.75, 1e-9);
                     EXPECT_NEAR(p[1], -4.25, 1e-9);
                 }});
    k.push_back({"SO_LINE",
                 [](Model& m) {
                     tag pts[2] = {Model::point("SO_LINE_A", 0, -100, 0), Model::point("SO_LINE_B", 8, -96, 3)}, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_line_two_points(m.part, 0, pts, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     line_data l{};
                     o.code("ask", KX_CURVE_ask_line_data(t, &l))("from", l.start_point, 3)("to", l.end_point, 3);
                     parents_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     double moved[3] = {-3, -90, 7};
                     ASSERT_EQ(KX_CURVE_edit_point_data(m.find("SO_LINE_B"), moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     line_data l{};
                     ASSERT_EQ(KX_CURVE_ask_line_data(t, &l), 0);
                     EXPECT_NEAR(l.end_point[0], -3, 1e-9);
                     EXPECT_NEAR(l.end_point[1], -90, 1e-9);
                     EXPECT_NEAR(l.end_point[2], 7, 1e-9);
                 }});
    k.push_back({"BRIDGE",
                 [](Model& m) {
                     bridge_data d{};
                     d.method = 1;
                     d.first_curve = m.strings({{m.arc("BRIDGE_LEFT", 200, 0, 0, 5, 0, kPi / 2)}});
                     d.second_curve = m.strings({{m.arc("BRIDGE_RIGHT", 220, 0, 0, 5, kPi / 2, kPi)}});
                     d.first_position = const_cast<char*>("100");
                     d.second_position = const_cast<char*>("0");
                     d.first_shape = const_cast<char*>("100");
                     d.second_shape = const_cast<char*>("100");
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_bridge_feature(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     bridge_data d{};
                     o.code("ask", KX_CURVE_ask_bridge_feature(t, &d))("method", d.method)("option", d.method3_option);
                     if (d.first_curve) o.text("first", strings_text(*d.first_curve));
                     if (d.second_curve) o.text("second", strings_text(*d.second_curve));
                     for (char* text : {d.first_position, d.second_position, d.first_shape, d.second_shape})
                         o.text("text", text ? text : "");
                     o("reverse", d.first_reverse)("reverse", d.second_reverse);
                     for (string_list* l : {d.first_curve, d.second_curve, d.reference})
                         if (l) {
                             KX_MODL_free_string_list(l);
                             KX_free(l);
                         }
                     for (char* text : {d.first_position, d.second_position, d.first_shape, d.second_shape}) KX_free(text);
                     curves_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The second arc moves 10 along x: the bridge's end follows it.
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("BRIDGE_RIGHT"), &a), 0);
                     a.arc_center[0] += 10;
                     ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("BRIDGE_RIGHT"), &a), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = feature_curves(t);
                     ASSERT_GE(e.size(), 6u);
                     EXPECT_NEAR(e[3], 230, 1e-6);
                     EXPECT_NEAR(e[4], 5, 1e-6);
                 }});
    k.push_back({"JOINED",
                 [](Model& m) {
                     string_list* s = m.strings({{Model::line("JOINED_A", 0, 100, 0, 10, 100, 0),
                                                  Model::line("JOINED_B", 10, 100, 0, 10, 110, 0)}});
                     tag t = NULL_TAG, joined = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_joined_feature(s, 2, &t, &joined), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list s{};
                     int method = 0;
                     double tol[3] = {};
                     o.code("ask", KX_CURVE_ask_joined_parms(t, &s, &method, tol)).text("curves", strings_text(s))(
                         "method", method);
                     KX_MODL_free_string_list(&s);
                     curves_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     line_data l{{10, 100, 0}, {10, 113, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("JOINED_B"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = feature_curves(t);
                     ASSERT_GE(e.size(), 7u);
                     EXPECT_NEAR(e[4], 113, 1e-3);
                     EXPECT_NEAR(e[6], 23, 1e-3);
                 }});
    k.push_back({"OFFSET",
                 [](Model& m) {
                     offset_type_data texts{const_cast<char*>("1.5"), nullptr, 0};
                     offset_data d{m.strings({{Model::line("OFFSET_A", 0, 130, 0, 10, 130, 0),
                                               Model::line("OFFSET_B", 10, 130, 0, 10, 140, 0)}}),
                                   0.001, 0, 3, &texts};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_offset_object(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     offset_data d{};
                     o.code("ask", KX_CURVE_ask_offset_parms(t, &d))("type", d.offset_type)("tolerance", d.tolerance);
                     if (d.curves) o.text("curves", strings_text(*d.curves));
                     if (d.type_data && d.type_data->first_text) o.text("distance", d.type_data->first_text);
                     KX_CURVE_free_offset_parms(&d);
                     curves_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     const std::vector<double> before = feature_curves(t);
                     line_data l{{10, 130, 0}, {10, 147, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("OFFSET_B"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> after = feature_curves(t);
                     ASSERT_EQ(after.size(), before.size());
                     EXPECT_NEAR(after.back() - before.back(), 7, 1e-3);  // the last piece grows with its input
                 }});
    k.push_back({"PROJECTION",
                 [](Model& m) {
                     tag c = Model::line("PROJECTION_IN", 50, 4, 40, 60, 9, 40);
                     tag target = Model::face(Model::body_of(m.find("BOX")), 0, 0, 1);
                     proj_data d{};
                     d.proj_type = 3;
                     d.proj_vector[2] = -1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_proj_curves(1, &c, 1, &target, 3, &d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     tag* curves = nullptr;
                     o.code("ask", KX_CURVE_ask_proj_curves(t, &n, &curves))("count", n);
                     for (int i = 0; i < n; ++i) {
                         tag f = NULL_TAG, in = NULL_TAG, face = NULL_TAG;
                         o.code("parents", KX_CURVE_ask_proj_curve_parents(curves[i], &f, &in, &face)).text("input", label(in));
                     }
                     KX_free(curves);
                     curves_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     line_data l{{50, 4, 45}, {62, 11, 45}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("PROJECTION_IN"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = feature_curves(t);
                     ASSERT_GE(e.size(), 6u);
                     EXPECT_NEAR(e[3], 62, 1e-6);
                     EXPECT_NEAR(e[4], 11, 1e-6);
                     EXPECT_NEAR(e[5], 20, 1e-6);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"INTERSECTION",
                 [](Model& m) {
                     double d[3] = {0, 0, 1};
                     tag dir = NULL_TAG, plane = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point("INTERSECTION_AT", 0, 0, 7), dir, &plane), 0);
                     Model::named(plane, "INTERSECTION_PLANE");
                     tag body = Model::body_of(m.find("BOX"));
                     EXPECT_EQ(KX_CURVE_create_int_object(1, &body, 1, &plane, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n1 = 0, n2 = 0;
                     tag *s1 = nullptr, *s2 = nullptr;
                     o.code("ask", KX_CURVE_ask_int_parms(t, &n1, &s1, &n2, &s2)).text("first", labels(s1, n1)).text(
                         "second", labels(s2, n2));
                     KX_free(s1);
                     KX_free(s2);
                     curves_answer(o, t);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"SPLINE_FEATURE",
                 [](Model&) {
                     double knots[6] = {0, 0, 0, 1, 1, 1};
                     double poles[3][4] = {{0, 160, 0, 1}, {5, 168, 0, 1}, {10, 160, 2, 1}};
                     spline_data s{3, 3, 0, knots, poles, 0, 1};
                     int n = 0;
                     spline_state* states = nullptr;
                     tag spline = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_spline(&s, &spline, &n, &states), 0);
                     KX_free(states);
                     Model::named(spline, "SPLINE_FEATURE_CURVE");
                     EXPECT_EQ(KX_CURVE_create_spline_feature(spline, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag spline = NULL_TAG;
                     o.code("ask", KX_CURVE_ask_spline_feature(t, &spline)).text("spline", label(spline));
                 }});
    k.push_back({"TRIM",
                 [](Model& m) {
                     trim_data d{};
                     string_list* s = m.strings({{Model::line("TRIM_BASE", 0, 200, 0, 10, 200, 0)}});
                     d.curve = *s;
                     d.trim_type = 6;
                     d.u.length.option = 10;
                     std::strcpy(d.u.length.length_text, "4.25");
                     trim_extension_points pts{};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_trim(&d, &pts, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     trim_data d{};
                     o.code("ask", KX_CURVE_ask_trim(t, &d))("type", d.trim_type).text("curve", strings_text(d.curve))(
                         "option", d.u.length.option).text("length", d.u.length.length_text);
                     KX_CURVE_free_trim(&d);
                     curves_answer(o, t);
                     int n = 0;
                     tag* made = nullptr;
                     o.code("objects", KX_MODL_ask_feat_object(t, &n, &made))("objects", n);
                     for (int i = 0; i < n; ++i) {
                         const std::vector<double> e = ends_and_length(made[i]);
                         o("trimmed", e.data(), static_cast<int>(e.size()));
                     }
                     KX_free(made);
                 },
                 [](Model&, tag t) {
                     // The length expression drives the trimmed line.
                     edit_feature_exp(t, "4.25", "6.5");
                     ASSERT_EQ(KX_MODL_update(), 0);
                     int n = 0;
                     tag* made = nullptr;
                     ASSERT_EQ(KX_MODL_ask_feat_object(t, &n, &made), 0);
                     ASSERT_EQ(n, 1);
                     const std::vector<double> e = ends_and_length(made[0]);
                     KX_free(made);
                     ASSERT_EQ(e.size(), 7u);
                     EXPECT_NEAR(e[3], 6.5, 1e-6);
                     EXPECT_NEAR(e[6], 6.5, 1e-6);
                 }});
    // A chain of a line and a quarter arc trimmed between two bounds: the
    // line cut at x = 4, the arc at -pi/4 (where the diagonal meets it).
    k.push_back({"TRIM_CHAIN",
                 [](Model& m) {
                     const tag first = Model::line("TRIM_CHAIN_LINE", 0, 220, 0, 10, 220, 0);
                     const tag bend = m.arc("TRIM_CHAIN_ARC", 10, 225, 0, 5, -std::numbers::pi / 2, 0);
                     trim_data d{};
                     d.curve = *m.strings({{first, bend}});
                     d.trim_type = 5;
                     d.tolerances[0] = 0.001;
                     d.u.two.first_option = 10;
                     d.u.two.second_option = 8;
                     d.u.two.first_bound.object = Model::line("TRIM_CHAIN_FROM", 4, 215, 0, 4, 225, 0);
                     d.u.two.second_bound.object = Model::line("TRIM_CHAIN_TO", 10, 225, 0, 20, 215, 0);
                     trim_extension_points pts{};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_trim(&d, &pts, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     trim_data d{};
                     o.code("ask", KX_CURVE_ask_trim(t, &d))("type", d.trim_type).text("curve", strings_text(d.curve));
                     KX_CURVE_free_trim(&d);
                     const std::vector<double> made = feature_curves(t);
                     o("curves", made.data(), static_cast<int>(made.size()));
                 },
                 [](Model& m, tag t) {
                     // The first bound moves: the line runs on to it.
                     line_data moved{{2, 215, 0}, {2, 225, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("TRIM_CHAIN_FROM"), &moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = feature_curves(t);
                     ASSERT_EQ(e.size(), 14u);
                     EXPECT_NEAR(e[0], 2, 1e-9);
                     EXPECT_NEAR(e[3], 10, 1e-9);
                     EXPECT_NEAR(e[6], 8, 1e-9);
                     EXPECT_NEAR(e[13], 5 * std::numbers::pi / 4, 1e-9);
                 }});
    add_smart_of_faces_and_curves(k);
    // Geometric expressions measure faces and edges of a box 37 x 23 x 11.
    auto gexp_box = [](Model& m, double nx, double ny, double nz) {
        if (m.find("GEXP_BOX") == NULL_TAG) ruled_box(m, "GEXP_BOX", 1600, 0, 0, 1637, 23, 11);
        return Model::face(Model::body_of(m.find("GEXP_BOX")), nx, ny, nz);
    };
    auto gexp_value = [](Out& o, tag feature) {
        int n = 0;
        tag* exps = nullptr;
        double v = 0;
        o.code("exps", KX_MODL_ask_exps_of_feature(feature, &n, &exps));
        if (n > 0) o.code("value", KX_MODL_ask_exp_tag_value(exps[0], &v))("value", v);
        KX_free(exps);
    };
    k.push_back({"GEXP_DISTANCE",
                 [gexp_box](Model& m) {
                     tag f = NULL_TAG, e = NULL_TAG;
                     EXPECT_EQ(KX_GEXP_create_distance(gexp_box(m, 0, -1, 0), gexp_box(m, 0, 1, 0), NULL_TAG, NULL_TAG, &f, &e),
                               0);
                     return f;
                 },
                 [gexp_value](Out& o, tag t) {
                     tag a = NULL_TAG, b = NULL_TAG, c1 = NULL_TAG, c2 = NULL_TAG;
                     o.code("ask", KX_GEXP_ask_distance_parms(t, &a, &b, &c1, &c2)).text("objects", label(a) + "," + label(b));
                     gexp_value(o, t);
                 }});
    k.push_back({"GEXP_LENGTH",
                 [](Model& m) {
                     const double a[3] = {1600, 0, 0}, b[3] = {1600, 0, 11};
                     if (m.find("GEXP_BOX") == NULL_TAG) ruled_box(m, "GEXP_BOX", 1600, 0, 0, 1637, 23, 11);
                     tag f = NULL_TAG, e = NULL_TAG;
                     EXPECT_EQ(KX_GEXP_create_length(Model::edge(Model::body_of(m.find("GEXP_BOX")), a, b), NULL_TAG, &f, &e), 0);
                     return f;
                 },
                 [gexp_value](Out& o, tag t) {
                     tag a = NULL_TAG, c = NULL_TAG;
                     o.code("ask", KX_GEXP_ask_length_parms(t, &a, &c)).text("object", label(a));
                     gexp_value(o, t);
                 }});
    k.push_back({"GEXP_ANGLE",
                 [gexp_box](Model& m) {
                     tag f = NULL_TAG, e = NULL_TAG;
                     EXPECT_EQ(KX_GEXP_create_angle(gexp_box(m, 0, -1, 0), gexp_box(m, 1, 0, 0), NULL_TAG, NULL_TAG, NULL_TAG,
                                                    NULL_TAG, &f, &e),
                               0);
                     return f;
                 },
                 [gexp_value](Out& o, tag t) {
                     tag a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, c1 = NULL_TAG, c2 = NULL_TAG, c3 = NULL_TAG;
                     o.code("ask", KX_GEXP_ask_angle_parms(t, &a, &b, &c, &c1, &c2, &c3))
                         .text("objects", label(a) + "," + label(b) + "," + label(c));
                     gexp_value(o, t);
                 }});
}

// ---- smart objects of faces, edges and curves ----------------------------------
//
// Each method of a face, an edge or a curve, one object each: read back it
// answers the same parents (faces and edges of the reopened bodies), is
// neither dumb nor out of date, and follows its parents at the update.

// A smart object's parents and states.
void smart_answer(Out& o, tag t) {
    parents_answer(o, t);
    logical old = 1, dumb = 1;
    o.code("out of date", KX_SO_is_out_of_date(t, &old))("out of date", old);
    o.code("dumb", KX_SO_has_become_dumb(t, &dumb))("dumb", dumb);
}

V3 point_at(tag t) {
    V3 p{};
    EXPECT_EQ(KX_CURVE_ask_point_data(t, p.data()), 0) << label(t);
    return p;
}

V3 direction_of(tag t) {
    V3 d{};
    EXPECT_EQ(KX_SO_ask_direction_of_dirr(t, d.data()), 0) << label(t);
    return d;
}

V3 offset_of(tag t) {
    V3 d{};
    EXPECT_EQ(KX_SO_ask_offset_of_offset(t, d.data()), 0) << label(t);
    return d;
}

double length_of(const V3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

tag scalar_named(Model& m, const std::string& name, double v) {
    tag t = NULL_TAG;
    EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, v, &t), 0) << name;
    return Model::named(t, name);
}

// The first face of the body of a kernel surface type.
tag face_of_type(tag body, int wanted) {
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
        if (KX_MODL_ask_face_data(f, &type, p, d, box, &r1, &r2, &sense) == 0 && type == wanted) found = f;
    }
    KX_MODL_delete_list(&faces);
    return found;
}

// An edge of the body that closes on itself (a circle of a cylinder).
tag closed_edge(tag body) {
    tag_list* edges = nullptr;
    if (KX_MODL_ask_body_edges(body, &edges) != 0) return NULL_TAG;
    int n = 0;
    KX_MODL_ask_list_count(edges, &n);
    tag found = NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        tag e = NULL_TAG;
        KX_MODL_ask_list_item(edges, i, &e);
        double p0[3], p1[3];
        int count = 0;
        if (KX_MODL_ask_edge_verts(e, p0, p1, &count) == 0 && count < 2) found = e;
    }
    KX_MODL_delete_list(&edges);
    return found;
}

// The cylinder of SO_CYLINDER: diameter 16 about z through (2100, 0, 0),
// 30 high; its diameter grows to 22 once (the kinds on it ask it in turn).
tag so_cylinder_body(Model& m) { return Model::body_of(m.find("SO_CYLINDER")); }
void grow_so_cylinder(Model& m) {
    const tag feature = m.find("SO_CYLINDER");
    int n = 0;
    tag* exps = nullptr;
    ASSERT_EQ(KX_MODL_ask_exps_of_feature(feature, &n, &exps), 0);
    bool grown = true;
    for (int i = 0; i < n; ++i) {
        char* text = nullptr;
        KX_MODL_ask_exp_tag_string(exps[i], &text);
        const std::string s = take(text);
        grown = grown && s.substr(s.find('=') + 1) != "16";
    }
    KX_free(exps);
    if (!grown) edit_feature_exp(feature, "16", "22");
    ASSERT_EQ(KX_MODL_update(), 0);
}

void add_smart_of_faces_and_curves(std::vector<Kind>& k) {
    // A block 40 x 30 x 20 from (2000, 0, 0) sized by expressions.
    k.push_back({"SO_BLOCK",
                 [](Model&) {
                     double corner[3] = {2000, 0, 0};
                     const char* edges[3] = {"40", "30", "20"};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"SO_CYLINDER",
                 [](Model&) {
                     double origin[3] = {2100, 0, 0}, z[3] = {0, 0, 1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_cyl1(0, origin, "30", "16", z, &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"SO_ON_FACE",
                 [](Model& m) {
                     const tag top = Model::face(Model::body_of(m.find("SO_BLOCK")), 0, 0, 1);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_point_on_surface(m.part, 0, top, scalar_named(m, "SO_ON_FACE_U", 0.25),
                                                             scalar_named(m, "SO_ON_FACE_V", 0.75), &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("at", point_at(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The block grows to 26 high: the point rises with its top face.
                     const V3 before = point_at(t);
                     EXPECT_NEAR(before[2], 20, 1e-9);
                     edit_feature_exp(m.find("SO_BLOCK"), "20", "26");
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const V3 after = point_at(t);
                     EXPECT_NEAR(after[0], before[0], 1e-9);
                     EXPECT_NEAR(after[1], before[1], 1e-9);
                     EXPECT_NEAR(after[2], 26, 1e-9);
                 }});
    k.back().needs = {"SO_BLOCK"};
    k.push_back({"SO_PLANE_NORMAL",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_plane(m.part, 0,
                                                       Model::face(Model::body_of(m.find("SO_BLOCK")), 1, 0, 0), 1, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("dir", direction_of(t).data(), 3);
                     smart_answer(o, t);
                 }});
    k.back().needs = {"SO_BLOCK"};
    k.push_back({"SO_SURFACE_AXIS",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_surface_axis(
                                   m.part, 0, face_of_type(so_cylinder_body(m), KX_MODL_FACE_CYLINDER), 0, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("dir", direction_of(t).data(), 3);
                     smart_answer(o, t);
                 }});
    k.back().needs = {"SO_CYLINDER"};
    k.push_back({"SO_FACE_NORMAL",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_normal_to_surface_point(
                                   m.part, 0, face_of_type(so_cylinder_body(m), KX_MODL_FACE_CYLINDER),
                                   Model::point("SO_FACE_NORMAL_AT", 2120, 0, 15), 0, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("dir", direction_of(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The point goes round to +y: the normal turns with it.
                     double moved[3] = {2100, 20, 12};
                     ASSERT_EQ(KX_CURVE_edit_point_data(m.find("SO_FACE_NORMAL_AT"), moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const V3 d = direction_of(t);
                     EXPECT_NEAR(d[0], 0, 1e-9);
                     EXPECT_NEAR(d[1], 1, 1e-9);
                     EXPECT_NEAR(d[2], 0, 1e-9);
                 }});
    k.back().needs = {"SO_CYLINDER"};
    k.push_back({"SO_ON_SURF",
                 [](Model& m) {
                     surface_dirr_data d{face_of_type(so_cylinder_body(m), KX_MODL_FACE_CYLINDER),
                                         scalar_named(m, "SO_ON_SURF_U", 0.125),
                                         scalar_named(m, "SO_ON_SURF_V", 0.5),
                                         0,
                                         NULL_TAG,
                                         0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_on_surf(m.part, 0, &d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     surface_dirr_data d{};
                     o.code("ask", KX_SO_ask_dirr_on_surf(t, &d))
                         .text("record", label(d.surface) + "," + label(d.first) + "," + label(d.second))(
                             "kind", d.kind)("flag", d.flag);
                     o("dir", direction_of(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // A quarter further round the face: the normal turns a quarter.
                     const V3 before = direction_of(t);
                     ASSERT_EQ(KX_SO_set_double_of_scalar(m.find("SO_ON_SURF_U"), 0.375), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const V3 after = direction_of(t);
                     EXPECT_NEAR(before[0] * after[0] + before[1] * after[1], 0, 1e-9);
                     EXPECT_NEAR(after[2], 0, 1e-9);
                     EXPECT_NEAR(length_of(after), 1, 1e-9);
                 }});
    k.back().needs = {"SO_CYLINDER"};
    k.push_back({"SO_SURF_CVTR",
                 [](Model& m) {
                     surf_cvtr_data d{face_of_type(so_cylinder_body(m), KX_MODL_FACE_CYLINDER),
                                      scalar_named(m, "SO_SURF_CVTR_U", 0.3), scalar_named(m, "SO_SURF_CVTR_V", 0.6), 0,
                                      NULL_TAG};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_offset_surf_cvtr(m.part, 0, &d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     surf_cvtr_data d{};
                     o.code("ask", KX_SO_ask_offset_surf_cvtr(t, &d))
                         .text("record", label(d.surface) + "," + label(d.first) + "," + label(d.second))("kind",
                                                                                                          d.kind);
                     o("offset", offset_of(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The face grows with the cylinder (from 1 / 8).
                     grow_so_cylinder(m);
                     EXPECT_NEAR(length_of(offset_of(t)), 1.0 / 11, 1e-9);
                 }});
    k.back().needs = {"SO_CYLINDER"};
    k.push_back({"SO_CURVE_CVTR",
                 [](Model& m) {
                     curve_cvtr_data d{closed_edge(so_cylinder_body(m)), scalar_named(m, "SO_CURVE_CVTR_AT", 0.2)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_offset_curve_cvtr(m.part, 0, &d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     curve_cvtr_data d{};
                     o.code("ask", KX_SO_ask_offset_curve_cvtr(t, &d))
                         .text("record", label(d.curve) + "," + label(d.parameter));
                     o("offset", offset_of(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The circle of the edge grows with the cylinder (from 1 / 8).
                     grow_so_cylinder(m);
                     EXPECT_NEAR(length_of(offset_of(t)), 1.0 / 11, 1e-9);
                 }});
    k.back().needs = {"SO_CYLINDER"};
    k.push_back({"SO_MEET",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(
                         KX_SO_create_point_two_curves(m.part, 0, Model::line("SO_MEET_A", 2200, 0, 0, 2210, 10, 0),
                                                       Model::line("SO_MEET_B", 2200, 10, 0, 2210, 0, 0),
                                                       Model::point("SO_MEET_HELP", 2204, 4, 0), NULL_TAG, &t),
                         0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("at", point_at(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // y = t meets y = 10 - 10 t / 12 at t = 60 / 11.
                     line_data l{{2200, 10, 0}, {2212, 0, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SO_MEET_B"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const V3 p = point_at(t);
                     EXPECT_NEAR(p[0], 2200 + 60.0 / 11, 1e-9);
                     EXPECT_NEAR(p[1], 60.0 / 11, 1e-9);
                 }});
    k.push_back({"SO_ALONG",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(
                         KX_SO_create_point_along_curve(m.part, 0, Model::line("SO_ALONG_LINE", 2300, 0, 0, 2320, 0, 0),
                                                        Model::point("SO_ALONG_FROM", 2302, 3, 0),
                                                        scalar_named(m, "SO_ALONG_PERCENT", 25), 1, 0, &t),
                         0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     o("at", point_at(t).data(), 3);
                     smart_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // From x = 2302 a quarter of the line: 5 of 20, 10 of 40.
                     EXPECT_NEAR(point_at(t)[0], 2307, 1e-9);
                     line_data l{{2300, 0, 0}, {2340, 0, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SO_ALONG_LINE"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(point_at(t)[0], 2312, 1e-9);
                 }});
}

// ---- more curves, smart objects, form features and body operations --------------

// Texts a query hands out, as one answer (each freed).
void texts(Out& o, const char* label, std::initializer_list<char*> of) {
    std::string s;
    for (char* t : of) s += take(t) + ";";
    o.text(label, s);
}

// A box ruled between two rectangles (their lines named name_LOW_i and
// name_HIGH_i); answers the ruled feature.
tag ruled_box(Model& m, const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1) {
    string_list* s = m.strings({Model::rectangle(name + "_LOW", x0, y0, x1, y1, z0),
                                Model::rectangle(name + "_HIGH", x0, y0, x1, y1, z1)});
    int align = 1, end = 0, body = 1;
    double values[6] = {};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_ruled(s, nullptr, &align, values, &end, &body, 0, tol3, &t), 0) << name;
    return Model::named(t, name);
}

void add_more(std::vector<Kind>& k) {
    // Datums that follow references, fixed datums with their sense, and a
    // plain plane.
    const auto datum_plane = [](Out& o, tag t) {
        double p[3] = {}, d[3] = {};
        char *offset = nullptr, *angle = nullptr;
        logical reversed = 2;
        o.code("ask", KX_MODL_ask_datum_plane_parms(t, p, d, &offset, &angle))("point", p, 3)("normal", d, 3);
        o.code("reversed", KX_MODL_is_datum_plane_reversed(t, &reversed))("sense", reversed);
        KX_free(offset);
        KX_free(angle);
    };
    const auto datum_axis = [](Out& o, tag t) {
        double p[3] = {}, d[3] = {};
        logical reversed = 2;
        o.code("ask", KX_MODL_ask_datum_axis_parms(t, p, d))("point", p, 3)("dir", d, 3);
        o.code("reversed", KX_MODL_is_datum_axis_reversed(t, &reversed))("sense", reversed);
    };
    k.push_back({"REL_DPLANE",
                 [](Model& m) {
                     const tag top = Model::face(Model::body_of(m.find("BOX")), 0, 0, 1);
                     const int types[1] = {0};
                     int n = 0;
                     tag planes[2] = {};
                     EXPECT_EQ(KX_MODL_create_relative_dplane(1, &top, types, 1, nullptr, 6.5, 0, &n, planes), 0);
                     EXPECT_EQ(KX_MODL_reverse_datum_plane(planes[0]), 0);
                     EXPECT_EQ(KX_MODL_reverse_datum_plane(planes[0]), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return planes[0];
                 },
                 datum_plane,
                 [](Model&, tag t) {
                     // Read back with its sense and reference: a reversal turns it at the update.
                     double p[3] = {}, d[3] = {};
                     char *offset = nullptr, *angle = nullptr;
                     EXPECT_EQ(KX_MODL_reverse_datum_plane(t), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_EQ(KX_MODL_ask_datum_plane_parms(t, p, d, &offset, &angle), 0);
                     EXPECT_NEAR(p[2], 26.5, 1e-9);
                     EXPECT_NEAR(d[2], 1, 1e-12);
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"REL_DAXIS",
                 [](Model&) {
                     // Through two points (the later kinds take the box's edges).
                     const tag ends[2] = {Model::point("REL_DAXIS_FROM", 3, -4, 5), Model::point("REL_DAXIS_TO", 6, 0, 17)};
                     const int types[2] = {0, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_relative_daxis(2, ends, types, &t), 0);
                     EXPECT_EQ(KX_MODL_reverse_datum_axis(t), 0);
                     return t;
                 },
                 datum_axis});
    k.push_back({"FRENET_DAXIS",
                 [](Model& m) {
                     const tag curve = m.arc("FRENET_ARC", 40, -30, 5, 6, 0, std::numbers::pi);
                     const tag at = Model::point("FRENET_AT", 40, -20, 5);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, at, 2, &t), 0);
                     return t;
                 },
                 datum_axis});
    k.push_back({"FIXED_DAXIS",
                 [](Model&) {
                     const double a[3] = {1, 2, 3}, b[3] = {4, -2, 15};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_fixed_daxis(a, b, &t), 0);
                     EXPECT_EQ(KX_MODL_reverse_datum_axis(t), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return t;
                 },
                 datum_axis});
    k.push_back({"FIXED_DPLANE",
                 [](Model&) {
                     const double a[3] = {-7, 2, 3}, n[3] = {0, 3, 4};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_fixed_dplane(a, n, &t), 0);
                     EXPECT_EQ(KX_MODL_reverse_datum_plane(t), 0);
                     return t;
                 },
                 datum_plane});
    k.push_back({"PLAIN_PLANE",
                 [](Model&) {
                     const double a[3] = {5, 6, -7}, n[3] = {2, 0, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_plane(a, n, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double p[3] = {}, d[3] = {};
                     o.code("ask", KX_MODL_ask_plane(t, p, d))("point", p, 3)("normal", d, 3);
                 }});
    // Edited and fixed datums, and an edited points feature: the part keeps
    // a datum fixed (it follows its face no longer), and the point, direction
    // and points the edits gave.
    k.push_back({"FIXED_REL_DPLANE",
                 [](Model& m) {
                     const tag top = Model::face(Model::body_of(m.find("BOX")), 0, 0, 1);
                     const int types[1] = {0};
                     int n = 0;
                     tag planes[2] = {};
                     EXPECT_EQ(KX_MODL_create_relative_dplane(1, &top, types, 1, nullptr, 3.5, 0, &n, planes), 0);
                     EXPECT_EQ(KX_MODL_convert_to_fixed_datum(planes[0]), 0);
                     return planes[0];
                 },
                 [datum_plane](Out& o, tag t) {
                     datum_plane(o, t);
                     o("fixed", DATUM_is_fixed_datum(t));
                 }});
    k.back().needs = {"BOX"};
    k.push_back({"FIXED_PD_DAXIS",
                 [](Model& m) {
                     double d[3] = {2, -3, 6};
                     tag dir = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_daxis(Model::point("FIXED_PD_DAXIS_AT", 7, -1, 4), dir, &t), 0);
                     const tag f = MODL_ask_feature_of_rm_entity(t);
                     EXPECT_EQ(KX_MODL_convert_to_fixed_datum(f), 0);
                     return f;
                 },
                 [](Out& o, tag f) {
                     double p[3] = {}, d[3] = {};
                     o.code("ask", KX_MODL_ask_datum_point_and_direction(f, p, d))("point", p, 3)("dir", d, 3);
                     o("fixed", DATUM_is_fixed_datum(f));
                 }});
    k.push_back({"EDITED_PD_DPLANE",
                 [](Model& m) {
                     double d[3] = {0, 1, 0}, e[3] = {4, 0, -3};
                     tag dir = NULL_TAG, other = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, e, &other), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point("EDITED_PD_DPLANE_AT", 1, 1, 1), dir, &t), 0);
                     const tag f = MODL_ask_feature_of_rm_entity(t);
                     EXPECT_EQ(KX_MODL_edit_datum_point(f, Model::point("EDITED_PD_DPLANE_TO", -6, 2.5, 9)), 0);
                     EXPECT_EQ(KX_MODL_edit_datum_direction(f, other), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return f;
                 },
                 [](Out& o, tag f) {
                     double p[3] = {}, d[3] = {};
                     unsigned int at = 0, along = 0;
                     o.code("ask", KX_MODL_ask_datum_point_and_direction(f, p, d))("point", p, 3)("dir", d, 3);
                     o.code("inputs", DATUM_ask_point_dirr_inputs(f, &at, &along)).text("point", labels(&at, 1));
                     o("fixed", DATUM_is_fixed_datum(f));
                 }});
    k.push_back({"EDITED_POINTS",
                 [](Model&) {
                     tag pts[2] = {Model::point("EDITED_POINTS_A", 70, 1, 2), Model::point("EDITED_POINTS_B", 71, 3, 5)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_points_feature(2, pts, &t), 0);
                     tag then[3] = {Model::point("EDITED_POINTS_C", 72, -4, 9), pts[1],
                                    Model::point("EDITED_POINTS_D", 73, 0.5, -2)};
                     EXPECT_EQ(KX_MODL_edit_points_parms(t, 3, then), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     tag* pts = nullptr;
                     o.code("ask", KX_MODL_ask_points_parms(t, &n, &pts)).text("points", labels(pts, n));
                     KX_free(pts);
                 }});
    // A plate 1.5 thick bent through 72 degrees about an inner radius of 4
    // between legs of 30 and 20, 25 wide, half formed; its allowance is the
    // arc of the fibre 0.37 of the thickness inside the sheet.
    k.push_back({"BENT_PLATE",
                 [](Model& m) {
                     const char* sizes[6] = {"1.5", "4", "72", "30", "20", "25"};
                     unsigned int t = 0;
                     EXPECT_EQ(SMBEND_create_bent_plate(m.part, sizes, "(Radius+0.37*Thickness)*Angle*pi/180", &t), 0);
                     double half = 0.5;
                     EXPECT_EQ(KX_MODL_edit_formable_feature_state(t, 2, &half), 0);
                     return static_cast<tag>(t);
                 },
                 [](Out& o, tag t) {
                     char* formula = nullptr;
                     int state = 0;
                     double factor = 0;
                     o.code("formula", KX_MODL_ask_bend_allowance_formula(t, &formula)).text("formula", take(formula));
                     o.code("state", KX_MODL_ask_formable_feature_state(t, &state, &factor))("state", state)("factor",
                                                                                                           factor);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Unformed in the part read back: 30 + 20 + (4 + 0.555) x 72 pi / 180 long.
                     unsigned char changed = 0;
                     EXPECT_EQ(KX_MODL_unform_features(1, &t, &changed), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 25 * 1.5 * (50 + 4.555 * 72 * kPi / 180), 1e-6);
                 }});
    // The flat pattern of the half-formed bent plate from its first leg's
    // inner face, by the plate's own formula (k 0.37): at 36 degrees about
    // the radius that keeps the fibre's length.
    k.push_back({"FLAT_PATTERN",
                 [](Model& m) {
                     kx::smd::set_module_flag(1);
                     tag flat = NULL_TAG;
                     const tag body = Model::body_of(m.find("BENT_PLATE"));
                     // Made without tangent lines; the switch set back after.
                     const unsigned int part = host::parts::work_part();
                     SMDUTL_set_def_fp_tang_lines(part, 0);
                     EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, Model::face(body, 0, 0, 1), &flat), 0);
                     SMDUTL_set_def_fp_tang_lines(part, 1);
                     return flat;
                 },
                 [](Out& o, tag t) {
                     kx::smd::set_module_flag(1);
                     int n = 0;
                     tag* curves = nullptr;
                     o.code("curves", KX_SMD_ask_fp_add_curves(t, &n, &curves))("curves", n);
                     double contour = 0;
                     for (int i = 0; i < n; ++i) {
                         double radius = 0, angle = 0, thickness = 0, developed = 0;
                         tag face = NULL_TAG, owner_flat = NULL_TAG;
                         if (KX_SMD_ask_bend_line_data(curves[i], &radius, &angle, &thickness, &developed, &face,
                                                       &owner_flat) == 0)
                             o("bend radius", radius)("angle", angle)("thickness", thickness)("developed", developed)(
                                 "of this flat", owner_flat == t ? 1 : 0);
                         double a[3], b[3];
                         ES_ask_coordinates_of_line(curves[i], a, b);
                         contour += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
                     }
                     o("lines' length", contour);
                     KX_free(curves);
                 },
                 [](Model& m, tag) {
                     // Formed in the part read back, the flat pattern follows:
                     // a bend line of 72 degrees.
                     kx::smd::set_module_flag(1);
                     const tag body = Model::body_of(m.find("BENT_PLATE"));
                     ASSERT_EQ(KX_SMD_exec_formed(body), 0);
                     // The body's newest flat pattern answers the ask; this
                     // one's new flat bears its name.
                     tag flat = m.find("FLAT_PATTERN");
                     ASSERT_NE(flat, NULL_TAG);
                     tag newest = NULL_TAG;
                     ASSERT_EQ(KX_SMD_ask_flat_pattern(body, &newest), 0);
                     EXPECT_NE(newest, NULL_TAG);
                     int n = 0;
                     tag* curves = nullptr;
                     ASSERT_EQ(KX_SMD_ask_fp_add_curves(flat, &n, &curves), 0);
                     int bends = 0;
                     for (int i = 0; i < n; ++i) {
                         double radius = 0, angle = 0;
                         if (KX_SMD_ask_bend_line_data(curves[i], &radius, &angle, nullptr, nullptr, nullptr,
                                                       nullptr) != 0)
                             continue;
                         ++bends;
                         EXPECT_NEAR(angle, 72, 1e-7);
                         EXPECT_NEAR(radius, 4, 1e-7);
                     }
                     EXPECT_EQ(bends, 1);
                     EXPECT_EQ(n, 5);  // four contour lines and the bend line: still no tangent lines
                     KX_free(curves);
                 }});
    k.back().needs = {"BENT_PLATE"};
    // A 100 x 50 x 2 plate at y = 4400 bent 60 degrees about an inner
    // radius of 2.5 along the line x = 40 on its top face, type 3, with a
    // radius given as a formula (asked back as its value).
    k.push_back({"SMBEND",
                 [](Model& m) {
                     double corner[3] = {0, 4400, 0};
                     const char* sizes[3] = {"100", "50", "2"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     KX_MODL_smbend_data d{};
                     d.face = Model::face(Model::body_of(block), 0, 0, 1);
                     d.bend_line = Model::line("SMBEND_LINE", 40, 4400, 2, 40, 4450, 2);
                     d.bend_type = 3;
                     std::strcpy(d.angle, "60");
                     std::strcpy(d.radius, "5/2");
                     d.bend_option_2 = 1;
                     d.bend_option_4 = 1;
                     std::strcpy(d.bend_text, "kept text");
                     (void)m;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smbend(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_smbend_data d{};
                     o.code("ask", KX_MODL_ask_smbend(t, &d));
                     o.text("texts", std::string(d.angle) + " " + d.radius + " " + d.bend_text);
                     o("options", d.bend_type * 10000 + d.bend_option_1 * 1000 + d.bend_option_2 * 100 +
                                      d.bend_option_3 * 10 + d.bend_option_4);
                     o.text("line", labels(&d.bend_line, 1));
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Edited in the part read back, the bend follows at once:
                     // 30 degrees with the 0.44 formula.
                     KX_MODL_smbend_data d{};
                     ASSERT_EQ(KX_MODL_ask_smbend(t, &d), 0);
                     const double before = volume_of(Model::body_of(t));
                     std::strcpy(d.angle, "30");
                     ASSERT_EQ(KX_MODL_edit_smbend(t, &d), 0);
                     const double change = (kPi / 6 - kPi / 3) * 2 * 2 * 50 * (0.5 - 0.44);
                     EXPECT_NEAR(volume_of(Model::body_of(t)) - before, change, 1e-6);
                 }});
    k.push_back({"ARC_3PTS",
                 [](Model&) {
                     double a[3] = {0, 300, 0}, b[3] = {4, 303, 0}, c[3] = {9, 300, 1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_arc_thru_3pts(1, a, b, c, &t), 0);
                     return t;
                 },
                 shape_answer});
    k.push_back({"MODL_SPLINE",
                 [](Model&) {
                     double knots[7] = {0, 0, 0, 0.4, 1, 1, 1};
                     double poles[16] = {0, 310, 0, 1, 2, 316, 0, 1, 6, 308, 1, 1, 9, 314, 0, 1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_spline(4, 3, knots, poles, &t, 0, 0), 0);
                     return t;
                 },
                 spline_answer});
    k.push_back({"CURVE_FROM_EDGE",
                 [](Model& m) {
                     const double a[3] = {0, 50, 0}, b[3] = {100, 50, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_curve_from_edge(Model::edge(Model::body_of(m.find("BOX")), a, b), &t), 0);
                     return t;
                 },
                 shape_answer});
    k.back().needs = {"BOX"};
    k.push_back({"SO_XFORM",
                 [](Model& m) {
                     double origin[3] = {5, 6, 7}, x[3] = {0, 0, 1}, y[3] = {1, 0, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_xform_doubles(m.part, 0, origin, x, y, 1.5, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double p[3] = {}, x[3] = {}, y[3] = {}, scale = 0;
                     o.code("point", KX_SO_ask_point_of_xform(t, p))("origin", p, 3);
                     o.code("x", KX_SO_ask_x_direction_of_xform(t, x))("x", x, 3);
                     o.code("y", KX_SO_ask_y_direction_of_xform(t, y))("y", y, 3);
                     o.code("scale", KX_SO_ask_scale_of_xform(t, &scale))("scale", scale);
                 }});
    k.push_back({"SO_AXIS",
                 [](Model& m) {
                     tag pts[2] = {Model::point("SO_AXIS_A", 0, -120, 0), Model::point("SO_AXIS_B", 3, -116, 0)};
                     tag dir = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_two_points(m.part, 0, pts, &dir), 0);
                     Model::named(dir, "SO_AXIS_DIR");
                     EXPECT_EQ(KX_SO_create_axis_point_dir(m.part, 0, pts[0], dir, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     double p[3] = {}, d[3] = {};
                     o.code("point", KX_SO_ask_point_of_axis(t, p))("point", p, 3);
                     o.code("dir", KX_SO_ask_direction_of_axis(t, d))("dir", d, 3);
                     parents_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     double moved[3] = {0, -112, 0};  // the direction turns to +y
                     ASSERT_EQ(KX_CURVE_edit_point_data(m.find("SO_AXIS_B"), moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     double d[3] = {};
                     ASSERT_EQ(KX_SO_ask_direction_of_axis(t, d), 0);
                     EXPECT_NEAR(d[0], 0, 1e-9);
                     EXPECT_NEAR(d[1], 1, 1e-9);
                 }});
    k.push_back({"SO_SPLINE",
                 [](Model& m) {
                     tag pts[4] = {Model::point("SO_SPLINE_1", 0, -140, 0), Model::point("SO_SPLINE_2", 4, -137, 0),
                                   Model::point("SO_SPLINE_3", 9, -139, 1), Model::point("SO_SPLINE_4", 13, -135, 0)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_bcurve_thru_points(m.part, 0, pts, 4, 3, 0, nullptr, NULL_TAG, NULL_TAG, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     shape_answer(o, t);
                     parents_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     double moved[3] = {15, -131, 2};
                     ASSERT_EQ(KX_CURVE_edit_point_data(m.find("SO_SPLINE_4"), moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = ends_and_length(t);
                     ASSERT_EQ(e.size(), 7u);
                     EXPECT_NEAR(e[3], 15, 1e-6);
                     EXPECT_NEAR(e[4], -131, 1e-6);
                     EXPECT_NEAR(e[5], 2, 1e-6);
                 }});

    k.push_back({"FITTED_SPLINE",
                 [](Model&) {
                     // Seven points of y = x^2 / 4 near x = 0 .. 6, fitted by a cubic.
                     double pts[21] = {0, 350, 0, 1, 350.25, 0, 2, 351, 0, 3, 352.25, 0, 4, 354, 0, 5, 356.25, 0, 6, 359, 0};
                     fit_data f{};
                     f.points = pts;
                     f.point_count = 7;
                     f.degree = 3;
                     f.tolerance = 1e-3;
                     double error = 0;
                     int at = 0;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_fitted_spline(&f, &error, &at, &t), 0);
                     return t;
                 },
                 spline_answer});
    k.push_back({"SO_ARC",
                 [](Model& m) {
                     tag pts[3] = {Model::point("SO_ARC_1", 0, -160, 0), Model::point("SO_ARC_2", 5, -155, 0),
                                   Model::point("SO_ARC_3", 10, -160, 0)};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_arc_three_points(m.part, 0, pts, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     arc_data a{};
                     o.code("ask", KX_CURVE_ask_arc_data(t, &a))("angles", &a.start_angle, 2)("centre", a.arc_center, 3)(
                         "radius", a.radius);
                     parents_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The middle point rises to the top of a circle of radius 6.5 through the ends:
                     // its centre at (5, -160 + sqrt(6.5^2 - 25)).
                     const double c = std::sqrt(6.5 * 6.5 - 25);
                     double moved[3] = {5, -160 + c + 6.5, 0};
                     ASSERT_EQ(KX_CURVE_edit_point_data(m.find("SO_ARC_2"), moved), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(t, &a), 0);
                     EXPECT_NEAR(a.radius, 6.5, 1e-9);
                 }});

    // Form features on a plate 120 x 80 x 30 (x from 1000), top face z = 30.
    auto top = [](Model& m) {
        if (m.find("PLATE") == NULL_TAG) ruled_box(m, "PLATE", 1000, 0, 0, 1120, 80, 30);
        return Model::face(Model::body_of(m.find("PLATE")), 0, 0, 1);
    };
    // Each form feature at (x, y) on the top face, pointing down into the
    // plate, its X direction along X.
    struct Form {
        const char* name;
        double x, y;
        std::function<int(double* at, double* dir, double* xd, tag face, tag* t)> make;
        std::function<void(Out&, tag)> answers;
    };
    const Form forms[] = {
        {"C_SUNK_HOLE", 1010, 10,
         [](double* at, double* dir, double*, tag face, tag* t) {
             return KX_MODL_create_c_sunk_hole(at, dir, "5", "12", "10", "90", "0", face, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_c_sunk_hole_parms(t, 0, &a, &b, &c, &d, &e, &thru))("thru", thru);
             texts(o, "parms", {a, b, c, d, e});
         }},
        {"RECT_POCKET", 1030, 15,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             const char* sizes[3] = {"14", "9", "5"};
             return KX_MODL_create_rect_pocket(at, dir, xd, sizes, "0", "0", "0", face, t);
         },
         [](Out& o, tag t) {
             char* s[3] = {};
             char *r = nullptr, *f = nullptr, *a = nullptr;
             o.code("ask", KX_MODL_ask_rect_pocket_parms(t, 0, s, &r, &f, &a));
             texts(o, "parms", {s[0], s[1], s[2], r, f, a});
         }},
        {"BOSS", 1060, 15,
         [](double* at, double* dir, double*, tag face, tag* t) {
             dir[2] = 1;
             return KX_MODL_create_boss(at, dir, "8", "6", "0", face, t);
         },
         [](Out& o, tag t) {
             char *d = nullptr, *h = nullptr, *a = nullptr;
             o.code("ask", KX_MODL_ask_boss_parms(t, 0, &d, &h, &a));
             texts(o, "parms", {d, h, a});
         }},
        {"CYL_POCKET", 1090, 12,
         [](double* at, double* dir, double*, tag face, tag* t) {
             return KX_MODL_create_cyl_pocket(at, dir, "9", "4", "0", "0", face, t);
         },
         [](Out& o, tag t) {
             char *d = nullptr, *h = nullptr, *r = nullptr, *f = nullptr;
             o.code("ask", KX_MODL_ask_cyl_pocket_parms(t, 0, &d, &h, &r, &f));
             texts(o, "parms", {d, h, r, f});
         }},
        {"RECT_SLOT", 1030, 45,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             return KX_MODL_create_rect_slot(at, dir, xd, "4", "3", "20", face, NULL_TAG, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *w = nullptr, *d = nullptr, *l = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_rect_slot_parms(t, 0, &w, &d, &l, &thru))("thru", thru);
             texts(o, "parms", {w, d, l});
         }},
        {"U_SLOT", 1030, 57,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             return KX_MODL_create_u_slot(at, dir, xd, "4", "3", "1", "20", face, NULL_TAG, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *w = nullptr, *d = nullptr, *r = nullptr, *l = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_u_slot_parms(t, 0, &w, &d, &r, &l, &thru))("thru", thru);
             texts(o, "parms", {w, d, r, l});
         }},
        {"T_SLOT", 1030, 70,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             return KX_MODL_create_t_slot(at, dir, xd, "3", "2", "6", "3", "20", face, NULL_TAG, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *l = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_t_slot_parms(t, 0, &a, &b, &c, &d, &l, &thru))("thru", thru);
             texts(o, "parms", {a, b, c, d, l});
         }},
        {"DOVE_TAIL_SLOT", 1080, 48,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             return KX_MODL_create_dove_tail_slot(at, dir, xd, "5", "3", "20", "16", face, NULL_TAG, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *w = nullptr, *d = nullptr, *a = nullptr, *l = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_dovetail_slot_parms(t, 0, &w, &d, &a, &l, &thru))("thru", thru);
             texts(o, "parms", {w, d, a, l});
         }},
        {"BALL_SLOT", 1080, 64,
         [](double* at, double* dir, double* xd, tag face, tag* t) {
             return KX_MODL_create_ball_slot(at, dir, xd, "4", "3", "16", face, NULL_TAG, NULL_TAG, t);
         },
         [](Out& o, tag t) {
             char *b = nullptr, *d = nullptr, *l = nullptr;
             int thru = -1;
             o.code("ask", KX_MODL_ask_ball_slot_parms(t, 0, &b, &d, &l, &thru))("thru", thru);
             texts(o, "parms", {b, d, l});
         }},
    };
    for (const Form& f : forms)
        k.push_back({f.name,
                     [f, top](Model& m) {
                         double at[3] = {f.x, f.y, 30}, dir[3] = {0, 0, -1}, xd[3] = {1, 0, 0};
                         tag t = NULL_TAG;
                         EXPECT_EQ(f.make(at, dir, xd, top(m), &t), 0) << f.name;
                         return t;
                     },
                     f.answers});
    k.push_back({"LINEAR_ISET",
                 [](Model& m) {
                     EXPECT_EQ(KX_MODL_active_part(Model::body_of(m.find("PLATE")), 0), 0);
                     tag_list* of = Model::list_of({m.find("BOSS")});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_linear_iset(0, "1", "10", "2", "12", of, &t), 0);
                     KX_MODL_delete_list(&of);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
                     o.code("ask", KX_MODL_ask_linear_iset_parms(t, 0, &a, &b, &c, &d));
                     texts(o, "parms", {a, b, c, d});
                     tag_list* inst = nullptr;
                     int n = -1;
                     o.code("instances", KX_MODL_ask_instance(t, &inst));
                     KX_MODL_ask_list_count(inst, &n);
                     KX_MODL_delete_list(&inst);
                     o("instances", n);
                 }});
    k.back().needs = {"BOSS"};
    k.push_back({"SET_OF_FEATURE",
                 [](Model& m) {
                     tag members[2] = {m.find("RECT_SLOT"), m.find("U_SLOT")}, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_set_of_feature("SET_OF_FEATURE", members, 2, 0, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag s = NULL_TAG;
                     o.code("by name", KX_MODL_ask_set_from_name("SET_OF_FEATURE", &s))("found", s == t);
                 }});
    k.back().needs = {"RECT_SLOT", "U_SLOT"};

    // Body operations, each on a box of its own.
    k.push_back({"HOLLOW",
                 [](Model& m) {
                     const tag box = ruled_box(m, "HOLLOW_BOX", 1200, 0, 0, 1240, 30, 20);
                     tag_list* open = Model::list_of({Model::face(Model::body_of(box), 0, 0, 1)});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_hollow("2", open, &t), 0);
                     KX_MODL_delete_list(&open);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char* th = nullptr;
                     o.code("ask", KX_MODL_ask_hollow_parms(t, 0, &th));
                     texts(o, "thickness", {th});
                 },
                 [](Model&, tag t) {
                     // Open at the top: 40 x 30 x 20 less (40 - 2t)(30 - 2t)(20 - t), t from 2 to 3.
                     auto wall = [](double w) { return 24000 - (40 - 2 * w) * (30 - 2 * w) * (20 - w); };
                     EXPECT_NEAR(volume_of(Model::body_of(t)), wall(2), 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "2", "3"); }), wall(3) - wall(2), 1e-6);
                 }});
    k.push_back({"SCALE",
                 [](Model& m) {
                     const tag box = ruled_box(m, "SCALE_BOX", 1300, 0, 0, 1310, 12, 7);
                     tag b = Model::body_of(box), t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_uniform_scale(b, NULL_TAG, "1.5", &t), 0);
                     return t;
                 },
                 [](Out&, tag) {},
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 840 * 3.375, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "1.5", "2"); }), 840 * (8 - 3.375), 1e-6);
                 }});
    k.push_back({"MIRROR_BODY",
                 [](Model& m) {
                     const tag box = ruled_box(m, "MIRROR_BOX", 1400, 0, 0, 1410, 10, 10);
                     double d[3] = {1, 0, 0};
                     tag dir = NULL_TAG, plane = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point("MIRROR_AT", 1420, 0, 0), dir, &plane), 0);
                     Model::named(plane, "MIRROR_PLANE");
                     EXPECT_EQ(KX_MODL_create_mirror_body(Model::body_of(box), plane, &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"FACE_OFFSET",
                 [](Model& m) {
                     const tag box = ruled_box(m, "FACE_OFFSET_BOX", 1500, 0, 0, 1520, 20, 20);
                     EXPECT_EQ(KX_MODL_active_part(Model::body_of(box), 0), 0);
                     tag_list* faces = Model::list_of({Model::face(Model::body_of(box), 0, 0, 1)});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_face_offset("2.5", faces, &t), 0);
                     KX_MODL_delete_list(&faces);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char* d = nullptr;
                     o.code("ask", KX_MODL_ask_offset_parms(t, 0, &d));
                     texts(o, "distance", {d});
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "2.5", "4.75"); }), 400 * 2.25, 1e-6);
                 }});
}

// ---- links to the objects of another part ------------------------------------------

// Linked objects of the source part's box and line, moved 300 along -y.
constexpr double kLinkShift[12] = {1, 0, 0, 0, 0, 1, 0, -300, 0, 0, 1, 0};

void link_answer(Out& o, tag t) {
    tag source = NULL_TAG, part = NULL_TAG;
    double xform[12] = {};
    o.code("source", KX_LOOM_ask_link_source(t, &source, &part)).text("source", label(source))("part", part != NULL_TAG);
    o.code("xform", KX_LOOM_ask_link_xform(t, xform))("xform", xform, 12);
    int time = -1, stamp = -1;
    o.code("time", KX_LOOM_ask_link_update_time(t, &time, &stamp))("time", time);
}

void add_links(std::vector<Kind>& k) {
    k.push_back({"LINKED_BODY",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_LOOM_create_linked_body(m.source_body, kLinkShift, 1, KX_LOOM_update_with_source, &t), 0);
                     return t;
                 },
                 link_answer});
    k.push_back({"LINKED_CURVE",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_LOOM_create_linked_curve(m.source_part, 1, &m.source_line, 1, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     tag *from = nullptr, *to = nullptr;
                     o.code("map", KX_LOOM_ask_linked_feature_map(t, &n, &from, &to, 0))("count", n);
                     for (int i = 0; i < n; ++i) {
                         o.text("from", label(from[i]));
                         const std::vector<double> e = ends_and_length(to[i]);
                         o("copy", e.data(), static_cast<int>(e.size()));
                     }
                     KX_free(from);
                     KX_free(to);
                 },
                 [](Model&, tag t) {
                     // The source line in the other part grows: the copy follows.
                     int n = 0;
                     tag *from = nullptr, *to = nullptr;
                     ASSERT_EQ(KX_LOOM_ask_linked_feature_map(t, &n, &from, &to, 0), 0);
                     ASSERT_EQ(n, 1);
                     line_data l{{0, 0, 0}, {0, 27, 0}};
                     EXPECT_EQ(KX_CURVE_edit_line_data(from[0], &l), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = ends_and_length(to[0]);
                     KX_free(from);
                     KX_free(to);
                     ASSERT_EQ(e.size(), 7u);
                     EXPECT_NEAR(e[4], 27, 1e-9);
                 }});
}

// ---- sheets made from sheets, sets of features, part attributes ------------------

void add_sheet_operations(std::vector<Kind>& k) {
    k.push_back({"COMBINE",
                 [](Model&) {
                     // Where the plane y = 5 (a line swept along z) meets the plane z = 3 + x / 2
                     // (a line swept along y): the line (0, 5, 3) - (10, 5, 8).
                     combine_direction along_z{1, {0, 0, 1}}, along_y{1, {0, 1, 0}};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_combine_curves(Model::line("COMBINE_A", 0, 5, -400, 10, 5, -400), &along_z,
                                                              Model::line("COMBINE_B", 0, -20, 3, 10, -20, 8), &along_y,
                                                              const_cast<char*>("0.001"), &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag a = NULL_TAG, b = NULL_TAG;
                     combine_direction da{}, db{};
                     char* tol = nullptr;
                     tag_list* curves = nullptr;
                     o.code("ask", KX_CURVE_ask_combine_curves(t, &a, &da, &b, &db, &tol, &curves))
                         .text("curves", label(a) + "," + label(b))("first", da.vector, 3)("second", db.vector, 3)
                         .text("tolerance", take(tol));
                     KX_MODL_delete_list(&curves);
                     curves_answer(o, t);
                 },
                 [](Model& m, tag t) {
                     // The second line tilts: z = 3 + x.
                     line_data l{{0, -20, 3}, {10, -20, 13}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("COMBINE_B"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     const std::vector<double> e = feature_curves(t);
                     ASSERT_GE(e.size(), 7u);
                     EXPECT_NEAR(e[6], std::sqrt(200.0), 1e-3);
                 }});
    k.push_back({"REVERSE_NORMAL",
                 [](Model& m) {
                     string_list* s = m.strings({Model::rectangle("REVERSE_NORMAL_EDGE", 0, 0, 15, 12, -500)});
                     tag sheet = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(s, tol3, &sheet), 0);
                     Model::named(sheet, "REVERSE_NORMAL_SHEET");
                     EXPECT_EQ(KX_MODL_create_reverse_normal(Model::body_of(sheet), 0, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag face = Model::face(Model::body_of(t), 0, 0, -1);
                     o("turned", face != NULL_TAG);
                 }});
    k.push_back({"ENLARGE",
                 [](Model& m) {
                     string_list* s = m.strings({Model::rectangle("ENLARGE_EDGE", 0, 0, 20, 10, -600)});
                     tag sheet = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(s, tol3, &sheet), 0);
                     Model::named(sheet, "ENLARGE_SHEET");
                     char* percent[4] = {const_cast<char*>("10"), const_cast<char*>("20"), const_cast<char*>("30"),
                                         const_cast<char*>("40")};
                     EXPECT_EQ(KX_MODL_create_enlarge(Model::face(Model::body_of(sheet), 0, 0, 1), 1, percent, 0.01, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag face = NULL_TAG;
                     int type = -1;
                     char* percent[4] = {};
                     double tol = 0;
                     o.code("ask", KX_MODL_ask_enlarge(t, &face, &type, percent, &tol))("type", type)("tolerance", tol);
                     texts(o, "percent", {percent[0], percent[1], percent[2], percent[3]});
                 }});
    k.push_back({"BSURF_THRU_PTS",
                 [](Model&) {
                     double r0[9] = {0, 0, -700, 10, 0, -698, 20, 0, -700};
                     double r1[9] = {0, 10, -699, 10, 10, -695, 20, 10, -699};
                     double r2[9] = {0, 20, -700, 10, 20, -697, 20, 20, -701};
                     bsurf_row rows[3] = {{3, r0, nullptr}, {3, r1, nullptr}, {3, r2, nullptr}};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bsurf_thru_pts(1, 0, 0, 2, 2, 3, rows, &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"SEW",
                 [](Model& m) {
                     tag a = NULL_TAG, b = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("SEW_A_EDGE", 0, 0, 10, 10, -800),
                                                                {m.arc("SEW_A_HOLE", 4, 5, -800, 2, 0, 2 * kPi)}}),
                                                     tol3, &a),
                               0);
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("SEW_B_EDGE", 10, 0, 17, 10, -800)}), tol3, &b),
                               0);
                     Model::named(a, "SEW_A");
                     Model::named(b, "SEW_B");
                     tag targets[1] = {Model::body_of(a)}, tools[1] = {Model::body_of(b)};
                     tag_list* made = nullptr;
                     EXPECT_EQ(KX_MODL_create_sew(0, 1, targets, 1, tools, 0.001, 0, &made, &t), 0);
                     KX_MODL_delete_list(&made);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag target = NULL_TAG;
                     int n = 0;
                     tag* tools = nullptr;
                     double tol = 0;
                     o.code("ask", KX_MODL_ask_sew_sheet_body(t, &target, &n, &tools, &tol))("tools", n)("tolerance", tol);
                     KX_free(tools);
                 },
                 [](Model& m, tag t) {
                     // Sheets of 10 x 10 with a hole of radius 2 and 7 x 10; the
                     // hole grows to 3.5: the sewn sheet loses pi (3.5^2 - 2^2).
                     const tag body = Model::body_of(t);
                     EXPECT_NEAR(area_of(body), 170 - 4 * kPi, 1e-6);
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("SEW_A_HOLE"), &a), 0);
                     a.radius = 3.5;
                     ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("SEW_A_HOLE"), &a), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(area_of(Model::body_of(t)), 170 - 12.25 * kPi, 1e-6);
                 }});
    // A sew of two tools that lost one and took a new tolerance: the part
    // keeps the tools left and the tolerance, and the sewn sheet is the
    // target and the tool kept (10 x 10 and 7 x 10).
    k.push_back({"EDITED_SEW",
                 [](Model& m) {
                     tag a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("ESEW_A_EDGE", 0, 0, 10, 10, -820)}), tol3, &a),
                               0);
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("ESEW_B_EDGE", 10, 0, 17, 10, -820)}), tol3, &b),
                               0);
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("ESEW_C_EDGE", 17, 0, 22, 10, -820)}), tol3, &c),
                               0);
                     tag targets[1] = {Model::body_of(a)}, tools[2] = {Model::body_of(b), Model::body_of(c)};
                     tag_list* made = nullptr;
                     EXPECT_EQ(KX_MODL_create_sew(0, 1, targets, 2, tools, 0.001, 0, &made, &t), 0);
                     KX_MODL_delete_list(&made);
                     EXPECT_EQ(KX_MODL_edit_sew_sheet_body(t, NULL_TAG, 1, tools, 0.0025), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag target = NULL_TAG;
                     int n = 0;
                     tag* tools = nullptr;
                     double tol = 0;
                     o.code("ask", KX_MODL_ask_sew_sheet_body(t, &target, &n, &tools, &tol))("tools", n)("tolerance", tol);
                     KX_free(tools);
                     o("area", area_of(Model::body_of(t)));
                 }});
    k.push_back({"MIRROR_SET",
                 [](Model& m) {
                     tag features[1] = {m.find("CYL_POCKET")}, t = NULL_TAG;
                     double d[3] = {1, 0, 0};
                     tag dir = NULL_TAG, plane = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
                     EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point("MIRROR_SET_AT", 1100, 0, 0), dir, &plane), 0);
                     Model::named(plane, "MIRROR_SET_PLANE");
                     EXPECT_EQ(KX_MODL_create_mirror_set(features, 1, plane, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag plane = NULL_TAG;
                     tag* features = nullptr;
                     int n = 0;
                     o.code("plane", KX_MODL_ask_plane_of_mirror_set(t, &plane)).text("plane", label(plane));
                     o.code("features", KX_MODL_ask_features_of_mirror_set(t, &features, &n)).text("features", labels(features, n));
                     KX_free(features);
                 }});
    k.back().needs = {"CYL_POCKET"};
    k.push_back({"PART_ATTRIBUTES",
                 [](Model& m) {
                     attribute_value v{};
                     v.type = KX_ATTR_string, v.value.string = const_cast<char*>("bracket, left hand");
                     EXPECT_EQ(KX_ATTR_assign(m.part, "DESCRIPTION", v), 0);
                     v = {}, v.type = KX_ATTR_real, v.value.real = 7.85;
                     EXPECT_EQ(KX_ATTR_assign(m.part, "DENSITY", v), 0);
                     return Model::point("PART_ATTRIBUTES", 0, 0, -900);
                 },
                 [](Out& o, tag) {
                     // The part's own attributes, read from the work part.
                     o.text("part", common_answers(KX_ASSEM_ask_work_part()));
                 }});
    // A parabolic section surface: conics of rho 0.5 from (10, y, -300) over
    // the apex line (0, y, -300) to (0, y, -290), y from 0 to 100.
    k.push_back({"SECTION_SURFACE",
                 [](Model&) {
                     tag lines[3] = {Model::line("SECSRF_START", 10, 0, -300, 10, 100, -300),
                                     Model::line("SECSRF_APEX", 0, 0, -300, 0, 100, -300),
                                     Model::line("SECSRF_END", 0, 0, -290, 0, 100, -290)};
                     int per[3] = {1, 1, 1}, dir[3] = {1, 1, 1};
                     string_list strings[3];
                     KX_MODL_section_surface r;
                     KX_MODL_init_section_surface(&r);
                     r.type = 5;
                     r.form = 0;
                     r.rho.value_type = 1;
                     r.rho.value = 0.5;
                     for (int i = 0; i < 3; ++i) {
                         strings[i] = string_list{1, &per[i], &dir[i], &lines[i]};
                         r.control_curves[i] = &strings[i];
                     }
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_section_surface(&r, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_section_surface r;
                     o.code("ask", KX_MODL_ask_section_surface(t, &r))("type", r.type)("form", r.form)(
                         "rho", r.rho.value_type)("value", r.rho.value);
                     int strings = 0;
                     for (string_list* s : r.control_curves)
                         if (s) {
                             ++strings;
                             o("string", static_cast<int>(s->objects[0] != NULL_TAG));
                             KX_MODL_free_string_list(s);
                             KX_free(s);
                         }
                     o("strings", strings);
                     if (r.spine) {
                         KX_MODL_free_string_list(r.spine);
                         KX_free(r.spine);
                     }
                     o("area", std::round(area_of(Model::body_of(t)) * 100) / 100);
                 },
                 [](Model&, tag t) {
                     // It edits as before: a fuller rho passes nearer the apex
                     // and makes the sheet larger once updated.
                     KX_MODL_section_surface r;
                     ASSERT_EQ(KX_MODL_ask_section_surface(t, &r), 0);
                     const double before = area_of(Model::body_of(t));
                     r.rho.value = 0.8;
                     EXPECT_EQ(KX_MODL_edit_section_surface(&r, t), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_GT(area_of(Model::body_of(t)), before + 1);
                     for (string_list* s : r.control_curves)
                         if (s) {
                             KX_MODL_free_string_list(s);
                             KX_free(s);
                         }
                     KX_MODL_free_string_list(r.spine);
                     KX_free(r.spine);
                 }});
    // A law extension of a 100 line at z -500, 20 upward and turned the
    // other way by its second option (angle 0: no matter): 2000. The line
    // shortened to 50 after reading halves it.
    k.push_back({"LAW_EXTENSION",
                 [](Model&) {
                     tag edge = Model::line("LAWEXT_PROFILE", 0, 0, -500, 100, 0, -500);
                     int per = 1, dir = 1;
                     string_list profile{1, &per, &dir, &edge}, none{};
                     double up[3] = {0, 0, 1};
                     tag upward = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(KX_ASSEM_ask_work_part(), 0, up, &upward), 0);
                     KX_MODL_law_extension r{};
                     r.type = 1;
                     EXPECT_EQ(KX_MODL_create_law(1, "20", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &r.radius_law), 0);
                     EXPECT_EQ(KX_MODL_create_law(1, "0", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &r.angle_law), 0);
                     r.profile = &profile;
                     r.direction = upward;
                     r.spine = &none;
                     r.tolerance = 0.01;
                     r.second_tolerance = 0.5;
                     r.option_b = 1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_law_extension(&r, &t), 0);
                     KX_MODL_free_law(r.radius_law);
                     KX_MODL_free_law(r.angle_law);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_law_extension r{};
                     o.code("ask", KX_MODL_ask_law_extension(t, &r))("type", r.type)("faces", r.face_count)(
                         "tolerance", r.tolerance)("second", r.second_tolerance)("a", r.option_a)("b", r.option_b)(
                         "profile", r.profile ? r.profile->count : -1)("spine", r.spine ? r.spine->count : -1);
                     o("direction", static_cast<int>(r.direction != NULL_TAG));
                     KX_MODL_free_law_extension(&r, true);
                     o("area", std::round(area_of(Model::body_of(t)) * 100) / 100);
                 },
                 [](Model& m, tag t) {
                     EXPECT_NEAR(area_of(Model::body_of(t)), 2000, 1e-6 * 2000);
                     line_data l{{0, 0, -500}, {50, 0, -500}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("LAWEXT_PROFILE"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(area_of(Model::body_of(t)), 1000, 1e-6 * 1000);
                     // An asked record edits it unchanged.
                     KX_MODL_law_extension r{};
                     ASSERT_EQ(KX_MODL_ask_law_extension(t, &r), 0);
                     EXPECT_EQ(r.option_b, 1);
                     EXPECT_EQ(KX_MODL_edit_law_extension(&r, t), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(area_of(Model::body_of(t)), 1000, 1e-6 * 1000);
                     KX_MODL_free_law_extension(&r, true);
                 }});
    // Law extensions of 100 lines upward whose radius laws lean on other
    // curves, which must come back with the law: a law curve rising 0 to 24
    // over a fixed datum axis along x (area 100 x 24 / 2 = 1200), and points 12 at
    // x 0 and 36 at x 100 on a spine of 100 (area 100 x (12 + 36) / 2 =
    // 2400). Each edits unchanged after reading to the same sheet.
    const auto extension_by = [](tag profile, KX_MODL_law_handle radius, string_list* spine) {
        int per = 1, dir = 1;
        string_list along{1, &per, &dir, &profile}, none{};
        double up[3] = {0, 0, 1};
        KX_MODL_law_extension r{};
        r.type = 1;
        EXPECT_EQ(KX_SO_create_dirr_doubles(KX_ASSEM_ask_work_part(), 0, up, &r.direction), 0);
        EXPECT_EQ(KX_MODL_create_law(1, "0", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &r.angle_law), 0);
        r.radius_law = radius;
        r.profile = &along;
        r.spine = spine ? spine : &none;
        r.tolerance = 0.01;
        r.second_tolerance = 0.5;
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_law_extension(&r, &t), 0);
        KX_MODL_free_law(r.radius_law);
        KX_MODL_free_law(r.angle_law);
        return t;
    };
    const auto rebuilds_to = [](double area) {
        return [area](Model&, tag t) {
            EXPECT_NEAR(area_of(Model::body_of(t)), area, 1e-3 * area);
            KX_MODL_law_extension r{};
            ASSERT_EQ(KX_MODL_ask_law_extension(t, &r), 0);
            EXPECT_EQ(KX_MODL_edit_law_extension(&r, t), 0);
            EXPECT_EQ(KX_MODL_update(), 0);
            EXPECT_NEAR(area_of(Model::body_of(t)), area, 1e-3 * area);
            KX_MODL_free_law_extension(&r, true);
        };
    };
    const auto answers = [](Out& o, tag t) {
        KX_MODL_law_extension r{};
        o.code("ask", KX_MODL_ask_law_extension(t, &r))("spine", r.spine ? r.spine->count : -1);
        KX_MODL_free_law_extension(&r, true);
        o("area", std::round(area_of(Model::body_of(t)) * 100) / 100);
    };
    k.push_back({"LAW_EXTENSION_BY_LAW_CURVE",
                 [extension_by](Model&) {
                     const tag profile = Model::line("LAWEXT_CURVE_PROFILE", 0, 0, -600, 100, 0, -600);
                     tag law_line = Model::line("LAWEXT_LAW_CURVE", 0, -80, -600, 100, -56, -600);
                     int per = 1, dir = 1;
                     string_list curve{1, &per, &dir, &law_line}, none{};
                     const double at[3] = {0, -90, -600}, along[3] = {1, 0, 0};
                     unsigned int axis = 0;
                     EXPECT_EQ(DATUM_create_fixed_axis(KX_ASSEM_ask_work_part(), at, along, &axis), 0);
                     KX_MODL_law_handle law = nullptr;
                     EXPECT_EQ(KX_MODL_create_law(7, nullptr, nullptr, none, curve, 0, nullptr, nullptr, axis, 1, &law), 0);
                     const tag t = extension_by(profile, law, nullptr);
                     EXPECT_NEAR(area_of(Model::body_of(t)), 1200, 1.2);
                     return t;
                 },
                 answers, rebuilds_to(1200)});
    k.push_back({"LAW_EXTENSION_BY_SPINE_POINTS",
                 [extension_by](Model&) {
                     const tag profile = Model::line("LAWEXT_POINTS_PROFILE", 0, 0, -700, 100, 0, -700);
                     tag spine_line = Model::line("LAWEXT_POINTS_SPINE", 0, -5, -700, 100, -5, -700);
                     int per = 1, dir = 1;
                     string_list spine{1, &per, &dir, &spine_line}, none{};
                     double points[6] = {0, -5, -700, 100, -5, -700}, values[2] = {12, 36};
                     KX_MODL_law_handle law = nullptr;
                     EXPECT_EQ(KX_MODL_create_law(4, "0", "0", spine, none, 2, points, values, NULL_TAG, 0, &law), 0);
                     const tag t = extension_by(profile, law, &spine);
                     EXPECT_NEAR(area_of(Model::body_of(t)), 2400, 2.4);
                     return t;
                 },
                 answers, rebuilds_to(2400)});
}

// ---- welds: two plates 100 x 50 x 2 from x 3000, the upper one on the
// lower one, overlapping it by 40; a spot weld at the middle of the overlap
// and a seam weld along the upper plate's edge on the lower plate (made by
// the host's weld commands: the interface makes no welds).
// Isocline subdivisions and surface regions, on a sphere and a block of
// their own: the faces they divide or hold (as boxes), their parameters.
void add_subdivisions_and_regions(std::vector<Kind>& k) {
    auto boxes = [](Out& o, int n, const tag* faces) {
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) {
            double box[6] = {};
            KX_MODL_ask_bounding_box(faces[i], box);
            char t[160];
            std::snprintf(t, sizeof t, "(%.4f %.4f %.4f %.4f %.4f %.4f)", box[0], box[1], box[2], box[3], box[4], box[5]);
            texts.push_back(t);
        }
        std::sort(texts.begin(), texts.end());
        for (const std::string& t : texts) o.text("face", t);
    };
    k.push_back({"SUBDIV_SPHERE",
                 [](Model&) {
                     double centre[3] = {4000, 0, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_sphere1(0, centre, "20", &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    k.push_back({"SUBDIV_ISOCLINE",
                 [](Model& m) {
                     double z[3] = {0, 0.6, 0.8};
                     tag dir = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 1, z, &dir), 0);
                     subdiv_isocline_parms p{Model::body_of(m.find("SUBDIV_SPHERE")), nullptr, 0, dir,
                                             const_cast<char*>("30"), NULL_TAG};
                     subdiv_parms holder{&p};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SUBDIV_create(1, &holder, &t), 0);
                     return t;
                 },
                 [boxes](Out& o, tag t) {
                     int type = 0;
                     subdiv_parms got{nullptr};
                     o.code("ask", KX_SUBDIV_ask_parms(t, &type, &got))("type", type);
                     if (!got.parms) return;
                     const auto* p = static_cast<const subdiv_isocline_parms*>(got.parms);
                     o.text("angle", p->angle ? p->angle : "");
                     double d[3] = {};
                     if (p->direction) DIRR_ask_direction(p->direction, d);
                     o("direction", d, 3)("second", p->second_direction != NULL_TAG ? 1.0 : 0.0);
                     tag_list* faces = nullptr;
                     KX_MODL_ask_body_faces(p->body, &faces);
                     int n = 0;
                     KX_MODL_ask_list_count(faces, &n);
                     std::vector<tag> all(static_cast<std::size_t>(n));
                     for (int i = 0; i < n; ++i) KX_MODL_ask_list_item(faces, i, &all[static_cast<std::size_t>(i)]);
                     KX_MODL_delete_list(&faces);
                     boxes(o, n, all.data());
                     KX_SUBDIV_free(type, &got);
                 },
                 [](Model&, tag t) {
                     // Read back, the feature still edits: a wider angle
                     // and the update.
                     subdiv_isocline_parms p{};
                     p.angle = const_cast<char*>("33");
                     subdiv_parms holder{&p};
                     EXPECT_EQ(KX_SUBDIV_edit(1, &holder, t), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                 }});
    k.back().needs = {"SUBDIV_SPHERE"};
    k.push_back({"REGION_BLOCK",
                 [](Model&) {
                     double corner[3] = {4100, 0, 0};
                     const char* sizes[3] = {"40", "30", "20"};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &t), 0);
                     return t;
                 },
                 [](Out&, tag) {}});
    auto region_answers = [boxes](Out& o, tag t) {
        int type = 0;
        surf_reg_parms got{nullptr};
        o.code("ask", KX_SURF_REG_ask_parms(t, &type, &got))("type", type);
        if (!got.parms) return;
        char* name = *static_cast<char**>(got.parms);
        o.text("name", name ? name : "");
        KX_free(name);
        *static_cast<char**>(got.parms) = nullptr;
        switch (type) {
            case 1: {
                const auto* p = static_cast<const surf_reg_seed_parms*>(got.parms);
                o("seeds", p->seed_count).text("angle", p->seed_expression ? p->seed_expression : "");
                boxes(o, p->seed_count, p->seed_faces);
                break;
            }
            case 2: o("value", static_cast<const surf_reg_faces_parms*>(got.parms)->faces_value); break;
            case 3: {
                const auto* p = static_cast<const surf_reg_explicit_parms*>(got.parms);
                boxes(o, p->explicit_count, p->explicit_faces);
                break;
            }
            default: {
                const auto* p = static_cast<const surf_reg_steep_parms*>(got.parms);
                o("angle", p->steep_1)("flag", p->steep_flag)("mode", p->steep_mode);
                break;
            }
        }
        KX_SURF_REG_free(type, &got);
        int n = 0;
        unsigned int* faces = nullptr;
        o.code("faces", SURF_REG_ask_faces(t, &n, &faces));
        boxes(o, n, faces);
        SM_free(faces);
    };
    // The block's top face (z 20).
    auto top_of = [](Model& m) {
        tag_list* faces = nullptr;
        KX_MODL_ask_body_faces(Model::body_of(m.find("REGION_BLOCK")), &faces);
        int n = 0;
        KX_MODL_ask_list_count(faces, &n);
        tag top = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            tag f = NULL_TAG;
            KX_MODL_ask_list_item(faces, i, &f);
            double box[6] = {};
            KX_MODL_ask_bounding_box(f, box);
            if (std::abs(box[2] - 20) < 1e-9 && std::abs(box[5] - 20) < 1e-9) top = f;
        }
        KX_MODL_delete_list(&faces);
        return top;
    };
    auto region = [](int type, void* parms) {
        surf_reg_parms holder{parms};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_SURF_REG_create(type, &holder, &t), 0);
        return t;
    };
    k.push_back({"REGION_SEED",
                 [top_of, region](Model& m) {
                     tag seeds[1] = {top_of(m)};
                     surf_reg_seed_parms p{const_cast<char*>("seeded"), Model::body_of(m.find("REGION_BLOCK")), seeds, 1,
                                           0, const_cast<char*>("12.5"), 0};
                     return region(1, &p);
                 },
                 region_answers});
    k.back().needs = {"REGION_BLOCK"};
    k.push_back({"REGION_FACES",
                 [region](Model& m) {
                     surf_reg_faces_parms p{const_cast<char*>("every_face"), Model::body_of(m.find("REGION_BLOCK")), 1};
                     return region(2, &p);
                 },
                 region_answers});
    k.back().needs = {"REGION_BLOCK"};
    k.push_back({"REGION_EXPLICIT",
                 [top_of, region](Model& m) {
                     tag faces[1] = {top_of(m)};
                     surf_reg_explicit_parms p{nullptr, faces, 1, 0};
                     return region(3, &p);
                 },
                 region_answers});
    k.back().needs = {"REGION_BLOCK"};
    k.push_back({"REGION_STEEP",
                 [region](Model& m) {
                     tag object[1] = {Model::body_of(m.find("REGION_BLOCK"))};
                     surf_reg_steep_parms p{const_cast<char*>("walls"), 70, object, 1, 1, 0, 1};
                     return region(4, &p);
                 },
                 region_answers});
    k.back().needs = {"REGION_BLOCK"};
}

void add_welds(std::vector<Kind>& k) {
    auto plate = [](double x, double z) {
        double corner[3] = {x, 0, z};
        const char* edges[3] = {"100", "50", "2"};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &t), 0);
        return t;
    };
    auto plates = [](Model& m) {
        return std::array<unsigned int, 2>{Model::body_of(m.find("WELD_LOWER_PLATE")),
                                           Model::body_of(m.find("WELD_UPPER_PLATE"))};
    };
    // A body as the answers show it: where its box starts.
    auto body_text = [](tag body) {
        double box[6] = {};
        KX_MODL_ask_bounding_box(body, box);
        char t[64];
        std::snprintf(t, sizeof t, "body from (%g, %g, %g)", box[0], box[1], box[2]);
        return std::string(t);
    };
    k.push_back({"WELD_LOWER_PLATE", [plate](Model&) { return plate(3000, 0); }, [](Out&, tag) {}});
    k.push_back({"WELD_UPPER_PLATE", [plate](Model&) { return plate(3060, 2); }, [](Out&, tag) {}});
    k.push_back({"WELD_SPOT",
                 [plates](Model& m) {
                     const auto bodies = plates(m);
                     const double at[3] = {3080, 25, 2};
                     unsigned int t = 0;
                     EXPECT_EQ(WELD_create_spot(m.part, "SPOT_WELD", at, 2, bodies.data(), 5.5, 0, &t), 0);
                     return t;
                 },
                 [body_text](Out& o, tag t) {
                     double point[3] = {}, axis[3] = {}, diameter = 0;
                     int n = 0, associative = -1;
                     tag* bodies = nullptr;
                     o.code("info", KX_WELD_ask_spot_weld_info(t, point, axis, &diameter, &n, &bodies, &associative))(
                         "point", point, 3)("axis", axis, 3)("diameter", diameter)("associative", associative);
                     for (int i = 0; i < n; ++i) o.text("joins", body_text(bodies[i]));
                     KX_free(bodies);
                     kx_weld_spot_face* faces = nullptr;
                     o.code("faces", KX_WELD_ask_spot_face_data(t, point, &n, &faces));
                     for (int i = 0; i < n; ++i) {
                         double box[6] = {};
                         KX_MODL_ask_bounding_box(faces[i].face, box);
                         o("face box", box, 6)("foot", faces[i].point, 3)("normal", faces[i].normal, 3);
                     }
                     KX_WELD_free_spot_data(n, faces);
                 }});
    k.back().needs = {"WELD_LOWER_PLATE", "WELD_UPPER_PLATE"};
    k.push_back({"WELD_SEAM",
                 [plates](Model& m) {
                     const auto bodies = plates(m);
                     const double a[3] = {3060, 0, 2}, b[3] = {3060, 50, 2};
                     unsigned int t = 0;
                     EXPECT_EQ(WELD_create_seam(m.part, "SEAM_WELD", WELD_GUIDE_EDGE, Model::edge(bodies[1], a, b),
                                                bodies[0], 3, 4.5, 0, &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int kind = 0, n = 0;
                     tag guide = NULL_TAG;
                     double length = 0, start[3] = {}, end[3] = {}, spacing = 0, segment = 0;
                     o.code("info", KX_WELD_ask_seam_weld_info(t, &kind, &guide, &length, start, end))("kind", kind)(
                         "length", length)("start", start, 3)("end", end, 3);
                     double p0[3] = {}, p1[3] = {};
                     int count = 0;
                     o.code("guide", KX_MODL_ask_edge_verts(guide, p0, p1, &count))("guide from", p0, 3)("to", p1, 3);
                     o.code("number", KX_WELD_ask_number_of_welds(t, &n))("number", n);
                     o.code("spacing", KX_WELD_ask_spacing_of_welds(t, &spacing))("spacing", spacing);
                     o.code("segment", KX_WELD_ask_segment_len_of_welds(t, &segment))("segment", segment);
                     tag* curves = nullptr;
                     o.code("curves", KX_WELD_ask_guide_curves(t, &n, &curves))("curves", n);
                     for (int i = 0; i < n; ++i) shape_answer(o, curves[i]);
                     KX_free(curves);
                 },
                 [](Model& m, tag t) {
                     // The upper plate made narrower: the guide follows, and
                     // the welds spread over what is left of it.
                     edit_feature_exp(m.find("WELD_UPPER_PLATE"), "50", "42");
                     ASSERT_EQ(KX_MODL_update(), 0);
                     int kind = 0;
                     tag guide = NULL_TAG;
                     double length = 0, start[3], end[3], spacing = 0;
                     ASSERT_EQ(KX_WELD_ask_seam_weld_info(t, &kind, &guide, &length, start, end), 0);
                     EXPECT_NEAR(length, 42, 1e-7);
                     ASSERT_EQ(KX_WELD_ask_spacing_of_welds(t, &spacing), 0);
                     EXPECT_NEAR(spacing, (42 - 3 * 4.5) / 2, 1e-7);
                 }});
    k.back().needs = {"WELD_LOWER_PLATE", "WELD_UPPER_PLATE"};
    // A circular set of five holes at 72 degrees on a box of its own, two
    // instances clocked and placed, a third clocked and waiting for the
    // update.
    k.push_back({"CLOCKED_ISET",
                 [](Model& m) {
                     const tag body = Model::body_of(ruled_box(m, "CLOCK_BOX", 1900, 0, 0, 1960, 60, 20));
                     EXPECT_EQ(KX_MODL_active_part(body, 0), 0);
                     double at[3] = {1945, 30, 20}, down[3] = {0, 0, -1};
                     tag hole = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_simple_hole(at, down, "6", "8", "0", Model::face(body, 0, 0, 1),
                                                          NULL_TAG, &hole),
                               0);
                     Model::named(hole, "CLOCK_HOLE");
                     tag_list* of = Model::list_of({hole});
                     double origin[3] = {1930, 30, 0}, axis[3] = {0, 0, 1};
                     EXPECT_EQ(KX_MODL_create_circular_iset(0, origin, "5", "72", axis, of, &t), 0);
                     KX_MODL_delete_list(&of);
                     int n = 0;
                     unsigned int* raw = nullptr;
                     ISET_ask_instances_of_iset(t, &n, &raw);
                     const std::vector<tag> instances(raw, raw + n);
                     SM_free(raw);
                     EXPECT_EQ(n, 5);
                     if (n != 5) return t;
                     EXPECT_EQ(KX_MODL_clock_instance(instances[2], 9.5, -2.75), 0);
                     EXPECT_EQ(KX_MODL_clock_instance(instances[4], -4, 1.5), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_EQ(KX_MODL_clock_instance(instances[1], 6, 0), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     unsigned int* raw = nullptr;
                     ISET_ask_instances_of_iset(t, &n, &raw);
                     o("instances", n);
                     for (int i = 0; i < n; ++i) {
                         double values[2] = {}, at[3] = {};
                         o("clocked", ISET_is_instance_clocked(raw[i]))("clock", values, ISET_ask_instance_clock(raw[i], values) ? 2 : 0);
                         o.code("location", KX_MODL_ask_feat_location(raw[i], at))("at", at, 3);
                     }
                     SM_free(raw);
                     o("set clocked", ISET_is_iset_clocked(t));
                     body_measures(o, Model::body_of(t));
                 }});
    // A section-analysis object on the box's top and front, parallel to
    // x = 0, with its five sections (each the top's 50 and the front's 20).
    k.push_back({"SSAO",
                 [](Model& m) {
                     const tag body = Model::body_of(m.find("BOX"));
                     tag faces[2] = {Model::face(body, 0, 0, 1), Model::face(body, 0, -1, 0)};
                     const double o[3] = {0, 0, 0}, n[3] = {1, 0, 0};
                     tag plane = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_plane(o, n, &plane), 0);
                     ssao_parms p{};
                     EXPECT_EQ(KX_SSAO_init_parms(&p), 0);
                     p.faces = faces;
                     p.n_faces = 2;
                     p.position = 10;
                     p.interval = 20;
                     p.color = 117;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_SSAO_create(&p, &t), 0);
                     EXPECT_EQ(KX_SSAO_set_plane(t, plane), 0);
                     EXPECT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_PLANE), 0);
                     EXPECT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     ssao_parms p{};
                     o.code("ask", KX_SSAO_ask_parms(t, &p))("mode", p.mode)("position", p.position)(
                         "interval", p.interval)("color", p.color)("faces", p.n_faces);
                     o.text("faces", labels(p.faces, p.n_faces));
                     double plane[6];
                     std::memcpy(plane, p.plane, sizeof plane);
                     o("plane", plane, 6);
                     KX_SSAO_free_parms(&p);
                     double limits[2] = {};
                     o.code("limits", KX_SSAO_ask_position_limits(t, limits))("limits", limits, 2);
                     int n = 0;
                     int* counts = nullptr;
                     unsigned int* curves = nullptr;
                     SSAO_ask_sections(t, &n, &counts, &curves);
                     o("sections", n);
                     int at = 0;
                     for (int i = 0; i < n; ++i) {
                         double length = 0;
                         for (int c = 0; c < counts[i]; ++c) length += ends_and_length(curves[at + c]).back();
                         at += counts[i];
                         o("length", length);
                     }
                     SM_free(counts);
                     SM_free(curves);
                 }});
    k.back().needs = {"BOX"};
}

// ---- rough offsets, patches and edited scales, each on a block of its own ------

// A block of the corner's place and sizes 10 x 8 x 6; its body.
tag small_block(double x, double y, double z) {
    double corner[3] = {x, y, z};
    const char* sizes[3] = {"10", "8", "6"};
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &f), 0);
    return Model::body_of(f);
}

void add_body_building(std::vector<Kind>& k) {
    k.push_back({"ROUGH_OFFSET",
                 [](Model&) {
                     tag entities[1] = {small_block(0, 0, -1000)};
                     rough_offset_data d{};
                     d.entities = entities;
                     d.num_entities = 1;
                     std::strcpy(d.expression_1, "1.5");
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_rough_offset(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     rough_offset_data d{};
                     o.code("ask", KX_MODL_ask_rough_offset(t, &d))("entities", d.num_entities)
                         .text("distance", d.expression_1)("options", d.option_1 * 10 + d.option_2)(
                             "csys", d.csys != NULL_TAG);
                     KX_MODL_free_rough_offset_data(&d);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // 13 x 11 x 9, then 14 x 12 x 10 once the distance is 2.
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 13.0 * 11 * 9, 1e-6);
                     rough_offset_data d{};
                     ASSERT_EQ(KX_MODL_ask_rough_offset(t, &d), 0);
                     std::strcpy(d.expression_1, "2");
                     EXPECT_EQ(KX_MODL_edit_rough_offset(t, &d), 0);
                     KX_MODL_free_rough_offset_data(&d);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 14.0 * 12 * 10, 1e-6);
                 }});
    k.push_back({"LINKED_EXTERIOR",
                 [](Model&) {
                     tag bodies[1] = {small_block(0, 0, -1200)};
                     int n = 0;
                     tag* faces = nullptr;
                     int* index = nullptr;
                     EXPECT_EQ(KX_MODL_identify_exterior_using_rays(1, bodies, nullptr, nullptr, 2, 0, &n, &faces, &index),
                               0);
                     linked_exterior_data d{};
                     d.num_bodies = 1;
                     d.bodies = bodies;
                     d.num_faces = n;
                     d.faces = faces;
                     d.face_body_index = index;
                     d.group_flag = 1;
                     d.mass_props_flag = 1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_linked_exterior(&d, &t), 0);
                     KX_free(faces);
                     KX_free(index);
                     return t;
                 },
                 [](Out& o, tag t) {
                     linked_exterior_data d{};
                     int n_groups = 0, n_regions = 0;
                     tag *groups = nullptr, *regions = nullptr;
                     double mass[KX_LINKED_EXTERIOR_MASS_PROPS] = {};
                     o.code("ask", KX_MODL_ask_linked_exterior(t, &d, &n_groups, &groups, &n_regions, &regions, mass))(
                         "bodies", d.num_bodies)("faces", d.num_faces)("groups", n_groups)("regions", n_regions)(
                         "area", mass[KX_LINKED_EXTERIOR_AREA]);
                     KX_free(d.bodies);
                     KX_free(d.body_data);
                     KX_free(d.faces);
                     KX_free(d.face_body_index);
                     KX_free(groups);
                     KX_free(regions);
                 }});
    k.push_back({"WRAP_GEOMETRY",
                 [](Model&) {
                     tag objects[1] = {small_block(0, 0, -1300)};
                     char add[] = "1.5", split[] = "0";
                     wrap_geometry_data d{0, 0, add, split, 1, objects, 0, nullptr};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_wrap_geometry(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     wrap_geometry_data d{};
                     o.code("ask", KX_MODL_ask_wrap_geometry(t, &d))("objects", d.num_geometry)(
                         "splits", d.num_splits).text("offset", d.add_offset ? d.add_offset : "");
                     KX_free(d.add_offset);
                     KX_free(d.split_offset);
                     KX_free(d.geometry);
                     KX_free(d.splits);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // The 10 x 8 x 6 block grown by 1.5, then by 2.5.
                     const double pi = 3.14159265358979323846;
                     auto grown = [pi](double r) {
                         return 480 + 2 * (80 + 48 + 60) * r + pi * r * r * 24 + 4.0 / 3 * pi * r * r * r;
                     };
                     EXPECT_NEAR(volume_of(Model::body_of(t)), grown(1.5), 0.05);
                     wrap_geometry_data d{};
                     ASSERT_EQ(KX_MODL_ask_wrap_geometry(t, &d), 0);
                     char more[] = "2.5";
                     char* old = d.add_offset;
                     d.add_offset = more;
                     EXPECT_EQ(KX_MODL_edit_wrap_geometry(t, &d), 0);
                     KX_free(old);
                     KX_free(d.split_offset);
                     KX_free(d.geometry);
                     KX_free(d.splits);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), grown(2.5), 0.05);
                 }});
    k.push_back({"WRAP_ASSEMBLY",
                 [](Model&) {
                     // A 10 x 8 x 6 block wrapped with no offset and cut at x = 4
                     // by a datum plane with a gap of 1.
                     static tag objects[1];
                     static tag splits[1];
                     static int entries[1] = {0}, split_entries[1] = {0};
                     objects[0] = small_block(0, 0, -1350);
                     const double p[3] = {4, 0, 0}, n[3] = {1, 0, 0};
                     EXPECT_EQ(KX_MODL_create_fixed_dplane(p, n, &splits[0]), 0);
                     static char add[] = "0", split[] = "1";
                     wrap_assembly_data d{0, 0, add, split, 1, objects, entries, 1, splits, split_entries};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_wrap_assembly(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     wrap_assembly_data d{};
                     o.code("ask", KX_MODL_ask_wrap_assembly(t, &d))("objects", d.num_geometry)(
                         "splits", d.num_splits)
                         .text("offset", d.add_offset ? d.add_offset : "")
                         .text("split offset", d.split_offset ? d.split_offset : "");
                     o("entry", d.geometry_entries ? d.geometry_entries[0] : -1)(
                         "split entry", d.split_entries ? d.split_entries[0] : -1);
                     for (void* q : {static_cast<void*>(d.add_offset), static_cast<void*>(d.split_offset),
                                     static_cast<void*>(d.geometry), static_cast<void*>(d.geometry_entries),
                                     static_cast<void*>(d.splits), static_cast<void*>(d.split_entries)})
                         KX_free(q);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // 480 less the 1-wide slab the cut takes out: 432.
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 480 - 8 * 6, 1e-6);
                 }});
    k.push_back({"QUILT",
                 [](Model&) {
                     // The top of a 10 x 8 x 6 block at z = -1394, from lines 4 above it.
                     const tag body = small_block(0, 0, -1400);
                     tag top = Model::face(body, 0, 0, 1);
                     const double ends[4][6] = {{0, 0, -1390, 10, 0, -1390},
                                                {0, 8, -1390, 10, 8, -1390},
                                                {0, 0, -1390, 0, 8, -1390},
                                                {10, 0, -1390, 10, 8, -1390}};
                     static tag lines[4];
                     for (int i = 0; i < 4; ++i) ES_create_line_in_part(CONTEXT_ask_work_part(), ends[i], &lines[i]);
                     static int per[2] = {1, 1}, dir[2] = {1, 1};
                     string_list first{2, per, dir, &lines[0]}, second{2, per, dir, &lines[2]};
                     char t0[] = "0.01", t1[] = "5", t2[] = "2", t3[] = "10", extra[] = "0.25";
                     quilt_type2_data r{0, 1, &top, {t0, t1, t2, t3}, extra, &first, &second};
                     quilt_data q{&r};
                     tag t = NULL_TAG, sheet = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_quilt(2, &q, &t, &sheet), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int type = 0;
                     quilt_data q{};
                     o.code("ask", KX_MODL_ask_quilt(t, &type, &q))("type", type);
                     if (q.record) {
                         const auto* r = static_cast<quilt_type2_data*>(q.record);
                         o("targets", r->num_targets).text("extra", r->extra_expression)(
                             "strings", r->first_strings->count + r->second_strings->count);
                     }
                     KX_MODL_free_quilt(type, &q);
                     double box[6];
                     ZQ_TOPOL_find_box(host::kernel::entity_of(Model::body_of(t)), box);
                     o("top", box[5]);
                 },
                 [](Model&, tag t) {
                     int type = 0;
                     quilt_data q{};
                     ASSERT_EQ(KX_MODL_ask_quilt(t, &type, &q), 0);
                     auto* r = static_cast<quilt_type2_data*>(q.record);
                     char* old = r->extra_expression;
                     char more[] = "0.5";
                     r->extra_expression = more;
                     EXPECT_EQ(KX_MODL_edit_quilt(2, &q, t), 0);
                     r->extra_expression = old;
                     KX_MODL_free_quilt(type, &q);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     double box[6];
                     ZQ_TOPOL_find_box(host::kernel::entity_of(Model::body_of(t)), box);
                     EXPECT_NEAR(box[5], -1393.5, 1e-6);
                 }});
    k.push_back({"PATCH_BODY",
                 [](Model& m) {
                     const tag body = small_block(0, 0, -1100);
                     tag sheet = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_bplane(m.strings({Model::rectangle("PATCH_SHEET", -1, -1, 11, 9, -1096)}),
                                                     tol3, &sheet),
                               0);
                     EXPECT_EQ(KX_MODL_patch_body(body, Model::body_of(sheet), 0, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag target = NULL_TAG, tool = NULL_TAG;
                     int mode = -1;
                     o.code("ask", KX_MODL_ask_patch_body_parms(t, &target, &tool, &mode))("mode", mode);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // 4 of the 6 below the sheet, then the 2 above it.
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10.0 * 8 * 4, 1e-6);
                     EXPECT_EQ(KX_MODL_edit_patch_body_parms(t, NULL_TAG, NULL_TAG, NULL_TAG, 1), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10.0 * 8 * 2, 1e-6);
                 }});
    k.push_back({"SCALE_EDITED",
                 [](Model&) {
                     tag body = small_block(0, 0, -1200);
                     char factors[3][KX_MODL_SCALE_SLOT_CHARS] = {"2", "2", "2"};
                     tag* made = nullptr;
                     EXPECT_EQ(KX_MODL_create_scale(2, &body, 1, NULL_TAG, NULL_TAG, NULL_TAG, factors, &made), 0);
                     const tag t = made ? made[0] : NULL_TAG;
                     KX_free(made);
                     char edited[3][KX_MODL_SCALE_SLOT_CHARS] = {"1", "2", "3"};
                     EXPECT_EQ(KX_MODL_edit_scale(2, t, NULL_TAG, NULL_TAG, NULL_TAG, edited), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int type = -1;
                     tag t1 = NULL_TAG, t2 = NULL_TAG, t3 = NULL_TAG;
                     char texts[3][KX_MODL_SCALE_SLOT_CHARS] = {};
                     o.code("ask", KX_MODL_ask_scale(t, &type, &t1, &t2, &t3, texts))("type", type)
                         .text("x", texts[0])
                         .text("y", texts[1])
                         .text("z", texts[2]);
                 }});
    k.push_back({"MIDSURFACE",
                 [](Model&) {
                     double corner[3] = {0, 0, -1300};
                     const char* sizes[3] = {"30", "20", "2"};
                     tag block = NULL_TAG, t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     EXPECT_EQ(KX_MODL_create_midsrf_feature(Model::body_of(block), &t), 0);
                     EXPECT_EQ(KX_MODL_auto_midsrf_feature(t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     tag_list* pairs = nullptr;
                     o.code("ask", KX_MODL_ask_midsrf_parms(t, &pairs));
                     int n = 0;
                     KX_MODL_ask_list_count(pairs, &n);
                     tag pair = NULL_TAG;
                     KX_MODL_ask_list_item(pairs, 0, &pair);
                     KX_MODL_delete_list(&pairs);
                     int how = 0;
                     tag f1 = NULL_TAG, f2 = NULL_TAG, sheet = NULL_TAG, mid = NULL_TAG;
                     tag_list *l1 = nullptr, *l2 = nullptr;
                     o.code("pair", KX_MODL_ask_facepair_parms(pair, &how, 0, &f1, &f2, &sheet, &l1, &l2, &mid))(
                         "pairs", n)("how", how);
                     KX_MODL_delete_list(&l1);
                     KX_MODL_delete_list(&l2);
                     double p[ZQ_MP_COUNT] = {};
                     if (mid) ZQ_BODY_ask_mass_props(host::kernel::entity_of(mid), p);
                     o("area", p[ZQ_MP_AREA])("z", p[ZQ_MP_CENTROID + 2]);
                 }});
}

// ---- sweeps of curves
// Each keeps its curves: the answers name them, give the axis and measure
// the body; the extrusion and the tube follow an edit of a curve.

// The one feature of a sweep call, or none.
// A 100 x 50 x 2 plate with its corner at (0, y0, z0): its top face and
// the top face's edge at y0 + 50.
void plate_top_and_edge(double y0, double z0, tag* top_out, tag* edge_out) {
    double corner[3] = {0, y0, z0};
    const char* sizes[3] = {"100", "50", "2"};
    tag block = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
    tag top = NULL_TAG, edge = NULL_TAG;
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(Model::body_of(block), &faces);
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    for (int i = 0; i < n; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r1 = 0, r2 = 0;
        KX_MODL_ask_face_data(f, &type, p, d, box, &r1, &r2, &sense);
        if (std::abs(box[2] - z0 - 2) < 1e-9 && std::abs(box[5] - z0 - 2) < 1e-9) top = f;
    }
    KX_MODL_delete_list(&faces);
    tag_list* edges = nullptr;
    KX_MODL_ask_face_edges(top, &edges);
    KX_MODL_ask_list_count(edges, &n);
    for (int i = 0; i < n; ++i) {
        tag e = NULL_TAG;
        KX_MODL_ask_list_item(edges, i, &e);
        double a[3], b[3];
        int c = 0;
        KX_MODL_ask_edge_verts(e, a, b, &c);
        if (std::abs(a[1] - (y0 + 50)) < 1e-9 && std::abs(b[1] - (y0 + 50)) < 1e-9) edge = e;
    }
    KX_MODL_delete_list(&edges);
    *top_out = top;
    *edge_out = edge;
}

tag one_sweep_feature(int status, tag* features, int n) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 1);
    const tag t = status == 0 && n == 1 ? features[0] : NULL_TAG;
    KX_free(features);
    return t;
}

void curve_sweep_answer(Out& o, tag t) {
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    o.code("curves", KX_MODL_ask_sweep_curves(t, &ns, &s, &ng, &g)).text("section", labels(s, ns)).text("guide",
                                                                                                      labels(g, ng));
    KX_free(s);
    KX_free(g);
    double p[3] = {}, d[3] = {};
    const int c = KX_MODL_ask_sweep_direction(t, p, d);
    o.code("direction", c);
    if (c == 0) o("point", p, 3)("direction", d, 3);
    body_measures(o, Model::body_of(t));
}

void add_sweeps(std::vector<Kind>& k) {
    // A 40 x 20 rectangle with a hole of radius 5, extruded 30 with a taper
    // text of 0: 24000 - 750 pi. The hole shrinks to 4 after reading: the
    // body grows by 30 (25 - 16) pi.
    k.push_back({"SWEEP_EXTRUSION_HOLE",
                 [](Model& m) {
                     std::vector<tag> c = Model::rectangle("SWEEP_EXT", 0, 3000, 40, 3020, 0);
                     c.push_back(m.arc("SWEEP_EXT_HOLE", 20, 3010, 0, 5, 0, 2 * kPi));
                     char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
                     char* offsets[2] = {const_cast<char*>("0"), const_cast<char*>("0")};
                     double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
                     tag* f = nullptr;
                     int n = 0;
                     const int st = KX_MODL_create_extrusion(c.data(), static_cast<int>(c.size()), nullptr,
                                                             const_cast<char*>("0"), limits, offsets, region, 0, 1, z,
                                                             0, &f, &n);
                     const tag t = one_sweep_feature(st, f, n);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 24000 - 750 * kPi, 1e-6 * 24000);
                     return t;
                 },
                 curve_sweep_answer,
                 [](Model& m, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 24000 - 750 * kPi, 1e-6 * 24000);
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("SWEEP_EXT_HOLE"), &a), 0);
                     a.radius = 4;
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("SWEEP_EXT_HOLE"), &a), 0); }),
                                 30 * 9 * kPi, 1e-6 * 24000);
                 }});
    // The rectangle [10,20] x [0,30] of the plane y = 3100 revolved a full
    // turn about the line x = 0, y = 3100 along z: 9000 pi.
    k.push_back({"SWEEP_REVOLUTION",
                 [](Model&) {
                     const double y = 3100;
                     std::vector<tag> c = {Model::line("SWEEP_REV_1", 10, y, 0, 20, y, 0),
                                           Model::line("SWEEP_REV_2", 20, y, 0, 20, y, 30),
                                           Model::line("SWEEP_REV_3", 20, y, 30, 10, y, 30),
                                           Model::line("SWEEP_REV_4", 10, y, 30, 10, y, 0)};
                     char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("360")};
                     double region[3] = {0, 0, 0}, at[3] = {0, y, 0}, z[3] = {0, 0, 1};
                     tag* f = nullptr;
                     int n = 0;
                     const int st = KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, region, 0, 1, at,
                                                              z, 0, &f, &n);
                     const tag t = one_sweep_feature(st, f, n);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 9000 * kPi, 1e-6 * 9000 * kPi);
                     return t;
                 },
                 curve_sweep_answer});
    // A 40 x 20 rectangle extruded 30 along a datum axis 30 degrees off its
    // normal: 24000 cos 30; the axis turned back to the normal after
    // reading, the extrusion follows it: 24000.
    k.push_back({"SWEEP_EXTRUSION_DIR",
                 [](Model& m) {
                     std::vector<tag> c = Model::rectangle("SWEEP_DIR", 0, 3300, 40, 3320, 0);
                     const double at[3] = {0, 3300, 0}, slant[3] = {0.5, 0, std::sqrt(3.0) / 2};
                     unsigned int axis = 0;
                     EXPECT_EQ(DATUM_create_fixed_axis(m.part, at, slant, &axis), 0);
                     Model::named(axis, "SWEEP_DIR_AXIS");
                     char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
                     double region[3] = {0, 0, 0};
                     tag* f = nullptr;
                     int n = 0;
                     const int st = KX_MODL_create_extrusion_dir(c.data(), 4, nullptr, 0, const_cast<char*>("0"),
                                                                 limits, nullptr, region, 0, 1, axis, 0, &f, &n);
                     const tag t = one_sweep_feature(st, f, n);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 24000 * std::sqrt(3.0) / 2, 1e-6 * 24000);
                     return t;
                 },
                 curve_sweep_answer,
                 [](Model& m, tag t) {
                     const tag axis = m.find("SWEEP_DIR_AXIS");
                     EXPECT_EQ(SWEEP_ask_guide_axis(t), axis);
                     const double at[3] = {0, 3300, 0}, up[3] = {0, 0, 1};
                     EXPECT_NEAR(volume_change(t, [&] { host::profiles::set_direction(axis, at, up); }),
                                 24000 * (1 - std::sqrt(3.0) / 2), 1e-6 * 24000);
                 }});
    // A 40 x 20 rectangle of a sketch on the plane z = 0 (normal up),
    // extruded 30 in the sketch's default direction reversed: centroid at
    // z = -15; the sketch turned over after reading: at z = 15.
    k.push_back({"SWEEP_EXTRUSION_DEFAULT",
                 [](Model& m) {
                     std::vector<tag> c = Model::rectangle("SWEEP_DEF", 0, 3400, 40, 3420, 0);
                     const tag sketch = host::views::make_sketch(m.part, c);
                     Model::named(sketch, "SWEEP_DEF_SKETCH");
                     const double at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
                     SKETCH_set_plane(sketch, at, up);
                     char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
                     double region[3] = {0, 0, 0};
                     tag* f = nullptr;
                     int n = 0;
                     const int st = KX_MODL_create_extrusion_default(c.data(), 4, nullptr, 0, const_cast<char*>("0"),
                                                                     limits, nullptr, region, 0, 1, sketch, 1, 0, &f,
                                                                     &n);
                     const tag t = one_sweep_feature(st, f, n);
                     EXPECT_NEAR(centroid_z(Model::body_of(t)), -15, 1e-6);
                     return t;
                 },
                 curve_sweep_answer,
                 [](Model& m, tag t) {
                     int method = 0, sense = 0, trim_sense = 0;
                     SWEEP_ask_parms(t, &method, &sense, &trim_sense);
                     EXPECT_EQ(method, SWEEP_KIND_EXTRUDE_DEFAULT);
                     EXPECT_EQ(sense, SWEEP_SENSE_REVERSED);
                     const double at[3] = {0, 0, 0}, down[3] = {0, 0, -1};
                     SKETCH_set_plane(m.find("SWEEP_DEF_SKETCH"), at, down);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(centroid_z(Model::body_of(t)), 15, 1e-6);
                 }});
    // A tube of diameters 10 and 6 along a 100 line: 1600 pi; the line
    // shortened to 60 after reading takes 640 pi off.
    k.push_back({"SWEEP_TUBE",
                 [](Model&) {
                     tag g = Model::line("SWEEP_TUBE_PATH", 0, 3200, 0, 0, 3200, 100);
                     char* sizes[2] = {const_cast<char*>("10"), const_cast<char*>("6")};
                     tag* f = nullptr;
                     int n = 0;
                     const int st = KX_MODL_create_trimmed_tube(&g, 1, nullptr, sizes, 0, &f, &n);
                     const tag t = one_sweep_feature(st, f, n);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 1600 * kPi, 1e-6 * 1600 * kPi);
                     return t;
                 },
                 curve_sweep_answer,
                 [](Model& m, tag t) {
                     line_data l{{0, 3200, 0}, {0, 3200, 60}};
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SWEEP_TUBE_PATH"), &l), 0); }),
                                 -640 * kPi, 1e-6 * 1600 * kPi);
                 }});
    // A flange on a 100 x 50 x 2 plate along its top edge at y = 3650: a
    // web 20 long on a bend of radius 3, 60 wide, half formed.
    k.push_back({"FLANGE",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG;
                     plate_top_and_edge(3600, 0, &top, &edge);
                     const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_flange(up, x, y, top, edge, "60", nullptr, "20", "90", "3", "0", "0", 1,
                                                     2, 3, &t),
                               0);
                     EXPECT_EQ(KX_MODL_set_flange_proc_factor(t, 0.5), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     flange_parms* p = nullptr;
                     o.code("ask", KX_MODL_ask_flange_parms(t, &p));
                     if (p) {
                         o.text("texts", std::string(p->extent_1) + " " + p->extent_2 + " " + p->value_1 + " " +
                                             p->value_2 + " " + p->value_3 + " " + p->side_1_pair[0] + " " +
                                             p->side_2_pair[1] + " " + p->side_1_triple[2]);
                         o("options", p->option_1 * 100 + p->option_2 * 10 + p->option_3);
                         for (char* c : {p->extent_1, p->extent_2, p->value_1, p->value_2, p->value_3,
                                         p->side_1_pair[0], p->side_1_pair[1], p->side_2_pair[0], p->side_2_pair[1],
                                         p->side_1_triple[0], p->side_1_triple[1], p->side_1_triple[2],
                                         p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2], p->side_1_single,
                                         p->side_2_single, p->attribute_text})
                             if (c) KX_free(c);
                         KX_free(p);
                     }
                     double factor = 0;
                     o.code("factor", KX_MODL_ask_flange_proc_factor(t, &factor))("factor", factor);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Formed again the bend turns through its whole angle.
                     const double d = (3 + 2 * 0.44) * kPi / 2, k = d / (kPi / 2) - 3;
                     const double half = 2 * (d + 0.5 * (kPi / 2) * (1 - k)) * 60;
                     const double full = kPi / 4 * (25 - 9) * 60;
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_set_flange_proc_factor(t, 1.0), 0); }),
                                 full - half, 1e-6);
                 }});
    // A forming table of a 100 x 50 x 2 plate at y = 9100 with a flange on
    // its top edge: the flange's step, and before it a step of two bends
    // inserted (tools 7 and 9); the row object is the plate's body.
    k.push_back({"FORMING_TABLE",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG;
                     plate_top_and_edge(9100, 0, &top, &edge);
                     const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
                     tag flange = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_flange(up, x, y, top, edge, "60", nullptr, "20", "90", "3", "0", "0", 1,
                                                     2, 3, &flange),
                               0);
                     const tag body = Model::body_of(flange);
                     kx::smd::set_module_flag(1);
                     tag table = NULL_TAG;
                     EXPECT_EQ(KX_SMD_create_form_tbl(body, &table), 0);
                     smd_bend_record a{0, 1, 7, 2, 4, 1}, b{0, -1, 9, 2, 5, 0};
                     smd_bend_record* bends[2] = {&a, &b};
                     EXPECT_EQ(KX_SMD_create_bend_sequence(table, 0, bends, 2), 0);
                     kx::smd::set_module_flag(0);
                     return body;
                 },
                 [](Out& o, tag body) {
                     kx::smd::set_module_flag(1);
                     tag table = NULL_TAG;
                     o.code("table", KX_SMD_ask_form_tbl(body, &table));
                     int n = 0, row = 0;
                     o.code("count", KX_SMD_ask_form_tbl_count(table, &n))("count", n);
                     o.code("current", KX_SMD_ask_form_tbl_current_seq(table, &row))("current", row);
                     smd_form_record** steps = nullptr;
                     o.code("steps", KX_SMD_ask_form_tbl_data(table, &steps, &n));
                     for (int i = 0; i < n; ++i) {
                         o("step", std::vector<double>{double(steps[i]->value_1), double(steps[i]->value_2),
                                                       double(steps[i]->value_3)}.data(), 3);
                         KX_free(steps[i]);
                     }
                     KX_free(steps);
                     smd_bend_seq_record** bends = nullptr;
                     o.code("bends", KX_SMD_ask_bend_seq_tbl_data(table, &bends, &n));
                     for (int i = 0; i < n; ++i) {
                         const smd_bend_seq_record& b = *bends[i];
                         const double v[9] = {b.angle, b.radius, b.length, double(b.value_1 != 0), double(b.value_2),
                                              double(b.value_3), double(b.value_4), double(b.value_5), double(b.value_6)};
                         o("bend", v, 9);
                         KX_free(bends[i]);
                     }
                     KX_free(bends);
                     kx::smd::set_module_flag(0);
                 }});
    // A bracket between the top face (z = 20) of a 100 x 50 x 20 block at
    // x = 20000 and the datum plane x = 20050: thickness 2, inner radius 3,
    // legs 20 and 30, 30 wide.
    k.push_back({"SM_BRACKET",
                 [](Model&) {
                     double corner[3] = {20000, 0, 0};
                     const char* sizes[3] = {"100", "50", "20"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const double point[3] = {20050, 0, 0}, normal[3] = {1, 0, 0};
                     tag datum = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_fixed_dplane(point, normal, &datum), 0);
                     int n = 0;
                     tag* objects = nullptr;
                     KX_MODL_ask_feat_object(datum, &n, &objects);
                     const tag plane = n > 0 ? objects[0] : NULL_TAG;
                     KX_free(objects);
                     std::string t[9] = {"2", "3", "20", "30", "0.001", "0", "0", "10", "20"};
                     smbracket_side s1{}, s2{};
                     s1.type = s2.type = 2;
                     s1.value = t[7].data();
                     s2.value = t[8].data();
                     smbracket_data d{};
                     d.placement = Model::face(Model::body_of(block), 0, 0, 1);
                     d.target = plane;
                     d.side1 = &s1;
                     d.side2 = &s2;
                     char** e[7] = {&d.expression_1, &d.expression_2, &d.expression_3, &d.expression_4,
                                    &d.expression_5, &d.expression_6, &d.expression_7};
                     for (int i = 0; i < 7; ++i) *e[i] = t[i].data();
                     const double pp[3] = {20030, 25, 20}, tp[3] = {20050, 25, 31};
                     std::memcpy(d.placement_point, pp, sizeof pp);
                     std::memcpy(d.target_point, tp, sizeof tp);
                     tag f = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smbracket(&d, &f), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(f)), 60 * (50 + 2 * kPi), 1e-6);
                     return f;
                 },
                 [](Out& o, tag t) { o("volume", volume_of(Model::body_of(t))); },
                 [](Model&, tag t) {
                     // Its expressions drive it: a longer leg on the plane.
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "30", "40"); }), 30 * 2 * 10, 1e-6);
                 }});
    // A joggle on a 100 x 50 x 2 plate at x = 20200: the part beyond the
    // line x = 20240 dropped by 4 through bends of radii 1.5 and 2.5.
    k.push_back({"SM_JOGGLE",
                 [](Model& m) {
                     double corner[3] = {20200, 0, 0};
                     const char* sizes[3] = {"100", "50", "2"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     std::string t[7] = {"4", "1.5", "2.5", "2", "0.7", "0.9", " "};
                     smjoggle_data d{};
                     d.base_face = Model::face(body, 0, 0, 1);
                     d.face1 = Model::face(body, -1, 0, 0);
                     d.face2 = Model::face(body, 1, 0, 0);
                     const double a[3] = {20300, 0, 0}, b[3] = {20300, 0, 2};
                     d.edge1 = Model::edge(body, a, b);
                     d.joggle_line = m.line("SM_JOGGLE_LINE", 20240, 0, 2, 20240, 50, 2);
                     d.side_point[0] = 20250, d.side_point[1] = 25, d.side_point[2] = 10;
                     d.expression_a = t[0].data();
                     d.expression_b = t[1].data();
                     d.expression_c = t[2].data();
                     d.expression_d = t[3].data();
                     d.expression_e = t[4].data();
                     d.expression_f = t[5].data();
                     d.expression_g = t[6].data();
                     tag out = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smjoggle(&d, &out), 0);
                     tag_list* feats = nullptr;
                     KX_MODL_ask_body_feats(out, &feats);
                     int n = 0;
                     KX_MODL_ask_list_count(feats, &n);
                     tag f = NULL_TAG;
                     KX_MODL_ask_list_item(feats, n - 1, &f);
                     KX_MODL_delete_list(&feats);
                     const double turn = std::acos(1 - 4.0 / 6);
                     EXPECT_NEAR(volume_of(out), 50 * (80 + 12 * turn + 2 * (60 - 6 * std::sin(turn))), 1e-6);
                     return f;
                 },
                 [](Out& o, tag t) { o("volume", volume_of(Model::body_of(t))); },
                 [](Model&, tag t) {
                     // A shallower joggle: the bends turn through 60 degrees.
                     const double t4 = std::acos(1 - 4.0 / 6), t3 = std::acos(1 - 3.0 / 6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "4", "3"); }),
                                 50 * (12 * (t3 - t4) - 12 * (std::sin(t3) - std::sin(t4))), 1e-6);
                 }});
    // A routed relief on a 100 x 50 x 2 plate at x = 20400 with flanges on
    // its front edge (x from 20410 to 20490) and its right edge (y from 12
    // to 38), laid flat: the corners (20490, 0) and (20500, 12), the offset
    // circle of radius 4 about (20490, 12).
    k.push_back({"SM_RELIEF",
                 [](Model&) {
                     double corner[3] = {20400, 0, 0};
                     const char* sizes[3] = {"100", "50", "2"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     tag top = Model::face(body, 0, 0, 1);
                     const double f0[3] = {20400, 0, 2}, f1[3] = {20500, 0, 2}, r1[3] = {20500, 50, 2};
                     const tag front = Model::edge(body, f0, f1), right = Model::edge(body, f1, r1);
                     const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
                     tag fl1 = NULL_TAG, fl2 = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_flange(up, x, y, top, front, "80", "10", "20", "90", "3", "0", "0", 1,
                                                     2, 3, &fl1),
                               0);
                     EXPECT_EQ(KX_MODL_create_flange(up, y, x, top, right, "26", "12", "20", "90", "3", "0", "0", 1,
                                                     2, 3, &fl2),
                               0);
                     EXPECT_EQ(KX_MODL_set_flange_proc_factor(fl1, 0), 0);
                     EXPECT_EQ(KX_MODL_set_flange_proc_factor(fl2, 0), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     top = Model::face(body, 0, 0, 1);
                     const double a1[3] = {20410, 0, 2}, b1[3] = {20490, 0, 2}, a2[3] = {20500, 12, 2},
                                  b2[3] = {20500, 38, 2};
                     const double d = (3 + 2 * 0.44) * kPi / 2;
                     const double c1[3] = {20490, -(d + 20), 2}, c2[3] = {20500 + d + 20, 12, 2};
                     std::string radii[4] = {"1.5", "2.5", "4", "4"};
                     smrelief_data r{};
                     r.base_face = top;
                     r.cp1_edges[0] = Model::edge(body, a1, b1);
                     r.cp1_edges[1] = Model::edge(body, b1, c1);
                     r.cp2_edges[0] = Model::edge(body, a2, b2);
                     r.cp2_edges[1] = Model::edge(body, a2, c2);
                     r.offset_corner_point[0] = 20490, r.offset_corner_point[1] = 12, r.offset_corner_point[2] = 2;
                     r.cp1_radius = radii[0].data();
                     r.cp2_radius = radii[1].data();
                     r.offset_radius = radii[2].data();
                     r.offset_distance = radii[3].data();
                     const double before = volume_of(body);
                     EXPECT_EQ(KX_MODL_create_smrelief(&r), 0);
                     EXPECT_LT(volume_of(body), before - 100);
                     tag_list* feats = nullptr;
                     KX_MODL_ask_body_feats(body, &feats);
                     int n = 0;
                     KX_MODL_ask_list_count(feats, &n);
                     tag f = NULL_TAG;
                     KX_MODL_ask_list_item(feats, n - 1, &f);
                     KX_MODL_delete_list(&feats);
                     return f;
                 },
                 [](Out& o, tag t) { o("volume", volume_of(Model::body_of(t))); },
                 [](Model&, tag t) {
                     // A smaller fillet at the first corner leaves less of the corner.
                     const auto loss = [](double r, double a) { return r * r * (1 / std::tan(a / 2) - (kPi - a) / 2); };
                     const double a = std::atan2(10, 12);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "1.5", "1"); }), -2 * (loss(1.5, a) - loss(1, a)),
                                 1e-6);
                 }});
    // A general flange on a plate at z = 50 along its top edge at y = 3650:
    // constant laws, radius 3, angle 90, length 20, the thickness inferred.
    k.push_back({"GENERAL_FLANGE",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG;
                     plate_top_and_edge(3600, 50, &top, &edge);
                     int per[1] = {1}, dir[1] = {1};
                     string_list edges{1, per, dir, &edge};
                     KX_MODL_parm p[4] = {};
                     const char* texts[4] = {"0.0", "3", "90", "20"};
                     for (int i = 0; i < 4; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_general_flange(top, &edges, nullptr, nullptr, 1, 1, 2, 3, nullptr, "0.01",
                                                             &p[0], &p[1], &p[2], &p[3], &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list edges{}, spine{};
                     int n = 0, o1 = 0, o2 = 0, o3 = 0;
                     char thickness[257] = "", tolerance[257] = "";
                     KX_MODL_parm base{}, r[1] = {}, a[1] = {}, l[1] = {};
                     o.code("ask", KX_MODL_ask_general_flange(t, &edges, &spine, &n, &o1, &o2, &o3, thickness,
                                                              tolerance, &base, r, a, l));
                     o("count", n)("options", o1 * 100 + o2 * 10 + o3)("strings", edges.count);
                     o.text("texts", std::string(thickness) + " " + tolerance + " " + r[0].u.expression + " " +
                                         a[0].u.expression + " " + l[0].u.expression);
                     KX_MODL_free_string_list(&edges);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Edited, the web grows from 20 to 35: 15 x 2 x 100.
                     int per[1] = {1}, dir[1] = {1};
                     string_list none{0, per, dir, nullptr};
                     KX_MODL_parm p[4] = {};
                     const char* texts[4] = {"0.0", "3", "90", "35"};
                     for (int i = 0; i < 4; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     EXPECT_NEAR(volume_change(t,
                                               [&] {
                                                   ASSERT_EQ(KX_MODL_edit_general_flange(t, NULL_TAG, &none, nullptr,
                                                                                         nullptr, 1, 1, 2, 3, "2",
                                                                                         "0.01", &p[0], &p[1], &p[2],
                                                                                         &p[3]),
                                                             0);
                                               }),
                                 3000, 1e-6);
                 }});
    // A sheet-metal hole of diameter 10 through a 100 x 50 x 2 plate at
    // y = 5200, 15 from its left and 10 from its front edge, and a slot 8
    // wide, 30 long and 1.5 deep on a plate at y = 5300, 40 and 25 from
    // those edges.
    static const auto sm_plate = [](double y, tag* top, tag* left, tag* front) {
        double corner[3] = {0, y, 0};
        const char* sizes[3] = {"100", "50", "2"};
        tag block = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        const tag body = Model::body_of(block);
        const double a[3] = {0, y, 2}, b[3] = {0, y + 50, 2}, c[3] = {100, y, 2};
        *top = Model::face(body, 0, 0, 1);
        *left = Model::edge(body, a, b);
        *front = Model::edge(body, a, c);
    };
    static const auto sm_text = [](char (&slot)[KX_MODL_SMFORM_TEXT_CHARS], const char* t) {
        std::memset(slot, 0, sizeof slot);
        std::strcpy(slot, t);
    };
    k.push_back({"SM_HOLE",
                 [](Model&) {
                     smhole_data h{};
                     sm_plate(5200, &h.placement_face, &h.edge1, &h.edge2);
                     sm_text(h.expression_1, "10");
                     sm_text(h.edge1_distance, "15");
                     sm_text(h.edge2_distance, "10");
                     h.depth_type = 2;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smhole(&h, &t), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 - 50 * kPi, 1e-6);
                     return t;
                 },
                 [](Out& o, tag t) {
                     smhole_data h{};
                     o.code("ask", KX_MODL_ask_smhole(t, &h));
                     o.text("texts", std::string(h.expression_1) + " " + h.expression_2 + " " + h.expression_3 + " " +
                                         h.edge1_distance + " " + h.edge2_distance);
                     o("types", h.depth_type * 10 + h.direction_type)("direction", h.direction, 3);
                     o("objects", (h.edge1 != NULL_TAG) + (h.edge2 != NULL_TAG) + (h.placement_face != NULL_TAG));
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Diameter 10 to 12 through the 2 thick plate: pi (36 - 25) 2.
                     smhole_data h{};
                     ASSERT_EQ(KX_MODL_ask_smhole(t, &h), 0);
                     sm_text(h.expression_1, "12");
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_edit_smhole(t, &h), 0); }), -22 * kPi, 1e-6);
                 }});
    k.push_back({"SM_SLOT",
                 [](Model&) {
                     smslot_data s{};
                     sm_plate(5300, &s.placement_face, &s.edge1, &s.edge2);
                     sm_text(s.expression_1, "8");
                     sm_text(s.expression_2, "30");
                     sm_text(s.expression_3, "1.5");
                     sm_text(s.edge1_distance, "40");
                     sm_text(s.edge2_distance, "25");
                     s.depth_type = 2;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smslot(&s, &t), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 - 1.5 * (176 + 16 * kPi), 1e-3);
                     return t;
                 },
                 [](Out& o, tag t) {
                     smslot_data s{};
                     o.code("ask", KX_MODL_ask_smslot(t, &s));
                     o.text("texts", std::string(s.expression_1) + " " + s.expression_2 + " " + s.expression_3 + " " +
                                         s.edge1_distance + " " + s.edge2_distance);
                     o("types", s.depth_type * 100 + s.direction_type * 10 + s.length_direction_type);
                     o("length direction", s.length_direction, 3);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Length 30 to 20, 8 wide, 1.5 deep: 1.5 (30 - 20) 8 left uncut.
                     smslot_data s{};
                     ASSERT_EQ(KX_MODL_ask_smslot(t, &s), 0);
                     sm_text(s.expression_2, "20");
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_edit_smslot(t, &s), 0); }), 1.5 * 80, 1e-3);
                 }});
    // A styled blend between the top and front faces of its box, both
    // setbacks by linear laws from 5 to 10 along the 100 long edge:
    // (1 - pi/4) 100 (25 + 50 + 100) / 3 off the box.
    k.push_back({"STYLED_BLEND",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "STYLED_BLEND_BOX", 2100, 500, 0, 2200, 550, 20));
                     tag top = Model::face(box, 0, 0, 1), front = Model::face(box, 0, -1, 0);
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     r->type = 1;
                     r->faces_1 = &top;
                     r->num_faces_1 = 1;
                     r->faces_2 = &front;
                     r->num_faces_2 = 1;
                     for (styled_blend_law* l : {&r->law_1, &r->law_2}) {
                         l->type = 1;
                         std::strcpy(l->text_1, "5");
                         std::strcpy(l->text_2, "10");
                     }
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &t), 0);
                     r->faces_1 = r->faces_2 = nullptr;
                     KX_STUDIO_free_styled_blend(&r);
                     return t;
                 },
                 [](Out& o, tag t) {
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     o.code("ask", KX_STUDIO_ask_styled_blend(t, r))("type", r->type)("faces", r->num_faces_1 + r->num_faces_2);
                     o.text("law 1", std::string(r->law_1.text_1) + " " + r->law_1.text_2);
                     o.text("law 2", std::string(r->law_2.text_1) + " " + r->law_2.text_2);
                     o("volume", std::round(volume_of(Model::body_of(t)) * 100) / 100);
                     KX_STUDIO_free_styled_blend(&r);
                 },
                 [](Model&, tag t) {
                     // Both laws made constant at 5: the corner of a circle.
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     EXPECT_EQ(KX_STUDIO_ask_styled_blend(t, r), 0);
                     std::strcpy(r->law_1.text_2, "5");
                     std::strcpy(r->law_2.text_2, "5");
                     EXPECT_NEAR(volume_change(t, [&] { EXPECT_EQ(KX_STUDIO_edit_styled_blend(r, t), 0); }),
                                 (1 - kPi / 4) * 100 * (175.0 / 3 - 25), 0.05);
                     KX_STUDIO_free_styled_blend(&r);
                 }});
    // A styled blend of form 0 on another box: its strings, lines 3 from
    // the edge on the top and 5 below it on the front, with the shapes'
    // first values 2 and 4 beyond them take a quarter ellipse's corner
    // (1 - pi/4) 5 x 9 x 100.
    k.push_back({"STYLED_BLEND_STRINGS",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "STYLED_STRINGS_BOX", 2100, 800, 0, 2200, 850, 20));
                     tag top = Model::face(box, 0, 0, 1), front = Model::face(box, 0, -1, 0);
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     r->faces_1 = &top;
                     r->num_faces_1 = 1;
                     r->faces_2 = &front;
                     r->num_faces_2 = 1;
                     r->shape_1.value_1 = 2;
                     r->shape_2.value_1 = 4;
                     r->string_1 = m.strings({{Model::line("SB_STRING_1A", 2100, 803, 20, 2150, 803, 20),
                                               Model::line("SB_STRING_1B", 2150, 803, 20, 2200, 803, 20)}});
                     r->string_2 = m.strings({{Model::line("SB_STRING_2A", 2100, 800, 15, 2140, 800, 15),
                                               Model::line("SB_STRING_2B", 2140, 800, 15, 2200, 800, 15)}});
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &t), 0);
                     r->faces_1 = r->faces_2 = nullptr;
                     r->string_1 = r->string_2 = nullptr;
                     KX_STUDIO_free_styled_blend(&r);
                     return t;
                 },
                 [](Out& o, tag t) {
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     o.code("ask", KX_STUDIO_ask_styled_blend(t, r))("type", r->type)("faces", r->num_faces_1 + r->num_faces_2);
                     if (r->string_1) o.text("string 1", strings_text(*r->string_1));
                     if (r->string_2) o.text("string 2", strings_text(*r->string_2));
                     o("volume", std::round(volume_of(Model::body_of(t)) * 100) / 100);
                     KX_STUDIO_free_styled_blend(&r);
                 },
                 [](Model& m, tag t) {
                     // String 2 moved to 8 below the edge: 5 x 12 instead of 5 x 9.
                     styled_blend_data* r = nullptr;
                     EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 0);
                     EXPECT_EQ(KX_STUDIO_ask_styled_blend(t, r), 0);
                     string_list* kept = r->string_2;
                     r->string_2 = m.strings({{Model::line("SB_STRING_2C", 2100, 800, 12, 2170, 800, 12),
                                               Model::line("SB_STRING_2D", 2170, 800, 12, 2200, 800, 12)}});
                     EXPECT_NEAR(volume_change(t, [&] { EXPECT_EQ(KX_STUDIO_edit_styled_blend(r, t), 0); }),
                                 -(1 - kPi / 4) * 100 * 5 * 3, 0.05);
                     r->string_2 = kept;
                     KX_STUDIO_free_styled_blend(&r);
                 }});
    // A product definition of a line with two attributes, and an instance
    // with a leader (the definition found as the part's first).
    k.push_back({"PRODUCT_DEF",
                 [](Model&) {
                     const tag line = Model::line("PD_LINE", 0, 0, 0, 40, 0, 0);
                     KX_PD_attribute a[2]{};
                     a[0].name = const_cast<char*>("material");
                     a[1].name = const_cast<char*>("QUANTITY");
                     tag g[1] = {line};
                     KX_PD_product_definition_data d{const_cast<char*>("PD_SAVED"), g, 1, a, 2};
                     tag pd = NULL_TAG;
                     EXPECT_EQ(KX_PD_create_product_definition(&d, &pd), 0);
                     KX_PD_leader l{};
                     l.end_point[0] = 17.5;
                     l.origin_point[1] = 30;
                     l.leader_setting = 2;
                     KX_PD_instance_data i{1, 0, {5, 30, 0}, &l, 1};
                     tag inst = NULL_TAG;
                     EXPECT_EQ(KX_PD_create_instance(pd, &i, &inst), 0);
                     // A tolerancing leader beside it: three standard
                     // segments to the line, a dot, a tilted matrix and
                     // settings of its own.
                     LEADER_spec_t spec;
                     LEADER_init_default_spec(&spec);
                     const double tilted[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
                     std::copy(tilted, tilted + 9, spec.orientation);
                     spec.n_segments = 3;
                     spec.n_points = 2;
                     spec.points = static_cast<double*>(SM_alloc(6 * sizeof(double)));
                     const double through[6] = {38, 47, 0, 71, 44, 0};
                     std::copy(through, through + 6, spec.points);
                     LEADER_init_standard_segments(&spec);
                     LEADER__create_standard_attach_points(&spec, 3);
                     const double tip[3] = {12.5, 0, 0};
                     LEADER_create_origin_point(line, 0, tip, &spec.segments[2].points[1]);
                     spec.segments[2].terminator = 3;
                     spec.dot_size = 1.7;
                     spec.arrow_angle = 24;
                     spec.flag_b = 5;
                     spec.words_a[1] = 77;
                     const LEADER_point_t start{inst, 0, {5, 30, 0}, 1, 0};
                     SMSP_INST_add_leader(inst, LEADER_create(inst, &spec, &start));
                     LEADER_free_spec(&spec);
                     return pd;
                 },
                 [](Out& o, tag t) {
                     KX_PD_product_definition_data* d = nullptr;
                     o.code("ask", KX_PD_ask_product_definition_data(t, &d));
                     if (!d) return;
                     o.text("name", d->name)("geometry", d->geometry_count)("attributes", d->attribute_count);
                     for (int i = 0; i < d->attribute_count; ++i) o.text("attribute", d->attributes[i].name);
                     KX_PD_free_product_definition_data(&d);
                     tag* instances = nullptr;
                     int n = 0;
                     o.code("instances", KX_PD_ask_product_definitions_instances(t, &instances, &n))("count", n);
                     if (n > 0) {
                         tag owner = NULL_TAG;
                         KX_PD_ask_product_definition_from_instance(instances[0], &owner);
                         o("same definition", owner == t ? 1 : 0);
                         int nl = 0;
                         unsigned int* leaders = nullptr;
                         SMSP_INST_ask_leaders(instances[0], &nl, &leaders);
                         double from[3] = {}, to[3] = {};
                         int setting = 0;
                         if (nl > 0) LEADER_ask_points(leaders[0], from, to, &setting);
                         o("leaders", nl)("from", from, 3)("to", to, 3)("setting", setting);
                         for (int k = 1; k < nl; ++k) {
                             LEADER_spec_t spec;
                             LEADER_ask_spec(leaders[k], &spec);
                             o("segments", spec.n_segments)("terminator", spec.segments[spec.n_segments - 1].terminator);
                             o("attachment", spec.attachment)("dot", spec.dot_size)("angle", spec.arrow_angle);
                             o("flag", spec.flag_b)("word", spec.words_a[1]);
                             const tag on = spec.segments[spec.n_segments - 1].points[1].object;
                             o.text("on", name_of(on).c_str());
                             for (int g = 1; g <= spec.n_segments; ++g) {
                                 double a[3], b[3];
                                 LEADER_ask_segment_end_points(leaders[k], g, a, b);
                                 o("segment from", a, 3)("to", b, 3);
                             }
                             LEADER_free_spec(&spec);
                             unsigned int matrix = 0;
                             ES_ask_matrix_tag_of_entity(leaders[k], &matrix);
                             double rows[9] = {};
                             if (matrix != 0) ES_ask_elements_of_matrix(matrix, rows);
                             o("matrix", rows, 9);
                         }
                         SM_free(leaders);
                     }
                     KX_free(instances);
                 },
                 nullptr,
                 {},
                 [](Model& m) {
                     int n = 0;
                     unsigned int* pds = nullptr;
                     SMSP_PD_ask_product_definitions(m.part, 50, &n, &pds);
                     const tag first = n > 0 ? pds[0] : NULL_TAG;
                     SM_free(pds);
                     return first;
                 }});
}

class RoundTrip : public PartApiTest {
protected:
    // What the user program does when it starts: it defines its class of
    // user-defined objects.
    static udo_class_id start_program() {
        udo_class_id id = 0;
        EXPECT_EQ(KX_UDOBJ_create_class("rt_gear", "Gear wheel", &id), 0);
        return id;
    }
    // The part's objects counted by type and subtype.
    static std::map<std::pair<int, int>, int> census(tag part) {
        std::map<std::pair<int, int>, int> out;
        for (tag t = KX_OBJ_cycle_all(part, NULL_TAG); t != NULL_TAG; t = KX_OBJ_cycle_all(part, t)) {
            int type = -1, subtype = -1;
            KX_OBJ_ask_type_and_subtype(t, &type, &subtype);
            ++out[{type, subtype}];
        }
        return out;
    }
    // Makes the kinds (and the kinds they are made on) in a new part of
    // the file, after the part that links read from; answers them by name.
    std::map<std::string, std::string> make(Model& m, const std::string& file, const std::vector<const Kind*>& rows) {
        m.udo_class = start_program();
        EXPECT_EQ(KX_PART_new(path("source_" + file).c_str(), KX_PART_METRIC, &m.source_part), 0);
        m.part = m.source_part;
        m.source_body = Model::body_of(ruled_box(m, "SOURCE_BOX", 0, 0, 0, 30, 20, 10));
        m.source_line = Model::line("SOURCE_LINE", 0, 0, 0, 0, 15, 0);
        EXPECT_EQ(KX_PART_save(), 0);
        EXPECT_EQ(KX_PART_new(path(file).c_str(), KX_PART_METRIC, &m.part), 0);
        for (const Kind* kind : rows) {
            SCOPED_TRACE(kind->name);
            const tag t = kind->make(m);
            if (t != NULL_TAG && !kind->locate && name_of(t) != kind->name) Model::named(t, kind->name);
            EXPECT_NE(t, NULL_TAG) << kind->name << " was not made";
        }
        EXPECT_EQ(KX_MODL_update(), 0);
        std::map<std::string, std::string> made;
        for (const Kind* kind : rows) {
            const tag t = kind->locate ? kind->locate(m) : m.find(kind->name);
            if (t == NULL_TAG) {
                // A kind that cannot be found would not be compared at all.
                ADD_FAILURE() << kind->name << " is not found in the part it was made in";
                continue;
            }
            Out o;
            kind->answers(o, t);
            made[kind->name] = common_answers(t) + "| " + o.str();
        }
        return made;
    }
    // Saves the part, starts the program afresh, opens the part (and the
    // part its links read from) and compares the census and the answers of
    // the kinds made.
    // The part occurrences of an assembly live in the session and are made
    // when the tree is first asked for: it is asked for before each count.
    void save_and_compare(Model& m, const std::string& file, const std::map<std::string, std::string>& made) {
        host::assembly::root_occurrence();
        const auto counts = census(m.part);
        m.release();
        ASSERT_EQ(KX_PART_save(), 0);
        restart();
        m.udo_class = start_program();
        m.part = open(path(file));
        ASSERT_NE(m.part, NULL_TAG) << file;
        ASSERT_EQ(KX_ASSEM_ask_work_part(), m.part);
        int failures = -1;
        char** names = nullptr;
        int* statuses = nullptr;
        EXPECT_EQ(KX_LOOM_load_parents(m.part, 0, &failures, &names, &statuses), 0);
        EXPECT_EQ(failures, 0);
        KX_free_string_array(failures > 0 ? failures : 0, names);
        KX_free(statuses);
        host::assembly::root_occurrence();

        // The kinds answer before the census, as they did in the part made
        // (an answer may make what lives in the session only, the shadow
        // occurrences of an explosion say, on both sides alike).
        std::map<std::string, std::string> read_back;
        for (const auto& entry : made) {
            const std::string& name = entry.first;
            const Kind* kind = nullptr;
            for (const Kind& k : table_)
                if (name == k.name) kind = &k;
            const tag t = kind->locate ? kind->locate(m) : m.find(name);
            EXPECT_NE(t, NULL_TAG) << name << " is not found by its name";
            if (t == NULL_TAG) continue;
            Out o;
            kind->answers(o, t);
            read_back[name] = common_answers(t) + "| " + o.str();
        }
        const auto again = census(m.part);
        for (const auto& [kind, n] : counts) {
            const auto at = again.find(kind);
            EXPECT_EQ(at == again.end() ? 0 : at->second, n) << "objects of type " << kind.first << ", subtype " << kind.second;
        }
        for (const auto& [kind, n] : again)
            EXPECT_TRUE(counts.count(kind)) << n << " new objects of type " << kind.first << ", subtype " << kind.second;
        for (const auto& [name, answers] : read_back) EXPECT_EQ(answers, made.at(name)) << name;
        // The part read back updates as the part made did.
        EXPECT_EQ(KX_MODL_update(), 0) << "the update of the part read back";
    }
    const Kind* row(const std::string& name) const {
        for (const Kind& k : table_)
            if (name == k.name) return &k;
        ADD_FAILURE() << "no kind " << name;
        return nullptr;
    }

    const std::vector<Kind> table_ = kinds();
};

// One part holding every kind: read back, then each associative kind
// follows an edit of its parent.
TEST_F(RoundTrip, EveryKindReadBackAnswersAsMadeAndFollowsItsParents) {
    std::vector<const Kind*> rows;
    for (const Kind& k : table_) rows.push_back(&k);
    Model m;
    const auto made = make(m, "every_kind.prt", rows);
    save_and_compare(m, "every_kind.prt", made);
    if (HasFatalFailure()) return;
    for (const Kind& kind : table_) {
        if (!kind.follow) continue;
        SCOPED_TRACE(kind.name);
        const tag t = m.find(kind.name);
        if (t != NULL_TAG) kind.follow(m, t);
    }
    m.release();
}

// Each kind alone in its part (with the kinds it is made on), so that a
// kind that spoils the file or loses its data is named by its own failure.
// The kinds are taken in slices (every kSlices-th kind), which the test
// shards spread over the cores.
constexpr int kSlices = 8;
class RoundTripAlone : public RoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTripAlone, EachKindAloneIsReadBackAsMade) {
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < table_.size(); i += kSlices) {
        const Kind& kind = table_[i];
        SCOPED_TRACE(kind.name);
        restart();
        std::vector<const Kind*> rows;
        for (const std::string& n : kind.needs) rows.push_back(row(n));
        rows.push_back(&kind);
        Model m;
        const std::string file = std::string(kind.name) + ".prt";
        const auto made = make(m, file, rows);
        save_and_compare(m, file, made);
        m.release();
    }
}
INSTANTIATE_TEST_SUITE_P(Slices, RoundTripAlone, ::testing::Range(0, kSlices));


// ---- general pockets: a 40 x 20 outline on the top of a 100 x 50 x 20 block
// at x 4000, run 10 deep from the top (the target is the placement) with
// sides at 10 degrees: 8000 - 6000 tan 10 + (4000/3) tan^2 10 go; run 5
// deeper after reading, the sides' 6 tan 10 wider pieces go too.
void add_general_pockets(std::vector<Kind>& k) {
    k.push_back({"GENERAL_POCKET",
                 [](Model&) {
                     double corner[3] = {4000, 0, 0};
                     const char* edges[3] = {"100", "50", "20"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
                     tag top = Model::face(Model::body_of(block), 0, 0, 1);
                     std::vector<tag> c = Model::rectangle("GPKT", 4030, 15, 4070, 35, 20);
                     KX_MODL_general_faces placement{1, &top, 0};
                     KX_MODL_general_target target{};
                     target.faces = &placement;
                     std::strcpy(target.expression, "0");
                     KX_MODL_general_curves curves{4, c.data(), 0, nullptr};
                     KX_MODL_parm side{}, first{}, second{};
                     std::strcpy(side.u.expression, "10");
                     std::strcpy(first.u.expression, "10");
                     std::strcpy(second.u.expression, "0");
                     KX_MODL_general_outline outline{};
                     outline.u.one.outline = &curves;
                     outline.u.one.side_parms = &side;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, &t), 0);
                     const double tan10 = std::tan(10 * kPi / 180);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 100000 - (8000 - 6000 * tan10 + 4000.0 / 3 * tan10 * tan10),
                                 1e-6);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_general_faces p{};
                     KX_MODL_general_target g{};
                     KX_MODL_general_outline l{};
                     KX_MODL_parm a{}, b{};
                     o.code("ask", KX_MODL_ask_general_pocket(t, &p, &g, &l, &a, &b))("type", l.outline_type)(
                         "end", l.u.one.outline_end)("side kind", l.u.one.side_kind)("faces", p.count)(
                         "target is placement", static_cast<int>(g.faces == &p));
                     if (l.u.one.outline) o("curves", l.u.one.outline->count);
                     o.code("free", KX_MODL_free_general_pocket(&p, &g, &l, &a, &b));
                     o("volume", std::round(volume_of(Model::body_of(t)) * 100) / 100);
                 },
                 [](Model&, tag t) {
                     // It edits as before: 5 deeper.
                     KX_MODL_general_faces p{};
                     KX_MODL_general_target g{};
                     KX_MODL_general_outline l{};
                     KX_MODL_parm a{}, b{};
                     ASSERT_EQ(KX_MODL_ask_general_pocket(t, &p, &g, &l, &a, &b), 0);
                     std::strcpy(a.u.expression, "15");
                     const double tan10 = std::tan(10 * kPi / 180);
                     // Depth 15: 800 h - 120 h^2 t + (4/3) h^3 t^2, less depth 10's.
                     const auto cut = [&](double h) { return 800 * h - 60 * h * h * tan10 + 4.0 / 3 * h * h * h * tan10 * tan10; };
                     EXPECT_NEAR(volume_change(t, [&] {
                                     ASSERT_EQ(KX_MODL_edit_general_pocket(t, &p, &g, &l, &a, &b), 0);
                                 }),
                                 -(cut(15) - cut(10)), 1e-6);
                     EXPECT_EQ(KX_MODL_free_general_pocket(&p, &g, &l, &a, &b), 0);
                 }});
    // The same pocket at x 4200 with sides drafted by a law curve rising 0
    // to 8 degrees around the outline (over a datum axis along x): the law
    // curve comes back with the side law, and the pocket edited unchanged
    // after reading cuts what it cut before saving.
    auto before = std::make_shared<double>(0);
    k.push_back({"GENERAL_POCKET_SIDE_LAW_CURVE",
                 [before](Model&) {
                     double corner[3] = {4200, 0, 0};
                     const char* edges[3] = {"100", "50", "20"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
                     tag top = Model::face(Model::body_of(block), 0, 0, 1);
                     std::vector<tag> c = Model::rectangle("GPKT_LAW", 4230, 15, 4270, 35, 20);
                     tag law_line = Model::line("GPKT_LAW_CURVE", 4200, -100, 0, 4300, -92, 0);
                     const double at[3] = {4200, -120, 0}, along[3] = {1, 0, 0};
                     KX_MODL_law law{};
                     law.method = 6;
                     int per = 1, dir = 1;
                     law.u.curve.law_curve = string_list{1, &per, &dir, &law_line};
                     unsigned int axis = 0;
                     EXPECT_EQ(DATUM_create_fixed_axis(KX_ASSEM_ask_work_part(), at, along, &axis), 0);
                     law.u.curve.base_direction = axis;
                     law.u.curve.base_sense = 1;
                     KX_MODL_general_faces placement{1, &top, 0};
                     KX_MODL_general_target target{};
                     target.faces = &placement;
                     std::strcpy(target.expression, "0");
                     KX_MODL_general_curves curves{4, c.data(), 0, nullptr};
                     KX_MODL_parm side{}, first{}, second{};
                     side.method = 2;
                     side.u.law = &law;
                     std::strcpy(first.u.expression, "10");
                     std::strcpy(second.u.expression, "0");
                     KX_MODL_general_outline outline{};
                     outline.u.one.outline = &curves;
                     outline.u.one.side_parms = &side;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, &t), 0);
                     *before = volume_of(Model::body_of(t));
                     // Less than a plain 40 x 20 x 10 cut, more than one drafted 8 degrees all round.
                     const double tan8 = std::tan(8 * kPi / 180);
                     EXPECT_LT(*before, 100000 - (8000 - 6000 * tan8 + 4000.0 / 3 * tan8 * tan8));
                     EXPECT_GT(*before, 100000 - 8000);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_general_faces p{};
                     KX_MODL_general_target g{};
                     KX_MODL_general_outline l{};
                     KX_MODL_parm a{}, b{};
                     o.code("ask", KX_MODL_ask_general_pocket(t, &p, &g, &l, &a, &b))("side kind", l.u.one.side_kind);
                     if (l.u.one.side_parms) o("side method", l.u.one.side_parms->method);
                     o.code("free", KX_MODL_free_general_pocket(&p, &g, &l, &a, &b));
                     o("volume", std::round(volume_of(Model::body_of(t)) * 100) / 100);
                 },
                 [before](Model&, tag t) {
                     KX_MODL_general_faces p{};
                     KX_MODL_general_target g{};
                     KX_MODL_general_outline l{};
                     KX_MODL_parm a{}, b{};
                     ASSERT_EQ(KX_MODL_ask_general_pocket(t, &p, &g, &l, &a, &b), 0);
                     EXPECT_EQ(KX_MODL_edit_general_pocket(t, &p, &g, &l, &a, &b), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), *before, 1e-6 * *before);
                     EXPECT_EQ(KX_MODL_free_general_pocket(&p, &g, &l, &a, &b), 0);
                 }});
}


// The faces of a body: their count, the areas of those in the plane z = at
// (from their boxes, smallest first) and the grid counts of each of them.
void top_faces_answer(Out& o, tag body, double at) {
    tag_list* faces = nullptr;
    o.code("faces", KX_MODL_ask_body_faces(body, &faces));
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    o("count", n);
    std::vector<std::array<double, 3>> tops;
    for (int i = 0; i < n; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense);
        if (std::abs(box[2] - at) > 1e-6 || std::abs(box[5] - at) > 1e-6) continue;
        int u = 0, v = 0;
        KX_MODL_ask_face_grid_count(f, &u, &v);
        tops.push_back({std::round((box[3] - box[0]) * (box[4] - box[1]) * 1000) / 1000, double(u), double(v)});
    }
    KX_MODL_delete_list(&faces);
    std::sort(tops.begin(), tops.end());
    for (const auto& t : tops) o("top", t.data(), 3);
    o("volume", std::round(volume_of(body) * 1000) / 1000);
}

// A 100 x 50 x 20 block at y = y0 with its top divided at x = 30.
tag divided_block(double y0, tag* division, tag* cut) {
    double corner[3] = {0, y0, 0};
    const char* sizes[3] = {"100", "50", "20"};
    tag block = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
    const tag body = Model::body_of(block);
    line_data l{{30, y0, 20}, {30, y0 + 50, 20}};
    EXPECT_EQ(KX_CURVE_create_line(&l, cut), 0);
    tag top = NULL_TAG;
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    for (int i = 0; i < n; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense);
        if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6) top = f;
    }
    KX_MODL_delete_list(&faces);
    tag curves[2] = {*cut, NULL_TAG};
    EXPECT_EQ(KX_MODL_create_subdiv_face(curves, 0, top, 0, 0, division), 0);
    return body;
}

const char* sizes_100_50_20[3] = {"100", "50", "20"};

void add_face_edits(std::vector<Kind>& k) {
    // A 100 x 50 x 20 block with a through hole of radius 10, the hole taken
    // off by a simplify: read back, its lists answer as before and the
    // update makes the solid block again.
    k.push_back({"SIMPLIFY",
                 [](Model&) {
                     double corner[3] = {0, -7000, 0}, at[3] = {50, -6980, -10}, up[3] = {0, 0, 1};
                     tag block = NULL_TAG, hole = NULL_TAG, t = NULL_TAG, *faces = nullptr;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes_100_50_20, &block), 0);
                     const tag body = Model::body_of(block);
                     EXPECT_EQ(KX_MODL_create_cylinder(2, body, at, "40", "20", up, &hole), 0);
                     tag cylinder = face_of_type(body, KX_MODL_FACE_CYLINDER);
                     tag front = Model::face(body, 0, -1, 0);
                     simplify_data d{1, &cylinder, 0, nullptr, 1, &front, 0, nullptr, 0, nullptr, 0, nullptr,
                                             NULL_TAG};
                     int n = 0, first = 0, second = 0;
                     EXPECT_EQ(KX_MODL_create_simplify(&d, &t, &n, &faces, &first, &second), 0);
                     KX_free(faces);
                     return t;
                 },
                 [](Out& o, tag t) {
                     simplify_data d{};
                     o.code("ask", KX_MODL_ask_simplify_parms(t, &d))("first", d.n_first_faces)("second", d.n_second_faces)
                         ("third", d.n_third_faces)("edges", d.n_first_edges + d.n_second_edges)
                         ("imprints", d.n_imprint_features)("kept face", d.n_third_faces == 1 && d.third_faces[0] != NULL_TAG ? 1 : 0)
                         ("volume", std::round(volume_of(Model::body_of(t)) * 1000) / 1000);
                     // The face taken off lives on as a held copy of the hole's face.
                     int type = 0, sense = 0;
                     double point[3] = {}, dir[3] = {}, box[6] = {}, radius = 0, rad_data = 0;
                     o.code("removed face", d.n_first_faces == 1 ? KX_MODL_ask_face_data(d.first_faces[0], &type, point,
                                                                                         dir, box, &radius, &rad_data, &sense)
                                                                 : -1)("removed type", type)("removed radius", radius)(
                         "removed height", std::round((box[5] - box[2]) * 1000) / 1000);
                     for (tag* a : {d.first_faces, d.second_faces, d.third_faces, d.first_edges, d.second_edges,
                                    d.imprint_features})
                         KX_free(a);
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 100000, 1e-6);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 100000, 1e-6);
                 }});
    // The top of a block split along the datum plane x = 25 (an imprint
    // loop), and top and bottom of another (imprint faces): read back, each
    // answers its face, datum and split edges, and the update splits again.
    const auto imprint_answers = [](Out& o, tag t) {
        int n = 0;
        tag* edges = nullptr;
        o.code("edges", KX_MODL_ask_impr_edges(t, &n, &edges))("count", n);
        KX_free(edges);
        imprint_loop_data l{};
        imprint_faces_data f{};
        if (KX_MODL_ask_impr_loop_parms(t, &l) == 0) {
            o("face", l.face != NULL_TAG ? 1 : 0)("datum", l.datum != NULL_TAG ? 1 : 0);
        } else {
            o.code("faces", KX_MODL_ask_impr_faces_parms(t, &f))("n", f.n_faces)("datum", f.datum != NULL_TAG ? 1 : 0);
            KX_free(f.faces);
        }
        o("volume", std::round(volume_of(Model::body_of(t)) * 1000) / 1000);
    };
    const auto imprinted = [](double y, bool both) {
        double corner[3] = {0, y, 0}, point[3] = {25, 0, 0}, normal[3] = {1, 0, 0};
        tag block = NULL_TAG, datum_feature = NULL_TAG, t = NULL_TAG, *objects = nullptr;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes_100_50_20, &block), 0);
        const tag body = Model::body_of(block);
        EXPECT_EQ(KX_MODL_create_fixed_dplane(point, normal, &datum_feature), 0);
        int n = 0;
        KX_MODL_ask_feat_object(datum_feature, &n, &objects);
        const tag datum = n > 0 ? objects[0] : NULL_TAG;
        KX_free(objects);
        tag faces[2] = {Model::face(body, 0, 0, 1), Model::face(body, 0, 0, -1)};
        if (both) {
            imprint_faces_data d{2, faces, datum};
            EXPECT_EQ(KX_MODL_create_impr_faces(&d, &t), 0);
        } else {
            imprint_loop_data d{faces[0], datum};
            EXPECT_EQ(KX_MODL_create_impr_loop(&d, &t), 0);
        }
        return t;
    };
    const auto split_again = [](Model&, tag t) {
        int before = 0, after = 0;
        tag* edges = nullptr;
        ASSERT_EQ(KX_MODL_ask_impr_edges(t, &before, &edges), 0);
        KX_free(edges);
        EXPECT_EQ(KX_MODL_update(), 0);
        ASSERT_EQ(KX_MODL_ask_impr_edges(t, &after, &edges), 0);
        KX_free(edges);
        EXPECT_EQ(after, before);
        EXPECT_NEAR(volume_of(Model::body_of(t)), 100000, 1e-6);
    };
    k.push_back({"IMPRINT_LOOP", [imprinted](Model&) { return imprinted(-7200, false); }, imprint_answers, split_again});
    k.push_back({"IMPRINT_FACES", [imprinted](Model&) { return imprinted(-7400, true); }, imprint_answers, split_again});
    // A division of a block's top moved from x = 30 to x = 65 by a
    // replacing curve: read back, it divides by the curve that replaced.
    k.push_back({"DIVISION_REPLACED",
                 [](Model&) {
                     tag division = NULL_TAG, cut = NULL_TAG;
                     divided_block(-6000, &division, &cut);
                     line_data l{{65, -6000, 20}, {65, -5950, 20}};
                     tag moved = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_line(&l, &moved), 0);
                     EXPECT_EQ(KX_MODL_edit_subdiv_face(1, division, cut, moved), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return division;
                 },
                 [](Out& o, tag t) { top_faces_answer(o, Model::body_of(t), 20); }});
    // The two pieces of a divided top joined again, with grid counts of
    // their own: six faces, the block's volume, the counts kept.
    k.push_back({"JOINED_TOP",
                 [](Model&) {
                     tag division = NULL_TAG, cut = NULL_TAG;
                     const tag body = divided_block(-7000, &division, &cut);
                     tag_list* faces = nullptr;
                     KX_MODL_ask_body_faces(body, &faces);
                     int n = 0;
                     KX_MODL_ask_list_count(faces, &n);
                     tag pair[2] = {NULL_TAG, NULL_TAG};
                     int found = 0;
                     for (int i = 0; i < n && found < 2; ++i) {
                         tag f = NULL_TAG;
                         KX_MODL_ask_list_item(faces, i, &f);
                         int type = 0, sense = 0;
                         double p[3], d[3], box[6], r = 0, r2 = 0;
                         KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense);
                         if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6) pair[found++] = f;
                     }
                     KX_MODL_delete_list(&faces);
                     tag joined = NULL_TAG;
                     EXPECT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined), 0);
                     EXPECT_EQ(KX_MODL_edit_face_grid_count(joined, 3, 7), 0);
                     return body;
                 },
                 [](Out& o, tag t) { top_faces_answer(o, t, 20); }});
}

// ---- copies pasted onto a second block (x 200 beyond the first), at y
// -9000 and below: each copy is read back with what its kind keeps beside
// its record, updates, and follows an edit of its own sizes.

// A block 100 x 50 x h at (x, y), its body.
tag paste_block(double x, double y, const char* h = "20") {
    double corner[3] = {x, y, 0};
    const char* sizes[3] = {"100", "50", h};
    tag block = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
    return Model::body_of(block);
}

// Pastes the feature alone, each outside reference given the new one
// `give` answers for it; the copy.
tag paste_alone(tag feature, const std::function<tag(tag)>& give) {
    tag group[] = {feature};
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = 0;
    EXPECT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0);
    std::vector<tag> olds(refs, refs + n), news;
    for (tag r : olds) news.push_back(give(r));
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
    KX_free(refs);
    EXPECT_EQ(KX_MODL_paste_features(group, 1, olds.data(), news.data(), n, 0, 0), 0);
    int count = 0;
    unsigned int *old_features = nullptr, *new_features = nullptr;
    FREC_ask_last_copy(&count, &old_features, &new_features);
    const tag copy = count == 1 ? new_features[0] : NULL_TAG;
    SM_free(old_features);
    SM_free(new_features);
    return copy;
}

// A datum plane of normal +Z through the point, named.
tag paste_plane(Model& m, const std::string& name, double x, double y, double z) {
    double d[3] = {0, 0, 1};
    tag dir = NULL_TAG, t = NULL_TAG;
    EXPECT_EQ(KX_SO_create_dirr_doubles(m.part, 0, d, &dir), 0);
    EXPECT_EQ(KX_MODL_create_point_dirr_dplane(Model::point(name + "_AT", x, y, z), dir, &t), 0);
    return Model::named(t, name);
}

// The top face of a plate 2 thick and its top edge along X at y.
std::pair<tag, tag> plate_top_edge(tag body, double y) {
    const tag top = Model::face(body, 0, 0, 1);
    double box[6];
    ZQ_TOPOL_find_box(host::kernel::entity_of(body), box);
    const double a[3] = {box[0], y, 2}, b[3] = {box[3], y, 2};
    return {top, Model::edge(body, a, b)};
}

// The texts of a flange 20 long bending 90 degrees about a radius of 3.
struct PasteFlangeTexts {
    std::string t[15] = {"20", "90", "3", "0", "0", "0", "0", "1", "2", "3", "4", "5", "6", "7", "8"};
    flange_parms p{};
    PasteFlangeTexts() {
        p.value_1 = t[0].data();
        p.value_2 = t[1].data();
        p.value_3 = t[2].data();
        p.side_1_kind = p.side_2_kind = 1;
        p.side_1_pair[0] = t[3].data();
        p.side_1_pair[1] = t[4].data();
        p.side_2_pair[0] = t[5].data();
        p.side_2_pair[1] = t[6].data();
        for (int i = 0; i < 3; ++i) {
            p.side_1_triple[i] = t[7 + i].data();
            p.side_2_triple[i] = t[10 + i].data();
        }
        p.side_1_single = t[13].data();
        p.side_2_single = t[14].data();
    }
};

void free_flange_texts(flange_parms* p) {
    for (char* c : {p->extent_1, p->extent_2, p->value_1, p->value_2, p->value_3, p->side_1_pair[0], p->side_1_pair[1],
                    p->side_2_pair[0], p->side_2_pair[1], p->side_1_triple[0], p->side_1_triple[1],
                    p->side_1_triple[2], p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2],
                    p->side_1_single, p->side_2_single, p->attribute_text})
        if (c) KX_free(c);
}

// The flange's bend (a quarter ring of radii 3 and 5) and web 20 x 2 on
// a 100 long edge.
const double kPastedFlange = kPi / 4 * (25 - 9) * 100 + 20 * 2 * 100;

// The four sides of a 100 x 50 x 20 block tapered 5 (or 3) degrees inward
// from its bottom.
double tapered_block(double degrees) {
    const double k = std::tan(degrees * kPi / 180);
    return 100000 - 60000 * k + 32000.0 / 3 * k * k;
}

void add_pasted_copies(std::vector<Kind>& k) {
    // An edge blend of radius 3.5 along the front bottom edge, pasted onto
    // the second block's edge given for the edge it took away.
    k.push_back({"PASTED_BLEND",
                 [](Model&) {
                     const tag first = paste_block(0, -9000), second = paste_block(200, -9000);
                     const double a[3] = {0, -9000, 0}, b[3] = {100, -9000, 0};
                     const double c[3] = {200, -9000, 0}, d[3] = {300, -9000, 0};
                     tag_list* edges = Model::list_of({Model::edge(first, a, b)});
                     tag blend = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_blend("3.5", edges, 0, 0, 0, 0.01, &blend), 0);
                     KX_MODL_delete_list(&edges);
                     const tag given = Model::edge(second, c, d);
                     return paste_alone(blend, [&](tag) { return given; });
                 },
                 [](Out& o, tag t) {
                     char* radius = nullptr;
                     o.code("ask", KX_MODL_ask_blend_parms(t, 0, &radius));
                     const std::string r = take(radius);
                     o.text("radius", r.substr(r.find('=') + 1))("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 100000 - (1 - kPi / 4) * 3.5 * 3.5 * 100, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "3.5", "5.25"); }),
                                 -(1 - kPi / 4) * (5.25 * 5.25 - 3.5 * 3.5) * 100, 0.05);
                 }});
    // A flange along the top back edge of a 100 x 50 x 2 plate, pasted
    // onto the second plate's edge; made 30 long it adds 10 x 2 x 100.
    k.push_back({"PASTED_FLANGE",
                 [](Model&) {
                     const tag first = paste_block(0, -9300, "2"), second = paste_block(200, -9300, "2");
                     const auto [top, edge] = plate_top_edge(first, -9250);
                     const auto [top2, edge2] = plate_top_edge(second, -9250);
                     const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
                     tag flange = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_flange(up, x, y, top, edge, nullptr, nullptr, "20", "90", "3", "0", "0", 1,
                                                     2, 3, &flange),
                               0);
                     const tag old_top = top, new_top = top2, new_edge = edge2;
                     return paste_alone(flange, [&](tag r) { return r == old_top ? new_top : new_edge; });
                 },
                 [](Out& o, tag t) {
                     flange_parms* p = nullptr;
                     o.code("ask", KX_MODL_ask_flange_parms(t, &p));
                     if (p) {
                         o.text("texts", std::string(p->value_1) + " " + p->value_2 + " " + p->value_3)(
                             "options", p->option_1 * 100 + p->option_2 * 10 + p->option_3);
                         free_flange_texts(p);
                         KX_free(p);
                     }
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 + kPastedFlange, 1e-6);
                     flange_parms* p = nullptr;
                     ASSERT_EQ(KX_MODL_ask_flange_parms(t, &p), 0);
                     std::string thirty = "30";
                     char* was = std::exchange(p->value_1, thirty.data());
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_edit_smd_flange(t, p), 0); }), 2000, 1e-6);
                     p->value_1 = was;
                     free_flange_texts(p);
                     KX_free(p);
                 }});
    // An inset flange set 5 back from the edge (5 x 2 x 100 of the plate
    // gone), pasted; set 8 back the copy loses 3 x 2 x 100 more.
    k.push_back({"PASTED_INSET_FLANGE",
                 [](Model&) {
                     const tag first = paste_block(0, -9600, "2"), second = paste_block(200, -9600, "2");
                     const auto [top, edge] = plate_top_edge(first, -9550);
                     const auto [top2, edge2] = plate_top_edge(second, -9550);
                     PasteFlangeTexts texts;
                     std::string five = "5";
                     inset_flange_parms ip{};
                     ip.base_parms = &texts.p;
                     ip.inset_text_1 = five.data();
                     ip.inset_setting_1 = 7;
                     const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
                     tag flange = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_inset_flange(top, edge, up, x, y, &ip, &flange), 0);
                     const tag old_top = top, new_top = top2, new_edge = edge2;
                     return paste_alone(flange, [&](tag r) { return r == old_top ? new_top : new_edge; });
                 },
                 [](Out& o, tag t) {
                     inset_flange_parms* p = nullptr;
                     o.code("ask", KX_MODL_ask_inset_flange_parms(t, &p));
                     if (p) {
                         o.text("inset", std::string(p->inset_text_1) + " " + p->inset_text_2 + " " + p->inset_text_3)(
                             "setting", p->inset_setting_1)
                             .text("texts", std::string(p->base_parms->value_1) + " " + p->base_parms->value_3);
                         for (char* c : {p->inset_text_1, p->inset_text_2, p->inset_text_3}) KX_free(c);
                         free_flange_texts(p->base_parms);
                         KX_free(p->base_parms);
                         KX_free(p);
                     }
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 - 1000 + kPastedFlange, 1e-6);
                     inset_flange_parms* p = nullptr;
                     ASSERT_EQ(KX_MODL_ask_inset_flange_parms(t, &p), 0);
                     std::string eight = "8";
                     char* was = std::exchange(p->inset_text_1, eight.data());
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_edit_inset_flange(t, p), 0); }), -600, 1e-6);
                     p->inset_text_1 = was;
                     for (char* c : {p->inset_text_1, p->inset_text_2, p->inset_text_3}) KX_free(c);
                     free_flange_texts(p->base_parms);
                     KX_free(p->base_parms);
                     KX_free(p);
                 }});
    // A plate 1.5 thick bent through 72 degrees about 4 between legs of 30
    // and 20, 25 wide, half formed, pasted as a plate of its own; read
    // back and unformed it is 30 + 20 + (4 + 0.555) x 72 pi / 180 long.
    k.push_back({"PASTED_BENT_PLATE",
                 [](Model& m) {
                     const char* sizes[6] = {"1.5", "4", "72", "30", "20", "25"};
                     unsigned int plate = 0;
                     EXPECT_EQ(SMBEND_create_bent_plate(m.part, sizes, "(Radius+0.37*Thickness)*Angle*pi/180", &plate), 0);
                     double half = 0.5;
                     EXPECT_EQ(KX_MODL_edit_formable_feature_state(plate, 2, &half), 0);
                     return paste_alone(plate, [](tag) { return NULL_TAG; });
                 },
                 [](Out& o, tag t) {
                     char* formula = nullptr;
                     int state = 0;
                     double factor = 0;
                     o.code("formula", KX_MODL_ask_bend_allowance_formula(t, &formula)).text("formula", take(formula));
                     o.code("state", KX_MODL_ask_formable_feature_state(t, &state, &factor))("state", state)("factor",
                                                                                                           factor);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     unsigned char changed = 0;
                     EXPECT_EQ(KX_MODL_unform_features(1, &t, &changed), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 25 * 1.5 * (50 + 4.555 * 72 * kPi / 180), 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "4", "6"); }),
                                 25 * 1.5 * (6 - 4) * 72 * kPi / 180, 1e-6);
                 }});
    // The four sides of a block tapered 5 degrees from its bottom, pasted
    // onto the second block (faces by their normals, the body to the
    // body); at 3 degrees the copy takes the closed form of 3.
    k.push_back({"PASTED_FACE_TAPER",
                 [](Model&) {
                     const tag first = paste_block(0, -9900), second = paste_block(200, -9900);
                     const double sides[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
                     std::map<tag, tag> to{{first, second}};
                     std::vector<tag> faces;
                     for (const auto& n : sides) {
                         faces.push_back(Model::face(first, n[0], n[1], n[2]));
                         to[faces.back()] = Model::face(second, n[0], n[1], n[2]);
                     }
                     tag_list* list = Model::list_of(faces);
                     double at[3] = {7, -9897, 0}, dir[3] = {0, 0, 2};
                     tag taper = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_face_taper(at, dir, "5", list, &taper), 0);
                     KX_MODL_delete_list(&list);
                     return paste_alone(taper, [&](tag r) { return to.count(r) ? to[r] : NULL_TAG; });
                 },
                 [](Out& o, tag t) { o("volume", volume_of(Model::body_of(t))); },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), tapered_block(5), 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "5", "3"); }),
                                 tapered_block(3) - tapered_block(5), 1e-6);
                 }});
    // A block scaled 1.5, the scale pasted onto a second block 100 x 50 x 7.
    k.push_back({"PASTED_SCALE",
                 [](Model&) {
                     const tag first = paste_block(0, -10200), second = paste_block(200, -10200, "7");
                     tag scale = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_uniform_scale(first, NULL_TAG, "1.5", &scale), 0);
                     return paste_alone(scale, [&](tag r) { return r == first ? second : NULL_TAG; });
                 },
                 [](Out& o, tag t) { o("volume", volume_of(Model::body_of(t))); },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 35000 * 3.375, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "1.5", "2"); }), 35000 * (8 - 3.375),
                                 1e-6);
                 }});
    // A hole of diameter 10 from the top running to a datum plane at z 5,
    // pasted onto a second block 14 high with its plane at z 3 given: 11
    // deep; of diameter 12, pi (36 - 25) 11 more goes.
    k.push_back({"PASTED_HOLE_TO_PLANE",
                 [](Model& m) {
                     const tag first = paste_block(0, -10500), second = paste_block(200, -10500, "14");
                     const tag floor = paste_plane(m, "PASTED_HOLE_FLOOR", 0, -10500, 5);
                     const tag floor2 = paste_plane(m, "PASTED_HOLE_FLOOR_2", 250, -10490, 3);
                     double at[3] = {30, -10475, 20}, down[3] = {0, 0, -1};
                     tag hole = NULL_TAG;
                     const tag top = Model::face(first, 0, 0, 1), top2 = Model::face(second, 0, 0, 1);
                     EXPECT_EQ(KX_MODL_create_simple_hole(at, down, "10", "8", "0", top, floor, &hole), 0);
                     return paste_alone(hole, [&](tag r) { return r == top ? top2 : r == floor ? floor2 : NULL_TAG; });
                 },
                 [](Out& o, tag t) {
                     tag f1 = NULL_TAG, f2 = NULL_TAG;
                     o.code("thru", KX_MODL_ask_thru_faces(t, &f1, &f2)).text("thru", label(f1) + " " + label(f2));
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 70000 - kPi * 25 * 11, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "10", "12"); }), -kPi * 11 * 11, 1e-6);
                 }});
    // A pocket 30 x 14 x 6 standing on a datum plane through (10, y + 5,
    // 20), pasted onto the second block's plane through (240, y + 5, 14):
    // it stands at (260, y + 25, 14); 4 deep it cuts 30 x 14 x 2 less.
    k.push_back({"PASTED_POCKET_ON_PLANE",
                 [](Model& m) {
                     const tag first = paste_block(0, -10800), second = paste_block(200, -10800, "14");
                     const tag stand = paste_plane(m, "PASTED_POCKET_STAND", 10, -10795, 20);
                     const tag stand2 = paste_plane(m, "PASTED_POCKET_STAND_2", 240, -10795, 14);
                     double at[3] = {30, -10775, 20}, into[3] = {0, 0, -1}, along_x[3] = {1, 0, 0};
                     const char* sizes[3] = {"30", "14", "6"};
                     tag pocket = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_rect_pocket(at, into, along_x, sizes, "0", "0", "0",
                                                          Model::face(first, 0, 0, 1), &pocket),
                               0);
                     EXPECT_EQ(KX_MODL_reattach_target_face(pocket, stand, 0, 0, 0), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     return paste_alone(pocket,
                                        [&](tag r) { return r == stand ? stand2 : r == first ? second : NULL_TAG; });
                 },
                 [](Out& o, tag t) {
                     tag target = NULL_TAG, tool = NULL_TAG, dir = NULL_TAG;
                     logical flag = 0;
                     o.code("link", KX_MODL_ask_link_faces(t, &target, &tool, &dir, &flag)).text("target", label(target));
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 70000 - 30 * 14 * 6, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "6", "4"); }), 30 * 14 * 2, 1e-6);
                 }});
    // A slot 10 wide, 5 deep, 20 long whose X direction follows the first
    // block's left top edge (along Y), pasted with that edge found between
    // the second block's top and left faces: it runs along Y there; 30
    // long it cuts 10 x 5 x 10 more.
    k.push_back({"PASTED_SLOT_LINKED",
                 [](Model&) {
                     const tag first = paste_block(0, -11100), second = paste_block(200, -11100);
                     double at[3] = {50, -11075, 20}, into[3] = {0, 0, -1}, along_x[3] = {1, 0, 0};
                     const tag top = Model::face(first, 0, 0, 1), left = Model::face(first, -1, 0, 0);
                     tag slot = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_rect_slot(at, into, along_x, "10", "5", "20", top, NULL_TAG, NULL_TAG, &slot),
                               0);
                     const double a[3] = {0, -11100, 20}, b[3] = {0, -11050, 20};
                     EXPECT_EQ(KX_MODL_reattach_dir_ref(slot, Model::edge(first, a, b), 0, 1), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     tag group[] = {slot};
                     tag olds[] = {top, left};
                     tag news[] = {Model::face(second, 0, 0, 1), Model::face(second, -1, 0, 0)};
                     EXPECT_EQ(KX_MODL_paste_features(group, 1, olds, news, 2, 0, 0), 0);
                     int count = 0;
                     unsigned int *old_features = nullptr, *new_features = nullptr;
                     FREC_ask_last_copy(&count, &old_features, &new_features);
                     const tag copy = count == 1 ? new_features[0] : NULL_TAG;
                     SM_free(old_features);
                     SM_free(new_features);
                     return copy;
                 },
                 [](Out& o, tag t) {
                     tag target = NULL_TAG, tool = NULL_TAG, dir = NULL_TAG;
                     logical flag = 0;
                     o.code("link", KX_MODL_ask_link_faces(t, &target, &tool, &dir, &flag))("flag", flag);
                     double a[3] = {}, b[3] = {};
                     int n = 0;
                     if (dir != NULL_TAG) KX_MODL_ask_edge_verts(dir, a, b, &n);
                     o("dir from", a, 3)("dir to", b, 3)("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 100000 - 10 * 5 * 20, 1e-6);
                     EXPECT_NEAR(volume_change(t, [&] { edit_feature_exp(t, "20", "30"); }), -10 * 5 * 10, 1e-6);
                 }});
}

}  // namespace

// ---- sheet-metal cutouts and punches on 100 x 50 x 2 plates at y 3700 and
// y 3800: a 30 x 20 rectangle cut out (1200 go), a 20 x 20 square pressed
// 5 deep (4 T d (a - T) = 720 come); after reading the cutout grows to
// 40 x 20 (400 more go) and the punch goes 8 deep (432 more come).
namespace {

tag plate_top(double y) {
    double corner[3] = {0, y, 0};
    const char* sizes[3] = {"100", "50", "2"};
    tag block = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &block), 0);
    return Model::face(Model::body_of(block), 0, 0, 1);
}

void add_sheet_metal_cuts(std::vector<Kind>& k) {
    k.push_back({"SM_CUTOUT",
                 [](Model&) {
                     tag top = plate_top(3700);
                     std::vector<tag> c = Model::rectangle("SMCUT", 10, 3710, 40, 3730, 2);
                     smcutout_data d{};
                     d.placement_face = top;
                     d.num_curves = 4;
                     d.curves = c.data();
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smcutout(&d, &t), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 - 1200, 1e-6);
                     return t;
                 },
                 [](Out& o, tag t) {
                     smcutout_data d{};
                     o.code("ask", KX_MODL_ask_smcutout(t, &d)).text("curves", labels(d.curves, d.num_curves))(
                         "direction", d.direction_type)("through", d.through_type)("flag", d.option_flag);
                     KX_free(d.curves);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model& m, tag t) {
                     // Ten further along x: 10 x 20 more of the plate go, 2 thick.
                     line_data l{{10, 3710, 2}, {50, 3710, 2}};
                     line_data r{{50, 3710, 2}, {50, 3730, 2}};
                     line_data b{{50, 3730, 2}, {10, 3730, 2}};
                     EXPECT_NEAR(volume_change(t, [&] {
                                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SMCUT_1"), &l), 0);
                                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SMCUT_2"), &r), 0);
                                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("SMCUT_3"), &b), 0);
                                 }),
                                 -400, 1e-6);
                 }});
    k.push_back({"SM_PUNCH",
                 [](Model&) {
                     tag top = plate_top(3800);
                     std::vector<tag> c = Model::rectangle("SMPUNCH", 20, 3815, 40, 3835, 2);
                     smpunch_data d{};
                     d.placement_face = top;
                     d.num_curves = 4;
                     d.curves = c.data();
                     d.use_centroid = 1;
                     std::strcpy(d.expression_1, "5");
                     for (char* e : {d.expression_2, d.expression_3, d.expression_4, d.expression_5}) std::strcpy(e, "0");
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_smpunch(&d, &t), 0);
                     EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 + 720, 1e-6);
                     return t;
                 },
                 [](Out& o, tag t) {
                     smpunch_data d{};
                     o.code("ask", KX_MODL_ask_smpunch(&d, t)).text("curves", labels(d.curves, d.num_curves))
                         .text("depth", d.expression_1)("centroid", d.use_centroid);
                     KX_free(d.curves);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     smpunch_data d{};
                     ASSERT_EQ(KX_MODL_ask_smpunch(&d, t), 0);
                     std::strcpy(d.expression_1, "8");
                     EXPECT_NEAR(volume_change(t, [&] { ASSERT_EQ(KX_MODL_edit_smpunch(&d, t), 0); }), 4 * 2 * 3 * 18,
                                 1e-6);
                     KX_free(d.curves);
                 }});
    // The sheet-metal preferences are data of the part itself: the row
    // carries them on a point of its own and reads them from the part.
    k.push_back({"SMD_PREFERENCES",
                 [](Model&) {
                     EXPECT_EQ(KX_SMD_initialize(), 0);
                     std::string baf = "(Radius+Thickness*0.37)*rad(Angle)", matl = "Aluminium", thick = "1.5";
                     smd_general_prefs g{0, 1, 1, baf.data(), matl.data(), thick.data(), 7, 2, 1, 3, 1, 2.5f, 4,
                                         1, 75.0f, 5, 6, 1};
                     EXPECT_EQ(KX_SMD_set_general_prefs(&g), 0);
                     std::string name = "BLANK";
                     smd_fp_prefs f{0.25, 0.002, 12.5, 41, 3, 1, 2, 0, 1, 1, 0, 1, 0, 1, name.data()};
                     EXPECT_EQ(KX_SMD_set_fp_prefs(&f), 0);
                     double p[3] = {-7, -8, -9};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
                     return t;
                 },
                 [](Out& o, tag) {
                     o.code("init", KX_SMD_initialize());
                     smd_general_prefs* g = nullptr;
                     o.code("general", KX_SMD_ask_general_prefs(&g));
                     if (g) {
                         const double v[] = {double(g->display_seq_labels), double(g->use_stds), double(g->chk_stds),
                                             double(g->line_color), double(g->enforce_cre_state),
                                             double(g->use_global_thickness), double(g->thickness_type),
                                             double(g->use_global_radius), g->global_radius, double(g->radius_type),
                                             double(g->use_global_angle), g->global_angle, double(g->angle_type),
                                             double(g->baf_option), double(g->use_global_baf)};
                         o.text("baf", g->baf).text("material", g->matl_type).text("thickness", g->thickness)(
                             "values", v, 15);
                         for (char* t : {g->baf, g->matl_type, g->thickness}) KX_free(t);
                         KX_free(g);
                     }
                     smd_fp_prefs* f = nullptr;
                     o.code("fp", KX_SMD_ask_fp_prefs(&f));
                     if (f) {
                         const double v[] = {f->angle_tol, f->chord_tol, f->grid_size, double(f->layer),
                                             double(f->constraint), double(f->location), double(f->curve_set),
                                             double(f->tangent_lines), double(f->center_lines),
                                             double(f->formblk_lines), double(f->contour_lines), double(f->mult_fp),
                                             double(f->auto_update), double(f->use_baf)};
                         o.text("name", f->name)("values", v, 14);
                         KX_free(f->name);
                         KX_free(f);
                     }
                 }});
}

// A reference set of the part and a component placing a child part (saved
// beside the parent) through the child's own reference set.
void add_assembly(std::vector<Kind>& k) {
    k.push_back({"RT_REF_SET",
                 [](Model& m) {
                     const double origin[3] = {2.5, -7, 11.25};
                     const double rows[9] = {0.6, 0, 0.8, 0, 1, 0, -0.8, 0, 0.6};
                     return host::assembly::make_ref_set(m.part, "RT_REF_SET", origin, rows);
                 },
                 [](Out& o, tag t) {
                     double rows[9] = {}, origin[3] = {};
                     ES_ask_ref_set_matrix(t, rows);
                     ES_ask_ref_set_origin(t, origin);
                     o("rows", rows, 9)("origin", origin, 3);
                 }});
    k.push_back({"RT_COMPONENT",
                 [](Model& m) {
                     // The child: a block off its origin, shown through a
                     // set turned about Z and moved.
                     const std::string child = (std::filesystem::path(host::objects::part_info(m.part)->file)
                                                    .parent_path() /
                                                "rt_child.prt")
                                                   .string();
                     tag part = NULL_TAG;
                     EXPECT_EQ(KX_PART_new(child.c_str(), KX_PART_METRIC, &part), 0);
                     double corner[3] = {5, 7, 11};
                     const char* edges[3] = {"30", "20", "10"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
                     const double set_origin[3] = {4, -3, 2.5};
                     const double set_rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
                     host::assembly::make_ref_set(part, "SIDE", set_origin, set_rows);
                     EXPECT_EQ(KX_PART_save(), 0);
                     EXPECT_EQ(KX_PART_set_display_part(m.part), 0);
                     EXPECT_EQ(KX_ASSEM_set_work_part(m.part), 0);
                     const double at[3] = {12.5, -40, 7.25}, axes[6] = {3, 4, 0, 0, 0, 2};
                     tag t = NULL_TAG;
                     load_status st{};
                     EXPECT_EQ(KX_ASSEM_add_part_to_assembly(m.part, child.c_str(), "side", "RT_COMPONENT", at, axes,
                                                             -1, &t, &st),
                               0);
                     EXPECT_EQ(st.n_parts, 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     char file[260] = {}, set[31] = {}, name[31] = {};
                     double origin[3] = {}, csys[9] = {}, transform[16] = {};
                     o.code("ask", KX_ASSEM_ask_component_data(t, file, set, name, origin, csys, transform));
                     o.text("child", std::filesystem::path(file).filename().string())
                         .text("set", set)
                         .text("instance", name)("origin", origin, 3)("csys", csys, 9)("transform", transform, 16);
                 }});
    // A reference set made through the interface, holding a point and a
    // line of the part, and the part's default reference-set names.
    k.push_back({"RT_REF_MEMBERS",
                 [](Model& m) {
                     double p[3] = {1.5, -2, 8};
                     tag point = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_point(p, &point), 0);
                     line_data l{{0, 0, 0}, {3, 4, 12}};
                     tag line = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_line(&l, &line), 0);
                     const double origin[3] = {-6, 0.5, 3}, rows[9] = {0, 0.6, 0.8, 0, -0.8, 0.6, 1, 0, 0};
                     const tag members[2] = {line, point};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_ASSEM_create_ref_set("RT_REF_MEMBERS", origin, rows, members, 2, &t), 0);
                     const char* names[2] = {"RT_REF_MEMBERS", "Entire Part"};
                     EXPECT_EQ(KX_ASSEM_set_default_ref_sets(2, names), 0);
                     (void)m;
                     return t;
                 },
                 [](Out& o, tag t) {
                     char name[31] = {};
                     double origin[3] = {}, rows[9] = {};
                     int n = 0;
                     tag* members = nullptr;
                     o.code("ask", KX_ASSEM_ask_ref_set_data(t, name, origin, rows, &n, &members))("origin", origin, 3)(
                         "rows", rows, 9)("members", n);
                     for (int i = 0; i < n; ++i) {
                         int type = 0, subtype = 0;
                         KX_OBJ_ask_type_and_subtype(members[i], &type, &subtype);
                         o("member type", type)("sets of member", KX_ASSEM_count_ref_sets_in(members[i]));
                     }
                     KX_free(members);
                     int count = 0;
                     char** names = nullptr;
                     o.code("defaults", KX_ASSEM_ask_default_ref_sets(&count, &names))("defaults", count);
                     for (int i = 0; i < count; ++i) o.text("default", names[i]);
                     KX_free_string_array(count, names);
                 }});
    // A component set holding the component, whose instance is suppressed
    // by an expression of its own and has an intent.
    k.push_back({"RT_CSET",
                 [](Model& m) {
                     const tag inst = m.find("RT_COMPONENT");
                     const std::string file =
                         (std::filesystem::path(host::objects::part_info(m.part)->file).parent_path() / "rt_child.prt")
                             .string();
                     // A second component of the same child is the one
                     // suppressed: RT_COMPONENT stays in the assembly for
                     // the kinds made on its occurrence.
                     const double at[3] = {-20, 15, 3}, axes[6] = {1, 0, 0, 0, 1, 0};
                     tag second = NULL_TAG;
                     load_status st{};
                     EXPECT_EQ(KX_ASSEM_add_part_to_assembly(m.part, file.c_str(), "", "RT_SUPPRESSED", at, axes, -1,
                                                             &second, &st),
                               0);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_ASSEM_create_cset(m.part, "RT_CSET", &t), 0);
                     EXPECT_EQ(KX_ASSEM_add_to_cset(t, inst, 0), 0);
                     EXPECT_EQ(KX_ASSEM_add_to_cset(t, second, 0), 0);
                     KX_ASSEM_instance_intent_t intent{2, const_cast<char*>(file.c_str())};
                     EXPECT_EQ(KX_ASSEM_set_instance_intent(inst, &intent), 0);
                     int code = -1;
                     EXPECT_EQ(KX_ASSEM_suppress_instances(1, &second, &code), 0);
                     EXPECT_EQ(KX_ASSEM_set_suppression_exp(second, 1, NULL_TAG), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     std::vector<tag> seen;
                     o.code("walk", KX_ASSEM_apply_to_cset_members(
                                        t,
                                        [](tag member, void* data) {
                                            static_cast<std::vector<tag>*>(data)->push_back(member);
                                            return 0;
                                        },
                                        &seen))("members", static_cast<int>(seen.size()));
                     for (tag inst : seen) {
                         KX_ASSEM_instance_intent_t intent{};
                         o.code("intent", KX_ASSEM_ask_instance_intent(inst, &intent))("mode", intent.mode);
                         if (intent.file) o.text("file", std::filesystem::path(intent.file).filename().string());
                         KX_ASSEM_free_instance_intent(&intent);
                         logical suppressed = 0;
                         tag exp = NULL_TAG;
                         double value = -1;
                         o.code("state", KX_ASSEM_ask_suppress_state(inst, &suppressed))("suppressed", suppressed);
                         o.code("exp", KX_ASSEM_ask_suppression_exp(inst, &exp));
                         if (exp != NULL_TAG) o.code("value", KX_MODL_ask_exp_tag_value(exp, &value))("value", value);
                     }
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 // Component sets are not cycled by name: the part's
                 // component set of the name.
                 [](Model& m) -> tag {
                     return host::objects::next_named(m.part, "RT_CSET", 0, [](const host::objects::Object& o) {
                         return host::objects::is_subclass(o.cls, OM_ask_class_of_name("CSET_component_set_c"));
                     });
                 }});
}

// A mating condition of RT_COMPONENT, stored suppressed: the child's bottom
// face (z = 11, facing -z) mated to a datum plane of the part, with texts
// and words of its own.
void add_mating_condition(std::vector<Kind>& k) {
    k.push_back({"RT_MATING_CONDITION",
                 [](Model& m) {
                     const tag inst = m.find("RT_COMPONENT");
                     const tag occ = host::assembly::child_by_instance(host::assembly::root_occurrence(), inst);
                     const tag child = OCC_ask_child_of_instance(inst);
                     tag bottom = NULL_TAG;
                     for (tag f : host::objects::objects_of_part(child)) {
                         const host::objects::Object& o = host::objects::require(f);
                         if (o.type != 70 || o.subtype != 2) continue;
                         int type = 0, sense = 0;
                         double p[3], d[3], box[6], r, r2;
                         if (KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense) == 0 && type == 22 &&
                             d[2] * sense < -0.5)
                             bottom = f;
                     }
                     const double at[3] = {0, 0, -4}, up[3] = {0, 0, 1};
                     const tag datum = host::profiles::create_direction_object(m.part, HOST_TYPE_DATUM_PLANE, at, up);
                     KX_ASSEM_mc_data d{};
                     d.mated_instance = inst;
                     d.mc_text = const_cast<char*>("seat");
                     d.mc_text_given = true;
                     d.num_constraints = 1;
                     KX_ASSEM_mc_constraint& c = d.constraints[0];
                     c.mate_type = 0;
                     c.from_type = 3;
                     c.from_object = bottom;
                     c.from_part_occ = occ;
                     c.to_type = 7;
                     c.to_object = datum;
                     c.constraint_word_1 = 5;
                     c.constraint_word_3 = -9;
                     c.constraint_text = const_cast<char*>("bottom on datum");
                     c.constraint_text_given = true;
                     int structure = -1;
                     EXPECT_EQ(KX_ASSEM_create_suppressed_mc(&d, &structure), 0);
                     EXPECT_EQ(structure, 0);
                     return OCC_ask_mc_of_instance(inst);
                 },
                 [](Out& o, tag t) {
                     assy_mc_t r{};
                     ASSY__init_assy_mc(&r);
                     ASSY__ask_assy_mc_of_occ_mc(t, &r);
                     const ASSY_mc_constraint_t& c = r.constraints[0];
                     o("constraints", r.num_constraints)("suppressed", r.suppressed).text("text", r.text ? r.text : "");
                     o("kind", c.mate_type)("from type", c.from_type)("to type", c.to_type)("words", c.word_1)(
                         "word 3", c.word_3)("from path", c.from_path.count)("to path", c.to_path.count);
                     o.text("constraint text", c.text ? c.text : "")
                         .text("mated", common_answers(r.mated_instance))
                         .text("from object", c.from_object != 0 ? "found" : "lost")
                         .text("to object", label(c.to_object));
                     int detail = -1;
                     o("structure", ASSY_validate_mc_structure(&r, &detail));
                     ASSY__free_assy_mc(&r);
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 // A mating condition takes no name: RT_COMPONENT's.
                 [](Model& m) -> tag {
                     const tag inst = m.find("RT_COMPONENT");
                     return inst == NULL_TAG ? NULL_TAG : OCC_ask_mc_of_instance(inst);
                 }});
}

// A clearance data set: a named list holding a body of the part, list 2 of
// type 5, zones of each kind as expressions, rules and a pair's text.
void add_clearance(std::vector<Kind>& k) {
    k.push_back({"RT_CLEARANCE",
                 [](Model& m) {
                     double corner[3] = {-60, 5, 0};
                     const char* edges[3] = {"12", "7", "3"};
                     tag feature = NULL_TAG, body = NULL_TAG, zone = NULL_TAG, pair = NULL_TAG, ds = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
                     EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_zone=2.5", &zone), 0);
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_pair_zone=rt_zone * 3", &pair), 0);
                     EXPECT_EQ(KX_CLEAR_create_dataset(m.part, "Round trip clearance", &ds), 0);
                     EXPECT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 1, &body), 0);
                     EXPECT_EQ(KX_CLEAR_set_obj_list(ds, 2, 5, 0, nullptr), 0);
                     EXPECT_EQ(KX_CLEAR_set_default_clear_zone(ds, zone), 0);
                     EXPECT_EQ(KX_CLEAR_set_object_clear_zone(ds, body, pair), 0);
                     EXPECT_EQ(KX_CLEAR_set_pair_clear_zone(ds, body, body, pair), 0);
                     EXPECT_EQ(KX_CLEAR_set_exclude_rules(ds, 9), 0);
                     EXPECT_EQ(KX_CLEAR_set_pair_exclusion(ds, body, body, "known contact"), 0);
                     return ds;
                 },
                 [](Out& o, tag t) {
                     char name[KX_CLEAR_MAX_NAME_CHARS + 1] = {};
                     int version = 0, lists = 0, mask = 0;
                     o.code("name", KX_CLEAR_ask_dataset_name(t, name)).text("name", name);
                     o.code("version", KX_CLEAR_ask_dataset_version(t, &version))("version", version);
                     o.code("lists", KX_CLEAR_ask_num_lists(t, &lists))("lists", lists);
                     tag body = NULL_TAG;
                     for (int list = 1; list <= 2; ++list) {
                         int type = 0, n = 0;
                         tag* objs = nullptr;
                         o.code("list", KX_CLEAR_ask_obj_list(t, list, &type, &n, &objs))("type", type)("count", n);
                         if (n > 0) body = objs[0];
                         KX_free(objs);
                     }
                     o.text("body", label(body));
                     tag zone = NULL_TAG;
                     int zone_type = 0;
                     double value = 0;
                     o.code("default", KX_CLEAR_ask_default_clear_zone(t, &zone));
                     KX_MODL_ask_exp_tag_value(zone, &value);
                     o("default zone", value);
                     o.code("object", KX_CLEAR_ask_object_clear_zone(t, body, &zone, &zone_type));
                     KX_MODL_ask_exp_tag_value(zone, &value);
                     o("object zone", value)("type", zone_type);
                     o.code("pair", KX_CLEAR_ask_pair_clear_zone(t, body, body, &zone, &zone_type));
                     KX_MODL_ask_exp_tag_value(zone, &value);
                     o("pair zone", value)("type", zone_type);
                     o.code("rules", KX_CLEAR_ask_exclude_rules(t, &mask))("rules", mask);
                     logical yes = 0;
                     int kind = 0;
                     char* text = nullptr;
                     o.code("included", KX_CLEAR_is_pair_included(t, body, body, &yes, &kind, &text));
                     o("included", yes)("kind", kind).text("text", text ? text : "");
                     KX_free(text);
                 },
                 nullptr,
                 {},
                 // Clearance data sets are not cycled by name: the part's
                 // data set of the name.
                 [](Model& m) {
                     tag ds = NULL_TAG;
                     if (KX_CLEAR_find_dataset(m.part, "Round trip clearance", &ds) != 0) ds = NULL_TAG;
                     return ds;
                 }});
}

// A clearance data set after a run: its preferences, results and the
// interference of two overlapping blocks with a text.
void add_clearance_run(std::vector<Kind>& k) {
    k.push_back({"RT_CLEARANCE_RUN",
                 [](Model& m) {
                     double c1[3] = {-90, 40, 0}, c2[3] = {-84, 41, 1};
                     const char* e1[3] = {"9", "6", "4"};
                     const char* e2[3] = {"5", "3", "2"};
                     tag f = NULL_TAG, a = NULL_TAG, b = NULL_TAG, ds = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, c1, e1, &f), 0);
                     EXPECT_EQ(KX_MODL_ask_feat_body(f, &a), 0);
                     EXPECT_EQ(KX_MODL_create_block1(0, c2, e2, &f), 0);
                     EXPECT_EQ(KX_MODL_ask_feat_body(f, &b), 0);
                     EXPECT_EQ(KX_CLEAR_create_dataset(m.part, "Round trip run", &ds), 0);
                     const tag both[2] = {a, b};
                     EXPECT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 2, both), 0);
                     const KX_CLEAR_preferences p{KX_CLEAR_KEEP_TEXTS | KX_CLEAR_WITHIN_LIST_2, 0, 77, 5, 6, 7};
                     EXPECT_EQ(KX_CLEAR_set_preferences(ds, p), 0);
                     EXPECT_EQ(KX_CLEAR_set_analysis_mode(ds, 3), 0);
                     EXPECT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
                     EXPECT_EQ(KX_CLEAR_set_interf_text(ds, a, b, "known overlap"), 0);
                     return ds;
                 },
                 [](Out& o, tag t) {
                     KX_CLEAR_preferences p{};
                     int mode = 0, count = 0;
                     o.code("preferences", KX_CLEAR_ask_preferences(t, &p))("flags", p.flags)("layer", p.layer);
                     o("colours", p.color_1 * 10000 + p.color_2 * 100 + p.color_3);
                     o.code("mode", KX_CLEAR_ask_analysis_mode(t, &mode))("mode", mode);
                     KX_CLEAR_results r{};
                     o.code("results", KX_CLEAR_ask_results(t, &r));
                     for (int w : r.words) o("word", w);
                     o.code("count", KX_CLEAR_count_interferences(t, &count))("count", count);
                     tag a = NULL_TAG, b = NULL_TAG;
                     o.code("next", KX_CLEAR_ask_next_interf(t, &a, &b));
                     o.text("first", label(a)).text("second", label(b));
                     KX_CLEAR_interf_data d{};
                     o.code("data", KX_CLEAR_ask_interf_data(t, a, b, &d))("type", d.interf_type)("count", d.interf_count);
                     o("x", d.point_1[0])("y", d.point_1[1])("z", d.point_1[2])("number", d.interf_number);
                     o.text("text", d.interf_text);
                 },
                 nullptr,
                 {},
                 [](Model& m) {
                     tag ds = NULL_TAG;
                     if (KX_CLEAR_find_dataset(m.part, "Round trip run", &ds) != 0) ds = NULL_TAG;
                     return ds;
                 }});
}

}  // namespace

// RT_DRAWING, looked up by its name among the drawings (every drafting row
// places its views on it).
namespace {
tag rt_drawing() {
    counted_name name{};
    name.count = 10;
    std::memcpy(name.text, "RT_DRAWING", 10);
    const int drawings = KX_VIEW_CONTEXT_DRAWINGS;
    tag found = NULL_TAG;
    int sequence = 0, current = 0, status = 0;
    kx0640_(&name, &drawings, &found, &sequence, &current, &status);
    return found;
}
}  // namespace

// ---- explosions and assembly sequences: RT_COMPONENT's part occurrence
// exploded by a turn and a lift, and a sequence of one step holding it.
namespace {
tag component_occurrence() {
    tag inst = NULL_TAG;
    if (KX_OBJ_cycle_by_name("RT_COMPONENT", &inst) != 0 || inst == NULL_TAG) return NULL_TAG;
    return KX_ASSEM_ask_part_occ_of_inst(KX_ASSEM_ask_root_part_occ(KX_ASSEM_ask_work_part()), inst);
}

void add_explosion_and_sequence(std::vector<Kind>& k) {
    k.push_back({"RT_EXPLOSION",
                 [](Model& m) {
                     tag e = NULL_TAG;
                     EXPECT_EQ(KX_ASSEM_create_explosion(m.part, "RT_EXPLOSION", &e), 0);
                     const double move[16] = {0, -1, 0, 2.5, 1, 0, 0, -7, 0, 0, 1, 33.75, 0, 0, 0, 1};
                     EXPECT_EQ(KX_ASSEM_explode_component(e, component_occurrence(), move), 0);
                     return e;
                 },
                 [](Out& o, tag t) {
                     int state = -1;
                     double transform[16] = {}, position[16] = {};
                     o.code("state", KX_ASSEM_ask_comp_explosion(t, component_occurrence(), &state, transform));
                     o("state", state)("transform", transform, 16);
                     o.code("position", KX_ASSEM_ask_comp_position(t, component_occurrence(), position));
                     o("position", position, 16);
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 [](Model& m) {
                     int n = 0;
                     unsigned int* all = nullptr;
                     ASSY_ask_explosions(m.part, &n, &all);
                     tag found = NULL_TAG;
                     for (int i = 0; i < n; ++i) {
                         char* name = ASSY_ask_explosion_name(all[i]);
                         if (name && std::string(name) == "RT_EXPLOSION") found = all[i];
                         SM_free(name);
                     }
                     SM_free(all);
                     return found;
                 }});
    k.push_back({"RT_SEQUENCE",
                 [](Model& m) {
                     tag s = NULL_TAG, step = NULL_TAG;
                     EXPECT_EQ(KX_ASSEM_create_sequence("RT_SEQUENCE", m.part, &s), 0);
                     EXPECT_EQ(KX_ASSEM_set_sequence_description(s, "one step, 4.5 s"), 0);
                     EXPECT_EQ(KX_ASSEM_set_step_increment(s, 7), 0);
                     EXPECT_EQ(KX_ASSEM_create_step(s, component_occurrence(), 1, 3, 0, 0, 0, 0, NULL_TAG, &step), 0);
                     EXPECT_EQ(KX_ASSEM_set_time_of_step(step, 4.5), 0);
                     EXPECT_EQ(KX_ASSEM_set_cost_of_step(step, 1.25), 0);
                     return s;
                 },
                 [](Out& o, tag t) {
                     char* name = nullptr;
                     char* text = nullptr;
                     o.code("name", KX_ASSEM_ask_sequence_name(t, &name)).text("name", name ? name : "");
                     o.code("description", KX_ASSEM_ask_sequence_description(t, &text)).text("text", text ? text : "");
                     KX_free(name);
                     KX_free(text);
                     int increment = 0, n = 0, type = -1, number = 0;
                     double time = 0, cost = 0;
                     tag* steps = nullptr;
                     KX_ASSEM_ask_step_increment(t, &increment);
                     KX_ASSEM_ask_time_of_sequence(t, &time);
                     KX_ASSEM_ask_cost_of_sequence(t, &cost);
                     o("increment", increment)("time", time)("cost", cost);
                     o.code("steps", KX_ASSEM_ask_steps(t, &n, &steps))("count", n);
                     if (n > 0) {
                         tag occ = NULL_TAG;
                         KX_ASSEM_ask_step_type(steps[0], &type);
                         KX_ASSEM_ask_step_number(steps[0], &number);
                         KX_ASSEM_ask_part_occurrence_of_step(steps[0], &occ, NULL_TAG);
                         o("type", type)("number", number)("holds the component", occ == component_occurrence() ? 1 : 0);
                     }
                     KX_free(steps);
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 [](Model& m) {
                     int n = 0;
                     tag* all = nullptr;
                     KX_ASSEM_ask_sequences_in_part(m.part, &n, &all);
                     tag found = NULL_TAG;
                     for (int i = 0; i < n; ++i) {
                         char* name = nullptr;
                         if (KX_ASSEM_ask_sequence_name(all[i], &name) == 0 && name &&
                             std::string(name) == "RT_SEQUENCE")
                             found = all[i];
                         KX_free(name);
                     }
                     KX_free(all);
                     return found;
                 }});
    k.push_back({"RT_DRAWING",
                 [](Model&) {
                     drawing_info_record info{};
                     info.size_state = KX_DRAW_ENGLISH_SIZE;
                     info.size.size_code = 6;
                     info.drawing_scale = 0.375;
                     info.units = 2;
                     info.projection_angle = 2;
                     tag d = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_drawing("RT_DRAWING", &info, &d), 0);
                     plot_data_record plot{};
                     std::strcpy(plot.name, "RT_PLOTTER");
                     plot.copies = 3;
                     EXPECT_EQ(KX_DRAW_set_plotter_data(d, &plot), 0);
                     return d;
                 },
                 [](Out& o, tag t) {
                     drawing_info_record info{};
                     o.code("info", KX_DRAW_ask_drawing_info(t, &info));
                     o("state", info.size_state)("code", info.size.size_code)("scale", info.drawing_scale)(
                         "units", info.units)("projection", info.projection_angle);
                     plot_data_record plot{};
                     o.code("plot", KX_DRAW_ask_plotter_data(t, &plot)).text("plotter", plot.name)("copies", plot.copies);
                     tag sheet = NULL_TAG;
                     o.code("sheet", KX_VIEW_ask_tag_of_view_name("RT_DRAWING@0", &sheet));
                     tag of = NULL_TAG;
                     o.code("drawing of sheet", KX_DRAW_ask_drawing_of_view(sheet, &of))("same", of == t ? 1 : 0);
                 },
                 nullptr,
                 {},
                 [](Model&) { return rt_drawing(); }});
}

}  // namespace

// ---- die design: a design-data object over a 100 x 50 x 20 box at x 9000
// drawn along +Z (six faces: 16800 in all, 20 deep, no undercut), and a
// binder wrap over a closed 100 x 50 rectangle of lines at x 9200 extended
// by 10 with its normal reversed (8400).
namespace {

tag design_data_of(Model& m) {
    for (tag t : host::objects::objects_of_part(m.part))
        if (OM_ask_class(t) == DDAO_ask_class()) return t;
    return NULL_TAG;
}

tag binder_wrap_of(Model& m) {
    for (tag f : host::feature::features_of_part(m.part))
        if (DIE_BNDWRP_is_a_bndwrp_frec(f)) return f;
    return NULL_TAG;
}

void add_die_design(std::vector<Kind>& k) {
    k.push_back({"DESIGN_DATA",
                 [](Model& m) {
                     tag body = Model::body_of(ruled_box(m, "DDAO_BOX", 9000, 0, 0, 9100, 50, 20));
                     design_data_parms p{};
                     p.subject = 17;
                     p.kind = 2;
                     p.objects = &body;
                     p.object_count = 1;
                     p.value = 0.5;
                     p.option = 6;
                     p.first_pair[1] = 40;
                     p.second_pair[0] = -2;
                     p.flag = 1;
                     p.mode = 2;
                     const double d[4][3] = {{0, 0, 2}, {0, 3, 0}, {4, 0, 0}, {0, 1, 1}};
                     std::copy(d[0], d[0] + 3, p.direction_1);
                     std::copy(d[1], d[1] + 3, p.direction_2);
                     std::copy(d[2], d[2] + 3, p.direction_3);
                     std::copy(d[3], d[3] + 3, p.direction_4);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DDAO_create(&p, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     design_data_parms p{};
                     o.code("parms", KX_DDAO_ask_parms(t, &p))("subject", p.subject)("kind", p.kind)(
                         "count", p.object_count)("value", p.value)("option", p.option)("pairs", p.first_pair, 2)(
                         "second", p.second_pair, 2)("flag", p.flag)("mode", p.mode)("d1", p.direction_1, 3)(
                         "d2", p.direction_2, 3);
                     KX_DDAO_free_parms(&p);
                     design_data_result r{};
                     o.code("result", KX_DDAO_ask_result(t, &r))("entries", r.entry_count)("word", r.result_word)(
                         "area", r.result_value_1)("least", r.result_value_2)("depth", r.result_value_3);
                     if (r.point) o("point", r.point, 3);
                     EXPECT_NEAR(r.result_value_1, 2 * 5000 + 2 * 2000 + 2 * 1000, 1e-6);
                     KX_DDAO_free_result(&r);
                 },
                 nullptr,
                 {},
                 design_data_of});
    k.push_back({"BINDER_WRAP",
                 [](Model&) {
                     std::vector<tag> lines = {Model::line("BW_1", 9200, 0, 7, 9300, 0, 7),
                                               Model::line("BW_2", 9300, 0, 7, 9300, 50, 7),
                                               Model::line("BW_3", 9300, 50, 7, 9200, 50, 7),
                                               Model::line("BW_4", 9200, 50, 7, 9200, 0, 7)};
                     int per = 4, dir = 1;
                     binder_wrap_data d{};
                     d.input_type = 3;
                     d.input.chain = string_list{1, &per, &dir, lines.data()};
                     d.name = const_cast<char*>("ROUND_TRIP_WRAP");
                     d.first_value = 10;
                     d.second_value = 0.1;
                     d.flag = 1;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DIE_create_binder_wrap(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     binder_wrap_data d{};
                     o.code("ask", KX_DIE_ask_binder_wrap(t, &d))("type", d.input_type)("values", d.first_value)(
                          "second", d.second_value)("flag", d.flag);
                     if (d.name) o.text("name", d.name);
                     if (d.input_type == 3 && d.input.chain.count == 1) {
                         o("lines", d.input.chain.per_string[0]);
                         for (int i = 0; i < d.input.chain.per_string[0]; ++i)
                             o.text("line", name_of(d.input.chain.objects[i]));
                     }
                     KX_DIE_free_binder_wrap(&d);
                     const host::feature::Record* r = host::feature::find(t);
                     if (r && !r->results.empty()) {
                         o("area", area_of(r->results[0]));
                         // A read answers flag 0: the flag shows in the
                         // sheet's normal, which it reverses.
                         const std::vector<int> faces =
                             host::kernel::faces_of(host::kernel::entity_of(r->results[0]));
                         if (faces.size() == 1) {
                             int type = 0, sense = 0;
                             double point[3], direction[3], radius = 0, radius2 = 0;
                             ZQ_FACE_ask_data(faces[0], &type, point, direction, &radius, &radius2, &sense);
                             o("normal z", direction[2] * sense);
                         }
                     }
                 },
                 nullptr,
                 {},
                 binder_wrap_of});
    // A wrap fitted to the top of a 40 x 30 x 10 block at x 9500, extended
    // by 5 (50 x 40 = 2000).
    k.push_back({"BINDER_WRAP_FACES",
                 [](Model&) {
                     double corner[3] = {9500, 0, 0};
                     const char* edges[3] = {"40", "30", "10"};
                     tag b = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &b), 0);
                     tag top = Model::face(Model::body_of(b), 0, 0, 1);
                     binder_wrap_data d{};
                     d.input_type = 2;
                     d.input.objects = {1, &top};
                     d.name = const_cast<char*>("FITTED_WRAP");
                     d.first_value = 5;
                     d.second_value = 0.05;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DIE_create_binder_wrap(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     binder_wrap_data d{};
                     o.code("ask", KX_DIE_ask_binder_wrap(t, &d))("type", d.input_type)("values", d.first_value)(
                         "second", d.second_value);
                     if (d.input_type == 2) o("faces", d.input.objects.object_count);
                     KX_DIE_free_binder_wrap(&d);
                     const host::feature::Record* r = host::feature::find(t);
                     if (r && !r->results.empty()) {
                         o("area", area_of(r->results[0]));
                         EXPECT_NEAR(area_of(r->results[0]), 2000, 1e-6);
                     }
                 },
                 nullptr,
                 {},
                 [](Model& m) {
                     for (tag f : host::feature::features_of_part(m.part)) {
                         binder_wrap_data d{};
                         if (!DIE_BNDWRP_is_a_bndwrp_frec(f) || KX_DIE_ask_binder_wrap(f, &d) != 0) continue;
                         const bool fitted = d.input_type == 2;
                         KX_DIE_free_binder_wrap(&d);
                         if (fitted) return f;
                     }
                     return NULL_TAG;
                 }});
}

}  // namespace

// ---- part families: a family of the part whose columns are the attributes
// RT_FAM_LEN (an expression) and the part name, with two members.
namespace {

tag family_named(tag part, const char* wanted) {
    int n = 0;
    tag* all = nullptr;
    KX_PART_ask_families(part, &n, &all);
    tag found = NULL_TAG;
    for (int i = 0; i < n; ++i) {
        KX_FAM_family_data_t f{};
        if (KX_FAM_ask_family_data(all[i], &f) == 0 && f.name && std::string(f.name) == wanted) found = all[i];
        KX_FAM_free_family_data(&f);
    }
    KX_free(all);
    return found;
}

void add_part_family(std::vector<Kind>& k) {
    k.push_back({"RT_FAMILY",
                 [](Model&) {
                     EXPECT_EQ(KX_MODL_create_exp("RT_FAM_LEN=35"), 0);
                     KX_FAM_attribute_data_t a{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("RT_FAM_LEN"), nullptr};
                     KX_FAM_attribute_data_t n{KX_FAM_ATTR_PART_NAME, const_cast<char*>("FILE"), nullptr};
                     tag attrs[2] = {NULL_TAG, NULL_TAG};
                     EXPECT_EQ(KX_FAM_create_attribute(&a, &attrs[0]), 0);
                     EXPECT_EQ(KX_FAM_create_attribute(&n, &attrs[1]), 0);
                     KX_FAM_family_data_t f{0, const_cast<char*>("RT_FAMILY"), 2, attrs, 0};
                     tag family = NULL_TAG;
                     EXPECT_EQ(KX_FAM_create_family(&f, &family), 0);
                     const char* rows[2][2] = {{"35", "rt_short"}, {"2*35.5", "rt_long"}};
                     for (auto& row : rows) {
                         KX_FAM_member_data_t m{2, const_cast<char**>(row)};
                         int member = -1;
                         EXPECT_EQ(KX_FAM_add_member(family, &m, &member), 0);
                     }
                     return family;
                 },
                 [](Out& o, tag t) {
                     KX_FAM_family_data_t f{};
                     o.code("family", KX_FAM_ask_family_data(t, &f)).text("name", f.name ? f.name : "");
                     o("class", f.family_class)("members", f.n_members)("columns", f.n_attributes);
                     for (int c = 0; c < f.n_attributes; ++c) {
                         KX_FAM_attribute_data_t a{};
                         o.code("attribute", KX_FAM_ask_attribute_data(f.attributes[c], &a))("kind", a.kind);
                         o.text("attribute", a.name ? a.name : "");
                         o.code("attribute status", KX_FAM_check_attribute_status(f.attributes[c]));
                         KX_FAM_free_attribute_data(&a);
                         KX_FAM_member_data_t col{};
                         o.code("column", KX_FAM_ask_member_column_data(t, c, &col));
                         for (int m = 0; m < col.n_values; ++m) o.text("value", col.values[m]);
                         KX_FAM_free_member_data(&col);
                     }
                     KX_FAM_free_family_data(&f);
                     o.code("member status", KX_FAM_check_member_status(t, 1));
                 },
                 nullptr,
                 {},
                 [](Model& m) { return family_named(m.part, "RT_FAMILY"); }});
}

}  // namespace

// ---- component arrays, zones and filters: a one-place grid on
// RT_COMPONENT (its rule without copies), a box zone in the part's units
// and a filter's two texts.
namespace {
tag first_of_class(tag part, const char* cls) {
    for (tag t : host::objects::objects_of_part(part)) {
        const char* name = OM_ask_class_name(OM_ask_class(t));
        if (name && std::string(name) == cls) return t;
    }
    return NULL_TAG;
}

void add_arrays_zones_filters(std::vector<Kind>& k) {
    k.push_back({"RT_ARRAY",
                 [](Model&) {
                     tag inst = NULL_TAG;
                     EXPECT_EQ(KX_OBJ_cycle_by_name("RT_COMPONENT", &inst), 0);
                     KX_ASSEM_mc_array_data d{1, NULL_TAG, inst, 12.5, -7.25, 15, 1};
                     tag a = NULL_TAG;
                     EXPECT_EQ(KX_ASSEM_create_mc_array(&d, &a), 0);
                     return a;
                 },
                 [](Out& o, tag t) {
                     KX_ASSEM_mc_array_data d{};
                     tag* instances = nullptr;
                     int type = 0;
                     o.code("type", KX_ASSEM_ask_type_of_array(t, &type))("type", type);
                     o.code("data", KX_ASSEM_ask_mc_array_data(t, &d, &instances));
                     o("x", d.array_word_1)("y", d.array_word_2)("spacing x", d.group_1)("spacing y", d.group_2);
                     o("step", d.group_3)("status", KX_ASSEM_check_array_status(t));
                     int n = 0;
                     for (tag* p = instances; p && *p != NULL_TAG; ++p) ++n;
                     o("instances", n);
                     KX_free(instances);
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 [](Model& m) { return first_of_class(m.part, "OCC_master_component_array_c"); }});
    k.push_back({"RT_ZONE",
                 [](Model& m) {
                     const double c1[3] = {1.5, -2.25, 3}, c2[3] = {14, 5.5, 9.75};
                     const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
                     tag z = NULL_TAG;
                     EXPECT_EQ(KX_FLTR_create_box_zone(m.part, "RT_ZONE", c1, c2, turned, &z), 0);
                     return z;
                 },
                 [](Out& o, tag t) {
                     char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1] = "";
                     double c1[3] = {}, c2[3] = {}, data[9] = {};
                     o.code("ask", KX_FLTR_ask_box_zone(t, name, c1, c2, data)).text("name", name);
                     o("first", c1, 3)("second", c2, 3)("data", data, 9);
                 },
                 nullptr,
                 {},
                 [](Model& m) { return first_of_class(m.part, ZONE_CLASS_NAME); }});
    k.push_back({"RT_FILTER",
                 [](Model& m) {
                     tag f = NULL_TAG;
                     EXPECT_EQ(KX_FLTR_create_filter(m.part, "volume > 2.5 && name(\"RT*\")", "the RT bodies", &f), 0);
                     return f;
                 },
                 [](Out& o, tag t) {
                     char condition[KX_FLTR_MAX_TEXT_CHARS + 1] = "", description[KX_FLTR_MAX_TEXT_CHARS + 1] = "";
                     o.code("ask", KX_FLTR_ask_filter(t, condition, description));
                     o.text("condition", condition).text("description", description);
                 },
                 nullptr,
                 {},
                 [](Model& m) { return first_of_class(m.part, "FILTER_filter_c"); }});
}
}  // namespace

// ---- view labels, notes of views, tabular notes and parts lists: a label
// (letter "R7", scale shown) of a member view at scale 1.5 with a note
// attached, a 3 x 2 tabular note with two cells, and a parts list of
// RT_COMPONENT's occurrence, its row frozen.
namespace {
void add_labels_tables_plists(std::vector<Kind>& k) {
    k.push_back({"RT_VIEW_LABEL",
                 [](Model& m) {
                     drawing_info_record info{};
                     info.size_state = KX_DRAW_METRIC_SIZE;
                     info.size.size_code = 3;
                     info.drawing_scale = 1.0;
                     info.units = 1;
                     info.projection_angle = 1;
                     tag d = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_drawing("RT_LABELS", &info, &d), 0);
                     EXPECT_EQ(KX_DRAW_open_drawing(d), 0);
                     const double ref[2] = {120, 90}, clip[4] = {-30, 30, -12, 18};
                     const tag v = host::drawing::make_member_view(d, "RT_LABELLED", 1, ref, clip, 1.5);
                     view_label_parms_record p{};
                     p.label_kind = 2, p.second_setting = 2, p.third_setting = 1, p.fourth_setting = 2;
                     p.fifth_setting = 3, p.first_size = 4.25, p.second_size = 1.5, p.third_size = 0.625;
                     p.first_switch = 1;
                     std::strcpy(p.first_text, "SECTION");
                     std::strcpy(p.second_text, "SCALE");
                     std::strcpy(p.letter, "R7");
                     tag label = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_view_label(v, &p, &label), 0);
                     const tag note = host::drawing::make_note(DWG_ask_drawing_view(d), "RT note", 150, 60);
                     EXPECT_EQ(KX_DRAW_attach_note_to_view(note, v), 0);
                     (void)m;
                     return label;
                 },
                 [](Out& o, tag t) {
                     view_label_parms_record p{};
                     o.code("parms", KX_DRAW_ask_view_label_parms(t, &p));
                     o("kind", p.label_kind)("fifth", p.fifth_setting)("first size", p.first_size)(
                         "third size", p.third_size)("switch", p.first_switch);
                     o.text("prefix", p.first_text).text("letter", p.letter).text("text", host::drawing::note_text(t));
                     tag view = NULL_TAG;
                     o.code("view", KX_DRAW_ask_view_of_note(t, &view));
                     int n = 0;
                     tag* notes = nullptr;
                     o.code("notes", KX_DRAW_ask_view_notes(view, &n, &notes))("count", n);
                     for (int i = 0; i < n; ++i) {
                         double at[2];
                         host::drawing::note_position(notes[i], at);
                         o.text("note", host::drawing::note_text(notes[i]))("at", at, 2);
                     }
                     KX_free(notes);
                 }});
    k.push_back({"RT_TABNOT",
                 [](Model&) {
                     KX_DRAW_tabular_note_params p{};
                     p.origin[0] = 15, p.origin[1] = 260;
                     const int s[6] = {3, 2, -2, -2, -3, -3};
                     std::memcpy(p.settings, s, sizeof s);
                     p.aspect_ratio = 0.85, p.border_type = 3, p.border_width = 0.25;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_tabular_note(&p, &t), 0);
                     KX_DRAW_tabnot_cell_params c{};
                     c.text = const_cast<char*>("BOLT M8 x 40");
                     c.font_name = const_cast<char*>("RT_FONT");
                     c.char_size = 0.3, c.first_setting = 3, c.second_setting = 5, c.values[1] = 12;
                     EXPECT_EQ(KX_DRAW_write_tabnot_cell(t, 1, 0, &c), 0);
                     c.text = const_cast<char*>("Ø 12");
                     c.font_name = nullptr;
                     EXPECT_EQ(KX_DRAW_write_tabnot_cell(t, 2, 1, &c), 0);
                     EXPECT_EQ(KX_DRAW_write_tabnot_row_hgt(t, 0, 2.5), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_DRAW_tabular_note_params p{};
                     KX_DRAW_tabular_note_eval_data e{};
                     o.code("params", KX_DRAW_ask_tabular_note_params(t, &p, &e));
                     o("origin", p.origin, 3)("aspect", p.aspect_ratio)("border", p.border_type)("cells", e.count);
                     KX_free(e.entries);
                     for (const auto& [row, column] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{0, 1}}) {
                         KX_DRAW_tabnot_cell_params c{};
                         KX_DRAW_tabnot_cell_eval ev{};
                         o.code("cell", KX_DRAW_read_tabnot_cell(t, row, column, &c, &ev));
                         o.text("text", c.text ? c.text : "").text("font", c.font_name ? c.font_name : "");
                         o("size", c.char_size)("first", c.first_setting)("second", c.second_setting)("lines", ev.words[4]);
                         KX_free(c.text), KX_free(c.font_name), KX_free(ev.text);
                     }
                     double h = 0;
                     o.code("height", KX_DRAW_read_tabnot_row_hgt(t, 0, &h))("height", h);
                 },
                 nullptr,
                 {},
                 [](Model& m) { return first_of_class(m.part, "TABNOT_entity_c"); }});
    k.push_back({"RT_PARTS_LIST",
                 [](Model&) {
                     const tag list = KX_PLIST_ask_tag();
                     KX_PLIST_attribute_spec a{};
                     a.kind = 1, a.third_value = 1;
                     std::strcpy(a.first_name, "PART_NAME");
                     EXPECT_EQ(KX_PLIST_define_field(list, 2, "PART", nullptr, nullptr, &a, 0, 0, 0), 0);
                     std::strcpy(a.first_name, "QTY");
                     EXPECT_EQ(KX_PLIST_define_field(list, 4, "QTY", nullptr, nullptr, &a, 0, 0, 0), 0);
                     EXPECT_EQ(KX_PLIST_set_column_modes(list, 5, -1, 2), 0);
                     const tag occ = component_occurrence();
                     EXPECT_EQ(KX_PLIST_add_entities(list, 1, &occ), 0);
                     EXPECT_EQ(KX_PLIST_set_frozen_level(list, 1), 0);
                     return list;
                 },
                 [](Out& o, tag t) {
                     const std::vector<host::partslist::Row> rows = host::partslist::rows(t);
                     o("rows", static_cast<int>(rows.size()));
                     for (const host::partslist::Row& r : rows) {
                         o("quantity", r.quantity)("frozen", r.frozen ? 1 : 0);
                         for (const std::string& c : r.cells) o.text("cell", c);
                     }
                     const host::partslist::Settings s = host::partslist::settings(t);
                     o("rowmax", s.rowmax)("rowpos", s.rowpos)("rowgap", s.rowgap);
                 },
                 nullptr,
                 {"RT_COMPONENT"},
                 [](Model& m) {
                     for (tag t : host::objects::objects_of_part(m.part))
                         if (ES_ask_entity_type(t) == HOST_TYPE_REPORT) return t;
                     return NULL_TAG;
                 }});
}
}  // namespace

// ---- family instances: the member "rt_bar_90" (RT_BAR_LEN = 2*45) of the
// family RT_BARS of the saved template rt_bars.prt (a 6 x 5 x RT_BAR_LEN
// block) made an instance in the part: the member's own part (2700) and
// a component of the part.
namespace {
std::string rt_bars_file(tag part) {
    return (std::filesystem::path(host::objects::part_info(part)->file).parent_path() / "rt_bars.prt").string();
}

void add_family_instance(std::vector<Kind>& k) {
    k.push_back({"RT_FAM_INSTANCE",
                 [](Model& m) {
                     tag bars = NULL_TAG;
                     EXPECT_EQ(KX_PART_new(rt_bars_file(m.part).c_str(), KX_PART_METRIC, &bars), 0);
                     EXPECT_EQ(KX_MODL_create_exp("RT_BAR_LEN=40"), 0);
                     double corner[3] = {0, 0, 0};
                     const char* edges[3] = {"6", "5", "RT_BAR_LEN"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
                     KX_FAM_attribute_data_t a{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("RT_BAR_LEN"), nullptr};
                     KX_FAM_attribute_data_t n{KX_FAM_ATTR_PART_NAME, const_cast<char*>("FILE"), nullptr};
                     tag attrs[2] = {NULL_TAG, NULL_TAG};
                     EXPECT_EQ(KX_FAM_create_attribute(&a, &attrs[0]), 0);
                     EXPECT_EQ(KX_FAM_create_attribute(&n, &attrs[1]), 0);
                     KX_FAM_family_data_t f{0, const_cast<char*>("RT_BARS"), 2, attrs, 0};
                     tag family = NULL_TAG;
                     EXPECT_EQ(KX_FAM_create_family(&f, &family), 0);
                     const char* rows[2][2] = {{"40", "rt_bar_40"}, {"2*45", "rt_bar_90"}};
                     for (auto& row : rows) {
                         KX_FAM_member_data_t r{2, const_cast<char**>(row)};
                         int member = -1;
                         EXPECT_EQ(KX_FAM_add_member(family, &r, &member), 0);
                     }
                     EXPECT_EQ(KX_PART_save(), 0);
                     EXPECT_EQ(KX_PART_set_display_part(m.part), 0);
                     EXPECT_EQ(KX_ASSEM_set_work_part(m.part), 0);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_FAM_create_instance(family, 1, &t), 0);
                     tag part = NULL_TAG, component = NULL_TAG;
                     FAM_ask_part_of_instance(t, &part, &component);
                     double props[ZQ_MP_COUNT] = {};
                     ASSY_ask_occ_mass_props(PART_ask_occ_part_of_part(part), props);
                     EXPECT_NEAR(props[ZQ_MP_VOLUME], 6 * 5 * 90, 1e-6 * 2700);
                     return t;
                 },
                 [](Out& o, tag t) {
                     // A part read back loads its components, not the
                     // templates of its instances: the template is opened
                     // behind the part when it is not loaded.
                     const tag owner = host::objects::require(t).part;
                     const std::string bars = rt_bars_file(owner);
                     if (PART_ask_part_of_filename(bars.c_str()) == NULL_TAG) {
                         tag opened = NULL_TAG;
                         load_status st{};
                         o.code("template", KX_PART_open_quiet(bars.c_str(), &opened, &st));
                         KX_free_string_array(st.n_parts, st.file_names);
                         KX_free(st.statuses);
                         EXPECT_EQ(KX_PART_set_display_part(owner), 0);
                         EXPECT_EQ(KX_ASSEM_set_work_part(owner), 0);
                     }
                     tag family = NULL_TAG;
                     int member = -1;
                     o.code("instance", KX_FAM_ask_instance_data(t, &family, &member))("member", member);
                     KX_FAM_family_data_t f{};
                     o.code("family", KX_FAM_ask_family_data(family, &f)).text("family", f.name ? f.name : "");
                     KX_FAM_free_family_data(&f);
                     KX_FAM_member_data_t r{};
                     o.code("row", KX_FAM_ask_member_row_data(family, member, &r));
                     for (int v = 0; v < r.n_values; ++v) o.text("value", r.values[v]);
                     KX_FAM_free_member_data(&r);
                     o.code("member status", KX_FAM_check_member_status(family, member));
                     tag part = NULL_TAG, component = NULL_TAG;
                     FAM_ask_part_of_instance(t, &part, &component);
                     o.text("component", label(component));
                     if (part != NULL_TAG) {
                         o.text("file", std::filesystem::path(host::objects::part_info(part)->file).filename().string());
                         double props[ZQ_MP_COUNT] = {};
                         ASSY_ask_occ_mass_props(PART_ask_occ_part_of_part(part), props);
                         o("volume", props[ZQ_MP_VOLUME]);
                         logical current = false;
                         o.code("current", KX_PART_is_family_inst_current(part, &current))("current", current);
                     }
                 },
                 nullptr,
                 {},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part))
                         if (OM_ask_class(t) == OM_ask_class_of_name(FAM_INSTANCE_CLASS_NAME)) return t;
                     return NULL_TAG;
                 }});
}
}  // namespace

// ---- drawings: a render set of a 50 x 30 x 10 box at x 9400 that draws
// hidden lines in colour 5, font 3, width 2 and visible lines in colour 11.
namespace {
void add_render_set(std::vector<Kind>& k) {
    k.push_back({"RT_RENDER_SET",
                 [](Model& m) {
                     tag body = Model::body_of(ruled_box(m, "RSET_BOX", 9400, 0, 0, 9450, 30, 10));
                     KX_DRAW_render_set_parms p{1, 5, 3, 2, 0, 11, 4, -1, true, false};
                     tag set = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_render_set("RT_RENDER_SET", &p, &set), 0);
                     EXPECT_EQ(KX_DRAW_set_render_set_objects(set, 1, &body), 0);
                     return set;
                 },
                 [](Out& o, tag t) {
                     KX_DRAW_render_set_parms p{};
                     o.code("parms", KX_DRAW_ask_render_set_parms(t, &p));
                     o("hidden", p.hidden_line)("hidden colour", p.hidden_line_color)("hidden font", p.hidden_line_font)(
                         "hidden width", p.hidden_line_width)("edge hiding", p.edge_hiding_edge);
                     o("visible colour", p.visible_line_color)("visible font", p.visible_line_font)(
                         "visible width", p.visible_line_width)("referenced", p.referenced_edges_only ? 1 : 0)(
                         "own body", p.edges_hidden_by_own_body ? 1 : 0);
                     int n = 0;
                     tag* objects = nullptr;
                     o.code("objects", KX_DRAW_ask_render_set_objects(t, &n, &objects))("count", n);
                     KX_free(objects);
                 }});
}
}  // namespace

// ---- member views: TOP imported onto RT_DRAWING at (1.5, 1.25), scale 0.625,
// turned 35 degrees, its hidden lines drawn in colour 9, font 3, smooth
// edges without gaps 1.5 long, left to be computed (out of date).
namespace {
void add_member_views(std::vector<Kind>& k) {
    k.push_back({"RT_MEMBER_VIEW",
                 [](Model&) {
                     const tag d = rt_drawing();
                     EXPECT_EQ(KX_DRAW_open_drawing(d), 0);
                     tag top = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
                     view_import_record info;
                     KX_DRAW_initialize_view_info(&info);
                     info.view_scale = 0.625;
                     info.compute_hidden = 0;
                     const double ref[2] = {1.5, 1.25};
                     tag v = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_import_view(d, top, ref, &info, &v), 0);
                     view_display_record disp{};
                     EXPECT_EQ(KX_DRAW_ask_view_display(v, &disp), 0);
                     disp.hidden_line_color = 9, disp.hidden_line_font = 3, disp.smooth_edge_gap_size = 1.5;
                     disp.smooth_edge_width = -1, disp.edge_hidden_by_self = 1;
                     EXPECT_EQ(KX_DRAW_set_view_display(v, &disp), 0);
                     EXPECT_EQ(KX_DRAW_set_view_angle(v, 35), 0);
                     EXPECT_EQ(KX_DRAW_set_auto_update(v, 1), 0);
                     return v;
                 },
                 [](Out& o, tag t) {
                     view_display_record disp{};
                     o.code("display", KX_DRAW_ask_view_display(t, &disp));
                     o("hidden", disp.hidden_line)("colour", disp.hidden_line_color)("font", disp.hidden_line_font)(
                         "gap", disp.smooth_edge_gap_size)("smooth width", disp.smooth_edge_width)(
                         "self", disp.edge_hidden_by_self);
                     double scale = 0, angle = 0;
                     tag exp = NULL_TAG;
                     o.code("scale", KX_DRAW_ask_view_scale(t, &exp, &scale))("value", scale);
                     o.code("angle", KX_DRAW_ask_view_angle(t, &angle))("degrees", angle);
                     unsigned char flag = 0;
                     o.code("auto", KX_DRAW_ask_auto_update(t, &flag))("on", flag);
                     o.code("stale", KX_DRAW_is_object_out_of_date(t, &flag))("out of date", flag);
                     double ref[2] = {};
                     o.code("ref", KX_DRAW_ask_drawing_ref_pt(t, ref))("x", ref[0])("y", ref[1]);
                 },
                 nullptr,
                 {"RT_DRAWING"},
                 [](Model&) {
                     // The view keeps its own name (the model view's stem and a number).
                     tag v = NULL_TAG;
                     KX_VIEW_ask_tag_of_view_name("VIEW@1", &v);
                     return v;
                 }});
}
}  // namespace

// ---- views: a copy of the top view turned to the right view, centred at
// (10, 20, 30) at scale 2.5, clipped at 12 and -8, with its eye 40 away,
// layers 1 and 256 shown, reference point (1, 2, 3) at drawing scale 0.5,
// shaded with silhouettes and fog, and two named lights.
namespace {
void add_old_view(std::vector<Kind>& k) {
    k.push_back({"RT_OLD_VIEW",
                 [](Model& m) {
                     host::drawing::modelling_layout(m.part);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_copy_view(VIEW_ask_tag_of_view_name(m.part, "TOP"), "RT_OLD_VIEW", &view), 0);
                     const double right[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
                     DSS_VIEW_apply_matrix(view, right);
                     const double centre[3] = {10, 20, 30}, ref[3] = {1, 2, 3};
                     EXPECT_EQ(uc6431("RT_OLD_VIEW", centre, 2.5), 0);
                     VIEW_set_front_clip(view, 1, 12);
                     VIEW_set_back_clip(view, 1, -8);
                     EXPECT_EQ(DSS_PER_set_distance(view, 40), 0);
                     std::vector<int> layers(256, 0);
                     layers[0] = layers[255] = 1;
                     EXPECT_EQ(uc6447("RT_OLD_VIEW", 2, layers.data()), 0);
                     EXPECT_EQ(uc6443("RT_OLD_VIEW", ref, 0.5), 0);
                     view_visualization_record v{3, 2, 1, 2, 17, 3, 0, 3, {0.2, 0.3, 0.4, 10, 90, 55}};
                     EXPECT_EQ(KX_VIEW_set_visualization(view, &v), 0);
                     view_light_record l{};
                     l.two_sided_light = 1;
                     l.shininess = 0.3;
                     l.num_lights = 2;
                     std::strcpy(l.lights[0].name, "RT_SUN");
                     l.lights[0].type = 1;
                     l.lights[0].mode = 1;
                     std::strcpy(l.lights[1].name, "RT_LAMP");
                     l.lights[1].type = 2;
                     l.lights[1].mode = 5;
                     for (int i = 0; i < 6; ++i) l.lights[0].values[i] = 0.1 * i, l.lights[1].values[i] = 3.0 + i;
                     EXPECT_EQ(KX_VIEW_set_view_light(view, &l), 0);
                     return view;
                 },
                 [](Out& o, tag t) {
                     const std::string name = name_of(t);
                     double vec[3] = {}, scale = 0, matrix[9] = {}, d[2] = {}, ref[3] = {}, distance = 0;
                     int states[2] = {}, flag = 0;
                     o.code("centre", uc6430(name.c_str(), vec, &scale))("centre", vec, 3)("scale", scale);
                     o.code("matrix", uc6433(name.c_str(), matrix))("matrix", matrix, 9);
                     o.code("planes", uc6436(name.c_str(), states, d))("states", states[0] * 10 + states[1])("at", d, 2);
                     o.code("perspective", uc6438(name.c_str(), &flag, &distance))("flag", flag)("eye", distance);
                     o.code("reference", uc6442(name.c_str(), ref, &scale))("point", ref, 3)("drawing scale", scale);
                     std::vector<int> layers(256, -1);
                     o.code("layers", uc6446(name.c_str(), &flag, layers.data()))("flag", flag);
                     o("layer 1", layers[0])("layer 2", layers[1])("layer 256", layers[255]);
                     view_visualization_record v{};
                     o.code("visualization", KX_VIEW_ask_visualization(t, &v));
                     o("display", v.display_mode)("hidden", v.hidden_edge_mode)("silhouettes", v.silhouettes);
                     o("smooth", v.smooth_edges)("colour", v.smooth_edge_color)("font", v.smooth_edge_font);
                     o("width", v.smooth_edge_width)("cue", v.depth_cue)("fog", v.fog_values, 6);
                     view_light_record l{};
                     o.code("lights", KX_VIEW_ask_view_light(t, &l))("two-sided", l.two_sided_light);
                     o("shininess", l.shininess)("count", l.num_lights);
                     for (int i = 0; i < l.num_lights && i < 2; ++i) {
                         o.text("light", l.lights[i].name)("type", l.lights[i].type)("mode", l.lights[i].mode);
                         o("values", l.lights[i].values, 6);
                     }
                 }});
}
// A simplified curve group: an edge of a box seen in a drawing's TOP view
// replaced there by a line (the row's object); read back with its group,
// view, option and master erased in the view.
void add_curve_group(std::vector<Kind>& k) {
    k.push_back({"RT_CURVE_GROUP_LINE",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "CRVG_BOX", 9600, 0, 0, 9650, 30, 10));
                     drawing_info_record info{};
                     info.size_state = KX_DRAW_METRIC_SIZE;
                     info.size.size_code = 4;
                     info.drawing_scale = 1.0;
                     info.units = 1;
                     info.projection_angle = 1;
                     tag d = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_drawing("RT_CRVG_SHEET", &info, &d), 0);
                     EXPECT_EQ(KX_DRAW_open_drawing(d), 0);
                     tag top = NULL_TAG, v = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
                     view_import_record vi;
                     KX_DRAW_initialize_view_info(&vi);
                     const double ref[2] = {200, 150};
                     EXPECT_EQ(KX_DRAW_import_view(d, top, ref, &vi, &v), 0);
                     tag_list* edges = nullptr;
                     EXPECT_EQ(KX_MODL_ask_body_edges(box, &edges), 0);
                     int n_edges = 0;
                     KX_MODL_ask_list_count(edges, &n_edges);
                     tag made = NULL_TAG;
                     for (int i = 0; i < n_edges && made == NULL_TAG; ++i) {
                         tag e = NULL_TAG;
                         KX_MODL_ask_list_item(edges, i, &e);
                         int n = 0;
                         tag* curves = nullptr;
                         if (KX_DRAW_create_simplified_curve(e, v, 1, &n, &curves) == 0 && n == 1) made = curves[0];
                         KX_free(curves);
                     }
                     KX_MODL_delete_list(&edges);
                     return made;
                 },
                 [](Out& o, tag t) {
                     double a[3] = {}, b[3] = {};
                     ES_ask_coordinates_of_line(t, a, b);
                     o("from", a, 3)("to", b, 3);
                     unsigned int own = 0;
                     es0152_(&t, &own);
                     counted_name name{};
                     tag view = own;
                     kx0642_(&view, &name);
                     o.text("view", std::string(name.text, static_cast<std::size_t>(name.count)));
                     int found = 0;
                     for (unsigned int g : host::objects::objects_of_part(host::objects::require(t).part)) {
                         const unsigned int master = CRVGRP_ask_master(g);
                         if (master == 0) continue;
                         tag in = NULL_TAG, group = NULL_TAG;
                         logical option = 0;
                         int n = 0;
                         tag* curves = nullptr;
                         o.code("group", KX_DRAW_ask_simplified_curve(master, &in, &group, &option, &n, &curves));
                         if (n == 1 && curves[0] == t) {
                             ++found;
                             o("option", option)("count", n)("same view", in == own ? 1 : 0)(
                                 "erased", ES_VDE_is_erased_in_view(master, own));
                         }
                         KX_free(curves);
                     }
                     o("groups", found);
                 }});
}

}  // namespace

// ---- view boundaries: TOP imported onto RT_DRAWING at (3, 2), computed,
// bounded by the manual rectangle (2.5, 1.5) to (4, 3).
namespace {
tag manual_rect_view() {
    const tag d = rt_drawing();
    if (d == NULL_TAG) return NULL_TAG;
    int n = 0;
    unsigned int* views = nullptr;
    DWG_ask_views_of_drawing(d, &n, &views);
    tag found = NULL_TAG;
    for (int i = 0; i < n; ++i)
        if (VIEW_is_drafting_member(views[i]) != 0 && DMV_ask_boundary_type(views[i]) == DMV_BOUNDARY_MANUAL)
            found = views[i];
    if (views) SM_free(views);
    return found;
}
void add_view_boundary(std::vector<Kind>& k) {
    k.push_back({"RT_VIEW_BOUNDARY",
                 [](Model&) {
                     const tag d = rt_drawing();
                     EXPECT_EQ(KX_DRAW_open_drawing(d), 0);
                     tag top = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
                     view_import_record info;
                     KX_DRAW_initialize_view_info(&info);
                     const double ref[2] = {3, 2};
                     tag v = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_import_view(d, top, ref, &info, &v), 0);
                     EXPECT_EQ(KX_DRAW_define_view_manual_rect(v, 4, 3, 2.5, 1.5), 0);
                     return v;
                 },
                 [](Out& o, tag t) {
                     int kind = 0;
                     o.code("kind", KX_DRAW_ask_boundary_type(t, &kind))("kind", kind);
                     double clip[4] = {};
                     VIEW_ask_xy_clip(t, clip);
                     o("clip", clip, 4);
                 },
                 nullptr,
                 {"RT_DRAWING"},
                 [](Model&) { return manual_rect_view(); }});
}
}  // namespace

// ---- a general flange along two bend edges meeting at a plate's corner
// (a 100 x 50 x 2 plate at y = 3600, z = 100), its web running from 20 to
// 50 along the chain by a linear law: the web's lengths along each edge
// are the feature's numbers, the law its data.
namespace {
void add_gflange_chain(std::vector<Kind>& k) {
    k.push_back({"RT_GFLANGE_CHAIN",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG, body = NULL_TAG;
                     plate_top_and_edge(3600, 100, &top, &edge);
                     KX_MODL_ask_face_body(top, &body);
                     const double a[3] = {100, 3600, 102}, b[3] = {100, 3650, 102};
                     tag chain[2] = {edge, Model::edge(body, a, b)};
                     int per[1] = {2}, dir[1] = {1};
                     string_list edges{1, per, dir, chain};
                     KX_MODL_law law{};
                     law.method = 1;
                     std::strcpy(law.u.values.start_value, "20");
                     std::strcpy(law.u.values.end_value, "50");
                     KX_MODL_parm p[4] = {};
                     const char* texts[3] = {"0.0", "3", "90"};
                     for (int i = 0; i < 3; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     p[3].method = 2;
                     p[3].u.law = &law;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_general_flange(top, &edges, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01",
                                                             &p[0], &p[1], &p[2], &p[3], &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     string_list edges{}, spine{};
                     int n = 0, o1 = 0, o2 = 0, o3 = 0;
                     char thickness[257] = "", tolerance[257] = "";
                     KX_MODL_parm base{}, r[1] = {}, a[1] = {}, l[1] = {};
                     o.code("ask", KX_MODL_ask_general_flange(t, &edges, &spine, &n, &o1, &o2, &o3, thickness,
                                                              tolerance, &base, r, a, l));
                     o("count", n)("edges", edges.count > 0 ? edges.per_string[0] : 0)("length method", l[0].method);
                     KX_MODL_free_string_list(&edges);
                     for (KX_MODL_parm* q : {&base, &r[0], &a[0], &l[0]}) kx::law::free_law_parm_data(q);
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) {
                     // Edited to one length, 20: the webs lose 2 x (3000 + 2250 - 3000).
                     int per[1] = {1}, dir[1] = {1};
                     string_list none{0, per, dir, nullptr};
                     KX_MODL_parm p[4] = {};
                     const char* texts[4] = {"0.0", "3", "90", "20"};
                     for (int i = 0; i < 4; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     EXPECT_NEAR(volume_change(t,
                                               [&] {
                                                   ASSERT_EQ(KX_MODL_edit_general_flange(t, NULL_TAG, &none, nullptr,
                                                                                         nullptr, 1, 0, 0, 0, "2",
                                                                                         "0.01", &p[0], &p[1], &p[2],
                                                                                         &p[3]),
                                                             0);
                                               }),
                                 -4500, 1e-6);
                 }});
}
}  // namespace

// ---- section views: a simple section of the round trip's member view cut
// through its reference point, arrows
// along +Y, placed at (3, 1.25) with scale 0.5, sheet body shown.
namespace {
void add_section_view(std::vector<Kind>& k) {
    k.push_back({"RT_SECTION_VIEW",
                 [](Model&) {
                     tag parent = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &parent), 0);
                     assoc_position_record cut{};
                     cut.assoc_type = KX_DRF_DWG_POS;
                     cut.dwg_pos[0] = 1.5, cut.dwg_pos[1] = 1.25;
                     const tag d = rt_drawing();
                     const double step[3] = {1, 0, 0}, arrow[3] = {0, 1, 0}, ref[2] = {3, 1.25};
                     tag v = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_simple_sxview(d, 0.5, step, arrow, parent, &cut, ref, &v), 0);
                     sxview_display_record disp{1, 0, 1, 1, 0.125};
                     EXPECT_EQ(KX_DRAW_set_sxview_display(v, &disp), 0);
                     return v;
                 },
                 [](Out& o, tag t) {
                     logical is = 0;
                     o.code("is", KX_DRAW_is_sxview(t, &is))("section", is);
                     tag line = NULL_TAG;
                     o.code("line", KX_DRAW_ask_sxline_of_sxview(t, &line));
                     sxview_display_record disp{};
                     o.code("display", KX_DRAW_ask_sxview_display(t, &disp))("sheet body", disp.sheet_body)(
                         "value 8", disp.display_8)("clocking", disp.clocking)("tolerance", disp.clocking_tolerance);
                     int n = 0;
                     tag* solids = nullptr;
                     o.code("solids", KX_DRAW_ask_sxsolids_of_sxview(t, 1, &n, &solids))("count", n);
                     for (int i = 0; i < n; ++i) {
                         int ne = 0;
                         tag* edges = nullptr;
                         o.code("edges", KX_DRAW_ask_sxedges_of_sxsolid(solids[i], &ne, &edges))("edge count", ne)(
                             "area", SX_ask_section_area(solids[i]));
                         KX_free(edges);
                     }
                     KX_free(solids);
                     double hatched = 0;
                     for (const auto& h : host::drawing::view_hatches(t))
                         for (const auto& l : h.lines) hatched += std::hypot(l[1][0] - l[0][0], l[1][1] - l[0][1]);
                     o("hatched", hatched);
                 },
                 nullptr,
                 {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model&) {
                     tag found = NULL_TAG;
                     const tag d = rt_drawing();
                     int n = 0;
                     unsigned int* views = nullptr;
                     if (d != NULL_TAG) DWG_ask_views_of_drawing(d, &n, &views);
                     for (int i = 0; i < n && found == NULL_TAG; ++i)
                         if (SX_is_sxview(views[i]) != 0) found = views[i];
                     if (views) SM_free(views);
                     return found;
                 }});
}
void add_flat_table(std::vector<Kind>& k) {
    // A flat pattern of the bent plate made by the part's formula for every
    // bend (k 0.5 in place of the plate's 0.37), kept in its flat-pattern
    // table: the table's records read back, and the flat made again after
    // reopening still takes the part's formula.
    k.push_back({"RT_FLAT_TABLE",
                 [](Model& m) {
                     kx::smd::set_module_flag(1);
                     const unsigned int part = host::parts::work_part();
                     char* was = nullptr;
                     SMDUTL_ask_def_baf(part, &was);
                     SMDUTL_set_def_baf(part, "(Radius+Thickness*0.5)*rad(Angle)");
                     SMDUTL_set_use_global_baf(part, 1);
                     // The plate's second flat pattern, on a layer of its
                     // own, with tolerances of its own, not brought along
                     // by the model's update (its name is the test's); the
                     // part's preferences as they were after.
                     smd_fp_prefs* was_fp = nullptr;
                     EXPECT_EQ(KX_SMD_ask_fp_prefs(&was_fp), 0);
                     smd_fp_prefs fp = *was_fp;
                     fp.mult_fp = true;
                     fp.layer = 23;
                     fp.chord_tol = 0.125;
                     fp.angle_tol = 2.75;
                     fp.auto_update = false;
                     fp.grid_size = 0;
                     fp.constraint = 0;
                     fp.curve_set = 0;
                     fp.formblk_lines = false;
                     EXPECT_EQ(KX_SMD_set_fp_prefs(&fp), 0);
                     tag flat = NULL_TAG;
                     const tag body = Model::body_of(m.find("BENT_PLATE"));
                     EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, Model::face(body, 0, 0, -1), &flat), 0);
                     EXPECT_EQ(KX_SMD_set_fp_prefs(was_fp), 0);
                     KX_free(was_fp->name);
                     KX_free(was_fp);
                     SMDUTL_set_use_global_baf(part, 0);
                     SMDUTL_set_def_baf(part, was);
                     SM_free(was);
                     return flat;
                 },
                 [](Out& o, tag t) {
                     const unsigned int part = host::parts::work_part();
                     int tables = 0;
                     for (unsigned int tb = TBL_cycle_tables(part, 0); tb != 0; tb = TBL_cycle_tables(part, tb)) {
                         if (TBL_ask_table_type(tb) != SMDFLAT_TABLE) continue;
                         unsigned int flat = 0, owner = 0;
                         SMDFLAT_read_table_record(tb, SMDFLAT_RECORD_FLAT, 1, 1, &flat);
                         SMDFLAT_read_table_record(tb, SMDFLAT_RECORD_OWNER, 1, 1, &owner);
                         if (flat != t) continue;
                         ++tables;
                         o("owner is the table's body", owner == TBL_ask_table_body(tb) ? 1 : 0);
                     }
                     o("tables", tables);
                     display_properties d{};
                     o.code("layer", KX_OBJ_ask_display_properties(t, &d))("layer", d.layer);
                     SMDFLAT_layout_t* layout = nullptr;
                     SMDFLAT__initialize_layout(&layout);
                     o.code("structure", SMDFLAT_ask_structure(t, layout))("chord", layout->chord_tol)(
                         "angle", layout->angle_tol)("auto update", layout->auto_update);
                     for (int i = 0; i < layout->n_curves; ++i) {
                         display_properties line{};
                         KX_OBJ_ask_display_properties(layout->curves[i].curve, &line);
                         if (line.layer != 23) o("line off the layer", i);
                     }
                     SMDFLAT__free_layout(layout);
                 },
                 [](Model& m, tag t) {
                     kx::smd::set_module_flag(1);
                     const tag body = Model::body_of(m.find("BENT_PLATE"));
                     tag flat = t;
                     ASSERT_EQ(KX_SMD_update_flat_pattern(body, &flat), 0);
                     int n = 0;
                     tag* curves = nullptr;
                     ASSERT_EQ(KX_SMD_ask_fp_add_curves(flat, &n, &curves), 0);
                     int bends = 0;
                     for (int i = 0; i < n; ++i) {
                         double radius = 0, angle = 0, thickness = 0, developed = 0;
                         if (KX_SMD_ask_bend_line_data(curves[i], &radius, &angle, &thickness, &developed, nullptr,
                                                       nullptr) != 0)
                             continue;
                         ++bends;
                         EXPECT_NEAR(developed, (radius + thickness * 0.5) * angle * kPi / 180, 1e-9);
                     }
                     EXPECT_EQ(bends, 1);
                     KX_free(curves);
                 }});
    k.back().needs = {"BENT_PLATE"};
}
}  // namespace

// ---- general flanges of the other section kinds on 100 x 50 x 2 plates at
// y = 3600: at z = 150 a record-form flange whose web turns towards a
// smart direction (62 degrees) over a bend whose radius runs from 3 to 5
// (its stations' laws and the direction kept; the bend's ring linear in
// the radius), at z = 200 an argument-form flange of section curves (a
// closed 2 x 22 outline standing on the plate's edge, swept along it).
namespace {
void add_gflange_kinds(std::vector<Kind>& k) {
    constexpr double pi = 3.14159265358979323846;
    k.push_back({"RT_GFLANGE_DIRECTION",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG;
                     plate_top_and_edge(3600, 150, &top, &edge);
                     int per[1] = {1}, dir[1] = {1};
                     string_list edges{1, per, dir, &edge};
                     KX_MODL_law law{};
                     law.method = 1;
                     std::strcpy(law.u.values.start_value, "3");
                     std::strcpy(law.u.values.end_value, "5");
                     KX_MODL_parm start{}, r{}, a{}, l{};
                     std::strcpy(start.u.expression, "0.0");
                     r.method = 2;
                     r.u.law = &law;
                     std::strcpy(a.u.expression, "90");
                     std::strcpy(l.u.expression, "20");
                     int ids[1] = {4};
                     KX_MODL_vector v{};
                     v.u.components[1] = std::cos(62 * pi / 180);
                     v.u.components[2] = std::sin(62 * pi / 180);
                     KX_MODL_gflange_law_dir_section section{1, &start, &r, &a, &l, ids, &v, 0};
                     KX_MODL_gflange_options options{};
                     options.infer_thickness = 1;
                     options.no_spine = 1;
                     std::strcpy(options.r_value, "1");
                     std::strcpy(options.tolerance, "0.01");
                     std::strcpy(options.min_sample_points, "5");
                     KX_MODL_gflange_data data{};
                     data.bend_edges = &edges;
                     data.section_kind = 3;
                     data.section = &section;
                     data.n_target_faces = 1;
                     data.target_faces = &top;
                     data.options = &options;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_gflange(&data, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_gflange_data* got = nullptr;
                     o.code("ask", KX_MODL_ask_gflange(t, &got));
                     if (got) {
                         o("kind", got->section_kind);
                         const auto* s = static_cast<const KX_MODL_gflange_law_dir_section*>(got->section);
                         if (got->section_kind == 3 && s) {
                             o("stations", s->n_stations)("radius method", s->values_1[0].method);
                             o("direction", s->direction->u.components, 3);
                         }
                         KX_MODL_free_gflange_data(got);
                     }
                     // 62 / 360 of the ring at the mean radius 4, the web 20 x 2.
                     const double expected = 100 * 50 * 2 + 62.0 / 360 * pi * (2 * 4 * 2 + 4) * 100 + 4000;
                     o("volume off", std::fabs(volume_of(Model::body_of(t)) - expected) < 1e-4 ? 0 : 1);
                 }});
    k.push_back({"RT_GFLANGE_SECTION",
                 [](Model&) {
                     tag top = NULL_TAG, edge = NULL_TAG;
                     plate_top_and_edge(3600, 200, &top, &edge);
                     const auto at = [](double y, double z) { return std::array<double, 3>{30, 3650 + y, 200 + z}; };
                     const std::array<double, 3> corners[4] = {at(0, 0), at(2, 0), at(2, 22), at(0, 22)};
                     std::vector<tag> curves;
                     for (int i = 0; i < 4; ++i) {
                         const auto& a = corners[i];
                         const auto& b = corners[(i + 1) % 4];
                         line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
                         tag c = NULL_TAG;
                         EXPECT_EQ(KX_CURVE_create_line(&d, &c), 0);
                         curves.push_back(c);
                     }
                     int per[1] = {1}, dir[1] = {1}, sper[1] = {4};
                     string_list edges{1, per, dir, &edge}, sections{1, sper, dir, curves.data()};
                     KX_MODL_parm p[4] = {};
                     const char* texts[4] = {"0.0", "3", "90", "20"};
                     for (int i = 0; i < 4; ++i) std::strcpy(p[i].u.expression, texts[i]);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_general_flange(top, &edges, nullptr, &sections, 1, 0, 0, 0, "2", "0.01",
                                                             &p[0], &p[1], &p[2], &p[3], &t),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     KX_MODL_gflange_data* got = nullptr;
                     o.code("ask", KX_MODL_ask_gflange(t, &got));
                     if (got) {
                         o("kind", got->section_kind);
                         KX_MODL_free_gflange_data(got);
                     }
                     o("volume", volume_of(Model::body_of(t)));
                 },
                 [](Model&, tag t) { EXPECT_EQ(KX_MODL_update(), 0); EXPECT_NEAR(volume_of(Model::body_of(t)), 10000 + 4400, 1e-6); }});
}
}  // namespace

// ---- a broken view: TOP imported onto RT_DRAWING at (8, 6) at scale 0.05,
// keeping the piece left of its reference point; two break regions, the
// first placed 0.25 to the right of the view, the second 0.5 to the right
// of the first and 0.4 higher.
namespace {
tag broken_view_of_rt_drawing() {
    const tag d = rt_drawing();
    int n = 0;
    unsigned int* views = nullptr;
    if (d != NULL_TAG) DWG_ask_views_of_drawing(d, &n, &views);
    tag found = NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i)
        if (VIEW_is_broken(views[i]) != 0) found = views[i];
    if (views) SM_free(views);
    return found;
}
// The four lines of the view around the sheet box x0..x1, y0..y1.
std::vector<KX_DRAW_break_region_curve> break_box(tag part, tag view, double x0, double x1, double y0, double y1) {
    double r[9];
    VIEW_ask_orientation(view, r);
    const std::array<std::array<double, 2>, 4> p = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    std::vector<KX_DRAW_break_region_curve> out;
    for (std::size_t i = 0; i < 4; ++i) {
        double ends[6];
        int at = 0;
        for (const auto& s : {p[i], p[(i + 1) % 4]}) {
            const auto v = host::drawing::sheet_point_to_view(view, s);
            for (int k = 0; k < 3; ++k) ends[at++] = v[0] * r[k] + v[1] * r[3 + k];
        }
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        VDE_convert_to_view(view, l);
        out.push_back({l, 0, 0});
    }
    return out;
}
void add_broken_view(std::vector<Kind>& k) {
    k.push_back({"RT_BROKEN_VIEW",
                 [](Model& m) {
                     const tag d = rt_drawing();
                     EXPECT_EQ(KX_DRAW_open_drawing(d), 0);
                     tag top = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
                     view_import_record info;
                     KX_DRAW_initialize_view_info(&info);
                     info.view_scale = 0.05;
                     const double ref[2] = {8, 6};
                     tag v = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_import_view(d, top, ref, &info, &v), 0);
                     tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
                     for (int i = 0; i < 3; ++i) KX_SO_create_scalar_double(m.part, 0, 0, &s[i]);
                     tag anchor = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_point_3_scalars(m.part, 0, s, &anchor), 0);
                     auto own = break_box(m.part, v, 5, 7.5, 4, 8);
                     tag got = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_break_region(v, anchor, 4, own.data(), &got), 0);
                     auto second = break_box(m.part, v, 8.5, 9.5, 4, 8), third = break_box(m.part, v, 10, 11, 4, 8);
                     tag r2 = NULL_TAG, r3 = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_break_region(v, anchor, 4, second.data(), &r2), 0);
                     EXPECT_EQ(KX_DRAW_create_break_region(v, anchor, 4, third.data(), &r3), 0);
                     KX_DRAW_break_region_data data{};
                     EXPECT_EQ(KX_DRAW_ask_break_region_data(r2, &data), 0);
                     data.position_kind = 1, data.position_value = 0.25;
                     EXPECT_EQ(KX_DRAW_set_break_region_data(r2, &data), 0);
                     EXPECT_EQ(KX_DRAW_ask_break_region_data(r3, &data), 0);
                     data.position_kind = 1, data.position_value = 0.5, data.position_a = static_cast<int>(r2);
                     data.position_c = 40;
                     EXPECT_EQ(KX_DRAW_set_break_region_data(r3, &data), 0);
                     return v;
                 },
                 [](Out& o, tag t) {
                     logical broken = VIEW_is_broken(t);
                     o("broken", broken);
                     int n = 0;
                     tag* regions = nullptr;
                     o.code("regions", KX_DRAW_ask_break_regions(t, &n, &regions)).text("regions", labels(regions, n));
                     for (int i = 0; i < n; ++i) {
                         KX_DRAW_break_region_data data{};
                         o.code("data", KX_DRAW_ask_break_region_data(regions[i], &data))
                             .text("primary", label(data.parent_view))("kind", data.position_kind)(
                                 "gap", data.position_value)
                             .text("target", label(static_cast<tag>(data.position_a)))("shift", data.position_c)(
                                 "reserved", data.position_b + data.position_d);
                         double ref[2] = {}, clip[4] = {};
                         o.code("ref", KX_DRAW_ask_drawing_ref_pt(regions[i], ref))("x", ref[0])("y", ref[1]);
                         VIEW_ask_xy_clip(regions[i], clip);
                         o("clip", clip, 4);
                     }
                     KX_free(regions);
                     double clip[4] = {};
                     VIEW_ask_xy_clip(t, clip);
                     o("own clip", clip, 4);
                 },
                 nullptr,
                 {"RT_DRAWING"},
                 [](Model&) { return broken_view_of_rt_drawing(); }});
}
}  // namespace

// ---- break-out sections: a 40 x 20 x 10 box at x 9600 in the round trip's
// member view (TOP), cut inside the loop x 9590..9620, y -5..25 (lines of
// the view, the second a construction line) down to z 4: its 20 x 20 face
// cut (400), crosshatched.
namespace {
void add_breakout(std::vector<Kind>& k) {
    k.push_back({"RT_BREAKOUT",
                 [](Model& m) {
                     ruled_box(m, "BKOT_BOX", 9600, 0, 0, 9640, 20, 10);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     const double c[4][2] = {{9590, -5}, {9620, -5}, {9620, 25}, {9590, 25}};
                     std::vector<tag> curves;
                     for (int i = 0; i < 4; ++i) {
                         const double ends[6] = {c[i][0], c[i][1], 0, c[(i + 1) % 4][0], c[(i + 1) % 4][1], 0};
                         unsigned int l = 0;
                         ES_create_line_in_part(m.part, ends, &l);
                         VDE_convert_to_view(view, l);
                         curves.push_back(l);
                     }
                     tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
                     const double at[3] = {9610, 10, 4};
                     for (int i = 0; i < 3; ++i) EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, at[i], &s[i]), 0);
                     tag base = NULL_TAG;
                     EXPECT_EQ(KX_SO_create_point_3_scalars(m.part, 0, s, &base), 0);
                     logical construction[4] = {0, 1, 0, 0};
                     breakout_data_record data{base, NULL_TAG, 4, curves.data(), construction, 0, 1};
                     tag line = NULL_TAG;
                     EXPECT_EQ(KX_DRAW_create_breakout(view, &data, &line), 0);
                     return line;
                 },
                 [](Out& o, tag t) {
                     tag view = NULL_TAG;
                     breakout_data_record data{};
                     o.code("data", KX_DRAW_ask_breakout_data(t, &view, &data));
                     o.text("view", label(view))("curves", data.num_curves)("through", data.through_model)(
                         "hatching", data.hidden_hatching)("base", data.base_point != NULL_TAG ? 1 : 0)(
                         "direction", data.direction != NULL_TAG ? 1 : 0);
                     for (int i = 0; i < data.num_curves; ++i) o("construction", data.construction[i]);
                     KX_free(data.curves);
                     KX_free(data.construction);
                     o("area", SX_ask_breakout_area(t));
                     double hatched = 0;
                     for (const auto& h : host::drawing::breakout_hatches(view))
                         for (const auto& l : h.lines) hatched += std::hypot(l[1][0] - l[0][0], l[1][1] - l[0][1]);
                     o("hatched", hatched);
                 },
                 nullptr,
                 {"RT_DRAWING", "RT_MEMBER_VIEW"}});
}
}  // namespace

// ---- section-line display: the line of RT_SECTION_VIEW with its own
// display record (head type 4, control 3, sizes off the defaults), a hinge
// along its step through two drawing positions, and the redisplay the edit
// made; read back, the record, the hinge and the redisplay are as set.
namespace {
// The line of the first section view on RT_DRAWING.
tag rt_section_line() {
    const tag d = rt_drawing();
    int n = 0;
    unsigned int* views = nullptr;
    if (d != NULL_TAG) DWG_ask_views_of_drawing(d, &n, &views);
    tag line = NULL_TAG;
    for (int i = 0; i < n && line == NULL_TAG; ++i)
        if (SX_is_sxview(views[i]) != 0) EXPECT_EQ(KX_DRAW_ask_sxline_of_sxview(views[i], &line), 0);
    if (views) SM_free(views);
    return line;
}
void add_section_line_display(std::vector<Kind>& k) {
    k.push_back({"RT_SECTION_LINE_DISPLAY",
                 [](Model&) {
                     const tag line = rt_section_line();
                     sxline_display_record disp{0.35, 0.9, 27.5, 0.15, 0.45, 4, 3};
                     EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &disp, 2), 0);
                     hinge_line_record hinge{};
                     hinge.hinge_type = 3;
                     hinge.u.positions.first.assoc_type = KX_DRF_DWG_POS;
                     hinge.u.positions.first.dwg_pos[0] = 1.1, hinge.u.positions.first.dwg_pos[1] = 1.25;
                     hinge.u.positions.second = hinge.u.positions.first;
                     hinge.u.positions.second.dwg_pos[0] = 1.9;
                     EXPECT_EQ(KX_DRAW_redefine_sxline_hinge(line, &hinge, 0), 0);
                     return line;
                 },
                 [](Out& o, tag t) {
                     sxline_display_record disp{};
                     int value = 0;
                     o.code("display", KX_DRAW_ask_sxline_display(t, &disp, &value))("value", value);
                     const double sizes[5] = {disp.arrow_size, disp.arrow_length, disp.arrow_angle,
                                              disp.arrow_past_part, disp.arrow_stub_length};
                     o("sizes", sizes, 5)("head type", disp.arrow_head_type)("control", disp.arrow_head_control);
                     for (int field : {7, 12, 13}) {
                         auto* v = static_cast<double*>(SX_ask_sxline_field(field, t));
                         o((std::string("field ") + std::to_string(field)).c_str(), v, 3);
                         SM_free(v);
                     }
                     ANN_assoc_line_t hinge{};
                     SX_ask_hinge_of_sxline(t, &hinge);
                     o("hinge type", hinge.type)("hinge from", hinge.first.position, 3)("hinge to", hinge.second.position, 3);
                     int mode = -1, first = -1;
                     const int redisplays = SX_ask_sxline_redisplay(t, &mode, &first);
                     o("redisplays", redisplays)("mode", mode)("first display", first);
                 },
                 nullptr,
                 {"RT_DRAWING", "RT_MEMBER_VIEW", "RT_SECTION_VIEW"},
                 [](Model&) { return rt_section_line(); }});
}
}  // namespace

// ---- an annotation on RT_MEMBER_VIEW: a dimension hung on the two ends of
// a box edge 37 long, with a leader word, an arrow on its second end and a
// line block between the ends; read back, its associations, their points
// in the view and the arrow are as made.
namespace {
void add_annotation(std::vector<Kind>& k) {
    k.push_back({"RT_ANNOTATION",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "ANNO_BOX", 9700, 0, 0, 9737, 23, 11));
                     const double a[3] = {9700, 0, 0}, b[3] = {9737, 0, 0};
                     const tag edge = Model::edge(box, a, b);
                     EXPECT_NE(edge, NULL_TAG);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     host::annotation::AnnotationSpec spec;
                     spec.type = 26, spec.subtype = 4;
                     spec.part = m.part;
                     spec.views = {view};
                     spec.assocs = {{edge, view, 6, 0}, {edge, view, 6, 100}};
                     spec.leaders = {3};
                     host::annotation::ArrowSpec arrow;
                     arrow.on = 2;
                     arrow.length = 4.5;
                     spec.arrows = {arrow};
                     spec.lines = {{.id = 2, .word = 5, .from = 1, .to = 2, .ends = {}, .segments = 1,
                                    .line_segments = 3}};
                     return host::annotation::build(spec);
                 },
                 [](Out& o, tag t) {
                     drf_assoc_info* info = nullptr;
                     const int n = KX_DRF__ask_assoc_info(t, &info);
                     o("associations", n);
                     for (int i = 1; i <= n; ++i) {
                         double p[3] = {};
                         ANN_ASSOC_ask_point(t, i, p);
                         const drf_assoc_info& a = info[i - 1];
                         o.text("object", label(a.object))("type", a.assoc_type)("modifier", a.assoc_modifier)(
                             "point", p, 3);
                     }
                     KX_free(info);
                     drf_arrow_info* arrows = nullptr;
                     o.code("arrow", KX_DRF__ask_arrow_info(t, 1, &arrows));
                     if (arrows) {
                         o("arrow type", arrows[0].arrow_type)("origin", arrows[0].origin, 3)("length",
                                                                                                 arrows[0].length);
                         KX_free(arrows);
                     }
                     drf_line_subentity* lines = nullptr;
                     const int blocks = KX_DRF__ask_line_subentity(t, &lines);
                     o("lines", blocks);
                     for (int i = 0; lines && i < blocks; ++i) {
                         o("id", lines[i].id)("segments", lines[i].num_segments)("position", lines[i].position);
                         KX_free(lines[i].segments);
                         KX_free(lines[i].points);
                     }
                     KX_free(lines);
                 },
                 nullptr,
                 {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) {
                     const std::vector<unsigned int> made = host::annotation::annotations_of(m.part);
                     return made.empty() ? NULL_TAG : made.front();
                 }});
}
}  // namespace

// ---- text annotations on RT_MEMBER_VIEW: a note, a label with a leader to
// a box edge's first end and a text block, an id symbol and a feature
// control frame with a leader from its corner 3; read back, their lines,
// lettering, measured boxes, outline, compartments and leaders are as made.
namespace {
void text_answers(Out& o, tag t) {
    const host::annotation::TextAnnotationView v = host::annotation::text_annotation(t);
    o("found", v.found)("subtype", v.subtype)("value", v.value);
    for (const std::string& l : v.lines) o.text("line", l);
    o("font", v.lettering.font)("size", v.lettering.size)("width", v.box.width)("height", v.box.height);
    o("origin", v.origin.data(), 3)("symbol", v.symbol_type)("outline", v.outline, 2);
    o("leader kind", v.leader_kind)("attachment", v.attachment)("corner", v.frame_corner);
    for (const auto& row : v.compartments)
        for (double w : row) o("compartment", w);
    for (const auto& b : v.blocks) {
        o("block", b.kind)("at", b.format.position, 2);
        for (const std::string& l : b.lines) o.text("block line", l);
    }
    drf_line_subentity* lines = nullptr;
    const int n = KX_DRF__ask_line_subentity(t, &lines);
    o("leader lines", n);
    for (int i = 0; lines && i < n; ++i) {
        if (lines[i].points) o("ends", lines[i].points[0], 6);
        KX_free(lines[i].segments);
        KX_free(lines[i].points);
    }
    KX_free(lines);
}

// The text annotation of the subtype (a note by its kept value 9).
tag text_annotation_of(Model& m, int subtype) {
    for (tag t : host::objects::objects_of_part(m.part)) {
        const host::annotation::TextAnnotationView v = host::annotation::text_annotation(t);
        if (v.found && v.subtype == subtype && (subtype != 1 || v.value == 9)) return t;
    }
    return NULL_TAG;
}

// The two ends of the box's edge from a to b in the member view "VIEW@1",
// as dimension associations (first end, then second).
void edge_end_assocs(tag box, const double a[3], const double b[3], ANN_assoc_object_t ends[2]) {
    for (int i = 0; i < 2; ++i) {
        ANN_ASSOC_init_assoc_object(&ends[i]);
        ends[i].object = Model::edge(box, a, b);
        ends[i].type = 6, ends[i].modifier = i;
        EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &ends[i].view), 0);
    }
}

void rt_line(drf_text_line& l, const char* text) {
    std::memset(l, 0, KX_DRF_LINE_SIZE);
    std::strncpy(l, text, KX_DRF_LINE_SIZE - 1);
}

void add_text_annotations(std::vector<Kind>& k) {
    static const double origin[3] = {9760, 40, 0}, leader[3] = {9750, 30, 0};
    auto edge_assoc = [](Model& m, const char* name, double x) {
        const tag box = Model::body_of(ruled_box(m, name, x, 0, 0, x + 31, 17, 9));
        const double a[3] = {x, 0, 0}, b[3] = {x + 31, 0, 0};
        annotation_assoc r;
        KX_DRF_init_object_structure(&r);
        r.object = Model::edge(box, a, b);
        EXPECT_NE(r.object, NULL_TAG);
        EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &r.object_view), 0);
        return r;
    };
    k.push_back({"RT_TEXT_NOTE",
                 [](Model&) {
                     const char* texts[] = {"HOLE", "DIA 20"};
                     tag note = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(2, texts, origin, 9, &note), 0);
                     return note;
                 },
                 text_answers, nullptr, {"RT_DRAWING"}, [](Model& m) { return text_annotation_of(m, 1); }});
    k.push_back({"RT_TEXT_LABEL",
                 [edge_assoc](Model& m) {
                     const annotation_assoc r = edge_assoc(m, "LABEL_BOX", 9800);
                     drf_text_line lines[2];
                     rt_line(lines[0], "EDGE"), rt_line(lines[1], "END");
                     tag label = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_label(2, lines, origin, 1, &r, leader, &label), 0);
                     int kind = 12, n = 1;
                     const double at[2] = {9770, 45};
                     EXPECT_EQ(KX_DRF_cre_text_block(&label, &kind, at, &n, lines), 0);
                     return label;
                 },
                 text_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return text_annotation_of(m, 2); }});
    k.push_back({"RT_TEXT_ID_SYMBOL",
                 [](Model&) {
                     tag symbol = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_id_symbol(6, "7", "B", origin, 2, 2, nullptr, leader, &symbol), 0);
                     return symbol;
                 },
                 text_answers, nullptr, {"RT_DRAWING"}, [](Model& m) { return text_annotation_of(m, 3); }});
    k.push_back({"RT_TEXT_FRAME",
                 [edge_assoc](Model& m) {
                     const annotation_assoc r = edge_assoc(m, "FRAME_BOX", 9850);
                     drf_text_line lines[1];
                     rt_line(lines[0], "<&70><+>POS<+>0.25<+>A<+><&90>");
                     tag frame = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_gdt_symbol(1, lines, origin, 3, 1, &r, leader, 3, &frame), 0);
                     return frame;
                 },
                 text_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return text_annotation_of(m, 4); }});
    // A horizontal dimension across a box edge's ends in the member view
    // (section "DIMS"): its value, texts, box and arrows read back as made.
    k.push_back({"RT_DIMENSION",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "DIM_BOX", 9950, 0, 0, 9987, 17, 9));
                     const double a[3] = {9950, 0, 0}, b[3] = {9987, 0, 0};
                     ANN_assoc_object_t ends[2];
                     edge_end_assocs(box, a, b, ends);
                     DIM_dim_data_t dim;
                     DIM_init_dim_data(&dim);
                     TEXT_p_t line = TEXT_create_string("TYP");
                     dim.n_appended = 1, dim.appended = &line;
                     ANN_ann_data_t ann;
                     ANN_init_ann_data(&ann);
                     ann.origin[0] = 9960, ann.origin[1] = 60;
                     tag t = NULL_TAG;
                     EXPECT_EQ(DIM_HORIZ_create_dimension(&ends[0], &ends[1], &dim, &ann, &t), 0);
                     TEXT_free(line);
                     return t;
                 },
                 [](Out& o, tag t) {
                     const host::annotation::DimensionView v = host::annotation::dimension(t);
                     o("found", v.found)("subtype", v.subtype)("value", v.value).text("text", v.text);
                     for (const std::string& l : v.appended) o.text("appended", l);
                     o("origin", v.origin.data(), 3)("box", v.box.data(), 2);
                     o("arrows", ANN_ARROW_ask_num_arrows(t))("lines", ANN_ask_record_count(t, ANN_LINE_BLOCK));
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part))
                         if (host::annotation::dimension(t).found) return t;
                     return NULL_TAG;
                 }});
}
// The drafting preferences as the whole record shows them: the integers,
// the reals and the two symbol texts.
void preference_answers(Out& o, int status, const int* ints, const double* reals, const char* radius,
                        const char* diameter) {
    o.code("ask", status);
    std::vector<double> as_reals(ints, ints + KX_DRF_INT_PREFERENCES);
    o("ints", as_reals.data(), KX_DRF_INT_PREFERENCES)("reals", reals, KX_DRF_REAL_PREFERENCES);
    o.text("radius", radius).text("diameter", diameter);
}

// A note by its kept value.
tag note_of_value(Model& m, int value) {
    for (tag t : host::objects::objects_of_part(m.part)) {
        const host::annotation::TextAnnotationView v = host::annotation::text_annotation(t);
        if (v.found && v.subtype == 1 && v.value == value) return t;
    }
    return NULL_TAG;
}

void add_drafting_preferences(std::vector<Kind>& k) {
    // The part's settings (section "DPRF"): read back as the current ones.
    k.push_back({"RT_DRAFTING_PREFERENCES",
                 [](Model&) {
                     int ints[KX_DRF_INT_PREFERENCES];
                     double reals[KX_DRF_REAL_PREFERENCES];
                     char radius[KX_DRF_SYMBOL_TEXT_SIZE], diameter[KX_DRF_SYMBOL_TEXT_SIZE];
                     EXPECT_EQ(KX_DRF_ask_preferences(ints, reals, radius, diameter), 0);
                     // The material stays: reading one loads its pattern for the
                     // session, which the breakouts hatch with.
                     ints[6] = 9, ints[3] = 4, ints[24] = 32, ints[31] = DPREF_MATERIAL_KEEP;
                     ints[17] = 3, std::strcpy(radius, "RND");
                     ints[18] = 4;
                     reals[20] = 27.5, reals[49] = 37.25, reals[15] = 1.625, reals[12] = 2.125;
                     EXPECT_EQ(KX_DRF_set_preferences(ints, reals, radius, diameter), 0);
                     return Model::point("RT_DRAFTING_PREFERENCES", 0, 0, -910);
                 },
                 [](Out& o, tag) {
                     int ints[KX_DRF_INT_PREFERENCES];
                     double reals[KX_DRF_REAL_PREFERENCES];
                     char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, diameter[KX_DRF_SYMBOL_TEXT_SIZE] = {};
                     const int st = KX_DRF_ask_preferences(ints, reals, radius, diameter);
                     preference_answers(o, st, ints, reals, radius, diameter);
                 }});
    // A note's own settings (section "DPRO") and the layout they give it.
    static const double origin[3] = {9900, 40, 0};
    k.push_back({"RT_OBJECT_PREFERENCES",
                 [](Model&) {
                     const char* texts[] = {"CHAMFER", "2 X 45"};
                     tag note = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(2, texts, origin, 11, &note), 0);
                     int ints[KX_DRF_INT_PREFERENCES];
                     double reals[KX_DRF_REAL_PREFERENCES];
                     char radius[KX_DRF_SYMBOL_TEXT_SIZE], diameter[KX_DRF_SYMBOL_TEXT_SIZE];
                     EXPECT_EQ(KX_DRF_ask_object_preferences(note, ints, reals, radius, diameter), 0);
                     reals[4] = 5.25, reals[46] = 0.875;
                     ints[30] = 7, ints[17] = 2, ints[31] = DPREF_MATERIAL_KEEP;
                     EXPECT_EQ(KX_DRF_set_object_preferences(note, ints, reals, radius, diameter), 0);
                     ANN_set_vertical_note(note, 1);
                     return note;
                 },
                 [](Out& o, tag t) {
                     int ints[KX_DRF_INT_PREFERENCES];
                     double reals[KX_DRF_REAL_PREFERENCES];
                     char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, diameter[KX_DRF_SYMBOL_TEXT_SIZE] = {};
                     const int st = KX_DRF_ask_object_preferences(t, ints, reals, radius, diameter);
                     preference_answers(o, st, ints, reals, radius, diameter);
                     const host::annotation::TextAnnotationView v = host::annotation::text_annotation(t);
                     o("vertical", v.vertical)("width", v.box.width)("height", v.box.height);
                 },
                 nullptr, {"RT_DRAWING"}, [](Model& m) { return note_of_value(m, 11); }});
}
}  // namespace

// ---- dimension sets on RT_MEMBER_VIEW (section "DSET"): a horizontal
// chain over a box edge at shares 0, 25, 60 and 100 of its 40 (10, 14, 16
// along the edge) with its offset set to 6.5, and a vertical baseline over
// the box's edge along y at the same shares of its 17 (4.25, 10.2, 17).
// The view is turned 35 degrees: the members measure the drawing's x and
// y, cos 35 of those (their texts as the preferences made before them
// format them). Read back, each set's class, orientation, offset and
// its members' texts and places are as made.
namespace {
tag dimension_set(Model& m, const char* name, double x0, bool baseline, int orientation,
                  const std::vector<double>& along) {
    const tag box = Model::body_of(ruled_box(m, name, x0, 0, 0, x0 + 40, 17, 9));
    const double a[3] = {x0, 0, 0}, b[3] = {orientation == DIM_SET_HORIZONTAL ? x0 + 40 : x0,
                                            orientation == DIM_SET_HORIZONTAL ? 0 : 17.0, 0};
    const tag edge = Model::edge(box, a, b);
    EXPECT_NE(edge, NULL_TAG);
    tag view = NULL_TAG;
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
    DIM_associativity_t points[4];
    const int shares[4] = {0, 25, 60, 100};
    for (int i = 0; i < 4; ++i) {
        ANN_assoc_object_t o;
        ANN_ASSOC_init_assoc_object(&o);
        o.object = edge, o.view = view, o.type = 10, o.modifier = shares[i];
        DIM_transfer_ann_assoc_to_associativity(&o, &points[i]);
    }
    DIM_creation_data_t* data = DIM_alloc_creation_data();
    DIM_add_new_associativity(data, &points[0]);
    DIM_add_new_associativity(data, &points[1]);
    data->origin[0] = orientation == DIM_SET_HORIZONTAL ? 40 : -30, data->origin[1] = 45;
    const DIM_SET_creation_parms_t parms{data, orientation};
    const OM_class_t cls = baseline ? DIM_BASELINE_ask_class() : DIM_CHAIN_ask_class();
    const tag set = OM_ask_tag(OM_ask_class_descriptor(cls)->create(&parms));
    for (int i = 1; i < 3; ++i) {
        DIM_replace_associativities(data, &points[baseline ? 0 : i], &points[i + 1], 0);
        DIM_SET_add_member(set, data);
    }
    DIM_free_creation_data(data);
    int n = 0;
    unsigned int* members = nullptr;
    DIM_SET_ask_members(set, &n, &members);
    EXPECT_EQ(n, static_cast<int>(along.size()));
    for (int i = 0; i < n && i < static_cast<int>(along.size()); ++i)
        EXPECT_NEAR(host::annotation::dimension(members[i]).value, along[i] * std::cos(35 * kPi / 180), 1e-9) << i;
    SM_free(members);
    return set;
}

void dimension_set_answers(Out& o, tag t) {
    const int chain = DIM_CHAIN_is_chain_dimension(t);
    double offset = 0;
    if (chain) DIM_CHAIN_ask_offset_prefs(t, &offset);
    else DIM_BASELINE_ask_offset_prefs(t, &offset);
    o("chain", chain)("baseline", DIM_BASELINE_is_baseline_dimension(t))("orientation", DIM_SET_ask_orientation(t))(
        "offset", offset);
    int n = 0;
    unsigned int* members = nullptr;
    DIM_SET_ask_members(t, &n, &members);
    o("members", n);
    for (int i = 0; i < n; ++i) {
        const host::annotation::DimensionView v = host::annotation::dimension(members[i]);
        o.text("text", v.text)("subtype", v.subtype)("origin", v.origin.data(), 3);
        o("in the set", static_cast<int>(DIM_SET_is_member_of_chain_or_baseline(members[i]) &&
                                         (chain ? DIM_CHAIN_ask_chain_dimension(members[i])
                                                : DIM_BASELINE_ask_baseline_dimension(members[i])) == t));
    }
    SM_free(members);
}

tag dimension_set_of(Model& m, int (*is)(unsigned int)) {
    for (tag t : host::objects::objects_of_part(m.part))
        if (is(t)) return t;
    return NULL_TAG;
}

void add_dimension_sets(std::vector<Kind>& k) {
    k.push_back({"RT_CHAIN_SET",
                 [](Model& m) {
                     const tag set = dimension_set(m, "CHAIN_BOX", 10100, false, DIM_SET_HORIZONTAL, {10, 14, 16});
                     DIM_CHAIN_set_offset_prefs(set, 6.5);
                     return set;
                 },
                 dimension_set_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return dimension_set_of(m, DIM_CHAIN_is_chain_dimension); }});
    k.push_back({"RT_BASELINE_SET",
                 [](Model& m) {
                     return dimension_set(m, "BASELINE_BOX", 10200, true, DIM_SET_VERTICAL, {4.25, 10.2, 17});
                 },
                 dimension_set_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return dimension_set_of(m, DIM_BASELINE_is_baseline_dimension); }});
}
// Ordinate dimensioning (section "ORDN"): an origin on a box edge's end
// in the member view, a vertical margin from it and a dimension at the
// edge's other end, each answering as made.
tag ordinate_of(Model& m, int kind) {
    for (tag t : host::objects::objects_of_part(m.part))
        if (const host::annotation::OrdinateView v = host::annotation::ordinate(t); v.found && v.kind == kind) return t;
    return NULL_TAG;
}

void ordinate_answers(Out& o, tag t) {
    const host::annotation::OrdinateView v = host::annotation::ordinate(t);
    o("found", v.found)("kind", v.kind)("direction", v.direction)("offset", v.offset)("length", v.length);
    o("value", v.value).text("text", v.text)("display", v.display)("named", v.named)("origin kind", v.origin_kind);
    o("point", v.point.data(), 3)("line", v.line.data(), 6);
    for (const std::string& l : v.appended) o.text("appended", l);
}

void add_ordinates(std::vector<Kind>& k) {
    k.push_back({"RT_ORDINATE_ORIGIN",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "ORD_BOX", 10300, 0, 0, 10337, 17, 9));
                     const double a[3] = {10300, 0, 0}, b[3] = {10337, 0, 0};
                     const tag edge = Model::edge(box, a, b);
                     double e[6];
                     em20_(&edge, e);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_ordinate_origin(edge, 1, e[0] < 10300.5 ? 1 : 2, view, 2, 0, 2, &t), 0);
                     return t;
                 },
                 ordinate_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return ordinate_of(m, 1); }});
    k.push_back({"RT_ORDINATE_MARGIN",
                 [](Model& m) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_ordinate_margin(1, 2, ordinate_of(m, 1), 7.25, 31, 0, 0, &t), 0);
                     return t;
                 },
                 ordinate_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW", "RT_ORDINATE_ORIGIN"},
                 [](Model& m) { return ordinate_of(m, 2); }});
    k.push_back({"RT_ORDINATE_DIMENSION",
                 [](Model& m) {
                     const tag origin = ordinate_of(m, 1);
                     unsigned int edge = 0;
                     int type = 0, modifier = 0;
                     ANN_ASSOC_ask_data(origin, 1, &edge, &type, &modifier);
                     double e[6];
                     em20_(&edge, e);
                     drf_text_line lines[1];
                     rt_line(lines[0], "TYP");
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_ordinate_dim(origin, NULL_TAG, edge, 1, e[0] < 10300.5 ? 2 : 1, 9990, 40,
                                                          0, 1, nullptr, 1, lines, 2, 0, &t),
                               0);
                     return t;
                 },
                 ordinate_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW", "RT_ORDINATE_ORIGIN"},
                 [](Model& m) { return ordinate_of(m, 3); }});
    // A margin measured by a cylindrical dimension, converted: the offset
    // cylindrical centerline (section "CLIN") that the dimension now points
    // at, with its integer parameter ("DIMS") and the part's drafting flag
    // word ("DFLG") set.
    k.push_back({"RT_MARGIN_CENTERLINE",
                 [](Model& m) {
                     const tag origin = ordinate_of(m, 1);
                     tag margin = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_ordinate_margin(0, 1, origin, -6.5, 28, 0, 0, &margin), 0);
                     unsigned int edge = 0;
                     int type = 0, modifier = 0;
                     ANN_ASSOC_ask_data(origin, 1, &edge, &type, &modifier);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     annotation_assoc ends[2];
                     for (annotation_assoc& a : ends) KX_DRF_init_object_structure(&a), a.object_view = view;
                     ends[0].object = margin, ends[0].assoc_type = 1, ends[0].assoc_modifier = 1;
                     ends[1].object = edge, ends[1].assoc_type = 1, ends[1].assoc_modifier = 2;
                     const dimension_text text{nullptr, 0, nullptr};
                     const double at[3] = {150, 120, 0};
                     tag dim = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_cylindrical_dim(&ends[0], &ends[1], &text, at, &dim), 0);
                     EXPECT_EQ(KX_DRF_margin_to_cline(m.part), 0);
                     unsigned int centerline = 0;
                     ANN_ASSOC_ask_data(dim, 1, &centerline, &type, &modifier);
                     return tag(centerline);
                 },
                 [](Out& o, tag t) {
                     centerline_answers(o, t);
                     unsigned int dim = 0;
                     ANN_ASSOC_ask_ann_obj(t, 1, &dim);
                     int ints[DIM_PARM_INTS] = {};
                     if (dim != 0) es2670_(&dim, ints);
                     o("dimension", dim != 0 ? 1 : 0)("centerline word", ints[DIM_PARM_CENTERLINE]);
                     o("flags", acom_[MARGIN_ACOM_FLAGS_WORD]);
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW", "RT_ORDINATE_ORIGIN"}});
}
// Assorted parts (annotations of section "ANNO"): an aid and a dimension
// of two lines, an arc of two pairs, two arrows (one of the default type)
// and a text on the drawing, each answering its pieces as made.
tag assorted_of(Model& m, int type, int subtype) {
    for (tag t : host::objects::objects_of_part(m.part)) {
        int ty = 0, sub = 0;
        if (KX_OBJ_ask_type_and_subtype(t, &ty, &sub) == 0 && ty == type && sub == subtype) return t;
    }
    return NULL_TAG;
}

void assorted_answers(Out& o, tag t) {
    drf_line_subentity* lines = nullptr;
    const int n_lines = KX_DRF__ask_line_subentity(t, &lines);
    o("line blocks", n_lines);
    for (int i = 0; i < n_lines; ++i) {
        o("line id", lines[i].id)("line position", lines[i].position);
        if (lines[i].points) o("line points", lines[i].points[0], 6);
        KX_free(lines[i].segments);
        KX_free(lines[i].points);
    }
    KX_free(lines);
    drf_arc_info* arcs = nullptr;
    const int n_arcs = KX_DRF__ask_arc_info(t, &arcs);
    o("arc blocks", n_arcs);
    for (int i = 0; i < n_arcs; ++i) {
        o("arc", arcs[i].geometry, 3)("arc start", arcs[i].start_angle)("arc end", arcs[i].end_angle);
        KX_free(arcs[i].segments);
    }
    if (arcs) KX_free(arcs[0].assoc_info);
    KX_free(arcs);
    const int n_arrows = ANN_ARROW_ask_num_arrows(t);
    o("arrows", n_arrows);
    drf_arrow_info* arrows = nullptr;
    if (n_arrows > 0 && KX_DRF__ask_arrow_info(t, n_arrows, &arrows) == 0 && arrows) {
        for (int i = 0; i < n_arrows; ++i)
            o("arrow type", arrows[i].arrow_type)("arrow fill", arrows[i].fill)("arrow", arrows[i].origin, 2)(
                "arrow direction", arrows[i].direction);
    }
    KX_free(arrows);
    for (const host::annotation::TextBlockView& b : host::annotation::text_blocks(t)) {
        o("text kind", b.kind)("text at", b.format.position, 2);
        for (const std::string& l : b.lines) o.text("text line", l);
    }
    o("open", DRF_ask_assortpart_open(t));
}

tag make_assorted(bool dimension) {
    int arc_counts[1] = {2};
    double arc_data[7] = {10410, 37, 6.5, 0.25, 1.5, 2.25, 3.5};
    int arrow_types[2] = {3, 0};
    double arrow_data[6] = {10402, 41, 0.75, 10419, 33, 2.5};
    int line_counts[2] = {1, 2};
    double line_data[12] = {10401, 30, 10425, 36, 10403, 45, 10411, 52, 10424, 49, 10428, 58};
    int text_counts[1] = {2};
    char first[] = "ASSORTED", second[] = "2 PLACES";
    char* text_lines[2] = {first, second};
    double positions[2] = {10405, 62};
    const assortpart_arc_data arcs{1, arc_counts, arc_data};
    const assortpart_arrow_data arrows{2, arrow_types, arrow_data};
    const assortpart_line_data lines{2, line_counts, line_data};
    const assortpart_text_data texts{1, text_counts, text_lines, positions};
    tag t = NULL_TAG;
    const int st = dimension ? KX_DRF_create_assortpart_dim(&arcs, &arrows, &lines, &texts, &t)
                             : KX_DRF_create_assortpart_aid(&arcs, &arrows, &lines, &texts, &t);
    EXPECT_EQ(st, 0);
    return t;
}

void add_assorted_parts(std::vector<Kind>& k) {
    k.push_back({"RT_ASSORTED_AID",
                 [](Model&) {
                     const tag t = make_assorted(false);
                     // Closed, so that its open state is read back too.
                     kx5565_(&t);
                     return t;
                 },
                 assorted_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return assorted_of(m, 25, ANN_SUBTYPE_ASSORTED); }});
    k.push_back({"RT_ASSORTED_DIMENSION", [](Model&) { return make_assorted(true); }, assorted_answers, nullptr,
                 {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) { return assorted_of(m, 26, ANN_SUBTYPE_ASSORTED_DIM); }});
}

// A note whose origin is tied at an offset from the text note: the tie
// (its type, its text and offset) is read back with the part.
tag origin_tied_note(Model& m) {
    for (tag t : host::objects::objects_of_part(m.part)) {
        const host::annotation::TextAnnotationView v = host::annotation::text_annotation(t);
        if (v.found && v.subtype == 1 && v.value == 13) return t;
    }
    return NULL_TAG;
}

void add_origin_ties(std::vector<Kind>& k) {
    k.push_back({"RT_ORIGIN_TIE",
                 [](Model& m) {
                     const char* texts[] = {"TIED"};
                     const double at[3] = {9790, 75, 0};
                     tag note = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(1, texts, at, 13, &note), 0);
                     associative_origin a{};
                     a.origin_type = 7;
                     a.offset_text = text_annotation_of(m, 1);
                     a.offset[0] = 12.5, a.offset[1] = -6.75;
                     EXPECT_EQ(KX_DRF_set_associative_origin(note, &a, nullptr), 0);
                     return note;
                 },
                 [](Out& o, tag t) {
                     associative_origin a{};
                     double at[3] = {};
                     o.code("ask", KX_DRF_ask_associative_origin(t, &a, at))("type", a.origin_type)(
                         "offset", a.offset, 2)("at", at, 3);
                     const host::annotation::TextAnnotationView text = host::annotation::text_annotation(a.offset_text);
                     o("text value", text.found ? text.value : -1)("text view", a.offset_value);
                 },
                 nullptr, {"RT_DRAWING", "RT_TEXT_NOTE"}, origin_tied_note});
}

// A crosshatch and an area fill (section "HTCH") of a rectangle of lines
// holed by a circle, in the member view: each answers its region, its
// lines, its boundaries and its own parameters as made.
std::vector<tag> hatch_outline(Model& m, const std::string& name) {
    std::vector<tag> objects = Model::rectangle(name, 10500, 10, 10540, 35, 0);
    objects.push_back(m.arc(name + "_HOLE", 10515, 20, 0, 4.5, 0, 2 * std::numbers::pi));
    return objects;
}

void hatch_answers(Out& o, tag t) {
    host::annotation::HatchRegion r;
    o("region", host::annotation::hatch_region(t, r) ? 1 : 0)("area", r.area)("loops", static_cast<int>(r.loops.size()))(
        "lines", static_cast<int>(r.lines.size()));
    if (!r.lines.empty()) o("first line", &r.lines[0][0][0], 2)("last line", &r.lines.back()[0][0], 2);
    int n = 0;
    tag* bounds = nullptr;
    o.code("boundaries", KX_DRF_ask_boundaries(t, &n, &bounds))("count", n);
    KX_free(bounds);
}

tag hatch_view() {
    tag view = NULL_TAG;
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
    return view;
}

void add_hatches(std::vector<Kind>& k) {
    k.push_back({"RT_CROSSHATCH",
                 [](Model& m) {
                     const std::vector<tag> objects = hatch_outline(m, "RT_XH");
                     const int counts[2] = {4, 1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_crosshatch(2, counts, objects.data(), hatch_view(), &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     hatch_answers(o, t);
                     char material[31] = {};
                     double a = 0, b = 0;
                     int st = -1;
                     KX_DRF_get_xhatch_parms(&t, material, &a, &b, &st);
                     o.code("parms", st).text("material", material)("distance", a)("angle", b);
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"}});
    k.push_back({"RT_AREA_FILL",
                 [](Model& m) {
                     const std::vector<tag> objects = hatch_outline(m, "RT_FILL");
                     const int counts[2] = {4, 1};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_areafill(2, counts, objects.data(), hatch_view(), &t), 0);
                     EXPECT_EQ(KX_DRF_set_areafill_material(t, 4), 0);
                     EXPECT_EQ(KX_DRF_set_areafill_scale(t, 1.75), 0);
                     EXPECT_EQ(KX_DRF_set_areafill_angle(t, 22.5), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     hatch_answers(o, t);
                     areafill_data d{};
                     o.code("fill", KX_DRF_ask_areafill_data(t, &d))("material", d.material)("scale", d.scale)(
                         "angle", d.angle)("third", d.third);
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"}});
}
// A custom symbol (section "USYM") of three named lines with a text that
// rewrote its note, a list text and an integer text, and a leader through
// one point to a line: it answers its pieces, its texts as kept, its
// leader's path and side, and its angle and scale as made.
tag custom_symbol_of(Model& m) {
    const OM_class_t cls = OM_ask_class_of_name(ANN_USRSYM_CLASS_NAME);
    for (tag t : host::objects::objects_of_part(m.part))
        if (cls != 0 && OM_is_subclass(OM_ask_class(t), cls) != 0 && ANN_USRSYM_is_sbf(t) == 0) return t;
    return NULL_TAG;
}

void add_custom_symbols(std::vector<Kind>& k) {
    k.push_back({"RT_CUSTOM_SYMBOL",
                 [](Model&) {
                     std::vector<tag> geometry = {Model::line("RT_CSYM_1", 10600, 10, 0, 10600, 60, 0),
                                                  Model::line("RT_CSYM_2", 10610, 5, 0, 10640, 5, 0),
                                                  Model::line("RT_CSYM_3", 10620, 60, 0, 10645, 70, 0)};
                     const double at[3] = {10650, 75, 0};
                     const char* first[] = {"CSYM NOTE"};
                     const char* second[] = {"CSYM LIST"};
                     tag n1 = NULL_TAG, n2 = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(1, first, at, 0, &n1), 0);
                     EXPECT_EQ(KX_DRF_create_note(1, second, at, 0, &n2), 0);
                     const char* list[] = {"L0", "L1", "L2"};
                     custom_symbol_text_data texts[3];
                     for (custom_symbol_text_data& t : texts) KX_DRF_initialize_custom_symbol_text_data(&t);
                     texts[0].note = n1, texts[0].text_type = 0, texts[0].text = "CSYM TEXT", texts[0].title = "T0";
                     texts[1].note = n2, texts[1].text_type = 2, texts[1].strings = list, texts[1].num_strings = 3;
                     texts[1].default_index = 2;
                     texts[2].note = n2, texts[2].text_type = 4;
                     texts[2].values[0] = 7.9, texts[2].values[1] = -3.2, texts[2].values[2] = 11;
                     double p[3] = {10625, 30, 0};
                     double* points[1] = {p};
                     custom_symbol_leader_segment segment{1, points};
                     custom_symbol_leader_data leaders;
                     KX_DRF_initialize_leader_data(&leaders);
                     leaders.num_leaders = 1, leaders.attach_objects = &geometry[0], leaders.segments = &segment;
                     leaders.orientation = 3;
                     custom_symbol_data d;
                     KX_DRF_initialize_custom_symbol_data(&d);
                     d.geometry = geometry.data(), d.num_geometry = 3;
                     d.texts = texts, d.num_texts = 3;
                     d.leaders = &leaders;
                     d.angle = 0.35, d.scale = 1.5;
                     d.origin[0] = 10630, d.origin[1] = 40;
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&d, &t), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     tag* pieces = nullptr;
                     o.code("pieces", KX_DRF_ask_custom_symbol_pieces(t, &n, &pieces))("count", n);
                     for (int i = 0; i < n; ++i) {
                         const std::string name = name_of(pieces[i]);
                         o.text("piece", name.empty() ? host::drawing::note_text(pieces[i]) : name);
                     }
                     KX_free(pieces);
                     ANN_SYMBOL_data_t data{};
                     ANN_SYMBOL_ask_symbol_data(t, &data);
                     for (int i = 0; i < data.n_texts; ++i) {
                         const host::symbols::AttributeText a = host::symbols::attribute_text(data.texts[i]);
                         o("type", a.type).text("title", a.title).text("note", host::drawing::note_text(a.note))(
                             "default", a.default_index)("strings", static_cast<int>(a.strings.size()));
                         for (const std::string& s : a.strings) o.text("string", s);
                         const double ints[3] = {double(a.integers[0]), double(a.integers[1]), double(a.integers[2])};
                         o("integers", ints, 3);
                     }
                     ANN_SYMBOL_free_symbol_data(&data);
                     for (const host::symbols::LeaderPath& l : host::symbols::leaders(t)) {
                         o("side", l.side).text("object", label(l.object));
                         for (const auto& p : l.points) o("point", p.data(), 3);
                     }
                     int ints[2] = {};
                     double reals[3] = {};
                     ANN_USRSYM_ask_symbol_parameters(t, 1, ints, reals);
                     o("angle", reals[0])("scale", reals[1]);
                 },
                 nullptr, {"RT_DRAWING"}, custom_symbol_of});
}

// A symbol placed from a symbol-font file (section "USYM", its font in the
// part's font table, section "SBFT"), turned, mirrored and flipped, and a
// note with two such symbols embedded in its text: each answers its data,
// flags, fonts and strokes as made. The file is needed only while they are
// made: placed symbols are read from the part.
// Runs `make` with a new symbol-font file current that defines RT_FLAG;
// the file is removed afterwards.
int rt_with_symbol_file(const std::string& prefix, const std::function<void()>& make) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kx_rt_" + std::to_string(::getpid()) + ".sbf")).string();
    std::filesystem::remove(file);
    int st = KX_DRF_create_sbf_file(file.c_str());
    if (st == 0) {
        const std::vector<tag> flag = {Model::line(prefix + "_1", 10700, 10, 0, 10700, 22, 0),
                                       Model::line(prefix + "_2", 10700, 22, 0, 10710, 19, 0),
                                       Model::line(prefix + "_3", 10710, 19, 0, 10700, 16, 0)};
        const double a[3] = {10700, 10, 0}, b[3] = {10710, 10, 0};
        st = KX_DRF_create_symbol_font("RT_FLAG", 1.5, a, b, 3, flag.data());
    }
    if (st == 0) make();
    std::filesystem::remove(file);
    return st;
}

symbol_create_data rt_placing(tag anchor, double angle, double length, double height) {
    symbol_create_data d{};
    KX_DRF_init_symbol_create_data(&d);
    std::strcpy(d.symbol_name, "RT_FLAG");
    d.anchor_point = anchor, d.angle = angle, d.length = length, d.height = height;
    return d;
}

void rt_strokes(Out& o, tag t) {
    const std::vector<std::array<double, 4>> strokes = host::symbols::strokes(t);
    o("strokes", static_cast<double>(strokes.size()));
    if (!strokes.empty()) o("first stroke", strokes.front().data(), 4)("last stroke", strokes.back().data(), 4);
}

// The objects of the symbols embedded in a note (type 194): where each
// stands, and its name and strokes as the library reads them.
void rt_embedded_symbol_objects(Out& o, tag t) {
    int count = 0;
    unsigned int* block = nullptr;
    ANN_USRSYM_ask_embedded_symbols(t, &count, &block);
    const std::vector<tag> symbols(block, block + count);
    if (block) SM_free(block);
    o("symbol objects", count);
    for (tag s : symbols) {
        unsigned int owner = 0;
        int text = 0, position = 0;
        ANN_USRSYM_ask_embedded_symbol_owner(s, &owner, &text, &position);
        o("in the note", owner == t ? 1 : 0)("text", text)("position", position);
        char name[KX_DRF_UDS_NAME_SIZE] = {};
        int n = 0;
        drf_symbol_stroke* strokes = nullptr;
        o.code("embedded font", KX_DRF_ask_embedded_uds_font_info(s, name, &n, &strokes)).text("name", name)("strokes", n);
        if (n > 0) o("last stroke x", strokes[n - 1].x)("last stroke y", strokes[n - 1].y);
        KX_free(strokes);
    }
}

tag rt_note_with_symbols(Model& m) {
    for (tag t : host::objects::objects_of_part(m.part)) {
        int type = 0, subtype = 0, n = 0, fonts[512];
        if (KX_OBJ_ask_type_and_subtype(t, &type, &subtype) == 0 && type == 25 && subtype != ANN_SUBTYPE_SYMBOL &&
            KX_DRF_ask_symbols_used(t, &n, fonts) == 0 && n > 0)
            return t;
    }
    return NULL_TAG;
}

void add_file_symbols(std::vector<Kind>& k) {
    k.push_back({"RT_FILE_SYMBOL",
                 [](Model&) {
                     tag t = NULL_TAG;
                     EXPECT_EQ(rt_with_symbol_file("RT_SBF_PLACED", [&] {
                                   symbol_create_data d =
                                       rt_placing(Model::point("RT_SBF_AT", 10720, 30, 0), 27.5, 12, 5);
                                   EXPECT_EQ(KX_DRF_place_symbol(&d, true, true, &t), 0);
                               }),
                               0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     symbol_data s{};
                     logical mirror = false, flip = false, is_sbf = false;
                     o.code("data", KX_DRF_ask_symbol_data(t, &s))("anchor", s.anchor_point, 3)(
                          "orientation", s.orientation_point, 3)("angle", s.angle)("length", s.length)(
                          "height", s.height)("font", s.symbol_font);
                     o.code("flags", KX_DRF_ask_symbol_mirror_and_flip(t, &mirror, &flip))("mirror", mirror)(
                          "flip", flip);
                     o.code("is sbf", KX_DRF_is_sbf_symbol(t, &is_sbf))("sbf", is_sbf);
                     rt_strokes(o, t);
                 },
                 nullptr, {"RT_DRAWING"},
                 [](Model& m) {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         logical is_sbf = false;
                         if (KX_DRF_is_sbf_symbol(t, &is_sbf) == 0 && is_sbf) return t;
                     }
                     return tag(NULL_TAG);
                 }});
    k.push_back({"RT_EMBEDDED_SYMBOLS",
                 [](Model&) {
                     const char* texts[] = {"SYMBOLS HERE"};
                     const double at[3] = {10730, 45, 0};
                     tag note = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &note), 0);
                     EXPECT_EQ(rt_with_symbol_file("RT_SBF_EMBEDDED", [&] {
                                   symbol_create_data d =
                                       rt_placing(Model::point("RT_SBF_IN", 10735, 45, 0), 0, 4, 2);
                                   EXPECT_EQ(KX_DRF_add_symbol_to_object(&d, note), 0);
                                   d.length = 6;
                                   EXPECT_EQ(KX_DRF_add_symbol_to_object(&d, note), 0);
                               }),
                               0);
                     return note;
                 },
                 [](Out& o, tag t) {
                     int n = 0, fonts[512] = {};
                     o.code("used", KX_DRF_ask_symbols_used(t, &n, fonts))("count", n);
                     for (int i = 0; i < n; ++i) o("font", fonts[i]);
                     rt_strokes(o, t);
                     rt_embedded_symbol_objects(o, t);
                 },
                 nullptr, {"RT_DRAWING"}, rt_note_with_symbols});
}
// Centerlines (section "CLIN") of arcs in the member view: a linear one
// through two, a full bolt circle through three and an offset centre point
// of one; each answers its type, its info counts and its lines and arcs as
// laid out. The linear one follows its second arc moved along the row.
annotation_assoc rt_in_member_view(tag object) {
    annotation_assoc a{};
    a.object = object;
    a.object_view = hatch_view();
    return a;
}

void centerline_answers(Out& o, tag t) {
    int type = 0;
    double origin[3] = {};
    centerline_info* info = nullptr;
    o.code("info", KX_DRF_ask_centerline_info(t, &type, origin, &info))("type", type)("origin", origin, 3);
    if (info) {
        o("line blocks", info->num_line_subentities)("arcs", info->num_arcs)("assoc", info->num_assoc);
        for (int i = 0; i < info->num_assoc; ++i) o.text("object", label(info->assoc_info[i].object));
        for (int i = 0; i < info->num_line_subentities; ++i) {
            KX_free(info->line_subentities[i].segments);
            KX_free(info->line_subentities[i].points);
        }
        for (int i = 0; i < info->num_arcs; ++i) KX_free(info->arcs[i].segments);
        if (info->arcs) KX_free(info->arcs[0].assoc_info);
        KX_free(info->line_subentities);
        KX_free(info->arcs);
        KX_free(info->assoc_info);
        KX_free(info);
    }
    const host::centerlines::CenterlineView v = host::centerlines::centerline(t);
    o("found", v.found ? 1 : 0)("kind", v.kind)("mode", v.mode)("offset kind", v.offset_kind)("distance", v.distance)(
        "centre", v.centre.data(), 3)("radius", v.radius)("lines", static_cast<int>(v.lines.size()))(
        "arc count", static_cast<int>(v.arcs.size()));
    for (const auto& l : v.lines) o("line", l.data(), 6);
    for (const auto& a : v.arcs) o("arc", a.data(), 5);
}

// The span along x of a centerline's lines on the drawing.
double centerline_span(tag t) {
    double lo = 1e300, hi = -1e300;
    for (const auto& l : host::centerlines::centerline(t).lines) {
        lo = std::min({lo, l[0], l[3]});
        hi = std::max({hi, l[0], l[3]});
    }
    return hi - lo;
}

// Weld symbols (section "WSYM"): the symbol on a line in the member view,
// its record read back, a top seam on the line and a side seam whose point
// follows the line when it is made longer.
void weld_symbol_answers(Out& o, tag t) {
    double origin[3] = {};
    label_info* info = nullptr;
    weld_symbol_data d{};
    o.code("weld", KX_DRF_ask_weld_symbol(t, origin, &info, &d))("origin", origin, 3);
    for (const weld_side_data& s : d.sides) {
        o("kind", s.kind)("codes", std::vector<double>(s.codes, s.codes + 3).data(), 3);
        for (const auto& text : s.texts) o.text("text", text);
    }
    o.text("label", d.label_text)("size", d.size)("flag", d.symbol_flag)("value", d.value);
    if (info) o("texts", info->num_text)("leaders", info->num_leaders);
    KX_DRF_free_label(&info);
    const host::annotation::WeldSymbolView v = host::annotation::weld_symbol(t);
    o("seams", static_cast<double>(v.seams.size()));
    for (const host::annotation::WeldSeam& s : v.seams) {
        o("seam kind", s.kind).text("entity", label(s.entity)).text("curve", label(s.curve));
        o.text("objects", labels(s.objects.data(), static_cast<int>(s.objects.size())))("top", s.top ? 1 : 0);
        double p[3] = {};
        if (s.point != 0) o.code("point", KX_CURVE_ask_point_data(s.point, p))("at", p, 3);
    }
}

double weld_seam_x(tag t) {
    const host::annotation::WeldSymbolView v = host::annotation::weld_symbol(t);
    double p[3] = {};
    for (const host::annotation::WeldSeam& s : v.seams)
        if (s.point != 0) KX_CURVE_ask_point_data(s.point, p);
    return p[0];
}

void add_weld_symbols(std::vector<Kind>& k) {
    k.push_back({"RT_WELD_SYMBOL",
                 [](Model&) {
                     const tag seam = Model::line("RT_WELD_LINE", 11000, 0, 0, 11100, 0, 0);
                     weld_symbol_data d{};
                     d.sides[0].kind = 3, d.sides[1].kind = 8;
                     d.sides[0].codes[1] = 14, d.sides[1].codes[2] = 27;
                     std::strcpy(d.sides[0].texts[0], "6");
                     std::strcpy(d.sides[1].texts[3], "50-150");
                     std::strcpy(d.label_text, "FIELD");
                     d.symbol_flag = 1, d.value = 31, d.size = 4.5;
                     const annotation_assoc a = rt_in_member_view(seam);
                     const double origin[3] = {260, 140, 0};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_weld_symbol(2, origin, &a, 1, &d, &t), 0);
                     const tag marked[1] = {seam};
                     EXPECT_EQ(KX_DRF_create_top_seam(t, seam, 1, marked, 1, &d), 0);
                     const double reference[3] = {11030, 5, 0};
                     EXPECT_EQ(KX_DRF_create_side_seam(t, seam, seam, reference, &d), 0);
                     return t;
                 },
                 weld_symbol_answers,
                 [](Model& m, tag t) {
                     // The line made twice as long: the seam's point stays at
                     // three tenths of it.
                     EXPECT_NEAR(weld_seam_x(t), 11030, 1e-6);
                     line_data l{{11000, 0, 0}, {11200, 0, 0}};
                     ASSERT_EQ(KX_CURVE_edit_line_data(m.find("RT_WELD_LINE"), &l), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     EXPECT_NEAR(weld_seam_x(t), 11060, 1e-6);
                 },
                 {"RT_DRAWING", "RT_MEMBER_VIEW"}});
}

void add_centerlines(std::vector<Kind>& k) {
    k.push_back({"RT_CLINE_LINEAR",
                 [](Model& m) {
                     const annotation_assoc row[2] = {
                         rt_in_member_view(m.arc("RT_CLINE_A", 10800, 20, 0, 3, 0, 2 * std::numbers::pi)),
                         rt_in_member_view(m.arc("RT_CLINE_B", 10830, 20, 0, 3, 0, 2 * std::numbers::pi))};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_linear_cline(2, row, &t), 0);
                     return t;
                 },
                 centerline_answers,
                 [](Model& m, tag t) {
                     // The second arc 10 further along the row: the line grows.
                     const double before = centerline_span(t);
                     arc_data a{};
                     ASSERT_EQ(KX_CURVE_ask_arc_data(m.find("RT_CLINE_B"), &a), 0);
                     a.arc_center[0] += 10;
                     ASSERT_EQ(KX_CURVE_edit_arc_data(m.find("RT_CLINE_B"), &a), 0);
                     ASSERT_EQ(KX_MODL_update(), 0);
                     ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
                     EXPECT_GT(centerline_span(t), before + 1);
                 },
                 {"RT_DRAWING", "RT_MEMBER_VIEW"}});
    k.push_back({"RT_CLINE_BOLT",
                 [](Model& m) {
                     const annotation_assoc ring[3] = {
                         rt_in_member_view(m.arc("RT_CLINE_C", 10900, 20, 0, 2, 0, 2 * std::numbers::pi)),
                         rt_in_member_view(m.arc("RT_CLINE_D", 10940, 20, 0, 2, 0, 2 * std::numbers::pi)),
                         rt_in_member_view(m.arc("RT_CLINE_E", 10940, 50, 0, 2, 0, 2 * std::numbers::pi))};
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_3pt_cline_fbolt(3, ring, &t), 0);
                     return t;
                 },
                 centerline_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"}});
    k.push_back({"RT_CLINE_OFFSET_POINT",
                 [](Model& m) {
                     const annotation_assoc arc =
                         rt_in_member_view(m.arc("RT_CLINE_F", 10980, 20, 0, 4, 0, 2 * std::numbers::pi));
                     tag t = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_offctrpt_cx(&arc, 12.5, &t), 0);
                     return t;
                 },
                 centerline_answers, nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"}});
}
// A cylindrical dimension across a box edge's ends in the member view with
// appended text before, above and below (section "DIMS", the rows that go
// on past the integer parameters) and its double flag 0: the half shown.
void add_appended_text(std::vector<Kind>& k) {
    k.push_back({"RT_DIMENSION_APPENDED",
                 [](Model& m) {
                     const tag box = Model::body_of(ruled_box(m, "APPENDED_BOX", 11300, 0, 0, 11331, 17, 9));
                     const double a[3] = {11300, 0, 0}, b[3] = {11331, 0, 0};
                     ANN_assoc_object_t ends[2];
                     edge_end_assocs(box, a, b, ends);
                     DIM_dim_data_t dim;
                     DIM_init_dim_data(&dim);
                     ANN_ann_data_t ann;
                     ANN_init_ann_data(&ann);
                     ann.origin[0] = 11310, ann.origin[1] = 70;
                     tag t = NULL_TAG;
                     EXPECT_EQ(DIM_CYL_create_dimension(&ends[0], &ends[1], &dim, &ann, &t), 0);
                     char l1[] = "2X", l2[] = "SEE NOTE 4", l3[] = "B", l4[] = "TYP";
                     char* before[] = {l1};
                     char* above[] = {l2, l3};
                     char* below[] = {l4};
                     const appended_text entries[] = {{2, 1, before}, {1, 2, above}, {0, 1, below}};
                     EXPECT_EQ(KX_DRF_set_appended_text(t, 3, entries), 0);
                     int change = -1;
                     EXPECT_EQ(KX_DRF_set_cyl_dim(t, 0, &change), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     const host::annotation::DimensionView v = host::annotation::dimension(t);
                     o("found", v.found)("value", v.value).text("text", v.text)("double", v.double_flag);
                     for (const auto& lines : v.placed) {
                         o("lines", static_cast<int>(lines.size()));
                         for (const std::string& l : lines) o.text("line", l);
                     }
                     o("text box", v.text_box.data(), 4)("blocks", static_cast<int>(v.blocks.size()));
                     o("arrows", ANN_ARROW_ask_num_arrows(t));
                     int n = 0;
                     appended_text* got = nullptr;
                     o.code("ask", KX_DRF_ask_appended_text(t, &n, &got))("entries", n);
                     for (int i = 0; i < n; ++i) o("location", got[i].location)("count", got[i].num_lines);
                     KX_DRF_free_appended_text(n, got);
                     KX_free(got);
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::annotation::DimensionView v = host::annotation::dimension(t);
                         if (v.found && !v.placed[ANN_APPENDED_BEFORE - 1].empty()) return t;
                     }
                     return NULL_TAG;
                 }});
}
// A label on a line that was deleted, kept as retained in the root part's
// retained colour, font and width (section "RETN", with those settings and
// the retained state).
void add_retained(std::vector<Kind>& k) {
    k.push_back({"RT_RETAINED_LABEL",
                 [](Model& m) {
                     const tag gone = Model::line("RETAINED_LINE", 10900, 5, 0, 10940, 5, 0);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     host::annotation::AnnotationSpec spec;
                     spec.subtype = 2;
                     spec.part = m.part;
                     spec.views = {view};
                     spec.assocs = {{gone, view, 6, 0}};
                     const tag label = host::annotation::build(spec);
                     EXPECT_EQ(KX_DRF_set_retain_color_font_width(57, 3, 1), 0);
                     EXPECT_EQ(KX_DRF_set_retained_state(1), 0);
                     EXPECT_EQ(KX_OBJ_delete_object(gone), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     logical retained = 0;
                     EXPECT_EQ(KX_DRF_is_annotation_retained(label, &retained), 0);
                     EXPECT_EQ(retained, 1);
                     return label;
                 },
                 [](Out& o, tag t) {
                     logical retained = 0;
                     int c = 0, f = 0, w = 0, s = 0;
                     o.code("retained", KX_DRF_is_annotation_retained(t, &retained))("is", retained);
                     o.code("look", KX_DRF_ask_retain_color_font_width(&c, &f, &w))("colour", c)("font", f)("width", w);
                     o.code("state", KX_DRF_ask_retained_state(&s))("of", s);
                 },
                 nullptr, {"RT_DRAWING", "RT_MEMBER_VIEW"}});
}


// A note shown while its controlling expression is not 0 (section "ACTL"):
// read back blanked and linked to the expression, it is shown again once
// the expression is 3. The hole of a holed block inherited into the
// member view as a diameter dimension (section "AINH"): read back, it
// answers the hole's diameter expression and follows its edit to 26.
double exp_value(tag exp) {
    double v = -1;
    return exp != NULL_TAG && KX_MODL_ask_exp_tag_value(exp, &v) == 0 ? v : -1;
}

tag inherited_dimension(Model& m) {
    for (tag t : host::objects::objects_of_part(m.part))
        if (host::annotation::inherited_feature_of(t) != 0) return t;
    return NULL_TAG;
}

void add_controlled_and_inherited(std::vector<Kind>& k) {
    k.push_back({"RT_CONTROLLED_NOTE",
                 [](Model&) {
                     tag gate = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_gate=0", &gate), 0);
                     const char* texts[] = {"CONTROLLED"};
                     const double at[3] = {10960, 40, 0};
                     tag note = NULL_TAG;
                     EXPECT_EQ(KX_DRF_create_note(1, texts, at, 17, &note), 0);
                     EXPECT_EQ(KX_DRF_add_controlling_exp(note, gate), 0);
                     return note;
                 },
                 [](Out& o, tag t) {
                     tag gate = NULL_TAG;
                     o.code("controlling", KX_DRF_ask_controlling_exp(t, &gate))("value", exp_value(gate))(
                         "blanked", ES_is_blanked(t));
                     int n = 0;
                     tag* objects = nullptr;
                     o.code("controlled", KX_DRF_ask_objects_controlled_by_exp(gate, &n, &objects))("count", n)(
                         "itself", n == 1 && objects[0] == t ? 1 : 0);
                     KX_free(objects);
                 },
                 [](Model&, tag t) {
                     EXPECT_EQ(ES_is_blanked(t), 1);
                     EXPECT_EQ(KX_MODL_edit_exp("rt_gate=3"), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_EQ(ES_is_blanked(t), 0);
                 },
                 {"RT_DRAWING"}, [](Model& m) { return note_of_value(m, 17); }});
    k.push_back({"RT_INHERITED_DIAMETER",
                 [](Model& m) {
                     double corner[3] = {11000, 11000, 0}, at[3] = {11050, 11025, -1}, up[3] = {0, 0, 1};
                     tag block = NULL_TAG, hole = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes_100_50_20, &block), 0);
                     EXPECT_EQ(KX_MODL_create_cylinder(2, Model::body_of(block), at, "22", "18", up, &hole), 0);
                     tag view = NULL_TAG;
                     EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("VIEW@1", &view), 0);
                     const std::string file = (std::filesystem::temp_directory_path() /
                                               ("rt_inherit_" + std::to_string(getpid()) + ".prt"))
                                                  .string();
                     std::filesystem::remove(file);
                     EXPECT_EQ(kxtest::write_inherit_template(file, {{"CYLINDER", "DIAMETER"}}), 0);
                     const int value = 3;
                     EXPECT_EQ(KX_DRF_inherit_feature_data(1, &hole, &value, 1, &view), 0);
                     std::filesystem::remove(file);
                     return inherited_dimension(m);
                 },
                 [](Out& o, tag t) {
                     o("driven by", exp_value(ANN_INH_ask_exp_tag_of_dim(t)));
                     o.text("text", kxtest::text_line(t, 1));
                 },
                 [](Model&, tag t) {
                     const tag diameter = ANN_INH_ask_exp_tag_of_dim(t);
                     ASSERT_NE(diameter, NULL_TAG);
                     char* assignment = nullptr;
                     ASSERT_EQ(KX_MODL_ask_exp_tag_string(diameter, &assignment), 0);
                     const std::string name(assignment, std::strchr(assignment, '=') - assignment);
                     KX_free(assignment);
                     EXPECT_EQ(KX_MODL_edit_exp((name + "=26").c_str()), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     EXPECT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
                     EXPECT_TRUE(kxtest::text_line(t, 1).ends_with("26")) << kxtest::text_line(t, 1);
                 },
                 {"RT_DRAWING", "RT_MEMBER_VIEW"}, inherited_dimension});
}

// A callout of three named notes and a named label in two rows, the label
// controlling (section "CALO"): read back with its rows, members and
// controlling member by name, and each member's callout.
tag callout_of(Model& m) {
    for (tag t : host::objects::objects_of_part(m.part))
        if (host::objects::require(t).cls == CALLOUT_ask_class()) return t;
    return NULL_TAG;
}

void add_callouts(std::vector<Kind>& k) {
    k.push_back({"RT_CALLOUT",
                 [](Model& m) {
                     std::vector<tag> notes;
                     for (int i = 0; i < 3; ++i) {
                         const char* texts[] = {"CALLOUT"};
                         const double at[3] = {11000.0 + 23 * i, 45, 0};
                         tag n = NULL_TAG;
                         EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &n), 0);
                         notes.push_back(Model::named(n, "RT_CALLOUT_NOTE_" + std::to_string(i + 1)));
                     }
                     host::annotation::AnnotationSpec spec;
                     spec.part = m.part;
                     spec.origin = {11090, 45, 0};
                     const tag label = Model::named(host::annotation::build(spec), "RT_CALLOUT_LABEL");
                     host::annotation::build_callout({{{notes[2], notes[0]}, {label, notes[1]}}, label});
                     return callout_of(m);
                 },
                 [](Out& o, tag t) {
                     tag controlling = NULL_TAG, back = NULL_TAG;
                     int rows = 0;
                     o.code("controlling", KX_DRF_ask_controlling_member_of_callout(t, &controlling))
                         .text("member", label(controlling));
                     o.code("rows", KX_DRF_ask_number_rows_in_callout(t, &rows))("count", rows);
                     for (int r = 0; r < rows; ++r) {
                         int n = 0;
                         tag* members = nullptr;
                         o.code("row", KX_DRF_ask_callout_row_members(t, r, &n, &members)).text("members", labels(members, n));
                         if (n > 0) {
                             o.code("callout", KX_DRF_ask_callout_of_annotation(members[n - 1], &back))("same", back == t);
                         }
                         KX_free(members);
                     }
                 },
                 nullptr, {}, callout_of});
}

// A tolerance feature on the top face of a 60 x 30 x 12 block, a datum
// feature on its front face with datum "A" and a datum reference frame of
// it, and a flatness frame of two frames (the second with a composite of
// the frame) on the top (section "TOLF"): read back with its faces, frames,
// zones, datum and frame references, the composite's precedence, and the
// part's standard.
void add_tolerancing(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_FEATURE",
                 [](Model& m) {
                     double corner[3] = {0, -9100, 0};
                     const char* sizes[3] = {"60", "30", "12"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     unsigned int top = Model::face(body, 0, 0, 1), front = Model::face(body, 0, -1, 0);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_set_gdt_standard(m.part, 3);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &front, &wall};
                     d.feature_type = 1;
                     const tag datum_feature = Model::named(TOL_FEAT_create_feature(m.part, &d), "RT_TOL_DATUM_FEATURE");
                     char label[] = "A";
                     TOL_FEAT_datum_data_t datum{};
                     datum.kind = TOL_DATUM_IDENTIFIER;
                     datum.label = label;
                     datum.item = 0;
                     const unsigned int a = TOL_FEAT_add_datum(datum_feature, &datum);
                     TOL_FEAT_frame_data_t refs{};
                     int modifier = 16;
                     refs.references[0] = {a, &modifier, 1, 1};
                     const unsigned int drf = TOL_FEAT_create_drf_single(m.part, &refs);
                     char flat[] = "flat top";
                     d.description.first = flat;
                     d.faces = {1, &top, &wall};
                     d.feature_type = 2;
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     FCF_frame_t second{};
                     second.zone.shape = 6;
                     second.zone.value.mm = {0, 0.0125, 4};
                     second.drf = TOL_FEAT_create_drf_composite(m.part, drf, 1);
                     FCF_data_t f{};
                     f.characteristic = 3;
                     f.first.zone.shape = 5;
                     f.first.zone.value.mm = {0, 0.05, 2};
                     f.first.zone.value.inch = {0, 0.002, 3};
                     f.first.zone.material_modifier = 17;
                     f.first.drf = drf;
                     f.second = &second;
                     TOL_FEAT_add_fcf(feature, &f);
                     return feature;
                 },
                 [](Out& o, tag t) {
                     TOL_FEAT_output_data_t* d = TOL_FEAT_ask_output_data(t);
                     o.text("description", d->data.description.first ? d->data.description.first : "");
                     o("type", d->data.feature_type)("faces", d->data.faces.num_faces);
                     if (d->data.faces.num_faces == 1) o.text("face", label(d->data.faces.faces[0]));
                     TOL_FEAT_free_output_data(d);
                     SM_free(d);
                     o("standard", TOL_FEAT_ask_gdt_standard(host::objects::require(t).part));
                     int n = 0;
                     unsigned int* fcfs = nullptr;
                     TOL_FEAT_ask_fcfs(t, &n, &fcfs);
                     o("frames", n);
                     for (int i = 0; i < n; ++i) {
                         FCF_data_t f{};
                         FCF_ask_data(fcfs[i], &f);
                         o("characteristic", f.characteristic)("fcf", FCF_is_fcf(fcfs[i]));
                         o("zone", f.first.zone.value.mm.value)("inch", f.first.zone.value.inch.value);
                         o("material", f.first.zone.material_modifier)("second", f.second != nullptr);
                         if (f.second) o("second zone", f.second->zone.value.mm.value)("shape", f.second->zone.shape);
                         if (f.second && f.second->drf != 0) {
                             unsigned int base = 0;
                             int precedence = -1;
                             TOL_FEAT_ask_drf_composite_values(f.second->drf, &base, &precedence);
                             o("precedence", precedence)("base is the first frame's", base == f.first.drf);
                         }
                         for (unsigned int drf : {f.first.drf, f.second ? f.second->drf : 0u}) {
                             if (drf == 0) continue;
                             TOL_FEAT_frame_data_t refs{};
                             TOL_FEAT_ask_frame_data(drf, &refs);
                             const unsigned int a = refs.references[0].datum;
                             o("modifiers", refs.references[0].num_material_modifiers)("option", refs.references[0].option);
                             TOL_FEAT_free_frame_data(&refs);
                             if (a == 0) continue;
                             TOL_FEAT_datum_data_t datum{};
                             TOL_FEAT_ask_datum_data(a, &datum);
                             o.text("datum", datum.label ? datum.label : "")
                                 .text("datum feature", label(TOL_FEAT_ask_feature_of_datum(a)));
                             TOL_FEAT_free_datum_data(&datum);
                         }
                         FCF_free_data(&f);
                     }
                     SM_free(fcfs);
                 }});
}

// A multiple datum "A-B" of the datum features on the front (A) and left
// (B) faces of a 50 x 25 x 8 block, made with a feature of its own on the
// top face, with a label of its own and an item, B with datum keywords 18
// and 4 (section "TOLF"): read back with its kind, label, item, aggregate
// flag and its members' labels, features and keywords.
void add_tolerance_datums(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_MULTIPLE_DATUM",
                 [](Model& m) {
                     double corner[3] = {0, -9500, 0};
                     const char* sizes[3] = {"50", "25", "8"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     unsigned int top = Model::face(body, 0, 0, 1), front = Model::face(body, 0, -1, 0),
                                  left = Model::face(body, -1, 0, 0);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     std::vector<unsigned int> members;
                     for (auto [face, name, text] : {std::tuple{front, "RT_TOL_DATUM_A", "A"},
                                                     std::tuple{left, "RT_TOL_DATUM_B", "B"}}) {
                         TOL_FEAT_data_t d{};
                         d.faces = {1, &face, &wall};
                         const tag feature = Model::named(TOL_FEAT_create_feature(m.part, &d), name);
                         TOL_FEAT_datum_data_t datum{};
                         datum.kind = TOL_DATUM_IDENTIFIER;
                         datum.label = const_cast<char*>(text);
                         members.push_back(TOL_FEAT_add_datum(feature, &datum));
                     }
                     TOL_FEAT_datum_data_t* data = TOL_FEAT_alloc_datum_data();
                     const TOL_FEAT_face_refs_t refs{1, &top, &wall};
                     TOL_FEAT_set_datum_feature_atts(data, &refs);
                     TOL_FEAT_set_datum_aggregate(data, 1);
                     TOL_FEAT_set_feature_types(data, 3, 0);
                     TOL_FEAT_datum_type_t type{};
                     type.kind = TOL_DATUM_MULTIPLE;
                     type.datums = members.data();
                     type.num_datums = 2;
                     type.third_item = 21;
                     TOL_FEAT_set_datum_type(data, &type);
                     const tag feature = TOL_FEAT_create_datum(m.part, data, nullptr);
                     TOL_FEAT_free_datum_data(data);
                     SM_free(data);
                     TOL_FEAT_set_datum_label(TOL_FEAT_ask_datum_of_feature(feature), "AB", 0);
                     const TOL_FEAT_keyword_t keywords[2] = {{18, {}}, {4, {}}};
                     TOL_FEAT_set_datum_keywords(members[1], 2, keywords);
                     return feature;
                 },
                 [](Out& o, tag t) {
                     const unsigned int datum = TOL_FEAT_ask_datum_of_feature(t);
                     TOL_FEAT_datum_data_t d{};
                     TOL_FEAT_ask_datum_data(datum, &d);
                     o("kind", d.kind)("item", d.third_item)("aggregate", d.aggregate)("members", d.num_datums);
                     o.text("label", d.label ? d.label : "");
                     for (int i = 0; i < d.num_datums; ++i) {
                         char* member = TOL_FEAT_ask_datum_label(d.datums[i]);
                         o.text("member", member ? member : "")
                             .text("member feature", label(TOL_FEAT_ask_feature_of_datum(d.datums[i])));
                         SM_free(member);
                         int n = 0;
                         TOL_FEAT_keyword_t* keywords = nullptr;
                         TOL_FEAT_ask_datum_keywords(d.datums[i], &n, &keywords);
                         for (int j = 0; j < n; ++j) o("member keyword", keywords[j].keyword);
                         SM_free(keywords);
                     }
                     TOL_FEAT_free_datum_data(&d);
                     o("datums", TOL_FEAT_ask_num_datums(t))("type", TOL_FEAT_ask_feature_type(t));
                 }});
}

// The top and bottom of a 36 x 18 x 9 block as a feature of two walls
// (section "TOLF"): a size tolerance of limits and fits (designation "h9",
// inch class "LC" 4, fit type 2), a depth tolerance, its wall-thickness
// tolerance, and a profile frame whose first zone holds profile data of
// mode 3: read back with each of them.
void add_tolerance_size_data(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_SIZE_DATA",
                 [](Model& m) {
                     double corner[3] = {0, -9900, 0};
                     const char* sizes[3] = {"36", "18", "9"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     unsigned int faces[2] = {Model::face(body, 0, 0, 1), Model::face(body, 0, 0, -1)};
                     int walls[2] = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {2, faces, walls};
                     d.feature_type = 4;
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     TOL_FEAT_size_tolerance_t size{};
                     size.size_value_type = 3;
                     size.display_kind = 4;
                     size.upper.no_expression = size.lower.no_expression = 1;
                     size.upper.mm = {0, 0.0, 3};
                     size.lower.mm = {0, -0.043, 3};
                     size.tol_format = 2;
                     char h[] = "h", lc[] = "LC";
                     const TOL_FEAT_limits_and_fits_t fit{h, lc, 4, 9, 2};
                     TOL_FEAT_set_size_tolerance(feature, &size, &fit);
                     size.upper.mm = {0, 0.25, 2};
                     TOL_FEAT_set_depth_tolerance(feature, &size);
                     size.upper.mm = {0, 0.15, 2};
                     size.lower.mm = {0, 0.05, 2};
                     TOL_FEAT_set_wall_thickness(feature, &size);
                     FCF_data_t f{};
                     f.characteristic = 7;
                     f.first.zone.shape = 7;
                     f.first.zone.value.mm = {0, 0.1, 2};
                     f.first.zone.profile_mode = 3;
                     f.first.zone.profile.mm = {0, 0.03, 3};
                     f.first.zone.profile.inch = {0, 0.0012, 4};
                     TOL_FEAT_add_fcf(feature, &f);
                     return feature;
                 },
                 [](Out& o, tag t) {
                     TOL_FEAT_limits_and_fits_t fit{};
                     o("fit", TOL_FEAT_ask_limits_and_fits(t, &fit));
                     o.text("designation", fit.metric_designation ? fit.metric_designation : "")
                         .text("class", fit.inch_class ? fit.inch_class : "");
                     o("metric", fit.metric_value)("inch", fit.inch_value)("fit type", fit.fit_type);
                     TOL_FEAT_free_limits_and_fits(&fit);
                     TOL_FEAT_size_tolerance_t size{};
                     o("size", TOL_FEAT_ask_size_tolerance(t, &size))("lower", size.lower.mm.value);
                     TOL_FEAT_free_size_tolerance(&size);
                     o("depth", TOL_FEAT_ask_depth_tolerance(t, &size))("upper", size.upper.mm.value);
                     TOL_FEAT_free_size_tolerance(&size);
                     o("wall feature", TOL_FEAT_is_wall_thickness_feature(t));
                     o("wall", TOL_FEAT_ask_wall_thickness(t, &size))("upper", size.upper.mm.value)(
                         "lower", size.lower.mm.value);
                     TOL_FEAT_free_size_tolerance(&size);
                     int n = 0;
                     unsigned int* fcfs = nullptr;
                     TOL_FEAT_ask_fcfs(t, &n, &fcfs);
                     for (int i = 0; i < n; ++i) {
                         FCF_data_t f{};
                         FCF_ask_data(fcfs[i], &f);
                         o("profile mode", f.first.zone.profile_mode)("profile", f.first.zone.profile.mm.value)(
                             "places", f.first.zone.profile.mm.decimal_places)("inch", f.first.zone.profile.inch.value);
                         FCF_free_data(&f);
                     }
                     SM_free(fcfs);
                 }});
}

// The structure of tolerance features on a 24 x 12 x 8 block: a region
// feature on its top between two 4 x 4 x 2 blocks standing on it, with two
// sub-features, a complex feature of one of them and a retained, linked
// feature; the part's region parameters.
void add_tolerance_structure(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_STRUCTURE",
                 [](Model& m) {
                     const auto block = [](double x, double y, double z, const char** sizes) {
                         double corner[3] = {x, y, z};
                         tag made = NULL_TAG;
                         EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &made), 0);
                         return Model::body_of(made);
                     };
                     const char* big[3] = {"24", "12", "8"};
                     const char* small[3] = {"4", "4", "2"};
                     const tag body = block(0, -10100, 0, big);
                     const tag first = block(2, -10098, 8, small);
                     const tag second = block(14, -10098, 8, small);
                     TOL_FEAT_ensure_initialized(m.part);
                     const auto feature = [&](unsigned int face, int type) {
                         int wall = TOL_FEAT_WALL_ONE;
                         TOL_FEAT_data_t d{};
                         d.faces = {1, &face, &wall};
                         d.feature_type = type;
                         return TOL_FEAT_create_feature(m.part, &d);
                     };
                     const tag region = feature(Model::face(body, 0, 0, 1), 7);
                     const tag below = feature(Model::face(body, 0, 0, -1), 5);
                     const tag side = feature(Model::face(body, 1, 0, 0), 6);
                     const tag other = feature(Model::face(body, -1, 0, 0), 9);
                     host::control::make_tolerance_sub_feature(region, below);
                     host::control::make_tolerance_sub_feature(region, side);
                     host::control::make_complex_tolerance_feature(other, {side});
                     host::control::link_tolerance_features(region, other);
                     host::control::set_tolerance_feature_retained(region, true);
                     TOL_FEAT_set_region_thickness(m.part, 1.75);
                     TOL_FEAT_set_xhatch_angle(m.part, -22.5);
                     TOL_FEAT_set_xhatch_distance(m.part, 0.625);
                     TOL_FEAT_region_definition_t d{};
                     d.definition.kind = TOL_FEAT_DEFINITION_REGION;
                     d.definition.item = 3;
                     d.definition.value = 2.5;
                     d.bodies[0] = first;
                     d.bodies[1] = second;
                     TOL_FEAT_set_region_zr_xhatch(m.part, &d);
                     TOL_FEAT_set_geometric_definition(region, &d);
                     TOL_FEAT_set_xhatch_on_off(m.part, 0);
                     return region;
                 },
                 [](Out& o, tag t) {
                     const auto types = [&](const char* what, int n, unsigned int* list) {
                         o(what, n);
                         for (int i = 0; i < n; ++i) o("type", TOL_FEAT_ask_feature_type(list[i]));
                         SM_free(list);
                     };
                     const tag part = PART_ask_part_of_object(t);
                     o("thickness", TOL_FEAT_ask_region_thickness(part))("hatch", TOL_FEAT_ask_xhatch_on_off(part))(
                         "angle", TOL_FEAT_ask_xhatch_angle(part))("distance", TOL_FEAT_ask_xhatch_distance(part));
                     o("retained", TOL_FEAT_is_retained(t))("linked", TOL_FEAT_is_linked_feature(t));
                     int n = 0;
                     unsigned int* list = nullptr;
                     TOL_FEAT_ask_sub_features(t, &n, &list);
                     types("subs", n, list);
                     TOL_FEAT_ask_linked_features(t, &n, &list);
                     const unsigned int other = n > 0 ? list[0] : 0;
                     types("links", n, list);
                     if (other != 0) {
                         TOL_FEAT_ask_complex_sub_features(other, &n, &list);
                         o("complex", TOL_FEAT_is_complex_feature(other));
                         types("complex subs", n, list);
                     }
                     TOL_FEAT_region_definition_t d{};
                     TOL_FEAT_ask_geometric_definition(t, &d);
                     o("kind", d.definition.kind)("item", d.definition.item)("value", d.definition.value);
                     o("bodies", (d.bodies[0] != 0) + (d.bodies[1] != 0))("valid",
                                                                           TOL_FEAT_are_region_bodies_valid(
                                                                               t, d.bodies[0], d.bodies[1]));
                     o("region hatch", d.xhatch_on)("angle", d.xhatch_angle)("distance", d.xhatch_distance);
                 }});
}

// Datum targets on the bottom of a 40 x 20 x 5 block, datum A (section
// "TOLF"): a rectangular area of 8 x 5 with its sheet and thickened body
// and a point target; and an identifier instance's crosshatch (section
// "TOLI"): read back with their items, values, areas and the order of A's
// targets.
void add_tolerance_targets(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_TARGETS",
                 [](Model& m) {
                     double corner[3] = {0, -10300, 0};
                     const char* sizes[3] = {"40", "20", "5"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     unsigned int bottom = Model::face(Model::body_of(block), 0, 0, -1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &bottom, &wall};
                     const tag a = TOL_FEAT_create_feature(m.part, &d);
                     TOL_FEAT_datum_data_t datum{};
                     datum.kind = TOL_DATUM_IDENTIFIER;
                     datum.label = const_cast<char*>("A");
                     TOL_FEAT_add_datum(a, &datum);
                     double at[3] = {12, -10290, 0}, off[3] = {30, -10295, 0};
                     KX_GDT_target_rect_area r{};
                     r.datum_feature = a;
                     r.target_item = 6;
                     EXPECT_EQ(KX_CURVE_create_point(at, &r.point), 0);
                     r.area_item = 8;
                     r.length = {NULL_TAG, 8, 2};
                     r.height = {NULL_TAG, 5, 1};
                     tag rect = NULL_TAG;
                     EXPECT_EQ(KX_GDT_create_target_rect_area(&r, &rect), 0);
                     KX_GDT_target_point p{};
                     EXPECT_EQ(KX_CURVE_create_point(off, &p.point), 0);
                     p.datum_feature = a;
                     p.target_item = 13;
                     tag point = NULL_TAG;
                     EXPECT_EQ(KX_GDT_create_target_point(&p, &point), 0);
                     const tag instance =
                         host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 0, m.part});
                     Model::named(instance, "RT_TOL_TARGET_INSTANCE");
                     EXPECT_EQ(KX_GDT_set_target_area_xhatch(instance, -37.5, 1.25), 0);
                     return rect;
                 },
                 [](Out& o, tag t) {
                     KX_GDT_target_rect_area r{};
                     o.code("ask", KX_GDT_ask_target_rect_parms(t, &r))("item", r.target_item)("area item", r.area_item)(
                         "length", r.length.value)("height", r.height.value)("places", r.height.decimal_places)(
                         "at", r.coordinates, 3);
                     o("length expression", r.length.expression != NULL_TAG);
                     TOL_FEAT_target_type_t type{};
                     TOL_FEAT_ask_datum_type(t, &type);
                     o("sheet area", type.sheet ? area_of(type.sheet) : 0.0)(
                         "body volume", type.body ? volume_of(type.body) : 0.0);
                     TOL_FEAT_free_target_type(&type);
                     int n = 0;
                     tag* targets = nullptr;
                     o.code("targets", KX_GDT_ask_targets_of_datum(r.datum_feature, &n, &targets))("count", n);
                     for (int i = 0; i < n; ++i) {
                         KX_GDT_target_point p{};
                         if (KX_GDT_ask_target_point_parms(targets[i], &p) == 0) o("point item", p.target_item);
                     }
                     KX_free(targets);
                     tag instance = NULL_TAG;
                     if (KX_OBJ_cycle_by_name("RT_TOL_TARGET_INSTANCE", &instance) != 0) instance = NULL_TAG;
                     double angle = 0, distance = 0;
                     o.code("xhatch", KX_GDT_ask_target_area_xhatch(instance, &angle, &distance))("angle", angle)(
                         "distance", distance);
                 }});
}

// The model's TFR-TRI view marked as a tolerancing view, with an instance
// of a feature on the top of a 24 x 16 x 5 block placed in it (section
// "TOLV"): read back as a tolerancing view with its matrix, and the
// instances placed in it.
void add_tolerance_views(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_VIEW",
                 [](Model& m) {
                     double corner[3] = {0, -10700, 0};
                     const char* sizes[3] = {"24", "16", "5"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     unsigned int top = Model::face(Model::body_of(block), 0, 0, 1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &top, &wall};
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     const tag view = VIEW_ask_tag_of_view_name(m.part, "TFR-TRI");
                     const double origin[3] = {12, -10692, 5}, point[3] = {0, 0, 0};
                     tag instance = NULL_TAG;
                     EXPECT_EQ(KX_GDT_create_instance(9, feature, view, NULL_TAG, origin, point, &instance), 0);
                     TOL_FEAT_set_gdt_view(view, 1);
                     return view;
                 },
                 [](Out& o, tag t) {
                     logical is = false;
                     o("is status", KX_GDT_is_gdt_view(t, &is))("is", static_cast<int>(is));
                     double matrix[9] = {};
                     o("matrix status", KX_GDT_ask_gdt_view_matrix(t, matrix));
                     for (double v : matrix) o("matrix", v);
                     int placed = 0;
                     for (tag i : host::objects::objects_of_type(HOST_TYPE_TOL_INSTANCE)) {
                         TOL_FEAT_instance_data_t d{};
                         TOL_FEAT_ask_instance_data(i, &d);
                         if (d.placement.view == t) {
                             ++placed;
                             o("origin y", d.placement.origin[1]);
                         }
                     }
                     o("placed", placed);
                 },
                 nullptr,
                 {},
                 [](Model& m) { return static_cast<tag>(VIEW_ask_tag_of_view_name(m.part, "TFR-TRI")); }});
}

// Leaders of an instance of a feature on the top of a 30 x 20 x 6 block
// (section "TOLI") and what instances hang on (section "TOLA"): the
// instance with two leaders and a profile leader names an identifier
// instance of associativity 3 as associated; a second instance is attached
// to the block's top face. Read back with the leaders' points and
// direction, the flags, the association type and the attached object.
void add_tolerance_leaders(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_LEADERS",
                 [](Model& m) {
                     double corner[3] = {0, -10900, 0};
                     const char* sizes[3] = {"30", "20", "6"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     unsigned int top = Model::face(Model::body_of(block), 0, 0, 1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &top, &wall};
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     TOL_FEAT_instance_data_t data;
                     TOL_FEAT_init_instance_data(&data);
                     data.placement.origin[0] = -8, data.placement.origin[1] = -10880;
                     const tag instance = TOL_FEAT_create_instance(feature, &data);
                     const tag attached = TOL_FEAT_create_instance(feature, &data);
                     Model::named(attached, "RT_TOL_LEADERS_ATTACHED");
                     TOL_FEAT_attach_instance(attached, top);
                     double first[1][3] = {{4, -10885, 6}}, second[2][3] = {{21, -10884, 6}, {17, -10893, 6}};
                     for (int i = 0; i < 2; ++i) {
                         KX_GDT_leader r{};
                         r.attached_object = top;
                         r.attach_point[0] = 12 + 9 * i, r.attach_point[1] = -10890, r.attach_point[2] = 6;
                         r.num_points = i + 1;
                         r.points = i == 0 ? first : second;
                         r.leader_type = i == 0 ? KX_GDT_LEADER_DOT : KX_GDT_LEADER_ARROWHEAD;
                         r.dot_size = 1.5;
                         r.arrow_length = 3.25;
                         r.arrow_angle = 24;
                         r.attachment = 3;
                         EXPECT_EQ(KX_GDT_add_leader(instance, &r), 0);
                     }
                     TOL_FEAT_set_profile_leader(instance, 1);
                     const tag ident =
                         host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 0, m.part});
                     Model::named(ident, "RT_TOL_LEADERS_IDENT");
                     TOL_FEAT_set_ident_associativity(ident, 3);
                     TOL_FEAT_add_associated_object(instance, ident);
                     return instance;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     o.code("count", KX_GDT_ask_num_leaders(t, &n))("leaders", n);
                     for (int i = 0; i < n; ++i) {
                         KX_GDT_leader r{};
                         o.code("leader", KX_GDT_ask_leader(t, i, &r))("points", r.num_points)("type", r.leader_type)(
                             "attach", r.attach_point, 3)("direction", r.direction_angle)("attachment", r.attachment);
                         for (int p = 0; p < r.num_points; ++p) o("point", r.points[p], 3);
                         KX_free(r.points);
                     }
                     o("profile", TOL_FEAT_has_profile_leader(t));
                     tag ident = NULL_TAG, attached = NULL_TAG;
                     if (KX_OBJ_cycle_by_name("RT_TOL_LEADERS_IDENT", &ident) != 0) ident = NULL_TAG;
                     if (KX_OBJ_cycle_by_name("RT_TOL_LEADERS_ATTACHED", &attached) != 0) attached = NULL_TAG;
                     int type = -1;
                     o.code("association", KX_GDT_ask_association_type(ident, &type))("type", type);
                     tag* datums = nullptr;
                     int count = 0;
                     o.code("associated", KX_GDT_ask_associated_datums(t, &datums, &count))("datums", count);
                     o("is the identifier", count == 1 && datums[0] == ident);
                     KX_free(datums);
                     KX_GDT_annotation_tags tags{};
                     o.code("attached tags", KX_GDT_ask_annotation_tags(attached, &tags))("first list", tags.num_tags_1);
                     o("attached leaders", tags.num_leaders);
                     KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &tags);
                 }});
}

// The numbers of section "TOLN" on a 16 x 8 x 4 block: a feature first on
// its top and then on its top and bottom (geometry indices 1 and 2) with a
// size tolerance, a frame whose sibling died (tolerance indices 1 and 3,
// the next 4), and callout rules of the part's own: read back with the
// faces' indices, the objects' indices, the next number and the rules.
void add_tolerance_indices(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_INDICES",
                 [](Model& m) {
                     double corner[3] = {400, -10500, 0};
                     const char* sizes[3] = {"16", "8", "4"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     unsigned int faces[2] = {Model::face(body, 0, 0, 1), Model::face(body, 0, 0, -1)};
                     int walls[2] = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_ONE};
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, faces, walls};
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     const TOL_FEAT_faces_edit_t both{faces, 2, walls};
                     TOL_FEAT_set_faces(feature, &both);
                     TOL_FEAT_size_tolerance_t size{};
                     size.size_value_type = 1;
                     size.display_kind = 4;
                     size.upper.no_expression = size.lower.no_expression = 1;
                     size.upper.mm = {0, 0.1, 2};
                     size.lower.mm = {0, 0.05, 2};
                     size.tol_format = 2;
                     TOL_FEAT_set_size_tolerance(feature, &size, nullptr);
                     FCF_data_t f{};
                     f.characteristic = 3;
                     f.first.zone.shape = 5;
                     f.first.zone.value.mm = {0, 0.02, 2};
                     host::objects::destroy(TOL_FEAT_add_fcf(feature, &f));
                     TOL_FEAT_add_fcf(feature, &f);
                     const TOL_FEAT_callout_rules_t rules{0, 1, 0, 1};
                     TOL_FEAT_reset_callout_rules(m.part, &rules);
                     return feature;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     unsigned int* faces = nullptr;
                     TOL_FEAT_ask_faces(t, &n, &faces);
                     for (int i = 0; i < n; ++i) o("face index", SMRT_MODEL_ask_geometry_index(faces[i]));
                     SM_free(faces);
                     int index = 0;
                     TOL_FEAT_ask_tol_index(t, &index);
                     o("feature index", index);
                     unsigned int* fcfs = nullptr;
                     TOL_FEAT_ask_fcfs(t, &n, &fcfs);
                     for (int i = 0; i < n; ++i) {
                         TOL_FEAT_ask_tol_index(fcfs[i], &index);
                         o("frame index", index);
                     }
                     const unsigned int part = host::objects::require(t).part;
                     FCF_data_t f{};
                     f.characteristic = 3;
                     f.first.zone.shape = 5;
                     f.first.zone.value.mm = {0, 0.02, 2};
                     // The next number: asked on a scratch frame made and taken away again.
                     const host::ModelSnapshot before = host::snapshot_model();
                     TOL_FEAT_ask_tol_index(TOL_FEAT_add_fcf(t, &f), &index);
                     host::restore_model(before);
                     o("next index", index);
                     SM_free(fcfs);
                     TOL_FEAT_callout_rules_t rules{};
                     TOL_FEAT_ask_callout_rules(part, &rules);
                     o("modifiers", rules.show_modifiers)("datums", rules.show_datums)("keywords", rules.show_keywords)(
                         "appended", rules.show_appended_text);
                 }});
}

// A tolerance pulled from a component (section "TOLP"): a child part of
// its own (a 30 x 12 x 8 block with a flatness frame of 0.04 on its top,
// saved beside the parent) placed in the part, the feature pulled through
// that instance: read back pulled, of that instance, with the index of the
// source frame and one face, the occurrence of the top.
void add_tolerance_pulled(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_PULLED",
                 [](Model& m) {
                     const std::string child = (std::filesystem::path(host::objects::part_info(m.part)->file)
                                                    .parent_path() /
                                                "rt_pull_child.prt")
                                                   .string();
                     tag part = NULL_TAG;
                     EXPECT_EQ(KX_PART_new(child.c_str(), KX_PART_METRIC, &part), 0);
                     double corner[3] = {0, -11100, 0};
                     const char* edges[3] = {"30", "12", "8"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block), 0);
                     unsigned int top = Model::face(Model::body_of(block), 0, 0, 1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &top, &wall};
                     d.feature_type = 1;
                     TOL_FEAT_ensure_initialized(part);
                     const tag feature = TOL_FEAT_create_feature(part, &d);
                     FCF_data_t frame{};
                     frame.characteristic = 3;
                     frame.first.zone.shape = 5;
                     frame.first.zone.value.no_expression = 1;
                     frame.first.zone.value.mm.value = 0.04;
                     TOL_FEAT_add_fcf(feature, &frame);
                     EXPECT_EQ(KX_PART_save(), 0);
                     EXPECT_EQ(KX_PART_set_display_part(m.part), 0);
                     EXPECT_EQ(KX_ASSEM_set_work_part(m.part), 0);
                     const double at[3] = {-40, -11100, 3.5}, axes[6] = {0, 1, 0, -1, 0, 0};
                     tag instance = NULL_TAG;
                     load_status st{};
                     EXPECT_EQ(KX_ASSEM_add_part_to_assembly(m.part, child.c_str(), "", "RT_PULL_PLATE", at, axes, -1,
                                                             &instance, &st),
                               0);
                     tag pulled = NULL_TAG;
                     EXPECT_EQ(KX_GDT_pull_tolerance(feature, instance, &pulled, false), 0);
                     return pulled;
                 },
                 [](Out& o, tag t) {
                     logical pulled = false;
                     o.code("pulled", KX_GDT_is_pulled_tolerance(t, &pulled))("is pulled", pulled);
                     tag component = NULL_TAG;
                     o.code("component", KX_GDT_ask_pulled_tolerance_component(t, &component))
                         .text("instance", name_of(component));
                     int n = 0;
                     tag* list = nullptr;
                     o.code("faces", KX_GDT_ask_faces(t, &n, &list))("face count", n);
                     if (n > 0) o.text("face type", label(OCC_ask_prototype_of_occ(list[0])));
                     KX_free(list);
                     o.code("frames", KX_GDT_ask_fcf_tags(t, &n, &list))("frame count", n);
                     const tag frame = n > 0 ? list[0] : NULL_TAG;
                     KX_free(list);
                     int index = -1;
                     o.code("index", KX_GDT_ask_component_tolerance_index(frame, &index))("index", index);
                     FCF_data_t data{};
                     FCF_ask_data(frame, &data);
                     o("characteristic", data.characteristic)("zone", data.first.zone.value.mm.value);
                     FCF_free_data(&data);
                 }});
}

// The manufacturing session of the part (section of the machining
// library): preferences changed from their defaults, an OPT table loaded
// from text in place of the shipped one, the setup, and a program made from
// the table's template: read back with the session, the preferences, the
// table's types, subtypes and template object, the setup and the program.
void add_cam_session(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_PROGRAM",
                 [](Model&) {
                     EXPECT_EQ(KX_CAM_init_session(), 0);
                     KX_CAM_preferences p{};
                     EXPECT_EQ(KX_CAM_ask_cam_preferences(&p), 0);
                     p.blank_geom_color = 7;
                     p.clsf_decimal_place = 5;
                     p.toolpath_only = !p.toolpath_only;
                     p.rcs_origin[0] = 1.25;
                     p.rcs_origin[2] = -40;
                     std::snprintf(p.template_set, sizeof p.template_set, "%s", "rt_cam_set");
                     EXPECT_EQ(KX_CAM_set_cam_preferences(&p), 0);
                     EXPECT_EQ(KX_CAM_reinit_opt("TYPE rt_mill\n"
                                                 "  TEMPLATE OPR_c RT_ROUGH\n    MAKES MMCOP_c\n"
                                                 "    REAL depth_per_cut 1.5\n  END\n"
                                                 "  TEMPLATE OPR_c RT_FINISH\n  END\n"
                                                 "  TEMPLATE NCTASK_c PROGRAM\n  END\n"
                                                 "END\n"),
                               0);
                     tag program = NULL_TAG;
                     EXPECT_EQ(kx::frame([&] { program = kx::cam::create_object_from_template("rt_mill", "PROGRAM", 2); }),
                               0);
                     // The program under the program root, holding an
                     // operation that stands in the method root as well.
                     void* setup = TAG_ask_pointer_of_tag(SETUP_ask_current_setup());
                     void* in_program = TAG_ask_pointer_of_tag(program);
                     EXPECT_EQ(PARAM_place(in_program, SETUP_ask_root(setup, CAM_VIEW_PROGRAM), 2, nullptr), 1);
                     tag op = NULL_TAG;
                     EXPECT_EQ(kx::frame([&] { op = kx::cam::create_object_from_template("rt_mill", "RT_FINISH", 1); }), 0);
                     EXPECT_EQ(PARAM_place(TAG_ask_pointer_of_tag(op), in_program, 2, nullptr), 1);
                     EXPECT_EQ(PARAM_place(TAG_ask_pointer_of_tag(op), SETUP_ask_root(setup, CAM_VIEW_METHOD), 2, nullptr), 1);
                     return program;
                 },
                 [](Out& o, tag t) {
                     logical on = 0;
                     o.code("session", KX_CAM_is_session_initialized(&on))("initialized", on);
                     KX_CAM_preferences p{};
                     o.code("preferences", KX_CAM_ask_cam_preferences(&p));
                     o("blank colour", p.blank_geom_color)("decimals", p.clsf_decimal_place)("toolpath only", p.toolpath_only);
                     o("rcs origin", p.rcs_origin, 3)("rcs matrix", p.rcs_matrix, 9).text("template set", p.template_set);
                     int n = 0;
                     char** names = nullptr;
                     o.code("types", KX_CAM_opt_ask_types(&n, &names));
                     for (int i = 0; i < n; ++i) o.text("type", names[i]);
                     KX_free_string_array(n, names);
                     o.code("subtypes", KX_CAM_opt_ask_subtypes("rt_mill", 1, &n, &names));
                     for (int i = 0; i < n; ++i) o.text("subtype", names[i]);
                     KX_free_string_array(n, names);
                     tag rough = NULL_TAG;
                     o.code("template", KX_CAM_opt_ask_object(1, "rt_mill", "RT_ROUGH", &rough))("template tagged", KX_CAM_is_tag_a_tag(rough));
                     o.text("template class", OM_ask_class_name(OM_ask_class(rough)));
                     o.text("setup", label(SETUP_ask_current_setup()));
                     o.text("program class", OM_ask_class_name(OM_ask_class(t)))("program tagged", KX_CAM_is_tag_a_tag(t));
                     // Groups, members and an operation's views.
                     const auto name_at = [](void* object) { return object ? label(OM_ask_object_tag(object)) : "none"; };
                     const auto members_of = [&](const char* what, void* group) {
                         int count = 0;
                         void** members = nullptr;
                         if (group) NCGRP_ask_members(group, &count, &members);
                         for (int i = 0; i < count; ++i) {
                             o.text(what, name_at(members[i]));
                             if (OM_is_subclass(OM_ask_object_class(members[i]), OM_ask_class_of_name("OPR_c")))
                                 for (int v = 0; v < CAM_VIEW_COUNT; ++v)
                                     o.text("view parent", name_at(OPR_ask_parent_in_view(members[i], v)));
                         }
                         CMEM_private_delete_object(members, __LINE__, "round_trip_test");
                     };
                     void* program = TAG_ask_pointer_of_tag(t);
                     void* root = NCGRP_ask_root(program);
                     o.text("program root", name_at(root));
                     members_of("root member", root);
                     members_of("program member", program);
                 },
                 nullptr,
                 {},
                 // Manufacturing objects are not cycled by name: the
                 // program, under its default name (the template's
                 // subtype), is found below the setup's program root.
                 [](Model&) -> tag {
                     const tag setup = SETUP_ask_current_setup();
                     if (setup == NULL_TAG) return NULL_TAG;
                     const tag root = OM_ask_object_tag(SETUP_ask_root(TAG_ask_pointer_of_tag(setup), CAM_VIEW_PROGRAM));
                     tag program = NULL_TAG;
                     if (KX_NCGROUP_ask_object_of_name(root, "PROGRAM", &program) != 0) program = NULL_TAG;
                     return program;
                 }});
}

// The tool path of an operation made from the session's table (section
// "CAMP"): a line, an arc and a tool change output through the host's
// event routines, read back with their kinds, sizes and bytes and the
// path's length and box.
// Parameter values of every kind by index, with their local marks: the
// operation's own values and one it inherits from nothing (the default).
void add_cam_params(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_PARAMS",
                 [](Model&) {
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     const unsigned int tmpl = OPT_ask_template(opt, "rt_mill", "RT_ROUGH", OM_ask_class_of_name("OPR_c"));
                     EXPECT_NE(tmpl, 0u);
                     void* op = PARAM_create_object(TAG_ask_pointer_of_tag(tmpl), "RT_CAM_PARAMS");
                     PARAM_set_double_value(op, 112, 3.375);
                     PARAM_set_int_value(op, 140, 2);
                     PARAM_set_logical_value(op, 126, 0);
                     PARAM_set_str_value(op, 132, "RT BRASS");
                     PARAM_set_tag_value(op, 133, OM_ask_object_tag(op));
                     PARAM_cut_levels_t levels{};
                     levels.count = 3;
                     levels.depths[0] = 0.5;
                     levels.depths[1] = 1.25;
                     levels.depths[2] = 7.75;
                     PARAM_set_subobj(op, 127, &levels);
                     PARAM_set_logical_value(op, 160, 0);
                     return OM_ask_object_tag(op);
                 },
                 [](Out& o, tag t) {
                     const void* p = TAG_ask_pointer_of_tag(t);
                     o("stepover", PARAM_ask_double_value(p, 112))("pattern", PARAM_ask_int_value(p, 140));
                     o("coolant", PARAM_ask_logical_value(p, 126))("self tag", PARAM_ask_tag_value(p, 133) == t);
                     char text[PARAM_MAX_STRING + 1] = "";
                     PARAM_ask_str_value(p, 132, text);
                     o.text("material", text);
                     PARAM_cut_levels_t levels{};
                     std::memcpy(&levels, PARAM_ask_subobj(p, 127), sizeof levels);
                     o("levels", levels.count)("depths", levels.depths, 3);
                     o("load with parent", PARAM_is_load_with_parent(p));
                     o("stepover inherited", PARAM_is_inherited(p, 112))("feed inherited", PARAM_is_inherited(p, 113));
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 [](Model& m) -> tag {
                     return host::objects::next_named(m.part, "RT_CAM_PARAMS", 0, [](const host::objects::Object& o) {
                         return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
                     });
                 }});
}

void add_cam_tool_path(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_TOOL_PATH",
                 [](Model&) {
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     const unsigned int tmpl = OPT_ask_template(opt, "rt_mill", "RT_ROUGH", OM_ask_class_of_name("OPR_c"));
                     EXPECT_NE(tmpl, 0u);
                     void* op = PARAM_create_object(TAG_ask_pointer_of_tag(tmpl), "RT_CAM_TOOL_PATH");
                     MF_output_context_t ctx{};
                     OPR_ask_output_context(op, &ctx);
                     const auto output = [&](int kind, const std::function<void(unsigned char*)>& fill) {
                         auto* data = static_cast<unsigned char*>(
                             CMEM_private_alloc_persistent(1, static_cast<size_t>(CEVENT_kind_size(kind)), __LINE__, "rt"));
                         CEVENT_t event = CEVENT_create_event();
                         CEVENT_set_event(event, kind, data);
                         MCE_init_event(event);
                         fill(data);
                         MF_output_event(event, ctx.target);
                     };
                     const auto motion = [](const std::array<double, 12>& vectors, double radius, int type) {
                         return [=](unsigned char* d) {
                             std::memcpy(d + 56, vectors.data(), sizeof(double) * 12);  // a, b, c, d
                             std::memcpy(d + 152, &radius, sizeof radius);
                             const double feed = 320;
                             std::memcpy(d + 168, &feed, sizeof feed);
                             std::memcpy(d + 176, &type, sizeof type);
                         };
                     };
                     output(CEVENT_KIND_MOTION, motion({12.5, -8700, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 0, CAM_MOTION_RAPID));
                     output(CEVENT_KIND_MOTION, motion({12.5, -8700, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 0, CAM_MOTION_ENGAGE));
                     output(CEVENT_KIND_MOTION,
                            motion({2.5, -8690, 1, 0, 0, 1, 2.5, -8700, 1, 0, 0, 1}, 10, CAM_MOTION_CUT));
                     output(205, [](unsigned char* d) {
                         const double diameter = 6.35;
                         const int number = 17, flag = 1;
                         std::memcpy(d, &diameter, sizeof diameter);
                         std::memcpy(d + 40, &number, sizeof number);
                         std::memcpy(d + 76, &flag, sizeof flag);
                         std::memcpy(d + 80, "T17 ENDMILL", 12);
                     });
                     // Its states: edited after the path, output, and its
                     // self-IPW flag.
                     host::control::set_cam_param_real(OM_ask_object_tag(op), "stock", 0.5);
                     OPR_mark_output(op);
                     host::control::set_oper_self_ipw(OM_ask_object_tag(op), true);
                     return OM_ask_object_tag(op);
                 },
                 [](Out& o, tag t) {
                     const int n = CAM_PATH_ask_event_count(t);
                     o("events", n);
                     for (int i = 0; i < n; ++i) {
                         int kind = 0, size = 0;
                         const void* data = nullptr;
                         CAM_PATH_ask_event(t, i, &kind, &data, &size);
                         std::string hex;
                         for (int b = 0; b < size; ++b) {
                             char two[3];
                             std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(data)[b]);
                             hex += two;
                         }
                         o("kind", kind)("size", size).text("bytes", hex);
                     }
                     o("cut length", CAM_PATH_ask_length(t, CAM_MOTION_MASK(CAM_MOTION_CUT)));
                     double box[6] = {};
                     o("box", CAM_PATH_ask_box(t, CAM_MOTION_ALL, box))("extent", box, 6);
                     const void* p = TAG_ask_pointer_of_tag(t);
                     o("entity type", RM_ask_entity_type(t))("generated", OPR_is_generated(p));
                     o("edited", OPR_is_edited_since_generated(p))("output", OPR_is_output_since_generated(p));
                     o("self ipw", OPR_has_self_ipw(p));
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 // Manufacturing objects are not cycled by name: the
                 // operation is found among the work part's objects.
                 [](Model& m) -> tag {
                     return host::objects::next_named(m.part, "RT_CAM_TOOL_PATH", 0, [](const host::objects::Object& o) {
                         return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
                     });
                 }});
}

// The user-defined events of an operation made from the session's table
// (section "CAMU"): a start set with a spindle event whose values of four
// types were changed and an end set with a "Goto" whose tool-axis flag was
// switched on: read back with each event's parameters and values.
void add_cam_udes(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_UDES",
                 [](Model&) {
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     const unsigned int tmpl = OPT_ask_template(opt, "rt_mill", "RT_FINISH", OM_ask_class_of_name("OPR_c"));
                     EXPECT_NE(tmpl, 0u);
                     void* op = PARAM_create_object(TAG_ask_pointer_of_tag(tmpl), "RT_CAM_UDES");
                     const tag t = OM_ask_object_tag(op);
                     ude_handle spindle = nullptr, clamp = nullptr, go = nullptr;
                     EXPECT_EQ(KX_PARAM_append_ude(t, 0, "Spindle_On", &spindle), 0);
                     EXPECT_EQ(KX_UDE_set_double(spindle, "spindle_speed", 2750.5), 0);
                     EXPECT_EQ(KX_UDE_set_string(spindle, "spindle_direction", "CCLW"), 0);
                     EXPECT_EQ(KX_UDE_set_param_toggle(spindle, "spindle_range", 1), 0);
                     EXPECT_EQ(KX_UDE_set_integer(spindle, "spindle_range", 3), 0);
                     EXPECT_EQ(KX_PARAM_append_ude(t, 0, "Clamp_Axis", &clamp), 0);
                     const double at[3] = {12.5, -3.25, 40}, along[3] = {0, 0.6, 0.8};
                     EXPECT_EQ(KX_UDE_set_point(clamp, "clamp_location", at), 0);
                     EXPECT_EQ(KX_UDE_set_vector(clamp, "clamp_direction", along), 0);
                     EXPECT_EQ(KX_UDE_set_boolean(clamp, "clamp_on", 0), 0);
                     EXPECT_EQ(KX_UDE_set_string(clamp, "clamp_note", "two words"), 0);
                     EXPECT_EQ(KX_PARAM_append_ude(t, 1, "Goto", &go), 0);
                     EXPECT_EQ(KX_UDE_set_boolean(go, "tl_axis_flag", 1), 0);
                     EXPECT_EQ(KX_UDE_set_double(go, "x", -17.125), 0);
                     return t;
                 },
                 [](Out& o, tag t) {
                     for (int kind = 0; kind < 2; ++kind) {
                         int n = 0;
                         ude_handle* events = nullptr;
                         o.code("events", KX_PARAM_ask_udes(t, kind, &n, &events))("count", n);
                         for (int i = 0; i < n; ++i) {
                             char* name = nullptr;
                             o.code("name", KX_UDE_ask_name(events[i], &name)).text("event", name ? name : "");
                             KX_free(name);
                             int m = 0;
                             char** params = nullptr;
                             o.code("params", KX_UDE_ask_params(events[i], &m, &params));
                             for (int j = 0; j < m; ++j) {
                                 int type = -1;
                                 logical optional = 0;
                                 o.code("type", KX_UDE_ask_param_type(events[i], params[j], &type)).text("param", params[j]);
                                 o("type", type);
                                 if (KX_UDE_is_param_optional(events[i], params[j], &optional) == 0) o("optional", optional);
                                 int iv = 0;
                                 double dv = 0;
                                 char* sv = nullptr;
                                 logical bv = 0;
                                 double* xyz = nullptr;
                                 if (KX_UDE_ask_integer(events[i], params[j], &iv) == 0) o("int", iv);
                                 if (KX_UDE_ask_double(events[i], params[j], &dv) == 0) o("double", dv);
                                 if (KX_UDE_ask_string(events[i], params[j], &sv) == 0) o.text("string", sv);
                                 KX_free(sv);
                                 if (KX_UDE_ask_boolean(events[i], params[j], &bv) == 0) o("boolean", bv);
                                 if (KX_UDE_ask_point(events[i], params[j], &xyz) == 0) o("point", xyz, 3);
                                 if (KX_UDE_ask_vector(events[i], params[j], &xyz) == 0) o("vector", xyz, 3);
                             }
                             KX_free_string_array(m, params);
                         }
                         KX_free(events);
                     }
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 [](Model& m) -> tag {
                     return host::objects::next_named(m.part, "RT_CAM_UDES", 0, [](const host::objects::Object& o) {
                         return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
                     });
                 }});
}

// The manufacturing geometry of an operation made from the session's table
// (section "CAMG"): part boundaries from the floor of a pocket (its hole an
// island) with application data of their own, a blank boundary from three
// named lines on a plane of the data's whose second item has data of its
// own, and the holes and floor as geometry items: read back with their
// handles, data, items, entities (edges by their ends, curves by name,
// faces by their surfaces) and application data.
void add_cam_geometry(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_GEOMETRY",
                 [](Model&) {
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     const unsigned int tmpl = OPT_ask_template(opt, "rt_mill", "RT_FINISH", OM_ask_class_of_name("OPR_c"));
                     EXPECT_NE(tmpl, 0u);
                     const tag op = OM_ask_object_tag(PARAM_create_object(TAG_ask_pointer_of_tag(tmpl), "RT_CAM_GEOMETRY"));
                     // A 50 x 36 x 16 plate at x = 400, a 22 x 18 pocket 10
                     // deep, a 6 mm hole through its floor.
                     tag feature = NULL_TAG, body = NULL_TAG;
                     double corner[3] = {400, -30, 0}, pocket_at[3] = {411, -21, 6}, hole_at[3] = {419, -12, -1};
                     double up[3] = {0, 0, 1};
                     const char* size[3] = {"50", "36", "16"};
                     const char* pocket[3] = {"22", "18", "12"};
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     body = Model::body_of(feature);
                     EXPECT_EQ(KX_MODL_create_block(2, body, pocket_at, pocket, &feature), 0);
                     EXPECT_EQ(KX_MODL_create_cylinder(2, body, hole_at, "20", "6", up, &feature), 0);
                     body = Model::body_of(feature);
                     tag floor = NULL_TAG, hole = NULL_TAG;
                     tag_list* faces = nullptr;
                     EXPECT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
                     for (tag_list* f = faces; f; f = f->next) {
                         int type = 0, sense = 0;
                         double point[3], dir[3], box[6], r = 0, r2 = 0;
                         if (f->item == NULL_TAG || KX_MODL_ask_face_data(f->item, &type, point, dir, box, &r, &r2, &sense) != 0)
                             continue;
                         if (type == KX_MODL_FACE_CYLINDER) hole = f->item;
                         if (type == KX_MODL_FACE_PLANE && std::abs(box[2] - 6) < 1e-9 && std::abs(box[5] - 6) < 1e-9)
                             floor = f->item;
                     }
                     KX_MODL_delete_list(&faces);
                     KX_CAMBND_app_data_t own{};
                     own.has_stock = 1;
                     own.stock = 1.75;
                     own.has_tolerances = 1;
                     own.intol = 0.02;
                     own.outtol = 0.045;
                     KX_CAMBND_boundary_data_t data{};
                     data.material_side = KX_CAMBND_MATERIAL_INSIDE;
                     data.plane_type = KX_CAMBND_PLANE_OWN;
                     data.tool_position = KX_CAMBND_TOOL_TANGENT;
                     data.stock = 0.3;
                     data.app_data = &own;
                     EXPECT_EQ(KX_CAMBND_append_bnd_from_face(op, KX_CAM_GEOM_PART, floor, &data), 0);
                     tag lines[3] = {Model::line("RT_CAM_BND_LINE_1", 380, 60, 30, 430, 60, 30),
                                     Model::line("RT_CAM_BND_LINE_2", 430, 60, 30, 395, 88, 30),
                                     Model::line("RT_CAM_BND_LINE_3", 395, 88, 30, 380, 60, 30)};
                     KX_CAMBND_app_data_t past{};
                     past.has_tool_position = 1;
                     past.tool_position = KX_CAMBND_TOOL_PAST;
                     past.has_stock = 1;
                     past.stock = 0.6;
                     KX_CAMBND_app_data_t* item_data[3] = {nullptr, &past, nullptr};
                     data.material_side = KX_CAMBND_MATERIAL_OUTSIDE;
                     data.plane_type = KX_CAMBND_PLANE_USER;
                     data.origin[0] = 380, data.origin[1] = 60, data.origin[2] = 12.5;
                     data.normal[2] = 1;
                     data.tool_position = KX_CAMBND_TOOL_ON;
                     data.app_data = nullptr;
                     EXPECT_EQ(KX_CAMBND_append_bnd_from_curve(op, KX_CAM_GEOM_BLANK, 3, lines, &data, item_data), 0);
                     KX_CAMGEOM_app_data_t depth{};
                     depth.has_depth = 1;
                     depth.depth = 16;
                     tag holes[1] = {hole};
                     KX_CAMGEOM_app_data_t* hole_data[1] = {&depth};
                     EXPECT_EQ(KX_CAMGEOM_append_items(op, KX_CAM_GEOM_HOLES, 1, holes, hole_data), 0);
                     tag floors[1] = {floor};
                     EXPECT_EQ(KX_CAMGEOM_append_items(op, KX_CAM_GEOM_FLOOR, 1, floors, nullptr), 0);
                     return op;
                 },
                 [](Out& o, tag t) {
                     const auto bnd_app = [&](const KX_CAMBND_app_data_t& a) {
                         o("stock", a.has_stock)("", a.stock)("tool", a.has_tool_position)("", a.tool_position);
                         o("tol", a.has_tolerances)("", a.intol)("", a.outtol);
                     };
                     const auto entity = [&](tag e) {
                         int type = -1, subtype = -1;
                         KX_OBJ_ask_type_and_subtype(e, &type, &subtype);
                         o("type", type)("subtype", subtype).text("entity", label(e));
                         double p1[3] = {}, p2[3] = {};
                         int ends = 0;
                         if (KX_MODL_ask_edge_verts(e, p1, p2, &ends) == 0) o("ends", ends)("from", p1, 3)("to", p2, 3);
                         int face_type = 0, sense = 0;
                         double point[3], dir[3], box[6], r = 0, r2 = 0;
                         if (KX_MODL_ask_face_data(e, &face_type, point, dir, box, &r, &r2, &sense) == 0)
                             o("face", face_type)("box", box, 6)("radius", r);
                     };
                     for (int kind : {KX_CAM_GEOM_PART, KX_CAM_GEOM_BLANK}) {
                         int n = 0;
                         unsigned int* bnds = nullptr;
                         o.code("boundaries", KX_CAMBND_ask_boundaries(t, kind, &n, &bnds))("count", n);
                         for (int i = 0; i < n; ++i) {
                             KX_CAMBND_boundary_data_t d{};
                             KX_CAMBND_app_data_t a{};
                             o("handle", bnds[i]).code("data", KX_CAMBND_ask_boundary_data(bnds[i], &d));
                             o("side", d.material_side)("plane", d.plane_type)("origin", d.origin, 3)("normal", d.normal, 3);
                             o("tool", d.tool_position)("stock", d.stock)("islands off", d.ignore_islands);
                             o.code("app", KX_CAMBND_ask_boundary_app_data(bnds[i], &a));
                             bnd_app(a);
                             int m = 0;
                             unsigned int* items = nullptr;
                             o.code("items", KX_CAMBND_ask_boundary_items(bnds[i], &m, &items))("items", m);
                             for (int j = 0; j < m; ++j) {
                                 tag e = NULL_TAG;
                                 o("item", items[j]).code("entity", KX_CAMBND_ask_item_entity(items[j], &e));
                                 entity(e);
                                 o.code("item app", KX_CAMBND_ask_item_app_data(items[j], &a));
                                 bnd_app(a);
                             }
                             KX_free(items);
                         }
                         KX_free(bnds);
                     }
                     for (int kind : {KX_CAM_GEOM_FLOOR, KX_CAM_GEOM_HOLES}) {
                         int n = 0;
                         unsigned int* items = nullptr;
                         o.code("geometry", KX_CAMGEOM_ask_items(t, kind, &n, &items))("count", n);
                         for (int i = 0; i < n; ++i) {
                             tag e = NULL_TAG;
                             KX_CAMGEOM_app_data_t a{};
                             o("item", items[i]).code("entity", KX_CAMGEOM_ask_item_entity(items[i], &e));
                             entity(e);
                             o.code("app", KX_CAMGEOM_ask_item_app_data(items[i], &a));
                             o("depth", a.has_depth)("", a.depth);
                         }
                         KX_free(items);
                     }
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 [](Model& m) -> tag {
                     return host::objects::next_named(m.part, "RT_CAM_GEOMETRY", 0, [](const host::objects::Object& o) {
                         return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
                     });
                 }});
}

// A flatness frame on the top of a 30 x 20 x 6 block with lines appended
// below and above it (section "TOLF"), and the part's keyword table with a
// text of its own and a user keyword (section "TOLK"): read back with the
// lines, the texts and the keyword's kind.
void add_tolerance_keywords(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_APPENDED_FRAME",
                 [](Model& m) {
                     double corner[3] = {0, -9700, 0};
                     const char* sizes[3] = {"30", "20", "6"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     unsigned int top = Model::face(Model::body_of(block), 0, 0, 1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &top, &wall};
                     d.feature_type = 2;
                     const tag feature = TOL_FEAT_create_feature(m.part, &d);
                     FCF_data_t f{};
                     f.characteristic = 3;
                     f.first.zone.shape = 5;
                     f.first.zone.value.mm = {0, 0.02, 2};
                     const tag fcf = TOL_FEAT_add_fcf(feature, &f);
                     const char* below[] = {"2X", "BOTH SIDES"};
                     const char* above[] = {"\xe2\x8c\x80 TOP"};
                     EXPECT_EQ(KX_GDT_set_appended_text(fcf, 2, 2, below), 0);
                     EXPECT_EQ(KX_GDT_set_appended_text(fcf, 3, 1, above), 0);
                     EXPECT_EQ(KX_GDT_set_keyword_text(m.part, "TYPICAL", "TYP ALL"), 0);
                     host::control::add_tolerancing_keyword(m.part, 23, "RT_SHIFT", "DATUM SHIFT");
                     return fcf;
                 },
                 [](Out& o, tag t) {
                     for (int location = 0; location < 4; ++location) {
                         int n = 0;
                         char** lines = nullptr;
                         o("location", location)("status", KX_GDT_ask_appended_text(t, location, &n, &lines))("lines", n);
                         for (int i = 0; i < n; ++i) {
                             o.text("line", lines[i]);
                             KX_free(lines[i]);
                         }
                         KX_free(lines);
                     }
                     const tag part = host::objects::require(t).part;
                     for (const char* name : {"TYPICAL", "RT_SHIFT", "THRU"}) {
                         char* text = nullptr;
                         o("text status", KX_GDT_ask_keyword_text(part, name, &text));
                         o.text("text", text ? text : "");
                         KX_free(text);
                     }
                     logical user = 0;
                     o("user status", KX_GDT_is_user_defined_keyword(part, 23, &user))("user", static_cast<int>(user));
                 }});
}

// A labelled instance of a tolerance feature with datum "C" on the top of a
// 40 x 20 x 10 block, its datum label on a straight top edge (section
// "TOLI"), with a leader of two segments: read back with its feature,
// origin, view, label point and the leader's lines.
void add_tolerance_instances(std::vector<Kind>& k) {
    k.push_back({"RT_TOL_INSTANCE",
                 [](Model& m) {
                     double corner[3] = {0, -9300, 0};
                     const char* sizes[3] = {"40", "20", "10"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
                     const tag body = Model::body_of(block);
                     unsigned int top = Model::face(body, 0, 0, 1);
                     int wall = TOL_FEAT_WALL_ONE;
                     TOL_FEAT_ensure_initialized(m.part);
                     TOL_FEAT_data_t d{};
                     d.faces = {1, &top, &wall};
                     const tag feature = Model::named(TOL_FEAT_create_feature(m.part, &d), "RT_TOL_INSTANCE_FEATURE");
                     char label[] = "C";
                     TOL_FEAT_datum_data_t datum{};
                     datum.kind = TOL_DATUM_IDENTIFIER;
                     datum.label = label;
                     TOL_FEAT_add_datum(feature, &datum);
                     // The top edge along x at y = -9300.
                     tag edge = NULL_TAG;
                     tag_list* list = nullptr;
                     EXPECT_EQ(KX_MODL_ask_body_edges(body, &list), 0);
                     for (tag_list* l = list; l; l = l->next) {
                         double ends[6];
                         em20_(&l->item, ends);
                         if (std::abs(ends[1] + 9300) < 1e-6 && std::abs(ends[4] + 9300) < 1e-6 &&
                             std::abs(ends[2] - 10) < 1e-6 && std::abs(ends[5] - 10) < 1e-6)
                             edge = l->item;
                     }
                     KX_MODL_delete_list(&list);
                     const double origin[3] = {12.5, -9290, 10}, point[3] = {7.25, -9301, 11};
                     tag instance = NULL_TAG;
                     EXPECT_EQ(KX_GDT_create_instance(0, feature, VIEW_ask_tag_of_view_name(m.part, "TOP"), edge,
                                                      origin, point, &instance),
                               0);
                     LEADER_point_t through[2] = {{0, 0, {20.5, -9280, 10}, 0, 0}, {0, 0, {33, -9295, 10}, 0, 0}};
                     LEADER_segment_t segments[2] = {{1, &through[0], 0, 0}, {1, &through[1], 0, 2}};
                     LEADER_spec_t spec;
                     LEADER_init_default_spec(&spec);
                     spec.n_segments = 2;
                     spec.segments = segments;
                     LEADER_point_t from{0, 0, {12.5, -9290, 10}, 0, 0};
                     TOL_FEAT_add_instance_leader(instance, LEADER_create(instance, &spec, &from));
                     return instance;
                 },
                 [](Out& o, tag t) {
                     TOL_FEAT_instance_data_t d{};
                     TOL_FEAT_ask_instance_data(t, &d);
                     o.text("feature", label(TOL_FEAT_ask_feature_of_instance(t)));
                     o("origin x", d.placement.origin[0])("origin y", d.placement.origin[1]);
                     o("view", d.placement.view != 0)("label", d.label_present)("kind", TOL_FEAT_ask_instance_kind(t));
                     if (d.label_present) {
                         double p[3];
                         TOL_FEAT_ask_datum_label_point(d.label, p);
                         o("label x", p[0])("label y", p[1])("label z", p[2]);
                     }
                     tag* curves = nullptr;
                     tag* annotations = nullptr;
                     int nc = 0, na = 0;
                     o("tags", KX_GDT_ask_tags(t, &curves, &nc, &annotations, &na))("lines", nc);
                     for (int i = 0; i < nc; ++i) {
                         double a[3], b[3];
                         ES_ask_coordinates_of_line(curves[i], a, b);
                         o("line from x", a[0])("line to x", b[0])("line to y", b[1]);
                     }
                     KX_free(curves);
                     KX_free(annotations);
                 }});
}

// A facetted model of a block made at the manufacturing defaults and
// marked as a manufacturing model.
void add_cam_facets(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_FACETS",
                 [](Model&) {
                     tag feature = NULL_TAG;
                     double corner[3] = {-610, 240, 50};
                     const char* size[3] = {"34", "21", "9"};
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     FACET_parms_t h{};
                     CAMFACETS_ask_default_parms(&h, CAMFACETS_CHORDAL_TOLERANCE, 1, 0, 0, 0, 0, 0);
                     facet_parameters p{};
                     p.version = KX_FACET_PARAMETERS_VERSION;
                     p.limit_count = h.limit_count;
                     p.tolerance_1_set = 1;
                     p.tolerance_1_distance = h.tolerance_1_distance;
                     p.tolerance_1_angle = h.tolerance_1_angle;
                     p.tolerance_2_set = 1;
                     p.tolerance_2_distance = h.tolerance_2_distance;
                     p.tolerance_2_angle = h.tolerance_2_angle;
                     p.max_length = h.max_length;
                     p.option_1 = p.option_2 = p.option_3 = 1;
                     p.precision_kind = 1;
                     p.direction[2] = 1;
                     tag model = NULL_TAG;
                     EXPECT_EQ(KX_FACET_facet_solid(Model::body_of(feature), &p, &model), 0);
                     EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
                     return model;
                 },
                 [](Out& o, tag t) {
                     int n = 0;
                     o.code("facets", KX_FACET_ask_n_facets_in_model(t, &n))("count", n);
                     o("marked", CAMFACETS_is_marked_as_cam(t));
                 }});
}

// A tool retrieved from the shipped tool library (the session's table
// given the shipped template set's types again): read back with its
// library reference (its library objects), its values from the record and
// its place beneath the machine root.
void add_cam_library_tool(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_LIBRARY_TOOL",
                 [](Model&) {
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     EXPECT_EQ(OPT_add_type(opt, host::cam::template_directory().c_str(), "cam_general"), 0);
                     void* db = CAM_session_ask_library_object(CAM_session_ask_current(), "LIBRARY_TOOL");
                     void* tool = NCMCT_retrieve_tool(db, "bm_010_c");
                     return tool ? OM_ask_object_tag(tool) : NULL_TAG;
                 },
                 [](Out& o, tag t) {
                     const void* p = TAG_ask_pointer_of_tag(t);
                     void** libobjs = nullptr;
                     const int n = LIB_ask_libobjs_of_jqobject(p, &libobjs);
                     o("library objects", n);
                     if (n > 0) o.text("reference", LIB_libobj_ask_libref(libobjs[0]));
                     SM_free(libobjs);
                     o("diameter", PARAM_ask_double_value(p, 100))("corner radius", PARAM_ask_double_value(p, 101));
                     o("flutes", PARAM_ask_int_value(p, 103));
                     o.text("class", OM_ask_class_name(OM_ask_class(t)));
                     o.text("parent", label(OM_ask_object_tag(NCGRP_ask_root(TAG_ask_pointer_of_tag(t)))));
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 // Found by its default name (its reference in capitals)
                 // beneath the setup's machine root.
                 [](Model&) -> tag {
                     const tag setup = SETUP_ask_current_setup();
                     if (setup == NULL_TAG) return NULL_TAG;
                     const tag root =
                         OM_ask_object_tag(SETUP_ask_root(TAG_ask_pointer_of_tag(setup), CAM_VIEW_MACHINE_TOOL));
                     tag tool = NULL_TAG;
                     if (KX_NCGROUP_ask_object_of_name(root, "BM_010_C", &tool) != 0) tool = NULL_TAG;
                     return tool;
                 }});
}

// A setup template's starting groups (section of the machining library): a
// type added from a file, whose setup template names three groups (one of
// a template of the same type with values, one of a template that the
// table has in an earlier type, one of no template), and the groups made
// from it beneath the setup's roots: read back with the template's
// starting groups and each group beneath its root with its class, type,
// subtype and values.
void add_cam_setup_groups(std::vector<Kind>& k) {
    k.push_back({"RT_CAM_SETUP_GROUPS",
                 [](Model&) -> tag {
                     const std::filesystem::path dir = std::filesystem::temp_directory_path();
                     const std::string base = "kx_rt_setup_groups_" + std::to_string(::getpid());
                     std::ofstream((dir / (base + ".opt")).string())
                         << "TYPE rt_setup_kinds\n"
                            "  TEMPLATE SETUP_c rt_rig\n"
                            "    GROUP NCMTHD_c RT_METHOD RT_RIG_METHOD\n"
                            "    GROUP NCTASK_c PROGRAM RT_RIG_JOB\n"
                            "    GROUP NCGEOM_c RT_NONE RT_RIG_FIXTURE\n"
                            "  END\n"
                            "  TEMPLATE NCMTHD_c RT_METHOD\n"
                            "    REAL intol 0.0125\n"
                            "    TEXT note \"rig method\"\n"
                            "  END\n"
                            "END\n";
                     void* opt = CAM_session_ask_opt(CAM_session_ask_current());
                     EXPECT_EQ(OPT_add_type(opt, dir.string().c_str(), base.c_str()), 0);
                     std::filesystem::remove(dir / (base + ".opt"));
                     const tag tmpl = OPT_ask_template(opt, "rt_setup_kinds", "rt_rig", OM_ask_class_of_name("SETUP_c"));
                     EXPECT_EQ(kx::frame([&] {
                                   SETUP_make_starting_groups(TAG_ask_pointer_of_tag(SETUP_ask_current_setup()),
                                                              TAG_ask_pointer_of_tag(tmpl));
                                   return 0;
                               }),
                               0);
                     return tmpl;
                 },
                 [](Out& o, tag t) {
                     const host::cam::Row* r = host::cam::find_row(t);
                     if (!r) return;
                     void* setup = TAG_ask_pointer_of_tag(SETUP_ask_current_setup());
                     for (const host::cam::StartingGroup& g : r->starting_groups) {
                         o.text("group", std::string(OM_ask_class_name(g.cls)) + " " + g.subtype + " " + g.name);
                         void* root = setup ? SETUP_ask_root(setup, host::cam::view_of_class(g.cls)) : nullptr;
                         void* made = root ? NCGRP_ask_object_of_name(root, g.name.c_str()) : nullptr;
                         if (!made) continue;
                         const tag m = OM_ask_object_tag(made);
                         const host::cam::Row& mr = *host::cam::find_row(m);
                         o.text("beneath", label(mr.parent)).text("class", OM_ask_class_name(OM_ask_class(m)));
                         o.text("type", mr.type_name).text("subtype", mr.subtype_name)("made from template", mr.made_from != 0);
                         for (const host::cam::Param& p : mr.params) o.text("param", p.name)("real", p.r).text("text", p.s);
                     }
                 },
                 nullptr,
                 {"RT_CAM_PROGRAM"},
                 // The setup template, found in the session's table.
                 [](Model&) -> tag {
                     CAM_session_t session = CAM_session_ask_current();
                     void* opt = session ? CAM_session_ask_opt(session) : nullptr;
                     return opt ? OPT_ask_template(opt, "rt_setup_kinds", "rt_rig", OM_ask_class_of_name("SETUP_c")) : NULL_TAG;
                 }});
}


// A material with a stress-strain curve linked to a block (section
// "SFMT"): read back with its name, type, values and curve, still linked
// to the block, which weighs it by the material's density.
void add_sf_material(std::vector<Kind>& k) {
    k.push_back({"RT_SF_MATERIAL",
                 [](Model&) -> tag {
                     double corner[3] = {-900, 300, 0};
                     const char* size[3] = {"25", "16", "8"};
                     tag feature = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     const tag body = Model::named(Model::body_of(feature), "RT_SF_MATERIAL_BODY");
                     static double curve[6] = {0, 0, 0.0006, 69, 0.05, 220};
                     KX_SF_matl_prop_t p{};
                     EXPECT_EQ(KX_SF_init_matl_prop(&p), 0);
                     p.youngs_modulus[0] = 115000;
                     p.poissons_ratio[0] = 0.31;
                     p.shear_modulus[0] = 44000;
                     p.mass_density = 8.94e-6;
                     p.thermal_conductivity[0] = 0.391;
                     p.thermal_expansion[0] = 1.7e-5;
                     p.nonlinear = 1;
                     p.n_curve_points = 3;
                     p.stress_strain = curve;
                     tag m = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_material("RT Copper", KX_SF_MATL_ISOTROPIC, "COPPER", &p, NULL_TAG, &m), 0);
                     EXPECT_EQ(KX_SF_link_material(body, m), 0);
                     return m;
                 },
                 [](Out& o, tag t) {
                     char name[KX_SF_MATL_NAME_CHARS + 1] = "";
                     KX_SF_matl_prop_t p{};
                     int type = 0;
                     o.code("KX_SF_ask_material", KX_SF_ask_material(t, name, &p));
                     o.code("KX_SF_ask_material_type", KX_SF_ask_material_type(t, &type));
                     o.text("name", name)("type", type);
                     o("E", p.youngs_modulus, 3)("nu", p.poissons_ratio, 3)("G", p.shear_modulus, 3);
                     o("density", p.mass_density * 1e9)("k", p.thermal_conductivity, 3)("alpha", p.thermal_expansion, 3);
                     o("reference", p.reference_temperature)("nonlinear", p.nonlinear);
                     o("curve", p.stress_strain, 2 * p.n_curve_points);
                     o.code("KX_SF_free_matl_prop", KX_SF_free_matl_prop(&p));
                     tag body = NULL_TAG, linked = NULL_TAG;
                     if (KX_OBJ_cycle_by_name("RT_SF_MATERIAL_BODY", &body) != 0) body = NULL_TAG;
                     o.code("KX_SF_locate_material", KX_SF_locate_material(body, &linked));
                     o("linked", linked == t ? 1 : 0);
                     double acc[11] = {0.99}, props[47] = {}, stats[13] = {};
                     o.code("mass", KX_MODL_ask_mass_props_3d(&body, 1, 1, 4, 0, 1, acc, props, stats));
                     o("kg", props[KX_MASS_MASS]);
                 },
                 nullptr,
                 {},
                 // Found by its name (a material's name is its own).
                 [](Model&) -> tag {
                     tag m = NULL_TAG;
                     if (KX_SF_locate_named_material("RT Copper", &m) != 0) m = NULL_TAG;
                     return m;
                 }});
}

// The part's analysis master (section "SFEM") with its current language:
// read back with the master part's file name and the language current.
void add_sf_master_language(std::vector<Kind>& k) {
    k.push_back({"RT_SF_MASTER",
                 [](Model& m) -> tag {
                     const tag master = host::analysis::create_master(m.part, "rt_sf_master_of.prt");
                     EXPECT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Linear Buckling"), 0);
                     return master;
                 },
                 [](Out& o, tag t) {
                     const host::objects::Object* obj = host::objects::find(t);
                     const host::analysis::MasterState* s = obj ? host::analysis::master_state(obj->part) : nullptr;
                     o.text("master file", s ? s->master_file.c_str() : "(none)");
                     char name[KX_SF_LANG_NAME_BUFSIZE] = "", solver[KX_SF_LANG_NAME_BUFSIZE] = "",
                          type[KX_SF_LANG_NAME_BUFSIZE] = "";
                     int n[4] = {};
                     o.code("KX_SF_ask_language",
                            KX_SF_ask_language(0, name, solver, &n[0], &n[1], &n[2], &n[3], type));
                     o.text("language", name).text("solver", solver).text("type", type);
                     o("elements", n[0])("loads", n[1])("bconds", n[2])("current", n[3]);
                 },
                 nullptr,
                 {},
                 // The master takes no name: the work part's.
                 [](Model& m) -> tag { return host::analysis::master_of(m.part); }});
}

// The part's type (section "APTY"): the part marked a Tessaly part is
// read back as one, and the root part answers as one.
void add_tessaly_part_type(std::vector<Kind>& k) {
    k.push_back({"RT_TESSALY_PART",
                 [](Model& m) {
                     EXPECT_EQ(KX_SF_set_tessaly_part(m.part), 0);
                     return Model::point("RT_TESSALY_PART", 0, 0, -920);
                 },
                 [](Out& o, tag) {
                     o("type", AP_ask_type(KX_ASSEM_ask_work_part()));
                     o.code("KX_SF_is_tessaly_part", KX_SF_is_tessaly_part());
                 }});
}

// A mesh recipe of the host's tetrahedral mesher in the work part (whose
// analysis master RT_SF_MASTER made): read back with its parameters and
// its elements.
void add_sf_tet_mesh_parms(std::vector<Kind>& k) {
    k.push_back({"RT_SF_TET_MESH",
                 [](Model&) -> tag {
                     double corner[3] = {-960, 300, 0};
                     const char* size[3] = {"24", "15", "9"};
                     tag feature = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     const tag body = Model::body_of(feature);
                     tag recipe = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_tet_mesh(1, &body, KX_SF_tet_parms_t{7.5, 10, 0}, &recipe), 0);
                     if (recipe != NULL_TAG) host::objects::set_name(recipe, "RT_SF_TET_MESH");
                     return recipe;
                 },
                 [](Out& o, tag t) {
                     KX_SF_tet_parms_t p{};
                     o.code("KX_SF_ask_atm_params", KX_SF_ask_atm_params(t, &p));
                     o("size", p.element_size)("nodes", p.nodes_per_element);
                     int elements = 0;
                     o.code("KX_SF_count_elements", KX_SF_count_elements(t, &elements));
                     o("elements", elements);
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 // Found by its name among the part's objects (a recipe is
                 // no object the name cycle visits).
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::objects::Object* o = host::objects::find(t);
                         if (o && o->type == HOST_TYPE_MESH_RECIPE && o->name.view() == "RT_SF_TET_MESH") return t;
                     }
                     return NULL_TAG;
                 }});
}


// A shell mesh of a block's top face with an edge density on one of its
// edges, a thickness and display settings: its nodes and elements by id,
// counts, settings and properties read back alike.
void add_sf_shell_mesh(std::vector<Kind>& k) {
    k.push_back({"RT_SF_SHELL_MESH",
                 [](Model&) -> tag {
                     double corner[3] = {-960, -300, 0};
                     const char* size[3] = {"36", "18", "6"};
                     tag feature = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     const int body = host::kernel::entity_of(Model::body_of(feature));
                     host::analysis::RecipeSpec spec;
                     spec.element_type = 11;
                     spec.dimension = 2;
                     SFOM_LANG_ask_elm_type(0, 11, nullptr, nullptr, nullptr, nullptr, &spec.element_descriptor);
                     spec.size = 4.5;
                     spec.quadrilaterals = true;
                     spec.mesher = "ANSYS_2D";
                     tag edge = NULL_TAG;
                     for (int f : host::kernel::faces_of(body)) {
                         double box[6] = {};
                         PX_ask_box(host::kernel::object_of(f), box);
                         if (box[2] == 6 && box[5] == 6) spec.geometry.push_back(host::kernel::object_of(f));
                     }
                     for (int e : host::kernel::edges_of(body)) {
                         double length = 0;
                         ZQ_EDGE_ask_length(e, &length);
                         double box[6] = {};
                         PX_ask_box(host::kernel::object_of(e), box);
                         if (length == 36 && box[2] == 6 && edge == NULL_TAG) edge = host::kernel::object_of(e);
                     }
                     EXPECT_EQ(KX_SF_set_edge_density(edge, {KX_SF_EDGE_DENSITY_NUMBER, 0, 5}), 0);
                     const tag recipe = host::analysis::create_recipe(spec);
                     const tag mesh = host::analysis::update_mesh(recipe);
                     EXPECT_EQ(KX_SF_set_shell_thickness("1.75", 1, &mesh), 0);
                     EXPECT_EQ(KX_SF_set_mesh_visuals(mesh, {77, 2, 9, 15, 1, 4}), 0);
                     host::objects::set_name(mesh, "RT_SF_SHELL_MESH");
                     return mesh;
                 },
                 [](Out& o, tag t) {
                     int nodes = 0, elements = 0, dimension = 0, type = 0;
                     o.code("KX_SF_count_nodes", KX_SF_count_nodes(t, &nodes))("nodes", nodes);
                     o.code("KX_SF_count_elements", KX_SF_count_elements(t, &elements))("elements", elements);
                     o.code("dimension", KX_SF_ask_mesh_dimension(t, &dimension))("dimension", dimension);
                     o.code("type", KX_SF_ask_dom_elm_type(t, &type))("type", type);
                     const int ids[2] = {7, nodes};
                     tag found[2] = {};
                     int n = 0;
                     o.code("nodes by id", KX_SF_locate_node_by_id(t, 2, ids, found, &n))("found", n);
                     for (tag node : found) {
                         int id = 0;
                         tag mesh = NULL_TAG;
                         double p[3] = {};
                         o.code("node", KX_SF_ask_node(node, 0, &id, &mesh, p))("id", id)("at", p, 3);
                         o.text("its mesh", mesh == t ? "this" : "another");
                     }
                     tag element = NULL_TAG;
                     o.code("element by id", KX_SF_locate_element_by_id(t, 1, &ids[0], &element, &n));
                     tag* list = nullptr;
                     o.code("element nodes", KX_SF_locate_nodes_on_element(element, &n, &list))("count", n);
                     for (int i = 0; i < n; ++i) {
                         int id = 0;
                         tag mesh = NULL_TAG;
                         double p[3] = {};
                         KX_SF_ask_node(list[i], 0, &id, &mesh, p);
                         o("node id", id);
                     }
                     KX_free(list);
                     KX_SF_mesh_visuals v{};
                     o.code("visuals", KX_SF_ask_mesh_visuals(t, &v));
                     for (int x : {v.color, v.shade_mode, v.shade_edge_color, v.shrink_percent, v.normals,
                                   v.normals_color})
                         o("visual", x);
                     o.code("edges", KX_SF_ask_geom_data(t, 1, &n, &list))("edges", n);
                     for (int i = 0; i < n; ++i) {
                         KX_SF_edge_density d{};
                         o.code("density", KX_SF_ask_edge_density(list[i], &d))("type", d.type)("number",
                                                                                             d.number_of_elements);
                     }
                     KX_free(list);
                     const SFOM_property_key_t key{SF_THICKNESS_NAME, 0, 0};
                     double value = 0;
                     const tag recipe = SFOM_locate_mesh_recipe(t, 4);
                     o("thickness found", SFOM_locate_property(recipe, &key, nullptr, &value, nullptr, nullptr,
                                                               nullptr, nullptr))("thickness", value);
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::objects::Object* o = host::objects::find(t);
                         if (o && o->type == HOST_TYPE_MESH && o->name.view() == "RT_SF_SHELL_MESH") return t;
                     }
                     return NULL_TAG;
                 }});
}

// A beam mesh (a recipe of dimension 1, by a number of elements, with its
// maker's values) of quadratic beams along a line, beside RT_SF_MASTER:
// read back with its nodes, elements and recipe.
void add_sf_beam_mesh(std::vector<Kind>& k) {
    k.push_back({"RT_SF_BEAM_MESH",
                 [](Model&) -> tag {
                     line_data l{{-900, 400, 0}, {-830, 424, 0}};
                     tag line = NULL_TAG;
                     EXPECT_EQ(KX_CURVE_create_line(&l, &line), 0);
                     const KX_SF_1d_mesh_t beam{5, 1, 3, 1, 0, 0};
                     tag recipe = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_1d_mesh(&beam, nullptr, 1, &line, 0, 0, &recipe), 0);
                     const tag mesh = host::analysis::mesh_of_recipe(recipe);
                     host::objects::set_name(mesh, "RT_SF_BEAM_MESH");
                     return mesh;
                 },
                 [](Out& o, tag t) {
                     int nodes = 0, elements = 0, dimension = 0, type = 0;
                     o.code("KX_SF_count_nodes", KX_SF_count_nodes(t, &nodes))("nodes", nodes);
                     o.code("KX_SF_count_elements", KX_SF_count_elements(t, &elements))("elements", elements);
                     o.code("dimension", KX_SF_ask_mesh_dimension(t, &dimension))("dimension", dimension);
                     o.code("type", KX_SF_ask_dom_elm_type(t, &type))("type", type);
                     for (tag node : host::analysis::mesh_nodes(t)) o("at", host::analysis::node_data(node)->point.data(), 3);
                     for (tag e : host::analysis::mesh_elements(t)) {
                         const host::analysis::ElementData* d = host::analysis::element_data(e);
                         for (tag n : d->nodes) o("node id", host::analysis::node_data(n)->id);
                     }
                     const tag recipe = SFOM_locate_mesh_recipe(t, 4);
                     const host::analysis::RecipeSpec* spec = host::analysis::recipe_spec(recipe);
                     o("divisions", spec ? spec->divisions : -1).text("maker", spec ? spec->mesher.c_str() : "");
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::objects::Object* o = host::objects::find(t);
                         if (o && o->type == HOST_TYPE_MESH && o->name.view() == "RT_SF_BEAM_MESH") return t;
                     }
                     return NULL_TAG;
                 }});
}

// Two load cases of the work part (whose analysis master RT_SF_MASTER
// made) sharing a gravity load, and a combined case of both (section
// "SFLC"): read back with their names and members, the combined case with
// its cases in order and their scales.
void add_sf_load_cases(std::vector<Kind>& k) {
    k.push_back({"RT_SF_LOAD_CASE",
                 [](Model&) -> tag {
                     tag lc1 = NULL_TAG, lc2 = NULL_TAG, clc = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_load_case("RT Dead load", &lc1), 0);
                     EXPECT_EQ(KX_SF_create_load_case("RT Wind, 35 m/s", &lc2), 0);
                     // Gravity of the whole model, a member of both cases.
                     tag gravity = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_load(4, 0, nullptr, nullptr, lc1, NULL_TAG, 3, &gravity), 0);
                     EXPECT_EQ(KX_SF_add_to_lbc_case(1, &gravity, lc2), 0);
                     const tag cases[3] = {lc1, lc2, lc1};
                     const double scales[3] = {1.35, -1.5, 0.05};
                     EXPECT_EQ(KX_SF_create_combined_load_case("RT Ultimate", 3, cases, scales, &clc), 0);
                     return lc2;
                 },
                 [](Out& o, tag t) {
                     char name[KX_SF_LBC_NAME_BUFSIZE] = "";
                     o.code("KX_SF_ask_lbc_name", KX_SF_ask_lbc_name(t, name)).text("name", name);
                     int n = 0;
                     tag* list = nullptr;
                     o.code("KX_SF_locate_all_lbc_cases", KX_SF_locate_all_lbc_cases(NULL_TAG, &n, &list))("cases", n);
                     const tag first = n > 0 ? list[0] : NULL_TAG;
                     KX_free(list);
                     tag gravity = NULL_TAG;
                     o.code("KX_SF_locate_lbc_members", KX_SF_locate_lbc_members(t, &n, &list))("members", n);
                     if (n > 0) gravity = list[0];
                     KX_free(list);
                     int type = 0, form = 0, direction = 0, kind = 0, values = 0;
                     double value[KX_SF_LBC_MAX_VALUES] = {};
                     o.code("KX_SF_ask_load", KX_SF_ask_load(gravity, &type, &form, &direction, &kind, nullptr,
                                                             &values, value));
                     o("type", type)("direction", direction)("values", value, values);
                     tag its_case = NULL_TAG;
                     o.code("KX_SF_ask_lbc_case", KX_SF_ask_lbc_case(gravity, &its_case));
                     o.text("its case", its_case == first ? "first" : "another");
                     o.code("KX_SF_ask_combined_load_cases", KX_SF_ask_combined_load_cases(NULL_TAG, &n, &list));
                     o("combined", n);
                     const tag clc = n > 0 ? list[0] : NULL_TAG;
                     KX_free(list);
                     char* text = nullptr;
                     tag* cases = nullptr;
                     double* scales = nullptr;
                     o.code("KX_SF_ask_combined_load_case",
                            KX_SF_ask_combined_load_case(clc, &text, &n, &cases, &scales));
                     o.text("combined name", text ? text : "(none)")("members", n);
                     for (int i = 0; i < n && cases && scales; ++i)
                         o.text("case", cases[i] == t ? "this" : cases[i] == first ? "first" : "another")("scale",
                                                                                                     scales[i]);
                     KX_free(text);
                     KX_free(cases);
                     KX_free(scales);
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 // A load case is found by its own name.
                 [](Model&) -> tag {
                     tag c = NULL_TAG;
                     if (KX_SF_locate_named_lbc_case("RT Wind, 35 m/s", &c) != 0) c = NULL_TAG;
                     return c;
                 }});
}

// An I section (section "SFSC") linked to the shell mesh, with properties,
// offsets and end masses on the mesh and an orientation vector (section
// "SFOV"): read back with its slots, closed-form results, dimension
// properties, link, offsets, end masses and orientation.
void add_sf_sections(std::vector<Kind>& k) {
    k.push_back({"RT_SF_SECTION",
                 [](Model&) -> tag {
                     // The shell mesh: the part's mesh of dimension 2.
                     tag mesh = NULL_TAG;
                     int n = 0;
                     tag* meshes = nullptr;
                     EXPECT_EQ(KX_SF_locate_all_meshes(NULL_TAG, &n, &meshes), 0);
                     for (int i = 0; i < n; ++i) {
                         int dimension = 0;
                         if (KX_SF_ask_mesh_dimension(meshes[i], &dimension) == 0 && dimension == 2) mesh = meshes[i];
                     }
                     KX_free(meshes);
                     const double dims[4] = {12, 30, 2, 3};
                     const double props[8] = {0.25, 0.8, 0.6, 1, 2, -1, -2, 20};
                     const tag on[2] = {mesh, NULL_TAG};
                     const double y = 1.5, z = -777777.0, start = 2.5, end = 0.5;
                     tag s = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_section(3, "RT I-beam", dims, on, props, &y, &z, &s), 0);
                     EXPECT_EQ(KX_SF_link_section(mesh, s), 0);
                     EXPECT_EQ(KX_SF_apply_beam_end_mass(mesh, &start, &end, 0), 0);
                     KX_SF_orientation_t o{};
                     o.method = 2;
                     o.second[0] = 3;
                     o.second[1] = 4;
                     EXPECT_EQ(KX_SF_edit_beam_orientation(mesh, &o), 0);
                     return s;
                 },
                 [](Out& o, tag t) {
                     double r[KX_SF_SECTION_RESULT_COUNT] = {};
                     o.code("KX_SF_ask_section_prop", KX_SF_ask_section_prop(t, r))("results", r, KX_SF_SECTION_RESULT_COUNT);
                     int type = 0;
                     char name[SF_SECT_NAME_BUFSIZE] = "";
                     SFSEC_section_record_t record{};
                     double props[SF_SECT_PROPERTY_SLOTS] = {};
                     SFSEC_ask_section(t, &type, name, &record, props);
                     o("type", type).text("name", name)("slots", record.dims, 12)("props", props, 12);
                     tag mesh = NULL_TAG;
                     int n = 0;
                     tag* meshes = nullptr;
                     KX_SF_locate_all_meshes(NULL_TAG, &n, &meshes);
                     mesh = NULL_TAG;
                     for (int i = 0; i < n; ++i) {
                         tag linked = NULL_TAG;
                         if (KX_SF_locate_section(meshes[i], &linked) == 0 && linked == t) mesh = meshes[i];
                     }
                     KX_free(meshes);
                     o.text("linked", mesh != NULL_TAG ? "yes" : "no");
                     double y = 0, z = 0, a = 0, b = 0;
                     o.code("KX_SF_ask_section_offsets", KX_SF_ask_section_offsets(mesh, &y, &z))("y", y)("z", z);
                     o.code("KX_SF_ask_beam_end_mass", KX_SF_ask_beam_end_mass(mesh, &a, &b))("start", a)("end", b);
                     double at[3] = {}, unit[3] = {};
                     const tag vector = mesh != NULL_TAG ? SFOM_locate_vector(mesh) : NULL_TAG;
                     if (vector != NULL_TAG) SFOM_evaluate_vector(vector, at, unit);
                     o("orientation", unit, 3);
                     int count = 0;
                     KX_SF_section_data** data = nullptr;
                     o.code("KX_SF_ask_mesh_sections", KX_SF_ask_mesh_sections(mesh, &count, &data))("sections", count);
                     for (int i = 0; i < count; ++i) {
                         o("shape", data[i]->shape_type)("orientation", data[i]->orientation, 3);
                         for (int d = 0; d < 4; ++d) {
                             int identifier = 0;
                             double value = 0;
                             if (data[i]->dimensions[d] != NULL_TAG)
                                 SFSEC_ask_dimension(data[i]->dimensions[d], &identifier, &value, nullptr);
                             o("dimension", identifier)("value", value);
                         }
                     }
                     KX_SF_free_section_data(count, data);
                 },
                 nullptr,
                 {"RT_SF_MASTER", "RT_SF_SHELL_MESH"},
                 // A section is found by its own name.
                 [](Model&) -> tag {
                     tag s = NULL_TAG;
                     if (KX_SF_locate_named_section("RT I-beam", &s) != 0) s = NULL_TAG;
                     return s;
                 }});
}

// A force on a block's top face in case "RT Wind, 35 m/s", its first
// component given by an expression, and a displacement of the face with
// its second component free (section "SFLD"): read back with their types,
// forms, direction codes, values and case; the force still follows its
// expression.
void add_sf_loads(std::vector<Kind>& k) {
    k.push_back({"RT_SF_LOAD",
                 [](Model& m) -> tag {
                     double corner[3] = {-960, 900, 0};
                     const char* size[3] = {"30", "20", "10"};
                     tag feature = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
                     tag top = NULL_TAG;
                     for (int f : host::kernel::faces_of(host::kernel::entity_of(Model::body_of(feature)))) {
                         double box[6] = {};
                         PX_ask_box(host::kernel::object_of(f), box);
                         if (box[2] == 10 && box[5] == 10) top = host::kernel::object_of(f);
                     }
                     tag lc = NULL_TAG, fx = NULL_TAG, load = NULL_TAG, bc = NULL_TAG;
                     EXPECT_EQ(KX_SF_locate_named_lbc_case("RT Wind, 35 m/s", &lc), 0);
                     tag exp = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_exp_tag("rt_sf_fx=12.5", &exp), 0);
                     EXPECT_EQ(KX_SO_create_scalar_exp(m.part, 0, exp, &fx), 0);
                     tag components[3] = {fx, NULL_TAG, NULL_TAG};
                     EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, -0.75, &components[1]), 0);
                     EXPECT_EQ(KX_SO_create_scalar_double(m.part, 0, 3.25, &components[2]), 0);
                     EXPECT_EQ(KX_SF_create_load(1, 1, &top, components, lc, NULL_TAG, 0, &load), 0);
                     const tag displacement[3] = {components[1], NULL_TAG, components[2]};
                     EXPECT_EQ(KX_SF_create_bc(1, 1, &top, displacement, lc, NULL_TAG, 0, &bc), 0);
                     if (load != NULL_TAG) host::objects::set_name(load, "RT_SF_LOAD");
                     return load;
                 },
                 [](Out& o, tag t) {
                     int type = 0, form = 0, direction = 0, kind = 0, n = 0;
                     double values[KX_SF_LBC_MAX_VALUES] = {};
                     tag* geometry = nullptr;
                     o.code("KX_SF_ask_load", KX_SF_ask_load(t, &type, &form, &direction, &kind, &geometry, &n, values));
                     o("type", type)("form", form)("direction", direction)("kind", kind)("values", values, n);
                     const tag face = geometry ? geometry[0] : NULL_TAG;
                     KX_free(geometry);
                     tag lc = NULL_TAG;
                     char name[KX_SF_LBC_NAME_BUFSIZE] = "";
                     o.code("KX_SF_ask_lbc_case", KX_SF_ask_lbc_case(t, &lc));
                     o.code("KX_SF_ask_lbc_name", KX_SF_ask_lbc_name(lc, name)).text("case", name);
                     tag* bcs = nullptr;
                     o.code("KX_SF_locate_bc", KX_SF_locate_bc(face, 1, &bcs));
                     const tag bc = bcs ? bcs[0] : NULL_TAG;
                     KX_free(bcs);
                     o.code("KX_SF_ask_bc", KX_SF_ask_bc(bc, &type, &form, &direction, nullptr, &n, values));
                     o("bc type", type)("bc form", form)("bc direction", direction)("bc values", values, n);
                 },
                 [](Model&, tag t) {
                     EXPECT_EQ(KX_MODL_edit_exp("rt_sf_fx=17.5"), 0);
                     EXPECT_EQ(KX_MODL_update(), 0);
                     int n = 0;
                     double values[KX_SF_LBC_MAX_VALUES] = {};
                     EXPECT_EQ(KX_SF_ask_load(t, nullptr, nullptr, nullptr, nullptr, nullptr, &n, values), 0);
                     EXPECT_EQ(n, 3);
                     EXPECT_EQ(values[0], 17.5);
                 },
                 {"RT_SF_MASTER", "RT_SF_LOAD_CASE"},
                 // Found by its name among the part's objects (a load is no
                 // object the name cycle visits).
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::objects::Object* o = host::objects::find(t);
                         if (o && o->type == HOST_TYPE_FEM_LOAD && o->name.view() == "RT_SF_LOAD") return t;
                     }
                     return NULL_TAG;
                 }});
}

// A steel block whose mass properties were established at 0.999 (kept on
// the body), and the part's weight settings.
// A mechanism of two links (a block each) with a screw joint between them,
// an item text with its value and a valued entity on the joint: the joint
// answers its record, its item and, through its mechanism, the gravity.
void add_mechanism(std::vector<Kind>& k) {
    k.push_back({"RT_MECH_JOINT",
                 [](Model&) {
                     tag mech = NULL_TAG, links[2] = {NULL_TAG, NULL_TAG}, joint = NULL_TAG, driver = NULL_TAG;
                     EXPECT_EQ(uc6001("RT MECHANISM", &mech), 0);
                     for (int i = 0; i < 2; ++i) {
                         double corner[3] = {-200.0 - 40 * i, 60, 0};
                         const char* edges[3] = {"20", "10", "5"};
                         tag feature = NULL_TAG, body = NULL_TAG;
                         EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
                         EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
                         EXPECT_EQ(uc6031("RT LINK", 1, &body, &links[i]), 0);
                     }
                     double p[3] = {-210, 65, 2.5}, q[3] = {-210, 65, 17.5};
                     tag points[2] = {NULL_TAG, NULL_TAG};
                     EXPECT_EQ(KX_CURVE_create_point(p, &points[0]), 0);
                     EXPECT_EQ(KX_CURVE_create_point(q, &points[1]), 0);
                     EXPECT_EQ(uc6011(9, "RT SCREW", 1.75, links[0], links[1], points[0], points[1], p, q, &joint), 0);
                     EXPECT_EQ(uc6025(joint, 2, "RT ITEM", 0, 6.25), 0);
                     EXPECT_EQ(uc6091(2, joint, 1, 0.375, "", 0, 2.5, &driver), 0);
                     int error = -1, w1 = 300, w2 = 45, fixed = 1;
                     double mass = 3.625;
                     tag link = links[0], centre = points[0];
                     EXPECT_EQ((kx6023_(&joint, &w1, &w2, &error), error), 0);
                     EXPECT_EQ((kx6046_(&link, &mass, &centre, &error), error), 0);
                     EXPECT_EQ((kx6048_(&link, &fixed, &error), error), 0);
                     return joint;
                 },
                 [](Out& o, tag t) {
                     MECH_joint_record_t r{};
                     MECH_ask_joint(t, &r);
                     o("subtype", r.subtype)("value", r.value)("size", r.size)("position", &r.position[0][0], 6);
                     o.text("name", r.name);
                     int kind = 0;
                     char text[201] = "";
                     double value = 0;
                     o.code("item", uc6015(t, 2, &kind, text, &value))("kind", kind)("value", value).text("item", text);
                     tag joint = t;
                     int error = 0, item = 6;
                     o("smart", kx6014_(&joint, &item, &error))("error", error);
                     double g[3] = {};
                     MECH_ask_gravity(r.mechanism, g);
                     o("gravity", g, 3);
                     tag m = r.mechanism;
                     o("links", kx6003_(&m, &error));
                     int words[2] = {};
                     MECH_ask_joint_words(t, words);
                     o("words", words[0])("words", words[1]);
                     tag link = r.links[0], lm = NULL_TAG, lp = NULL_TAG;
                     int objects = 0, fixed = 0;
                     double mass = 0;
                     o.code("link", kx6032_(&link, &lm, &objects, &fixed, &mass, &lp, &error))("error", error);
                     o("objects", objects)("fixed", fixed)("mass", mass)("mass point", lp != NULL_TAG ? 1 : 0);
                 }});
}

// A mechanism whose arm (a block, its mass from the kernel) turns about a
// driven axis, with its solver settings, the driver's step and the results
// of a run of three steps: settings, step, placement now and every frame's
// results (the driver's torque among them) read back as saved.
void add_kinematics(std::vector<Kind>& k) {
    k.push_back({"RT_KINE",
                 [](Model&) {
                     tag mech = NULL_TAG, link = NULL_TAG, feature = NULL_TAG, body = NULL_TAG;
                     EXPECT_EQ(uc6001("RT KINE MECHANISM", &mech), 0);
                     double corner[3] = {-300, 160, 0};
                     const char* edges[3] = {"40", "10", "6"};
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
                     EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
                     EXPECT_EQ(uc6031("RT KINE ARM", 1, &body, &link), 0);
                     MECH_joint_record_t r{};
                     r.type = HOST_TYPE_MECH_JOINT, r.subtype = 4, r.mechanism = mech, r.color = 7;
                     tag joint = NULL_TAG, driver = NULL_TAG;
                     es8670_(&r, &joint);
                     const tag links[2] = {link, NULL_TAG};
                     const int serial = 1;
                     const double position[6] = {-296, 165, 3, -296, 165, 4};
                     es8671_(&joint, links, &serial, position);
                     es8565_(&joint);
                     es9975_(mech, 2, joint, &driver);
                     const double speed = 45;
                     es9032_(&driver, &speed);
                     KMC_set_current_mech_tag(mech);
                     const KMC_solver_parameters_t p{0.25, 0.004, 7, 40, 30};
                     KMC_set_solver_parameters(mech, &p);
                     KMC_set_solver_type(mech, 2);
                     EXPECT_EQ(KMC_set_driver_step_size_toggle_state(joint, 7.5, 1), 0);
                     KMP_batch_analysis(3, 0.5, 0);
                     return mech;
                 },
                 [](Out& o, tag t) {
                     KMC_solver_parameters_t p{};
                     KMC_get_solver_parameters(t, &p);
                     o("settings", p.real_setting_1)("settings", p.real_setting_2)("settings", p.integer_setting_1);
                     o("settings", p.integer_setting_2)("settings", p.integer_setting_3);
                     o("type", KMC_ask_solver_type(t))("mass switch", KMM_read_mass_props(t));
                     KMC_set_current_mech_tag(t);
                     o("frames", KMP_ask_num_anim_frames())("time", KMP_ask_frame_time(3));
                     const tag part = host::parts::work_part();
                     const int joint_type = HOST_TYPE_MECH_JOINT, link_type = HOST_TYPE_MECH_LINK;
                     tag joint = NULL_TAG, link = NULL_TAG;
                     for (es0064_(&part, &joint_type, &joint); joint != NULL_TAG && es8516_(&joint) != t;)
                         es0064_(&part, &joint_type, &joint);
                     for (es0064_(&part, &link_type, &link); link != NULL_TAG && es8516_(&link) != t;)
                         es0064_(&part, &link_type, &link);
                     double step = 0;
                     int toggle = 0;
                     o.code("step", KMC_ask_driver_step_size_toggle_state(joint, &step, &toggle))("step", step)(
                         "toggle", toggle);
                     double placement[12] = {};
                     KMC_ask_link_placement(link, placement);
                     o("placement", placement, 12);
                     double pose[7] = {};
                     KMP_ask_anim_frame(link, 2, pose);
                     o("frame", pose, 7);
                     const auto results = [&](const char* label, tag object, const char* component, int kind) {
                         int count = 0;
                         double* values = nullptr;
                         KMC_amd_get_motion_results_for_object(object, component, kind, &count, &values, 1);
                         o(label, values, count);
                         SM_free(values);
                     };
                     results("torque", joint, "AMAG", KMC_RESULT_FORCE);
                     results("centre", link, "Y", KMC_RESULT_DISPLACEMENT);
                     results("speed", link, "MAG", KMC_RESULT_VELOCITY);
                 }});
}

void add_weight(std::vector<Kind>& k) {
    k.push_back({"RT_WEIGHT",
                 [](Model& m) {
                     double corner[3] = {-90, -40, 0};
                     const char* edges[3] = {"30", "15", "6"};
                     tag feature = NULL_TAG, body = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
                     EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
                     KX_WEIGHT_props_record r{};
                     EXPECT_EQ(KX_WEIGHT_estab_solid_props(body, 0.999, KX_WEIGHT_UNITS_KG_MM, &r), 0);
                     EXPECT_EQ(KX_WEIGHT_set_part_ref_set(m.part, "RT_WEIGHT_SET"), 0);
                     EXPECT_EQ(KX_WEIGHT_set_part_cset(m.part, "RT_WEIGHT_CSYS"), 0);
                     EXPECT_EQ(KX_WEIGHT_set_part_min_weight(m.part, 0.125, KX_WEIGHT_UNITS_KG_MM), 0);
                     EXPECT_EQ(KX_WEIGHT_set_part_max_weight(m.part, 800, KX_WEIGHT_UNITS_LB_IN), 0);
                     return body;
                 },
                 [](Out& o, tag t) {
                     KX_WEIGHT_props_record r{};
                     o.code("props", KX_WEIGHT_ask_props(t, KX_WEIGHT_UNITS_G_CM, &r));
                     o("units", r.units)("cache", r.cache_state)("accuracy", r.accuracy)("density", r.density);
                     o("volume", r.volume, 2)("mass", r.mass, 2)("area", r.area, 2);
                     o("centre", r.centre, 4)("inertia", r.inertia, 7);
                     const int states[6] = {r.density_state, r.volume_state, r.mass_state,
                                            r.area_state,    r.centre_state, r.inertia_state};
                     for (int s : states) o("state", s);
                     const tag part = PART_ask_part_of_object(t);
                     char* name = nullptr;
                     o.code("ref set", KX_WEIGHT_ask_part_ref_set(part, &name)).text("ref set", name ? name : "");
                     KX_free(name);
                     name = nullptr;
                     o.code("csys", KX_WEIGHT_ask_part_cset(part, &name)).text("csys", name ? name : "");
                     KX_free(name);
                     double w = 0;
                     logical set = false;
                     o.code("min", KX_WEIGHT_ask_part_min_weight(part, KX_WEIGHT_UNITS_G_MM, &w, &set))("min", w)(
                         "set", set);
                     o.code("max", KX_WEIGHT_ask_part_max_weight(part, KX_WEIGHT_UNITS_LB_FT, &w, &set))("max", w)(
                         "set", set);
                 }});
}

// An idealization of a 40 x 30 x 10 block with holes of 3 and 8 mm below
// a limit of 5 (the 3 mm hole goes), and the offset midsurface of a
// 60 x 20 x 3 plate 1.25 below its top.
void add_sf_idealize_and_offset(std::vector<Kind>& k) {
    k.push_back({"RT_IDEALIZE",
                 [](Model& m) -> tag {
                     double corner[3] = {-400, 300, 0};
                     const char* edges[3] = {"40", "30", "10"};
                     tag block = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block), 0);
                     const tag body = Model::body_of(block);
                     for (const auto& [x, d] : {std::pair{-390.0, "3"}, std::pair{-375.0, "8"}}) {
                         double origin[3] = {x, 315, -1}, up[3] = {0, 0, 1};
                         tag hole = NULL_TAG;
                         EXPECT_EQ(KX_MODL_create_cylinder(2, body, origin, "12", d, up, &hole), 0);
                     }
                     tag limit = NULL_TAG;
                     EXPECT_EQ(EXP_create_system_exp(m.part, "5", &limit), 0);
                     KX_SF_idealize_parms_p_t parms = nullptr;
                     EXPECT_EQ(KX_SF_alloc_idealize_parms(&parms), 0);
                     EXPECT_EQ(KX_SF_set_idealize_parm_exp(parms, KX_SF_IDEALIZE_HOLE_DIAMETER, limit), 0);
                     tag feature = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_idealize_body(body, parms, &feature, nullptr, nullptr), 0);
                     KX_SF_free_idealize_parms(parms);
                     return feature;
                 },
                 [](Out& o, tag t) {
                     tag body = NULL_TAG;
                     KX_SF_idealize_parms_p_t parms = nullptr;
                     o.code("ask", KX_SF_ask_idealize_parms(t, &body, &parms, nullptr));
                     tag exp = NULL_TAG;
                     double value = 0;
                     o.code("exp", KX_SF_ask_idealize_parm_exp(parms, KX_SF_IDEALIZE_HOLE_DIAMETER, &exp));
                     o.code("value", EXP_ask_value_of_exp(exp, &value))("limit", value);
                     KX_SF_free_idealize_parms(parms);
                     o("volume", volume_of(body));
                 }});
    k.push_back({"RT_OFFSET_MIDSRF",
                 [](Model&) -> tag {
                     double corner[3] = {-400, 400, 0};
                     const char* edges[3] = {"60", "20", "3"};
                     tag block = NULL_TAG, sheet = NULL_TAG;
                     EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block), 0);
                     EXPECT_EQ(KX_SF_create_offset_midsrf(Model::body_of(block), 1.25, 0.0, &sheet), 0);
                     return sheet;
                 },
                 [](Out& o, tag t) {
                     logical is_offset = 0;
                     double thickness = 0, box[6] = {};
                     o.code("is", KX_SF_is_offset_midsrf(t, &is_offset))("offset", is_offset);
                     o.code("thickness", KX_SF_ask_offset_midsrf_thickness(t, &thickness))("thickness", thickness);
                     PX_ask_box(t, box);
                     o("box", box, 6);
                 }});
}

// A block whose top face is split in two, the halves one composite face
// meshed as one; and two stacked blocks meshed alike and glued by a mesh
// mating condition.
void add_sf_composite_and_mating(std::vector<Kind>& k) {
    const auto shell_recipe = [](std::vector<tag> faces, double size) {
        host::analysis::RecipeSpec spec;
        spec.element_type = 11;
        spec.dimension = 2;
        SFOM_LANG_ask_elm_type(0, 11, nullptr, nullptr, nullptr, nullptr, &spec.element_descriptor);
        spec.size = size;
        spec.quadrilaterals = true;
        spec.mesher = "ANSYS_2D";
        spec.geometry = std::move(faces);
        return host::analysis::update_mesh(host::analysis::create_recipe(spec));
    };
    const auto block_at = [](double x, double z) {
        double corner[3] = {x, 31000, z};
        const char* size[3] = {"40", "30", "10"};
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, size, &feature), 0);
        return Model::body_of(feature);
    };
    const auto faces_at_z = [](tag body, double z) {
        std::vector<tag> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            if (box[2] == z && box[5] == z) out.push_back(host::kernel::object_of(f));
        }
        return out;
    };
    k.push_back({"RT_SF_COMPOSITE",
                 [=](Model&) -> tag {
                     // A sheet of a block's top face (no feature), split at x = -30987.
                     int block = 0, sheet = 0;
                     const double origin[3] = {-31000, 31000, 0}, size[3] = {40, 30, 10};
                     ZQ_BODY_make_block(origin, size, &block);
                     int top = 0;
                     for (int f : host::kernel::faces_of(block)) {
                         double box[6] = {};
                         ZQ_TOPOL_find_box(f, box);
                         if (box[2] == 10 && box[5] == 10) top = f;
                     }
                     ZQ_BODY_copy_faces(block, 1, &top, nullptr, 0, host::parts::work_part(), &sheet);
                     ZQ_ENTITY_delete(block);
                     const int face = host::kernel::faces_of(sheet).front();
                     const double point[3] = {-30987, 0, 0}, normal[3] = {1, 0, 0};
                     ZQ_BODY_imprint_plane(sheet, 1, &face, point, normal);
                     const std::vector<tag> halves = faces_at_z(host::kernel::object_of(sheet), 10);
                     const KX_SF_composite_parms_t parms{0, 175};
                     int n = 0;
                     tag* made = nullptr;
                     EXPECT_EQ(KX_SF_create_composite_faces(2, halves.data(), &parms, &n, &made), 0);
                     const tag composite = n == 1 ? made[0] : NULL_TAG;
                     KX_free(made);
                     shell_recipe(halves, 5);
                     host::objects::set_name(composite, "RT_SF_COMPOSITE");
                     return composite;
                 },
                 [](Out& o, tag t) {
                     int type = 0, subtype = 0;
                     RM_ask_entity_type_and_subtype(t, &type, &subtype);
                     o("type", type)("subtype", subtype);
                     const std::vector<tag>* faces = host::analysis::composite_members(t);
                     o("faces", faces ? static_cast<int>(faces->size()) : -1);
                     int meshes = 0;
                     tag* list = nullptr;
                     o.code("meshes", KX_SF_find_mesh(faces ? faces->front() : NULL_TAG, 2, &meshes, &list));
                     int nodes = 0;
                     if (meshes == 1) KX_SF_count_nodes(list[0], &nodes);
                     KX_free(list);
                     o("nodes", nodes);
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 [](Model& m) -> tag {
                     for (tag t : host::objects::objects_of_part(m.part)) {
                         const host::objects::Object* ob = host::objects::find(t);
                         if (ob && ob->type == HOST_TYPE_COMPOSITE_FACE && ob->name.view() == "RT_SF_COMPOSITE") return t;
                     }
                     return NULL_TAG;
                 }});
    k.push_back({"RT_SF_MATING",
                 [=](Model&) -> tag {
                     const tag lower = block_at(-31100, 0), upper = block_at(-31100, 10);
                     std::vector<tag> all;
                     for (tag b : {lower, upper})
                         for (int f : host::kernel::faces_of(host::kernel::entity_of(b)))
                             all.push_back(host::kernel::object_of(f));
                     shell_recipe(all, 5);
                     tag condition = NULL_TAG;
                     EXPECT_EQ(KX_SF_create_mesh_mating_condition("RT_SF_MATING", faces_at_z(upper, 10).front(),
                                                                  faces_at_z(lower, 10).front(),
                                                                  KX_SF_MATING_NONCOINCIDENT, 0.025, 2.5, 0.0, 0, 0,
                                                                  &condition),
                               0);
                     return condition;
                 },
                 [](Out& o, tag t) {
                     char* name = nullptr;
                     tag assembling = NULL_TAG, target = NULL_TAG;
                     int type = 0;
                     double values[3] = {};
                     o.code("ask", KX_SF_ask_mesh_mating_condition(t, &name, &assembling, &target, &type, &values[0],
                                                                    &values[1], &values[2]));
                     o.text("name", name ? name : "")("type", type)("values", values, 3);
                     KX_free(name);
                     double a[6] = {}, b[6] = {};
                     PX_ask_box(assembling, a);
                     PX_ask_box(target, b);
                     o("assembling", a, 6)("target", b, 6);
                     int nodes = 0;
                     tag* meshes = nullptr;
                     int n = 0;
                     o.code("meshes", KX_SF_find_mesh(target, 2, &n, &meshes));
                     if (n == 1) KX_SF_count_nodes(meshes[0], &nodes);
                     KX_free(meshes);
                     o("nodes", nodes);
                 },
                 nullptr,
                 {"RT_SF_MASTER"},
                 [](Model&) -> tag {
                     tag t = NULL_TAG;
                     if (KX_SF_locate_mesh_mating_condition_by_name("RT_SF_MATING", &t) != 0) return NULL_TAG;
                     return t;
                 }});
}

}  // namespace
