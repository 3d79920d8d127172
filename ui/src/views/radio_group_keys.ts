// Keyboard use of the radio groups made of buttons, as the browser gives native radios: one Tab stop
// per group (the checked option, else the first), and the arrow keys, Home and End move to another
// option and choose it. An option marked `data-focus-only` (such as a locked mode, whose click
// opens a note) only takes the focus.

// The option an arrow, Home or End moves to from `index` among `count`, or null for other keys.
export function radioKeyTarget(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowRight":
    case "ArrowDown":
      return (index + 1) % count;
    case "ArrowLeft":
    case "ArrowUp":
      return (index - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

// The tab index of an option: 0 for the group's one stop.
export function radioTabIndex(checked: boolean, index: number, anyChecked: boolean): 0 | -1 {
  return checked || (!anyChecked && index === 0) ? 0 : -1;
}

// The group's keydown handler.
export function moveInRadioGroup(event: KeyboardEvent): void {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const group = event.currentTarget as HTMLElement;
  const options = Array.from(group.querySelectorAll<HTMLElement>("[role=radio]"));
  const index = options.findIndex((option) => option === document.activeElement);
  if (index < 0) return;
  const target = radioKeyTarget(event.key, index, options.length);
  if (target === null) return;
  event.preventDefault();
  const option = options[target];
  option.focus();
  if (option.dataset.focusOnly === undefined) option.click();
}
