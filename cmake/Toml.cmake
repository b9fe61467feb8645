# toml++ for protedit's text form of the protocol lists, found through the
# package's CMake files. The package's shared library is built to throw
# exceptions, and this project throws none: its implementation is compiled
# here once (protedit/toml_impl.cc) from the same headers, with
# TOML_EXCEPTIONS=0, so errors come back as parse results.
find_package(tomlplusplus 3.3 REQUIRED)
get_target_property(VT_TOML_INCLUDE_DIRS tomlplusplus::tomlplusplus INTERFACE_INCLUDE_DIRECTORIES)

add_library(vt_toml STATIC ${PROJECT_SOURCE_DIR}/protedit/toml_impl.cc)
target_include_directories(vt_toml SYSTEM PUBLIC ${VT_TOML_INCLUDE_DIRS})
target_compile_definitions(vt_toml PUBLIC TOML_HEADER_ONLY=0 TOML_EXCEPTIONS=0)
target_compile_features(vt_toml PUBLIC cxx_std_20)
