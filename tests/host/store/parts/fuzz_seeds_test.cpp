// The seed corpora of the part-file fuzz targets are real part files written
// by the part service: whole files for the public open
// (fuzz/libkxapi/open.corpus/), their sections for the section readers
// (fuzz/host/sections.corpus/). With KX_WRITE_FUZZ_SEEDS set in the
// environment this test writes them anew; it always checks that the seeds
// in the tree are what the service writes, open, and stay small.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "crafted_part.h"
#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_mating.h"
#include "host/apps/analysis/sf_idealize.h"
#include "host/apps/analysis/sf_midsrf_offset.h"
#include "host/model/feature/feature.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_facets.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_ude.h"
#include "host/apps/annotation/callouts.h"
#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/weight/weight.h"
#include "host/apps/motion/kinematics.h"
#include "host/apps/motion/mech.h"
#include "host/store/entities/curve_entities.h"
#include "host/base/services/sets.h"
#include "host/apps/tolerancing/tolerance_targets.h"
#include "host/model/display/layout.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "host/control/tolerancing.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/welds.h"
#include "host/model/smart/smart.h"
#include "host/apps/annotation/controlling.h"
#include "host/model/expr/expr.h"
#include "host/apps/annotation/retained.h"
#include "host/store/entities/entity_delete.h"
#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/annotation/margins.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/product_defs.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/views.h"
#include "host/store/entities/wcs.h"
#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/model/feature/profiles.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/ops/simplify.h"
#include "host/numeric/acom.h"
#include "host/store/attributes/attributes.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "part_test_util.h"

