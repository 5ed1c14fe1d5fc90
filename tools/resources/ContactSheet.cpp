#include "ContactSheet.h"

#include "BinaryData.h"

namespace
{
const juce::Colour pageColour{0xff16181b};
const juce::Colour panelColour{0xff2a2e34};
const juce::Colour captionColour{0xffb5bcc5};

juce::Image picture(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

juce::String sizeText(const juce::Image& image, int bytes)
{
    return juce::String(image.getWidth()) + " x " + juce::String(image.getHeight()) + ", " +
           juce::String(bytes) + " bytes";
}

ObjModel loadHead()
{
    ObjModel model;
    model.load(juce::String::fromUTF8(BinaryData::Head_obj, BinaryData::Head_objSize));
    return model;
}
} // namespace

ContactSheet::ContactSheet()
    : typeface(juce::Typeface::createSystemTypefaceFor(BinaryData::RobotoRegular_ttf,
                                                       BinaryData::RobotoRegular_ttfSize)),
      head(loadHead()), mockup(head, typeface)
{
}

juce::Image ContactSheet::paint() const
{
    juce::Image page(juce::Image::RGB, pageWidth, 4000, true);
    juce::Graphics g(page);
    g.fillAll(pageColour);
    int y = paintTitle(g,
                       "Orvella embedded resources: the window put together from them (head view, "
                       "goniometer, welcome panel)",
                       margin);
    y = paintMockups(g, y);
    y = paintTitle(g, "Pictures as embedded", y);
    y = paintPictures(g, y);
    y = paintTitle(g, "Filmstrips, every 10th frame (frame k at row 70 k), on the dial panel's colour", y);
    y = paintStrip(g, y, "bouton_360_70x70_png (dot at 2k degrees)",
                   picture(BinaryData::bouton_360_70x70_png, BinaryData::bouton_360_70x70_pngSize), 10);
    y = paintStrip(g, y, "bouton_AW_70x70_png (inner 60 x 60 shown by the width dial)",
                   picture(BinaryData::bouton_AW_70x70_png, BinaryData::bouton_AW_70x70_pngSize), 10);
    y = paintStrip(g, y, "bouton_G_70x70_png",
                   picture(BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize), 10);
    y = paintZoomedFrames(g, y);
    y = paintTitle(g, "Small pictures (1:1 and enlarged)", y);
    y = paintSmallPictures(g, y);
    y = paintTitle(g,
                   "Head_obj: shaded (front, three-quarter, side, back) and as the head view's points (back, "
                   "left, right, top, face)",
                   y);
    y = paintHead(g, y);
    return page.getClippedImage({0, 0, pageWidth, y + margin}).createCopy();
}

// Text and rules keep their colour to themselves: an image drawn later takes the current
// colour's opacity.
int ContactSheet::paintTitle(juce::Graphics& g, const juce::String& text, int y) const
{
    const juce::Graphics::ScopedSaveState state(g);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(typeface).withHeight(20.0f));
    g.drawText(text, margin, y, pageWidth - 2 * margin, 26, juce::Justification::centredLeft);
    g.setColour(juce::Colour(0xff5ec5da).withAlpha(0.5f));
    g.fillRect(margin, y + 30, pageWidth - 2 * margin, 1);
    return y + 44;
}

void ContactSheet::paintCaption(juce::Graphics& g, const juce::String& text, int x, int y) const
{
    const juce::Graphics::ScopedSaveState state(g);
    g.setColour(captionColour);
    g.setFont(juce::Font(typeface).withHeight(14.0f));
    g.drawSingleLineText(text, x, y + 14);
}

int ContactSheet::paintMockups(juce::Graphics& g, int y) const
{
    const EditorMockup::View views[] = {EditorMockup::View::head, EditorMockup::View::goniometer,
                                        EditorMockup::View::welcome};
    for (int i = 0; i < 3; ++i)
        g.drawImageAt(mockup.paint(views[i]), margin + i * (520 + margin), y);
    return y + 400 + 2 * margin;
}

