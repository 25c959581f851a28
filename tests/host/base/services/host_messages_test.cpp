// The host's own texts: every code the host raises or answers decodes to a
// text, also with no decoder registered, and a registered band keeps its
// own texts.
#include <cstring>
#include <set>
#include <string>

#include "host/kernel/curves/curve_queries.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "host/apps/assembly/assembly.h"
#include "host/apps/clearance/clearance.h"
#include "host/apps/assembly/load_options.h"
#include "host/apps/assembly/mating.h"
#include "host/apps/assembly/refsets.h"
#include "host/apps/assembly/load_as.h"
#include "host/apps/assembly/explosion.h"
#include "host/apps/assembly/sequence.h"
#include "host/apps/families/family_service.h"
#include "host/apps/clone/clone.h"
#include "host/apps/modeling/datum/datum_features.h"
#include "host/apps/modeling/dfo/dfo.h"
#include "host/apps/welding/weld.h"
#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/genflg/genflg.h"
#include "host/apps/modeling/quilt/quilt.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/apps/modeling/smfeat/smhole.h"
#include "host/apps/smd/smdflat.h"
#include "host/model/expr/display.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/kernel/engine/codes.h"
#include "host/store/attributes/attributes.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/apps/assembly/arrays.h"
#include "host/apps/zones/filters.h"
#include "host/apps/zones/zones.h"
#include "host/apps/weight/weight.h"
#include "host/apps/motion/kinematics.h"
#include "host/apps/motion/mech.h"
#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/annotation/retained.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_check.h"
#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_export.h"
#include "host/apps/analysis/sf_gpe.h"
#include "host/apps/analysis/sf_idealize.h"
#include "host/apps/analysis/sf_midsrf_offset.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_post.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh1d.h"
#include "host/apps/analysis/sf_plugin.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_mould.h"
#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_clsf.h"
#include "host/apps/exchange/stl_write.h"
#include "host/apps/exchange/mesh_import.h"
#include "host/apps/machining/cam_library.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_setup.h"
#include "host/apps/machining/cam_shopdoc.h"
#include "host/apps/machining/cam_ude_defs.h"
#include "host/apps/machining/mom_post_def.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/platform/support/listing.h"
#include "host/apps/diedesign/bndwrp.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/tcl/tcl.h"
#include "tests/host/host_test.h"
#include "host/apps/partlib/partlib.h"
#include "host/apps/smd/die_achk.h"
#include "host/base/services/rt_hash.h"

namespace hc = host::control;

