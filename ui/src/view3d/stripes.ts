// A gobo's angular pattern as one row of texels: the mean brightness along the radius at each angle.
export const kStripeTexels = 256;

/** `image` is RGBA, `size` × `size`; returns 256 grey texels. */
export function stripeTexels(image: ArrayLike<number>, size: number): Uint8Array {
  const half = size / 2;
  const means = new Float64Array(kStripeTexels);
  let m = 0.001;
  for (let i = 0; i < kStripeTexels; i += 1) {
    const angle = (2 * Math.PI * i) / kStripeTexels;
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    let sum = 0;
    let n = 0;
    for (let step = 0; step <= 19; step += 1) {
      const r = (0.12 + 0.04 * step) * half;
      const x = Math.min(size - 1, Math.max(0, Math.floor(half + c * r)));
      const y = Math.min(size - 1, Math.max(0, Math.floor(half + s * r)));
      sum += image[(y * size + x) * 4]!;
      n += 1;
    }
    means[i] = sum / n / 255;
    m = Math.max(m, means[i]!);
  }
  const out = new Uint8Array(kStripeTexels);
  for (let i = 0; i < kStripeTexels; i += 1) out[i] = Math.round(255 * Math.max(0.4, means[i]! / m) * Math.min(1, 0.6 + m));
  return out;
}
