// Water surface: the reflection and refraction the water rendered into its own targets, looked
// up where the surface point lies in each pass's picture, rippled by moving waves, mixed by the
// viewing angle and lit by a sun glint. Technique: Water.

shared {
  uniform mat4 xWorld;
  uniform mat4 xView;
  uniform mat4 xReflectionView;
  uniform mat4 xProjection;
  uniform sampler2D xReflectionMap;
  uniform sampler2D xRefractionMap;
  uniform sampler2D xWaterBumpMap;
  uniform float xWaveLength;
  uniform float xWaveHeight;
  uniform vec3 xCamPos;
  uniform float xTime;
  uniform float xWindForce;
  uniform vec3 xWindDirection;
  uniform vec3 xLightDirection;

  varying vec4 reflectionPos;
  varying vec4 refractionPos;
  varying vec3 worldPos;
}

sampler xReflectionMap {
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = None;
  AddressU = Mirror;
  AddressV = Mirror;
}

sampler xRefractionMap {
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = None;
  AddressU = Mirror;
  AddressV = Mirror;
}

sampler xWaterBumpMap {
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
}

vertex WaterVS {
  void main() {
    vec4 world = xWorld * vec4(inPosition, 1.0);
    worldPos = world.xyz;
    reflectionPos = xProjection * (xReflectionView * world);
    refractionPos = xProjection * (xView * world);
    gl_Position = refractionPos;
  }
}

fragment WaterFS {
  // Where a clip position lies in a target's picture (v = 0 at the top row).
  vec2 Projected(vec4 p) {
    return vec2(p.x / p.w * 0.5 + 0.5, -p.y / p.w * 0.5 + 0.5);
  }
  void main() {
    vec2 wind = xWindDirection.xz;
    wind = dot(wind, wind) > 0.0 ? normalize(wind) : vec2(1.0, 0.0);
    vec2 waveCoord = worldPos.xz / max(xWaveLength, 0.001) + xTime * xWindForce * wind;
    // Two crossing waves, roughened by the bump map (a plain map adds a constant shift only).
    vec2 phase = waveCoord * 6.2831853;
    vec2 ripple = vec2(sin(phase.x + 0.5 * phase.y), cos(phase.y - 0.3 * phase.x));
    vec2 bump = texture2D(xWaterBumpMap, waveCoord).rg * 2.0 - 1.0;
    vec2 perturbation = xWaveHeight * 0.02 * (ripple + 0.5 * bump);

    vec4 reflection = texture2D(xReflectionMap, Projected(reflectionPos) + perturbation);
    vec4 refraction = texture2D(xRefractionMap, Projected(refractionPos) + perturbation);

    vec3 normal = normalize(vec3(perturbation.x * 4.0, 1.0, perturbation.y * 4.0));
    vec3 toEye = normalize(xCamPos - worldPos);
    // Looking straight down shows the depth, a grazing look the reflection.
    float fresnel = clamp(dot(toEye, normal), 0.0, 1.0);
    vec3 colour = mix(reflection.rgb, refraction.rgb, fresnel);
    colour = mix(colour, vec3(0.3, 0.35, 0.5), 0.2);

    vec3 light = normalize(xLightDirection);
    float glint = pow(max(dot(reflect(light, normal), toEye), 0.0), 64.0);
    gl_FragColor = vec4(colour + vec3(glint), 1.0);
  }
}

technique Water {
  pass {
    VertexShader = WaterVS;
    FragmentShader = WaterFS;
  }
}
