#pragma once

#include <GL/glew.h>

#include <opencv2/core.hpp>
#include <string>

#include "lens_undistortion.h"
#include "shader_program.h"

// Draws a lens's frames straightened over the whole viewport: each frame goes up as a texture
// and is drawn on the straightening mesh, whose texture coordinates the GPU blends bilinearly as
// cv::remap would; black where the straightened view sees beyond the lens's frame. Lives within
// the GL context it was made in.
class StraightenedFrameDrawer {
  public:
    // The program from the two shader files; the mesh's buffers and a texture of its size.
    StraightenedFrameDrawer(const std::string& vertexShader, const std::string& fragmentShader,
                            const arv::detail::StraighteningMesh& mesh);
    StraightenedFrameDrawer(const StraightenedFrameDrawer&) = delete;
    StraightenedFrameDrawer& operator=(const StraightenedFrameDrawer&) = delete;
    ~StraightenedFrameDrawer();

    cv::Size frameSize() const { return frameSize_; }

    // Uploads frame (8-bit BGR, of frameSize()) and draws it straightened over the viewport,
    // neither testing nor writing depth.
    void draw(const cv::Mat& frame);

  private:
    ShaderProgram program_;
    cv::Size frameSize_;
    GLuint texture_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
    GLsizei indexCount_ = 0;
};
