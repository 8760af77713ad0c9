# vornic_test(NAME SOURCES ... LIBS ...)
# One GoogleTest program; every test case becomes a ctest test, run in a process of its own.
# tests/support/TestMain.cpp gives each process a private XDG_CONFIG_HOME and XDG_RUNTIME_DIR
# and draws widgets offscreen, so nothing touches the user's settings.
include(GoogleTest)

function(vornic_test name)
    if(NOT VORNIC_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TARGET vornic_test_main)
        add_library(vornic_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
        target_link_libraries(vornic_test_main PUBLIC GTest::gtest GTest::gmock)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} vornic_test_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
endfunction()
