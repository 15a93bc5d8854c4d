// The calculator's page: the form's inputs become the page's address (/?x=5&m=1.5+0.01i&nang=19),
// which is also the request to /api/scatter; its answer fills the table of efficiencies and the
// two plots. Spheres kept for comparison ride in the same address as also=x:10;m:1.33+0.001i and
// are drawn over the sphere of the inputs; the layers inside a layered sphere (layers.js) as
// layer=x:3;m:1.5+0.01i, core first.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const UNSIGNED = "(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?";
const NUMBER = `[+-]?${UNSIGNED}`;
// A complex number as the address writes it: 1.5+0.01i, 1.5-2e-3i, 1.5, or (1.5,0.01).
const COMPLEX_SUM = new RegExp(`^(${NUMBER})(?:([+-])(${UNSIGNED})?[ij])?$`);
const COMPLEX_PAIR = new RegExp(`^\\((${NUMBER}),(${NUMBER})\\)$`);
const SHOWN_DIGITS = 10;   // significant digits of the numbers shown (the JSON and CSV keep all)
const MAX_COMPARED = 5;    // spheres kept beside the one of the inputs (the API's limit)
const CONDUCTOR = "conductor";  // the index of a perfectly conducting sphere or core: m=conductor
const NARROW = "(max-width: 760px)";  // the one-column layout: the results come first
const COLOURS = ["#2b6cb0", "#d9480f", "#2f9e44", "#9c36b5", "#c92a2a", "#5c940d"];

const $ = (id) => document.getElementById(id);
const state = { answer: null, request: 0, controller: null, compared: [], cursor: null };

// ---- the address ----------------------------------------------------------------------------

