# vt_warnings(target): the project's warning set, applied per target.
# -Wsign-conversion stays off (clang's -Wconversion would turn it on): nearly
# all it reports are int screen rows and columns indexing vectors, where a
# cast at each use would only add noise.
function(vt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
endfunction()
