// The beam cone's material: additive, fading along the beam, denser at its core, striped by the gobo.
import { AdditiveBlending, Color, DoubleSide, ShaderMaterial, type Texture } from "three";

// How much the beam fades along its length: strongest in thin haze, as the eye sees it.
export function fadeAmount(haze: number): number {
  return 0.95 - 0.6 * haze;
}

/** The cone's brightness at t (0 at the lens, 1 at the end) in the given haze, as the shader draws it. */
export function beamFade(t: number, haze: number): number {
  const f = fadeAmount(haze);
  return 1 + (Math.pow(1 - t, 1.6) - 1) * f;
}

const vertexShader = /* glsl */ `
varying vec2 vUv;
varying vec3 vViewPosition;
varying vec3 vViewNormal;
void main() {
  vUv = uv;
  vec4 viewPosition = modelViewMatrix * vec4(position, 1.0);
  vViewPosition = viewPosition.xyz;
  vViewNormal = normalMatrix * normal;
  gl_Position = projectionMatrix * viewPosition;
}
`;

const fragmentShader = /* glsl */ `
uniform vec3 colour;
uniform float opacity;
uniform float haze;
uniform float soft;
uniform float rot;
uniform sampler2D stripe;
varying vec2 vUv;
varying vec3 vViewPosition;
varying vec3 vViewNormal;
void main() {
  float t = 1.0 - vUv.y;
  float fade = mix(1.0, pow(1.0 - t, 1.6), ${fadeAmount(0).toFixed(2)} - ${(fadeAmount(0) - fadeAmount(1)).toFixed(2)} * haze);
  float facing = abs(dot(normalize(vViewNormal), normalize(-vViewPosition)));
  float core = pow(facing, mix(2.2, 0.8, soft));
  float band = texture2D(stripe, vec2(vUv.x + rot, 0.5)).r;
  gl_FragColor = vec4(colour, opacity * fade * core * band);
  #include <colorspace_fragment>
}
`;

export function beamConeMaterial(stripe: Texture): ShaderMaterial {
  return new ShaderMaterial({
    uniforms: {
      colour: { value: new Color(0xffffff) },
      opacity: { value: 0.3 },
      haze: { value: 0.5 },
      soft: { value: 0 },
      rot: { value: 0 },
      stripe: { value: stripe },
    },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
    blending: AdditiveBlending,
    side: DoubleSide,
    fog: false,
  });
}
