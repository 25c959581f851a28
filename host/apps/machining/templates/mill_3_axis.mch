# The sample 3-axis milling machine: one turret, a tool changer of twelve
# pockets with a generic taper holder, a specific holder for the probe.
HOLDING 1 GENERIC
HOLDING 2 SPECIFIC

TURRET 1 HOLDING 1
POCKET 1 1 PRELOAD "END_MILL_D12"
POCKET 1 2
POCKET 1 3
POCKET 1 4
POCKET 1 5
POCKET 1 6
POCKET 1 7
POCKET 1 8
POCKET 1 9
POCKET 1 10
POCKET 1 11
POCKET 1 12 HOLDING 2 PRELOAD "PROBE_6"
