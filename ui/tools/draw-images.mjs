// Draws the page's own pictures: the start-screen image, the logo, and the
// window icon's pixels for the native side. Run with node from ui/; the
// outputs are committed, so builds do not run this.
//   node tools/draw-images.mjs
import { writeFileSync } from "node:fs";
import { Buffer } from "node:buffer";
import { deflateSync } from "node:zlib";

// --- a small antialiased rasteriser over straight RGBA floats ------------

function canvas(width, height) {
  return { width, height, px: new Float32Array(width * height * 4) };
}

function blend(c, x, y, [r, g, b, a], coverage) {
  const alpha = a * coverage;
  if (alpha <= 0) return;
  const i = (y * c.width + x) * 4;
  const da = c.px[i + 3];
  const oa = alpha + da * (1 - alpha);
  for (const [k, v] of [
    [0, r],
    [1, g],
    [2, b],
  ]) {
    c.px[i + k] = oa === 0 ? 0 : (v * alpha + c.px[i + k] * da * (1 - alpha)) / oa;
  }
  c.px[i + 3] = oa;
}

// Fills every pixel whose centre lies within the signed distance `sdf`
// (negative inside), antialiased over one pixel, inside a bounding box.
function fill(c, sdf, color, [x0, y0, x1, y1] = [0, 0, c.width, c.height]) {
  const xs = Math.max(0, Math.floor(x0) - 2);
  const ys = Math.max(0, Math.floor(y0) - 2);
  const xe = Math.min(c.width, Math.ceil(x1) + 2);
  const ye = Math.min(c.height, Math.ceil(y1) + 2);
  for (let y = ys; y < ye; y++) {
    for (let x = xs; x < xe; x++) {
      const d = sdf(x + 0.5, y + 0.5);
      const coverage = Math.min(1, Math.max(0, 0.5 - d));
      if (coverage > 0) blend(c, x, y, typeof color === "function" ? color(x, y) : color, coverage);
    }
  }
}

const circle = (cx, cy, r) => (x, y) => Math.hypot(x - cx, y - cy) - r;
const ring = (cx, cy, r, w) => (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - r) - w / 2;
function segment(ax, ay, bx, by, w) {
  return (x, y) => {
    const px = x - ax,
      py = y - ay,
      dx = bx - ax,
      dy = by - ay;
    const t = Math.max(0, Math.min(1, (px * dx + py * dy) / (dx * dx + dy * dy)));
    return Math.hypot(px - dx * t, py - dy * t) - w / 2;
  };
}
function roundRect(x0, y0, x1, y1, r) {
  const cx = (x0 + x1) / 2,
    cy = (y0 + y1) / 2,
    hx = (x1 - x0) / 2 - r,
    hy = (y1 - y0) / 2 - r;
  return (x, y) => {
    const qx = Math.abs(x - cx) - hx,
      qy = Math.abs(y - cy) - hy;
    return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
  };
}

const hex = (text, a = 1) => [
  parseInt(text.slice(1, 3), 16) / 255,
  parseInt(text.slice(3, 5), 16) / 255,
  parseInt(text.slice(5, 7), 16) / 255,
  a,
];
const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);

