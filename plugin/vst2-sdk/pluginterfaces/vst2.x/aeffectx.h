// JUCE's VST2 wrapper includes the VST2 headers by this path; the free FST headers
// (Debian's fst-dev) declare the same interface.
#include <pluginterfaces/fst/aeffectx.h>
