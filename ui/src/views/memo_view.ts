// Parts of the shell that stay while the view changes are drawn again only when a prop changed, so
// switching views does not redraw them (a plain wrapper: the compatibility layer would change how
// events work across the whole page).
import { Component, h, type ComponentType } from "preact";

export function sameProps(a: object, b: object): boolean {
  const before = a as Record<string, unknown>;
  const after = b as Record<string, unknown>;
  const keys = Object.keys(after);
  return keys.length === Object.keys(before).length && keys.every((key) => Object.is(before[key], after[key]));
}

export function memoView<P extends object>(view: ComponentType<P>): ComponentType<P> {
  class Memoized extends Component<P> {
    shouldComponentUpdate(next: P): boolean {
      return !sameProps(this.props, next);
    }
    render() {
      return h(view, this.props);
    }
  }
  return Memoized as unknown as ComponentType<P>;
}
