/* protedit-text's bytes inside the fully static protedit, from the file
   VT_TEXT_HELPER_FILE names (set by the build). A section of its own,
   read-only and page-aligned at both ends, so that none of its pages is
   shared with data the editor uses at start. */
        .section .protedit_text, "a", @progbits
        .balign 4096
        .globl vt_text_helper_begin
        .hidden vt_text_helper_begin
vt_text_helper_begin:
        .incbin VT_TEXT_HELPER_FILE
        .globl vt_text_helper_end
        .hidden vt_text_helper_end
vt_text_helper_end:
        .balign 4096

/* No executable stack. */
        .section .note.GNU-stack, "", @progbits