// --- PNG ------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
function rgba8(c) {
  const out = Buffer.alloc(c.width * c.height * 4);
  for (let i = 0; i < out.length; i++) out[i] = Math.round(Math.min(1, Math.max(0, c.px[i])) * 255);
  return out;
}
function png(c) {
  const pixels = rgba8(c);
  const rows = Buffer.alloc((c.width * 4 + 1) * c.height);
  for (let y = 0; y < c.height; y++)
    pixels.copy(rows, y * (c.width * 4 + 1) + 1, y * c.width * 4, (y + 1) * c.width * 4);
  const head = Buffer.alloc(13);
  head.writeUInt32BE(c.width, 0);
  head.writeUInt32BE(c.height, 4);
  head[8] = 8; // bit depth
  head[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", head),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// --- the mark: a ring with a tail (a lens on a trace), three step dots ----

const sky = hex("#4cb3e8");
const skyLight = hex("#9fdcf8");
const emerald = hex("#2ec48a");
const amber = hex("#f5a623");
const red = hex("#ef5350");
const navyTop = hex("#1d2a3d");
const navyBottom = hex("#0b1119");

function drawMark(c, ox, oy, size, { tile = true } = {}) {
  const s = size / 64;
  if (tile) {
    fill(c, roundRect(ox, oy, ox + size, oy + size, 14 * s), (x, y) => mix(navyTop, navyBottom, (y - oy) / size), [
      ox,
      oy,
      ox + size,
      oy + size,
    ]);
    fill(
      c,
      (x, y) => Math.abs(roundRect(ox, oy, ox + size, oy + size, 14 * s)(x, y) + 0.75 * s) - 0.75 * s,
      hex("#3a4a60", 0.9),
      [ox, oy, ox + size, oy + size],
    );
  }
  const cx = ox + 29 * s,
    cy = oy + 29 * s;
  const ringWidth = Math.max(3.2, 6.5 * s);
  fill(c, ring(cx, cy, 16 * s, ringWidth), (x, y) => mix(skyLight, sky, (y - cy + 16 * s) / (32 * s)), [
    cx - 20 * s,
    cy - 20 * s,
    cx + 20 * s,
    cy + 20 * s,
  ]);
  fill(c, segment(cx + 11 * s, cy + 11 * s, ox + 50 * s, oy + 50 * s, ringWidth), sky, [
    cx,
    cy,
    ox + 56 * s,
    oy + 56 * s,
  ]);
  // Three steps of a run inside the lens: fine, fine, failed.
  const dot = Math.max(1.6, 3.2 * s);
  fill(c, circle(cx - 7 * s, cy + 3 * s, dot), emerald);
  fill(c, circle(cx, cy - 4 * s, dot), amber);
  fill(c, circle(cx + 7 * s, cy + 3 * s, dot), red);
  if (size >= 48) {
    fill(c, segment(cx - 7 * s, cy + 3 * s, cx, cy - 4 * s, 1.4 * s), hex("#9aa8ba", 0.7));
    fill(c, segment(cx, cy - 4 * s, cx + 7 * s, cy + 3 * s, 1.4 * s), hex("#9aa8ba", 0.7));
  }
}

// --- the start-screen image ------------------------------------------------

function drawSplash(width, height) {
  const c = canvas(width, height);
  const top = hex("#111a26");
  const bottom = hex("#07090d");
  const glow = hex("#4cb3e8");
  const cx = width / 2,
    cy = height * 0.42;
  fill(
    c,
    () => -1,
    (x, y) => {
      const base = mix(top, bottom, y / height);
      const d = Math.hypot((x - cx) / width, (y - cy) / height);
      return mix(base, glow, Math.max(0, 0.16 - d * 0.32));
    },
  );
  // A faint dot grid.
  for (let y = 20; y < height; y += 40) {
    for (let x = 20; x < width; x += 40) fill(c, circle(x, y, 1.1), hex("#6c7a8e", 0.22), [x - 2, y - 2, x + 2, y + 2]);
  }
  // Lanes of trace spans across the picture, quieter away from the centre.
  let seed = 7;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const tones = [sky, sky, emerald, emerald, hex("#a78bfa"), hex("#22d3ee"), amber];
  const laneCount = Math.floor(height / 46);
  for (let lane = 0; lane < laneCount; lane++) {
    const y = 40 + lane * 46;
    let x = -40 + random() * 120;
    while (x < width) {
      const w = 60 + random() * 220;
      const tone =
        lane === Math.floor(laneCount * 0.62) && x > width * 0.55 && x < width * 0.7
          ? red
          : tones[Math.floor(random() * tones.length)];
      const fade = Math.max(0.08, 0.34 - Math.hypot((x + w / 2 - cx) / width, (y - cy) / height) * 0.45);
      fill(c, roundRect(x, y - 6, x + w, y + 6, 6), [tone[0], tone[1], tone[2], fade], [x, y - 7, x + w, y + 7]);
      x += w + 24 + random() * 90;
    }
  }
  // The mark, large, over a soft plate.
  const size = Math.round(Math.min(width, height) * 0.26);
  fill(c, circle(cx, cy, size * 0.95), (x, y) => [
    0.03,
    0.05,
    0.08,
    Math.max(0, 0.75 - Math.hypot(x - cx, y - cy) / (size * 1.3)),
  ]);
  drawMark(c, cx - size / 2, cy - size / 2, size);
  return c;
}

// --- outputs -----------------------------------------------------------------

const logo = canvas(128, 128);
drawMark(logo, 0, 0, 128);
writeFileSync("public/quorvel-logo.png", png(logo));

writeFileSync("public/quorvel-splash.png", png(drawSplash(1600, 1000)));

const icon = canvas(32, 32);
drawMark(icon, 0, 0, 32);
writeFileSync("public/favicon.png", png(icon));
const bytes = [...rgba8(icon)];
const lines = [];
for (let i = 0; i < bytes.length; i += 16) lines.push("    " + bytes.slice(i, i + 16).join(", ") + ",");
writeFileSync(
  "../src/window/window_icon_pixels.inc",
  "// The window icon, 32 by 32 RGBA pixels, drawn by ui/tools/draw-images.mjs.\n" + lines.join("\n") + "\n",
);
