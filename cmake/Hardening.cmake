# The hardening a Debian package gets: the compile and link flags of dpkg-buildflags with
# every hardening feature on (fortified functions, stack protector, format checks, read-only
# relocations bound at start, position-independent executables). Optimisation and debug
# information stay the build type's, and the source-path map is left out: it names the
# checkout, so no two clones would share a cached object.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(_vk_hardening_fallback_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
  -Werror=format-security)
set(_vk_hardening_fallback_link -Wl,-z,relro -Wl,-z,now)

function(_vk_buildflags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
    dpkg-buildflags --get ${kind} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

find_program(VK_DPKG_BUILDFLAGS dpkg-buildflags)
if(VK_DPKG_BUILDFLAGS)
  _vk_buildflags(CPPFLAGS _vk_cpp)
  _vk_buildflags(CXXFLAGS _vk_cxx)
  _vk_buildflags(LDFLAGS _vk_ld)
  set(_vk_hardening_compile ${_vk_cpp} ${_vk_cxx})
  set(_vk_hardening_link ${_vk_ld})
endif()
if(NOT _vk_hardening_compile)
  set(_vk_hardening_compile ${_vk_hardening_fallback_compile})
endif()
if(NOT _vk_hardening_link)
  set(_vk_hardening_link ${_vk_hardening_fallback_link})
endif()
# Fortified functions need an optimised build; a debug build would only warn.
list(TRANSFORM _vk_hardening_compile REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${_vk_hardening_compile})
add_link_options(${_vk_hardening_link})
message(STATUS "Hardening: ${_vk_hardening_compile} ${_vk_hardening_link}")
