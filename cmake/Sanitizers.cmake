# VOKARA_SANITIZE=ON builds everything with AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer. Undefined behaviour stops the program like a memory error
# does, so a test that meets either fails instead of printing a warning nobody reads.
option(VOKARA_SANITIZE "Build with the address, leak and undefined-behaviour sanitizers" OFF)

if(VOKARA_SANITIZE)
  set(_vk_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${_vk_sanitize_flags})
  add_link_options(${_vk_sanitize_flags})

  # Every test (and each program it starts) runs with these options; options already in the
  # environment come after them and win, so scripts/test can send the reports to files.
  set(VOKARA_SANITIZER_TEST_ENV
    # Qt comes uninstrumented: freed memory is filled, so a use after free inside Qt's own
    # code (a dialog freed under Qt's frames) reads garbage and faults with a stack. The
    # program's crash handler is not let in over the sanitizer's, which would write the
    # client's crash record in place of the report; the tests of that handler let it in.
    "ASAN_OPTIONS=string_prepend:allow_user_segv_handler=0:detect_leaks=1:fast_unwind_on_malloc=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:max_free_fill_size=1048576:free_fill_byte=190:"
    "LSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0:"
    "UBSAN_OPTIONS=string_prepend:halt_on_error=1:print_stacktrace=1:"
    # On xcb, Qt's GLX probe loads Mesa's driver, which leaks 128 bytes and is unloaded
    # before the leak check, so no suppression can name it; no test needs OpenGL.
    "QT_XCB_GL_INTEGRATION=set:none")
endif()
