// The tetrahedral mesher (fem_mesh.h): the body's faces meshed as
// triangles by the shell mesher, and the closed surface they make filled
// with tetrahedra by Netgen's mesher library. The library (and the many it
// pulls in) is loaded on the first mesh asked for, so that a process that
// never meshes a solid never pays for it; this is the one source that
// includes its header. The library is looked for where the build found it;
// the environment's KX_NGLIB_PATH names another.
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse the call even in a branch
// that is not taken.
#define KX_FEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_FEM_ASAN 1
#endif
#endif
#if defined(KX_FEM_ASAN)
#include <sanitizer/lsan_interface.h>
// Every pause needs its resume on the same thread, or later leaks of that thread go unreported.
#define KX_FEM_LSAN_PAUSE() __lsan_disable()
#define KX_FEM_LSAN_RESUME() __lsan_enable()
#else
#define KX_FEM_LSAN_PAUSE() ((void)0)
#define KX_FEM_LSAN_RESUME() ((void)0)
#endif

#include <cstddef>
namespace nglib {
#include <nglib.h>
}

#include "host/kernel/engine/brep.h"
#include "host/kernel/mesh/fem_mesh.h"
#include "host/kernel/mesh/fem_mesh_detail.h"

#ifndef KX_NGLIB_PATH
// Used when the build names no path. A bare file name leaves the search to the loader's usual
// places.
#define KX_NGLIB_PATH "libnglib.so"
#endif

namespace hd = host::kernel::detail;

