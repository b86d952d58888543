# Small helpers so that every library, test and benchmark is declared the same way.

# kpx_add_library(<target> [EXCLUDE <files...>] [LIBS <libs...>] [PRIVATE_LIBS <libs...>] [DEFINES <defs...>])
# Builds a static library from every .cpp/.h directly in the calling folder. That folder is the
# library's public include directory; a subfolder is not taken and says in its own CMakeLists.txt
# what it builds. LIBS are the libraries its headers need, PRIVATE_LIBS those only its sources need.
function(kpx_add_library target)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS;PRIVATE_LIBS;DEFINES" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(_x ${ARG_EXCLUDE})
        list(REMOVE_ITEM _src ${_x})
    endforeach()
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    target_compile_definitions(${target} PUBLIC ${ARG_DEFINES})
endfunction()

set(KPX_LSAN_SUPP ${CMAKE_SOURCE_DIR}/tests/lsan.supp)

# kpx_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [TIMEOUT <s>])
function(kpx_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE KPX_PYTHON="${KPX_PYTHON}")
    kpx_add_test_run(${name} PROGRAM ${name} LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kpx_add_test_run(<name> PROGRAM <test target> [ARGS <args...>] [LABELS <labels...>] [TIMEOUT <s>])
# One run of a test program under CTest, in a home folder of its own, with the arguments given: a test
# program declared by kpx_add_test runs once without any; a part of it that needs what many machines
# lack (mounting file systems) is a run of its own. A run whose initTestCase skips has nothing it can
# do here: tests/run-isolated.sh then exits with 77, which CTest counts as skipped, not passed; its
# output says why. A run that failed anywhere keeps its failure, and the program's own 77 (QtTest's
# count of failures) becomes 1. That status is the only skip: tests/test_run_isolated.sh holds every
# run to it.
function(kpx_add_test_run name)
    cmake_parse_arguments(ARG "" "PROGRAM;TIMEOUT" "ARGS;LABELS" ${ARGN})
    # What its parts run instead (kpx_add_test_part), one function or row a line: none until a part says.
    set(_elsewhere ${CMAKE_BINARY_DIR}/testparts/${name})
    file(REMOVE ${_elsewhere})
    set_property(GLOBAL PROPERTY KPX_RUN_PROGRAM_${name} ${ARG_PROGRAM})
    set_property(GLOBAL PROPERTY KPX_RUN_ARGS_${name} "${ARG_ARGS}")
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/run-isolated.sh ${CMAKE_BINARY_DIR}/testhome/${name}
            $<TARGET_FILE:${ARG_PROGRAM}> ${ARG_ARGS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # The test's TIMEOUT is its one limit: QtTest's own per-function limit (5 min) would end a
    # long test function first on a loaded machine. Its COST follows (kpx_test_limit).
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        COST ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        SKIP_RETURN_CODE 77
        ENVIRONMENT "KPX_RUN_ELSEWHERE=${_elsewhere};QTEST_FUNCTION_TIMEOUT=3600000;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;KPX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KPX_BINARY_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0:malloc_context_size=14;LSAN_OPTIONS=suppressions=${KPX_LSAN_SUPP}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# kpx_test_limit(<seconds> <tests...>)
# The tests' limit, their CTest TIMEOUT, set from their time beside 2 x nproc busy loops and writers that
# keep gigabytes unflushed on the same disk, with a quarter to spare; and their COST, so that where no run
# has measured them yet (a new build folder), CTest starts the longest first and the suite ends sooner.
function(kpx_test_limit seconds)
    set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${seconds} COST ${seconds})
endfunction()

# kpx_add_test_part(<name> OF <run> FUNCTIONS <function or function:row...> [LABELS <labels...>] [TIMEOUT <s>])
# A long run split into CTest entries that run side by side, each in a home of its own: this part runs the
# test functions named (one row of a function as function:row, its data tag), with the run's own
# arguments first, and the run <run>, declared before, runs every other function and row, one added later
# included: tests/run-isolated.sh asks the program for them. Every function runs once, somewhere.
function(kpx_add_test_part name)
    cmake_parse_arguments(ARG "" "OF;TIMEOUT" "FUNCTIONS;LABELS" ${ARGN})
    get_property(_program GLOBAL PROPERTY KPX_RUN_PROGRAM_${ARG_OF})
    get_property(_args GLOBAL PROPERTY KPX_RUN_ARGS_${ARG_OF})
    if(NOT _program OR NOT ARG_FUNCTIONS)
        message(FATAL_ERROR "kpx_add_test_part(${name}): a part of a run declared before it, with functions")
    endif()
    kpx_add_test_run(${name} PROGRAM ${_program} ARGS ${_args} ${ARG_FUNCTIONS} LABELS ${ARG_LABELS}
        TIMEOUT ${ARG_TIMEOUT})
    foreach(_f ${ARG_FUNCTIONS})
        file(APPEND ${CMAKE_BINARY_DIR}/testparts/${ARG_OF} "${_f}\n")
    endforeach()
endfunction()

# kpx_add_tests_in_dir(LIBS <libs...> [LABELS <labels...>])
# Declares one test per tst_*.cpp in the calling folder, named after the file.
function(kpx_add_tests_in_dir)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(_t ${_tests})
        get_filename_component(_n ${_t} NAME_WE)
        kpx_add_test(${_n} SOURCES ${_t} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endforeach()
endfunction()
