# The sample 4-axis wire EDM post's event procedures (wedm_4_axis.def).
# The wire runs along the tool axis; the upper guide stands
# wedm_guide_height above the lower one, so its offset U V is the axis's
# lean over that height.

set wedm_guide_height 40.0

array set mom_source {
    G_mode    mom_mode_code
    G_motion  mom_motion_code
    X         mom_pos(0)
    Y         mom_pos(1)
    U         mom_word_u
    V         mom_word_v
    F         mom_word_f
    M         mom_m_code
}

proc wedm_taper {} {
    global mom_tool_axis mom_word_u mom_word_v wedm_guide_height
    if {$mom_tool_axis(2) == 0} {error "the wire lies flat: no taper"}
    set mom_word_u [expr {$wedm_guide_height * $mom_tool_axis(0) / $mom_tool_axis(2)}]
    set mom_word_v [expr {$wedm_guide_height * $mom_tool_axis(1) / $mom_tool_axis(2)}]
}

proc MOM_start_of_program {} {
    global mom_mode_code
    set mom_mode_code 90
    MOM_output_literal "%"
    MOM_do_template start_of_program
}

proc MOM_end_of_program {} {
    global mom_m_code
    set mom_m_code 2
    MOM_do_template end_of_program
    MOM_output_literal "%"
}

proc MOM_rapid_move {} {
    global mom_motion_code
    set mom_motion_code 0
    wedm_taper
    MOM_do_template rapid_move
}

proc MOM_linear_move {} {
    global mom_motion_code mom_word_f mom_feed_rate
    set mom_motion_code 1
    set mom_word_f $mom_feed_rate
    wedm_taper
    MOM_do_template linear_move
}

proc MOM_thread_wire {} {
    global mom_m_code
    set mom_m_code 60
    MOM_do_template thread_wire
}

proc MOM_cut_wire {} {
    global mom_m_code
    set mom_m_code 50
    MOM_do_template cut_wire
}
