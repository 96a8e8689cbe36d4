#version 120

// Puts a node of the straightening mesh on the viewport, which the straightened frame fills, and
// hands on where in the lens's frame (the texture) its pixel comes from.

attribute vec2 node;    // straightened frame's pixels: centres at whole numbers, y down
attribute vec2 source;  // lens's frame's pixels, the same way

uniform vec2 frame_size;  // both frames' width and height in pixels

varying vec2 frameCoord;

void main() {
    // From the viewport's top-left corner, 0 to 1 across and down.
    vec2 across = (node + 0.5) / frame_size;
    gl_Position = vec4(2.0 * across.x - 1.0, 1.0 - 2.0 * across.y, 0.0, 1.0);
    // The texture's rows are the frame's from the top; texel centres lie half a texel in.
    frameCoord = (source + 0.5) / frame_size;
}
