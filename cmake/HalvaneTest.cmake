# halvane_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One Qt Test executable per unit, run by ctest on the offscreen platform. HOME is a folder of
# the build, so test-mode data folders (~/.qttest) of two builds testing at once stay apart.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
function(halvane_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE Qt6::Test halvane_warnings ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;HOME=${CMAKE_BINARY_DIR}/test-home"
        TIMEOUT 600)
endfunction()
