# Every module links this target privately, so the whole tree builds under one set of warnings.
add_library(app_warnings INTERFACE)
target_compile_options(app_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2 -Wmissing-declarations
    $<$<BOOL:${APP_WARNINGS_AS_ERRORS}>:-Werror>)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(app_warnings INTERFACE -fstack-protector-strong)
    target_compile_definitions(app_warnings INTERFACE _FORTIFY_SOURCE=2)
endif()
