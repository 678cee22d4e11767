# Links with LLVM's lld where the compiler can use it: the tests are some 170 programs, each
# linking the static libraries whole, and lld links them several times faster than the GNU
# linker (with the sanitizers' debug information most of all). VOKARA_LINKER=default keeps
# the compiler's own choice.
set(VOKARA_LINKER "lld" CACHE STRING "Linker to pass to the compiler as -fuse-ld (default: the compiler's own)")
if(NOT VOKARA_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${VOKARA_LINKER}" VOKARA_HAS_LINKER_${VOKARA_LINKER})
  if(VOKARA_HAS_LINKER_${VOKARA_LINKER})
    add_link_options("-fuse-ld=${VOKARA_LINKER}")
  else()
    message(STATUS "The linker ${VOKARA_LINKER} is not usable here; the compiler's own links")
  endif()
endif()
