# cmake -DTTL=<dsp.ttl> -DHINTS=<file> -P OrvellaLv2Description.cmake
# Completes the description JUCE's helper has just written into the bundle (see
# plugin/CMakeLists.txt): what JUCE requires of every host becomes optional where our entry
# points stand in for it, and the statements JUCE has no way to make are appended.
#
# The edits look for JUCE 7.0.5's text as it is; if a JUCE release writes it otherwise, the
# build stops here rather than ship a description that demands what hosts lack.
file(READ "${TTL}" description)

function(orvella_replace_once from to what)
    string(FIND "${description}" "${from}" first)
    string(FIND "${description}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "${TTL}: JUCE's description does not state ${what} as expected once:\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" edited "${description}")
    set(description "${edited}" PARENT_SCOPE)
endfunction()

# The entry points give JUCE's wrapper a block length of their own and the features it insists
# on when a host offers none (FFmpeg's lv2 filter, mpv through it, lv2apply), and cut longer
# blocks into pieces of that length.
string(CONCAT map_required_only
    "\tlv2:requiredFeature\n\t\turid:map ;\n"
    "\tlv2:optionalFeature\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n")
orvella_replace_once("\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n"
                     "${map_required_only}" "the required features")

# The entry points connect an event port the host leaves unconnected to a stand-in; hosts that
# only handle audio and control ports (lv2apply, PipeWire's filter-chain) may then load it.
foreach(direction IN ITEMS Input Output)
    set(port "\t\ta lv2:${direction}Port , atom:AtomPort ;\n")
    orvella_replace_once("${port}" "${port}\t\tlv2:portProperty lv2:connectionOptional ;\n"
                         "the event ${direction} port")
endforeach()

file(READ "${HINTS}" hints)
file(WRITE "${TTL}" "${description}\n${hints}")
