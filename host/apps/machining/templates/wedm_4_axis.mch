# The sample 4-axis wire EDM machine: one wire feeder (a turret of one
# pocket) threading a 0.25 mm brass wire.
HOLDING 1 GENERIC

TURRET 1 HOLDING 1
POCKET 1 1 PRELOAD "WIRE_BRASS_0_25"
