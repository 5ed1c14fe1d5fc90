# JUCE's module headers are most of what each of our JUCE source files compiles. They are
# parsed once per kind of target instead of once per file: static libraries that link the
# processor share its precompiled copy, such executables the renderer's (the two differ in
# -fPIC/-fPIE). Targets in another JUCE configuration (the plug-in, or a tool that links no
# processor) have one of their own (OWN).
set(ORVELLA_JUCE_PRECOMPILED_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <juce_opengl/juce_opengl.h>)

function(orvella_precompile_juce_headers target)
    cmake_parse_arguments(ARG "OWN" "" "" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(host orvella-render)
    else()
        set(host orvella_processor)
    endif()
    if(ARG_OWN OR target STREQUAL host)
        target_precompile_headers(${target} PRIVATE ${ORVELLA_JUCE_PRECOMPILED_HEADERS})
    else()
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()
