#include "MediaSupportModule.h"

#include "CompanionLocation.h"
#include "MediaSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace
{
struct Loaded
{
    MediaSupport* support = nullptr;
    std::string failure;
};

const std::string subject = std::string("FFmpeg media support (") + MediaSupportModule::fileName + ")";

// dlerror() names the file it could not load first, where the failure is the file's own.
std::string loadError(const std::string& path)
{
    const char* error = dlerror();
    std::string reason = error != nullptr ? error : "unknown error";
    if (reason.rfind(path + ": ", 0) == 0)
        reason.erase(0, path.size() + 2);
    return subject + " cannot be loaded from " + path + ": " + reason;
}

Loaded load()
{
    const auto path = locateCompanion(MediaSupportModule::fileName, CompanionKind::module);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {nullptr, subject + " is missing: " + path};

    // Its symbols stay its own (RTLD_LOCAL), and a library it lacks fails here rather than
    // at a first call halfway through a render (RTLD_NOW).
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return {nullptr, loadError(path)};
    using Entry = decltype(&orvella_media_module);
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "orvella_media_module"));
    const OrvellaMediaModule* module = entry != nullptr ? entry() : nullptr;
    std::string refusal;
    if (module != nullptr && module->interfaceVersion != MediaSupport::interfaceVersion)
        refusal = subject + " comes from another build (interface version " +
                  std::to_string(module->interfaceVersion) + ", this program's " +
                  std::to_string(MediaSupport::interfaceVersion) + "): " + path;
    else if (module == nullptr || module->support == nullptr)
        refusal = subject + " is not a media module of this program: " + path;
    if (!refusal.empty())
    {
        dlclose(handle);
        return {nullptr, refusal};
    }
    // Never closed: what it made may live until the process ends.
    return {module->support, {}};
}
} // namespace

MediaSupport* MediaSupportModule::get(std::string& why)
{
    static const Loaded loaded = load();
    if (loaded.support == nullptr)
        why = loaded.failure;
    return loaded.support;
}
