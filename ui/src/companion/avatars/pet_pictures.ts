// The three pets (MIMO, Dog, Cat): soft, rounded shapes in their own colours.
import { blush, brows, celebrate, eyes, figure, g, happyEyes, mouth } from "./svg_parts";

const face = (y: number, ink = "#2a2230") => eyes(128, 192, y, 13, ink) + happyEyes(128, 192, y, 12, ink) + brows(128, 192, y - 26, 10) + blush(108, 212, y + 26);

export function mimo(): string {
  const body = "#b9a5e8";
  const shade = "#9a85d4";
  return figure(
    g("feet", `<ellipse cx="126" cy="330" rx="24" ry="12" fill="${shade}"/><ellipse cx="194" cy="330" rx="24" ry="12" fill="${shade}"/>`) +
      g(
        "body",
        `<path d="M160 98c72 0 104 60 104 130s-40 104-104 104S56 298 56 228 88 98 160 98z" fill="${body}"/>` +
          `<ellipse cx="160" cy="262" rx="58" ry="50" fill="#d8ccf5"/>`,
      ) +
      g("armL", `<ellipse cx="62" cy="232" rx="15" ry="28" fill="${shade}" transform="rotate(24 62 232)"/>`) +
      g("armR", `<ellipse cx="258" cy="232" rx="15" ry="28" fill="${shade}" transform="rotate(-24 258 232)"/>`) +
      g(
        "head",
        g("ears", `<ellipse cx="112" cy="88" rx="18" ry="36" fill="${body}" transform="rotate(-16 112 88)"/><ellipse cx="208" cy="88" rx="18" ry="36" fill="${body}" transform="rotate(16 208 88)"/><ellipse cx="112" cy="92" rx="8" ry="22" fill="#f3b8d8" transform="rotate(-16 112 92)"/><ellipse cx="208" cy="92" rx="8" ry="22" fill="#f3b8d8" transform="rotate(16 208 92)"/>`) +
          face(170) +
          mouth(160, 204, 13),
      ) +
      celebrate(),
  );
}

export function dog(): string {
  const fur = "#dcaa72";
  const dark = "#8a5a36";
  return figure(
    g("tail", `<path d="M222 272c22-6 40-30 40-58" fill="none" stroke="${dark}" stroke-width="16" stroke-linecap="round"/>`) +
      g("feet", `<ellipse cx="128" cy="330" rx="24" ry="13" fill="${dark}"/><ellipse cx="192" cy="330" rx="24" ry="13" fill="${dark}"/>`) +
      g("body", `<ellipse cx="160" cy="270" rx="70" ry="62" fill="${fur}"/><ellipse cx="160" cy="284" rx="42" ry="40" fill="#f6e3c8"/>`) +
      g("armL", `<rect x="92" y="236" width="26" height="58" rx="13" fill="${fur}" stroke="${dark}" stroke-width="3"/>`) +
      g("armR", `<rect x="202" y="236" width="26" height="58" rx="13" fill="${fur}" stroke="${dark}" stroke-width="3"/>`) +
      g(
        "head",
        g("ears", `<path d="M92 110c-26 8-32 58-16 86 14-4 26-26 28-52z" fill="${dark}"/><path d="M228 110c26 8 32 58 16 86-14-4-26-26-28-52z" fill="${dark}"/>`) +
          `<circle cx="160" cy="150" r="76" fill="${fur}"/><ellipse cx="196" cy="118" rx="22" ry="18" fill="#c98f55"/>` +
          `<ellipse cx="160" cy="184" rx="38" ry="28" fill="#f6e3c8"/><ellipse cx="160" cy="170" rx="13" ry="9" fill="#3a2a22"/>` +
          face(140, "#2a1f1a") +
          mouth(160, 190, 11, "#3a2a22"),
      ) +
      celebrate(),
  );
}

export function cat(): string {
  const fur = "#8fa3b8";
  const dark = "#6b7f95";
  return figure(
    g("tail", `<path d="M220 300c40 0 52-40 40-70s-2-40 12-44" fill="none" stroke="${dark}" stroke-width="14" stroke-linecap="round"/>`) +
      g("feet", `<ellipse cx="130" cy="332" rx="22" ry="11" fill="${dark}"/><ellipse cx="190" cy="332" rx="22" ry="11" fill="${dark}"/>`) +
      g("body", `<path d="M104 330c-8-70 10-120 56-120s64 50 56 120z" fill="${fur}"/><ellipse cx="160" cy="292" rx="30" ry="34" fill="#e6edf4"/>`) +
      g("armL", `<rect x="108" y="244" width="22" height="62" rx="11" fill="${dark}"/>`) +
      g("armR", `<rect x="190" y="244" width="22" height="62" rx="11" fill="${dark}"/>`) +
      g(
        "head",
        g("ears", `<path d="M92 128 98 52l52 42z" fill="${fur}"/><path d="M228 128l-6-76-52 42z" fill="${fur}"/><path d="M104 108l4-38 26 22z" fill="#f4b6c2"/><path d="M216 108l-4-38-26 22z" fill="#f4b6c2"/>`) +
          `<ellipse cx="160" cy="150" rx="76" ry="68" fill="${fur}"/><path d="M150 90h20M146 102h28" stroke="${dark}" stroke-width="5" stroke-linecap="round"/>` +
          `<path d="M154 172h12l-6 7z" fill="#e88a9c"/>` +
          `<path d="M92 176l40 -4M92 190l40 -8M228 176l-40 -4M228 190l-40 -8" stroke="#eef2f6" stroke-width="2.5" stroke-linecap="round"/>` +
          face(144, "#23303c") +
          mouth(160, 186, 9, "#23303c"),
      ) +
      celebrate(),
  );
}
