// Section data of meshes: the sections of a mesh or recipe as records with
// their shape, their placement worked out from the mesh's nodes, the
// offsets of the geometry they lie on and the tags of their dimension
// properties (the host's sf_section.h, sf_orient.h and sf_mesh.h). The
// records come from the host's persistent allocator; KX_SF_free_section_data
// frees them.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/base/services/memory.h"
#include "host/numeric/linalg.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_sf_sec.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

// The undefined value: |v + 777777| below 1e-13.
bool data_undefined(double v) { return std::abs(v + 777777.0) < 1e-13; }

// A property of the object by identifier: found, and its value (0 when it
// holds the undefined value). The lookup's lists are freed at once.
bool data_property(tag object, int identifier, double* value) {
    // The key carries no name, so the lookup goes by the number alone.
    const SFOM_property_key_t key{nullptr, identifier, 0};
    double v = 0;
    int n_values = 0;
    double* values = nullptr;
    char* expression = nullptr;
    const int found = SFOM_locate_property(object, &key, nullptr, &v, &n_values, &values, &expression, nullptr);
    SM_free(values);
    SM_free(expression);
    // value may be null when only the presence matters. A property holding -777777 still returns
    // true, but with the value 0, so the return and the value must be read separately.
    if (value) *value = found && !data_undefined(v) ? v : 0.0;
    return found != 0;
}

// The dimension identifiers of each shape type, in slot order.
struct DataShape {
    // Only the first count entries of ids are used; the rest are zero.
    int count;
    int ids[6];
};
// Indexed by shape type, so data_one checks the range 0 to 7 first. For types 0 to 6 an identifier
// is -123 minus the slot that sec_record_of fills: type 1 fills slots 5 and 2, giving -128 and
// -125. A change to one table needs the same change in the other.
constexpr DataShape kDataShapes[8] = {
    {3, {-123, -124, -125}},          {2, {-128, -125}},
    {3, {-123, -124, -125}},          {4, {-123, -124, -125, -126}},
    {4, {-123, -124, -125, -127}},    {1, {-128}},
    {2, {-123, -124}},                {6, {-60, -61, -62, -63, -64, -70}},
};

// The order of the traversal is kept, since data_place_on takes a node's neighbour in this list
// for the beam's direction.
struct NodeList {
    std::vector<tag> nodes;  // grown by blocks of 100 as the traversal goes
};
// context is the NodeList that data_place_on hands to the traversal, which outlives the call.
int data_gather(unsigned int node, void* context) {
    auto* list = static_cast<NodeList*>(context);
    if (list->nodes.size() == list->nodes.capacity()) list->nodes.reserve(list->nodes.capacity() + 100);
    list->nodes.push_back(node);
    return 0;
}

void data_point_of(tag node, double point[3]) { SFOM_ask_node(node, 0, nullptr, nullptr, point); }

// Places the record from nodes on the geometry (a point: the mesh's node
// there and its neighbour in the list).
void data_place_on(KX_SF_section_data& d, tag geometry, int type, tag recipe) {
    // The first node gives the origin and the second the direction; further nodes are ignored.
    std::vector<tag> used;
    if (type == HOST_TYPE_POINT) {
        int count = 0;
        unsigned int* meshes = nullptr;
        SFOM_locate_mesh(recipe, 4, &count, &meshes);  // the recipe's mesh, of any dimension
        // The first mesh listed is used, and its tag is copied out before the list is freed.
        const tag mesh = count > 0 ? meshes[0] : NULL_TAG;
        SM_free(meshes);
        if (mesh != NULL_TAG) {
            NodeList list;
            list.nodes.reserve(100);
            SFOM_traverse_nodes(mesh, data_gather, &list);
            double at[3] = {};
            ES_ask_coordinates_of_point(geometry, at);
            for (std::size_t i = 0; i < list.nodes.size(); ++i) {
                double p[3] = {};
                data_point_of(list.nodes[i], p);
                const double dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
                // The distance is compared squared, so a node matches when it lies less than 1e-4
                // from the point. The first match ends the search.
                if (dx * dx + dy * dy + dz * dz >= 1e-8) continue;
                // The pair always follows list order, so the direction does not flip at the end.
                // With three nodes and a match on the last, the pair is the second and third, and
                // the origin is then the second node rather than the one at the point.
                if (i + 1 < list.nodes.size()) used = {list.nodes[i], list.nodes[i + 1]};
                else if (i > 0) used = {list.nodes[i - 1], list.nodes[i]};
                else used = {list.nodes[i]};
                break;
            }
        }
    } else {
        int count = 0;
        unsigned int* nodes = nullptr;
        SFOM_locate_nodes_on_edge(geometry, 1, &count, &nodes);
        // Copied so that the host's array can be freed at once; a count of 0 leaves used empty.
        used.assign(nodes, nodes + count);
        SM_free(nodes);
    }
    // With no nodes the origin stays at zero and the direction at its default.
    if (!used.empty()) data_point_of(used[0], d.origin);
    if (used.size() >= 2) {
        double second[3] = {};
        data_point_of(used[1], second);
        const double v[3] = {second[0] - d.origin[0], second[1] - d.origin[1], second[2] - d.origin[2]};
        double magnitude = 0, unit[3] = {};
        // Two nodes closer than the length tolerance give no direction, and the default stays.
        // From (0,0,0) to (0,3,4) the magnitude is 5 and the direction (0, 0.6, 0.8).
        if (VEC3_unitize(v, EQ_ask_length_tolerance(), &magnitude, unit) != 0)
            std::memcpy(d.direction, unit, sizeof unit);
    }
    // This must follow the origin, because the vector is evaluated at that point. A recipe without
    // a vector, or one that evaluates to nothing, keeps the default orientation.
    const tag vector = SFOM_locate_vector(recipe);
    if (vector != NULL_TAG) {
        double at[3] = {};
        SFOM_evaluate_vector(vector, d.origin, at);
        double magnitude = 0, unit[3] = {};
        if (VEC3_unitize(at, EQ_ask_length_tolerance(), &magnitude, unit) != 0)
            std::memcpy(d.orientation, unit, sizeof unit);
    }
}

