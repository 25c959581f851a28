// The sheet-metal design module's flag: off at load, and read without any
// host call (the no-host-call line of tests/support/faultsim_unwalked.txt
// rests on this).
#include <gtest/gtest.h>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

TEST(SmdModuleFlag, OffAtLoadAndReadWithoutTheHost) {
    kx_reset_session_for_tests();
    host::control::reset();
    ASSERT_EQ(KX_initialize(), 0);
    host::control::clear_journal();
    EXPECT_EQ(KX_SMD_is_initialized(), 0);
    EXPECT_EQ(host::control::journal_size(), 0u);
    kx_reset_session_for_tests();
    host::control::reset();
}

}  // namespace
