#version 120

// The lens's frame where the straightened pixel's ray lands, filtered bilinearly; the texture's
// border (black) beyond the frame.

uniform sampler2D frame;

varying vec2 frameCoord;

void main() { gl_FragColor = vec4(texture2D(frame, frameCoord).rgb, 1.0); }
