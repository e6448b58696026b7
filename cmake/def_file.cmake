# target_def_file(TARGET FILE): links TARGET with the module-definition file
# FILE (of the current source folder), its @VARIABLE@s filled in. Given as a source, CMake writes the
# file's full path into the link command escaped for make, not for the shell
# Ninja runs it in: a "$(...)" in the project folder's name would run. So it
# goes to the linker as a copy in the build tree, named relative to the
# folder the link runs in, a name of our own.
function(target_def_file target file)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${file})
    configure_file(${file} ${copy} @ONLY)
    if(CMAKE_GENERATOR MATCHES "Ninja")
        file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${copy})
    else()
        file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${copy})
    endif()
    target_link_options(${target} PRIVATE ${relative})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${copy})
endfunction()