namespace {

namespace obj = host::objects;
namespace pf = host::part_file;

const std::filesystem::path kSource = KX_SOURCE_DIR;
const std::filesystem::path kWhole = kSource / "fuzz/libkxapi/open.corpus";
const std::filesystem::path kSections = kSource / "fuzz/host/sections.corpus";
constexpr std::size_t kLargestSeed = 4096;
// A part with a solid body holds the body's shape and the shapes of its
// steps in the kernel's format: some KB each.
constexpr std::size_t kLargestBodySeed = 20 * 1024;

class FuzzSeedTest : public PartDirTest {
protected:
    std::string saved(unsigned part) {
        int components = 0, mode = 2, result = -1;
        base_save_part(&part, &components, &mode, &result);
        EXPECT_EQ(result, 0);
        return read(host::objects::require_part(part).file);
    }
    // The seeds, by name: files the part service wrote.
    std::map<std::string, std::string> seeds() {
        std::map<std::string, std::string> out;
        out["empty.prt"] = saved(host::parts::create(path("empty.prt")));

        const unsigned curves = host::parts::create(path("curves.prt"), PART_UNITS_INCH);
        host::parts::set_work_part(curves);
        const double p[3] = {1, 2, 3}, ends[6] = {0, 0, 0, 4, 5, 6};
        unsigned t = 0;
        ES_create_point(p, &t);
        ES_create_line_in_part(curves, ends, &t);
        const double rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
        unsigned matrix = 0;
        ES_create_matrix_in_part(curves, rows, 3, &matrix);
        const double arc[6] = {0.25, 2.5, 1, -1, 0.5, 3};
        ES_create_arc(arc, matrix, &t);
        for (int type : {HOST_CONIC_ELLIPSE, HOST_CONIC_PARABOLA, HOST_CONIC_HYPERBOLA}) {
            const std::vector<double> v = crafted::conic_values(0.25, 1.5, 4, 2);
            es0600_(&type, v.data(), &matrix, &t);
        }
        const unsigned edge = obj::create({OM_CLASS_RM_ENTITY, HOST_TYPE_SOLID, 3, curves});
        host::curves::attach_line(edge, p, ends + 3);
        const unsigned holder = obj::create({OM_CLASS_RM_ENTITY, CURVE_SPLINE, 0, curves});
        const double poles[16] = {0, 0, 0, 1, 1, 2, 0, 1, 3, 2, 1, 2, 4, 0, 0, 1};
        const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        host::curves::attach_curve(holder, *hostnum::Curve::spline(4, 4, poles, knots));
        host::wcs::make_csys(curves, p, rows, false);
        out["curves.prt"] = saved(curves);

        const unsigned rows_part = host::parts::create(path("rows.prt"));
        host::parts::set_work_part(rows_part);
        const unsigned drawing = host::views::make_drawing(rows_part, true);
        const unsigned view = host::views::make_view(drawing, 1);
        const host::views::Body body = host::views::make_body(rows_part, 2);
        unsigned line = 0;
        ES_create_line_in_part(rows_part, ends, &line);
        int result = -1;
        ES_add_entity_name(line, "EDGE_1", 6, &result);
        ES_VDG_make_dependent(line, view);
        host::views::make_group(rows_part, {line, body.body});
        host::views::make_sketch(rows_part, {line}, 4);
        ATTR_value_t a{};
        a.type = ATTR_INTEGER;
        a.value.integer = 7;
        ATTR_assign(line, "QTY", a);
        host::parts::add_component(rows_part, "sub.prt");
        out["rows.prt"] = saved(rows_part);

        // Parts with a solid body (its shape and its steps): a block with
        // one edge blended, and a block with a hole through it.
        const double origin[3] = {0, 0, 0}, size[3] = {10, 8, 4};
        const unsigned blended = host::parts::create(path("blended.prt"));
        host::parts::set_work_part(blended);
        int solid = 0;
        ZQ_BODY_make_block(origin, size, &solid);
        const int blend = host::kernel::edges_of(solid).front();
        ZQ_BODY_blend_edges(solid, 1, &blend, 1, 1);
        out["blended.prt"] = saved(blended);

        const unsigned holed = host::parts::create(path("holed.prt"));
        host::parts::set_work_part(holed);
        ZQ_BODY_make_block(origin, size, &solid);
        const double base[3] = {5, 4, -1}, axis[3] = {0, 0, 1};
        int tool = 0;
        ZQ_BODY_make_cylinder(base, axis, 2, 6, &tool);
        ZQ_BODY_boolean(solid, tool, ZQ_SUBTRACT);
        out["holed.prt"] = saved(holed);

        // Curve features with their parameters (section "CFEA"): a bridge
        // between two lines, a line projected onto a plane at an angle, and
        // where an arc's and a line's sweeps meet.
        const unsigned featured = host::parts::create(path("curvefeat.prt"));
        host::parts::set_work_part(featured);
        const double a_ends[6] = {0, 0, 0, 4, 0, 0}, b_ends[6] = {10, 3, 0, 14, 3, 0};
        const double slope_ends[6] = {-10, 0, -3, 10, 0, 7};
        unsigned first = 0, second = 0, slope = 0, ring = 0;
        ES_create_line_in_part(featured, a_ends, &first);
        ES_create_line_in_part(featured, b_ends, &second);
        ES_create_line_in_part(featured, slope_ends, &slope);
        const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        unsigned identity = 0;
        ES_create_matrix_in_part(featured, flat, 3, &identity);
        const double ring_data[6] = {0.2, 1.3, 0, 0, 0, 5};
        ES_create_arc(ring_data, identity, &ring);
        const double tolerances[2] = {1e-4, 1e-4};
        using host::profiles::Strings;
        BRDGCRV_rec_t bridge{};
        bridge.table =
            host::curvefeat::table_of({Strings{{1}, {1}, {first}}, Strings{{1}, {1}, {second}}, Strings{}}, tolerances);
        bridge.fractions[0] = 1;
        bridge.senses[0] = bridge.senses[1] = -1;
        std::strcpy(bridge.position_text[0], "100");
        std::strcpy(bridge.position_text[1], "0");
        EXPECT_EQ(BRDGCRV_create_frec(&bridge), 0);
        const double below[3] = {0, 0, -2}, up[3] = {0, 0, 1};
        unsigned ground = host::profiles::create_direction_object(featured, HOST_TYPE_PLANE, below, up);
        CPROJ_rec_t along{};
        along.proj_type = 4;
        along.proj_vector[2] = -1;
        along.second_vector[0] = 1;
        std::strcpy(along.angle_text, "30");
        unsigned projected = 0;
        int error = -1;
        CPROJ_create_feature(1, &first, 1, &ground, 0, &along, 0, &projected, &error);
        EXPECT_EQ(error, 0);
        CPROJ_CMB_rec_t meet{};
        meet.table = host::curvefeat::table_of({Strings{{1}, {1}, {ring}}, Strings{{1}, {1}, {slope}}}, tolerances);
        meet.use_vector[1] = 1;
        meet.direction[1][1] = 1;
        std::strcpy(meet.tolerance_text, "0.001");
        unsigned combined = 0;
        EXPECT_EQ(CPROJ_CMB_create_frec(&meet, &combined), 0);
        out["curvefeat.prt"] = saved(featured);

        // Sheet-metal records (section "SMTL"): a flange partly formed, a
        // bridge unformed and a bend.
        const unsigned sheet = host::parts::create(path("sheetmetal.prt"));
        unsigned flange = 0, sm_bridge = 0, bend = 0;
        EXPECT_EQ(SMD_create_feature(sheet, SMD_FLANGE, "(R+K*T)*rad(A)", &flange), 0);
        EXPECT_EQ(SMD_create_feature(sheet, SMD_BRIDGE, "B*T", &sm_bridge), 0);
        EXPECT_EQ(SMD_create_feature(sheet, SMD_BEND, "R+T/2", &bend), 0);
        EXPECT_EQ(PIPNAV_set_state(flange, 45, 2, 3), 1);
        EXPECT_EQ(PIPNAV_set_state(sm_bridge, 0, 0, 1), 1);
        out["sheetmetal.prt"] = saved(sheet);

        // Annotations (section "ANNO"): a drafting point where two lines
        // cross, and a label on it and on the lines with a leader, arrows
        // and blocks; a dimension with integer parameters ("DIMS").
        const unsigned drafted = host::parts::create(path("annotations.prt"));
        host::parts::set_work_part(drafted);
        const double across[6] = {10, 20, 0, 40, 60, 0}, down[6] = {10, 60, 0, 40, 20, 0};
        unsigned l1 = 0, l2 = 0;
        ES_create_line_in_part(drafted, across, &l1);
        ES_create_line_in_part(drafted, down, &l2);
        namespace ha = host::annotation;
        ha::AnnotationSpec point;
        point.subtype = HOST_SUBTYPE_DRAFT_POINT;
        point.point_kind = ANN_DRFPT_INTERSECTION;
        point.assocs = {{l1, 0, 7, 0, l2}, {l2, 0, 7, 0, l1}};
        const unsigned crossing = ha::build(point);
        ha::AnnotationSpec label;
        label.assocs = {{crossing, 0, 6, 0}, {l1, 0, 10, 30}, {0, 0, 1, 0, 0, {5, 6, 0}}};
        label.leaders = {2, 7};
        label.arrows = {{.type = 2, .fill = 2, .value = 1, .on = 1}, {.type = 4, .fill = 1, .value = 0, .on = 2}};
        label.lines = {{.id = 3, .word = 1, .from = 1, .to = 3, .ends = {}, .segments = 1, .line_segments = 4}};
        ha::ArcSpec centre;
        centre.on = 2, centre.segments = 1;
        label.arcs = {centre};
        const unsigned labelled = ha::build(label);
        // The label's first association moved to the end, keeping its
        // sequence number (the arrow on it follows).
        ANN_assoc_object_t first_assoc;
        ANN_ASSOC_ask_assoc_object(labelled, 1, &first_assoc);
        const int appended = ANN_ASSOC_add_assoc_obj(labelled, &first_assoc);
        ANN_ASSOC_set_seqnum(labelled, appended, ANN_ASSOC_ask_seqnum(labelled, 1));
        ANN_ASSOC_delete_assoc(labelled, 1);
        // A dimension (section "DIMS") across the first line's ends.
        ANN_assoc_object_t dim_ends[2];
        for (int i = 0; i < 2; ++i) {
            ANN_ASSOC_init_assoc_object(&dim_ends[i]);
            dim_ends[i].object = l1, dim_ends[i].type = 6, dim_ends[i].modifier = i;
        }
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[1] = 70;
        unsigned across_dim = 0;
        EXPECT_EQ(DIM_HORIZ_create_dimension(&dim_ends[0], &dim_ends[1], &dim, &ann, &across_dim), 0);
        // Its integer parameters, one of them set.
        int parameters[DIM_PARM_INTS] = {};
        parameters[DIM_PARM_CENTERLINE] = 1;
        es2570_(&across_dim, parameters);
        // Its appended text above and a double flag of 1 (the row goes on
        // past the integer parameters).
        ha::set_appended_lines(across_dim, ANN_APPENDED_ABOVE, {"UP", "2X"});
        ha::set_double_flag(across_dim, 1);
        // Tied origins (section "AORG"): the dimension's on the second
        // line's start, the label's at an offset from the dimension's.
        ANN_ORIGIN_associate_to_point(across_dim, l2, 0, 1);
        const double offset[2] = {2.5, -4};
        ANN_ORIGIN_align_at_an_offset(labelled, across_dim, 0, offset, 1);
        out["annotations.prt"] = saved(drafted);

        // A chain set (section "DSET") over a line's start, middle and end.
        const unsigned chained = host::parts::create(path("dimsets.prt"));
        host::parts::set_work_part(chained);
        unsigned chain_line = 0;
        ES_create_line_in_part(chained, across, &chain_line);
        DIM_associativity_t chain_points[3];
        for (int i = 0; i < 3; ++i) {
            ANN_assoc_object_t a;
            ANN_ASSOC_init_assoc_object(&a);
            a.object = chain_line, a.type = 10, a.modifier = 50 * i;
            DIM_transfer_ann_assoc_to_associativity(&a, &chain_points[i]);
        }
        DIM_creation_data_t* creation = DIM_alloc_creation_data();
        DIM_add_new_associativity(creation, &chain_points[0]);
        DIM_add_new_associativity(creation, &chain_points[1]);
        creation->origin[1] = 80;
        const DIM_SET_creation_parms_t parms{creation, DIM_SET_HORIZONTAL};
        const unsigned chain = OM_ask_tag(OM_ask_class_descriptor(DIM_CHAIN_ask_class())->create(&parms));
        DIM_replace_associativities(creation, &chain_points[1], &chain_points[2], 0);
        DIM_SET_add_member(chain, creation);
        DIM_free_creation_data(creation);
        out["dimsets.prt"] = saved(chained);

        // Hatches (section "HTCH"): a crosshatch of a rectangle holed by a
        // triangle, in model space (no drawing current).
        const unsigned hatched = host::parts::create(path("hatches.prt"));
        host::parts::set_work_part(hatched);
        host::views::set_current_drawing(0);
        const double sides[7][6] = {{0, 0, 0, 6, 0, 0}, {6, 0, 0, 6, 4, 0}, {6, 4, 0, 0, 4, 0},
                                    {0, 4, 0, 0, 0, 0}, {1, 1, 0, 4, 1, 0}, {4, 1, 0, 2.5, 3, 0},
                                    {2.5, 3, 0, 1, 1, 0}};
        unsigned edges[7] = {};
        for (int i = 0; i < 7; ++i) ES_create_line_in_part(hatched, sides[i], &edges[i]);
        const ANN_XHATCH_bound_t bounds[2] = {{edges, 4}, {edges + 4, 3}};
        unsigned hatch = 0;
        EXPECT_EQ(ANN_XHATCH_create(bounds, 2, 0, nullptr, &hatch), 0);
        out["hatches.prt"] = saved(hatched);

        // Centerlines (section "CLIN") in model space: a linear one through
        // two points and a bolt circle about a centre through three points; the part's drafting flag word (section "DFLG").
        const unsigned marked = host::parts::create(path("centerlines.prt"));
        host::parts::set_work_part(marked);
        host::views::set_current_drawing(0);
        ANN_TMP_set_assoc_view(0);
        const double spots[3][3] = {{30, 10, 0}, {70, 10, 0}, {50, 30, 0}};
        unsigned spot_points[3] = {}, drafted_points[3] = {};
        const int point_mode = K25DPT_POINT;
        for (int i = 0; i < 3; ++i) {
            ES_create_point(spots[i], &spot_points[i]);
            k25dpt_(&spot_points[i], &point_mode, &drafted_points[i]);
        }
        const unsigned no_views[3] = {0, 0, 0};
        auto centerline = [&](int kind, const std::function<void(int*)>& create) {
            ANN_EF_open_entity_file();
            drfcom_[0] = HOST_TYPE_NOTE, drfcom_[1] = kind;
            k2619_();
            ANN_EF_init_entity_file();
            create(&kind);
            ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, kind);
            ANN_EF_close_entity_file();
        };
        centerline(CLINE_LINEAR, [&](int* k) {
            const int n = 2;
            k2571a_(k, &n, drafted_points, no_views);
        });
        centerline(CLINE_FULL_BOLT, [&](int* k) {
            const int n = 3;
            const double about[3] = {50, 10, 0};
            k2575a_(k, &n, drafted_points, no_views, about);
        });
        acom_[MARGIN_ACOM_FLAGS_WORD] = MARGIN_FLAG_CONVERTED;
        out["centerlines.prt"] = saved(marked);