// Geometry placed from its nodes: points, lines, arcs, conics, splines and
// edges.
bool data_from_nodes(int type, int subtype) {
    return type == HOST_TYPE_POINT || type == HOST_TYPE_ARC || type == HOST_TYPE_CONIC ||
           type == HOST_TYPE_SPLINE || (type == HOST_TYPE_LINE && subtype == 0) || (type == 70 && subtype == 3);
}

int data_one(tag section, tag geometry, tag recipe, KX_SF_section_data** data) {
    double shape = 0;
    // Tested before the allocation, so a section without a shape property leaves *data as it was.
    if (!data_property(section, SF_SECT_PROP_SHAPE, &shape)) return KX_SF_ERR_UNKNOWN_SECTION_TYPE;
    auto* d = static_cast<KX_SF_section_data*>(SM_alloc(sizeof(KX_SF_section_data)));
    // Zeroing matters beyond the origin: the two has_value flags and the dimension slots past the
    // shape's count are not all written later.
    std::memset(d, 0, sizeof *d);
    // The defaults are direction X and orientation Y, which hold wherever no placement can be
    // worked out.
    d->direction[0] = 1;
    d->orientation[1] = 1;
    *data = d;
    // The property is stored as a double, so 3.0 becomes shape type 3.
    const int type = static_cast<int>(shape);
    d->shape_type = type;
    // Guards the index into kDataShapes below. The record is already in *data by now, so this and
    // later errors leave it with the caller's pointer.
    if (type < 0 || type > 7) return KX_SF_ERR_UNKNOWN_SECTION_TYPE;
    if (geometry != NULL_TAG) {
        int rtype = 0, rsub = 0;
        if (recipe != NULL_TAG) {
            RM_ask_entity_type_and_subtype(recipe, &rtype, &rsub);
            // A mesh is swapped for its recipe; when it has none, recipe becomes NULL_TAG and the
            // test below catches it for geometry placed from nodes.
            if (rtype == HOST_TYPE_MESH) recipe = SFOM_locate_mesh_recipe(recipe, 4);
        }
        int gtype = 0, gsub = 0;
        RM_ask_entity_type_and_subtype(geometry, &gtype, &gsub);
        if (data_from_nodes(gtype, gsub)) {
            if (recipe == NULL_TAG) return KX_SF_ERR_MESH_RECIPE_NOT_FOUND;
            data_place_on(*d, geometry, gtype, recipe);
        } else if (gtype == HOST_TYPE_LINE || gtype == 70) {
            // other subtypes: placed at the defaults
        } else if (gtype == HOST_TYPE_MESH || gtype == HOST_TYPE_MESH_RECIPE) {
            const tag of = gtype == HOST_TYPE_MESH ? SFOM_locate_mesh_recipe(geometry, 4) : geometry;
            // A recipe given by the caller wins over the geometry's own, which only fills the gap.
            if (recipe == NULL_TAG) recipe = of;
            int count = 0;
            unsigned int* pieces = nullptr;
            int* extra = nullptr;
            SFOM_locate_geometry(of, 0, &count, &pieces, &extra);
            // One piece is enough to place the record: the first, and only if it is of a kind
            // placed from nodes. Otherwise the defaults stay.
            const tag first = count > 0 ? pieces[0] : NULL_TAG;
            SM_free(pieces);
            SM_free(extra);
            if (first != NULL_TAG) {
                int ftype = 0, fsub = 0;
                RM_ask_entity_type_and_subtype(first, &ftype, &fsub);
                if (data_from_nodes(ftype, fsub)) data_place_on(*d, first, ftype, recipe);
            }
        } else {
            return KX_SF_ERR_UNKNOWN_GEOMETRY_TYPE;
        }
    }
    d->geometry = geometry;
    d->flag = 0;
    d->reserved_value = 0;
    if (geometry != NULL_TAG) {
        // The flag tells an offset on the geometry itself from one that KX_SF_ask_mesh_sections
        // fills in from the recipe.
        d->has_value1 = data_property(geometry, SF_SECT_PROP_Y_OFFSET, &d->value1) ? 1 : 0;
        d->has_value2 = data_property(geometry, SF_SECT_PROP_Z_OFFSET, &d->value2) ? 1 : 0;
    }
    const DataShape& s = kDataShapes[type];
    // The slots are packed by shape: type 5 has its single tag in dimensions[0], though its
    // identifier is -128.
    for (int i = 0; i < s.count; ++i) d->dimensions[i] = SFSEC_locate_dimension(section, s.ids[i]);
    return 0;
}


}  // namespace

