/* Loading user libraries, and the file-name service that resolves their
 * names.
 *
 * fm1821_ takes a counted name (length, characters) and a mode (0: a file
 * to load) and gives the resolved name as a counted text of at most
 * FM_NAME_MAX characters: a name with a directory part becomes absolute
 * (against the current directory), a bare name stays as it is (the loader
 * searches its own path). The status is 0, or negative: -4 for a length
 * outside 1 to FM_NAME_MAX or another mode.
 *
 * ldr_load opens the library (once per resolved name; each load counts)
 * and answers the symbol's address, with the status: 0 found, 1 the library
 * cannot be opened, 2 it does not export the symbol, 3 out of memory while
 * loading. ldr_unload drops one load of the library and closes it with the
 * last; it answers 0, or 1 when the library is not loaded.
 *
 * LDR_load_image loads a plug-in library of the host by its bare name
 * (mode 0, the only mode): the file lib<name>.so of the first plug-in
 * directory that holds one, through ldr_load (so each load counts, under
 * the file's full name). The plug-in directories are those of the
 * environment variable KX_PLUGIN_PATH (colon-separated; empty entries are
 * passed over) when it is set, else the one beside the host's library,
 * <directory of the host library>/../lib/kx/plugins. Once loaded, the
 * library's entry routine LDR_PLUGIN_ENTRY (int (void), C linkage) is
 * called, on every load: that is where a plug-in registers what it brings
 * with the host (a plug-in mesher registers its mesher, see
 * host/apps/analysis/sf_plugin.h). The answer is the library's handle, the
 * address of its entry routine; null when the name is null, empty, longer
 * than LDR_IMAGE_NAME_MAX or holds a '/', the mode is not 0, no directory
 * holds the file, it cannot be opened, it has no entry routine, or the
 * entry answers non-zero (the load is then dropped again: an entry that
 * fails must register nothing). A library stays loaded for the process. */
#ifndef HOST_SYSTEM_LOADER_H
#define HOST_SYSTEM_LOADER_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define FM_NAME_MAX 260
void fm1821_(const int* length, const char* name, const int* mode, int* out_length, char* out_name, int* status);

#define LDR_BAD_LIBRARY 1
#define LDR_NO_SYMBOL   2
#define LDR_NO_MEMORY   3
void* ldr_load(const char* library, const char* symbol, int* status);
int ldr_unload(const char* library);

#define LDR_IMAGE_NAME_MAX  64
#define LDR_PLUGIN_ENTRY    "kx_plugin_register"
#define LDR_PLUGIN_PATH_ENV "KX_PLUGIN_PATH"
void* LDR_load_image(const char* name, int mode);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::loader {
int loads(const char* resolved_name);  // loads counted for the library, 0 when not loaded
// The plug-in directories LDR_load_image searches, in order (see above).
std::vector<std::string> plugin_directories();
}  // namespace host::loader
#endif

#endif
