// Kinds of object that a part file once could not keep, each named: made
// through the interface, saved, and opened again in a fresh process (a
// fresh host and library session), then compared through the public
// queries. A damaged row of their sections is refused as a damaged file.
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/dimensions.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/model/expr/display.h"
#include "host/model/feature/feature.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/memory.h"
#include "kx_bound.h"
#include "kx_curve.h"
#include "kx_disp_settings.h"
#include "kx_layer.h"
#include "kx_modl.h"
#include "kx_modl_cre_feat.h"
#include "kx_modl_exp.h"
#include "kx_modl_parms.h"
#include "kx_obj.h"
#include "kx_udobj.h"
#include "part_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"
#include "tests/support/fresh_process.h"
#include "tests/support/part_files.h"

namespace {

namespace pf = host::part_file;

class KindsReopenTest : public PartApiTest {
protected:
    // Saves the work part, starts a fresh process and opens its file again.
    tag reopen(tag part, const std::string& file) {
        // The lambda is the restart that runs between saving and opening. No tag from before it
        // may be used afterwards.
        return kxtest::reopen_part(part, file, [] { kxtest::fresh_process(); });
    }
    // Tags are not carried over a reopening, so the objects are found again by the name they were
    // given before the save. The type narrows the search, and finding nothing is a failure.
    static tag named(tag part, const char* name, int type) {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_OBJ_cycle_by_name_and_type(part, name, type, false, &t), 0);
        EXPECT_NE(t, NULL_TAG) << name;
        return t;
    }
    static tag line(double x0, double y0, double x1, double y1) {
        // The line lies in the plane z = 0.
        line_data d{{x0, y0, 0}, {x1, y1, 0}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    static std::string name_of(tag t) {
        char name[KX_OBJ_NAME_LEN + 1] = {};
        EXPECT_EQ(KX_OBJ_ask_name(t, name), 0);
        return name;
    }
};

// What a row makes before the save, and the check of what came back (by
// the name it gave).
struct Row {
    // make builds the objects in the work part before the save, and check receives the tag of the
    // reopened part. Nothing but names passes between them, as the tags made in one mean nothing
    // in the other.
    const char* what;
    std::function<void()> make;
    std::function<void(tag part)> check;
};

// Each row gets a part of its own and goes through two rounds of saving and opening. The second
// round shows that data which came from a file is written as completely as data made through the
// interface.
TEST_F(KindsReopenTest, CategoriesBoundariesBoundsAndUserDefinedObjectsComeBackWithTheirData) {
    // Static, so the lambdas can use it without capturing. The empty text stands in the middle, so
    // dropping it would shift the one after it.
    static const char* const texts[] = {"first string", "", "zweite Zeile"};
    const Row rows[] = {
        {"a layer category",
         [] {
             KX_LAYER_category_info_t info{};
             std::strcpy(info.name, "FIXTURES_AND_CLAMPS");
             // Layers count from 1 and the mask from 0: layer 256 is entry 255. The check adds the
             // 1 back.
             for (int layer : {1, 7, 64, 129, 256}) info.layer_mask[layer - 1] = true;
             std::strcpy(info.descr, "Layers of the clamping fixtures, 1 to 256");
             tag c = NULL_TAG;
             ASSERT_EQ(KX_LAYER_create_category(&info, &c), 0);
         },
         [](tag) {
             // Found by its name, so the part's tag is not needed.
             tag c = NULL_TAG;
             ASSERT_EQ(KX_LAYER_ask_category_tag("FIXTURES_AND_CLAMPS", &c), 0);
             ASSERT_NE(c, NULL_TAG);
             KX_LAYER_category_info_t info{};
             ASSERT_EQ(KX_LAYER_ask_category_info(c, &info), 0);
             EXPECT_STREQ(info.name, "FIXTURES_AND_CLAMPS");
             EXPECT_STREQ(info.descr, "Layers of the clamping fixtures, 1 to 256");
             std::vector<int> layers;
             for (int i = 0; i < KX_LAYER_MAX_LAYER; ++i)
                 if (info.layer_mask[i]) layers.push_back(i + 1);
             EXPECT_EQ(layers, (std::vector<int>{1, 7, 64, 129, 256}));
         }},
        {"a boundary",
         [] {
             const tag a = line(0, 0, 40, 0), b = line(40, 0, 40, 25);
             ASSERT_EQ(KX_OBJ_set_name(a, "EDGE_A"), 0);
             // 0.375 and 2.5 have exact binary forms and must come back equal, without a
             // tolerance.
             boundary_settings s{1, 0.375, 2.5};
             // Two members with different numbers, one of them negative, so a mix-up of their
             // order or a lost sign would show.
             const boundary_member m[] = {{a, 3}, {b, -7}};
             tag bound = NULL_TAG;
             ASSERT_EQ(KX_BOUND_create_boundary(1, NULL_TAG, s, 2, m, &bound), 0);
             ASSERT_EQ(KX_OBJ_set_name(bound, "POCKET_WALL"), 0);
         },
         [](tag part) {
             const tag bound = named(part, "POCKET_WALL", 14);
             boundary_data d{};
             ASSERT_EQ(KX_BOUND_ask_boundary_data(bound, &d), 0);
             EXPECT_EQ(d.type, 1);
             EXPECT_EQ(d.view, NULL_TAG);
             EXPECT_EQ(d.settings.mode, 1);
             EXPECT_EQ(d.settings.first_value, 0.375);
             EXPECT_EQ(d.settings.second_value, 2.5);
             ASSERT_EQ(d.member_count, 2);
             // The member must point at the reopened line itself, not at a copy: the tag has to
             // equal the one found by name.
             EXPECT_EQ(d.members[0].object, named(part, "EDGE_A", 3));
             EXPECT_EQ(d.members[0].data, 3);
             EXPECT_EQ(d.members[1].data, -7);
             int type = 0, subtype = 0;
             EXPECT_EQ(KX_OBJ_ask_type_and_subtype(d.members[1].object, &type, &subtype), 0);
             EXPECT_EQ(type, 3);
             int count = 0;
             // Asks the link from the other side: the line must know of the one boundary that uses
             // it.
             EXPECT_EQ(KX_BOUND_ask_number_of_boundaries(d.members[0].object, &count), 0);
             EXPECT_EQ(count, 1);
             KX_free(d.members);
         }},
        {"the model bounds",
         [] {
             // The bounds are asked for, not created, so the name is put on the object that the
             // part already provides.
             tag b = NULL_TAG;
             ASSERT_EQ(KX_DISP_ask_model_bounds_tag(&b), 0);
             // Three pairs of minimum and maximum: -12.5 to 40.25, 0.125 to 30 and -7 to 19.75.
             const double box[6] = {-12.5, 40.25, 0.125, 30, -7, 19.75};
             ASSERT_EQ(KX_DISP_set_model_bounds(b, box), 0);
             ASSERT_EQ(KX_OBJ_set_name(b, "MODEL_BOX"), 0);
         },
         [](tag part) {
             tag b = NULL_TAG;
             ASSERT_EQ(KX_DISP_ask_model_bounds_tag(&b), 0);
             // The query and the search by name must lead to the same object, so reading the file
             // has not added a second one.
             EXPECT_EQ(b, named(part, "MODEL_BOX", 53));
             double box[6] = {};
             ASSERT_EQ(KX_DISP_ask_model_bounds(b, box), 0);
             EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-12.5, 40.25, 0.125, 30, -7, 19.75}));
         }},
        {"a user-defined object and one with its feature",
         [] {
             udo_class_id cls = 0;
             ASSERT_EQ(KX_UDOBJ_create_class("Probe_points", "Probe points", &cls), 0);
             tag plain = NULL_TAG, owner = NULL_TAG, feature = NULL_TAG;
             ASSERT_EQ(KX_UDOBJ_create_udo(cls, &plain), 0);
             ASSERT_EQ(KX_OBJ_set_name(plain, "PROBES"), 0);
             // Covers a negative number and 1048576, which does not fit into 16 bits.
             const int ints[] = {7, -3, 1 << 20};
             // 0.1 has no exact binary form, so it compares equal only if the file keeps the full
             // double and not a rounded text.
             const double doubles[] = {0.1, -2.75}, lengths[] = {12.5}, areas[] = {3.25, 6.5}, volumes[] = {1e6};
             ASSERT_EQ(KX_UDOBJ_add_integers(plain, 3, ints), 0);
             ASSERT_EQ(KX_UDOBJ_add_doubles(plain, 2, doubles), 0);
             ASSERT_EQ(KX_UDOBJ_add_lengths(plain, 1, lengths), 0);
             ASSERT_EQ(KX_UDOBJ_add_areas(plain, 2, areas), 0);
             ASSERT_EQ(KX_UDOBJ_add_volumes(plain, 1, volumes), 0);
             ASSERT_EQ(KX_UDOBJ_add_strings(plain, 3, const_cast<char* const*>(texts)), 0);
             const tag linked = line(0, 0, 0, 30);
             ASSERT_EQ(KX_OBJ_set_name(linked, "LINKED"), 0);
             // A link of type 3 to a named line, so the check can find its target again.
             const udo_link link{3, linked, NULL_TAG, 0};
             ASSERT_EQ(KX_UDOBJ_add_links(plain, 1, &link), 0);
             ASSERT_EQ(KX_UDOBJ_version_udo(plain, 4), 0);
             ASSERT_EQ(KX_UDOBJ_create_udo_feature(cls, &owner, &feature), 0);
             ASSERT_EQ(KX_OBJ_set_name(owner, "WITH_FEATURE"), 0);
             ASSERT_EQ(KX_OBJ_set_name(feature, "UDO_FEATURE_NAMED"), 0);
             // Makes the object with the feature the owner of the plain one; the check asks for
             // this from the owned side.
             ASSERT_EQ(KX_UDOBJ_add_owning_links(owner, 1, &plain), 0);
         },
         [](tag part) {
             const tag plain = named(part, "PROBES", 191), owner = named(part, "WITH_FEATURE", 191);
             char* cls_name = nullptr;
             ASSERT_EQ(KX_UDOBJ_ask_udo_class_name(plain, &cls_name), 0);
             EXPECT_STREQ(cls_name, "Probe_points");
             KX_free(cls_name);
             udo_data d{};
             ASSERT_EQ(KX_UDOBJ_ask_udo_data(plain, &d), 0);
             EXPECT_EQ(std::vector<int>(d.ints, d.ints + d.num_ints), (std::vector<int>{7, -3, 1 << 20}));
             EXPECT_EQ(std::vector<double>(d.doubles, d.doubles + d.num_doubles), (std::vector<double>{0.1, -2.75}));
             EXPECT_EQ(std::vector<double>(d.lengths, d.lengths + d.num_lengths), (std::vector<double>{12.5}));
             EXPECT_EQ(std::vector<double>(d.areas, d.areas + d.num_areas), (std::vector<double>{3.25, 6.5}));
             EXPECT_EQ(std::vector<double>(d.volumes, d.volumes + d.num_volumes), (std::vector<double>{1e6}));
             ASSERT_EQ(d.num_strings, 3);
             for (int i = 0; i < 3; ++i) EXPECT_STREQ(d.strings[i], texts[i]);
             ASSERT_EQ(d.num_links, 1);
             EXPECT_EQ(d.links[0].link_type, 3);
             EXPECT_EQ(d.links[0].assoc_object, named(part, "LINKED", 3));
             // Copied out because the data is freed on the next line, while the class is compared
             // after that.
             const udo_class_id read_class = d.class_id;
             EXPECT_EQ(KX_UDOBJ_free_udo_data(&d), 0);
             // The program that defines the class takes over the class read.
             udo_class_id cls = 0;
             // Creating the class again in the new process must give the number of the one read
             // from the file, not a second class. The cycle below then finds the object through
             // it.
             ASSERT_EQ(KX_UDOBJ_create_class("Probe_points", "Probe points", &cls), 0);
             EXPECT_EQ(cls, read_class);
             tag next = NULL_TAG;
             // Starting from NULL_TAG asks for the first object of the class.
             ASSERT_EQ(KX_UDOBJ_cycle_udos_by_class(part, cls, &next), 0);
             EXPECT_EQ(next, plain);
             tag owning = NULL_TAG;
             ASSERT_EQ(KX_UDOBJ_ask_owning_udo(plain, &owning), 0);
             EXPECT_EQ(owning, owner);
             tag feature = NULL_TAG, back = NULL_TAG;
             // The object and its feature must know each other in both directions after reading.
             ASSERT_EQ(KX_UDOBJ_ask_udo_feature_of_udo(owner, &feature), 0);
             ASSERT_NE(feature, NULL_TAG);
             EXPECT_EQ(name_of(feature), "UDO_FEATURE_NAMED");
             ASSERT_EQ(KX_UDOBJ_ask_udo_of_udo_feature(feature, &back), 0);
             EXPECT_EQ(back, owner);
             logical is = false;
             ASSERT_EQ(KX_UDOBJ_is_udo_feature(feature, &is), 0);
             EXPECT_TRUE(is);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the objects and classes of the row before, so each row is judged on its own.
        restart();
        const std::string file = path("kinds.prt");
        tag part = NULL_TAG;
        ASSERT_EQ(KX_PART_new(file.c_str(), KX_PART_METRIC, &part), 0);
        // A fatal assertion inside the lambda ends the lambda alone; the macro passes the failure
        // on, so a half-made part is neither saved nor checked.
        ASSERT_NO_FATAL_FAILURE(row.make());
        const tag again = reopen(part, file);
        ASSERT_NE(again, NULL_TAG);
        ASSERT_NO_FATAL_FAILURE(row.check(again));
        // And saved once more as read, the file reads back the same.
        ASSERT_NO_FATAL_FAILURE(row.check(reopen(again, file)));
    }
}

// The top face of the 100 x 50 x 20 block made in the work part.
tag block_top() {
    // Sizes are passed as text, as the feature takes expressions. From origin 0 the top lies at z
    // = 20.
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    EXPECT_EQ(FEAT_create(CONTEXT_ask_work_part(), "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        // The sense turns the plane's direction to point out of the body: the top gives 1, the
        // bottom -1 and the sides 0, so 0.999 picks the top with room for rounding.
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) return host::kernel::object_of(f);
    }
    ADD_FAILURE() << "no top face";
    return NULL_TAG;
}

// Asks the kernel for the volume of the feature's body as it stands, so it also measures the model
// after a reopening or an update.
double volume_of(tag feature) {
    tag body = NULL_TAG;
    EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_VOLUME];
}

