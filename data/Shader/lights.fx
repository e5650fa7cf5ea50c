// Per-pixel point lighting: the object's material lit by the first light, with its colour map.
// Techniques: PerPixelPointLighting, and PerPixelPointLightingTrans for translucent subsets.

shared {
  struct Material {
    vec4 ambient;
    vec4 diffuse;
    vec4 emissive;
    vec4 specular;
    float shininess;
  };

  struct Light {
    vec3 dir;
    vec3 pos;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float spotInnerCone;
    float spotOuterCone;
    float radius;  // 0: no fall-off
  };

  uniform mat4 worldMatrix;
  uniform mat4 worldViewProjectionMatrix;
  uniform mat4 worldInverseTransposeMatrix;
  uniform vec3 cameraPos;
  uniform vec4 globalAmbient;
  uniform Material material;
  uniform Light light;
  uniform Light lights[8];
  uniform sampler2D colorMapTexture;

  varying vec3 worldPos;
  varying vec3 worldNormal;
  varying vec2 texCoord;

  // The lit colour of a surface point with normal n (world space, unit length).
  vec4 PointLighting(vec3 n, vec3 p, vec4 texel) {
    vec3 toLight = light.pos - p;
    float distance = length(toLight);
    vec3 l = distance > 0.0 ? toLight / distance : vec3(0.0, 1.0, 0.0);
    float fade = light.radius > 0.0 ? clamp(1.0 - distance / light.radius, 0.0, 1.0) : 1.0;
    vec3 v = normalize(cameraPos - p);
    float nDotL = max(dot(n, l), 0.0);
    float spec = nDotL > 0.0 ? pow(max(dot(n, normalize(l + v)), 0.0), max(material.shininess, 1.0)) : 0.0;
    vec3 colour = material.emissive.rgb +
                  (globalAmbient.rgb + light.ambient.rgb) * material.ambient.rgb * texel.rgb +
                  fade * nDotL * light.diffuse.rgb * material.diffuse.rgb * texel.rgb +
                  fade * spec * light.specular.rgb * material.specular.rgb;
    return vec4(colour, material.diffuse.a * texel.a);
  }
}

sampler colorMapTexture {
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
}

vertex LightingVS {
  void main() {
    vec4 position = vec4(inPosition, 1.0);
    worldPos = (worldMatrix * position).xyz;
    worldNormal = mat3(worldInverseTransposeMatrix) * inNormal;
    texCoord = inTexCoord0;
    gl_Position = worldViewProjectionMatrix * position;
  }
}

fragment LightingFS {
  // The interpolated normal; for vertices without normals the face's own, turned to the viewer.
  vec3 SurfaceNormal() {
    if (dot(worldNormal, worldNormal) > 1e-12) return normalize(worldNormal);
    vec3 n = normalize(cross(dFdx(worldPos), dFdy(worldPos)));
    return dot(n, cameraPos - worldPos) < 0.0 ? -n : n;
  }
  void main() {
    gl_FragColor = PointLighting(SurfaceNormal(), worldPos, texture2D(colorMapTexture, texCoord));
  }
}

technique PerPixelPointLighting {
  pass P0 {
    VertexShader = LightingVS;
    FragmentShader = LightingFS;
  }
}

technique PerPixelPointLightingTrans {
  pass P0 {
    VertexShader = LightingVS;
    FragmentShader = LightingFS;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    ZWriteEnable = false;
  }
}
