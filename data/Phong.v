#version 120

// Transforms a vertex into eye space for per-fragment Phong lighting.

attribute vec3 position;
attribute vec3 normal;
attribute vec2 texCoord;
attribute vec3 tangents;

uniform mat4 projection_matrix;
uniform mat4 view_matrix;
uniform mat4 viewIT_matrix;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec2 surfaceTexCoord;

void main() {
    vec4 eye = view_matrix * vec4(position, 1.0);
    eyePosition = eye.xyz;
    // The view matrix scales the model, so the transformed normal needs renormalising.
    eyeNormal = normalize((viewIT_matrix * vec4(normal, 0.0)).xyz);
    // A tangent lies in the surface and so transforms like any direction on it.
    eyeTangent = (view_matrix * vec4(tangents, 0.0)).xyz;
    surfaceTexCoord = texCoord;
    gl_Position = projection_matrix * eye;
}
