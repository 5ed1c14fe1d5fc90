// A media module as another build of orvella-media.so would be for this program: its entry
// point answers with another interface version (and offers nothing, which a loader that
// checked the version first never notices).
#include "MediaSupport.h"

extern "C" const OrvellaMediaModule* orvella_media_module()
{
    static const OrvellaMediaModule module{MediaSupport::interfaceVersion + 1, nullptr};
    return &module;
}
