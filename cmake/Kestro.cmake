# Helpers shared by every folder's CMakeLists.txt.

include(GoogleTest)

set(KESTRO_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# kestro_add_library(<target> SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A static library whose headers are included by their path from the project root,
# e.g. #include "foundation/db/NXDBConnect.h".
function(kestro_add_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    target_compile_options(${target} PRIVATE ${KESTRO_WARNINGS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# kestro_add_test(<target> SOURCES ... [LIBS ...])
# One GoogleTest executable; every test runs headless with a private config directory
# (see tests/support/TestMain.cpp).
function(kestro_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE kestro_testsupport ${ARG_LIBS})
    target_compile_options(${target} PRIVATE ${KESTRO_WARNINGS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   TIMEOUT 300)
endfunction()

# Target names: foundation/<x> -> kestro_<x>; platform/<x> -> kestro_platform_<x>;
# resources, store, verify, exchange, shell -> kestro_<folder>. Test executables:
# test_<folder with / as _>, e.g. test_foundation_db, test_platform_registry.
