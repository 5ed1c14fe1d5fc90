# JUCE's modules are compiled once into static libraries that the command-line tools, the
# generators, the tests and the benchmarks share; compiling them into every target would
# multiply the build time. orvella_juce holds what an audio processor needs (JUCE's processor
# module brings the GUI modules its editors are made of); OSC, DSP and OpenGL are libraries of
# their own, so that the renderer links no OpenGL and builds no module it does not use.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# Debian strips the codecs JUCE bundles (zlib, FLAC, Ogg Vorbis, PNG, JPEG); the
# system libraries are linked instead.
pkg_check_modules(juce_codecs REQUIRED IMPORTED_TARGET zlib flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)

set(ORVELLA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0)

# JUCE's symbols stay inside whatever links these libraries, as they do in JUCE's own builds.
function(orvella_hide_juce_symbols name)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The plug-in itself compiles the modules in its own configuration (plugin/); these libraries
# serve everything else, including the test host, so they carry JUCE's hosting code too.
function(orvella_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_audio_formats
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::juce_codecs)
    target_compile_definitions(${name} PUBLIC
        ${ORVELLA_JUCE_DEFINITIONS}
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1)
    # Consumers see the module headers and configuration exactly as the library was built.
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    if(ORVELLA_LTO)
        target_link_libraries(${name} PUBLIC juce::juce_recommended_lto_flags)
    endif()
    orvella_hide_juce_symbols(${name})
endfunction()

orvella_add_juce_library(orvella_juce)

get_target_property(ORVELLA_JUCE_MODULES_DIR juce::juce_osc INTERFACE_JUCE_MODULE_PATH)

# A module compiled on its own, in orvella_juce's configuration: linking it as a JUCE module
# would change the configuration, and so the objects, of every other module.
#   orvella_add_juce_module_library(<name> <module> [LIBS <libraries the module needs>])
function(orvella_add_juce_module_library name module)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_library(${name} STATIC "${ORVELLA_JUCE_MODULES_DIR}/${module}/${module}.cpp")
    target_link_libraries(${name} PUBLIC orvella_juce ${ARG_LIBS})
    target_compile_definitions(${name} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
    orvella_hide_juce_symbols(${name})
endfunction()

# Head tracking.
orvella_add_juce_module_library(orvella_juce_osc juce_osc)
# The editor's head view.
find_package(OpenGL REQUIRED)
orvella_add_juce_module_library(orvella_juce_opengl juce_opengl LIBS OpenGL::GL)
# The benchmark's JUCE convolution.
orvella_add_juce_module_library(orvella_juce_dsp juce_dsp)
# The Standalone player's audio side, driven by an audio device's callback.
pkg_check_modules(alsa REQUIRED IMPORTED_TARGET alsa)
orvella_add_juce_module_library(orvella_juce_devices juce_audio_devices LIBS PkgConfig::alsa)
