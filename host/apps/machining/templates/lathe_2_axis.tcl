# The sample 2-axis lathe post's event procedures (lathe_2_axis.def). The
# X word is the diameter: twice the radial position mom_pos(0). A tool
# change writes the station and its offset as one number (T0303).

array set mom_source {
    G_mode    mom_mode_code
    G_feed    mom_feed_code
    G_motion  mom_motion_code
    X         mom_word_x
    Z         mom_pos(2)
    F         mom_word_f
    S         mom_spindle_speed
    T         mom_word_t
    M_spindle mom_spindle_code
    M_coolant mom_coolant_code
    M         mom_m_code
}

proc lathe_diameter {} {
    global mom_pos mom_word_x
    set mom_word_x [expr {2.0 * $mom_pos(0)}]
}

proc MOM_start_of_program {} {
    global mom_mode_code mom_feed_code
    set mom_mode_code 18
    set mom_feed_code 99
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
    lathe_diameter
    MOM_do_template rapid_move
}

proc MOM_linear_move {} {
    global mom_motion_code mom_word_f mom_feed_rate
    set mom_motion_code 1
    set mom_word_f $mom_feed_rate
    lathe_diameter
    MOM_do_template linear_move
}

proc MOM_tool_change {} {
    global mom_word_t mom_tool_number
    set mom_word_t [expr {$mom_tool_number * 100 + $mom_tool_number}]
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
