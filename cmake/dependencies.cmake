# Third-party libraries, with the same target names in both builds:
#   lw::zlib lw::spng lw::webp lw::jpeg lw::gif lw::freetype lw::json lw::stb  GTest::gtest GTest::gtest_main GTest::gmock
#   and on Windows lw::imgui (Dear ImGui with its Win32 and OpenGL 3 backends and std::string InputText).
# Natively they are Debian's -dev packages. The Windows build takes them from the prefix that tools/deps.sh
# builds from Debian's sources (LW_DEPS_PREFIX, set by cmake/mingw-w64.cmake), zlib from MinGW's own
# libz-mingw-w64-dev. Include styles: <zlib.h> <spng.h> <webp/encode.h> <jpeglib.h> <gif_lib.h> <ft2build.h> <nlohmann/json.hpp>
# <stb_image.h> <gtest/gtest.h> <imgui.h> <imgui_impl_win32.h> <imgui_impl_opengl3.h> <imgui_stdlib.h>.
# Every target is imported (or its includes are SYSTEM), so our warning flags never fire in their headers.

include_guard(GLOBAL)

if(WIN32)
  if(NOT LW_DEPS_PREFIX)
    get_filename_component(LW_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/deps/mingw" ABSOLUTE)
  endif()
  set(_lw_needed
    lib/libfreetype.a lib/libwebp.a lib/libwebpdemux.a lib/libspng.a lib/libjpeg.a lib/libgif.a
    lib/cmake/GTest/GTestConfig.cmake
    include/stb/stb_image.h include/nlohmann/json.hpp src/imgui/imgui.cpp)
  foreach(_lw_file IN LISTS _lw_needed)
    if(NOT EXISTS "${LW_DEPS_PREFIX}/${_lw_file}")
      message(FATAL_ERROR "${LW_DEPS_PREFIX}/${_lw_file} is missing: run tools/deps.sh first")
    endif()
  endforeach()

  # The static libz.a by name: FindZLIB would take libz.dll.a and tie the exe to zlib1.dll.
  find_library(LW_ZLIB_LIBRARY NAMES libz.a)
  find_path(LW_ZLIB_INCLUDE_DIR zlib.h)
  if(NOT LW_ZLIB_LIBRARY OR NOT LW_ZLIB_INCLUDE_DIR)
    message(FATAL_ERROR "MinGW's static zlib is missing (libz-mingw-w64-dev): run tools/deps.sh first")
  endif()
  add_library(lw::zlib STATIC IMPORTED)
  set_target_properties(lw::zlib PROPERTIES
    IMPORTED_LOCATION "${LW_ZLIB_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${LW_ZLIB_INCLUDE_DIR}")

  add_library(lw::spng STATIC IMPORTED)
  set_target_properties(lw::spng PROPERTIES
    IMPORTED_LOCATION "${LW_DEPS_PREFIX}/lib/libspng.a"
    INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include"
    # Without it spng.h declares every function dllimport.
    INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
    INTERFACE_LINK_LIBRARIES lw::zlib)

  add_library(lw::webp INTERFACE IMPORTED)
  set_target_properties(lw::webp PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include"
    # demux before webp: the linker resolves static archives left to right.
    INTERFACE_LINK_LIBRARIES "${LW_DEPS_PREFIX}/lib/libwebpdemux.a;${LW_DEPS_PREFIX}/lib/libwebp.a")

  foreach(_lw_name IN ITEMS jpeg gif)
    add_library(lw::${_lw_name} STATIC IMPORTED)
    set_target_properties(lw::${_lw_name} PROPERTIES
      IMPORTED_LOCATION "${LW_DEPS_PREFIX}/lib/lib${_lw_name}.a"
      INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include")
  endforeach()

  add_library(lw::freetype STATIC IMPORTED)
  set_target_properties(lw::freetype PROPERTIES
    IMPORTED_LOCATION "${LW_DEPS_PREFIX}/lib/libfreetype.a"
    INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include/freetype2"
    INTERFACE_LINK_LIBRARIES lw::zlib)

  # Links to the native headers (tools/deps.sh); /usr/include itself would put glibc's headers before
  # MinGW's.
  add_library(lw::json INTERFACE IMPORTED)
  set_target_properties(lw::json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include")
  add_library(lw::stb INTERFACE IMPORTED)
  set_target_properties(lw::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LW_DEPS_PREFIX}/include/stb")

  # The prefix's own config: it passes GTEST_HAS_PTHREAD=0 on to users, as the library was built.
  find_package(GTest CONFIG REQUIRED
    PATHS "${LW_DEPS_PREFIX}/lib/cmake/GTest" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

  set(_lw_imgui "${LW_DEPS_PREFIX}/src/imgui")
  add_library(lw_imgui STATIC
    "${_lw_imgui}/imgui.cpp" "${_lw_imgui}/imgui_draw.cpp" "${_lw_imgui}/imgui_tables.cpp"
    "${_lw_imgui}/imgui_widgets.cpp" "${_lw_imgui}/imgui_stdlib.cpp"
    "${_lw_imgui}/backends/imgui_impl_win32.cpp" "${_lw_imgui}/backends/imgui_impl_opengl3.cpp")
  target_include_directories(lw_imgui SYSTEM PUBLIC "${_lw_imgui}" "${_lw_imgui}/backends")
  # Its warnings are not ours to fix (C++20 deprecates its enum-flag arithmetic).
  target_compile_options(lw_imgui PRIVATE -w)
  # MinGW builds leave out ImGui's IME window placement unless asked; MSVC builds have it.
  target_compile_definitions(lw_imgui PRIVATE IMGUI_ENABLE_WIN32_DEFAULT_IME_FUNCTIONS)
  target_link_libraries(lw_imgui PUBLIC opengl32 gdi32 dwmapi imm32)
  add_library(lw::imgui ALIAS lw_imgui)
else()
  find_package(PkgConfig REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(Freetype REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(GIF 5 REQUIRED)
  pkg_check_modules(LW_SPNG REQUIRED IMPORTED_TARGET spng)
  pkg_check_modules(LW_WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  find_package(GTest CONFIG REQUIRED)
  find_path(LW_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

  foreach(_lw_wrap IN ITEMS "zlib ZLIB::ZLIB" "freetype Freetype::Freetype" "spng PkgConfig::LW_SPNG"
                            "webp PkgConfig::LW_WEBP" "jpeg JPEG::JPEG" "gif GIF::GIF"
                            "json nlohmann_json::nlohmann_json")
    separate_arguments(_lw_wrap)
    list(GET _lw_wrap 0 _lw_name)
    list(GET _lw_wrap 1 _lw_target)
    add_library(lw::${_lw_name} INTERFACE IMPORTED)
    set_target_properties(lw::${_lw_name} PROPERTIES INTERFACE_LINK_LIBRARIES ${_lw_target})
  endforeach()
  # Headers only: the implementations are compiled in our own translation units.
  add_library(lw::stb INTERFACE IMPORTED)
  set_target_properties(lw::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LW_STB_INCLUDE_DIR}")

  # Debian's imgui -dev package has no core sources: the core comes from the same Debian source that
  # tools/deps.sh unpacks for the Windows build, without backends, so the editor runs headless in tests.
  set(_lw_imgui "${PROJECT_SOURCE_DIR}/build/deps/mingw/src/imgui")
  if(NOT EXISTS "${_lw_imgui}/imgui.cpp")
    message(FATAL_ERROR "${_lw_imgui}/imgui.cpp is missing: run tools/deps.sh first")
  endif()
  add_library(lw_imgui STATIC
    "${_lw_imgui}/imgui.cpp" "${_lw_imgui}/imgui_draw.cpp" "${_lw_imgui}/imgui_tables.cpp"
    "${_lw_imgui}/imgui_widgets.cpp" "${_lw_imgui}/imgui_stdlib.cpp")
  target_include_directories(lw_imgui SYSTEM PUBLIC "${_lw_imgui}")
  target_compile_options(lw_imgui PRIVATE -w)
  add_library(lw::imgui ALIAS lw_imgui)
endif()
