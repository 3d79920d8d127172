// The people: Iris and Marcus (with their own rig), NOVA and SAGE.
import { blush, brows, celebrate, eyes, figure, g, happyEyes, mouth, sparkles } from "./svg_parts";

const skin = "#f3c7a2";
const face = (y: number, hairInk: string) => eyes(140, 180, y, 9) + happyEyes(140, 180, y, 9) + brows(140, 180, y - 20, 8, hairInk) + blush(124, 196, y + 18);
const legs = (color: string, shoe: string) =>
  g("feet", `<rect x="136" y="274" width="18" height="56" rx="8" fill="${color}"/><rect x="166" y="274" width="18" height="56" rx="8" fill="${color}"/><ellipse cx="142" cy="332" rx="17" ry="8" fill="${shoe}"/><ellipse cx="178" cy="332" rx="17" ry="8" fill="${shoe}"/>`);
const arm = (part: string, x: number, sleeve: string, hand = "") =>
  g(part, `<rect x="${x}" y="188" width="20" height="76" rx="10" fill="${sleeve}"/><circle cx="${x + 10}" cy="268" r="11" fill="${skin}"/>${hand}`);
const head = (hair: string, back: string, extra = "") =>
  g("head", g("hair", back) + `<circle cx="160" cy="128" r="50" fill="${skin}"/>` + hair + face(132, "#3a2418") + mouth(160, 156, 10) + extra);

export function iris(): string {
  const hairColor = "#6b3f2a";
  return figure(
    legs(skin, "#c2185b") +
      g("body", `<path d="M134 176h52l10 80h-72z" fill="#ff8fab"/>`) +
      g("skirt", `<path d="M124 236h72l26 62H98z" fill="#f06292"/><path d="M110 290h100" stroke="#fff" stroke-width="4" opacity=".6"/>`) +
      arm("armL", 108, "#ff8fab") +
      arm("armR", 192, "#ff8fab") +
      head(
        `<path d="M110 122c0-40 24-58 50-58s50 18 50 58c-18-10-34-28-40-40-12 20-36 34-60 40z" fill="${hairColor}"/>`,
        `<path d="M108 120c-6 60 0 100 22 110h60c22-10 28-50 22-110z" fill="${hairColor}"/>`,
        g("flower", `<g transform="translate(200 86)"><circle r="9" cx="0" cy="-10" fill="#fff59d"/><circle r="9" cx="10" cy="0" fill="#fff59d"/><circle r="9" cx="0" cy="10" fill="#fff59d"/><circle r="9" cx="-10" cy="0" fill="#fff59d"/><circle r="6" fill="#ff7043"/></g>`),
      ) +
      sparkles(),
  );
}

export function marcus(): string {
  return figure(
    legs("#34495e", "#1f2a36") +
      g("body", `<path d="M126 182c0-8 8-12 16-12h36c8 0 16 4 16 12l4 96h-76z" fill="#4f7cc9"/><path d="M150 170l10 18 10-18" fill="#fff"/>`) +
      arm("armL", 104, "#4f7cc9") +
      g("armR", `<rect x="196" y="188" width="20" height="76" rx="10" fill="#4f7cc9"/>` + g("fist", `<rect x="193" y="256" width="26" height="24" rx="8" fill="${skin}"/><path d="M198 262h16M198 269h16" stroke="#d9a47e" stroke-width="2"/>`)) +
      head(
        `<path d="M112 118c-2-34 20-52 48-52s52 16 48 52c-8-14-22-22-48-22s-40 8-48 22z" fill="#2b2b2b"/>`,
        "",
        g("glasses", `<g fill="none" stroke="#222" stroke-width="4"><circle cx="140" cy="132" r="14"/><circle cx="180" cy="132" r="14"/><path d="M154 132h12"/></g>`),
      ) +
      sparkles("#ffe082"),
  );
}

export function nova(): string {
  return figure(
    legs("#263238", "#111") +
      g("body", `<path d="M128 178h64l8 100h-80z" fill="#26a69a"/><path d="M128 178h64l-4 22h-56z" fill="#1e8a7f"/>`) +
      arm("armL", 106, "#26a69a") +
      arm("armR", 194, "#26a69a") +
      head(`<path d="M108 130c-4-46 24-70 56-68 30 2 52 26 46 64-18-4-40-20-50-40-10 24-30 38-52 44z" fill="#3949ab"/>`, "") +
      celebrate("#80cbc4"),
  );
}

export function sage(): string {
  return figure(
    legs("#5d4037", "#3e2723") +
      g("body", `<path d="M124 180h72l10 100h-92z" fill="#8d6e63"/>`) +
      arm("armL", 102, "#8d6e63") +
      arm("armR", 198, "#8d6e63") +
      head(`<path d="M110 126c0-40 22-60 50-60s50 20 50 60c-30-4-70-20-100 0z" fill="#9e9e9e"/>`, `<path d="M112 120v60h16v-50zM208 120v60h-16v-50z" fill="#9e9e9e"/>`) +
      g("accessory", `<path d="M126 180c12 14 56 14 68 0l-4 26c-18 10-42 10-60 0z" fill="#c0ca33"/><path d="M180 196l8 44" stroke="#c0ca33" stroke-width="12" stroke-linecap="round"/>`) +
      celebrate(),
  );
}
