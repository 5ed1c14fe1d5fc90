// Writes the contact sheet of the embedded resources:
//   orvella_contact_sheet <output.png>
#include "ContactSheet.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvella_contact_sheet <output.png>\n";
        return 2;
    }
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    juce::FileOutputStream out(target);
    if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        return 1;
    return juce::PNGImageFormat().writeImageToStream(ContactSheet().paint(), out) ? 0 : 1;
}
