/* The host's planar mesh structure (GPE) of a facetted sheet: the nodes of
 * the facets laid out in the sheet's plane, as the plane meshers take
 * them.
 *
 * A GPE is a small id (never 0) into a table of the service, made by
 * GPE_create from a facetted model of a sheet body (host/kernel/mesh/facet.h:
 * FACET_facet_body) and filled by GPE_build; it lives until GPE_delete.
 * GPEs are no part of the model: undo leaves them, a reset of the host
 * drops them all.
 *
 * Nodes. GPE_build makes one node per vertex that a facet of the model
 * uses; its number is the vertex's index in the model's pool of vertices
 * (FACET_ask_vertex_indices_of_fct answers the same numbers), so a facet's
 * vertices are node numbers. The nodes come in two runs: run 0 the
 * boundary nodes (the ends of facet edges that have no adjacent facet),
 * run 1 the interior ones, each run in ascending number. A node's position
 * counts through run 0 and then run 1 (0 is the first boundary node).
 *
 * Points. The first two coordinates of a node's point lie in the sheet's
 * plane, laid out so that facets that run counter-clockwise seen from the
 * outside of their face (the side its normal points to) run
 * counter-clockwise in the plane too:
 *   - the sheet's first face (the face of its first facet) is planar (both
 *     principal radii 0 at its middle): every node takes the face's own
 *     frame at the middle of its parameters, origin the face's point
 *     there, x the direction of dS/du, y = n x x with n the face's outward
 *     unit normal; the third coordinate is the height along n (0 on the
 *     face);
 *   - it is curved: a node takes the surface parameters (u, v) of the
 *     first facet that uses it, scaled to lengths by the lengths of dS/du
 *     and dS/dv at the middle of that facet's face's parameters:
 *     (u |dS/du|, v |dS/dv|), with v negated when the face is reversed
 *     against its surface (its normal against dS/du x dS/dv); the third
 *     coordinate is 0.
 * The middle of a face's parameters is the middle of the box of the
 * parameters its facets' vertices have. The layout is meant for sheets of
 * one face or of coplanar planar faces: a sheet whose faces are bent
 * against each other gets its nodes laid out face by face, without regard
 * to the seams.
 *
 * GPE_create(model, faceted_body, 0, 0, 0): the model and the faceted body
 * are the facetted model twice (a faceted body is its own model in this
 * host, FACET_ask_model_of_topol); the last three options are variants the
 * host does not have and must be 0.
 *
 * Checks: an id of no GPE raises GPE_ERR_NO_GPE; an option that is not 0
 * GPE_ERR_BAD_OPTION; a model that is no live facetted model, or a faceted
 * body whose model is not the model given, GPE_ERR_NOT_FACETED_BODY (also
 * when GPE_build finds the model deleted meanwhile); a facet of no face of
 * a body (a model built facet by facet) GPE_ERR_NO_FACE; a face whose
 * geometry cannot be asked GPE_ERR_FACE_GEOMETRY; a null pointer
 * HOST_ERR_NULL_ARGUMENT; a run other than 0 and 1 HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ANALYSIS_SF_GPE_H
#define HOST_APPS_ANALYSIS_SF_GPE_H

#include "host/base/services/codes.h"

#define HOST_SF_GPE_CODES(X)                                                                              \
    X(GPE_ERR_NO_GPE, 1760130, "The id names no live GPE")                                                \
    X(GPE_ERR_BAD_OPTION, 1760131, "A GPE option the host does not have is not 0")                        \
    X(GPE_ERR_NOT_FACETED_BODY, 1760132, "The faceted body is no live facetted model of the model given") \
    X(GPE_ERR_NO_FACE, 1760133, "A facet of the faceted body lies on no face of a body")                  \
    X(GPE_ERR_FACE_GEOMETRY, 1760134, "The geometry of a face of the faceted body cannot be asked")
HOST_CODE_CONSTANTS(HOST_SF_GPE_CODES);

#define GPE_BOUNDARY_RUN 0
#define GPE_INTERIOR_RUN 1

typedef struct GPE_node_s {
    int number;      /* the vertex index in the facetted model */
    double point[3]; /* x, y in the sheet's plane; height or 0 */
} GPE_node_t;

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A new GPE of the facetted model, without nodes until built; its id. */
int GPE_create(unsigned int model, unsigned int faceted_body, int option_1, int option_2, int option_3);
/* Makes the nodes from the model as it is now (again when built before). */
void GPE_build(int gpe);
/* The nodes of a run: answers their count, *nodes the first (null for an
 * empty run); valid until the GPE is built again or deleted. A test's
 * scripted status shortens the run to that many. */
int GPE_ask_node_run(int gpe, int run, const GPE_node_t** nodes);
/* The point of the node at the position, null when no node is there. */
const double* GPE_ask_node_point(int gpe, int position);
void GPE_delete(int gpe);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <map>

namespace host::analysis {
int live_gpes();  // GPEs not deleted yet
// Tests: the next GPE_build turns its model's first facet clockwise in the
// plane (its third node mirrored across the line through the other two).
void reverse_first_triangle_of_next_gpe();
// Tests: the next GPE_build puts the nodes of these numbers (its model's
// vertex numbers; others ignored) at these points in the plane.
void place_nodes_of_next_gpe(const std::map<int, std::array<double, 2>>& points);
}  // namespace host::analysis
#endif

#endif
