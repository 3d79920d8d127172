// Small builders for the pieces every character shares (eyes, brows, mouth, shadow, sparkles), as
// SVG markup for a 320 x 360 picture. Moving pieces are groups marked with data-part; the rigs
// find them by that name. "{u}" stands for the instance's own prefix of element ids.

export const g = (part: string, body: string, extra = "") => `<g data-part="${part}"${extra}>${body}</g>`;

export const shadow = (cx = 160, cy = 342, rx = 84) => g("shadow", `<ellipse cx="${cx}" cy="${cy}" rx="${rx}" ry="11" fill="#000" opacity=".22"/>`);

export function eyes(lx: number, rx: number, y: number, r: number, ink = "#2a2230", white = true): string {
  const whites = white ? `<ellipse cx="${lx}" cy="${y}" rx="${r}" ry="${r * 1.15}" fill="#fff"/><ellipse cx="${rx}" cy="${y}" rx="${r}" ry="${r * 1.15}" fill="#fff"/>` : "";
  const p = white ? r * 0.58 : r;
  const pupils = g(
    "pupils",
    `<circle cx="${lx}" cy="${y + 1}" r="${p}" fill="${ink}"/><circle cx="${rx}" cy="${y + 1}" r="${p}" fill="${ink}"/>` +
      `<circle cx="${lx + p * 0.35}" cy="${y - p * 0.3}" r="${p * 0.32}" fill="#fff"/><circle cx="${rx + p * 0.35}" cy="${y - p * 0.3}" r="${p * 0.32}" fill="#fff"/>`,
  );
  return g("eyes", whites + pupils);
}

export const happyEyes = (lx: number, rx: number, y: number, w: number, ink = "#2a2230") =>
  g(
    "happyEyes",
    `<path d="M${lx - w} ${y + 3}q${w} -${w * 1.4} ${w * 2} 0M${rx - w} ${y + 3}q${w} -${w * 1.4} ${w * 2} 0" fill="none" stroke="${ink}" stroke-width="5" stroke-linecap="round"/>`,
    ' opacity="0"',
  );

export const brows = (lx: number, rx: number, y: number, w: number, ink = "#3a2a2a") =>
  g("brows", `<path d="M${lx - w} ${y}h${w * 2}M${rx - w} ${y}h${w * 2}" stroke="${ink}" stroke-width="4.5" stroke-linecap="round"/>`);

// A smile and, shown while celebrating, an open smile.
export const mouth = (x: number, y: number, w: number, ink = "#3a2230") =>
  g("mouth", `<path d="M${x - w} ${y}q${w} ${w * 0.8} ${w * 2} 0" fill="none" stroke="${ink}" stroke-width="4.5" stroke-linecap="round"/>`) +
  g("openMouth", `<path d="M${x - w} ${y - 2}q${w} ${w * 1.5} ${w * 2} 0z" fill="#7a2b3a" stroke="${ink}" stroke-width="3" stroke-linejoin="round"/>`, ' opacity="0"');

export const blush = (lx: number, rx: number, y: number, color = "#ff8fa3") =>
  `<ellipse cx="${lx}" cy="${y}" rx="11" ry="6" fill="${color}" opacity=".45"/><ellipse cx="${rx}" cy="${y}" rx="11" ry="6" fill="${color}" opacity=".45"/>`;

const star = (x: number, y: number, s: number, color: string) =>
  `<path d="M${x} ${y - s}L${x + s * 0.3} ${y - s * 0.3} ${x + s} ${y} ${x + s * 0.3} ${y + s * 0.3} ${x} ${y + s} ${x - s * 0.3} ${y + s * 0.3} ${x - s} ${y} ${x - s * 0.3} ${y - s * 0.3}z" fill="${color}"/>`;

export const sparkles = (color = "#ffd66b") =>
  g("sparkles", star(70, 110, 14, color) + star(252, 90, 11, color) + star(262, 190, 8, "#fff") + star(58, 200, 9, "#fff"), ' opacity="0"');

export const celebrate = (color = "#ffd66b") =>
  g("celebrate", star(160, 26, 12, color) + star(118, 40, 7, "#fff") + star(204, 40, 7, "#fff"), ' opacity="0"');

// A character's whole body of moving groups, root to stance, wrapping what stands on the ground.
export const figure = (body: string, ground = shadow()) => ground + g("root", g("lift", g("stance", body)));
