#version 120

// Phong lighting of a textured surface under one light. The light is a homogeneous position,
// w = 0 making it a direction towards the light and w = 1 a point light, given as in the usual
// eye space whose z axis points at the viewer. The viewer's projection keeps depth as z, which
// puts the viewer on the -z side; reading the light's z along the direction to the viewer keeps
// a light "in front" in front either way.

uniform mat4 projection_matrix;
uniform vec4 light;
uniform float glossiness;
uniform vec3 surfaceColor;
uniform sampler2D color_texture;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec2 surfaceTexCoord;

const float ambient = 0.3;          // keeps the side away from the light readable
const float shininess = 32.0;       // width of the highlight
const float strandWeight = 0.25;    // share of the sheen along the tangent

// Kajiya-Kay highlight along the tangent, the sheen that fur and brushed surfaces show across
// their texture's u direction. Meshes without usable tangents get none.
float strandHighlight(vec3 n, vec3 halfway) {
    vec3 t = eyeTangent - n * dot(n, eyeTangent);
    float lengthSquared = dot(t, t);
    if (!(lengthSquared > 1e-8)) return 0.0;  // negated so that non-numbers return too
    float cosine = dot(t, halfway) * inversesqrt(lengthSquared);
    return pow(sqrt(max(1.0 - cosine * cosine, 0.0)), shininess);
}

// Depth grows along the projection's third row, so the viewer lies the other way. It is taken
// as one direction for every fragment (exact for a parallel projection), so the fragment reads
// it from the projection rather than have every vertex carry it.
vec3 viewerDirection() {
    return -vec3(projection_matrix[0][2], projection_matrix[1][2], projection_matrix[2][2]);
}

void main() {
    vec3 n = normalize(eyeNormal);
    vec3 toViewer = normalize(viewerDirection());
    vec3 lightPosition = vec3(light.xy, 0.0) + light.z * toViewer;
    vec3 toLight = normalize(lightPosition - eyePosition * light.w);

    float diffuse = max(dot(n, toLight), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 reflected = reflect(-toLight, n);
        float phong = pow(max(dot(reflected, toViewer), 0.0), shininess);
        vec3 halfway = normalize(toLight + toViewer);
        specular = glossiness * mix(phong, strandHighlight(n, halfway), strandWeight);
    }

    vec3 base = surfaceColor * texture2D(color_texture, surfaceTexCoord).rgb;
    gl_FragColor = vec4(base * (ambient + (1.0 - ambient) * diffuse) + vec3(specular), 1.0);
}
