/* The host's finite-element library: load cases and combined load cases.
 *
 * A load case (class SFEM_lbc_case_c beneath SFEM_entity_c, entity type
 * SF_TYPE_LBC_CASE) is an object of an analysis part with a name (1 to
 * 132 characters, unique in the part) and its members: loads and boundary
 * conditions (sf_load.h) in the order they joined, each at most once. An
 * object may be a member of several cases; its case (SFOM_lbc_ask_lbc_case)
 * is the first made of those.
 *
 * A combined load case (class SFEM_comb_load_case_c, entity type
 * SF_TYPE_COMB_LOAD_CASE) belongs to the part's analysis master: a name
 * and an ordered list of members {load case, scale}, numbered from 1.
 *
 * A member that dies (a load deleted) leaves every case; a load case that
 * dies leaves every combined case. Everything here is model state (undo
 * marks take it back), saved with the part in section "SFLC".
 *
 * Lists handed out come from SM_alloc (null when empty). */
#ifndef HOST_APPS_ANALYSIS_SF_LBC_H
#define HOST_APPS_ANALYSIS_SF_LBC_H

#include "host/base/services/codes.h"

#define HOST_SF_LBC_CODES(X)                                                                       \
    X(SF_LBC_ERR_NOT_CASE, 1760080, "The object is no load case")                                  \
    X(SF_LBC_ERR_NOT_MEMBER_KIND, 1760081, "The object is no load or boundary condition")          \
    X(SF_LBC_ERR_BAD_NAME, 1760082, "The load case name is empty, too long or taken")              \
    X(SF_LBC_ERR_NOT_COMBINED, 1760083, "The object is no combined load case")                     \
    X(SF_LBC_ERR_BAD_SCALE, 1760084, "The scale of a combined load case member is not finite")
HOST_CODE_CONSTANTS(HOST_SF_LBC_CODES);

#define SF_TYPE_LBC_CASE       236
#define SF_TYPE_COMB_LOAD_CASE 239

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Load cases ---- */
/* The part's (0: the work part's) cases in creation order. */
void SFOM_locate_lbc_cases(unsigned int part, int* count, unsigned int** cases);
/* A new case of the work part (SF_LBC_ERR_BAD_NAME); *lbc_case the case. */
void SFOM_create_lbc_case(const char* name, unsigned int* lbc_case);
/* The work part's case of the name, 0 when none. */
void SFOM_locate_named_lbc_case(const char* name, unsigned int* lbc_case);
/* The case's name into a buffer of 133 bytes. */
void SFOM_ask_lbc_name(unsigned int lbc_case, char name[133]);
/* Adds the objects to the case (members already in it stay once). */
void SFOM_cp_lbc_to_case(unsigned int lbc_case, int count, const unsigned int* objects);
void SFOM_add_to_lbc_case(unsigned int object, unsigned int lbc_case);
void SFOM_remove_from_lbc_case(unsigned int object, unsigned int lbc_case);
void SFOM_lbc_locate_members(unsigned int lbc_case, int* count, unsigned int** members);
/* 1 and the first made case the object is a member of; 0 (and 0) when
 * none. */
int SFOM_lbc_ask_lbc_case(unsigned int object, unsigned int* lbc_case);

/* ---- The master and combined load cases ---- */
/* The part's (0: the work part's) analysis master; SF_ERR_NO_MASTER when
 * it holds none. */
unsigned int SFOM_locate_master(unsigned int part);
/* Operations of the master object. */
void SFEM_main_ask_comb_load_cases(unsigned int master, int* count, unsigned int** cases);
unsigned int SFEM_main_create_comb_load_case(unsigned int master, const char* name);
void SFEM_main_delete_comb_load_case(unsigned int master, unsigned int clc);
/* Operations of the combined case: its name (a copy from SM_alloc), its
 * member count, member i (1 and up), and adding a member at the end. */
char* SFEM_CLC_ask_name(unsigned int clc);
int SFEM_CLC_ask_num_members(unsigned int clc);
void SFEM_CLC_ask_member(unsigned int clc, int index, unsigned int* lbc_case, double* scale);
void SFEM_CLC_add_member(unsigned int clc, unsigned int lbc_case, double scale);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::analysis {
using tag_t = unsigned int;
// The members of a case in order (empty for no case), without a host call.
const std::vector<tag_t>& lbc_members(tag_t lbc_case);
// The cases of the part in creation order.
std::vector<tag_t> lbc_cases(tag_t part);
}  // namespace host::analysis
#endif

#endif
