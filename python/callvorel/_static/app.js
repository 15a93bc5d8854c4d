// The calculator's page: the form's inputs become one request to /api/scatter; its answer fills
// the table of efficiencies and the two plots, and the inputs are kept in the page's address so
// that the sphere can be shared as a link (/?x=5&m=1.5+0.01i&nang=19).
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const UNSIGNED = "(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?";
const NUMBER = `[+-]?${UNSIGNED}`;
// A complex number as the address writes it: 1.5+0.01i, 1.5-2e-3i, 1.5, or (1.5,0.01).
const COMPLEX_SUM = new RegExp(`^(${NUMBER})(?:([+-])(${UNSIGNED})?[ij])?$`);
const COMPLEX_PAIR = new RegExp(`^\\((${NUMBER}),(${NUMBER})\\)$`);

const $ = (id) => document.getElementById(id);
const state = { result: null, request: 0, controller: null };

// ---- the address ----------------------------------------------------------------------------

// The address's parameters; a "+" stays a "+" (it is the sign of an imaginary part).
function addressParameters() {
  const out = new Map();
  for (const part of window.location.search.replace(/^\?/, "").split("&")) {
    if (!part) continue;
    const at = part.indexOf("=");
    const name = at < 0 ? part : part.slice(0, at);
    let value = at < 0 ? "" : part.slice(at + 1);
    try { value = decodeURIComponent(value); } catch (e) { /* kept as written */ }
    out.set(name, value.trim());
  }
  return out;
}

function parseComplex(text) {
  const compact = text.replace(/\s+/g, "");
  let found = COMPLEX_PAIR.exec(compact);
  if (found) return [found[1], found[2]];
  found = COMPLEX_SUM.exec(compact);
  if (!found) return null;
  if (found[2] === undefined) return [found[1], "0"];
  return [found[1], (found[2] === "-" ? "-" : "") + (found[3] === undefined ? "1" : found[3])];
}

function complexText(re, im) {
  const imag = im.trim() || "0";
  return re.trim() + (/^[+-]/.test(imag) ? imag : "+" + imag) + "i";
}

function stepOf(nang) {
  return String(Number((90 / (nang - 1)).toPrecision(12)));
}

// The number of angles from 0 to 90 degrees for a step that divides 90 (the grid), else null: any
// other step is sent as theta_step, the angles from 0 to 180 degrees in that step.
function nangOf(stepText) {
  const step = Number(stepText);
  if (!(step > 0) || !Number.isFinite(step)) return null;
  const steps = Math.round(90 / step);
  if (steps < 1 || Math.abs(steps * step - 90) > 1e-9 * 90) return null;
  return steps + 1;
}

function setChoice(name, value) {
  for (const input of document.querySelectorAll(`input[name="${name}"]`)) input.checked = input.value === value;
}

function choice(name) {
  return document.querySelector(`input[name="${name}"]:checked`).value;
}

// Fills the form from the address; returns a message for a part it could not read, or "".
function formFromAddress(params) {
  const problems = [];
  if (params.has("medium")) $("medium").value = params.get("medium");
  const material = params.has("eps") ? "eps" : "m";
  if (params.has(material)) {
    const parts = parseComplex(params.get(material));
    if (parts) {
      setChoice("material", material);
      [$("re").value, $("im").value] = parts;
    } else {
      problems.push(`${material}=${params.get(material)} is not a complex number like 1.5+0.01i`);
    }
  }
  if (params.has("radius") || params.has("wavelength")) {
    setChoice("size", "radius");
    if (params.has("radius")) $("radius").value = params.get("radius");
    if (params.has("wavelength")) $("wavelength").value = params.get("wavelength");
  } else if (params.has("x")) {
    setChoice("size", "x");
    $("x").value = params.get("x");
  }
  if (params.has("nang")) {
    const nang = Number(params.get("nang"));
    if (Number.isInteger(nang) && nang >= 2) $("step").value = stepOf(nang);
    else problems.push(`nang=${params.get("nang")} is not a whole number of 2 or more`);
  } else if (params.has("step") || params.has("theta_step")) {
    $("step").value = params.get("step") ?? params.get("theta_step");
  }
  $("gain").checked = params.get("gain") === "true";
  return problems.join("; ");
}

