// Product definitions: creation, reading, setting and freeing their data,
// lookups from geometry, instances with leaders.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_pd.h"

namespace {

// Checks the product-definition calls end to end: a definition is created over faces of a small
// solid, read back, changed, looked up from its geometry and given instances with leaders. The
// fixture builds the solid, and its helpers pack names, geometry and attributes into the records
// the calls take. Those records point into the caller's vectors, so the vectors must outlive the
// call. Results come back as status codes and as allocated records or arrays, which the caller
// frees. Some checks go to the host directly, to read leaders or to plant stored types.
class PdTest : public DrawTest {
protected:
    // A 40 x 30 x 20 block with a hole of diameter 12 through it at (15, 12).
    void make_holed_block() {
        // ASSERT_* leaves a function by a bare return, so this helper has to stay void. It fills
        // body, hole_face and plane_face for the tests that call it.
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"40", "30", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        // The cylinder call takes no body argument, so the block has to be the current target
        // before the hole is cut.
        BREF_set_current_target(body);
        double at[3] = {15, 12, 0}, up[3] = {0, 0, 1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cyl1(2, at, "20", "12", up, &hole), 0);
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
        int n = 0;
        KX_MODL_ask_list_count(faces, &n);
        // Type 16 picks out the wall of the hole. Each other face overwrites plane_face, so that
        // ends as the last such face in list order, not as a chosen side of the block.
        for (int i = 0; i < n; ++i) {
            tag f = NULL_TAG;
            int type = 0;
            KX_MODL_ask_list_item(faces, i, &f);
            KX_MODL_ask_face_type(f, &type);
            (type == 16 ? hole_face : plane_face) = f;
        }
        KX_MODL_delete_list(&faces);
        ASSERT_NE(hole_face, NULL_TAG);
        ASSERT_NE(plane_face, NULL_TAG);
    }
    // Keeps the pointer it is given, so the name must outlive the record; the tests pass literals.
    // A null name is allowed through for the check that expects 3235002.
    static KX_PD_attribute attribute(const char* name, int type = 0) {
        KX_PD_attribute a{};
        a.type = type;
        a.name = const_cast<char*>(name);
        return a;
    }
    // Takes the vectors by reference because the record points straight into their storage: they
    // must stay alive and must not be resized while the record is in use. Empty vectors give a
    // count of 0.
    static KX_PD_product_definition_data data(const char* name, std::vector<tag>& geometry,
                                                std::vector<KX_PD_attribute>& attributes) {
        KX_PD_product_definition_data d{};
        d.name = const_cast<char*>(name);
        d.geometry = geometry.data();
        d.geometry_count = static_cast<int>(geometry.size());
        d.attributes = attributes.data();
        d.attribute_count = static_cast<int>(attributes.size());
        return d;
    }
    // The vectors come by value so that data() has modifiable storage that lasts until the call
    // returns. The default attribute is there because creation refuses a definition without one
    // (3235013). A refusal is reported with the name, and the test goes on.
    tag create(const char* name, std::vector<tag> geometry, std::vector<KX_PD_attribute> attributes = {
                                                               attribute("material")}) {
        auto d = data(name, geometry, attributes);
        tag pd = NULL_TAG;
        EXPECT_EQ(KX_PD_create_product_definition(&d, &pd), 0) << name;
        return pd;
    }
    // Takes over the array: the entries are copied out and the array is freed, so the caller's
    // pointer must not be used again until another call has set it.
    static std::vector<tag> tags(tag* list, int n) {
        std::vector<tag> out(list, list + n);
        KX_free(list);
        return out;
    }
    // Stay NULL_TAG in a test that does not call make_holed_block().
    tag body = NULL_TAG, hole_face = NULL_TAG, plane_face = NULL_TAG;
};

// The user program: a definition of the hole's face with two attributes
// named in other letter case, read, set, freed and found from the face; an
// instance whose leader ends on the hole's rim.
TEST_F(PdTest, HoleFaceDefinitionReadSetFindAndInstance) {
    make_holed_block();
    // Only names and types are given here. The values read back below, STEEL and 1, do not come
    // from this call's arguments.
    const tag pd = create("HOLE_12", {hole_face}, {attribute("Material", 0), attribute("quantity", 1)});
    ASSERT_NE(pd, NULL_TAG);

    KX_PD_product_definition_data* read = nullptr;
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 0);
    EXPECT_STREQ(read->name, "HOLE_12");
    ASSERT_EQ(read->geometry_count, 1);
    EXPECT_EQ(read->geometry[0], hole_face);
    ASSERT_EQ(read->attribute_count, 2);
    // The name reads back in capitals while the label keeps the spelling given at creation.
    EXPECT_STREQ(read->attributes[0].name, "MATERIAL");
    EXPECT_STREQ(read->attributes[0].label, "Material");
    ASSERT_EQ(read->attributes[0].value_count, 1);
    EXPECT_EQ(read->attributes[0].values[0].type, KX_PD_VALUE_TEXT);
    EXPECT_STREQ(read->attributes[0].values[0].text_value, "STEEL");
    EXPECT_STREQ(read->attributes[1].name, "QUANTITY");
    EXPECT_EQ(read->attributes[1].type, 1);
    EXPECT_EQ(read->attributes[1].values[0].type, KX_PD_VALUE_INTEGER);
    EXPECT_EQ(read->attributes[1].values[0].integer_value, 1);
    // The free call takes the address of the pointer and clears it, so read can serve the next
    // query.
    ASSERT_EQ(KX_PD_free_product_definition_data(&read), 0);
    EXPECT_EQ(read, nullptr);

