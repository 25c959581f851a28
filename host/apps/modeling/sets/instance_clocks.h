/* The instances of circular and linear instance sets and their clocks.
 *
 * Instances: a set has one instance per place of its pattern: a circular
 * set of Number n the places (row 0, column k), k = 0 .. n-1, column k
 * turned by k times the angle; a linear set the places (row j, column i),
 * i < Number X, j < Number Y, moved by i * Spacing X along the part's X
 * axis and j * Spacing Y along its Y axis. They come in that order, row by
 * row: the set's own place (0, 0) first, where its initial master (the
 * first feature it copies) stands. An instance is a feature of kind
 * "INSTANCE" made from the initial master at its place (positioning.h:
 * ISET_ask_instance_position, ISET_ask_initial_master_of_ins,
 * instance_sets.h: ui_get_iset_feature, ISET_ask_composite_motion). It is
 * the set's own record: it builds on the set (its parent), is not in the
 * part's time order (the feature lists, time stamps and display names of
 * the part do not count it) and goes when the set goes. The set makes its
 * instances when it is made and keeps them in step with its numbers at
 * every update: a place that is no longer in the pattern loses its
 * instance (and its clock), a new place gets a new one; the instances of
 * places still there keep their tags and clocks.
 *
 * Clocks: an instance other than the one at the set's own place may be
 * clocked by two values, which move its copies of the set's tools away
 * from their place in the pattern:
 *   circular set  value 1: an angle in degrees added to the instance's
 *                 turn about the set's axis (the sense in which the set's
 *                 angle turns); value 2: a distance by which the instance
 *                 then moves away from the axis (towards it when
 *                 negative), along the line square to the axis from the
 *                 axis through the initial master's location, turned with
 *                 the instance. A hole at radius 30 in a set of 6 at 60
 *                 degrees, its instance at 60 degrees clocked by (10, 4.5),
 *                 stands at radius 34.5 and 70 degrees.
 *   linear set    value 1: a distance added along the set's first
 *                 direction (the part's X axis, that of Spacing X); value
 *                 2: along its second (Y, that of Spacing Y). The instance
 *                 at (row j, column i) stands at i * Spacing X + value 1,
 *                 j * Spacing Y + value 2 from the master.
 * A clock is model state: it is saved with the part (section "ICLK") and
 * undone with the model. Clocking or unclocking logs the set for the next
 * update, which makes the set's copies again at the clocked places; until
 * then the copies (and ISET_ask_composite_motion) stay where they were
 * made.
 *
 * ISET_is_instance_clockable  1 for an instance of a live circular or
 *                        linear set, not at the set's own place; else 0
 * ISET_is_instance_clocked    1 for an instance that holds a clock, else 0
 * ISET_is_iset_clocked   1 for a set one of whose instances holds a
 *                        clock, else 0 (0 for a feature that is no set)
 * clock_instance         gives the clockable instance the clock (values
 *                        as above; they replace a clock it held)
 * unclock_instance       takes the clocked instance's clock away
 * unclock_iset           takes the clocks of all the set's instances away
 * ISET_ask_instances_of_iset  the set's instances in place order
 *                        (SM_alloc, null for none)
 * ISET_ask_instance_clock  1 and the clock's values for a clocked
 *                        instance; 0 (values 0) for another feature
 * The queries raise HOST_ERR_DEAD_TAG for a dead tag; the actions raise
 * FEAT_ERR_BAD_PARAMETERS for an instance that is not clockable (clock),
 * not clocked (unclock), a set without clocks or a feature that is no set
 * (unclock_iset), and for a value that is not finite; nothing changes
 * then. A circular set whose initial master stands on the axis cannot
 * move an instance radially: the update that makes its copies fails.
 */
#ifndef HOST_APPS_MODELING_SETS_INSTANCE_CLOCKS_H
#define HOST_APPS_MODELING_SETS_INSTANCE_CLOCKS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int ISET_is_instance_clockable(unsigned int instance);
int ISET_is_instance_clocked(unsigned int instance);
int ISET_is_iset_clocked(unsigned int set);
void clock_instance(unsigned int instance, double value1, double value2);
void unclock_instance(unsigned int instance);
void unclock_iset(unsigned int set);
void ISET_ask_instances_of_iset(unsigned int set, int* count, unsigned int** instances);
int ISET_ask_instance_clock(unsigned int instance, double values[2]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