function addressOfForm(nang) {
  const parts = [];
  if (choice("size") === "x") parts.push(["x", $("x").value.trim()]);
  else parts.push(["radius", $("radius").value.trim()], ["wavelength", $("wavelength").value.trim()]);
  parts.push([choice("material"), complexText($("re").value, $("im").value)]);
  const medium = $("medium").value.trim();
  if (medium !== "1") parts.push(["medium", medium]);
  parts.push(nang ? ["nang", String(nang)] : ["step", $("step").value.trim()]);
  if ($("gain").checked) parts.push(["gain", "true"]);
  return "?" + parts.map(([n, v]) => `${n}=${encodeURIComponent(v).replace(/%2B/g, "+")}`).join("&");
}

// ---- the request ----------------------------------------------------------------------------

function apiQuery(nang) {
  const q = new URLSearchParams();
  q.set("medium", $("medium").value.trim());
  const prefix = choice("material") === "eps" ? "eps" : "m";
  q.set(`${prefix}_real`, $("re").value.trim());
  q.set(`${prefix}_imag`, $("im").value.trim() || "0");
  if (choice("size") === "x") q.set("x", $("x").value.trim());
  else { q.set("radius", $("radius").value.trim()); q.set("wavelength", $("wavelength").value.trim()); }
  if (nang) q.set("nang", String(nang));
  else q.set("theta_step", $("step").value.trim());
  if ($("gain").checked) q.set("gain", "true");
  return q;
}

// The input that shows an API parameter.
const INPUT_OF = {
  x: "x", radius: "radius", wavelength: "wavelength", medium: "medium", m_real: "re", m_imag: "im",
  eps_real: "re", eps_imag: "im", nang: "step", theta_step: "step",
};

function showStatus(text, isError, parameter) {
  $("status").textContent = text;
  $("status").classList.toggle("error", isError);
  for (const input of document.querySelectorAll("input[aria-invalid]")) input.removeAttribute("aria-invalid");
  if (parameter && INPUT_OF[parameter]) $(INPUT_OF[parameter]).setAttribute("aria-invalid", "true");
}

async function compute() {
  const nang = nangOf($("step").value);
  window.history.replaceState(null, "", addressOfForm(nang));
  const query = apiQuery(nang);
  $("api-link").href = "/api/scatter?" + query;
  if (state.controller) state.controller.abort();
  const controller = new AbortController();
  state.controller = controller;
  const request = ++state.request;
  showStatus("computing…", false);
  const started = performance.now();
  let answer, reply;
  try {
    reply = await fetch("/api/scatter?" + query, { signal: controller.signal });
    const body = await reply.text();
    try { answer = JSON.parse(body); } catch (error) { answer = { error: body.slice(0, 200) }; }
  } catch (error) {
    if (error.name === "AbortError") return;
    showStatus(`no answer from the server: ${error.message}`, true);
    $("results").classList.add("stale");
    return;
  }
  if (request !== state.request) return;
  if (!reply.ok) {
    showStatus(answer.error || `the server answered ${reply.status}`, true, answer.parameter);
    $("results").classList.add("stale");
    return;
  }
  showResult(answer);
  const ms = Math.max(1, Math.round(performance.now() - started));
  showStatus(`${answer.angles} angles computed in ${answer.precision} (${ms} ms)`, false);
}

// ---- the results ----------------------------------------------------------------------------

// The shortest decimal that reads back as the same binary64 value, with an exponent for the very
// small and the very large.
function shortest(value) {
  if (value === null) return "NaN";
  let digits = 1;
  while (digits < 17 && Number(value.toPrecision(digits)) !== value) ++digits;
  const size = Math.abs(value);
  if (value !== 0 && (size < 1e-3 || size >= 1e7)) {
    return value.toExponential(digits - 1).replace(/\.?0*e/, "e");
  }
  return String(Number(value.toPrecision(digits)));
}

