// Inside the manufacturing library's geometry (the C routines are in
// cam_geometry.h): the records of boundaries and geometry items, kept by
// the owning object's tag and undone with the model, and the index of
// their handles. cam_boundary.cpp keeps them; cam_geometry_section.cpp
// saves and reads them.
#ifndef HOST_APPS_MACHINING_CAM_GEOMETRY_STORE_H
#define HOST_APPS_MACHINING_CAM_GEOMETRY_STORE_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/apps/machining/cam_geometry.h"
#include "host/base/model.h"

namespace host::cam::geometry {

using tag_t = unsigned int;

// One item of a boundary: its edge or curve by tag, its loop (0 the
// boundary's chain, 1.. its islands) and its own application data.
struct BoundaryItem {
    std::uint32_t handle = 0;
    tag_t entity = 0;
    int island = 0;
    bool has_app = false;
    BND_app_data_t app{};
};

// A boundary as it was appended: the data it was made with (the
// application data apart; on its own plane, origin and normal are that
// plane's then: the face's outward normal, the curves' plane normal, which
// orients the plane it has when it is resolved) and the face it came from
// (0 for curves).
struct Boundary {
    std::uint32_t handle = 0;
    int kind = 0;
    int material_side = BND_MATERIAL_INSIDE;
    int plane_type = BND_PLANE_OWN;
    double origin[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
    int tool_position = BND_TOOL_TANGENT;
    double stock = 0;
    bool ignore_islands = false;
    bool has_app = false;
    BND_app_data_t app{};
    tag_t face = 0;
    std::vector<BoundaryItem> items;
};

// One item of a geometry list.
struct GeomItem {
    std::uint32_t handle = 0;
    int kind = 0;
    tag_t entity = 0;
    bool has_app = false;
    CAMGEOM_app_data_t app{};
};

// The geometry of one object, each list in the order appended.
struct Geometry {
    std::vector<Boundary> boundaries;
    std::vector<GeomItem> items;
    bool empty() const { return boundaries.empty() && items.empty(); }
};

// The geometry of objects by tag (undone with the model; the row of an
// object that dies goes with it).
TagTable<Geometry>& store();

// The owner of every handle handed out, and the last handle. A handle
// whose owner is gone (or no longer holds it) is of nothing: lookups check
// the owner's row.
struct HandleIndex {
    std::uint32_t last = 0;
    std::unordered_map<std::uint32_t, tag_t> owner;
};
const HandleIndex& handles();
// A new handle of the owner (never 0; raises HOST_ERR_INTERNAL when the
// handles ran out).
std::uint32_t new_handle(const Call& call, tag_t owner);
// Notes a handle read from a part file under its owner: answers it when no
// live boundary or item holds it, else a new one.
std::uint32_t take_handle(std::uint32_t handle, tag_t owner);
// True when the handle is held by a live boundary or item.
bool handle_in_use(std::uint32_t handle);

// Whether an object of the class carries boundaries / geometry lists of
// the kind.
bool boundary_kind_of_class(OM_class_t cls, int kind);
bool list_kind_of_class(OM_class_t cls, int kind);

// Application data in range (see cam_geometry.h).
bool app_data_ok(const BND_app_data_t& data);
bool geom_app_data_ok(const CAMGEOM_app_data_t& data, int kind);

// Copies the geometry of one object to another (a duplicated operation),
// each boundary and item under a new handle.
void copy_geometry(const Call& call, tag_t from, tag_t to);

}  // namespace host::cam::geometry

#endif