        // Weld symbols (section "WSYM"): a symbol with a free leader in
        // model space, a top seam on a line and a side seam with a smart
        // point on it.
        const unsigned welded = host::parts::create(path("weld_symbols.prt"));
        host::parts::set_work_part(welded);
        const double seam_ends[6] = {0, 0, 0, 40, 0, 0};
        unsigned seam_line = 0;
        ES_create_line_in_part(welded, seam_ends, &seam_line);
        WELD_attributes_t weld{};
        weld.sides[0].kind = 2, weld.sides[1].kind = 5, weld.sides[1].codes[2] = 7;
        std::strcpy(weld.sides[0].texts[0], "6");
        std::strcpy(weld.label_text, "FIELD");
        weld.size = 3.5, weld.scale = 1;
        WELD_label_data_t weld_label{};
        weld_label.leader = 1, weld_label.free_leader = 1;
        weld_label.origin[0] = 20, weld_label.origin[1] = 15, weld_label.leader_point[0] = 10;
        unsigned symbol = 0;
        WELD_SYM_create_weld_symbol(WELD_CREATE_MODE, 2, &weld_label, &weld, &symbol);
        unsigned seam_objects[1] = {seam_line};
        WELD_attributes_t top = weld;
        top.seam_entity = seam_line, top.n_seam_objects = 1, top.seam_objects = seam_objects, top.top_flag = 1;
        top.marker = WELD_SEAM_MARKER;
        WELD_SYM_create_top_seam(symbol, &top);
        const unsigned fraction = SCALAR_create_double(welded, 0, 0.3, 0);
        unsigned seam_block[3] = {seam_line, POINT_create_on_curve(welded, 0, seam_line, fraction), 0};
        WELD_attributes_t side = weld;
        side.seam_kind = WELD_SEAM_SIDE, side.seam_entity = seam_line, side.seam_curve = seam_block;
        side.marker = WELD_SEAM_MARKER;
        WELD_SYM_create_side_seam(symbol, &side);
        out["weld_symbols.prt"] = saved(welded);

        // Symbols (sections "SBFT" and "USYM"): a symbol font copied from a
        // symbol-font file into the part's font table, a symbol placed from
        // it, the same symbol embedded in a note, and a custom symbol of a
        // line with a text of that note and a leader to another line.
        const unsigned symbolic = host::parts::create(path("symbols.prt"));
        host::parts::set_work_part(symbolic);
        const SBF_name_t font_file = host::symbol_fonts::counted_name(path("seed.sbf"));
        const SBF_name_t zed = host::symbol_fonts::counted_name("ZED");
        int sbf_error = 0;
        sbf00_(&font_file, &sbf_error);
        const int update = 2;
        sbf01_(&font_file, &update, &sbf_error);
        const double strokes[3][6] = {{0, 6, 0, 8, 6, 0}, {8, 6, 0, 0, 0, 0}, {0, 0, 0, 8, 0, 0}};
        unsigned zig[3] = {};
        for (int i = 0; i < 3; ++i) ES_create_line_in_part(symbolic, strokes[i], &zig[i]);
        const double from[3] = {0, 0, 0}, to[3] = {8, 0, 0}, factor = 1;
        const int three = 3, units = 1;
        sbfm12_(&zed, from, to, &factor, &three, zig, &units);
        sbf02_();
        sbf30_(&font_file, &sbf_error);
        int font = 0, value = 0;
        sbfp03_(&zed, &font, &value, &sbf_error);
        sbf02_();
        EXPECT_EQ(sbf_error, 0);
        symdef_ = ANN_symbol_work_t{HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL, 1, 0.5, 10, 4, ANN_SYMBOL_FLIP, font, {20, 30, 0}};
        ANN_EF_open_entity_file();
        ANN_EF_init_entity_file();
        ANN_EF_write_assoc_to_ef(3, 0, 0, value);
        EXPECT_NE(ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL), 0u);
        ANN_EF_close_entity_file();
        TEXT_p_t note_text = TEXT_create_string("A");
        const double note_at[3] = {40, 10, 0};
        unsigned note = 0;
        EXPECT_EQ(DRF_create_note(1, &note_text, note_at, 0, &note), 0);
        TEXT_free(note_text);
        const double inside[3] = {41, 11, 0}, length = 3, height = 2;
        const int none = 0;
        j2697_(&note, &font, inside, &length, &height, &none, &sbf_error);
        EXPECT_EQ(sbf_error, 0);
        ANN_SYMBOL_definition_t definition;
        ANN_SYMBOL_init_definition_data(&definition);
        definition.n_geometry = 1;
        definition.geometry = static_cast<unsigned*>(SM_alloc(sizeof(unsigned)));
        definition.geometry[0] = zig[0];
        definition.n_texts = 1;
        definition.texts = static_cast<ANN_SYMBOL_text_t*>(SM_alloc(sizeof(ANN_SYMBOL_text_t)));
        ANN_SYMBOL_init_text_data(&definition.texts[0]);
        definition.texts[0].note = note;
        definition.texts[0].n_strings = 1;
        definition.texts[0].strings = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
        definition.texts[0].strings[0] = TEXT_create_string("A");
        LEADER_spec_t leader;
        LEADER_init_default_spec(&leader);
        leader.n_segments = 1;
        leader.segments = static_cast<LEADER_segment_t*>(SM_alloc(sizeof(LEADER_segment_t)));
        LEADER_init_segment_data(&leader.segments[0]);
        leader.segments[0].n_points = 1;
        leader.segments[0].points = static_cast<LEADER_point_t*>(SM_alloc(sizeof(LEADER_point_t)));
        leader.segments[0].next = 2;
        ASSOC_init_new_point_structure(zig[2], 0, nullptr, &leader.segments[0].points[0]);
        int status = 0, leaders_made = 0;
        const double custom_at[3] = {60, 40, 0};
        const ANN_USRSYM_create_parms_t custom{&definition, &leader, 1, 0.25, 1.5, custom_at, &status, &leaders_made};
        EXPECT_NE(OM_ask_class_descriptor(ANN_USRSYM_ask_class())->create(&custom), nullptr);
        EXPECT_EQ(status, 0);
        ANN_SYMBOL_free_definition_symbol_data(&definition);
        LEADER_free_specs(&leader, 1, 1);
        out["symbols.prt"] = saved(symbolic);

