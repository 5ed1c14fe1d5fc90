/*
 * Turns images into PNG or JPEG bytes in memory. The PNG path hands the work to JUCE, while the
 * JPEG path drives libjpeg through its required sequence: create, set the destination, describe
 * the input, apply defaults, adjust them, then write rows and finish. Each call owns its encoder
 * and shares nothing with other calls.
 */
#include "ImageEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace ImageEncoding
{
juce::MemoryBlock png(const juce::Image& image)
{
    jassert(image.getFormat() == juce::Image::ARGB);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// libjpeg directly rather than JUCE's writer, which halves the colour resolution: at full
// colour resolution the small coloured captions keep their edges.
juce::MemoryBlock jpeg(const juce::Image& image, float quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and zero size makes libjpeg allocate the output itself and grow
    // it as needed; the caller then has to release it with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.getWidth());
    info.image_height = static_cast<JDIMENSION>(image.getHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also overwrite the
    // sampling factors, so the loop below must follow.
    jpeg_set_defaults(&info);
    // Quality is a fraction here: 0.9 becomes 90 on libjpeg's scale.
    jpeg_set_quality(&info, juce::roundToInt(quality * 100.0f), TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    // Computes Huffman tables for this picture, which reduces the size without altering the
    // pixels.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.getWidth()) * 3);
    while (info.next_scanline < info.image_height)
    {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = pixels.getPixelColour(x, y);
            row[static_cast<size_t>(x) * 3] = colour.getRed();
            row[static_cast<size_t>(x) * 3 + 1] = colour.getGreen();
            row[static_cast<size_t>(x) * 3 + 2] = colour.getBlue();
        }
        JSAMPROW rows[] = {row.data()};
        // Writing a row advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    // The bytes are copied out before the buffer is freed, and after finishing, when the pointer
    // and size are final.
    juce::MemoryBlock bytes(buffer, size);
    std::free(buffer);
    return bytes;
}
} // namespace ImageEncoding
