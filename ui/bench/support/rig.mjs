// A large rig for interface benchmarks: RGBWA+UV pars and beams in a show document.
export function largeRig(pars = 200, beams = 100) {
  const fixtures = [];
  let id = 1;
  for (let i = 0; i < pars; i += 1) {
    fixtures.push({
      id: id++,
      name: `Par ${i + 1}`,
      profile: "projecteur-rgbwa-uv-10",
      mode: "10",
      universe: 1 + Math.floor(i / 50),
      address: 1 + (i % 50) * 10,
      x: (i + 0.5) / pars,
      y: 0.3,
    });
  }
  for (let i = 0; i < beams; i += 1) {
    fixtures.push({
      id: id++,
      name: `Beam ${i + 1}`,
      profile: "shehds-beam-350-17r",
      mode: "16",
      universe: 10 + Math.floor(i / 32),
      address: 1 + (i % 32) * 16,
      x: (i + 0.5) / beams,
      y: 0.1,
    });
  }
  return { version: 1, name: "Grande salle", fixtures };
}
