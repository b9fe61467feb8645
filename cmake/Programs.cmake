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

# Debian's hardening: the C library's checked string and memory functions
# wherever the compiler knows an object's size (needs optimisation; the
# sanitizer and fuzz builds do their own checking), and every symbol bound
# at start so the whole GOT is read-only (measured: no cost at start).
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT VT_BUILD_FUZZERS
   AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()

function(vt_program target)
  if(VT_STATIC_PROGRAMS)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-z,relro,-z,now)
  endif()
endfunction()
