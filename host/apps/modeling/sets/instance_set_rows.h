// The sources of instance sets: which features a set copies, kept in the
// part file, and the steps of the body whose tools the copies repeat.
// Only the sets family (host/apps/modeling/sets/) includes it.
#ifndef HOST_FEATURE_INSTANCE_SET_ROWS_H
#define HOST_FEATURE_INSTANCE_SET_ROWS_H

#include <array>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "host/model/feature/feature.h"

namespace host::feature {

// Whether x lives on the body of r. While the bodies of a part read from a
// file are made again (attach), r has the new body and x, not made again
// yet, the body read from the file.
bool on_same_body(const Record& x, const Record& r);
// A feature that cuts or unites a tool of its own into its body (one read
// from a file has its tool again once its body is made again).
bool cuts_or_unites_a_tool(const Record& r);

// The fixed numbers of an instance set's kind before its sources (0 for a
// kind that is no instance set).
std::size_t instance_set_head(const std::string& kind);
// The features the instance set copies, in the order given.
std::vector<tag_t> instance_set_sources(tag_t set);
// The steps of the body whose tools the instance set r (numbers before
// `head`, its sources after) copies; a set read from a file takes the
// sources saved with it first. Raises FEAT_ERR_BAD_REFERENCE for a source
// that is no tool of the set's body.
std::vector<int> instance_source_steps(const Call& call, Record& r, std::size_t head);
// The clocks of a set's instances by place (row, column); a place without
// a clock is absent (instance_clocks.h says what the two values do).
using PlaceClocks = std::map<std::pair<int, int>, std::array<double, 2>>;
// The moves of the copies of the instance set r (a circular or linear set)
// for its parameter values (its number and angle, or its numbers and
// spacings along X and Y) and the clocks of its places; raises
// FEAT_ERR_BAD_PARAMETERS for a number of copies that is no whole number
// or too small, or a radial clock of a set whose master is on its axis.
std::vector<double> instance_set_moves(const Call& call, const Record& r, const std::vector<double>& values,
                                       const PlaceClocks& clocks);
// The places of the instance set r's pattern for its parameter values:
// rows and columns (a circular set: 1 and its Number).
std::pair<int, int> instance_set_places(const Call& call, const Record& r, const std::vector<double>& values);

// Instances and clocks (instance_clocks.cpp, see instance_clocks.h).
// The set whose record r is (its expressions are its own), 0 for none.
tag_t set_of_record(const Record& r);
// The set that made the instance, 0 for another feature or a dead set.
tag_t set_of_instance(tag_t instance);
// The clocks of the set's instances now, or (applied) those its copies
// were last made with.
PlaceClocks instance_clocks(tag_t set, bool applied);
// The clock that the instance's copies were last made with (0, 0: none).
std::array<double, 2> applied_clock(tag_t instance);
// Gives the set one instance per place of `rows` x `columns`, keeping the
// instances (and clocks) of the places still there.
void keep_instances(tag_t set, int rows, int columns);
// The set's copies were just made with the clocks now.
void clocks_applied(tag_t set);

// Sets follow the tools they copy (instance_set_follow.cpp): after the
// bodies are made again at an update, each active instance set and mirror
// set, in time order, whose copied tools changed since its copies were
// made (a hole's diameter edited), or whose moves did (an instance set's
// own number, spacing or angle edited, a mirror plane on a datum plane that
// moved), gets its copies made again from the tools as
// they are now at its step, and the body is made again with them.
//
// Makes the set's copies again (a new tool for its step) when the tools of
// `steps` changed since they were made or `moves` (empty: those they were
// made with) differ; true when it did (the body then needs making again).
bool renew_copies(const Call& call, tag_t set, const std::vector<int>& steps, const std::vector<double>& moves);
// The steps a mirror set copies now and, for a plane that moved since the
// copies were made, the reflection about it (else empty); a moved plane's
// place goes into the set's numbers (mirror_sets.cpp).
void mirror_set_copies(const Call& call, tag_t set, std::vector<int>* steps, std::vector<double>* moves);
bool is_mirror_set(const Record& r);

}  // namespace host::feature

#endif
