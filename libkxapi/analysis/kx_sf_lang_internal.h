// The element-definition wrappers of the analysis languages that the
// library does not export: each forwards to the finite-element library's
// routine of the same arguments (host/apps/analysis/sf_lang.h says what
// they mean) under the analysis frame without the initialisation check.
// Internal to the library; nothing inside the system calls them.
#ifndef KX_ANALYSIS_KX_SF_LANG_INTERNAL_H
#define KX_ANALYSIS_KX_SF_LANG_INTERNAL_H

#include "kx_sf.h"

namespace kx::sf {

// Adds an element type to the language; the status is the host's.
int add_elm_type(KX_SF_language_t language, const char* name, const char* description, int dimension, int nodes,
                 const char* base_name, int* element_type);
// The element type of the number: its name, description, dimension, nodes
// and element descriptor; the status is the host's.
int ask_elm_type(KX_SF_language_t language, int element_type, char* name, char* description, int* dimension, int* nodes,
                 unsigned int* descriptor);
// Adds a property to an element type of the language; *property is the
// host's answer, its descriptor.
int add_element_property(KX_SF_language_t language, int element_type, const char* name, int value_type,
                         const char* units, double default_number, const char* default_text, int has_lower,
                         double lower, int has_upper, double upper, int required, const char* label,
                         const char* description, int n_values, unsigned int* property);
// The element definitions of the language of the name that match
// (dimension -1, *element_type 0, nodes 0, base_name null: any): an
// array ending with 0 that the caller frees with KX_free (null when
// none). The sixth argument is not used: the host's count goes to a
// scratch output.
int ask_elm_defns(const char* language_name, int dimension, int* element_type, int nodes, const char* base_name,
                  int* count, unsigned int** definitions);

}  // namespace kx::sf

#endif
