# halvane_headers(<target> <prefix>)
# Lays the target's own headers (those in its source list) out as <prefix>/<path> in a folder of the
# build and makes that folder the target's public include root. A library then sees the headers of
# the libraries it links and no others: a page that includes the shell or another page fails to
# build. Headers under internal/ go to a root that only the target itself sees.
function(halvane_headers target prefix)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(public_root ${CMAKE_BINARY_DIR}/include/${target})
    set(private_root ${CMAKE_BINARY_DIR}/include-internal/${target})
    file(REMOVE_RECURSE ${public_root} ${private_root})
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.h$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE absolute)
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${dir} OUTPUT_VARIABLE relative)
        if(relative MATCHES "(^|/)internal/")
            set(root ${private_root})
        else()
            set(root ${public_root})
        endif()
        cmake_path(APPEND root ${prefix} ${relative} OUTPUT_VARIABLE link)
        cmake_path(GET link PARENT_PATH link_dir)
        file(MAKE_DIRECTORY ${link_dir})
        file(CREATE_LINK ${absolute} ${link} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${public_root} PRIVATE ${private_root})
endfunction()

# halvane_internal_headers(<consumer> <target>)
# Lets <consumer> (the target's own tools, tests and benchmarks) see the target's internal/ headers.
function(halvane_internal_headers consumer target)
    target_include_directories(${consumer} PRIVATE ${CMAKE_BINARY_DIR}/include-internal/${target})
endfunction()

# halvane_check_all_includes()
# Gives every C++ target of the project a step, run before it compiles, that fails the build on an
# include that climbs out of its folder ("../"), names an absolute path, or reaches a header of
# another library by its place in the source tree rather than through an include root the target
# may see. Call it once, at the end of the top-level CMakeLists.
function(halvane_check_all_includes)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
                _halvane_check_includes(${target})
            endif()
        endforeach()
    endwhile()
endfunction()

function(_halvane_check_includes target)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(listed ${target} SOURCES)
    set(sources "")
    foreach(source IN LISTS listed)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(h|cpp)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE absolute)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${absolute} in_tree)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${absolute} generated)
        if(in_tree AND NOT generated)
            list(APPEND sources ${absolute})
        endif()
    endforeach()
    if(NOT sources)
        return()
    endif()
    set(list_file ${CMAKE_BINARY_DIR}/include-check/${target}.list)
    set(stamp ${CMAKE_BINARY_DIR}/include-check/${target}.stamp)
    list(JOIN sources "\nS|" source_lines)
    file(GENERATE OUTPUT ${list_file} CONTENT
"S|${source_lines}
I|$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\nI|>
")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
        DEPENDS ${list_file} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake ${sources}
        COMMENT "Checking the includes of ${target}"
        VERBATIM)
    add_custom_target(${target}_include_check DEPENDS ${stamp})
    add_dependencies(${target} ${target}_include_check)
endfunction()
