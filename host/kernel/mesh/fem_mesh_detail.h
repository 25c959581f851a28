// Inside of the finite-element meshers (fem_mesh.h): what the shell mesher
// hands the tetrahedral one besides the mesh itself. Only fem_mesh*.cpp
// include it.
#ifndef HOST_KERNEL_FEM_MESH_DETAIL_H
#define HOST_KERNEL_FEM_MESH_DETAIL_H

#include <cstdint>
#include <unordered_map>

#include "host/base/hook.h"
#include "host/kernel/mesh/fem_mesh.h"

namespace host::kernel::fem::detail {

// A key of the segment between two nodes, whichever way round.
inline std::uint64_t segment_key(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

struct ShellResult {
    Mesh mesh;
    // The midpoint on the geometry of every side of the shell elements:
    // on the edge's curve for a side along an edge, else on the face's
    // surface (at the middle of the side's parameters).
    std::unordered_map<std::uint64_t, Node> midsides;
};

// The shell mesher with the midsides of its element sides (want_midsides).
ShellResult mesh_shell_faces(const Call& call, const ShellSpec& spec, bool want_midsides);

}  // namespace host::kernel::fem::detail

#endif
