/* The host's finite-element library: the solver decks of an analysis
 * model, and the built-in solver that runs them.
 *
 * A deck model (DeckModel below) is what one analysis run hands to a
 * solver: nodes, elements with their materials and shell properties, the
 * constraints, nodal forces and temperatures of each load case, and the
 * analysis type. The deck writers (sf_deck.cpp) turn it into the text of
 * an ANSYS command deck or a NASTRAN bulk-data deck in fixed fields; the
 * readers parse that text back into a deck model (the subset of commands
 * and cards the writers use), so that what is solved is what was written.
 *
 * The built-in solver (sf_solve.cpp) solves linear statics and steady
 * heat conduction on 4- and 10-node tetrahedra, one result set per case,
 * and writes the results to a result file of the host's own format, which
 * the post-processing service (SFPPM_, SFPPR_, SFPPG_) opens as a result
 * model. */
#ifndef HOST_APPS_ANALYSIS_SF_DECK_H
#define HOST_APPS_ANALYSIS_SF_DECK_H

#ifdef __cplusplus
#include <array>
#include <string>
#include <vector>

namespace host::analysis {

enum class DeckFormat { ansys, nastran };
// Analysis types of a run (the language's analysis type).
enum class DeckAnalysis { statics, heat, modes, buckling, other };
enum class DeckElementKind { tet4, tet10, tri3, tri6, quad4, quad8 };

struct DeckNode {
    int id = 0;  // 1 and up
    std::array<double, 3> x{};
};
struct DeckElement {
    int id = 0;
    DeckElementKind kind = DeckElementKind::tet4;
    std::vector<int> nodes;  // node ids in the element's order (corners first)
    int material = 0;        // DeckMaterial id
    int property = 0;        // shells: DeckShell id; 0 for solids
};
struct DeckMaterial {
    int id = 0;
    double young = 0, poisson = 0, density = 0;  // MPa, -, t/mm^3
    double conductivity = 0;                     // W/(mm K)
};
struct DeckShell {
    int id = 0;
    int material = 0;
    double thickness = 0;
};
// A node's fixed components in a case: bit i of `fixed` for component i
// (0 UX, 1 UY, 2 UZ, 3 ROTX, 4 ROTY, 5 ROTZ, 6 temperature) with the
// enforced value of each.
struct DeckConstraint {
    int case_id = 0;
    int node = 0;
    unsigned int fixed = 0;
    std::array<double, 7> value{};
};
struct DeckForce {
    int case_id = 0;
    int node = 0;
    std::array<double, 3> force{};  // N, absolute axes
};
// A heat load or a temperature load at a node (heat: W; temperature: the
// value).
struct DeckNodalValue {
    int case_id = 0;
    int node = 0;
    double value = 0;
};
struct DeckCase {
    int id = 0;  // 1 and up, in the run's order
    std::string name;
};
struct DeckModel {
    std::string job;  // the job name (at most 32 characters)
    DeckAnalysis analysis = DeckAnalysis::statics;
    std::string language;  // the language's name, for the log and the header
    std::vector<DeckNode> nodes;
    std::vector<DeckElement> elements;
    std::vector<DeckMaterial> materials;
    std::vector<DeckShell> shells;
    std::vector<DeckCase> cases;
    std::vector<DeckConstraint> constraints;
    std::vector<DeckForce> forces;
    std::vector<DeckNodalValue> heat_loads;
    std::vector<DeckNodalValue> temperatures;
};

// ---- sf_deck.cpp ----
// The deck text of a model; and a deck text read back (raises a code of
// the deck list, naming the line, on text it does not read).
std::string write_deck(const DeckModel& model, DeckFormat format);
DeckModel read_deck(const std::string& text, DeckFormat format);

// ---- sf_solve.cpp ----
struct SolveOutcome {
    bool solved = false;      // false: the analysis type or an element is not one the solver solves
    std::string why;          // the reason when not solved (for the host log)
    std::string result_file;  // the result file written (solved only)
};
// Solves the model and writes its results to `result_file` (the host's own
// format, documented in sf_solve.cpp). Raises on a singular system (a
// model not held against rigid motion) or a write failure.
SolveOutcome solve_deck_model(const DeckModel& model, const std::string& result_file);

// ---- sf_deck.cpp: the deck model of a part ----
// The part's analysis model for the cases given (load-case objects, in the
// run's order): the nodes and elements of every mesh of the part, numbered
// 1.. across the meshes in the part's mesh order then id order; each mesh's
// linked material (a mesh without one raises SF_DECK_ERR_NO_MATERIAL) and,
// for shells, its recipe's thickness; and the
// loads and boundary conditions of each case resolved onto the nodes
// (resolve_load, resolve_bc), the constraints of one node in one case
// merged into one entry.
DeckModel gather_deck_model(unsigned int part, const std::vector<unsigned int>& cases, DeckAnalysis analysis);

}  // namespace host::analysis
#endif

#include "host/base/services/codes.h"
/* The deck codes: a line of a deck the reader does not take (its message
 * names the line), a reference to something the deck does not define, a
 * mesh without material, a deck file that cannot be written, a mesh of
 * point, beam or link elements (the decks hold shells and solids only). */
#define HOST_SF_DECK_CODES(X)                                                                                \
    X(SF_DECK_ERR_BAD_LINE, 1760140, "A line of the solver deck is not understood")                          \
    X(SF_DECK_ERR_BAD_REFERENCE, 1760141, "The solver deck refers to a node, material or property it lacks") \
    X(SF_DECK_ERR_NO_MATERIAL, 1760142, "A mesh of the analysis model has no material")                      \
    X(SF_DECK_ERR_WRITE, 1760143, "The solver deck could not be written")                                    \
    X(SF_DECK_ERR_ELEMENT_KIND, 1760147, "The solver deck holds no point, beam or link elements")
HOST_CODE_CONSTANTS(HOST_SF_DECK_CODES);

#endif