    // Setting: another name, both faces, one attribute.
    std::vector<tag> both = {hole_face, plane_face};
    // Both vectors need names of their own: data() binds to them and d points into them until the
    // set call is done.
    std::vector<KX_PD_attribute> mass = {attribute("mAsS", 2)};
    auto d = data("HOLE_AND_TOP", both, mass);
    // Setting replaces and does not merge: the two attributes from creation give way to the single
    // MASS.
    ASSERT_EQ(KX_PD_set_product_definition_data(pd, &d), 0);
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 0);
    EXPECT_STREQ(read->name, "HOLE_AND_TOP");
    EXPECT_EQ(read->geometry_count, 2);
    ASSERT_EQ(read->attribute_count, 1);
    EXPECT_EQ(read->attributes[0].values[0].type, KX_PD_VALUE_REAL);
    KX_PD_free_product_definition_data(&read);

    // The query names the hole's face alone, though the definition now holds two faces; one face
    // in common is enough. The count starts at -1 so that an output left unwritten would show.
    tag* found = nullptr;
    int n = -1;
    ASSERT_EQ(KX_PD_ask_product_definitions_of_geometry(&hole_face, 1, &found, &n), 0);
    EXPECT_EQ(tags(found, n), std::vector<tag>{pd});

    // The instance at (60, 50, 20) with a leader to the rim point (21, 12, 20).
    KX_PD_leader leader{};
    // The hole's axis stands at (15, 12) and its radius is 12 / 2 = 6, so x = 15 + 6 = 21 lies on
    // the rim, at the block's height of 20.
    const double origin[3] = {60, 50, 20}, rim[3] = {21, 12, 20};
    std::memcpy(leader.origin_point, origin, sizeof origin);
    std::memcpy(leader.end_point, rim, sizeof rim);
    leader.leader_setting = 3;
    KX_PD_instance_data inst{};
    // Type 1 is accepted, as is the zero left by value initialisation in
    // FailedLeaderLeavesNoInstance; type 2 is refused with 3235011.
    inst.type = 1;
    std::memcpy(inst.origin, origin, sizeof origin);
    inst.leaders = &leader;
    inst.leader_count = 1;
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_PD_create_instance(pd, &inst, &instance), 0);
    int nl = 0;
    unsigned int* leaders = nullptr;
    // The leaders are read from the host, so the check covers what was stored and not just what
    // the create call answered.
    SMSP_INST_ask_leaders(instance, &nl, &leaders);
    ASSERT_EQ(nl, 1);
    double from[3], to[3];
    int setting = 0;
    LEADER_ask_points(leaders[0], from, to, &setting);
    // An array from the host goes back through SM_free, unlike the arrays of the KX calls, which
    // tags() gives to KX_free.
    SM_free(leaders);
    // The end lies on the rim: 6 from the hole's axis, on the top face.
    EXPECT_DOUBLE_EQ(std::hypot(to[0] - 15, to[1] - 12), 6.0);
    EXPECT_DOUBLE_EQ(to[2], 20.0);
    EXPECT_DOUBLE_EQ(from[0], 60.0);
    EXPECT_EQ(setting, 3);

    tag owner = NULL_TAG;
    ASSERT_EQ(KX_PD_ask_product_definition_from_instance(instance, &owner), 0);
    EXPECT_EQ(owner, pd);
    tag* instances = nullptr;
    ASSERT_EQ(KX_PD_ask_product_definitions_instances(pd, &instances, &n), 0);
    EXPECT_EQ(tags(instances, n), std::vector<tag>{instance});
    logical retained = false;
    ASSERT_EQ(KX_PD_is_retained(pd, &retained), 0);
    EXPECT_TRUE(retained);
    // A new definition is retained without being asked to be; the flag is cleared through the host
    // to see the query follow it.
    SMSP_PD_set_retained(pd, 0);
    ASSERT_EQ(KX_PD_is_retained(pd, &retained), 0);
    EXPECT_FALSE(retained);
}

