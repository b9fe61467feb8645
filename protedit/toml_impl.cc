// The one compiled copy of toml++'s implementation, built without
// exceptions (see cmake/Toml.cmake); every other file includes only its
// declarations.
#define TOML_IMPLEMENTATION
#include "toml_library.h"
