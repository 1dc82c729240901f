// Small rigs of built-in profiles that page tests write into their shows.

/** An RGBWA-UV par, ten channels each from address 1 of universe 1. */
export const par = (id: number, x: number, y = 0.4) => ({
  id,
  name: `Par ${id}`,
  profile: "projecteur-rgbwa-uv-10",
  mode: "10",
  universe: 1,
  address: 1 + (id - 1) * 10,
  x,
  y,
});

/** A beam moving head, sixteen channels each on universe 2, numbered from 3. */
export const beam = (id: number, x: number, y = 0.1) => ({
  id,
  name: `Beam ${id}`,
  profile: "shehds-beam-350-17r",
  mode: "16",
  universe: 2,
  address: 1 + (id - 3) * 16,
  x,
  y,
});
