# Helpers that every subsystem and test uses, so all targets share one shape.

# Precompiled headers: the Qt and standard headers that nearly every file of a library
# includes, compiled once per library (libraries with widgets take a few of those as well)
# and once for all tests. ccache keeps serving the objects built with them (its sloppiness
# is set with the launcher in the top CMakeLists.txt).
option(VOKARA_PCH "Precompile the common Qt and standard headers" ON)
option(VOKARA_LIBRARY_INCLUDES "Give each library only the header folders of what it links" ON)
set(VOKARA_PCH_CORE
  <QByteArray> <QDateTime> <QDebug> <QHash> <QList> <QMap> <QMutex> <QObject> <QSet> <QString>
  <QStringList> <QVariant> <QVariantMap> <functional> <memory>)
set(VOKARA_PCH_WIDGETS ${VOKARA_PCH_CORE} <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)
set(VOKARA_PCH_TESTS ${VOKARA_PCH_WIDGETS} <QSignalSpy> <QTemporaryDir> <QtTest>)
if(VOKARA_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without it clang stamps the header set with its build time, and ccache would miss.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# The header set of a kind (CORE, WIDGETS) as the libraries take it. With GCC one small library of
# its own compiles each set once for the defines a library adds to Qt's headers (DEFINES), and
# every library with those takes it from there: the defines by which the others differ (the
# QT_<module>_LIB of what each links) appear in none of its headers, and no library waits for
# another one to build. Clang refuses a set built with other defines: there each library
# compiles its own.
function(_vokara_precompile_headers target kind defines)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${VOKARA_PCH_${kind}})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "vk_pch_${kind}_${defines}" owner)
  string(TOLOWER "${owner}" owner)
  if(NOT TARGET ${owner})
    set(source "${PROJECT_BINARY_DIR}/pch/${owner}.cpp")
    if(NOT EXISTS "${source}")
      file(WRITE "${source}" "// The source that carries the precompiled header set.\n")
    endif()
    add_library(${owner} STATIC "${source}")
    target_compile_features(${owner} PUBLIC cxx_std_17)
    target_compile_definitions(${owner} PRIVATE ${defines})
    target_link_libraries(${owner} PRIVATE Qt5::Core)
    if(kind STREQUAL "WIDGETS")
      target_link_libraries(${owner} PRIVATE Qt5::Widgets)
    endif()
    target_precompile_headers(${owner} PRIVATE ${VOKARA_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# vokara_add_library(<name> SOURCES ... [DEPENDS <our libs>] [QT <Qt modules>] [LIBS <other libs>]
#                    [DEFINES <defines that change what Qt's headers declare>])
# Makes the static library vk_<name> with the alias Vokara::<name>.
function(vokara_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;QT;LIBS;DEFINES" ${ARGN})
  add_library(vk_${name} STATIC ${ARG_SOURCES})
  add_library(Vokara::${name} ALIAS vk_${name})
  # Headers are included with their folder ("core/WQ.h"). With VOKARA_LIBRARY_INCLUDES each
  # library gets a folder of its own in the build that shows only its source folder under
  # that name; it passes the folder on to what links it, so a library finds its own headers
  # and those of what it links, and a header of a library it does not link is not found.
  # (A folder's subfolders come along: platform/ shows platform/desktop/ as well.)
  if(VOKARA_LIBRARY_INCLUDES)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(view "${PROJECT_BINARY_DIR}/include/${name}")
    get_filename_component(parent "${view}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${view}/${folder}")
      file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${view}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(vk_${name} PUBLIC "${view}")
  else()
    target_include_directories(vk_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  target_compile_features(vk_${name} PUBLIC cxx_std_17)
  target_compile_options(vk_${name} PRIVATE -Wall -Wextra)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(vk_${name} PUBLIC Vokara::${dep})
  endforeach()
  foreach(mod IN LISTS ARG_QT)
    target_link_libraries(vk_${name} PUBLIC Qt5::${mod})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(vk_${name} PUBLIC ${ARG_LIBS})
  endif()
  target_compile_definitions(vk_${name} PRIVATE ${ARG_DEFINES})
  if(VOKARA_PCH)
    if("Widgets" IN_LIST ARG_QT)
      _vokara_precompile_headers(vk_${name} WIDGETS "${ARG_DEFINES}")
    else()
      _vokara_precompile_headers(vk_${name} CORE "${ARG_DEFINES}")
    endif()
  endif()
endfunction()

# The tests that run longest, with their seconds in a release build. ctest starts the
# costliest first; a fresh clone has no timings of its own, so it would start them in the
# order declared, and a long one declared late would end the run alone on one core.
set(VOKARA_TEST_COSTS
  tst_reconnectpace=76 tst_signin=37 tst_endwhileasking=19 tst_account=18 tst_directory=12
  tst_messages=11 tst_cards_e2e=11 tst_connection=10 tst_chatpane_e2e=10 tst_platform=10
  tst_documentstab_e2e=9)

# vokara_add_test(<name> SOURCES ... LABEL <subsystem> [LIBS ...] [WIDGETS])
# A Qt Test executable registered with ctest; WIDGETS tests get the offscreen platform.
function(vokara_add_test name)
  cmake_parse_arguments(ARG "WIDGETS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Vokara::testsupport ${ARG_LIBS})
  # GCC takes the one test header set for every test: the defines by which tests differ
  # appear in none of its headers. Clang refuses a header set built with other defines.
  if(VOKARA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${name} REUSE_FROM vk_testsupport)
    # A test's moc output is included by its own source, which leaves the generated file
    # empty: loading the header set for it would cost seconds for nothing.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(ARG_WIDGETS)
    target_compile_definitions(${name} PRIVATE VK_TEST_WIDGETS)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Qt's own watchdog ends a stuck test function shortly before ctest would, naming it and
  # printing every thread's stack (with gdb present) where ctest's kill would print nothing.
  math(EXPR function_limit_ms "(${ARG_TIMEOUT} - 20) * 1000")
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VK_BINARY_DIR=${PROJECT_BINARY_DIR};QTEST_FUNCTION_TIMEOUT=${function_limit_ms}")
  if(VOKARA_SANITIZER_TEST_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${VOKARA_SANITIZER_TEST_ENV}")
  endif()
  foreach(entry IN LISTS VOKARA_TEST_COSTS)
    if(entry MATCHES "^${name}=([0-9]+)$")
      set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()

# vokara_add_test_run(<name> PROGRAM <test> LABEL <subsystem> ENV <VAR=value>... FUNCTIONS ...)
# A further run of a test program, some of its functions in an environment of their own
# (a process keeps the session bus it first met, so each desktop is its own run).
function(vokara_add_test_run name)
  cmake_parse_arguments(ARG "" "PROGRAM;LABEL" "ENV;FUNCTIONS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_PROGRAM} ${ARG_FUNCTIONS})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VK_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}")
  if(VOKARA_SANITIZER_TEST_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${VOKARA_SANITIZER_TEST_ENV}")
  endif()
endfunction()
