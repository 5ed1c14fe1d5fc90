// VST2 hosts show the vendor version as a decimal number with one digit per version part
// (1.2.0 is 120). JUCE 7 reports the raw hex code (66048) for major versions of 1 and above,
// so the plug-in's entry point wraps JUCE's and answers that one query itself.

#include <pluginterfaces/fst/aeffectx.h>

extern "C" AEffect* juceVSTPluginMain(audioMasterCallback host);

namespace
{
constexpr int decimalVersion(int hexVersion)
{
    return ((hexVersion >> 16) & 0xff) * 100 + ((hexVersion >> 8) & 0xff) * 10 + (hexVersion & 0xff);
}
static_assert(decimalVersion(0x10200) == 120);

AEffectDispatcherProc juceDispatcher = nullptr;

t_fstPtrInt dispatcher(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* ptr, float opt)
{
    if (opcode == effGetVendorVersion)
        return decimalVersion(JucePlugin_VersionCode);
    return juceDispatcher(effect, opcode, index, value, ptr, opt);
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    AEffect* effect = juceVSTPluginMain(host);
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = dispatcher;
    }
    return effect;
}
