#include "Lv2ParameterReport.h"

#include <lv2/patch/patch.h>

#include <array>

namespace
{
// The parameter's part of its URI, escaped as JUCE escapes it for the description.
juce::String parameterUriPart(const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(&parameter);
    const auto id = withId != nullptr ? withId->paramID : juce::String(parameter.getParameterIndex());
    return juce::URL::addEscapeChars(id, true);
}

// One patch:Set event: the event header, the object, the property and the value.
using EventSpace = std::array<std::uint64_t, 16>;
} // namespace

Lv2ParameterReport::Lv2ParameterReport(juce::AudioProcessor& processor, const LV2_URID_Map& map,
                                       const char* pluginUri)
{
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&map));
    const auto urid = [&map](const char* uri) { return map.map(map.handle, uri); };
    for (auto* parameter : processor.getParameters())
    {
        const auto uri = juce::String(pluginUri) + ":" + parameterUriPart(*parameter);
        parameters.push_back({parameter, dynamic_cast<const juce::RangedAudioParameter*>(parameter),
                              urid(uri.toRawUTF8())});
    }
    requested.assign(parameters.size(), 0);
    pluginUrid = urid(pluginUri);
    patchGet = urid(LV2_PATCH__Get);
    patchSet = urid(LV2_PATCH__Set);
    patchProperty = urid(LV2_PATCH__property);
    patchValue = urid(LV2_PATCH__value);
    patchSubject = urid(LV2_PATCH__subject);
    blankType = urid(LV2_ATOM__Blank);
}

void Lv2ParameterReport::readRequests(const LV2_Atom_Sequence& input)
{
    if (input.atom.type != forge.Sequence || input.atom.size < sizeof(LV2_Atom_Sequence_Body))
        return;
    for (const auto* event = lv2_atom_sequence_begin(&input.body);
         !lv2_atom_sequence_is_end(&input.body, input.atom.size, event); event = lv2_atom_sequence_next(event))
    {
        const auto type = event->body.type;
        if ((type != forge.Object && type != blankType) || event->body.size < sizeof(LV2_Atom_Object_Body))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype == patchGet)
            request(*object);
    }
}

// Without a property, a patch:Get asks for every parameter; without a subject, it asks the
// plug-in instance itself.
void Lv2ParameterReport::request(const LV2_Atom_Object& get)
{
    const LV2_Atom* subject = nullptr;
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(&get, patchSubject, &subject, patchProperty, &property, 0);
    if (subject != nullptr &&
        (subject->type != forge.URID || reinterpret_cast<const LV2_Atom_URID*>(subject)->body != pluginUrid))
        return;
    if (property == nullptr)
    {
        std::fill(requested.begin(), requested.end(), 1);
        anyRequested = !requested.empty();
        return;
    }
    if (property->type != forge.URID)
        return;
    const auto urid = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].urid == urid)
        {
            requested[i] = 1;
            anyRequested = true;
        }
}

void Lv2ParameterReport::answer(LV2_Atom_Sequence& output, std::uint32_t capacity)
{
    if (!anyRequested || output.atom.type != forge.Sequence || output.atom.size < sizeof(LV2_Atom_Sequence_Body) ||
        output.atom.size > capacity)
        return;
    // Events keep their order in time: the answers come at the time of the last event.
    std::int64_t frame = 0;
    for (const auto* event = lv2_atom_sequence_begin(&output.body);
         !lv2_atom_sequence_is_end(&output.body, output.atom.size, event); event = lv2_atom_sequence_next(event))
        frame = std::max(frame, event->time.frames);

    anyRequested = false;
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (requested[i] == 0)
            continue;
        if (append(output, capacity, frame, parameters[i]))
            requested[i] = 0;
        else
            anyRequested = true;
    }
}

bool Lv2ParameterReport::append(LV2_Atom_Sequence& output, std::uint32_t capacity, std::int64_t frame,
                                const Reported& reported)
{
    const float normalised = reported.parameter->getValue();
    const float value = reported.ranged != nullptr ? reported.ranged->convertFrom0to1(normalised) : normalised;

    EventSpace space{};
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(space.data()), sizeof(space));
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_object(&forge, &object, 0, patchSet);
    lv2_atom_forge_key(&forge, patchProperty);
    lv2_atom_forge_urid(&forge, reported.urid);
    lv2_atom_forge_key(&forge, patchValue);
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &object);

    const auto* event = reinterpret_cast<const LV2_Atom_Event*>(space.data());
    return lv2_atom_sequence_append_event(&output, capacity, event) != nullptr;
}