// Attribute conversion and every validation code, creating and setting.
TEST_F(PdTest, ValidationCodes) {
    make_holed_block();
    // The target of every set call in the table, so accepted rows change it and refused rows must
    // not.
    const tag pd = create("CHECKED", {hole_face});
    // An entity of type 4, which creation stores as geometry but which setting and the geometry
    // lookup refuse with 3235016.
    const tag line = host::objects::create({.cls = OM_CLASS_RM_ENTITY, .type = 4, .part = part});
    // Creation and setting have separate codes because they run their checks in a different order
    // and do not refuse the same geometry.
    struct Case {
        const char* what;
        const char* name;
        std::vector<tag> geometry;
        int geometry_count;  // -1: the vector's size
        std::vector<KX_PD_attribute> attributes;
        int create_code;
        int set_code;
    };
    const std::vector<Case> cases = {
        {"unknown attribute", "A", {}, -1, {attribute("COLOUR")}, 3235001, 3235001},
        {"no attribute name", "A", {}, -1, {attribute(nullptr)}, 3235002, 3235002},
        {"name with @", "A@1", {}, -1, {attribute("MASS")}, 3235003, 3235003},
        {"name of 31", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", {}, -1, {attribute("MASS")}, 3235003, 3235003},
        {"name of 30", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", {}, -1, {attribute("MASS")}, 0, 0},
        {"attribute type 4", "A", {}, -1, {attribute("MASS", 4)}, 3235008, 3235008},
        {"attribute type -1", "A", {}, -1, {attribute("MASS", -1)}, 3235008, 3235008},
        {"attribute type 3", "A", {}, -1, {attribute("MASS", 3)}, 0, 0},
        {"no attributes", "A", {}, -1, {}, 3235013, 3235013},
        {"negative geometry", "A", {}, -2, {attribute("MASS")}, 3235015, 3235015},
        // Creation takes any geometry; setting refuses entity type 4.
        {"type 4 geometry", "A", {line}, -1, {attribute("MASS")}, 0, 3235016},
        // Setting checks geometry before the attribute count; creation after.
        {"type 4, no attributes", "A", {line}, -1, {}, 3235013, 3235016},
    };
    // The rows are const, while the record needs pointers to modifiable data, so each pass works
    // on copies.
    for (const Case& c : cases) {
        std::vector<tag> g = c.geometry;
        std::vector<KX_PD_attribute> a = c.attributes;
        auto d = data(c.name, g, a);
        // Since -1 stands for the vector's own size, the row for a negative count has to use -2.
        if (c.geometry_count != -1) d.geometry_count = c.geometry_count;
        tag made = NULL_TAG;
        EXPECT_EQ(KX_PD_create_product_definition(&d, &made), c.create_code) << c.what;
        // The output must agree with the status: a tag on 0, and NULL_TAG on each refusal. Two
        // rows create a definition named A, so a repeated name is no error.
        EXPECT_EQ(made != NULL_TAG, c.create_code == 0) << c.what;
        EXPECT_EQ(KX_PD_set_product_definition_data(pd, &d), c.set_code) << c.what;
    }
    // The refused settings left the definition as created (the last
    // accepted one renamed it).
    KX_PD_product_definition_data* read = nullptr;
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 0);
    EXPECT_STREQ(read->name, "A");
    // The last accepted row gave MASS type 3, yet 2 is read back: the type passed in is not simply
    // stored.
    EXPECT_EQ(read->attributes[0].type, 2);
    KX_PD_free_product_definition_data(&read);

    // Not a definition, not an instance, bad instance type.
    KX_PD_instance_data inst{};
    // A value other than NULL_TAG, so that the check after the refused calls proves the output was
    // cleared.
    tag out = 77;
    EXPECT_EQ(KX_PD_ask_product_definition_data(body, &read), 3235010);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(KX_PD_create_instance(NULL_TAG, &inst, &out), 3235010);
    // The type stays 2 until the table of doubly wrong calls has been built, because one of its
    // rows needs it.
    inst.type = 2;
    EXPECT_EQ(KX_PD_create_instance(pd, &inst, &out), 3235011);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_PD_ask_product_definition_from_instance(pd, &out), 3235012);
    // Just a pointer that is not null, to show that the failing call clears it; it must not be
    // freed.
    tag* list = reinterpret_cast<tag*>(&out);
    int n = 5;
    EXPECT_EQ(KX_PD_ask_product_definitions_instances(body, &list, &n), 3235010);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
    logical r = true;
    EXPECT_EQ(KX_PD_is_retained(hole_face, &r), 3235010);
    EXPECT_EQ(KX_PD_ask_product_definitions_of_geometry(&line, 1, &list, &n), 3235016);
    EXPECT_EQ(list, nullptr);
    // A negative count is refused before any tag is read; 0 finds nothing.
    n = 5;
    EXPECT_EQ(KX_PD_ask_product_definitions_of_geometry(nullptr, -1, &list, &n), 3235015);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_PD_ask_product_definitions_of_geometry(nullptr, 0, &list, &n), 0);
    EXPECT_EQ(n, 0);
    KX_free(list);

    // The tag and the values are judged before the outputs and records: a
    // call wrong in both ways answers for the tag or the value.
    int instances_before = -1;
    // Counted before the wrong calls, so that the same count afterwards shows that none of them
    // left an instance behind.
    ASSERT_EQ(KX_PD_ask_product_definitions_instances(pd, &list, &instances_before), 0);
    KX_free(list);
    struct Twice {
        const char* what;
        int status;
        int want;
    };
    // The calls run while this table is being built, in the order of its rows; the loop after it
    // only compares their answers.
    const std::vector<Twice> twice = {
        {"read a body, no output", KX_PD_ask_product_definition_data(body, nullptr), 3235010},
        {"look up type 4 geometry, no outputs",
         KX_PD_ask_product_definitions_of_geometry(&line, 1, nullptr, nullptr), 3235016},
        {"instance of a body, no data, no output", KX_PD_create_instance(body, nullptr, nullptr), 3235010},
        {"instance of type 2, no output", KX_PD_create_instance(pd, &inst, nullptr), 3235011},
        {"definition of a definition, no output", KX_PD_ask_product_definition_from_instance(pd, nullptr), 3235012},
        {"instances of a body, no outputs", KX_PD_ask_product_definitions_instances(body, nullptr, nullptr),
         3235010},
        {"retained face, no output", KX_PD_is_retained(hole_face, nullptr), 3235010},
    };
    for (const Twice& t : twice) EXPECT_EQ(t.status, t.want) << t.what;
    int instances_after = -1;
    ASSERT_EQ(KX_PD_ask_product_definitions_instances(pd, &list, &instances_after), 0);
    KX_free(list);
    EXPECT_EQ(instances_after, instances_before);

    // Null outputs and records give their argument's code.
    inst.type = 1;
    // In these checks the code is 1105003 plus the position of the null argument: the record in
    // second place gives 1105005, the output in third place 1105006.
    EXPECT_EQ(KX_PD_create_instance(pd, nullptr, &out), 1105005);
    EXPECT_EQ(KX_PD_create_product_definition(nullptr, &out), 1105004);
    EXPECT_EQ(KX_PD_ask_product_definition_data(pd, nullptr), 1105005);
    EXPECT_EQ(KX_PD_ask_product_definitions_of_geometry(&hole_face, 1, nullptr, &n), 1105006);
    EXPECT_EQ(KX_PD_create_instance(pd, &inst, nullptr), 1105006);
    EXPECT_EQ(KX_PD_is_retained(pd, nullptr), 1105005);
    EXPECT_EQ(KX_PD_free_product_definition_data(nullptr), 1105004);
}