// The address's parameters as [name, value] pairs; a "+" stays a "+" (it is the sign of an
// imaginary part).
function addressParameters() {
  const out = [];
  for (const part of window.location.search.replace(/^\?/, "").split("&")) {
    if (!part) continue;
    const at = part.indexOf("=");
    const name = at < 0 ? part : part.slice(0, at);
    let value = at < 0 ? "" : part.slice(at + 1);
    try { value = decodeURIComponent(value); } catch (e) { /* kept as written */ }
    out.push([name, value.trim()]);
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

// Whether an index value of the address asks for a perfectly conducting sphere (m=conductor).
function isConductor(text) {
  return (text || "").trim().toLowerCase() === CONDUCTOR;
}

function complexText(re, im) {
  const imag = im.trim() || "0";
  return re.trim() + (/^[+-]/.test(imag) ? imag : "+" + imag) + "i";
}

function stepOf(nang) {
  return String(Number((90 / (nang - 1)).toPrecision(12)));
}

// The number of angles from 0 to 90 degrees for a step that divides 90 (the grid), else null: any
// other step is sent as step, the angles from 0 to 180 degrees in that step.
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

// Fills the form and the kept spheres from the address; returns a message for a part it could
// not read, or "".
function formFromAddress(pairs) {
  const params = new Map(pairs.filter(([name]) => name !== "also" && name !== "layer"));
  state.compared = pairs.filter(([name]) => name === "also").map(([, v]) => v).slice(0, MAX_COMPARED);
  const problems = [];
  const layers = Layers.fromAddress(pairs.filter(([name]) => name === "layer").map(([, v]) => v),
                                    parseComplex, isConductor, compute);
  if (layers) problems.push(layers);
  if (params.has("medium")) $("medium").value = params.get("medium");
  const material = params.has("eps") ? "eps" : "m";
  $("conductor").checked = isConductor(params.get("m"));
  if ($("conductor").checked) {
    setChoice("material", "m");
  } else if (params.has(material)) {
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

// A value in the address: encoded, but with the "+", ":" and ";" of the link form kept readable.
function addressValue(text) {
  return encodeURIComponent(text).replace(/%2B/g, "+").replace(/%3A/g, ":").replace(/%3B/g, ";");
}

// The sphere of the inputs as an `also` value: its size and its index.
function sphereOfForm() {
  const size = choice("size") === "x" ? `x:${$("x").value.trim()}`
    : `radius:${$("radius").value.trim()};wavelength:${$("wavelength").value.trim()}`;
  return `${size};${indexOfForm().join(":")}`;
}

// The sphere's index as [name, value]: m=conductor, or the material choice and its number.
function indexOfForm() {
  if ($("conductor").checked) return ["m", CONDUCTOR];
  return [choice("material"), complexText($("re").value, $("im").value)];
}

// The page's address for the inputs, which is also the query of /api/scatter.
function addressOfForm() {
  const nang = nangOf($("step").value);
  const parts = [];
  if (choice("size") === "x") parts.push(["x", $("x").value.trim()]);
  else parts.push(["radius", $("radius").value.trim()], ["wavelength", $("wavelength").value.trim()]);
  parts.push(indexOfForm());
  for (const layer of Layers.addressValues(choice("size"), choice("material"), complexText,
                                           CONDUCTOR)) {
    parts.push(["layer", layer]);
  }
  const medium = $("medium").value.trim();
  if (medium !== "1") parts.push(["medium", medium]);
  parts.push(nang ? ["nang", String(nang)] : ["step", $("step").value.trim()]);
  if ($("gain").checked) parts.push(["gain", "true"]);
  for (const kept of state.compared) parts.push(["also", kept]);
  return "?" + parts.map(([n, v]) => `${n}=${addressValue(v)}`).join("&");
}

// ---- the request ----------------------------------------------------------------------------

// The input that shows an API parameter.
const INPUT_OF = {
  x: "x", radius: "radius", wavelength: "wavelength", medium: "medium", m: "re", m_real: "re",
  m_imag: "im", eps: "re", eps_real: "re", eps_imag: "im", nang: "step", step: "step",
  theta_step: "step", gain: "gain",
};

function showStatus(text, isError, parameter) {
  $("status").textContent = text;
  $("status").classList.toggle("error", isError);
  for (const input of document.querySelectorAll("[aria-invalid]")) input.removeAttribute("aria-invalid");
  const input = Layers.inputOf(parameter) || (INPUT_OF[parameter] ? $(INPUT_OF[parameter]) : null);
  if (input) input.setAttribute("aria-invalid", "true");
}

function showWarnings(warnings) {
  $("warning").textContent = warnings.join(" ");
  $("warning").hidden = !warnings.length;
}

async function compute() {
  const address = addressOfForm();
  window.history.replaceState(null, "", address);
  $("api-link").href = "/api/scatter" + address;
  if (state.controller) state.controller.abort();
  const controller = new AbortController();
  state.controller = controller;
  const request = ++state.request;
  showStatus("computing…", false);
  const started = performance.now();
  let answer, reply;
  try {
    reply = await fetch("/api/scatter" + address, { signal: controller.signal });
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
    showWarnings([]);
    showCompared(null);
    $("results").classList.add("stale");
    return;
  }
  showResult(answer);
  const ms = Math.max(1, Math.round(performance.now() - started));
  const spheres = 1 + answer.also.length;
  showStatus(`${answer.angles} angles computed in ${answer.precision}` +
             `${spheres > 1 ? ` for ${spheres} spheres` : ""} (${ms} ms)`, false);
}

// ---- the numbers shown ----------------------------------------------------------------------

// A value to SHOWN_DIGITS significant digits (trailing zeros dropped), with an exponent for the
// very small and the very large; 0 for either zero, so that no "-0" is shown.
function shown(value) {
  if (value === null) return "NaN";
  if (value === 0) return "0";
  const size = Math.abs(value);
  if (size < 1e-3 || size >= 1e7) {
    return value.toExponential(SHOWN_DIGITS - 1).replace(/\.?0*e/, "e").replace("e+", "e");
  }
  return String(Number(value.toPrecision(SHOWN_DIGITS)));
}

// An index of the answer: [real, imaginary], or "conductor" for a perfect conductor.
function indexShown(index) {
  return index === CONDUCTOR ? "perfect conductor" : complexShown(index);
}

function complexShown(pair) {
  const [re, im] = pair.map(shown);
  return im.startsWith("-") ? `${re} − ${im.slice(1)}i` : `${re} + ${im}i`;
}

function sphereName(r) {
  if (r.layers) {
    return "layers, core first: " + r.layers.map((layer) => {
      const radius = layer.radius !== undefined ? ` (radius ${shown(layer.radius)})` : "";
      return `x = ${shown(layer.x)}, m = ${indexShown(layer.m)}${radius}`;
    }).join("; ") + (r.wavelength !== undefined ? `; wavelength ${shown(r.wavelength)}` : "");
  }
  let name = `x = ${shown(r.x)}, m = ${indexShown(r.m)}`;
  if (r.radius !== undefined) name += ` (radius ${shown(r.radius)}, wavelength ${shown(r.wavelength)})`;
  return name;
}

const EFFICIENCIES = ["qext", "qsca", "qabs", "qbk", "g", "qpr"];

function showResult(answer) {
  if (!state.answer) performance.mark("first-result");  // the time to the first result, measurable
  state.answer = answer;
  const spheres = [answer, ...answer.also];
  for (const name of EFFICIENCIES) {
    const row = $(name).parentElement;
    for (const extra of row.querySelectorAll("td.compared")) extra.remove();
    $(name).textContent = shown(answer[name]);
    for (const other of answer.also) {
      const cell = document.createElement("td");
      cell.className = "compared";
      cell.textContent = shown(other[name]);
      row.appendChild(cell);
    }
  }
  showSphereHeads(spheres);
  let used = sphereName(answer);
  if (answer.medium !== 1) used += ` (relative to the medium ${shown(answer.medium)})`;
  if (answer.eps) used += `, from ε = ${complexShown(answer.eps)}`;
  $("used").textContent = `${used}; ${answer.angles} angles from 0° to 180°; ${answer.precision}.`;
  showCompared(answer.also);
  showWarnings(answer.warnings);
  $("results").classList.remove("stale");
  $("download").disabled = false;
  // A kept sphere is homogeneous: a layered sphere is not kept for comparison.
  $("keep").disabled = state.compared.length >= MAX_COMPARED || Boolean(answer.layers);
  drawPlots();
}

// The colour of sphere k (0 the sphere of the inputs), as the plots draw it.
function swatch(k) {
  const mark = document.createElement("span");
  mark.className = "swatch";
  mark.style.background = COLOURS[k];
  return mark;
}

// The table's head row of sphere numbers and colours, when spheres are compared.
function showSphereHeads(spheres) {
  const head = $("sphere-heads");
  head.hidden = spheres.length < 2;
  const row = head.firstElementChild;
  row.replaceChildren(document.createElement("td"));
  spheres.forEach((r, k) => {
    const cell = document.createElement("th");
    cell.scope = "col";
    cell.append(swatch(k), String(k + 1));
    cell.title = sphereName(r);
    row.appendChild(cell);
  });
}

// The list of kept spheres, each with its colour and a button that removes it: named from the
// answer, or as the address gives them when the answer refused one.
function showCompared(also) {
  const list = $("compared");
  list.replaceChildren();
  state.compared.forEach((kept, k) => {
    const name = also ? sphereName(also[k]) : kept.replace(/;/g, ", ").replace(/:/g, " = ");
    const item = document.createElement("li");
    item.append(swatch(k + 1), `${k + 2}: ${name} `);
    const remove = document.createElement("button");
    remove.type = "button";
    remove.className = "remove";
    remove.textContent = "remove";
    remove.setAttribute("aria-label", `remove sphere ${k + 2} from the comparison`);
    remove.addEventListener("click", () => { state.compared.splice(k, 1); compute(); });
    item.appendChild(remove);
    list.appendChild(item);
  });
}

function csvText(answer) {
  const spheres = [answer, ...answer.also];
  const several = spheres.length > 1;
  const head = "theta_deg,S11,S12,S33,S34,P,S1_re,S1_im,S2_re,S2_im";
  const rows = [several ? "sphere," + head : head];
  const cell = (v) => (v === null ? "NaN" : String(v));  // every digit: the shortest exact text
  spheres.forEach((r, k) => {
    for (let j = 0; j < r.theta.length; ++j) {
      const values = [r.theta[j], r.s11[j], r.s12[j], r.s33[j], r.s34[j], r.pol[j],
                      r.s1[j][0], r.s1[j][1], r.s2[j][0], r.s2[j][1]].map(cell);
      rows.push((several ? [String(k + 1), ...values] : values).join(","));
    }
  });
  return rows.join("\r\n") + "\r\n";
}

function download() {
  const r = state.answer;
  if (!r) return;
  const url = URL.createObjectURL(new Blob([csvText(r)], { type: "text/csv" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = `callvorel_x${shown(r.x)}_m` + (r.m === CONDUCTOR ? CONDUCTOR
    : `${shown(r.m[0])}${r.m[1] < 0 ? "" : "+"}${shown(r.m[1])}i`) + ".csv";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- the plots ------------------------------------------------------------------------------

// The plot's margins in CSS pixels: the plot is drawn at the size it is shown, so that its text
// keeps the size of the style sheet (12 px ticks) on a phone as on a desktop.
const MARGIN = { left: 52, right: 20, top: 12, bottom: 36 };
const MIN_WIDTH = 280;
const HEIGHT = { min: 200, max: 300, ratio: 0.55 };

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

// The y range of the plot: whole decades for a log axis, else the given range.
function yRange(series, options) {
  if (!options.log) return [options.min, options.max];
  const positive = series.flat().filter((v) => v !== null && v > 0);
  if (!positive.length) return [0, 1];
  const low = Math.floor(Math.log10(Math.min(...positive)));
  let high = Math.ceil(Math.log10(Math.max(...positive)));
  if (high === low) high += 1;
  return [low, high];
}

const PLOTS = [
  { id: "plot-s11", key: "s11", log: true, name: "S11" },
  { id: "plot-pol", key: "pol", log: false, name: "P", min: -1, max: 1 },
];

function drawPlots() {
  const answer = state.answer;
  if (!answer) return;
  const spheres = [answer, ...answer.also];
  for (const plot of PLOTS) drawPlot($(plot.id), answer.theta, spheres.map((r) => r[plot.key]), plot);
}

function plotBox(svg) {
  const width = Math.max(MIN_WIDTH, Math.round(svg.getBoundingClientRect().width) || 640);
  const height = Math.round(Math.min(HEIGHT.max, Math.max(HEIGHT.min, width * HEIGHT.ratio)));
  return { width, height, w: width - MARGIN.left - MARGIN.right, h: height - MARGIN.top - MARGIN.bottom };
}

function drawPlot(svg, theta, series, options) {
  svg.replaceChildren();
  const box = plotBox(svg);
  svg.setAttribute("viewBox", `0 0 ${box.width} ${box.height}`);
  const [low, high] = yRange(series, options);
  const px = (t) => MARGIN.left + (t / 180) * box.w;
  const yValue = (v) => (options.log ? Math.log10(v) : v);
  const py = (v) => MARGIN.top + box.h - ((yValue(v) - low) / (high - low)) * box.h;

  const grid = element("g", {}, svg);
  const every = box.w < 400 ? 45 : 30;
  for (let t = 0; t <= 180; t += every) {
    element("line", { class: "grid", x1: px(t), x2: px(t), y1: MARGIN.top, y2: MARGIN.top + box.h }, grid);
    text(grid, px(t), MARGIN.top + box.h + 16, `${t}°`, { class: "tick", "text-anchor": "middle" });
  }
  if (options.log) {
    const step = Math.ceil((high - low) / Math.max(2, Math.floor(box.h / 28)));
    for (let d = low; d <= high; d += step) {
      const y = MARGIN.top + box.h - ((d - low) / (high - low)) * box.h;
      element("line", { class: "grid", x1: MARGIN.left, x2: MARGIN.left + box.w, y1: y, y2: y }, grid);
      text(grid, MARGIN.left - 6, y + 4, `1e${d}`, { class: "tick", "text-anchor": "end" });
    }
  } else {
    for (let v = low; v <= high + 1e-9; v += 0.5) {
      element("line", { class: v === 0 ? "zero" : "grid", x1: MARGIN.left, x2: MARGIN.left + box.w, y1: py(v), y2: py(v) }, grid);
      text(grid, MARGIN.left - 6, py(v) + 4, shown(v), { class: "tick", "text-anchor": "end" });
    }
  }
  element("rect", { class: "axis", x: MARGIN.left, y: MARGIN.top, width: box.w, height: box.h }, svg);
  text(svg, MARGIN.left + box.w / 2, box.height - 4, "θ (degrees)", { class: "label", "text-anchor": "middle" });
  text(svg, 13, MARGIN.top + box.h / 2, options.name, {
    class: "label", "text-anchor": "middle", transform: `rotate(-90 13 ${MARGIN.top + box.h / 2})` });

  // One path per sphere, the first drawn last (on top); a value that cannot be drawn (NaN, or not
  // positive on the log axis) breaks it.
  for (let k = series.length - 1; k >= 0; --k) {
    let d = "";
    let pen = "M";
    for (let j = 0; j < theta.length; ++j) {
      const v = series[k][j];
      if (v === null || (options.log && !(v > 0))) { pen = "M"; continue; }
      d += `${pen}${px(theta[j]).toFixed(2)},${py(v).toFixed(2)}`;
      pen = "L";
    }
    element("path", { class: "curve", d, stroke: COLOURS[k], "data-sphere": k + 1 }, svg);
  }
  if (series.length > 1) drawLegend(svg, series.length, box);
  addReadout(svg, theta, series, options, { px, py, box });
}

function drawLegend(svg, count, box) {
  const legend = element("g", { class: "legend" }, svg);
  const width = count * 34 + 4;
  element("rect", { class: "legend-box", x: MARGIN.left + box.w - 12 - count * 34, y: MARGIN.top + 3,
                    width, height: 18, rx: 3 }, legend);
  for (let k = 0; k < count; ++k) {
    const x = MARGIN.left + box.w - 8 - (count - k) * 34;
    element("line", { x1: x, x2: x + 14, y1: MARGIN.top + 12, y2: MARGIN.top + 12, stroke: COLOURS[k], class: "key" }, legend);
    text(legend, x + 17, MARGIN.top + 16, String(k + 1), { class: "tick" });
  }
}

// ---- the value readout: pointer (mouse, pen, touch) and keyboard ------------------------------

function readoutText(theta, series, options, j) {
  const values = series.map((s, k) => (series.length > 1 ? `${shown(s[j])} (${k + 1})` : shown(s[j])));
  return `θ = ${shown(theta[j])}°, ${options.name} = ${values.join(", ")}`;
}

function nearestAngle(theta, t) {
  let j = 0;
  for (let k = 1; k < theta.length; ++k) if (Math.abs(theta[k] - t) < Math.abs(theta[j] - t)) j = k;
  return j;
}

function addReadout(svg, theta, series, options, scale) {
  const { px, py, box } = scale;
  const line = $(svg.id.replace("plot-", "readout-"));
  const cursor = element("g", { class: "cursor-group", visibility: "hidden" }, svg);
  const bar = element("line", { class: "cursor", y1: MARGIN.top, y2: MARGIN.top + box.h }, cursor);
  const dots = series.map((s, k) => element("circle", { r: 3, fill: COLOURS[k], class: "dot" }, cursor));
  const idle = "Point at a plot, tap it, or focus it and use ← → to read its values.";
  const show = (j) => {
    if (j === null) { cursor.setAttribute("visibility", "hidden"); line.textContent = idle; return; }
    state.cursor = j;
    const x = px(theta[j]);
    bar.setAttribute("x1", x);
    bar.setAttribute("x2", x);
    series.forEach((s, k) => {
      const v = s[j];
      const drawable = v !== null && !(options.log && !(v > 0));
      dots[k].setAttribute("visibility", drawable ? "visible" : "hidden");
      if (drawable) { dots[k].setAttribute("cx", x); dots[k].setAttribute("cy", py(v)); }
    });
    cursor.setAttribute("visibility", "visible");
    line.textContent = readoutText(theta, series, options, j);
  };
  const atPointer = (event) => {
    const rect = svg.getBoundingClientRect();
    const x = ((event.clientX - rect.left) / rect.width) * box.width;
    const t = ((x - MARGIN.left) / box.w) * 180;
    return t < 0 || t > 180 ? null : nearestAngle(theta, t);
  };
  svg.onpointerdown = (event) => show(atPointer(event));
  svg.onpointermove = (event) => { if (event.pointerType !== "touch" || event.buttons) show(atPointer(event)); };
  svg.onpointerleave = (event) => { if (event.pointerType === "mouse") show(null); };
  svg.onkeydown = (event) => {
    const last = theta.length - 1;
    const here = state.cursor === null ? -1 : Math.min(state.cursor, last);
    const moves = { ArrowRight: here + 1, ArrowLeft: here - 1, ArrowUp: here + 10, ArrowDown: here - 10,
                    PageUp: here + 10, PageDown: here - 10, Home: 0, End: last };
    if (event.key === "Escape") { show(null); return; }
    if (!(event.key in moves)) return;
    event.preventDefault();
    show(Math.max(0, Math.min(last, here < 0 && event.key === "ArrowLeft" ? 0 : moves[event.key])));
  };
  svg.onfocus = () => { if (state.cursor === null) show(0); else show(Math.min(state.cursor, theta.length - 1)); };
  show(state.cursor === null ? null : Math.min(state.cursor, theta.length - 1));
}

// ---- wiring ---------------------------------------------------------------------------------

function showChoices() {
  const eps = choice("material") === "eps";
  $("re-label").textContent = eps ? "real part ε′" : "real part n";
  $("im-label").textContent = eps ? "imaginary part ε″" : "imaginary part k";
  $("material-hint").textContent = eps ? "ε = ε′ + iε″ = m²; ε″ > 0 absorbs." : "m = n + ik; k > 0 absorbs.";
  const conductor = $("conductor").checked;  // its index has no parts to type
  $("re").disabled = conductor;
  $("im").disabled = conductor;
  const radius = choice("size") === "radius";
  $("size-x").hidden = radius;
  $("size-radius").hidden = !radius;
  Layers.followSizeChoice();
}

async function copyLink() {
  try {
    await navigator.clipboard.writeText(window.location.href);
    showStatus("the link to this sphere is copied", false);
  } catch (error) {
    showStatus(`copy the address from the address bar: ${window.location.href}`, false);
  }
}

function keepSphere() {
  if (state.compared.length >= MAX_COMPARED) return;
  state.compared.push(sphereOfForm());
  compute();
}

// On a narrow screen the results stand above the inputs: a compute asked for there brings them
// into view.
function showResultsFirst() {
  if (window.matchMedia(NARROW).matches) $("output").scrollIntoView({ block: "start" });
}

function start() {
  const problem = formFromAddress(addressParameters());
  showChoices();
  const form = $("inputs");
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    compute().then(showResultsFirst);
  });
  form.addEventListener("change", (event) => {
    if (event.target.type === "radio" || event.target.id === "conductor") showChoices();
    compute();
  });
  $("download").addEventListener("click", download);
  $("copy-link").addEventListener("click", copyLink);
  $("keep").addEventListener("click", keepSphere);
  $("add-layer").addEventListener("click", () => {
    Layers.addInside(choice("size") === "x" ? $("x").value : $("radius").value, compute);
    compute();
  });
  let pending = false;
  window.addEventListener("resize", () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; drawPlots(); });
  });
  compute().then(() => { if (problem) showStatus(`${problem}; the other inputs are used`, true); });
}

document.addEventListener("DOMContentLoaded", start);
