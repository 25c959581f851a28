// The texts of the finite-element library's codes.
#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_gpe.h"
#include "host/apps/analysis/sf_idealize.h"
#include "host/apps/analysis/sf_midsrf_offset.h"
#include "host/apps/analysis/sf_check.h"
#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_export.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh1d.h"
#include "host/apps/analysis/sf_plugin.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/apps/analysis/sf_post.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/base/services/host_messages.h"

// Expands HOST_CODE_TEXTS once for each code list of the analysis headers named here, so that the
// lists themselves stay in the headers beside the functions that answer with those codes.
HOST_CODE_TEXTS(HOST_SF_CODES);
HOST_CODE_TEXTS(HOST_SF_TESS_CODES);
HOST_CODE_TEXTS(HOST_PHYS_MAT_CODES);
HOST_CODE_TEXTS(HOST_SF_LANG_CODES);
HOST_CODE_TEXTS(HOST_SF_ANSYS_CODES);
HOST_CODE_TEXTS(HOST_SF_MESH_CODES);
HOST_CODE_TEXTS(HOST_SF_MESH1D_CODES);
// The rows of this list are X(name, number, text) in sf_check.h, where HOST_CODE_CONSTANTS takes
// the same list. A code's number and text are therefore edited together in one row, and a new row
// needs no change here.
HOST_CODE_TEXTS(HOST_SFMC_CODES);
HOST_CODE_TEXTS(HOST_SF_GPE_CODES);
HOST_CODE_TEXTS(HOST_SF_LBC_CODES);
HOST_CODE_TEXTS(HOST_SF_LOAD_CODES);
HOST_CODE_TEXTS(HOST_SF_RESOLVE_CODES);
HOST_CODE_TEXTS(HOST_SF_DECK_CODES);
HOST_CODE_TEXTS(HOST_SF_SOLVE_CODES);
HOST_CODE_TEXTS(HOST_SF_EXPORT_CODES);
HOST_CODE_TEXTS(HOST_IDEALIZE_CODES);
HOST_CODE_TEXTS(HOST_SFMIDSRF_CODES);
HOST_CODE_TEXTS(HOST_SF_ORIENT_CODES);
HOST_CODE_TEXTS(HOST_SF_SECTION_CODES);
HOST_CODE_TEXTS(HOST_SF_PLUGIN_CODES);
HOST_CODE_TEXTS(HOST_SF_COMPOSITE_CODES);