// Two definitions over shared geometry: each appears once in the lookup.
TEST_F(PdTest, GeometryLookupKeepsEachDefinitionOnce) {
    make_holed_block();
    const tag both = create("BOTH", {hole_face, plane_face});
    const tag top = create("TOP", {plane_face});
    // Holds the body and not its faces, so a query by face must not find it.
    create("BODY", {body});
    // hole_face is asked for twice and plane_face also belongs to BOTH, so that definition matches
    // three times and must still come back once.
    tag query[3] = {hole_face, plane_face, hole_face};
    tag* found = nullptr;
    int n = 0;
    ASSERT_EQ(KX_PD_ask_product_definitions_of_geometry(query, 3, &found, &n), 0);
    EXPECT_EQ(tags(found, n), (std::vector<tag>{both, top}));
    // Geometry that no definition holds: none, the array stays null.
    const tag lone = host::objects::create({.cls = OM_CLASS_RM_ENTITY, .type = 3, .part = part});
    // The array behind found was freed by tags(), so the pointer is stale until this call writes
    // null to it.
    ASSERT_EQ(KX_PD_ask_product_definitions_of_geometry(&lone, 1, &found, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(found, nullptr);
}

// Unknown host value types are dropped; an unknown attribute type drops
// every attribute and answers 3235008 with the record still handed out.
TEST_F(PdTest, ReadingUnknownHostTypes) {
    make_holed_block();
    const tag pd = create("OLD", {hole_face}, {attribute("TOLERANCE", 3), attribute("FINISH")});
    // Puts the unknown type 9 on a stored value of the first attribute. The attribute itself stays
    // in the record, with no values and a null array.
    host::product_defs::set_stored_type(pd, 0, 1, 9);
    KX_PD_product_definition_data* read = nullptr;
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 0);
    ASSERT_EQ(read->attribute_count, 2);
    EXPECT_EQ(read->attributes[0].value_count, 0);
    EXPECT_EQ(read->attributes[0].values, nullptr);
    // FINISH has attribute type 0 like MATERIAL, yet its value reads as a code and not as text, so
    // the attribute's type does not settle the value's type.
    EXPECT_EQ(read->attributes[1].values[0].type, KX_PD_VALUE_CODE);
    EXPECT_STREQ(read->attributes[1].values[0].text_value, "GROUND");
    KX_PD_free_product_definition_data(&read);

    // This time the second attribute's own type becomes unknown, and the first attribute is lost
    // from the record with it.
    host::product_defs::set_stored_type(pd, 1, -1, 7);
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 3235008);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "OLD");
    EXPECT_EQ(read->attribute_count, 0);
    EXPECT_EQ(read->attributes, nullptr);
    // The record was handed out in spite of the error status, so it still has to be freed.
    KX_PD_free_product_definition_data(&read);
}

