# Precompiled headers: the heavy headers most files include (Qt's containers, nlohmann, QCoro,
# GoogleTest) are compiled once, each set in a target of its own that every library, test and
# benchmark reuses. Reuse needs one set of flags and no definition the user lacks, so the donors
# link only what every user links.
option(OSTRUNE_PCH "Precompile the heaviest headers" ON)
# A unity build compiles a folder library's files in batches: each batch parses its headers and
# emits their inline code once.
option(OSTRUNE_UNITY_BUILD "Compile each folder library's files in batches" ON)
# A sanitised program that carries its own copy of the application is some 200 MB; two hundred
# of them filled the disk. Test and benchmark programs of such builds take the application's code
# from the one shared application library instead. Release benchmarks stay static, as measured.
if(OSTRUNE_SANITIZE)
    set(_ostrune_shared_default ON)
else()
    set(_ostrune_shared_default OFF)
endif()
option(OSTRUNE_SHARED_TEST_APP "Link test and benchmark programs against the application library"
       ${_ostrune_shared_default})

set(OSTRUNE_PCH_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QSet>
    <QString> <QStringList> <QCoro/QCoroTask> <nlohmann/json.hpp>
    <functional> <memory> <optional> <string> <utility> <vector>)

# CMake's own precompiled header names the folder of the tree inside the header and on every
# user's command line, so no second checkout could reuse a compiled file. Ours is compiled from
# standard input in the root folder, with the user's flags, and is the same file in every
# checkout; users name it with a path the compiler cache makes relative.
function(ostrune_pch_donor name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    set(text "")
    foreach(header IN LISTS ARG_HEADERS)
        string(APPEND text "#include ${header}\n")
    endforeach()
    set(header_file ${PROJECT_BINARY_DIR}/pch/${name}.h)
    set(pch_file ${PROJECT_BINARY_DIR}/pch/${name}.pch)
    file(CONFIGURE OUTPUT ${header_file} CONTENT "${text}")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    separate_arguments(base_flags UNIX_COMMAND
        "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    set(options "$<FILTER:$<TARGET_PROPERTY:${name},COMPILE_OPTIONS>,EXCLUDE,^SHELL:>")
    set(defines "$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>")
    # The compiler's own folders stay out, as CMake leaves them out of every other command.
    set(implicit "")
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" escaped "${dir}")
        list(APPEND implicit "${escaped}")
    endforeach()
    list(JOIN implicit "|" implicit)
    set(all_includes "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>")
    set(includes "$<REMOVE_DUPLICATES:$<FILTER:${all_includes},EXCLUDE,^(${implicit})$>>")
    add_custom_command(OUTPUT ${pch_file}
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/compile-pch ${pch_file} ${header_file}
            ${CMAKE_CXX_COMPILER} ${base_flags} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION}
            ${CMAKE_CXX_COMPILE_OPTIONS_PIC} -Xclang -fno-pch-timestamp ${options}
            "$<$<BOOL:${defines}>:-D$<JOIN:${defines},;-D>>"
            "$<$<BOOL:${includes}>:-isystem$<JOIN:${includes},;-isystem>>"
        DEPENDS ${header_file} ${PROJECT_SOURCE_DIR}/cmake/compile-pch
        COMMAND_EXPAND_LISTS
        VERBATIM
        COMMENT "Precompiling ${name}")
    add_custom_target(${name}_file DEPENDS ${pch_file})
    add_dependencies(${name} ${name}_file)
endfunction()

function(ostrune_use_pch target donor)
    if(OSTRUNE_PCH)
        add_dependencies(${target} ${donor}_file)
        target_compile_options(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -include-pch -Xclang ${PROJECT_BINARY_DIR}/pch/${donor}.pch>")
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL _ostrune_pch_depends [[${target}]] [[${donor}]])")
    endif()
endfunction()

function(_ostrune_pch_depends target donor)
    # Qt's resource objects copy the target's compile options, the header's flag with them.
    foreach(i RANGE 1 9)
        if(TARGET ${target}_resources_${i})
            add_dependencies(${target}_resources_${i} ${donor}_file)
        endif()
    endforeach()
    # Every C++ file of the target is compiled again when the header changes.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        set_property(SOURCE "${path}" APPEND PROPERTY OBJECT_DEPENDS
            ${PROJECT_BINARY_DIR}/pch/${donor}.pch)
    endforeach()
endfunction()

# CMake's unity batches include each file by its absolute path, which ties every compiled batch
# to the folder the tree is in. These include it by a path relative to the batch, so a second
# checkout reuses the compiler cache. Runs when the folder's list file has been read, so files
# marked SKIP_UNITY_BUILD_INCLUSION or given flags of their own after the target was made stay
# out.
set(OSTRUNE_UNITY_BATCH_SIZE 8)
function(ostrune_unity target)
    if(OSTRUNE_UNITY_BUILD)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL _ostrune_make_batches [[${target}]])")
    endif()
endfunction()

function(_ostrune_make_batches target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(batch_dir ${binary_dir}/${target}_unity)
    set(batched "")
    set(batches "")
    set(text "")
    set(count 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        get_source_file_property(skip "${path}" SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(generated "${path}" GENERATED)
        if(skip OR generated)
            continue()
        endif()
        # A file with flags of its own is compiled alone, as CMake's batches do.
        set(own_flags FALSE)
        foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value "${path}" ${property})
            if(value)
                set(own_flags TRUE)
            endif()
        endforeach()
        if(own_flags)
            continue()
        endif()
        file(RELATIVE_PATH relative ${batch_dir} ${path})
        string(APPEND text "#include \"${relative}\"\n")
        list(APPEND batched ${path})
        math(EXPR count "${count} + 1")
        if(count EQUAL OSTRUNE_UNITY_BATCH_SIZE)
            list(LENGTH batches index)
            file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cxx CONTENT "${text}")
            list(APPEND batches ${batch_dir}/batch_${index}.cxx)
            set(text "")
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        list(LENGTH batches index)
        file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cxx CONTENT "${text}")
        list(APPEND batches ${batch_dir}/batch_${index}.cxx)
    endif()
    list(LENGTH batched n)
    if(n LESS 2)
        return()
    endif()
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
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
    ostrune_unity(${name})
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
    ostrune_unity(${name})
    ostrune_use_pch(${name} ostrune_test_pch)
    ostrune_link_shared_app(${name})
    target_link_libraries(${name} PRIVATE ostrune_test_support ${ARG_LINKS})
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:ostrune_sanitizer_options>)
    gtest_discover_tests(${name}
        TEST_PREFIX "${ARG_PREFIX}/"
        DISCOVERY_MODE PRE_TEST
        # Listing a large sanitised program can take seconds on a loaded machine.
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Links the application library ahead of everything else, so that the linker finds every symbol
# of the folder libraries there and takes no member of their archives. Link only: the program's
# compile lines stay as they were, and so do its cached objects.
function(ostrune_link_shared_app target)
    if(OSTRUNE_SHARED_TEST_APP)
        target_link_libraries(${target} PRIVATE $<LINK_ONLY:App>)
    endif()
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
