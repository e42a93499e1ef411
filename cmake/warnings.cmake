# Project-wide compile flags. Applied through a target so dependency code we compile keeps its own flags.
add_library(lw_flags INTERFACE)
target_compile_options(lw_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers>)
target_include_directories(lw_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(WIN32)
  target_compile_definitions(lw_flags INTERFACE
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()
if(LUMIWREN_SANITIZE)
  target_compile_options(lw_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
  target_link_options(lw_flags INTERFACE -fsanitize=address,undefined)
endif()
