// Parallax normal mapping: normal mapping whose texture coordinates are shifted along the view by
// the height map (height * scaleBias.x + scaleBias.y). Techniques:
// ParallaxNormalMappingPointLighting, and ParallaxNormalMappingPointLightingTrans for translucent
// subsets. Vertices need a tangent.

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
  uniform vec2 scaleBias;
  uniform vec4 globalAmbient;
  uniform Material material;
  uniform Light light;
  uniform Light lights[8];
  uniform sampler2D colorMapTexture;
  uniform sampler2D normalMapTexture;
  uniform sampler2D heightMapTexture;

  varying vec3 worldPos;
  varying vec3 worldNormal;
  varying vec3 worldTangent;
  varying float tangentSide;
  varying vec2 texCoord;

  // The map's normal (0..1 per channel: x along the texture's u, y up the picture, z out of the
  // surface) in world space, around the surface's unit normal n and tangent t; `side` (the
  // tangent's w) tells on which side of n x t the texture's v grows. A texel that is no unit
  // normal (the engine's plain white texture, bound when the object has no normal map) leaves n.
  vec3 MappedNormal(vec3 encoded, vec3 n, vec3 t, float side) {
    vec3 m = encoded * 2.0 - 1.0;
    if (dot(m, m) > 1.5) return n;
    vec3 up = -side * cross(n, t);
    return normalize(t * m.x + up * m.y + n * m.z);
  }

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

sampler normalMapTexture {
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
}

sampler heightMapTexture {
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
    worldTangent = mat3(worldMatrix) * inTangent.xyz;
    tangentSide = inTangent.w < 0.0 ? -1.0 : 1.0;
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
  // The tangent made perpendicular to n; any direction in the surface when vertices have none.
  vec3 SurfaceTangent(vec3 n) {
    vec3 t = worldTangent - n * dot(n, worldTangent);
    if (dot(t, t) > 1e-12) return normalize(t);
    return normalize(cross(abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), n));
  }
  void main() {
    // The view in tangent space moves the texel looked up by the surface's height there.
    vec3 n0 = SurfaceNormal();
    vec3 t = SurfaceTangent(n0);
    vec3 alongV = tangentSide * cross(n0, t);
    vec3 v = normalize(cameraPos - worldPos);
    vec2 viewInSurface = vec2(dot(v, t), dot(v, alongV));
    float height = texture2D(heightMapTexture, texCoord).r * scaleBias.x + scaleBias.y;
    vec2 uv = texCoord + height * viewInSurface;
    vec3 n = MappedNormal(texture2D(normalMapTexture, uv).rgb, n0, t, tangentSide);
    gl_FragColor = PointLighting(n, worldPos, texture2D(colorMapTexture, uv));
  }
}

technique ParallaxNormalMappingPointLighting {
  pass P0 {
    VertexShader = LightingVS;
    FragmentShader = LightingFS;
  }
}

technique ParallaxNormalMappingPointLightingTrans {
  pass P0 {
    VertexShader = LightingVS;
    FragmentShader = LightingFS;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    ZWriteEnable = false;
  }
}