function complexShown(pair) {
  const [re, im] = pair.map(shortest);
  return im.startsWith("-") ? `${re} − ${im.slice(1)}i` : `${re} + ${im}i`;
}

function showResult(r) {
  if (!state.result) performance.mark("first-result");  // the time to the first result, measurable
  state.result = r;
  for (const name of ["qext", "qsca", "qabs", "qbk", "g", "qpr"]) $(name).textContent = shortest(r[name]);
  let used = `x = ${shortest(r.x)}, m = ${complexShown(r.m)}`;
  if (r.medium !== 1) used += ` (relative to the medium ${shortest(r.medium)})`;
  if (r.eps) used += `, from ε = ${complexShown(r.eps)}`;
  $("used").textContent = `${used}; ${r.angles} angles from 0° to 180°; ${r.precision}.`;
  $("results").classList.remove("stale");
  $("download").disabled = false;
  drawPlot($("plot-s11"), r.theta, r.s11, { log: true, name: "S11" });
  drawPlot($("plot-pol"), r.theta, r.pol, { log: false, name: "P", min: -1, max: 1 });
}

function csvText(r) {
  const rows = ["theta_deg,S11,S12,S33,S34,P,S1_re,S1_im,S2_re,S2_im"];
  const cell = (v) => (v === null ? "NaN" : String(v));
  for (let j = 0; j < r.theta.length; ++j) {
    rows.push([r.theta[j], r.s11[j], r.s12[j], r.s33[j], r.s34[j], r.pol[j],
               r.s1[j][0], r.s1[j][1], r.s2[j][0], r.s2[j][1]].map(cell).join(","));
  }
  return rows.join("\r\n") + "\r\n";
}