// The value of a feature parameter as asked ("p3=10": 10).
std::string value_of(char* text) {
    // A null becomes an empty text, and the copy is made before the library's text is freed.
    const std::string s = text ? text : "";
    KX_free(text);
    // Without "=" find gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return s.substr(s.find('=') + 1);
}

// A blind hole of diameter 10 and depth 8 with a tip cone of the tip
// angle, its diameter shown as a dimension: the block less a cylinder and a cone of height 5 / tan(angle / 2)
// (the cone of 1 degree runs out of the block's floor: its volume is the
// one the kernel made before the save).
TEST_F(KindsReopenTest, BlindSimpleHolesKeepTheirTipAngle) {
    // 0 is a flat bottom, 1 a cone longer than the block is high, and 90 and 118 are cones that
    // end inside it.
    for (const char* tip : {"0", "1", "90", "118"}) {
        SCOPED_TRACE(tip);
        restart();
        const std::string file = path("hole.prt");
        tag part = NULL_TAG;
        ASSERT_EQ(KX_PART_new(file.c_str(), KX_PART_METRIC, &part), 0);
        const tag top = block_top();
        // Starts on the top face at z = 20 and points down into the block.
        double at[] = {30, 20, 20}, into[] = {0, 0, -1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_simple_hole(at, into, "10", "8", tip, top, NULL_TAG, &hole), 0);
        ASSERT_EQ(KX_OBJ_set_name(hole, "TIPPED_HOLE"), 0);
        // The diameter shown as a dimension on the hole.
        int n = 0;
        unsigned int* exps = nullptr;
        FREC_ask_system_exps_of_frec(hole, &n, &exps);
        ASSERT_GE(n, 1);
        // The first system expression of the hole is its diameter, as the value 10 read at the end
        // confirms.
        const tag diameter_exp = exps[0];
        // The list comes from the host, so it goes back through the host's SM_free and not through
        // KX_free.
        SM_free(exps);
        int count = 0;
        tag* dims = nullptr;
        ASSERT_EQ(KX_MODL_get_dimension_data(diameter_exp, &count, &dims), 0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(KX_OBJ_set_name(dims[0], "DIAMETER_SHOWN"), 0);
        KX_free(dims);
        // Half the tip angle in radians: degrees times pi / 180, divided by 2.
        const double half = std::atof(tip) * std::numbers::pi / 360;
        // A cone of radius 5 and height 5 / tan(half). For 90 degrees the height is 5 and the
        // volume about 130.9. An angle of 0 has no cone and would divide by zero.
        const double cone = half > 0 ? std::numbers::pi * 25 * (5 / std::tan(half)) / 3 : 0;
        const double made = volume_of(hole);
        // The formula holds while the tip stays above the floor at depth 20. For 90 degrees it
        // ends at 8 + 5 = 13 and the volume is 100000 - 628.3 - 130.9, about 99240.8; for 1 degree
        // the cone would be about 573 long.
        if (half == 0 || 8 + 5 / std::tan(half) < 20) {
            EXPECT_NEAR(made, 100.0 * 50 * 20 - std::numbers::pi * 25 * 8 - cone, 1e-6 * made);
        }
        const tag again = reopen(part, file);
        ASSERT_NE(again, NULL_TAG);
        const tag back = named(again, "TIPPED_HOLE", HOST_TYPE_FEATURE);
        char *diameter = nullptr, *depth = nullptr, *tip_angle = nullptr;
        int thru = -1;
        ASSERT_EQ(KX_MODL_ask_simple_hole_parms(back, 0, &diameter, &depth, &tip_angle, &thru), 0);
        EXPECT_EQ(value_of(diameter), "10");
        EXPECT_EQ(value_of(depth), "8");
        EXPECT_EQ(value_of(tip_angle), tip);
        // 0 means that the hole is still blind, not one through the block.
        EXPECT_EQ(thru, 0);
        // Compared with the volume before the save, so the 1 degree hole is covered too, which the
        // formula above leaves out.
        EXPECT_NEAR(volume_of(back), made, 1e-9 * made);
        const host::expr::Dimension* shown = host::expr::find_dimension(named(again, "DIAMETER_SHOWN", 26));
        ASSERT_NE(shown, nullptr);
        // The dimension must be tied to the reopened hole, not merely exist under its name.
        EXPECT_EQ(shown->feature, back);
        // A dimension of the drafting service, its text read back.
        const host::annotation::DimensionView as_dimension =
            host::annotation::dimension(named(again, "DIAMETER_SHOWN", 26));
        EXPECT_EQ(as_dimension.expression, shown->exp);
        EXPECT_EQ(as_dimension.text, "10");
        double value = 0;
        ASSERT_EQ(KX_MODL_ask_exp_tag_value(shown->exp, &value), 0);
        EXPECT_EQ(value, 10);
        // Rebuilds the model from its parameters. The same volume again shows that the parameters
        // read, and not just the stored body, describe the hole.
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume_of(back), made, 1e-9 * made);
    }
}

