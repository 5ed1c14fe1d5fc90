/*
 * Uploads one shape's interleaved vertices and its indices into two GL buffers and owns them until
 * destruction. Construction leaves both buffers bound, replacing whatever was bound before.
 */
#include "ShapeBuffers.h"

#include "HeadVertex.h"

namespace OpenGLDemoClasses
{
using namespace juce::gl;

ShapeBuffers::ShapeBuffers(juce::OpenGLContext& owner, const ObjShape& shape)
    : indexCount(shape.mesh.indices.size()), context(owner)
{
    // Needed only until the constructor ends, because glBufferData copies the bytes.
    const auto vertices = HeadVertex::listOf(shape.mesh);
    context.extensions.glGenBuffers(1, &vertexBuffer);
    context.extensions.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    context.extensions.glBufferData(GL_ARRAY_BUFFER,
                                    static_cast<GLsizeiptr>(vertices.size() * sizeof(HeadVertex)),
                                    vertices.data(), GL_STATIC_DRAW);

    context.extensions.glGenBuffers(1, &indexBuffer);
    context.extensions.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Indices are 32 bits wide, so 36 of them take 144 bytes, and a draw from this buffer has to
    // name GL_UNSIGNED_INT as its index type.
    context.extensions.glBufferData(
        GL_ELEMENT_ARRAY_BUFFER,
        static_cast<GLsizeiptr>(static_cast<size_t>(indexCount) * sizeof(juce::uint32)),
        shape.mesh.indices.getRawDataPointer(), GL_STATIC_DRAW);
}

ShapeBuffers::~ShapeBuffers()
{
    context.extensions.glDeleteBuffers(1, &vertexBuffer);
    context.extensions.glDeleteBuffers(1, &indexBuffer);
}

void ShapeBuffers::bind() const
{
    context.extensions.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    context.extensions.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
}
} // namespace OpenGLDemoClasses
