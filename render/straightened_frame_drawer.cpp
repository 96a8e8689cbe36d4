/*
 * Straightens a lens's frames on the GPU by drawing a fixed mesh textured with the current frame.
 * The constructor uploads the mesh's nodes, sources and indices once and reserves a texture of the
 * frame's size. Each draw() then replaces the texture's pixels, feeds both vertex streams to the
 * shaders and draws the triangles, putting the depth test back as it found it.
 */
#include <GL/glew.h>

#include "straightened_frame_drawer.h"

#include <vector>

namespace {

// The vertex streams' locations, as the shaders' attributes are bound to them.
const char* const kAttributes[] = {"node", "source"};
// Each number is the name's index in kAttributes, since ShaderProgram binds name i to location i;
// the two must change together.
constexpr GLuint kNodeLocation = 0, kSourceLocation = 1;
// The mesh's indices go to GL as they are.
static_assert(sizeof(unsigned) == sizeof(GLuint));

// Each vertex: its node, then its source (two floats each, pixels).
std::vector<float> interleavedVertices(const arv::detail::StraighteningMesh& mesh) {
    // Vertex 1 fills floats 4 to 7, its node before its source, which the stride and offset in
    // draw() count on.
    std::vector<float> vertices;
    vertices.reserve(4 * mesh.nodes.size());
    for (size_t i = 0; i < mesh.nodes.size(); ++i)
        vertices.insert(vertices.end(),
                        {mesh.nodes[i].x, mesh.nodes[i].y, mesh.sources[i].x, mesh.sources[i].y});
    return vertices;
}

}  // namespace

StraightenedFrameDrawer::StraightenedFrameDrawer(const std::string& vertexShader,
                                                 const std::string& fragmentShader,
                                                 const arv::detail::StraighteningMesh& mesh)
    : program_(vertexShader, fragmentShader, NameList(kAttributes, 2), "", NameList()),
      frameSize_(mesh.view.imageSize),
      indexCount_(static_cast<GLsizei>(mesh.triangles.size())) {
    const std::vector<float> vertices = interleavedVertices(mesh);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.triangles.size() * sizeof(unsigned),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, frameSize_.width, frameSize_.height, 0, GL_BGR,
                 GL_UNSIGNED_BYTE, nullptr);
    // The GL's default minifying filter reads mipmaps, and none are made here; without a plain
    // filter the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Beyond the frame the texture reads the border's black (the default border colour), blended
    // at the edge as cv::remap blends its constant border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glBindTexture(GL_TEXTURE_2D, 0);
}

StraightenedFrameDrawer::~StraightenedFrameDrawer() {
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    program_.deleteProgram();
}

void StraightenedFrameDrawer::draw(const cv::Mat& frame) {
    // Checked before any GL call, so a frame of another type or size throws with the GL state
    // untouched.
    CV_Assert(frame.type() == CV_8UC3 && frame.size() == frameSize_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows as the frame lays them out, however they are padded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length is in pixels: a 640-pixel-wide frame cut from a 1280-pixel-wide image has a
    // step of 3840 bytes, which at 3 bytes a pixel gives 1280.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(frame.step / frame.elemSize()));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.cols, frame.rows, GL_BGR, GL_UNSIGNED_BYTE,
                    frame.data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    // With the test off the GL writes no depth either, so the frame cannot hide what is drawn
    // after it.
    glDisable(GL_DEPTH_TEST);
    program_.use();
    const float size[] = {static_cast<float>(frameSize_.width),
                          static_cast<float>(frameSize_.height)};
    program_.setVec2("frame_size", size);
    program_.setTexture("frame", texture_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glEnableVertexAttribArray(kNodeLocation);
    glEnableVertexAttribArray(kSourceLocation);
    const GLsizei stride = 4 * sizeof(float);
    glVertexAttribPointer(kNodeLocation, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    // The source starts 2 floats, 8 bytes, into each 16-byte vertex; with a buffer bound the
    // pointer is a byte offset.
    glVertexAttribPointer(kSourceLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(kNodeLocation);
    glDisableVertexAttribArray(kSourceLocation);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program_.unuse();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (depthTest) glEnable(GL_DEPTH_TEST);
}