namespace host::kernel::fem {

namespace {

// The library's entries, found by their (C++) symbol names.
struct NetgenApi {
    // dlsym carries no types, so each signature here has to match the library's own. The mangled
    // names looked up below vouch for the parameters but not for the return types.
    void (*init)() = nullptr;
    nglib::Ng_Mesh* (*new_mesh)() = nullptr;
    void (*delete_mesh)(nglib::Ng_Mesh*) = nullptr;
    void (*add_point)(nglib::Ng_Mesh*, double*) = nullptr;
    void (*add_surface_element)(nglib::Ng_Mesh*, nglib::Ng_Surface_Element_Type, int*) = nullptr;
    nglib::Ng_Result (*generate_volume)(nglib::Ng_Mesh*, nglib::Ng_Meshing_Parameters*) = nullptr;
    int (*count_points)(nglib::Ng_Mesh*) = nullptr;
    int (*count_elements)(nglib::Ng_Mesh*) = nullptr;
    void (*get_point)(nglib::Ng_Mesh*, int, double*) = nullptr;
    nglib::Ng_Volume_Element_Type (*get_element)(nglib::Ng_Mesh*, int, int*) = nullptr;
    void (*construct_parameters)(nglib::Ng_Meshing_Parameters*) = nullptr;
    std::string error;  // why the library could not be loaded ("" when loaded)
};

// Only the first missing entry is kept in error, and f is left null for every one not found. The
// caller must see an empty error before it calls through any of the pointers.
template <class F>
void netgen_symbol(void* lib, const char* name, F& f, std::string& error) {
    void* p = dlsym(lib, name);
    if (!p && error.empty()) error = std::string("no entry ") + name;
    f = reinterpret_cast<F>(p);
}

// Loaded once a process; the library's one-time tables are not ours to
// free (leak tracking paused while it starts).
const NetgenApi& netgen() {
    // The initialiser of a local static runs once even when several threads arrive together. A
    // failed load is kept as well: later calls get the same error and do not try again, so
    // changing KX_NGLIB_PATH afterwards has no effect.
    static const NetgenApi api = [] {
        NetgenApi a;
        const char* path = std::getenv("KX_NGLIB_PATH");
        KX_FEM_LSAN_PAUSE();
        // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in the
        // middle of a mesh. RTLD_LOCAL keeps the library's symbols from resolving those of
        // libraries loaded later. The handle is never closed, since the pointers must stay valid
        // as long as the process.
        void* lib = dlopen(path && *path ? path : KX_NGLIB_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            a.error = e ? e : "the mesher library could not be loaded";
            KX_FEM_LSAN_RESUME();
            return a;
        }
        // The names follow the Itanium C++ ABI: this one is nglib::Ng_Init(). A mesh pointer shows
        // up as "PPv" because Ng_Mesh is itself a void pointer. A library built to another naming
        // scheme ends in a.error.
        netgen_symbol(lib, "_ZN5nglib7Ng_InitEv", a.init, a.error);
        netgen_symbol(lib, "_ZN5nglib10Ng_NewMeshEv", a.new_mesh, a.error);
        netgen_symbol(lib, "_ZN5nglib13Ng_DeleteMeshEPPv", a.delete_mesh, a.error);
        netgen_symbol(lib, "_ZN5nglib11Ng_AddPointEPPvPd", a.add_point, a.error);
        netgen_symbol(lib, "_ZN5nglib20Ng_AddSurfaceElementEPPvNS_23Ng_Surface_Element_TypeEPi", a.add_surface_element,
                      a.error);
        netgen_symbol(lib, "_ZN5nglib21Ng_GenerateVolumeMeshEPPvPNS_21Ng_Meshing_ParametersE", a.generate_volume,
                      a.error);
        netgen_symbol(lib, "_ZN5nglib8Ng_GetNPEPPv", a.count_points, a.error);
        netgen_symbol(lib, "_ZN5nglib8Ng_GetNEEPPv", a.count_elements, a.error);
        netgen_symbol(lib, "_ZN5nglib11Ng_GetPointEPPviPd", a.get_point, a.error);
        netgen_symbol(lib, "_ZN5nglib19Ng_GetVolumeElementEPPviPi", a.get_element, a.error);
        netgen_symbol(lib, "_ZN5nglib21Ng_Meshing_ParametersC1Ev", a.construct_parameters, a.error);
        // With an entry missing, init itself may be null, so nothing of the library runs unless
        // all were found.
        if (a.error.empty()) {
            a.init();
            // The library reports its progress on the console: silenced.
            static std::ostream quiet(nullptr);
            // mycout is a pointer variable, and dlsym gives its address, hence the double pointer.
            // The stream has no buffer and drops what is written; it is static because the library
            // keeps pointing at it. These variables are optional: one that is not found is skipped
            // without an error.
            if (auto* out = static_cast<std::ostream**>(dlsym(lib, "_ZN6netgen6mycoutE"))) *out = &quiet;
            if (auto* err = static_cast<std::ostream**>(dlsym(lib, "_ZN6netgen5myerrE"))) *err = &quiet;
            if (auto* level = static_cast<int*>(dlsym(lib, "_ZN6netgen23printmessage_importanceE"))) *level = -1;
            if (auto* warn = static_cast<int*>(dlsym(lib, "_ZN6netgen13printwarningsE"))) *warn = 0;
            if (auto* errs = static_cast<int*>(dlsym(lib, "_ZN6netgen11printerrorsE"))) *errs = 0;
        }
        KX_FEM_LSAN_RESUME();
        return a;
    }();
    return api;
}

// The library keeps global state: one mesh at a time.
std::mutex& netgen_lock() {
    static std::mutex m;
    return m;
}

using P3 = std::array<double, 3>;

// Signed volume, (b-a) · ((c-a) × (d-a)) / 6. With a at the origin and b, c, d one unit along x,
// y, z it is +1/6; swapping two corners turns the sign.
double tet_volume(const P3& a, const P3& b, const P3& c, const P3& d) {
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
    return (ux * (vy * wz - vz * wy) - uy * (vx * wz - vz * wx) + uz * (vx * wy - vy * wx)) / 6;
}

// Owns a mesh of the library's for the length of one run.
class NetgenMesh {
public:
    // The mesh may come back null, so get() is to be checked before use. The api is held by
    // reference and has to outlive this object, as the static one from netgen() does.
    explicit NetgenMesh(const NetgenApi& api) : api_(api), mesh_(api.new_mesh()) {}
    ~NetgenMesh() {
        if (mesh_) api_.delete_mesh(mesh_);
    }
    NetgenMesh(const NetgenMesh&) = delete;
    NetgenMesh& operator=(const NetgenMesh&) = delete;
    nglib::Ng_Mesh* get() const { return mesh_; }

private:
    const NetgenApi& api_;
    nglib::Ng_Mesh* mesh_;
};

// Works in stages: check the size, mesh the faces, prove the triangles closed, let the library
// fill them, then turn its tetrahedra into elements. Boundary nodes keep their indices throughout,
// which is what lets the shell mesher's midsides be found again at the end.
Mesh fill_body(const Call& call, const TetSpec& spec) {
    // Written as a negation so that NaN is refused too; isfinite then refuses infinity.
    if (!(spec.size > 0) || !std::isfinite(spec.size))
        call.fail(KERNEL_ERR_DEGENERATE, "the element size %g is not above 0", spec.size);
    const hd::Body body = hd::require_body(call, spec.body);
    if (hd::body_type(body->shape) != ZQ_BODY_SOLID) call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no solid", spec.body);

    {
        // Tetrahedra of the size fill the body's box about six to a cube of
        // the size: too many of them could not be held.
        Bnd_Box box;
        BRepBndLib::Add(body->shape, box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        // A box of 10 by 10 by 10 at size 0.1 gives 1e6 cells, about 6e6 tetrahedra, and passes;
        // at size 0.04 it gives about 9.4e7 and is refused. Computed in doubles, so a tiny size
        // cannot overflow an integer, and the negated test refuses NaN.
        const double cells = (x1 - x0) / spec.size * ((y1 - y0) / spec.size) * ((z1 - z0) / spec.size);
        if (!(cells * 6 < 5e7))
            call.fail(KERNEL_ERR_DEGENERATE, "the element size %g is too small for body %d", spec.size, spec.body);
    }
    ShellSpec shells;
    for (const hd::Sub& f : body->named().faces) shells.faces.push_back(f.tag);
    shells.size = spec.size;
    shells.edges = spec.edges;
    detail::ShellResult surface = detail::mesh_shell_faces(call, shells, spec.quadratic);
    Mesh& mesh = surface.mesh;
    // Nodes below this index lie on the surface; the ones added later start here.
    const int boundary = static_cast<int>(mesh.nodes.size());

    // The triangles must close up: every side met once each way.
    {
        std::unordered_map<std::uint64_t, int> sides;
        for (const Element& e : mesh.elements)
            for (int k = 0; k < 3; ++k) {
                const int a = e.nodes[k], b = e.nodes[(k + 1) % 3];
                if (a == b) call.fail(KERNEL_ERR_NOT_DONE, "a triangle of body %d has a side of no length", spec.body);
                // Low to high counts 1, high to low 1000, so a side met once each way sums to
                // 1001. An open side leaves 1 or 1000, and two triangles turned the same way leave
                // 2 or 2000. This relies on neighbouring faces sharing node indices along their
                // common edge.
                sides[detail::segment_key(a, b)] += a < b ? 1 : 1000;
            }
        for (const auto& [key, count] : sides)
            if (count != 1001)
                call.fail(KERNEL_ERR_NOT_DONE, "the triangles of the faces of body %d do not close up (%d-%d: %d)",
                          spec.body, static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), count);
    }
    // First use of the library, after the checks that need only the surface.
    const NetgenApi& api = netgen();
    if (!api.error.empty()) call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher is not available: %s", api.error.c_str());
    std::vector<std::array<int, 4>> tets;
    {
        // Declared before the mesh, so that the mesh is deleted while the lock is still held.
        const std::lock_guard<std::mutex> hold(netgen_lock());
        const NetgenMesh ng(api);
        if (!ng.get()) call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher could not start a mesh");
        // Added in node order, so node i becomes the library's point i + 1: it counts from 1.
        for (Node& n : mesh.nodes) api.add_point(ng.get(), n.point.data());
        // The library takes the boundary's triangles turned outwards.
        for (const Element& e : mesh.elements) {
            int t[3] = {e.nodes[0] + 1, e.nodes[1] + 1, e.nodes[2] + 1};
            api.add_surface_element(ng.get(), nglib::NG_TRIG, t);
        }
        // The constructor is reached through its looked-up symbol, on raw aligned storage, because
        // declaring an ordinary object would need the library at link time.
        alignas(nglib::Ng_Meshing_Parameters) unsigned char room[sizeof(nglib::Ng_Meshing_Parameters)];
        auto* mp = reinterpret_cast<nglib::Ng_Meshing_Parameters*>(room);
        api.construct_parameters(mp);
        mp->maxh = spec.size;
        mp->minh = 0;
        mp->fineness = 0.5;
        mp->grading = 0.3;
        // Only corner nodes are asked for; midside nodes are made below, where the geometry's own
        // midpoints are at hand.
        mp->second_order = 0;
        mp->optsteps_3d = 3;
        nglib::Ng_Result r = nglib::NG_ERROR;
        // An exception out of the library is turned into the same failure as an error result.
        try {
            r = api.generate_volume(ng.get(), mp);
        } catch (...) {
            r = nglib::NG_ERROR;
        }
        const int np = api.count_points(ng.get()), ne = api.count_elements(ng.get());
        if (r != nglib::NG_OK || ne <= 0 || np < boundary)
            call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher could not fill body %d (%d)", spec.body, static_cast<int>(r));
        // The boundary's points keep their places and numbers; the ones
        // the library adds come after them.
        for (int i = 0; i < np; ++i) {
            P3 p{};
            api.get_point(ng.get(), i + 1, p.data());
            if (i < boundary) {
                const P3& q = mesh.nodes[i].point;
                // The bound grows with the size: 3e-9 in summed coordinate differences for size 2.
                // A moved or renumbered point would break the match with the shell mesher's
                // midsides, which are keyed by node index.
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 1e-9 * (1 + spec.size))
                    call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher moved the boundary of body %d", spec.body);
                continue;
            }
            mesh.nodes.push_back({p, On::body, spec.body});
        }
        tets.reserve(static_cast<std::size_t>(ne));
        for (int i = 0; i < ne; ++i) {
            // Room for a ten-node element, though only the four-cornered kind is accepted.
            int v[10] = {};
            if (api.get_element(ng.get(), i + 1, v) != nglib::NG_TET)
                call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher gave no tetrahedron");
            tets.push_back({v[0] - 1, v[1] - 1, v[2] - 1, v[3] - 1});
        }
    }

