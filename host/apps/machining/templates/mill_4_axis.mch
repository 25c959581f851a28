# The sample 4-axis milling machine: one turret, a changer of eight
# pockets with a generic holder; pocket 8 holds an angle head, turned
# 90 degrees about X, in a specific holder.
HOLDING 1 GENERIC
HOLDING 2 SPECIFIC

TURRET 1 HOLDING 1
POCKET 1 1 PRELOAD "END_MILL_D10"
POCKET 1 2 PRELOAD "BALL_MILL_D6"
POCKET 1 3
POCKET 1 4
POCKET 1 5
POCKET 1 6
POCKET 1 7
POCKET 1 8 HOLDING 2 ANGLES 90 0 0 ROTATABLE
