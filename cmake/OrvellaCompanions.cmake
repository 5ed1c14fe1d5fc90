# Companions are files a binary finds beside itself (source/companions): the SOFA reader
# program, the media module. In the build tree each binary that uses one gets a copy in its
# folder.
#   orvella_place_companion(<target> <companion target> <companion's file name>)
# Copies the companion beside the executables of `target`'s folder (one copy per folder, made
# once, however many targets there ask for it).
function(orvella_place_companion target companion file_name)
    get_target_property(folder ${target} BINARY_DIR)
    string(MAKE_C_IDENTIFIER "${companion}_${folder}" copy_id)
    set(copy_target orvella_place_${copy_id})
    if(NOT TARGET ${copy_target})
        add_custom_command(OUTPUT "${folder}/${file_name}"
            COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${companion}>" "${folder}/${file_name}"
            DEPENDS ${companion}
            VERBATIM)
        add_custom_target(${copy_target} DEPENDS "${folder}/${file_name}")
    endif()
    add_dependencies(${target} ${copy_target})
endfunction()