    // The boundary's triangles give way to the tetrahedra.
    mesh.elements.clear();
    std::unordered_map<std::uint64_t, int> midside_nodes;
    // Gives the node in the middle of a side, made on first request and shared by all tetrahedra
    // around that side. A side of the shell mesh takes its midpoint on the geometry; any other
    // takes the straight middle. The new node is built before push_back can move the storage that
    // p and q refer to.
    auto midside = [&](int a, int b) {
        const std::uint64_t key = detail::segment_key(a, b);
        const auto it = midside_nodes.find(key);
        if (it != midside_nodes.end()) return it->second;
        const auto on = surface.midsides.find(key);
        if (on != surface.midsides.end()) {
            mesh.nodes.push_back(on->second);
        } else {
            const P3 &p = mesh.nodes[a].point, &q = mesh.nodes[b].point;
            mesh.nodes.push_back({{(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}, On::body, spec.body});
        }
        const int n = static_cast<int>(mesh.nodes.size()) - 1;
        midside_nodes.emplace(key, n);
        return n;
    };
    mesh.elements.reserve(tets.size());
    for (std::array<int, 4> t : tets) {
        for (int k : t)
            if (k < 0 || k >= static_cast<int>(mesh.nodes.size()))
                call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher gave a tetrahedron of no points");
        const double v = tet_volume(mesh.nodes[t[0]].point, mesh.nodes[t[1]].point, mesh.nodes[t[2]].point,
                                    mesh.nodes[t[3]].point);
        if (v == 0) call.fail(KERNEL_ERR_NOT_DONE, "the volume mesher gave a flat tetrahedron in body %d", spec.body);
        // Swapping two corners makes the volume positive. It has to come before the midsides,
        // whose order follows the corners.
        if (v < 0) std::swap(t[1], t[2]);
        Element e;
        e.entity = spec.body;
        e.nodes.assign(t.begin(), t.end());
        if (spec.quadratic) {
            const auto [a, b, c, d] = t;
            // Nodes 4 to 9 sit on the sides 0-1, 1-2, 2-0, 0-3, 1-3 and 2-3, in that order.
            for (const auto& [p, q] : {std::pair{a, b}, {b, c}, {c, a}, {a, d}, {b, d}, {c, d}})
                e.nodes.push_back(midside(p, q));
        }
        mesh.elements.push_back(std::move(e));
    }
    // mesh is a reference into surface, so without the move the whole mesh would be copied.
    return std::move(mesh);
}

}  // namespace

Mesh mesh_tetrahedra(const TetSpec& spec) {
    const Call call("FEM_mesh_tetrahedra", nullptr);
    hd::ensure_started();
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { return fill_body(call, spec); });
}

}  // namespace host::kernel::fem