        // Retained annotations (section "RETN"): the part's retained colour,
        // font, width and state, and a label on a line deleted at an update,
        // kept as retained.
        const unsigned kept = host::parts::create(path("retained.prt"));
        host::parts::set_display_part(kept);
        host::parts::set_work_part(kept);
        ANN_RETAIN_set_gbl_cfw(57, 3, 2);
        ANN_RETAIN_set_gbl_state(0);
        const double gone_ends[6] = {0, 5, 0, 30, 5, 0};
        unsigned gone = 0;
        ES_create_line_in_part(kept, gone_ends, &gone);
        host::annotation::AnnotationSpec on_gone;
        on_gone.part = kept;
        on_gone.assocs = {{gone, 0, 6, 0}};
        host::annotation::build(on_gone);
        LM_open_list_for_delete();
        UPDATE_log_entity_to_delete(gone);
        UPDATE_do_update();
        out["retained.prt"] = saved(kept);

        // Controlling objects (section "ACTL"): an annotation blanked by the
        // expression of 0 that controls it.
        const unsigned gated = host::parts::create(path("controlled.prt"));
        host::parts::set_display_part(gated);
        host::parts::set_work_part(gated);
        unsigned gate = 0;
        EXPECT_EQ(EXP_create_exp(gated, "gate=0", &gate), 0);
        host::annotation::AnnotationSpec shown_by_gate;
        shown_by_gate.part = gated;
        ANNOT_set_controlling_object(host::annotation::build(shown_by_gate), gate);
        out["controlled.prt"] = saved(gated);

        // Callouts (section "CALO"): two annotations in two rows, the
        // second controlling.
        const unsigned called = host::parts::create(path("callouts.prt"));
        host::parts::set_display_part(called);
        host::parts::set_work_part(called);
        host::annotation::AnnotationSpec member;
        member.part = called;
        const unsigned first_member = host::annotation::build(member);
        member.origin = {40, 12, 0};
        const unsigned second_member = host::annotation::build(member);
        host::annotation::build_callout({{{first_member}, {second_member}}, second_member});
        out["callouts.prt"] = saved(called);

        // Product definitions and leaders (section "SMPD"): an instance
        // with a leader of three standard segments to a line, with a dot,
        // a matrix of its own and its tolerancing settings.
        const unsigned led = host::parts::create(path("leaders.prt"));
        host::parts::set_work_part(led);
        SMSP_PD_data_t pd_data;
        SMSP_PD_init_pd_data(&pd_data);
        pd_data.name = TEXT_create_string("TAB");
        const unsigned pd = SMSP_PD_create(&pd_data, led);
        SMSP_PD_free_pd_data(&pd_data);
        SMSP_INST_creation_data_t inst_data;
        SMSP_INST_init_creation_data(&inst_data, pd);
        const unsigned inst = SMSP_PD_create_instance(pd, &inst_data);
        const double pointed_ends[6] = {0, 20, 0, 25, 40, 0};
        unsigned pointed = 0;
        ES_create_line_in_part(led, pointed_ends, &pointed);
        LEADER_spec_t spec;
        LEADER_init_default_spec(&spec);
        spec.orientation[0] = spec.orientation[4] = 0.6;
        spec.orientation[1] = 0.8;
        spec.orientation[3] = -0.8;
        spec.n_segments = 3;
        spec.n_points = 2;
        spec.points = static_cast<double*>(SM_alloc(6 * sizeof(double)));
        const double through[6] = {38, 47, 0, 71, 44, 0};
        std::memcpy(spec.points, through, sizeof through);
        LEADER_init_standard_segments(&spec);
        LEADER__create_standard_attach_points(&spec, 3);
        const double tip[3] = {12.5, 30, 0};
        LEADER_create_origin_point(pointed, 0, tip, &spec.segments[2].points[1]);
        spec.segments[2].terminator = 3;
        spec.dot_size = 1.7;
        spec.words_b[2] = 9;
        const LEADER_point_t leader_start{inst, 0, {100, 60, 0}, 1, 0};
        SMSP_INST_add_leader(inst, LEADER_create(inst, &spec, &leader_start));
        LEADER_free_spec(&spec);
        out["leaders.prt"] = saved(led);


