// The texts of the tolerance-feature service's codes.
#include "host/apps/tolerancing/tolerancing_codes.h"

#include "host/base/services/host_messages.h"

HOST_CODE_TEXTS(HOST_TOLERANCING_CODES);