function download() {
  const r = state.result;
  if (!r) return;
  const url = URL.createObjectURL(new Blob([csvText(r)], { type: "text/csv" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = `callvorel_x${shortest(r.x)}_m${shortest(r.m[0])}` +
                  `${r.m[1] < 0 ? "" : "+"}${shortest(r.m[1])}i.csv`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- the plots ------------------------------------------------------------------------------

const BOX = { width: 640, height: 300, left: 64, right: 14, top: 14, bottom: 40 };

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (parent) parent.appendChild(node);
  return node;
}

function text(parent, x, y, content, attributes) {
  const node = element("text", { x, y, ...attributes }, parent);
  node.textContent = content;
  return node;
}

// The y range of the plot: whole decades for a log axis, else the given or the data's range.
function yRange(values, options) {
  if (!options.log) return [options.min, options.max];
  const positive = values.filter((v) => v !== null && v > 0);
  if (!positive.length) return [0, 1];
  let low = Math.floor(Math.log10(Math.min(...positive)));
  let high = Math.ceil(Math.log10(Math.max(...positive)));
  if (high === low) high += 1;
  return [low, high];
}

function drawPlot(svg, theta, values, options) {
  svg.replaceChildren();
  svg.setAttribute("viewBox", `0 0 ${BOX.width} ${BOX.height}`);
  const w = BOX.width - BOX.left - BOX.right;
  const h = BOX.height - BOX.top - BOX.bottom;
  const [low, high] = yRange(values, options);
  const px = (t) => BOX.left + (t / 180) * w;
  const yValue = (v) => (options.log ? Math.log10(v) : v);
  const py = (v) => BOX.top + h - ((yValue(v) - low) / (high - low)) * h;

  const grid = element("g", {}, svg);
  for (let t = 0; t <= 180; t += 30) {
    element("line", { class: "grid", x1: px(t), x2: px(t), y1: BOX.top, y2: BOX.top + h }, grid);
    text(grid, px(t), BOX.top + h + 15, `${t}°`, { class: "tick", "text-anchor": "middle" });
  }
  if (options.log) {
    const every = Math.ceil((high - low) / 8);
    for (let d = low; d <= high; d += every) {
      const y = BOX.top + h - ((d - low) / (high - low)) * h;
      element("line", { class: "grid", x1: BOX.left, x2: BOX.left + w, y1: y, y2: y }, grid);
      text(grid, BOX.left - 6, y + 4, `1e${d}`, { class: "tick", "text-anchor": "end" });
    }
  } else {
    for (let v = low; v <= high + 1e-9; v += 0.5) {
      element("line", { class: v === 0 ? "zero" : "grid", x1: BOX.left, x2: BOX.left + w, y1: py(v), y2: py(v) }, grid);
      text(grid, BOX.left - 6, py(v) + 4, String(v), { class: "tick", "text-anchor": "end" });
    }
  }
  element("rect", { class: "axis", x: BOX.left, y: BOX.top, width: w, height: h }, svg);
  text(svg, BOX.left + w / 2, BOX.height - 4, "θ (degrees)", { class: "label", "text-anchor": "middle" });
  text(svg, 14, BOX.top + h / 2, options.name, {
    class: "label", "text-anchor": "middle", transform: `rotate(-90 14 ${BOX.top + h / 2})` });

  // One path; a value that cannot be drawn (NaN, or not positive on the log axis) breaks it.
  let d = "";
  let pen = "M";
  for (let j = 0; j < theta.length; ++j) {
    const v = values[j];
    if (v === null || (options.log && !(v > 0))) { pen = "M"; continue; }
    d += `${pen}${px(theta[j]).toFixed(2)},${py(v).toFixed(2)}`;
    pen = "L";
  }
  element("path", { class: "curve", d }, svg);
  addReadout(svg, theta, values, options, px, py, w, h);
}

// A cursor line and the value under the pointer.
function addReadout(svg, theta, values, options, px, py, w, h) {
  const cursor = element("line", { class: "cursor", y1: BOX.top, y2: BOX.top + h, visibility: "hidden" }, svg);
  const label = text(svg, BOX.left + w - 4, BOX.top + 14, "", { class: "readout", "text-anchor": "end" });
  svg.onmousemove = (event) => {
    const box = svg.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * BOX.width;
    const t = ((x - BOX.left) / w) * 180;
    if (t < 0 || t > 180) { cursor.setAttribute("visibility", "hidden"); label.textContent = ""; return; }
    let j = 0;
    for (let k = 1; k < theta.length; ++k) if (Math.abs(theta[k] - t) < Math.abs(theta[j] - t)) j = k;
    cursor.setAttribute("x1", px(theta[j]));
    cursor.setAttribute("x2", px(theta[j]));
    cursor.setAttribute("visibility", "visible");
    const v = values[j];
    label.textContent = `θ = ${theta[j]}°, ${options.name} = ${v === null ? "NaN" : v.toPrecision(6)}`;
  };
  svg.onmouseleave = () => { cursor.setAttribute("visibility", "hidden"); label.textContent = ""; };
}

// ---- wiring ---------------------------------------------------------------------------------

function showChoices() {
  const eps = choice("material") === "eps";
  $("re-label").textContent = eps ? "real part ε′" : "real part n";
  $("im-label").textContent = eps ? "imaginary part ε″" : "imaginary part k";
  $("material-hint").textContent = eps ? "ε = ε′ + iε″ = m²; ε″ > 0 absorbs." : "m = n + ik; k > 0 absorbs.";
  const radius = choice("size") === "radius";
  $("size-x").hidden = radius;
  $("size-radius").hidden = !radius;
}

async function copyLink() {
  try {
    await navigator.clipboard.writeText(window.location.href);
    showStatus("the link to this sphere is copied", false);
  } catch (error) {
    showStatus(`copy the address from the address bar: ${window.location.href}`, false);
  }
}

function start() {
  const problem = formFromAddress(addressParameters());
  showChoices();
  const form = $("inputs");
  form.addEventListener("submit", (event) => { event.preventDefault(); compute(); });
  form.addEventListener("change", (event) => {
    if (event.target.type === "radio") showChoices();
    compute();
  });
  $("download").addEventListener("click", download);
  $("copy-link").addEventListener("click", copyLink);
  compute().then(() => { if (problem) showStatus(`${problem}; the other inputs are used`, true); });
}

document.addEventListener("DOMContentLoaded", start);