        // Tolerancing (section "TOLF"): on a block's faces, a datum feature
        // with datum "A", its frame of datums and a composite of it, and a
        // feature with a frame of two frames whose value follows an
        // expression; the part's standard and restricting release.
        const unsigned toleranced = host::parts::create(path("tolerancing.prt"));
        host::parts::set_work_part(toleranced);
        ZQ_BODY_make_block(origin, size, &solid);
        unsigned block = 0;
        int made = 0;
        es7008_(&solid, &block, &made);
        unsigned faces[2] = {host::kernel::object_of(host::kernel::faces_of(solid)[0]),
                             host::kernel::object_of(host::kernel::faces_of(solid)[1])};
        int walls[2] = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
        TOL_FEAT_ensure_initialized(toleranced);
        TOL_FEAT_set_gdt_standard(toleranced, 2);
        host::tolerancing::set_restricting_release(toleranced, true);
        TOL_FEAT_data_t feature_data{};
        feature_data.faces = {1, faces, walls};
        feature_data.feature_type = 1;
        char datum_label[] = "A";
        TOL_FEAT_datum_data_t datum_data{};
        datum_data.kind = TOL_DATUM_IDENTIFIER;
        datum_data.label = datum_label;
        datum_data.item = 0;
        const unsigned datum = TOL_FEAT_add_datum(TOL_FEAT_create_feature(toleranced, &feature_data), &datum_data);
        TOL_FEAT_frame_data_t refs{};
        int modifier = 16;
        refs.references[0] = {datum, &modifier, 1, 1};
        const unsigned drf = TOL_FEAT_create_drf_single(toleranced, &refs);
        unsigned tolerance_exp = 0;
        EXPECT_EQ(EXP_create_exp(toleranced, "flat=0.05", &tolerance_exp), 0);
        feature_data.faces = {2, faces, walls};
        feature_data.feature_type = 10;
        TOL_value_t second_value{};
        FCF_frame_t second_frame{};
        second_frame.zone.shape = 6;
        second_frame.zone.value.mm = {0, 0.0125, 4};
        second_frame.drf = TOL_FEAT_create_drf_composite(toleranced, drf, 1);
        FCF_expression_modifier_t modifier_values{0, second_value, nullptr, nullptr};
        FCF_data_t fcf{};
        fcf.characteristic = 3;
        fcf.first.zone.shape = 5;
        fcf.first.zone.value.mm = {tolerance_exp, 0.05, 2};
        fcf.first.zone.expression_modifier = &modifier_values;
        fcf.first.zone.num_expression_modifiers = 1;
        fcf.first.drf = drf;
        fcf.second = &second_frame;
        fcf.first.zone.profile_mode = 3;
        fcf.first.zone.profile.mm = {0, 0.02, 3};
        const unsigned walled = TOL_FEAT_create_feature(toleranced, &feature_data);
        TOL_FEAT_add_fcf(walled, &fcf);
        // The same feature's size of limits and fits, depth and wall
        // thickness.
        TOL_FEAT_size_tolerance_t sized{};
        sized.size_value_type = 3;
        sized.display_kind = 4;
        sized.tol_format = 2;
        sized.upper.no_expression = sized.lower.no_expression = 1;
        sized.lower.mm = {0, -0.043, 3};
        char fit_letter[] = "h";
        const TOL_FEAT_limits_and_fits_t fit{fit_letter, nullptr, 0, 9, 1};
        TOL_FEAT_set_size_tolerance(walled, &sized, &fit);
        TOL_FEAT_set_depth_tolerance(walled, &sized);
        TOL_FEAT_set_wall_thickness(walled, &sized);
        // Datum "B" and the multiple datum "A-B" with a feature of its own.
        feature_data.faces = {1, faces + 1, walls};
        feature_data.feature_type = 1;
        char datum_label_b[] = "B";
        datum_data.label = datum_label_b;
        unsigned members[2] = {datum, TOL_FEAT_add_datum(TOL_FEAT_create_feature(toleranced, &feature_data), &datum_data)};
        TOL_FEAT_datum_data_t* multiple = TOL_FEAT_alloc_datum_data();
        const TOL_FEAT_face_refs_t multiple_faces{1, faces + 1, walls};
        TOL_FEAT_set_datum_feature_atts(multiple, &multiple_faces);
        TOL_FEAT_set_datum_aggregate(multiple, 1);
        TOL_FEAT_datum_type_t multiple_type{};
        multiple_type.kind = TOL_DATUM_MULTIPLE;
        multiple_type.datums = members;
        multiple_type.num_datums = 2;
        multiple_type.third_item = 6;
        TOL_FEAT_set_datum_type(multiple, &multiple_type);
        TOL_FEAT_create_datum(toleranced, multiple, nullptr);
        TOL_FEAT_free_datum_data(multiple);
        SM_free(multiple);
        // Structure and region parameters: a datum feature under the walled
        // feature, the other linked to it, the walled one retained; the
        // part's region thickness and crosshatch angle.
        host::control::make_tolerance_sub_feature(walled, TOL_FEAT_ask_feature_of_datum(datum));
        host::control::link_tolerance_features(walled, TOL_FEAT_ask_feature_of_datum(members[1]));
        host::control::set_tolerance_feature_retained(walled, true);
        TOL_FEAT_set_region_thickness(toleranced, 2.5);
        TOL_FEAT_set_xhatch_angle(toleranced, -30);
        // A point target of datum A.
        const double target_at[3] = {1, 2, 0};
        unsigned target_point = 0;
        ES_create_point(target_at, &target_point);
        TOL_FEAT_target_type_t target{};
        target.kind = TOL_DATUM_POINT_TARGET;
        target.datum = datum;
        target.points[0] = target_point;
        target.target_item = 5;
        TOL_FEAT_datum_type_t target_type{};
        target_type.kind = TOL_DATUM_POINT_TARGET;
        target_type.target = &target;
        TOL_FEAT_datum_data_t* targeted = TOL_FEAT_alloc_datum_data();
        TOL_FEAT_set_datum_type(targeted, &target_type);
        TOL_FEAT_create_datum(toleranced, targeted, nullptr);
        TOL_FEAT_free_datum_data(targeted);
        SM_free(targeted);
        // A tolerancing view (section "TOLV"): a model view of the part
        // marked for tolerancing with its orientation.
        TOL_FEAT_set_gdt_view(host::layout::make_model_view(toleranced), 1);
        // Face and tolerance numbers of its features and frames and callout
        // rules of its own (section "TOLN").
        const TOL_FEAT_callout_rules_t callout_rules{1, 0, 1, 1};
        TOL_FEAT_reset_callout_rules(toleranced, &callout_rules);
        out["tolerancing.prt"] = saved(toleranced);

        // Pulled tolerances (section "TOLP"): the walled feature of
        // tolerancing.prt pulled into an assembly that places that part
        // turned and moved.
        const unsigned pulling = host::parts::create(path("tolerancing_pulled.prt"));
        const double placed[16] = {0, -1, 0, 12, 1, 0, 0, -4, 0, 0, 1, 2.5, 0, 0, 0, 1};
        unsigned plate = 0;
        EXPECT_EQ(ASSY_add_part_to_assembly(pulling, toleranced, nullptr, "PLATE", 0, placed, 1, &plate), 0);
        const unsigned shown_before_pull = host::parts::display_part();
        host::parts::set_display_part(pulling);
        host::parts::set_work_part(pulling);
        int plate_count = 0;
        unsigned* plate_occs = nullptr;
        OCC_ask_part_occs_of_instance(plate, &plate_count, &plate_occs);
        EXPECT_EQ(plate_count, 1);
        if (plate_count == 1) TOL_FEAT_pull_tolerances(plate_occs[0], &walled, 1, 0);
        SM_free(plate_occs);
        out["tolerancing_pulled.prt"] = saved(pulling);
        if (shown_before_pull != 0) host::parts::set_display_part(shown_before_pull);

