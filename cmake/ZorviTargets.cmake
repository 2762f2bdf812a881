# Helpers that keep every subsystem's targets alike.
#
#   zorvi_library(name SOURCES ... [LIBS ...])      static library, include root = source root
#   zorvi_test(name SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [QT])
#   zorvi_fuzz(name SOURCES ... [LIBS ...])         corpus in <folder>/corpus/<name>/
#   zorvi_bench(name SOURCES ... [LIBS ...])

function(zorvi_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZORVI_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(zorvi_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zorvi_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Tests run with a private HOME and XDG folders and the offscreen Qt platform.
function(zorvi_test name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorvi_target_defaults(${name})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZORVI_BUILD_DIR=${PROJECT_BINARY_DIR};ZORVI_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
  if("tsan" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY ZORVI_TSAN_TARGETS ${name})
  endif()
endfunction()

# Adds the label tsan to tests made by zorvi_test (named as their targets), so the tsan preset
# builds and runs them under ThreadSanitizer. Names of tests this build leaves out are skipped.
function(zorvi_tsan_tests)
  foreach(name ${ARGN})
    if(TEST ${name})
      set_property(TEST ${name} APPEND PROPERTY LABELS tsan)
      set_property(GLOBAL APPEND PROPERTY ZORVI_TSAN_TARGETS ${name})
    endif()
  endforeach()
endfunction()

# Fuzz targets: with libFuzzer they run their corpus and then fuzz for a bounded time;
# otherwise a small driver feeds them every corpus file, so the normal build runs them too.
set(ZORVI_FUZZ_SECONDS 15 CACHE STRING "Seconds of bounded fuzzing per target in the test run")
function(zorvi_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorvi_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set_property(GLOBAL APPEND PROPERTY ZORVI_FUZZ_TARGETS ${name})
  if(ZORVI_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${corpus})
    # New inputs go to a folder of the build tree listed first, never into the source corpus.
    set(grown ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${grown})
    add_test(NAME ${name}_fuzz
      COMMAND ${name} -max_total_time=${ZORVI_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${grown} ${corpus})
    set_tests_properties(${name}_fuzz PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/corpus_driver.cpp)
    add_test(NAME ${name}_corpus COMMAND ${name} ${corpus})
  endif()
  set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# Benchmarks build in every configuration; the test run only checks that they start and
# finish one short pass. Real figures come from the release preset (make bench).
function(zorvi_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZORVI_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  zorvi_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0.001)
  set_tests_properties(${name}_smoke PROPERTIES LABELS bench TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZORVI_BUILD_DIR=${PROJECT_BINARY_DIR};ZORVI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZORVI_BENCH_TARGETS ${name})
endfunction()

# Adds every child folder that has a CMakeLists.txt. At the top of tests/, bench/ and fuzz/
# only the folders of the chosen subsystems are taken.
function(zorvi_add_subdirs)
  cmake_parse_arguments(ARG "FILTER" "" "" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(ARG_FILTER AND NOT child IN_LIST ZORVI_SUBSYSTEMS AND NOT child STREQUAL "peers")
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# One test executable per `*_test.cpp` file of the current folder, named <prefix>_<stem>.
# Files named `*_qtest.cpp` are Qt Test programs instead of GoogleTest ones.
function(zorvi_glob_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB gtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(file ${gtests})
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    zorvi_test(${prefix}_${stem} SOURCES ${file} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
  endforeach()
  file(GLOB qtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_qtest.cpp)
  foreach(file ${qtests})
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "_qtest$" "" stem ${stem})
    zorvi_test(${prefix}_${stem} SOURCES ${file} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} QT)
  endforeach()
endfunction()

# Links the companion programs and the spelling module into Helpers/, and the emoticon set,
# the credits, the window icons, the built-in still and the flags into Resources/, next to a program in the build tree, where the bundle lookup
# finds them before the program is installed.
function(zorvi_bundle_helpers target)
  set(helpers $<TARGET_FILE_DIR:${target}>/Helpers)
  if("chat" IN_LIST ZORVI_SUBSYSTEMS)
    add_dependencies(${target} zorvi_spellcheck)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${helpers}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${helpers}/zorvi-spellcheck.so
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:zorvi_spellcheck>
              ${helpers}/zorvi-spellcheck.so
      COMMAND ${CMAKE_COMMAND} -E rm -f ${helpers}/babelizer.py
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/chat/translate/babelizer.py
              ${helpers}/babelizer.py
      VERBATIM)
  endif()
  if("resources" IN_LIST ZORVI_SUBSYSTEMS)
    set(resources $<TARGET_FILE_DIR:${target}>/Resources)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${resources}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${resources}/Emoticons
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/resources/emoticons/set
              ${resources}/Emoticons
      COMMAND ${CMAKE_COMMAND} -E rm -f ${resources}/credits.html
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/resources/credits.html
              ${resources}/credits.html
      COMMAND ${CMAKE_COMMAND} -E rm -f ${resources}/Icons
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/resources/icons
              ${resources}/Icons
      COMMAND ${CMAKE_COMMAND} -E rm -f ${resources}/zorviwdaisy.gif
      COMMAND ${CMAKE_COMMAND} -E create_symlink
              ${PROJECT_SOURCE_DIR}/resources/pictures/zorviwdaisy.gif ${resources}/zorviwdaisy.gif
      COMMAND ${CMAKE_COMMAND} -E rm -f ${resources}/Flags
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/resources/pictures/Flags
              ${resources}/Flags
      VERBATIM)
  endif()
  if(NOT "companions" IN_LIST ZORVI_SUBSYSTEMS)
    return()
  endif()
  add_dependencies(${target} voxpack voxunpack)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${helpers}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${helpers}/voxpack ${helpers}/voxunpack
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:voxpack> ${helpers}/voxpack
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:voxunpack> ${helpers}/voxunpack
    VERBATIM)
endfunction()
