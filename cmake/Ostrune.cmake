# Precompiled headers: the heavy headers most files include (Qt's containers, nlohmann, QCoro,
# GoogleTest) are compiled once, each set in a target of its own that every library, test and
# benchmark reuses. Reuse needs one set of flags and no definition the user lacks, so the donors
# link only what every user links.
option(OSTRUNE_PCH "Precompile the heaviest headers" ON)
# A unity build compiles a folder library's files in batches: each batch parses its headers and
# emits their inline code once.
option(OSTRUNE_UNITY_BUILD "Compile each folder library's files in batches" ON)

set(OSTRUNE_PCH_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QSet>
    <QString> <QStringList> <QCoro/QCoroTask> <nlohmann/json.hpp>
    <functional> <memory> <optional> <string> <utility> <vector>)

function(ostrune_pch_donor name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

function(ostrune_use_pch target donor)
    if(OSTRUNE_PCH)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
endfunction()

if(OSTRUNE_PCH)
    ostrune_pch_donor(ostrune_pch HEADERS ${OSTRUNE_PCH_HEADERS}
        LINKS Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
    if(OSTRUNE_BUILD_TESTS)
        ostrune_pch_donor(ostrune_test_pch
            HEADERS ${OSTRUNE_PCH_HEADERS} <QCoreApplication> <gtest/gtest.h> <gmock/gmock.h>
            LINKS Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
    endif()
endif()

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
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${OSTRUNE_UNITY_BUILD})
    ostrune_use_pch(${name} ostrune_pch)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    set_property(GLOBAL APPEND PROPERTY OSTRUNE_APP_LIBRARIES ${name})
endfunction()

# A test program registered with CTest under "<prefix>/<Suite>.<Case>". Each test fails by itself
# after TIMEOUT seconds (300 unless the program says why it needs more), so a hang names itself
# and costs minutes, not the whole run.
function(ostrune_test name)
    cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "SOURCES;LINKS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${OSTRUNE_UNITY_BUILD})
    ostrune_use_pch(${name} ostrune_test_pch)
    target_link_libraries(${name} PRIVATE ostrune_test_support ${ARG_LINKS})
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:ostrune_sanitizer_options>)
    gtest_discover_tests(${name}
        TEST_PREFIX "${ARG_PREFIX}/"
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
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