        // Tolerance-feature instances (section "TOLI"): on a block's face, a
        // feature with an instance in model space and one with its datum
        // label on a straight edge of the block.
        const unsigned instanced = host::parts::create(path("instances.prt"));
        host::parts::set_work_part(instanced);
        int instance_solid = 0;
        ZQ_BODY_make_block(origin, size, &instance_solid);
        unsigned instance_block = 0;
        int instance_made = 0;
        es7008_(&instance_solid, &instance_block, &instance_made);
        TOL_FEAT_ensure_initialized(instanced);
        unsigned instance_face = host::kernel::object_of(host::kernel::faces_of(instance_solid)[0]);
        int instance_wall = TOL_FEAT_WALL_ONE;
        TOL_FEAT_data_t instance_feature{};
        instance_feature.faces = {1, &instance_face, &instance_wall};
        const unsigned shown = TOL_FEAT_create_feature(instanced, &instance_feature);
        TOL_FEAT_instance_data_t plain{};
        TOL_FEAT_init_instance_data(&plain);
        plain.placement.origin[0] = 4.5;
        plain.display_flags[0] = plain.display_flags[1] = 1;
        const unsigned plain_instance = TOL_FEAT_create_instance(shown, &plain);
        LEADER_point_t tol_leader_to{0, 0, {2, 3.5, 0}, 0, 0};
        LEADER_segment_t tol_leader_segment{1, &tol_leader_to, 0, 2};
        LEADER_spec_t tol_leader_spec;
        LEADER_init_default_spec(&tol_leader_spec);
        tol_leader_spec.n_segments = 1;
        tol_leader_spec.segments = &tol_leader_segment;
        LEADER_point_t tol_leader_from{0, 0, {4.5, 0, 0}, 0, 0};
        TOL_FEAT_add_instance_leader(plain_instance, LEADER_create(plain_instance, &tol_leader_spec, &tol_leader_from));
        unsigned line_edge = 0;
        for (int e : host::kernel::edges_of(instance_solid)) {
            int type = 0;
            PX_edge_ask_type(host::kernel::object_of(e), &type);
            if (type == 3001 && line_edge == 0) line_edge = host::kernel::object_of(e);
        }
        TOL_FEAT_datum_label_data_t label_data{};
        label_data.edge = line_edge;
        label_data.text = const_cast<char*>("D");
        label_data.origin[1] = 7;
        label_data.standard = 1;
        label_data.first_setting = 1;
        TOL_FEAT_instance_data_t labelled_data{};
        TOL_FEAT_init_instance_data(&labelled_data);
        labelled_data.label_flag = 1;
        labelled_data.label = TOL_FEAT_create_datum_label(&label_data);
        labelled_data.label_present = 1;
        TOL_FEAT_create_instance(shown, &labelled_data);
        const double xhatch[2] = {-15, 0.75};
        const unsigned xhatched =
            host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 0, instanced});
        TOL_FEAT_set_instance_xhatch(xhatched, xhatch);
        // What instances hang on (section "TOLA"): the plain instance shows
        // a profile leader and names the identifier instance, which is
        // attached to a dimension (associativity 3).
        TOL_FEAT_set_ident_associativity(xhatched, 3);
        TOL_FEAT_set_profile_leader(plain_instance, 1);
        TOL_FEAT_add_associated_object(plain_instance, xhatched);
        out["instances.prt"] = saved(instanced);

        // Tolerancing keywords (section "TOLK"): a standard keyword with a
        // text of its own and two user keywords.
        const unsigned keyworded = host::parts::create(path("keywords.prt"));
        TEXT_p_t keyword_text = TEXT_create_string("TYP ALL");
        TOL_FEAT_set_keyword_text(keyworded, 13, keyword_text);
        TEXT_free(keyword_text);
        host::control::add_tolerancing_keyword(keyworded, 21, "SHIFT", "DATUM SHIFT");
        host::control::add_tolerancing_keyword(keyworded, -2, "WELDED", "AS WELDED");
        out["keywords.prt"] = saved(keyworded);

        // A manufacturing session (section "CAMS") started from a small
        // template set: its setup, library objects, OPT table with two
        // templates, and an operation made from one of them.
        const unsigned machined = host::parts::create(path("cam.prt"));
        host::parts::set_work_part(machined);
        write(path("cam_general.opt"),
              "TYPE setup\nTEMPLATE NCMCT_c GENERIC_MACHINE\nINT axes 3\nEND\nEND\n"
              "TYPE mill\nTEMPLATE OPR_c FACE\nMAKES MMCOP_c\nREAL stock 0.5\nTEXT note \"a b\"\nEND\nEND\n");
        write(path("cam_events.def"), "EVENT Probe\nCATEGORY 2\nPARAM depth d DEFAULT 1.5\nPARAM mode o CHOICES A B\nEND\n");
        setenv("KX_CAM_TEMPLATE_DIR", path("").c_str(), 1);
        CAM_session_init();
        unsetenv("KX_CAM_TEMPLATE_DIR");
        CP_set_part_geom_color(99);
        void* face_template = TAG_ask_pointer_of_tag(
            OPT_ask_template(CAM_session_ask_opt(CAM_session_ask_current()), "mill", "FACE", OM_ask_class_of_name("OPR_c")));
        void* face = PARAM_create_object(face_template, "FACE");
        CAM_object_set_type_names(face, "mill", "FACE");
        CAM_object_set_template(face, face_template);
        CAM_object_init_from_template(face);
        // The operation in the program root (the operation's views) and its
        // tool path (section "CAMP"): a rapid and a cut.
        PARAM_place(face, SETUP_ask_root(TAG_ask_pointer_of_tag(SETUP_ask_current_setup()), CAM_VIEW_PROGRAM), 2,
                    nullptr);
        MF_output_context_t context{};
        OPR_ask_output_context(face, &context);
        for (int type : {CAM_MOTION_RAPID, CAM_MOTION_CUT}) {
            auto* d = static_cast<unsigned char*>(CMEM_private_alloc_persistent(1, 328, __LINE__, "fuzz_seeds"));
            CEVENT_t e = CEVENT_create_event();
            CEVENT_set_event(e, CEVENT_KIND_MOTION, d);
            MCE_init_event(e);
            const double end[3] = {10.0 * type, 5, 0};
            std::memcpy(d + 56, end, sizeof end);
            std::memcpy(d + 176, &type, sizeof type);
            MF_output_event(e, context.target);
        }
        // The operation's event set (section "CAMU") with one event.
        void* events = PATH_ud_entity_create(PATH_UDE_SET_MILL);
        void* probe = PATH_ude_create(events, CAM_session_ask_ude_defs(CAM_session_ask_current()), "Probe");
        PATH_ude_set_double(probe, 0, 2.25);
        PARAM_set_tag_value(face, 1600, OM_ask_object_tag(events));
        // Values of the kinds beside numbers and texts: a logical and a
        // sub-object of the operation's own.
        PARAM_set_logical_value(face, 126, 0);
        void* tool_holder = PARAM_copy_subobj(face, 106);
        static_cast<unsigned char*>(tool_holder)[3] = 0x5a;
        PARAM_set_subobj(face, 106, tool_holder);
        PARAM_free_subobj(tool_holder);
        out["cam.prt"] = saved(machined);

        // Manufacturing geometry (section "CAMG") in a part of its own (the
        // seeds stay small): an operation of the same templates with a
        // boundary of three lines, one item with application data of its
        // own, and a hole given by a point with a depth.
        const unsigned geometric = host::parts::create(path("cam_geometry.prt"));
        host::parts::set_work_part(geometric);
        setenv("KX_CAM_TEMPLATE_DIR", path("").c_str(), 1);
        CAM_session_init();
        unsetenv("KX_CAM_TEMPLATE_DIR");
        void* pocket = PARAM_create_object(
            TAG_ask_pointer_of_tag(OPT_ask_template(CAM_session_ask_opt(CAM_session_ask_current()), "mill", "FACE",
                                                    OM_ask_class_of_name("OPR_c"))),
            "POCKET");
        unsigned int outline[3] = {};
        const double corner[4][2] = {{0, 0}, {40, 0}, {15, 25}, {0, 0}};
        for (int i = 0; i < 3; ++i) {
            const double ends[6] = {corner[i][0], corner[i][1], 3, corner[i + 1][0], corner[i + 1][1], 3};
            ES_create_line_in_part(geometric, ends, &outline[i]);
        }
        BND_app_data_t past{};
        past.has_tool_position = 1;
        past.tool_position = BND_TOOL_PAST;
        BND_app_data_t* const side_data[3] = {nullptr, &past, nullptr};
        BND_boundary_data_t boundary{};
        boundary.stock = 0.25;
        BND_append_bnd_from_curve(pocket, CAM_GEOM_PART, 3, outline, &boundary, side_data);
        const double hole_at[3] = {12, 9, 3};
        unsigned int hole = 0;
        ES_create_point(hole_at, &hole);
        CAMGEOM_app_data_t depth{};
        depth.has_depth = 1;
        depth.depth = 7.5;
        CAMGEOM_app_data_t* const hole_data[1] = {&depth};
        CAMGEOM_append_items(pocket, CAM_GEOM_HOLES, 1, &hole, hole_data);
        out["cam_geometry.prt"] = saved(geometric);

        // The manufacturing mark of a facetted model (section "CAMF"): a
        // model of two triangles built facet by facet, marked.
        const unsigned faceted = host::parts::create(path("cam_facets.prt"));
        host::parts::set_work_part(faceted);
        unsigned int facets = 0;
        FACET_create_double_model("CAM_FACETS", faceted, 0, &facets);
        const unsigned int mesh = FACET_ask_model_of_topol(facets);
        const double box[6] = {-50, -50, -50, 50, 50, 50};
        BBOX_create_or_edit_axial(mesh, box);
        const double at[4][3] = {{0, 0, 0}, {9, 0, 0}, {9, 4, 1}, {0, 4, 1}};
        int index[4] = {};
        for (int i = 0; i < 4; ++i) index[i] = FACET_ask_vertex_index(mesh, at[i], 1);
        const int lower[3] = {index[0], index[1], index[2]}, upper[3] = {index[0], index[2], index[3]};
        FACET_topol_add_fct_with_hints(facets, 3, lower, nullptr, nullptr);
        FACET_topol_add_fct_with_hints(facets, 3, upper, nullptr, nullptr);
        FACET_topol_creation_done(facets);
        CAMFACETS_mark_facets_as_cam(facets, 1);
        out["cam_facets.prt"] = saved(faceted);

        // Mass properties and weight settings of a part (section "MASS"):
        // a mass asserted on it, a reference set, limits, update on save off.
        const unsigned weighed = host::parts::create(path("weights.prt"));
        MASSPR_props_t asserted{};
        asserted.units = 3;
        asserted.cache_state = 2;
        asserted.accuracy = 1.0;
        asserted.mass[0] = 1250;
        asserted.mass_state = 2, asserted.density_state = 3, asserted.volume_state = 3;
        asserted.area_state = 3, asserted.centre_state = 3, asserted.inertia_state = 3;
        const int weight_set = OM_create_set();
        OM_add_to_set(weight_set, weighed);
        MASSPR_place_assertions(weight_set, &asserted);
        OM_delete_set(weight_set);
        MASSPR_set_ref_set_name_of_part(weighed, "LIGHT");
        MASSPR_set_min_weight(weighed, 5, 0.75);
        MASSPR_set_max_weight(weighed, 1, 4.0);
        out["weights.prt"] = saved(weighed);

        // Loads and boundary conditions of an analysis part (section
        // "SFLD"): a gravity load on the whole model with its default
        // scalar, and a displacement of a point with two components free.
        const unsigned loaded = host::parts::create(path("loads.prt"));
        host::parts::set_work_part(loaded);
        host::analysis::create_master(loaded, "");
        SFOM_LANG_set_cur_anl_lang("ANSYS/Linear Statics Plus", nullptr, nullptr);
        const unsigned load_language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
        const char no_names[6][SFOM_LANG_NAME_BUFSIZE] = {};
        unsigned gravity = 0, displacement = 0, fixed_point = 0;
        SFLBC_create_load(load_language * 1024 + 4, 0, nullptr, nullptr, 0, 3, no_names, -1, 0, 0, 0, &gravity);
        const double load_point[3] = {12.5, 0, -4};
        ES_create_point(load_point, &fixed_point);
        const unsigned moved[3] = {SCALAR_create_double(loaded, 0, 0.375, 0), 0, 0};
        SFLBC_create_bc(load_language * 1024 + 1, 0, 1, &fixed_point, moved, 0, 0, no_names, &displacement, 0);
        out["loads.prt"] = saved(loaded);

        // Load cases and a combined load case of an analysis part (section
        // "SFLC"): a gravity load in two cases, the two combined.
        const unsigned cased = host::parts::create(path("load_cases.prt"));
        host::parts::set_work_part(cased);
        const unsigned cases_master = host::analysis::create_master(cased, "");
        SFOM_LANG_set_cur_anl_lang("ANSYS/Linear Statics Plus", nullptr, nullptr);
        const unsigned cases_language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
        unsigned own_weight = 0, dead_case = 0, wind_case = 0;
        SFLBC_create_load(cases_language * 1024 + 4, 0, nullptr, nullptr, 0, 3, no_names, -1, 0, 0, 0, &own_weight);
        SFOM_create_lbc_case("Dead", &dead_case);
        SFOM_create_lbc_case("Wind", &wind_case);
        SFOM_add_to_lbc_case(own_weight, dead_case);
        SFOM_add_to_lbc_case(own_weight, wind_case);
        const unsigned envelope = SFEM_main_create_comb_load_case(cases_master, "Envelope");
        SFEM_CLC_add_member(envelope, dead_case, 1.35);
        SFEM_CLC_add_member(envelope, wind_case, -1.5);
        out["load_cases.prt"] = saved(cased);

        // Beam sections (section "SFSC") and an orientation vector (section
        // "SFOV") of an analysis part: a box and a general section, the
        // box's dimensions as their own objects.
        const unsigned sectioned = host::parts::create(path("beam_sections.prt"));
        host::parts::set_work_part(sectioned);
        host::analysis::create_master(sectioned, "");
        SFSEC_section_record_t box_record{};
        box_record.type = 2;
        for (double& d : box_record.dims) d = SF_UNDEFINED_VALUE;
        box_record.dims[0] = 20;
        box_record.dims[1] = 10;
        box_record.dims[2] = 1.5;
        const double box_props[SF_SECT_PROPERTY_SLOTS] = {0.25, 0.8, 0.9};
        unsigned box_section = 0, general_section = 0, vector = 0;
        SFSEC_create_section(2, "Box", &box_record, box_props, &box_section);
        SFSEC_section_record_t general{};
        general.type = 7;
        for (double& d : general.dims) d = 2.5;
        for (int i = 0; i < 6; ++i) general.dims[i] = SF_UNDEFINED_VALUE;
        SFSEC_create_section(7, "General", &general, nullptr, &general_section);
        const double beam_up[3] = {0, 0.6, 0.8}, beam_none[3] = {0, 0, 0};
        SFSEC_create_orientation_vector(0, 0, beam_up, beam_none, beam_none, &vector);
        out["beam_sections.prt"] = saved(sectioned);

        // Mechanism entities (section "MECH"): a mechanism with its gravity
        // and defaults, two links of a point each, a screw joint between
        // them with an item text, and a valued entity on the joint.
        const unsigned mechanised = host::parts::create(path("mechanism.prt"));
        host::parts::set_work_part(mechanised);
        {
            const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 2, 2, 1, 0};
            unsigned mech = 0, links[2] = {0, 0}, joint = 0, driver = 0;
            es8570_("SEED MECHANISM", settings, 5.0, &mech);
            const double gravity[3] = {0, -9814.56, 0};
            es8534_(&mech, gravity);
            for (int i = 0; i < 2; ++i) {
                const double at[3] = {10.0 * i, 2, 0};
                unsigned point = 0;
                ES_create_point(at, &point);
                es8770_("SEED LINK", mech, &links[i]);
                es8772_(&links[i], &point);
                es8565_(&links[i]);
            }
            MECH_joint_record_t r{};
            r.type = 86, r.subtype = 9, r.mechanism = mech, r.color = 7, r.value = 1.5;
            r.position[1][2] = 12;
            std::strcpy(r.name, "SEED SCREW");
            es8670_(&r, &joint);
            const double position[6] = {0, 0, 0, 0, 0, 12};
            const int serial = 1, item = 2, extra = 0;
            es8671_(&joint, links, &serial, position);
            es8641_(&joint, &item, "SEED ITEM", &extra);
            const double value = 2.25;
            es8536_(&joint, &value);
            es9975_(mech, 2, joint, &driver);
            es9031_(&driver, "SEED SPEED");
        }
        out["mechanism.prt"] = saved(mechanised);

        // Kinematics (section "KINE"): an arm of a point turning on a driven
        // axis, its solver settings, the driver's step and a run of two steps.
        const unsigned kinematic = host::parts::create(path("kinematics.prt"));
        host::parts::set_work_part(kinematic);
        {
            const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 2, 2, 1, 0};
            unsigned mech = 0, link = 0, joint = 0, driver = 0, point = 0;
            es8570_("SEED KINEMATICS", settings, 5.0, &mech);
            const double gravity[3] = {0, -9814.56, 0}, at[3] = {40, 0, 0};
            es8534_(&mech, gravity);
            ES_create_point(at, &point);
            es8770_("SEED ARM", mech, &link);
            es8772_(&link, &point);
            es8565_(&link);
            const double mass = 1.25;
            es8733_(&link, &mass);
            es8734_(&link, &point);
            MECH_joint_record_t r{};
            r.type = 86, r.subtype = 4, r.mechanism = mech, r.color = 7;
            es8670_(&r, &joint);
            const unsigned links[2] = {link, 0};
            const double position[6] = {0, 0, 0, 0, 0, 1};
            const int serial = 1;
            es8671_(&joint, links, &serial, position);
            es9975_(mech, 2, joint, &driver);
            const double speed = 30;
            es9032_(&driver, &speed);
            const KMC_solver_parameters_t p{0.2, 0.002, 8, 30, 20};
            KMC_set_solver_parameters(mech, &p);
            KMC_set_solver_type(mech, 2);
            KMM_set_mass_props(0);
            KMC_set_driver_step_size_toggle_state(joint, 2.5, 1);
            KMP_batch_analysis(2, 1.0, 0);
        }
        out["kinematics.prt"] = saved(kinematic);

        // Idealization and offset midsurface features (sections "IDLZ" and
        // "OMID"): a 10 x 8 x 1 plate idealized with a hole limit of 3 (it
        // has no hole: the feature holds no step), and the plate's sheet
        // 0.25 below its top.
        const unsigned idealized = host::parts::create(path("idealized.prt"));
        host::parts::set_work_part(idealized);
        {
            const char* sizes[3] = {"10", "8", "1"};
            const double corner[3] = {0, 0, 0};
            unsigned block = 0, limit = 0;
            FEAT_create(idealized, "BLOCK", 3, sizes, 3, corner, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
            EXP_create_system_exp(idealized, "3", &limit);
            IDEALIZE_parms_t* parms = IDEALIZE_alloc_parms();
            IDEALIZE_set_parm(parms, IDEALIZE_PARM_HOLE_DIAMETER, limit);
            IDEALIZE_create_body_frec(FREC_ask_body(block), parms);
            IDEALIZE_free_parms(parms);
            EXTRACT_midsrf_record_t record{1, 0, 0.0};
            EXTRACT_midsrf_create(FREC_ask_body(block), "0.25", &record);
        }
        out["idealized.prt"] = saved(idealized);

        // A composite face and a mesh mating condition (sections "SFCF" and
        // "SFMM"): a sheet of a 4 x 3 block's top, split at x = 1.5, its
        // halves joined; and a sheet of a second block's bottom lying on it,
        // glued to it.
        const unsigned composed = host::parts::create(path("composite_mating.prt"));
        host::parts::set_work_part(composed);
        {
            host::analysis::create_master(composed, "");
            const auto sheet_of = [&](double z, double face_z) {
                const double origin[3] = {0, 0, z}, size[3] = {4, 3, 1};
                int block = 0, sheet = 0;
                ZQ_BODY_make_block(origin, size, &block);
                for (int f : host::kernel::faces_of(block)) {
                    double box[6] = {};
                    ZQ_TOPOL_find_box(f, box);
                    if (box[2] == face_z && box[5] == face_z)
                        ZQ_BODY_copy_faces(block, 1, &f, nullptr, 0, composed, &sheet);
                }
                ZQ_ENTITY_delete(block);
                return sheet;
            };
            const int lower = sheet_of(0, 1), upper = sheet_of(1, 1);
            const int top = host::kernel::faces_of(lower).front();
            const double point[3] = {1.5, 0, 0}, normal[3] = {1, 0, 0};
            ZQ_BODY_imprint_plane(lower, 1, &top, point, normal);
            std::vector<unsigned> halves;
            for (int f : host::kernel::faces_of(lower)) halves.push_back(host::kernel::object_of(f));
            const SFCOMP_parameters_t parms{0, 170};
            SFCOMP_create_composite_faces(static_cast<int>(halves.size()), halves.data(), 0, &parms, nullptr, nullptr);
            int answer = 0;
            SFOM_create_assembly_mesh("SEED GLUE", host::kernel::object_of(upper), host::kernel::object_of(lower),
                                      SF_MATING_NONCOINCIDENT, SF_MATING_NONCOINCIDENT, 0.125, 2.5, 0.0, 0, 0, &answer);
        }
        out["composite_mating.prt"] = saved(composed);

        out["crafted.prt"] = crafted::file_bytes(crafted::sound());
        return out;
    }
    // The sections of a whole file: the bytes between header and checksum.
    static std::string sections_of(const std::string& file) {
        return file.substr(pf::kHeaderSize, file.size() - pf::kHeaderSize - 4);
    }
};

