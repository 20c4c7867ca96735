# One static library per app/ folder; the layering shows in what each one links. Its one source
# list is kept sorted, so an added file has one place to go and merges do not scatter it.
function(ostrune_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    set(sorted ${ARG_SOURCES})
    list(SORT sorted)
    if(NOT sorted STREQUAL ARG_SOURCES)
        list(JOIN sorted "\n        " expected)
        message(FATAL_ERROR "The SOURCES of ${name} are not sorted; in order:\n        ${expected}")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    set_property(GLOBAL APPEND PROPERTY OSTRUNE_APP_LIBRARIES ${name})
endfunction()

# A test program registered with CTest under "<prefix>/<Suite>.<Case>".
function(ostrune_test name)
    cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ostrune_test_support ${ARG_LINKS})
    gtest_discover_tests(${name}
        TEST_PREFIX "${ARG_PREFIX}/"
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# Puts the objects of every folder library into target, so nothing is dropped by the linker
# however the folder libraries link each other; their own link needs come along.
function(ostrune_link_app_libraries target)
    get_property(libs GLOBAL PROPERTY OSTRUNE_APP_LIBRARIES)
    foreach(lib IN LISTS libs)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endforeach()
    target_link_libraries(${target} PUBLIC ${libs})
endfunction()
