# The sample 3-axis milling post's event procedures, written against its
# definition file (mill_3_axis.def). The run sets the mom_ variables of an
# event and calls the procedure MOM_<event>; each procedure sets the codes
# of its words and writes its blocks with MOM_do_template.
#
# mom_source(<address>) names the variable each word of a block reads.

array set mom_source {
    G_mode    mom_mode_code
    G_plane   mom_plane_code
    G_motion  mom_motion_code
    X         mom_pos(0)
    Y         mom_pos(1)
    Z         mom_pos(2)
    I         mom_word_i
    J         mom_word_j
    K         mom_word_k
    F         mom_word_f
    S         mom_spindle_speed
    T         mom_tool_number
    D         mom_word_d
    M_spindle mom_spindle_code
    M_coolant mom_coolant_code
    M         mom_m_code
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
    MOM_do_template rapid_move
}

proc MOM_linear_move {} {
    global mom_motion_code mom_word_f mom_feed_rate
    set mom_motion_code 1
    set mom_word_f $mom_feed_rate
    MOM_do_template linear_move
}

# The centre words I J K are the centre less the start; K only for an arc
# out of the XY plane.
proc MOM_circular_move {} {
    global mom_motion_code mom_arc_direction mom_arc_center_delta
    global mom_word_i mom_word_j mom_word_k mom_word_f mom_feed_rate
    if {$mom_arc_direction eq "CLW"} {set mom_motion_code 2} else {set mom_motion_code 3}
    set mom_word_i $mom_arc_center_delta(0)
    set mom_word_j $mom_arc_center_delta(1)
    if {$mom_arc_center_delta(2) == 0} {set mom_word_k ""} else {set mom_word_k $mom_arc_center_delta(2)}
    set mom_word_f $mom_feed_rate
    MOM_do_template circular_move
}

# A tool change writes its tool number with M06, and the tool's adjust
# register when it has one; the next motion writes all its words.
proc MOM_tool_change {} {
    global mom_m_code mom_word_d mom_tool_adjust_register
    set mom_m_code 6
    if {$mom_tool_adjust_register > 0} {set mom_word_d $mom_tool_adjust_register} else {set mom_word_d ""}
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
    global mom_coolant_code mom_coolant_mode
    if {$mom_coolant_mode eq "MIST"} {set mom_coolant_code 7} else {set mom_coolant_code 8}
    MOM_do_template coolant
}

proc MOM_coolant_off {} {
    global mom_coolant_code
    set mom_coolant_code 9
    MOM_do_template coolant
}

# A user-defined operator message: its text as a comment block of its own.
proc MOM_Operator_Message {} {
    global mom_operator_message
    MOM_output_literal "($mom_operator_message)"
}
