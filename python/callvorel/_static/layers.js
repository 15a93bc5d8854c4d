// The layers inside the page's sphere, core first: rows of the form, each with its outer size
// (x, or radius in the unit of the wavelength, as the size choice says) and its index (n and
// k, or ε′ and ε″, as the material choice says); the sphere's own fields are its outer layer.
// In the address each is a layer=x:3;m:1.5+0.01i, core first; a sphere without them is
// homogeneous and its address is the one it always had. When the size choice changes, each
// layer keeps its share of the sphere's size: its size is scaled from the sphere's x to its
// radius, or back. The core may be a perfect conductor (its box ticked: layer=x:3;m:conductor),
// which no other layer can be.
"use strict";

const Layers = (() => {
  const MAX_INSIDE = 9;  // layers inside the sphere (the API's limit: 10 with the outer one)
  const DEFAULT_INDEX = ["1.5", "0"];
  const SIZE_DIGITS = 4;  // significant digits of a new layer's size
  const SCALED_DIGITS = 6;  // significant digits of a size scaled to the other size choice
  const list = () => document.getElementById("layer-list");
  let sizesAs = null;  // the size choice the rows' sizes are written in ("x" or "radius")

  function rows() {
    return [...list().children].map((item) => ({
      size: item.querySelector(".layer-size").value.trim(),
      re: item.querySelector(".layer-re").value.trim(),
      im: item.querySelector(".layer-im").value.trim(),
      conductor: item.querySelector(".layer-conductor").checked && item === list().firstElementChild,
    }));
  }

  // The rows' sizes scaled from the sphere's size in one choice to its size in the other.
  function rescale(from, to) {
    const ratio = Number(document.getElementById(to).value) /
                  Number(document.getElementById(from).value);
    if (!(ratio > 0) || !Number.isFinite(ratio)) return;
    for (const input of list().querySelectorAll(".layer-size")) {
      const size = Number(input.value);
      if (input.value.trim() && Number.isFinite(size)) {
        input.value = String(Number((size * ratio).toPrecision(SCALED_DIGITS)));
      }
    }
  }

  // The rows' sizes in the size choice shown, scaled when it has changed since they were
  // written (not when they come from the address: they are then written as it says).
  function followSizeChoice() {
    const sizes = document.querySelector('input[name="size"]:checked').value;
    if (sizesAs !== null && sizesAs !== sizes) rescale(sizesAs, sizes);
    sizesAs = sizes;
    renumber();
  }

  // The ids, names and labels of the rows as their places give them (1: the core).
  function renumber() {
    const radius = document.querySelector('input[name="size"]:checked').value === "radius";
    const eps = document.querySelector('input[name="material"]:checked').value === "eps";
    [...list().children].forEach((item, k) => {
      const place = k + 1;
      item.querySelector(".layer-name").textContent =
        `Layer ${place}${place === 1 ? " (the core)" : ""}`;
      for (const [cls, label] of [["size", radius ? "outer radius" : "outer x"],
                                  ["re", eps ? "ε′" : "n"], ["im", eps ? "ε″" : "k"]]) {
        const input = item.querySelector(`.layer-${cls}`);
        input.id = `layer${place}-${cls}`;
        input.previousElementSibling.textContent = label;
      }
      // Only the core may be a perfect conductor; its index then has no parts to type.
      const conductor = item.querySelector(".layer-conductor");
      conductor.id = `layer${place}-conductor`;
      conductor.parentElement.hidden = place !== 1;
      if (place !== 1) conductor.checked = false;
      for (const cls of ["re", "im"]) item.querySelector(`.layer-${cls}`).disabled = conductor.checked;
      const remove = item.querySelector("button.remove");
      remove.id = `layer${place}-remove`;
      remove.setAttribute("aria-label", `remove layer ${place}`);
    });
    const full = list().children.length >= MAX_INSIDE;
    document.getElementById("add-layer").disabled = full;
    document.getElementById("layers-hint").hidden = list().children.length > 0;
  }

  function field(cls, value) {
    const label = document.createElement("label");
    const name = document.createElement("span");
    const input = document.createElement("input");
    input.className = `layer-${cls}`;
    input.inputMode = "decimal";
    input.autocomplete = "off";
    input.value = value;
    label.append(name, input);
    return label;
  }

  // The core's box "perfect conductor".
  function conductorBox(checked) {
    const label = document.createElement("label");
    label.className = "check";
    const input = document.createElement("input");
    input.type = "checkbox";
    input.className = "layer-conductor";
    input.checked = checked;
    input.addEventListener("change", renumber);
    label.append(input, " perfect conductor");
    return label;
  }

  function add(size, re, im, changed, conductor = false) {
    const item = document.createElement("li");
    const name = document.createElement("span");
    name.className = "layer-name";
    const remove = document.createElement("button");
    remove.type = "button";
    remove.className = "remove";
    remove.textContent = "remove";
    remove.addEventListener("click", () => { item.remove(); renumber(); changed(); });
    item.append(name, field("size", size), field("re", re), field("im", im),
                conductorBox(conductor), remove);
    list().appendChild(item);
    renumber();
  }

  // A new layer just inside the sphere: half way between the outermost layer inside and the
  // sphere's own size (half the sphere's for the first).
  function addInside(sphereSize, changed) {
    const outer = Number(sphereSize);
    const inner = rows().length ? Number(rows()[rows().length - 1].size) : 0;
    const size = Number.isFinite(outer) && Number.isFinite(inner) && outer > inner
      ? String(Number(((inner + outer) / 2).toPrecision(SIZE_DIGITS))) : "";
    add(size, ...DEFAULT_INDEX, changed);
    list().lastElementChild.querySelector(".layer-size").focus();
  }

  // The rows of the address's layer=... values: [size, index] pairs read with parseComplex;
  // returns a message for a value it could not read, or "".
  function fromAddress(values, parseComplex, isConductor, changed) {
    list().replaceChildren();
    const problems = [];
    for (const value of values.slice(0, MAX_INSIDE)) {
      const texts = new Map(value.split(";").map((item) => {
        const at = item.indexOf(":");
        return at < 0 ? [item.trim(), ""] : [item.slice(0, at).trim(), item.slice(at + 1).trim()];
      }));
      const size = texts.get("x") ?? texts.get("radius") ?? "";
      const index = texts.get("m") ?? texts.get("eps") ?? "";
      if (isConductor(texts.get("m"))) {
        if (list().children.length) problems.push(`layer=${value}: only the core can be a perfect conductor`);
        add(size, ...DEFAULT_INDEX, changed, true);
        continue;
      }
      const parts = parseComplex(index);
      if (!parts) problems.push(`layer=${value} has no index like m:1.5+0.01i`);
      add(size, ...(parts || ["", ""]), changed);
    }
    sizesAs = null;  // as the address writes them, in the size choice it sets
    renumber();
    return problems.join("; ");
  }

  // The address's layer=... values of the rows, core first.
  function addressValues(sizeName, material, complexText, conductor) {
    return rows().map((r) => `${sizeName}:${r.size};` +
                             (r.conductor ? `m:${conductor}` : `${material}:${complexText(r.re, r.im)}`));
  }

  // The input that shows an API parameter layerK.x (or radius, m, eps), or null.
  function inputOf(parameter) {
    const found = /^layer(\d+)\.(x|radius|m|eps)$/.exec(parameter || "");
    if (!found) return null;
    const part = found[2] === "x" || found[2] === "radius" ? "size" : "re";
    return document.getElementById(`layer${Number(found[1])}-${part}`);
  }

  return { rows, renumber, followSizeChoice, addInside, fromAddress, addressValues, inputOf,
           MAX_INSIDE };
})();
