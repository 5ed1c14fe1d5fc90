#pragma once

#include "ObjModel.h"

#include <juce_graphics/juce_graphics.h>

// Software pictures of the head model: the cloud of points exactly as the editor's OpenGL
// head view projects it, and a shaded solid to judge the shape.
class HeadPreview
{
  public:
    struct Angles
    {
        float yaw = 0.5f; // parameter values 0..1; 0.5 is the centre
        float pitch = 0.5f;
        float roll = 0.5f;
    };

    explicit HeadPreview(const ObjModel& headModel) : model(headModel) {}

    // Black points at the vertices, over the given 250 x 250 backdrop, with the head view's
    // frustum (near 4, far 10, half-width 1/5.1) and its rotation order.
    juce::Image points(const juce::Image& backdrop, Angles angles) const;

    // A lit solid seen from the given yaw (degrees; 0 looks at the face), orthographic.
    juce::Image shaded(float yawDegrees, int size) const;

  private:
    const ObjModel& model;
};
