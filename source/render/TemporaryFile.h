#pragma once

#include <juce_core/juce_core.h>

// A file written under a hidden temporary name next to its final name and renamed to it only
// once complete, so that no reader ever finds a half-written file under the final name (and
// an existing file of that name stays until the new one replaces it whole). Until commit
// succeeds, destroying the object removes whatever was written under the temporary name.
class TemporaryFile
{
  public:
    // Chooses a temporary name that no file has yet; creates nothing.
    explicit TemporaryFile(const juce::File& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Why nothing can be written as `target` (no such folder, a folder of that name, a folder
    // without write access); empty when it can.
    static juce::String whyNotWritable(const juce::File& target);

    const juce::File& target() const { return finalFile; }
    const juce::File& path() const { return temporary; }

    // Renames the temporary file to the target. Returns an empty text on success, else the
    // reason (the temporary file is then still removed at the end).
    juce::String commit();

  private:
    const juce::File finalFile;
    const juce::File temporary;
    bool committed = false;
};