int ContactSheet::paintPictures(juce::Graphics& g, int y) const
{
    const auto head =
        picture(BinaryData::InterfaceOrvellatete3D_nue_jpg, BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    const auto gonio = picture(BinaryData::InterfaceOrvellagoniometre_nue_jpg,
                               BinaryData::InterfaceOrvellagoniometre_nue_jpgSize);
    const auto welcome = picture(BinaryData::welcome_png, BinaryData::welcome_pngSize);
    paintCaption(g,
                 "InterfaceOrvellatete3D_nue_jpg, " +
                     sizeText(head, BinaryData::InterfaceOrvellatete3D_nue_jpgSize),
                 margin, y);
    paintCaption(g,
                 "InterfaceOrvellagoniometre_nue_jpg, " +
                     sizeText(gonio, BinaryData::InterfaceOrvellagoniometre_nue_jpgSize),
                 margin + 544, y);
    paintCaption(g, "welcome_png, " + sizeText(welcome, BinaryData::welcome_pngSize), margin + 1088, y);
    g.drawImageAt(head, margin, y + 22);
    g.drawImageAt(gonio, margin + 544, y + 22);
    g.drawImageAt(welcome, margin + 1088, y + 22);
    g.setColour(juce::Colour(0xffff4060));
    g.drawRect(margin + 143, y + 22 + 43, 250, 250, 1);
    paintCaption(g, "red frame: the head view's cut (143, 43, 250 x 250)", margin, y + 430);
    return y + 430 + 2 * margin;
}

int ContactSheet::paintStrip(juce::Graphics& g, int y, const juce::String& name, const juce::Image& strip,
                             int step) const
{
    const int frames = strip.getHeight() / 70;
    paintCaption(g,
                 name + ", " + juce::String(strip.getWidth()) + " x " + juce::String(strip.getHeight()) +
                     ", " + juce::String(frames) + " frames",
                 margin, y);
    y += 22;
    g.setColour(panelColour);
    g.fillRect(margin, y, pageWidth - 2 * margin, 96);
    int x = margin + 8;
    for (int k = 0; k < frames; k += step)
    {
        g.drawImage(strip, x, y + 4, 70, 70, 0, 70 * k, 70, 70);
        paintCaption(g, juce::String(k), x + 28, y + 76);
        x += 78;
    }
    g.drawImage(strip, x, y + 4, 70, 70, 0, 70 * (frames - 1), 70, 70);
    paintCaption(g, juce::String(frames - 1), x + 26, y + 76);
    return y + 96 + margin;
}

int ContactSheet::paintZoomedFrames(juce::Graphics& g, int y) const
{
    const auto width = picture(BinaryData::bouton_AW_70x70_png, BinaryData::bouton_AW_70x70_pngSize);
    const auto gain = picture(BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize);
    const auto turn = picture(BinaryData::bouton_360_70x70_png, BinaryData::bouton_360_70x70_pngSize);
    paintCaption(g,
                 "Enlarged x2: width frames 0, 63, 126; gain frames 0, 63, 126; rotation frames 0, 45, 135",
                 margin, y);
    y += 22;
    g.setColour(panelColour);
    g.fillRect(margin, y, pageWidth - 2 * margin, 156);
    int x = margin + 20;
    const auto draw = [&](const juce::Image& strip, int frame)
    {
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImage(strip, x, y + 8, 140, 140, 0, 70 * frame, 70, 70);
        x += 176;
    };
    for (int k : {0, 63, 126})
        draw(width, k);
    for (int k : {0, 63, 126})
        draw(gain, k);
    for (int k : {0, 45, 135})
        draw(turn, k);
    return y + 156 + margin;
}

void ContactSheet::paintZoomed(juce::Graphics& g, const juce::Image& image, int x, int y, int zoom,
                               const juce::String& caption) const
{
    paintCaption(g, caption, x, y);
    g.drawImageAt(image, x, y + 22);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImage(image, x, y + 30 + image.getHeight(), image.getWidth() * zoom, image.getHeight() * zoom, 0, 0,
                image.getWidth(), image.getHeight());
}

int ContactSheet::paintSmallPictures(juce::Graphics& g, int y) const
{
    g.setColour(panelColour);
    g.fillRect(margin, y, pageWidth - 2 * margin, 330);
    y += 8;
    const auto ramp = picture(BinaryData::vuMeterVertical_png, BinaryData::vuMeterVertical_pngSize);
    paintCaption(g, "vuMeterVertical_png 10 x 143", margin + 10, y);
    g.drawImageAt(ramp, margin + 10, y + 22);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImage(ramp, margin + 40, y + 22, 20, 286, 0, 0, 10, 143);
    paintZoomed(g, picture(BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize), margin + 250, y, 8,
                "WXYZ_png 38 x 7");
    paintZoomed(g, picture(BinaryData::WYZX_png, BinaryData::WYZX_pngSize), margin + 600, y, 8,
                "WYZX_png 38 x 7");
    paintZoomed(g, picture(BinaryData::engrenage_png, BinaryData::engrenage_pngSize), margin + 950, y, 8,
                "engrenage_png 22 x 22");
    paintZoomed(g, picture(BinaryData::vue_off_png, BinaryData::vue_off_pngSize), margin + 1160, y, 8,
                "vue_off_png 19 x 19");
    paintZoomed(g, picture(BinaryData::vue_on_png, BinaryData::vue_on_pngSize), margin + 1360, y, 8,
                "vue_on_png 19 x 19");
    return y + 330 + margin;
}

int ContactSheet::paintHead(juce::Graphics& g, int y) const
{
    const HeadPreview preview(head);
    int x = margin;
    for (float yaw : {0.0f, 40.0f, 90.0f, 180.0f})
    {
        g.setColour(panelColour);
        g.fillRect(x, y, 250, 250);
        g.drawImageAt(preview.shaded(yaw, 250), x, y);
        x += 250 + 12;
    }
    y += 250 + 12;

    const auto background =
        picture(BinaryData::InterfaceOrvellatete3D_nue_jpg, BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    const auto backdrop = background.getClippedImage({143, 43, 250, 250});
    const HeadPreview::Angles angles[] = {{0.5f, 0.5f, 0.5f},
                                          {0.25f, 0.5f, 0.5f},
                                          {0.75f, 0.5f, 0.5f},
                                          {0.5f, 0.75f, 0.5f},
                                          {0.0f, 0.5f, 0.5f}};
    x = margin;
    for (const auto& a : angles)
    {
        g.drawImageAt(preview.points(backdrop, a), x, y);
        x += 250 + 12;
    }
    int shapes = head.shapes.size(), vertices = 0, triangles = 0;
    for (const auto* s : head.shapes)
    {
        vertices += s->mesh.vertices.size();
        triangles += s->mesh.indices.size() / 3;
    }
    paintCaption(g,
                 "Head_obj: " + juce::String(shapes) + " shape, " + juce::String(vertices) + " vertices, " +
                     juce::String(triangles) + " triangles, " + juce::String(BinaryData::Head_objSize) +
                     " bytes",
                 margin, y + 258);
    return y + 258 + 22;
}
