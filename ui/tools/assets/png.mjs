// Just enough PNG reading to check the generated images (8-bit RGBA, not interlaced, which is what
// Chromium writes), and the ICO container that wraps PNG images for the application icon.
import { inflateSync } from "node:zlib";

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/** Reads the IHDR fields of a PNG. */
export function pngHeader(bytes) {
  const b = Buffer.from(bytes);
  if (b.length < 33 || !b.subarray(0, 8).equals(SIGNATURE) || b.toString("latin1", 12, 16) !== "IHDR") {
    throw new Error("not a PNG file");
  }
  return {
    width: b.readUInt32BE(16),
    height: b.readUInt32BE(20),
    bitDepth: b[24],
    colorType: b[25],
    interlace: b[28],
  };
}

/** Decodes an 8-bit RGBA PNG into its pixel bytes. */
export function decodeRgba(bytes) {
  const b = Buffer.from(bytes);
  const h = pngHeader(b);
  if (h.bitDepth !== 8 || h.colorType !== 6 || h.interlace !== 0) {
    throw new Error(`unsupported PNG: depth ${h.bitDepth}, colour type ${h.colorType}, interlace ${h.interlace}`);
  }
  const parts = [];
  for (let off = 8; off < b.length;) {
    const len = b.readUInt32BE(off);
    const type = b.toString("latin1", off + 4, off + 8);
    if (type === "IDAT") parts.push(b.subarray(off + 8, off + 8 + len));
    off += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = h.width * 4;
  const out = Buffer.alloc(stride * h.height);
  for (let y = 0; y < h.height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? out[row + x - 4] : 0;
      const up = y > 0 ? out[row - stride + x] : 0;
      const c = x >= 4 && y > 0 ? out[row - stride + x - 4] : 0;
      let v;
      switch (filter) {
        case 0:
          v = line[x];
          break;
        case 1:
          v = line[x] + a;
          break;
        case 2:
          v = line[x] + up;
          break;
        case 3:
          v = line[x] + ((a + up) >> 1);
          break;
        case 4: {
          const p = a + up - c;
          const pa = Math.abs(p - a);
          const pb = Math.abs(p - up);
          const pc = Math.abs(p - c);
          v = line[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? up : c);
          break;
        }
        default:
          throw new Error(`bad PNG filter ${filter}`);
      }
      out[row + x] = v & 0xff;
    }
  }
  return { width: h.width, height: h.height, data: out };
}

/** Wraps PNG images (one per size, at most 256 px) in an ICO container. */
export function buildIco(pngs) {
  const entries = [...pngs].sort((a, b) => a.size - b.size);
  const header = Buffer.alloc(6 + 16 * entries.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon
  header.writeUInt16LE(entries.length, 4);
  let offset = header.length;
  entries.forEach((e, i) => {
    const h = pngHeader(e.png);
    if (h.width !== e.size || h.height !== e.size) throw new Error(`icon image ${e.size} is ${h.width}x${h.height}`);
    const at = 6 + 16 * i;
    header[at] = e.size >= 256 ? 0 : e.size; // 0 means 256
    header[at + 1] = e.size >= 256 ? 0 : e.size;
    header[at + 2] = 0; // no palette
    header[at + 3] = 0;
    header.writeUInt16LE(1, at + 4); // colour planes
    header.writeUInt16LE(32, at + 6); // bits per pixel
    header.writeUInt32LE(e.png.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += e.png.length;
  });
  return Buffer.concat([header, ...entries.map((e) => Buffer.from(e.png))]);
}

/** Lists the images of an ICO container: size (256 for 0), bit count and the PNG's own size. */
export function readIco(bytes) {
  const b = Buffer.from(bytes);
  if (b.readUInt16LE(0) !== 0 || b.readUInt16LE(2) !== 1) throw new Error("not an ICO file");
  const n = b.readUInt16LE(4);
  const images = [];
  for (let i = 0; i < n; i++) {
    const at = 6 + 16 * i;
    const size = b[at] || 256;
    const length = b.readUInt32LE(at + 8);
    const offset = b.readUInt32LE(at + 12);
    const png = pngHeader(b.subarray(offset, offset + length));
    images.push({ size, bits: b.readUInt16LE(at + 6), width: png.width, height: png.height, colorType: png.colorType });
  }
  return images;
}