// A name in the locale's Latin-1 reads back as UTF-8, longer than given.
TEST_F(PdTest, Latin1NameReadsBackAsUtf8) {
    host::text::set_codeset(TEXT_CODESET_LATIN1);
    const char latin1[] = "M\xC5SS_\xD8";  // MÅSS_Ø
    // No geometry is needed here: creation accepts an empty list.
    const tag pd = create(latin1, {});
    KX_PD_product_definition_data* read = nullptr;
    ASSERT_EQ(KX_PD_ask_product_definition_data(pd, &read), 0);
    EXPECT_STREQ(read->name, "M\xC3\x85SS_\xC3\x98");
    // Two of the six bytes lie above 0x7F and take two bytes each in UTF-8, so 6 becomes 8.
    EXPECT_EQ(std::strlen(read->name), std::strlen(latin1) + 2);
    KX_PD_free_product_definition_data(&read);
}

// A leader that fails takes the half-made instance with it; non-finite
// origins are refused with nothing made.
TEST_F(PdTest, FailedLeaderLeavesNoInstance) {
    make_holed_block();
    const tag pd = create("LEADERS", {hole_face});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KX_PD_leader leaders[2]{};
    // The first leader is good and the second is not, so the failure comes with a valid leader
    // ahead of it. That one has to go too, which the count of live leaders shows.
    leaders[0].end_point[0] = 21;
    leaders[1].end_point[1] = nan;
    KX_PD_instance_data inst{};
    inst.leaders = leaders;
    inst.leader_count = 2;
    tag out = NULL_TAG;
    EXPECT_EQ(KX_PD_create_instance(pd, &inst, &out), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(out, NULL_TAG);
    tag* list = nullptr;
    int n = -1;
    ASSERT_EQ(KX_PD_ask_product_definitions_instances(pd, &list, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(host::product_defs::live_leaders(), 0);

    // With no leaders to go wrong, the infinite origin is the one thing left to refuse.
    inst.leader_count = 0;
    inst.origin[2] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(KX_PD_create_instance(pd, &inst, &out), HOST_ERR_BAD_ARGUMENT);
    ASSERT_EQ(KX_PD_ask_product_definitions_instances(pd, &list, &n), 0);
    EXPECT_EQ(n, 0);

    // An instance no definition of the work part lists: output kept, 0.
    inst.origin[2] = 0;
    ASSERT_EQ(KX_PD_create_instance(pd, &inst, &out), 0);
    const tag other = host::parts::create("other.prt");
    host::parts::set_work_part(other);
    // A marker to show that the output is untouched. Status 0 does not prove that an owner was
    // found, so a caller has to set the output beforehand to tell.
    tag owner = 4242;
    EXPECT_EQ(KX_PD_ask_product_definition_from_instance(out, &owner), 0);
    EXPECT_EQ(owner, 4242u);
}

}  // namespace
