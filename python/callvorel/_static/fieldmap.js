// The field maps of the page's sphere: |E|^2 on the xz and yz planes, from /api/fieldmap with the
// page's own address (its request), drawn on a logarithmic colour scale with the sphere's surface
// (and a layered sphere's interfaces).
"use strict";

(() => {
  const PLANES = ["xz", "yz"];
  const DECADES = 6;  // the colours span 10^-6 of the largest |E|^2 up to it
  let shownFor = null;

  // A colour from dark blue through green to yellow for t in [0, 1].
  function colour(t) {
    const stops = [[13, 8, 135], [84, 2, 163], [139, 10, 165], [185, 50, 137], [219, 92, 104],
                   [244, 136, 73], [254, 188, 43], [240, 249, 33]];
    const s = Math.min(Math.max(t, 0), 1) * (stops.length - 1);
    const i = Math.min(Math.floor(s), stops.length - 2), f = s - i;
    return stops[i].map((c, k) => Math.round(c + f * (stops[i + 1][k] - c)));
  }

  function draw(canvas, answer) {
    const n = answer.points, rows = answer.log10_e2;
    let top = -Infinity;
    for (const row of rows) for (const v of row) top = Math.max(top, v);
    const bottom = top - DECADES;
    const image = new ImageData(n, n);
    for (let i = 0; i < n; ++i) {
      for (let j = 0; j < n; ++j) {
        const [r, g, b] = colour((rows[i][j] - bottom) / DECADES);
        const k = 4 * ((n - 1 - i) * n + j);  // v upwards
        image.data.set([r, g, b, 255], k);
      }
    }
    const scratch = document.createElement("canvas");
    scratch.width = scratch.height = n;
    scratch.getContext("2d").putImageData(image, 0, 0);
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.drawImage(scratch, 0, 0, canvas.width, canvas.height);
    // the sphere's surface, and for a layered sphere every interface inside it
    context.strokeStyle = "white";
    context.lineWidth = 1;
    for (const x of answer.layers_x || [answer.x]) {
      context.beginPath();
      const radius = canvas.width * x / (2 * answer.extent);
      context.arc(canvas.width / 2, canvas.height / 2, radius, 0, 2 * Math.PI);
      context.stroke();
    }
    const caption = document.getElementById("fieldmap-" + answer.plane + "-scale");
    caption.textContent = `|E|² from 10^${bottom.toFixed(1)} to 10^${top.toFixed(1)}, ` +
      `${answer.plane} plane, ±${answer.extent.toPrecision(4)} in k·r`;
  }

  function clear() {
    for (const plane of PLANES) {
      const canvas = document.getElementById("fieldmap-" + plane);
      canvas.getContext("2d").clearRect(0, 0, canvas.width, canvas.height);
      document.getElementById("fieldmap-" + plane + "-scale").textContent = "";
    }
  }

  async function refresh() {
    const address = window.location.search;
    if (!address || address === shownFor) return;
    shownFor = address;
    const note = document.getElementById("fieldmap-note");
    for (const plane of PLANES) {
      const canvas = document.getElementById("fieldmap-" + plane);
      try {
        const reply = await fetch("/api/fieldmap" + address + "&plane=" + plane);
        const answer = await reply.json();
        if (!reply.ok) {  // (a perfect conductor's, for one): no map is left from another sphere
          note.textContent = answer.error;
          note.hidden = false;
          clear();
          return;
        }
        note.hidden = true;
        draw(canvas, answer);
      } catch (error) {
        note.textContent = "the field map could not be had: " + error;
        note.hidden = false;
      }
    }
  }

  window.addEventListener("DOMContentLoaded", () => {
    const results = document.getElementById("results");
    new MutationObserver(refresh).observe(results, { subtree: true, childList: true,
                                                      characterData: true });
    refresh();
  });
})();
