// The part-rig figures: TOTO, the two pixel figures (BYTE, ORBIT), LUMA, INK and PICO.
import { brows, celebrate, eyes, figure, g, happyEyes, mouth, shadow } from "./svg_parts";

export function toto(): string {
  const fur = "#d2b48c";
  return figure(
    g("feet", `<ellipse cx="128" cy="330" rx="22" ry="12" fill="#a07850"/><ellipse cx="192" cy="330" rx="22" ry="12" fill="#a07850"/>`) +
      g("body", `<circle cx="160" cy="258" r="72" fill="${fur}"/><circle cx="160" cy="270" r="42" fill="#efe0c8"/>`) +
      g("armL", `<ellipse cx="90" cy="250" rx="15" ry="30" fill="#b89468"/>`) +
      g("armR", `<ellipse cx="230" cy="250" rx="15" ry="30" fill="#b89468"/>`) +
      g(
        "head",
        `<circle cx="104" cy="94" r="22" fill="${fur}"/><circle cx="216" cy="94" r="22" fill="${fur}"/><circle cx="104" cy="94" r="11" fill="#a07850"/><circle cx="216" cy="94" r="11" fill="#a07850"/>` +
          `<circle cx="160" cy="140" r="66" fill="${fur}"/><ellipse cx="160" cy="172" rx="30" ry="22" fill="#efe0c8"/><ellipse cx="160" cy="162" rx="10" ry="7" fill="#3b2a1c"/>` +
          eyes(132, 188, 136, 8, "#3b2a1c", false) +
          happyEyes(132, 188, 136, 9, "#3b2a1c") +
          brows(132, 188, 116, 8) +
          mouth(160, 180, 8, "#3b2a1c"),
      ) +
      g("accessory", `<path d="M136 196l24 12 24-12v28l-24-12-24 12z" fill="#e53935"/><circle cx="160" cy="210" r="6" fill="#b71c1c"/>`) +
      celebrate(),
  );
}

// Pixel figures are drawn on an 8-unit grid with crisp edges.
const px = (cells: Array<[number, number, number, number, string]>) =>
  cells.map(([x, y, w, h, c]) => `<rect x="${x * 8}" y="${y * 8}" width="${w * 8}" height="${h * 8}" fill="${c}"/>`).join("");

export function byte(): string {
  const blue = "#3d7be0";
  const deep = "#2a56a6";
  return figure(
    g("feet", px([[14, 39, 4, 3, deep], [22, 39, 4, 3, deep]])) +
      g("body", px([[13, 24, 14, 15, blue], [16, 27, 8, 8, "#7fb0ff"]])) +
      g("armL", px([[10, 25, 3, 10, deep]])) +
      g("armR", px([[27, 25, 3, 10, deep]])) +
      g(
        "head",
        px([[11, 8, 18, 16, blue], [12, 6, 3, 2, deep], [25, 6, 3, 2, deep], [13, 10, 14, 10, "#cfe3ff"]]) +
          g("eyes", g("pupils", px([[15, 13, 3, 4, "#10244a"], [22, 13, 3, 4, "#10244a"]]))) +
          g("happyEyes", px([[15, 14, 3, 1, "#10244a"], [22, 14, 3, 1, "#10244a"]]), ' opacity="0"') +
          g("mouth", px([[18, 18, 4, 1, "#10244a"]])),
      ) +
      g("accessory", px([[30, 12, 2, 2, "#ff5c8a"], [32, 12, 2, 2, "#ff5c8a"], [30, 14, 4, 2, "#ff5c8a"], [31, 16, 2, 1, "#ff5c8a"]])) +
      g("celebrate", px([[19, 2, 2, 2, "#ffd54f"], [14, 3, 1, 1, "#fff"], [25, 3, 1, 1, "#fff"]]), ' opacity="0"'),
    shadow(160, 338, 70),
  );
}

export function orbit(): string {
  const cream = "#f3ead7";
  const orange = "#f28c28";
  return figure(
    g("feet", px([[14, 38, 5, 3, orange], [21, 38, 5, 3, orange]])) +
      g("body", px([[12, 24, 16, 14, cream], [15, 27, 10, 6, "#e4d7bc"], [18, 29, 4, 2, orange]])) +
      g("armL", px([[9, 25, 3, 9, orange]])) +
      g("armR", px([[28, 25, 3, 9, orange]])) +
      g(
        "head",
        px([[11, 9, 18, 14, cream], [11, 9, 18, 2, orange], [13, 12, 14, 8, "#2d2a26"]]) +
          g("eyes", g("pupils", px([[15, 14, 3, 3, "#7cf2c2"], [22, 14, 3, 3, "#7cf2c2"]]))) +
          g("happyEyes", px([[15, 15, 3, 1, "#7cf2c2"], [22, 15, 3, 1, "#7cf2c2"]]), ' opacity="0"') +
          g("mouth", px([[18, 18, 4, 1, "#7cf2c2"]])) +
          px([[19, 5, 2, 4, "#8a8171"]]),
      ) +
      g("accessory", px([[18, 1, 4, 4, orange], [19, 2, 2, 2, "#ffd9a8"]])) +
      g("celebrate", px([[8, 4, 1, 1, "#fff"], [31, 5, 1, 1, "#fff"], [33, 9, 1, 1, orange]]), ' opacity="0"'),
    shadow(160, 338, 70),
  );
}