KXAPI int KX_SF_ask_section_data(tag section, tag geometry, tag recipe, KX_SF_section_data** data) {
    // With no pointer there is nothing to hand out, so the error is reported through a plain run.
    if (!data) return kx::sf::run(kx::sf::full, [] { return kx::param(4); });
    return kx::sf::handing_out({reinterpret_cast<void**>(data)}, nullptr, [&]() -> int {
        *data = nullptr;
        return data_one(section, geometry, recipe, data);
    });
}

KXAPI int KX_SF_ask_mesh_sections(tag mesh_or_recipe, int* count, KX_SF_section_data*** sections) {
    if (sections) *sections = nullptr;
    // count is judged first, so when both are null parameter 2 is reported.
    if (!count || !sections) return kx::sf::run(kx::sf::full, [&] { return kx::param(count ? 3 : 2); });
    return kx::sf::handing_out({reinterpret_cast<void**>(sections)}, count, [&]() -> int {
        *count = 0;
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(mesh_or_recipe, &type, &subtype);
        const tag recipe = type == HOST_TYPE_MESH ? SFOM_locate_mesh_recipe(mesh_or_recipe, 4) : mesh_or_recipe;
        int n = 0;
        unsigned int *list = nullptr, *geometries = nullptr;
        SFOM_locate_sections(mesh_or_recipe, &n, &list, &geometries);
        // At least one entry is allocated, so a mesh with no sections gets a count of 0 and an
        // array that still has to be freed.
        auto** array = static_cast<KX_SF_section_data**>(SM_alloc(sizeof(KX_SF_section_data*) * (n > 0 ? n : 1)));
        // Every entry is null before the array is handed over, so after an early stop the entries
        // not reached can be told from real records.
        for (int i = 0; i < n; ++i) array[i] = nullptr;
        *sections = array;
        *count = n;
        double own1 = 0, own2 = 0;
        // The recipe's offsets are the same for all sections, so they are read once before the
        // loop.
        const bool has1 = data_property(recipe, SF_SECT_PROP_Y_OFFSET, &own1);
        const bool has2 = data_property(recipe, SF_SECT_PROP_Z_OFFSET, &own2);
        int st = 0;
        for (int i = 0; i < n && st == 0; ++i) {
            st = data_one(list[i], geometries[i], recipe, &array[i]);
            if (st != 0) break;
            // The recipe's offset is used only where the geometry has none, and the flag stays 0.
            // With 2.5 on the recipe and nothing on the geometry, value1 is 2.5 and has_value1 is
            // 0. A geometry offset that holds the undefined value counts as present and stays 0.
            if (!array[i]->has_value1 && has1) array[i]->value1 = own1;
            if (!array[i]->has_value2 && has2) array[i]->value2 = own2;
        }
        // Reached after a failed section too, as the loop only breaks, so the host's two lists are
        // released either way.
        SM_free(list);
        SM_free(geometries);
        return st;
    });
}

KXAPI int KX_SF_free_section_data(int count, KX_SF_section_data** sections) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!sections) return 0;
        // The records go before the array that names them. count must be the one handed out with
        // the array, since a smaller one leaves records behind and a larger one reads past the
        // end.
        for (int i = 0; i < count; ++i) SM_free(sections[i]);
        SM_free(sections);
        return 0;
    });
}
