# vt_program(target): how the three programs are linked.
#
# Default: the C++ run-time (libstdc++, libgcc) is linked into each program,
# which spares the dynamic loader most of its start-up work; the C library
# and libtinfo stay shared, so their security updates reach the programs.
#
# VT_STATIC_PROGRAMS (preset "static"): fully static position-independent
# programs (-static-pie keeps address randomisation), libtinfo included:
# one file to copy onto another machine, and the fastest start. Debian's
# package checks refuse such binaries, so the package uses the default.
option(VT_STATIC_PROGRAMS "Link the programs fully statically (-static-pie)" OFF)

function(vt_program target)
  if(VT_STATIC_PROGRAMS)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