export function luma(): string {
  return (
    `<defs><radialGradient id="{u}-glow"><stop offset="0" stop-color="#d9f2c9" stop-opacity=".9"/><stop offset="1" stop-color="#d9f2c9" stop-opacity="0"/></radialGradient></defs>` +
    g("glow", `<circle cx="160" cy="200" r="150" fill="url(#{u}-glow)"/>`) +
    figure(
      g("body", `<path d="M160 80c58 0 88 52 88 118 0 60-18 112-44 112-10 0-14-12-22-12s-12 12-22 12-14-12-22-12-12 12-22 12c-26 0-44-52-44-112 0-66 30-118 88-118z" fill="#9cc5a1"/><path d="M160 170c30 0 46 30 46 66s-16 54-46 54-46-18-46-54 16-66 46-66z" fill="#f5f0dc"/>`) +
        g("armL", `<ellipse cx="82" cy="214" rx="12" ry="26" fill="#8ab790" transform="rotate(20 82 214)"/>`) +
        g("armR", `<ellipse cx="238" cy="214" rx="12" ry="26" fill="#8ab790" transform="rotate(-20 238 214)"/>`) +
        g("head", eyes(136, 184, 142, 9, "#2f4a34", false) + happyEyes(136, 184, 142, 9, "#2f4a34") + brows(136, 184, 122, 7, "#2f4a34") + mouth(160, 166, 8, "#2f4a34")) +
        celebrate("#f5f0dc"),
      shadow(160, 340, 60),
    )
  );
}

export function ink(): string {
  const line = `fill="none" stroke="#1b1b1f" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"`;
  return (
    `<rect x="20" y="16" width="280" height="332" rx="6" fill="#f6efdf"/><path d="M40 60h240M40 300h240" stroke="#d8ccb0" stroke-width="2"/>` +
    figure(
      g("feet", `<path d="M136 300v26h-14M184 300v26h14" ${line}/>`) +
        g("body", `<path d="M118 196c0-22 20-30 42-30s42 8 42 30l-8 104h-68z" ${line}/><path d="M132 230h56M136 262h48" stroke="#1b1b1f" stroke-width="2" opacity=".5"/>`) +
        g("armL", `<path d="M122 200c-20 20-28 40-26 62" ${line}/>`) +
        g("armR", `<path d="M198 200c20 20 28 40 26 62" ${line}/>`) +
        g(
          "head",
          `<path d="M160 70c36 0 58 24 58 52s-22 48-58 48-58-20-58-48 22-52 58-52z" fill="#fffaf0" stroke="#1b1b1f" stroke-width="5"/><path d="M112 100c14-30 72-42 98-6" ${line}/>` +
            eyes(140, 180, 122, 5, "#1b1b1f", false) +
            happyEyes(140, 180, 122, 7, "#1b1b1f") +
            brows(140, 180, 106, 7, "#1b1b1f") +
            mouth(160, 146, 8, "#1b1b1f"),
        ) +
        g("accessory", `<path d="M226 262l30-64" ${line}/><path d="M256 198c10-20 20-26 24-24-2 10-12 24-24 24z" fill="#1b1b1f"/>`) +
        celebrate("#1b1b1f"),
      shadow(160, 334, 70),
    )
  );
}

export function pico(): string {
  const felt = "#a9d3ee";
  return (
    `<defs><pattern id="{u}-felt" width="6" height="6" patternUnits="userSpaceOnUse"><rect width="6" height="6" fill="${felt}"/><circle cx="1.5" cy="1.5" r=".9" fill="#8fc0e0"/><circle cx="4.5" cy="4" r=".7" fill="#c4e3f6"/></pattern></defs>` +
    figure(
      g("feet", `<ellipse cx="130" cy="330" rx="22" ry="12" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="2" stroke-dasharray="4 3"/><ellipse cx="190" cy="330" rx="22" ry="12" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="2" stroke-dasharray="4 3"/>`) +
        g("body", `<ellipse cx="160" cy="252" rx="76" ry="80" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="3" stroke-dasharray="6 4"/><ellipse cx="160" cy="272" rx="44" ry="46" fill="#f6ecd4" stroke="#d9c9a6" stroke-width="2" stroke-dasharray="4 3"/>`) +
        g("armL", `<ellipse cx="86" cy="244" rx="14" ry="30" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="2" stroke-dasharray="4 3"/>`) +
        g("armR", `<ellipse cx="234" cy="244" rx="14" ry="30" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="2" stroke-dasharray="4 3"/>`) +
        g(
          "head",
          `<path d="M112 110 118 62l28 30zM208 110l-6-48-28 30z" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="2"/>` +
            `<circle cx="160" cy="146" r="62" fill="url(#{u}-felt)" stroke="#6fa6cc" stroke-width="3" stroke-dasharray="6 4"/>` +
            eyes(136, 184, 150, 9, "#24323d", false) +
            happyEyes(136, 184, 150, 9, "#24323d") +
            brows(136, 184, 130, 7, "#24323d") +
            mouth(160, 176, 8, "#24323d") +
            `<path d="M128 118h8M184 118h8" stroke="#fff" stroke-width="2" stroke-dasharray="2 2"/>`,
        ) +
        celebrate(),
    )
  );
}
