# JUCE's module headers are most of what each of our JUCE source files compiles. They are
# parsed once per kind of target instead of once per file: static libraries that link the
# processor share its precompiled copy, such executables the renderer's (the two differ in
# -fPIC/-fPIE). Targets in another JUCE configuration (the plug-in, the editor with its OpenGL
# module, or a tool that links no processor) have one of their own (OWN), with the further
# module headers they use (EXTRA).
set(ORVELLA_JUCE_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>)

function(orvella_precompile_juce_headers target)
    cmake_parse_arguments(ARG "OWN" "" "EXTRA" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(host orvella-render)
    else()
        set(host orvella_processor)
    endif()
    if(ARG_OWN OR target STREQUAL host)
        target_precompile_headers(${target} PRIVATE ${ORVELLA_JUCE_PRECOMPILED_HEADERS} ${ARG_EXTRA})
    else()
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()