TEST_F(FuzzSeedTest, SeedsAreFilesThePartServiceWritesAndOpenCleanly) {
    const std::map<std::string, std::string> made = seeds();
    if (std::getenv("KX_WRITE_FUZZ_SEEDS")) {
        std::filesystem::create_directories(kWhole);
        std::filesystem::create_directories(kSections);
        for (const auto& [name, bytes] : made) {
            write((kWhole / name).string(), bytes);
            write((kSections / name).string(), sections_of(bytes));
        }
    }
    host::control::reset();
    for (const auto& [name, bytes] : made) {
        SCOPED_TRACE(name);
        const std::string whole = read((kWhole / name).string());
        EXPECT_EQ(whole.size(), bytes.size());  // a file name inside may differ in the directory
        const bool with_body = name == "blended.prt" || name == "holed.prt" || name == "tolerancing.prt" ||
                               name == "instances.prt" || name == "idealized.prt" ||
                               name == "composite_mating.prt";
        EXPECT_LE(whole.size(), with_body ? kLargestBodySeed : kLargestSeed);
        EXPECT_EQ(read((kSections / name).string()), sections_of(whole));
        const std::string file = path(name);
        write(file, whole);
        PART_load_status_t s{};
        unsigned part = 0;
        EXPECT_EQ(BASE_open_part(file.c_str(), &part, &s), 0);
        free_status(s);
        EXPECT_NE(part, 0u);
    }
}

}  // namespace