// Rows of the sections of these kinds changed in place to what the
// creating functions refuse: the file is refused as damaged (641004), the
// model stays as it was. Each section holds one row, which starts at byte
// 12 of its payload (count, object number, row size).
TEST_F(KindsReopenTest, DamagedRowsOfTheirSectionsAreRefused) {
    // The part holds one object of each kind, with values chosen so that the position and old
    // content of each damaged field are known.
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new(path("damaged.prt").c_str(), KX_PART_METRIC, &part), 0);
    KX_LAYER_category_info_t info{};
    std::strcpy(info.name, "CLAMPS");
    // Entries 0 and 6 are layers 1 and 7. In the file layer n is bit n, so the first word of the
    // mask is 2 + 128 = 0x82.
    info.layer_mask[0] = info.layer_mask[6] = true;
    tag category = NULL_TAG;
    ASSERT_EQ(KX_LAYER_create_category(&info, &category), 0);
    const tag a = line(0, 0, 10, 0);
    const boundary_member m[] = {{a, 0}};
    tag bound = NULL_TAG;
    ASSERT_EQ(KX_BOUND_create_boundary(1, NULL_TAG, boundary_settings{0, 0, 0}, 1, m, &bound), 0);
    udo_class_id cls = 0;
    ASSERT_EQ(KX_UDOBJ_create_class("Probe_points", "Probe points", &cls), 0);
    tag udo = NULL_TAG;
    ASSERT_EQ(KX_UDOBJ_create_udo(cls, &udo), 0);
    const udo_link link{3, a, NULL_TAG, 0};
    ASSERT_EQ(KX_UDOBJ_add_links(udo, 1, &link), 0);
    tag b = NULL_TAG;
    ASSERT_EQ(KX_DISP_ask_model_bounds_tag(&b), 0);
    const double box[6] = {-12.5, 40.25, 0.125, 30, -7, 19.75};
    ASSERT_EQ(KX_DISP_set_model_bounds(b, box), 0);
    // A user-defined object's row: class name and friendly name (4 + 12
    // bytes each, a flag between), status, version, selection, six empty
    // lists, the count of links, the first link's type.
    constexpr std::size_t kVersion = 12 + 16 + 1 + 16 + 4, kSelection = kVersion + 4;
    // Worked out, kVersion is 49, kSelection 53 and kLinkType 85. The last counts four bytes for
    // each of six empty lists, so adding integers, strings or the like to the object above would
    // move it.
    constexpr std::size_t kLinkType = kSelection + 4 + 6 * 4 + 4;
    using kxtest::f64_bytes;
    using kxtest::le32;
    // Each entry gives the section, the offset in its payload, the bytes that stand there and the
    // bytes to put in their place. Layer 257 is bit 1 of mask word 8, since 8 * 32 + 1 = 257. The
    // boundary's member count follows 4 + 4 + 4 + 16 bytes of its row. 0xFFFFFFFF is -1 as a
    // signed version. The minimum 41 exceeds the maximum 40.25, while an infinite maximum keeps
    // the order and so needs a check of its own.
    const kxtest::RowDamage damages[] = {
        {"a category of layer 0", "LAYC", 12, le32(0x82), le32(0x83)},
        {"a category of layer 257", "LAYC", 12 + 8 * 4, le32(0), le32(2)},
        {"a boundary of type 2", "BNDY", 12, le32(1), le32(2)},
        {"a boundary without members", "BNDY", 12 + 4 + 4 + 4 + 16, le32(1), le32(0)},
        {"a user-defined object of a negative version", "UDOB", kVersion, le32(0), le32(0xFFFFFFFFu)},
        {"a selection of owned objects of 2", "UDOB", kSelection, le32(0), le32(2)},
        {"a link of type 5", "UDOB", kLinkType, le32(3), le32(5)},
        {"bounds whose minimum is above their maximum", "MBND", 12, f64_bytes(-12.5), f64_bytes(41)},
        {"bounds that are not finite", "MBND", 12 + 8, f64_bytes(40.25), f64_bytes(INFINITY)},
    };
    kxtest::expect_damaged_rows_refused(part, damages);
}

}  // namespace