namespace {

// Every code that the host defines, by its name.
const int kHostCodes[] = {HOST_ERR_INTERNAL,
                          HOST_ERR_NULL_ARGUMENT,
                          HOST_ERR_DEAD_TAG,
                          HOST_ERR_BAD_ARGUMENT,
                          HOST_ERR_NO_MEMORY,
                          HOST_ERR_WRONG_CLASS,
                          HOST_ERR_BAD_BLOCK,
                          HOST_ERR_BAD_HANDLE,
                          HOST_ERR_OUT_OF_SCOPE,
                          HOST_ERR_BAD_MARK,
                          RT_HASH_ERR_BAD_KIND,
                          RT_HASH_ERR_BAD_ARGUMENT,
                          RT_HASH_ERR_NO_TABLE,
                          NLM_ERR_OPEN,
                          NLM_ERR_FORMAT,
                          LISTUI_ERR_SAVE,
                          LISTUI_ERR_LINE,
                          PART_ERR_FILE_NOT_FOUND,
                          PART_ERR_NOT_PART_FILE,
                          PART_ERR_BAD_VERSION,
                          PART_ERR_CORRUPT,
                          PART_ERR_READ,
                          PART_ERR_WRITE,
                          PART_ERR_NAME_TOO_LONG,
                          PART_ERR_ALREADY_LOADED,
                          PART_ERR_NO_WORK_PART,
                          PART_ERR_MODIFIED,
                          PART_ERR_BAD_NAME,
                          PART_ERR_NOT_LOADED,
                          PART_ERR_BAD_UNITS,
                          PART_ERR_PDM_NOT_ACTIVE,
                          PART_ERR_UNKEPT_OBJECT,
                          PART_ERR_PDM_BAD_NAME,
                          PART_ERR_MISSING_COMPONENT,
                          PART_ERR_BAD_COMPONENT,
                          PART_ERR_EXPORT,
                          EVC_ERR_NOT_A_CURVE,
                          FEAT_ERR_NOT_A_FEATURE,
                          FEAT_ERR_UNDELETABLE,
                          EXP_DISP_ERR_NO_EXPRESSION,
                          EXP_DISP_ERR_NOT_DISPLAYED,
                          UNDO_ERR_BUSY,
                          UNDO_ERR_BAD_VISIBILITY,
                          UNDO_ERR_BAD_KIND,
                          UNDO_ERR_NO_MARK,
                          UNDO_ERR_NO_CALLBACK,
                          ATTR_ERR_BAD_OBJECT,
                          ATTR_ERR_NOT_FOUND,
                          ATTR_ERR_BAD_TYPE,
                          ATTR_ERR_EMPTY_TITLE,
                          ATTR_ERR_BAD_INDEX,
                          ATTR_ERR_NO_PART,
                          ATTR_ERR_WRONG_TYPE,
                          ATTR_ERR_TITLE_TOO_LONG,
                          ATTR_ERR_VALUE_TOO_LONG,
                          ATTR_ERR_BAD_TITLE,
                          ATTR_ERR_BAD_VALUE,
#define HOST_KERNEL_NAME(name, code, text) name,
                          HOST_KERNEL_CODES(HOST_KERNEL_NAME)
#undef HOST_KERNEL_NAME
#define HOST_EXPR_NAME(name, code, text) name,
                              HOST_EXPR_CODES(HOST_EXPR_NAME)
#undef HOST_EXPR_NAME
#define HOST_FEATURE_NAME(name, code, text) name,
                              HOST_FEATURE_CODES(HOST_FEATURE_NAME)
#undef HOST_FEATURE_NAME
#define HOST_DFO_NAME(name, code, text) name,
                                  HOST_DFO_CODES(HOST_DFO_NAME)
#undef HOST_DFO_NAME
#define HOST_WELD_NAME(name, code, text) name,
                                  HOST_WELD_CODES(HOST_WELD_NAME)
#undef HOST_WELD_NAME
#define HOST_FLANGE_NAME(name, code, text) name,
                                  HOST_FLANGE_CODES(HOST_FLANGE_NAME)
#undef HOST_FLANGE_NAME
#define HOST_GENFLG_NAME(name, code, text) name,
                                  HOST_GENFLG_CODES(HOST_GENFLG_NAME)
#undef HOST_GENFLG_NAME
#define HOST_SMFEAT_NAME(name, code, text) name,
                                  HOST_SMFEAT_CODES(HOST_SMFEAT_NAME)
#undef HOST_SMFEAT_NAME
#define HOST_SMDF_NAME(name, code, text) name,
                                  HOST_SMDF_CODES(HOST_SMDF_NAME)
#undef HOST_SMDF_NAME
#define HOST_SMDFLAT_NAME(name, code, text) name,
                                  HOST_SMDFLAT_CODES(HOST_SMDFLAT_NAME)
#undef HOST_SMDFLAT_NAME
#define HOST_DATUM_NAME(name, code, text) name,
                                  HOST_DATUM_CODES(HOST_DATUM_NAME)
#undef HOST_DATUM_NAME
#define HOST_ASSY_NAME(name, code, text) name,
                                  HOST_ASSY_CODES(HOST_ASSY_NAME)
                                  HOST_LOADOPT_CODES(HOST_ASSY_NAME)
#undef HOST_ASSY_NAME
#define HOST_CLEAR_NAME(name, code, text) name,
                                  HOST_CLEAR_CODES(HOST_CLEAR_NAME)
#undef HOST_CLEAR_NAME
#define HOST_QUILT_NAME(name, code, text) name,
                                  HOST_QUILT_CODES(HOST_QUILT_NAME)
#undef HOST_QUILT_NAME
#define HOST_EXPLODE_NAME(name, code, text) name,
                                  HOST_EXPLOSION_CODES(HOST_EXPLODE_NAME)
                                  HOST_SEQ_CODES(HOST_EXPLODE_NAME)
#undef HOST_EXPLODE_NAME
#define HOST_MC_NAME(name, code, text) name,
                                  HOST_MC_CODES(HOST_MC_NAME)
                                  HOST_REFSET_CODES(HOST_MC_NAME)
                                  HOST_LOADAS_CODES(HOST_MC_NAME)
#undef HOST_MC_NAME
#define HOST_EPLIB_NAME(name, code, text) name,
                                  HOST_EPLIB_CODES(HOST_EPLIB_NAME)
#undef HOST_EPLIB_NAME
#define HOST_BNDWRP_NAME(name, code, text) name,
                                  HOST_BNDWRP_CODES(HOST_BNDWRP_NAME)
#undef HOST_BNDWRP_NAME
#define HOST_FAMILY_NAME(name, code, text) name,
                                  HOST_FAMILY_SERVICE_CODES(HOST_FAMILY_NAME)
#undef HOST_FAMILY_NAME
#define HOST_JQMGR_NAME(name, code, text) name,
                                      HOST_JQMGR_CODES(HOST_JQMGR_NAME)
#undef HOST_JQMGR_NAME
#define HOST_TCL_NAME(name, code, text) name,
                                      HOST_TCL_CODES(HOST_TCL_NAME)
#undef HOST_TCL_NAME
#define HOST_CLONE_NAME(name, code, text) name,
                                  HOST_CLONE_CODES(HOST_CLONE_NAME)
#undef HOST_CLONE_NAME
#define HOST_MASSPR_NAME(name, code, text) name,
                                  HOST_MASSPR_CODES(HOST_MASSPR_NAME)
#undef HOST_MASSPR_NAME
#define HOST_MECH_NAME(name, code, text) name,
                                  HOST_MECH_CODES(HOST_MECH_NAME)
                                  HOST_KMC_CODES(HOST_MECH_NAME)
#undef HOST_MECH_NAME
#define HOST_ZONE_NAME(name, code, text) name,
                                  HOST_ARRAY_CODES(HOST_ZONE_NAME)
                                  HOST_ZONE_CODES(HOST_ZONE_NAME)
                                  HOST_FILTER_CODES(HOST_ZONE_NAME)
#undef HOST_ZONE_NAME
#define HOST_DIE_ACHK_NAME(name, code, text) name,
                                  HOST_DIE_ACHK_CODES(HOST_DIE_ACHK_NAME)
#undef HOST_DIE_ACHK_NAME
#define HOST_TEXT_LAYOUT_NAME(name, code, text) name,
                                  HOST_TEXT_LAYOUT_CODES(HOST_TEXT_LAYOUT_NAME)
#undef HOST_TEXT_LAYOUT_NAME
#define HOST_DRAFTING_PREFERENCE_NAME(name, code, text) name,
                                  HOST_DRAFTING_PREFERENCE_CODES(HOST_DRAFTING_PREFERENCE_NAME)
#undef HOST_DRAFTING_PREFERENCE_NAME
#define HOST_ASSORT_NAME(name, code, text) name,
                                  HOST_ASSORT_CODES(HOST_ASSORT_NAME)
#undef HOST_ASSORT_NAME
#define HOST_FILL_NAME(name, code, text) name,
                                  HOST_FILL_CODES(HOST_FILL_NAME)
#undef HOST_FILL_NAME
#define HOST_VIEW_UPDATE_NAME(name, code, text) name,
                                  HOST_VIEW_UPDATE_CODES(HOST_VIEW_UPDATE_NAME)
#undef HOST_VIEW_UPDATE_NAME
#define HOST_TOLERANCING_NAME(name, code, text) name,
                                  HOST_TOLERANCING_CODES(HOST_TOLERANCING_NAME)
#undef HOST_TOLERANCING_NAME
#define HOST_TOL_KEYWORD_NAME(name, code, text) name,
                                  HOST_TOL_KEYWORD_CODES(HOST_TOL_KEYWORD_NAME)
#undef HOST_TOL_KEYWORD_NAME
#define HOST_MACHINING_NAME(name, code, text) name,
                                  HOST_MACHINING_CODES(HOST_MACHINING_NAME)
#undef HOST_MACHINING_NAME
#define HOST_MACHINING_PATH_NAME(name, code, text) name,
                                  HOST_MACHINING_PATH_CODES(HOST_MACHINING_PATH_NAME)
#undef HOST_MACHINING_PATH_NAME
#define HOST_MACHINING_UDE_NAME(name, code, text) name,
                                  HOST_MACHINING_UDE_CODES(HOST_MACHINING_UDE_NAME)
#undef HOST_MACHINING_UDE_NAME
#define HOST_MACHINING_PARAM_NAME(name, code, text) name,
                                  HOST_MACHINING_PARAM_CODES(HOST_MACHINING_PARAM_NAME)
#undef HOST_MACHINING_PARAM_NAME
#define HOST_MACHINING_GEOMETRY_NAME(name, code, text) name,
                                  HOST_MACHINING_GEOMETRY_CODES(HOST_MACHINING_GEOMETRY_NAME)
#undef HOST_MACHINING_GEOMETRY_NAME
#define HOST_MACHINING_MOULD_NAME(name, code, text) name,
                                  HOST_MACHINING_MOULD_CODES(HOST_MACHINING_MOULD_NAME)
#undef HOST_MACHINING_MOULD_NAME
#define HOST_MACHINING_CLSF_NAME(name, code, text) name,
                                  HOST_MACHINING_CLSF_CODES(HOST_MACHINING_CLSF_NAME)
#undef HOST_MACHINING_CLSF_NAME
#define HOST_MACHINING_LIBRARY_NAME(name, code, text) name,
                                  HOST_MACHINING_LIBRARY_CODES(HOST_MACHINING_LIBRARY_NAME)
#undef HOST_MACHINING_LIBRARY_NAME
#define HOST_MACHINING_POST_NAME(name, code, text) name,
                                  HOST_MACHINING_POST_CODES(HOST_MACHINING_POST_NAME)
#undef HOST_MACHINING_POST_NAME
#define HOST_MACHINING_POST_RUN_NAME(name, code, text) name,
                                  HOST_MACHINING_POST_RUN_CODES(HOST_MACHINING_POST_RUN_NAME)
#undef HOST_MACHINING_POST_RUN_NAME
#define HOST_EXCHANGE_STL_WRITE_NAME(name, code, text) name,
                                  HOST_EXCHANGE_STL_WRITE_CODES(HOST_EXCHANGE_STL_WRITE_NAME)
#undef HOST_EXCHANGE_STL_WRITE_NAME
#define HOST_MESH_IMPORT_NAME(name, code, text) name,
                                  HOST_MESH_IMPORT_CODES(HOST_MESH_IMPORT_NAME)
#undef HOST_MESH_IMPORT_NAME
#define HOST_MACHINING_SHOPDOC_NAME(name, code, text) name,
                                  HOST_MACHINING_SHOPDOC_CODES(HOST_MACHINING_SHOPDOC_NAME)
#undef HOST_MACHINING_SHOPDOC_NAME
#define HOST_MACHINING_SETUP_NAME(name, code, text) name,
                                  HOST_MACHINING_SETUP_CODES(HOST_MACHINING_SETUP_NAME)
#undef HOST_MACHINING_SETUP_NAME
#define HOST_MACHINING_OUTPUT_NAME(name, code, text) name,
                                  HOST_MACHINING_OUTPUT_CODES(HOST_MACHINING_OUTPUT_NAME)
#undef HOST_MACHINING_OUTPUT_NAME
#define HOST_SF_NAME(name, code, text) name,
                                  HOST_SF_CODES(HOST_SF_NAME)
                                  HOST_SF_TESS_CODES(HOST_SF_NAME)
                                  HOST_PHYS_MAT_CODES(HOST_SF_NAME)
                                  HOST_SF_LANG_CODES(HOST_SF_NAME)
                                  HOST_SF_ANSYS_CODES(HOST_SF_NAME)
                                  HOST_SF_MESH_CODES(HOST_SF_NAME)
                                  HOST_SF_MESH1D_CODES(HOST_SF_NAME)
                                  HOST_SFMC_CODES(HOST_SF_NAME)
                                  HOST_SF_GPE_CODES(HOST_SF_NAME)
                                  HOST_SF_LBC_CODES(HOST_SF_NAME)
                                  HOST_SF_ORIENT_CODES(HOST_SF_NAME)
                                  HOST_SF_SECTION_CODES(HOST_SF_NAME)
                                  HOST_SF_LOAD_CODES(HOST_SF_NAME)
                                  HOST_SF_RESOLVE_CODES(HOST_SF_NAME)
                                  HOST_SF_SOLVE_CODES(HOST_SF_NAME)
                                  HOST_SF_DECK_CODES(HOST_SF_NAME)
                                  HOST_SF_EXPORT_CODES(HOST_SF_NAME)
                                  HOST_SF_PLUGIN_CODES(HOST_SF_NAME)
                                  HOST_IDEALIZE_CODES(HOST_SF_NAME)
                                  HOST_SFMIDSRF_CODES(HOST_SF_NAME)
                                  HOST_SF_COMPOSITE_CODES(HOST_SF_NAME)
#undef HOST_SF_NAME
};

// Decoder registrations belong to the whole process and outlive hc::reset(), so the ordinary
// per-test reset is not enough here. The fixture drops them on both sides of each test: before, so
// that a band left by another suite can't answer in place of the host's table, and after, so that
// the band one test registers doesn't reach later suites in the same run. A new test in this file
// can count on starting with no band registered.
class HostMessages : public HostTest {
protected:
    // GoogleTest calls this before each test body on a fresh fixture object, so what a body finds
    // doesn't depend on which tests ran earlier or in what order.
    void SetUp() override {
        // The base step goes first, which leaves the clearing below as the last thing done before
        // the body. Whatever the base step leaves registered is gone by then.
        HostTest::SetUp();
        hc::clear_decoders();  // a fresh process: nothing registered
    }
    // This also runs when an ASSERT has ended the body early, so the clean-up doesn't depend on
    // how far the test got. It takes away every registration, not just this file's own, so a later
    // suite that needs a band must register it itself.
    void TearDown() override {
        // Mirrors SetUp: the derived part is undone first, while the base fixture is still set up,
        // and the base closes last.
        hc::clear_decoders();
        HostTest::TearDown();
    }
};

// Works in two passes. The loop decodes every listed code, checks its text and collects the texts;
// the checks after it compare the list with the host's table and count the distinct texts. A row
// added to one of the HOST_..._CODES lists expanded above enters kHostCodes by itself, while a
// code from the plain names at the top, or a whole new list, has to be added there by hand.
TEST_F(HostMessages, EveryHostCodeHasItsOwnText) {
    // Holds strings rather than pointers, so two codes count as sharing a text when the words are
    // equal, even if the words are stored at two addresses.
    std::set<std::string> texts;
    for (int code : kHostCodes) {
        // Adds the number to every failure reported in this round of the loop. Without it a failed
        // check would show the text or its length but not whose it was.
        SCOPED_TRACE(code);
        const char* text = ERROR_decode(code);
        // Has to be an ASSERT: strlen and the string built from text below need a real pointer.
        // The price is that the first code without a text ends the whole test, so codes after it,
        // and the checks of the table, go unreported until it is mended.
        ASSERT_NE(text, nullptr);
        // A row with an empty text would pass the null check above, yet tell the user nothing.
        // strlen leaves out the terminator, so for the upper bound below a text of 132 characters
        // passes and one of 133 fails.
        EXPECT_GT(std::strlen(text), 0u);
        // KX_get_fail_message hands out at most 132 characters.
        EXPECT_LE(std::strlen(text), 132u);
        // With no decoder registered, the public call can only have got its answer from the host's
        // table. Asking the table directly must therefore agree with it.
        EXPECT_EQ(text, host::messages::text(code));
        // A text already in the set adds nothing, so the set ends up smaller than the list by one
        // for each repeat. The count near the end of the test rests on this.
        texts.insert(text);
    }
    // The list above and the table agree row for row, so a code added to
    // the table without a name, or a name without a row, shows here.
    EXPECT_EQ(host::messages::table().size(), std::size(kHostCodes));
    // A set drops repeated numbers, so this may be smaller than the array; the size check above
    // uses the array itself. Equal sizes alone prove little. With names {1, 2, 2} and rows {1, 2,
    // 3} both counts are 3, but row 3 isn't among the names and fails below.
    std::set<int> listed(std::begin(kHostCodes), std::end(kHostCodes));
    // Goes from the table to the names, the direction the first loop doesn't cover: that loop
    // shows each name has a text, this one that each row has a name. It is an EXPECT with the code
    // appended, so one run lists all unnamed rows.
    for (const auto& row : host::messages::table()) EXPECT_EQ(listed.count(row.code), 1u) << row.code;
    // Only the two "no work part" codes (part service, attribute service)
    // share a text.
    EXPECT_EQ(texts.size(), std::size(kHostCodes) - 1);
    // The count above allows one repeated text but not which one. This line pins the pair: if
    // these two texts came to differ while two other codes shared one, the count would still be
    // right and only this check would fail. A new code whose text repeats an existing one breaks
    // the count, so it needs wording of its own.
    EXPECT_STREQ(ERROR_decode(PART_ERR_NO_WORK_PART), ERROR_decode(ATTR_ERR_NO_PART));
}

// The counterpart of the test above: a number outside the table must give a null pointer, not an
// empty string or a general phrase, so that callers can tell an unknown code from a known one. A
// number in this list that is later given to a real code has to be taken out here.
TEST_F(HostMessages, CodesNoOneDefinesHaveNoText) {
    // The smallest int is written as a subtraction because 2147483648 doesn't fit a 32-bit int.
    // Its negation would have a wider type, and the braced list, whose elements must all have one
    // type, would not compile. 0 is tried because the text tables use it as their end row, which
    // must not count as a code. 641000 is the first number of the band that the next test
    // registers.
    for (int code : {0, -5, 42, 670000, 670011, 641000, 641014, 875001, 875009, 1055000, 1510000, 1510005, 1105004,
                     2147483647, -2147483647 - 1})
        EXPECT_EQ(ERROR_decode(code), nullptr) << code;
}

// The registration passes no row count, so the row with code 0 is what marks the end and must stay
// last. The table has one real row on purpose: the other codes of the band are then covered but
// have no text of their own. At namespace scope it outlives any registration that points to it.
const error_text_entry kLibraryPartBand[] = {{PART_ERR_FILE_NOT_FOUND, "library text"}, {0, nullptr}};

// Follows the order of the lookup: a registered band's text first, then the host's own table, then
// null. Each of the three outcomes gets a code while the band is registered, and then the band is
// removed to show that the host's texts were only hidden.
TEST_F(HostMessages, ARegisteredTextWinsAndTheHostAnswersTheRest) {
    // The band starts at 641000 and takes in 1000 codes, so 641999, tried below, is its last one.
    // SetUp has cleared all registrations, so this is the only band that can answer.
    ERROR_register_decoder_fn(641000, 1000, ERROR_decode_in_table, kLibraryPartBand);
    // This code has a text in both places, as the check after the clearing shows, so it is the one
    // that proves which side wins.
    EXPECT_STREQ(ERROR_decode(PART_ERR_FILE_NOT_FOUND), "library text");
    // The band covers 641002 without a row: the host's text answers.
    EXPECT_STREQ(ERROR_decode(PART_ERR_NOT_PART_FILE), "The file is not a part file");
    // Neither has a text.
    EXPECT_EQ(ERROR_decode(641999), nullptr);
    // Dropping the registrations leaves the host's own texts.
    hc::clear_decoders();
    // The same code as in the first check of this test now gives other words. The registration had
    // been laid over the host's table and had not changed it.
    EXPECT_STREQ(ERROR_decode(PART_ERR_FILE_NOT_FOUND), "The part file was not found");
    // A reset of the host keeps them too.
    hc::reset();
    // The registrations are already gone here, and a reset would not have removed them, so the
    // answer can come from the host's table alone. A code of another service is used, which shows
    // that the effect isn't limited to part codes.
    EXPECT_STREQ(ERROR_decode(UNDO_ERR_NO_MARK), "The mark does not exist");
}

// The other tests feed ERROR_decode with named constants. This one takes codes from calls that
// really fail, by both routes a caller meets: a code returned by the function, and a code raised
// as an error.
TEST_F(HostMessages, CodesOfRealFailuresDecode) {
    // A missing part file: the open's code.
    PART_load_status_t status{};
    unsigned int part = 0;
    // The directory itself is missing and the path is absolute, so the open fails whatever the
    // working directory is. The code is kept in a local because the status lists are freed before
    // it is checked.
    const int open_code = BASE_open_part("/nonexistent-dir/missing.prt", &part, &status);
    // The lists filled in by the open are the caller's to free, also after a failure. Each name is
    // a block of its own, freed before the array that holds its pointer. The status began zeroed,
    // so if the open reports no part, n_parts is 0 and the loop doesn't run.
    for (int i = 0; i < status.n_parts; ++i) SM_free(status.file_names[i]);
    // Only after the loop, which still reads the name pointers out of this array.
    SM_free(status.file_names);
    SM_free(status.statuses);
    // The code is checked before its text, so a failure shows whether the open answered with the
    // wrong code or the right code decoded to the wrong words.
    EXPECT_EQ(open_code, PART_ERR_FILE_NOT_FOUND);
    EXPECT_STREQ(ERROR_decode(open_code), "The part file was not found");

    // A raise for a tag of no object.
    const auto raised = hc::raised_code([] { RM_ask_entity_type(0); });
    // An empty result means that the call raised nothing. Reading the value of an empty optional
    // is undefined, so the test has to stop here instead of going on to the line below.
    ASSERT_TRUE(raised.has_value());
    // Only the text is compared, not a named code. That is enough to identify the code, since the
    // first test makes sure that no two host codes share a text apart from the two for a missing
    // work part. Rewording this text in the table means changing it here as well.
    EXPECT_STREQ(ERROR_decode(*raised), "The tag does not identify an existing object");
}

}  // namespace
