// The texts of the manufacturing service's codes.
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_clsf.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_library.h"
#include "host/apps/machining/cam_mould.h"
#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_setup.h"
#include "host/apps/machining/cam_shopdoc.h"
#include "host/apps/machining/cam_ude_defs.h"
#include "host/apps/machining/mom_post_def.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/base/services/host_messages.h"

// Passes the code lists of the machining headers to HOST_CODE_TEXTS at file scope, one list per
// invocation, so the codes and their wording are kept in the lists and none are spelled out here;
// a further list needs a line of its own, with the header that defines it included above.
HOST_CODE_TEXTS(HOST_MACHINING_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_PATH_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_UDE_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_PARAM_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_GEOMETRY_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_CLSF_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_MOULD_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_LIBRARY_CODES);
// The post codes are split over two separate lists, this one and the run list below, so neither
// line covers the other's codes.
HOST_CODE_TEXTS(HOST_MACHINING_POST_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_POST_RUN_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_SHOPDOC_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_OUTPUT_CODES);
HOST_CODE_TEXTS(HOST_MACHINING_SETUP_CODES);
