# A Tk text window for the X11 tests: a program built on Tk (IDLE, git-gui)
# as the application with the keyboard focus. Tk answers no ping and looks a
# key's keysym up as it reads the key from the display. It speaks a part of
# the key witness's language (KeyWitness.cpp), one line each:
#   ready <X window of the frame>   the text has the focus
#   text <plain text hex>           after every change of the text
#   editor-cleared                  answers "clear"
# and obeys "clear" and "focus" on standard input.
wm title . "Orvel Tk witness"
wm geometry . +100+100
text .t -width 60 -height 12 -undo 0
pack .t
fconfigure stdout -buffering line -translation lf
fconfigure stdin -buffering line -translation lf

proc report {} {
    binary scan [encoding convertto utf-8 [.t get 1.0 {end - 1 chars}]] H* hex
    puts "text $hex"
}

bind .t <<Modified>> {
    if {[.t edit modified]} {
        .t edit modified 0
        report
    }
}

fileevent stdin readable {
    if {[gets stdin line] < 0} {
        exit
    }
    switch -- [lindex $line 0] {
        clear {
            .t delete 1.0 end
            .t edit modified 0
            report
            puts editor-cleared
        }
        focus {
            focus -force .t
        }
    }
}

tkwait visibility .t
focus -force .t
update
puts "ready [expr {[wm frame .]}]"
