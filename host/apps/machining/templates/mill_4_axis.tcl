# The sample 4-axis milling post's event procedures (mill_4_axis.def). The
# rotary table turns the part about X: a motion's A word is the angle, in
# degrees, that brings its tool axis (i, j, k) into the YZ plane's Z
# direction, atan2(j, k) (0 along Z).

array set mom_source {
    G_mode    mom_mode_code
    G_plane   mom_plane_code
    G_motion  mom_motion_code
    X         mom_pos(0)
    Y         mom_pos(1)
    Z         mom_pos(2)
    A         mom_word_a
    F         mom_word_f
    S         mom_spindle_speed
    T         mom_tool_number
    M_spindle mom_spindle_code
    M_coolant mom_coolant_code
    M         mom_m_code
}

proc mill4_rotary {} {
    global mom_tool_axis mom_word_a
    set mom_word_a [expr {atan2($mom_tool_axis(1), $mom_tool_axis(2)) * 180.0 / acos(-1.0)}]
}

proc MOM_start_of_program {} {
    global mom_mode_code mom_plane_code
    set mom_mode_code 90
    set mom_plane_code 17
    MOM_output_literal "%"
    MOM_do_template start_of_program
}

proc MOM_end_of_program {} {
    global mom_m_code
    set mom_m_code 30
    MOM_do_template end_of_program
    MOM_output_literal "%"
}

proc MOM_rapid_move {} {
    global mom_motion_code
    set mom_motion_code 0
    mill4_rotary
    MOM_do_template rapid_move
}

proc MOM_linear_move {} {
    global mom_motion_code mom_word_f mom_feed_rate
    set mom_motion_code 1
    set mom_word_f $mom_feed_rate
    mill4_rotary
    MOM_do_template linear_move
}

proc MOM_tool_change {} {
    global mom_m_code
    set mom_m_code 6
    MOM_do_template tool_change
    MOM_force_modal
}

proc MOM_spindle_rpm {} {
    global mom_spindle_code mom_spindle_direction
    if {$mom_spindle_direction eq "CCLW"} {set mom_spindle_code 4} else {set mom_spindle_code 3}
    MOM_do_template spindle_on
}

proc MOM_spindle_off {} {
    global mom_spindle_code
    set mom_spindle_code 5
    MOM_do_template spindle_off
}

proc MOM_coolant_on {} {
    global mom_coolant_code
    set mom_coolant_code 8
    MOM_do_template coolant
}

proc MOM_coolant_off {} {
    global mom_coolant_code
    set mom_coolant_code 9
    MOM_do_template coolant
}
