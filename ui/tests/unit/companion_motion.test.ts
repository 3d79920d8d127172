import { describe, expect, it } from "vitest";
import { avatarById, builtinAvatars, avatarLabel } from "../../src/companion/avatars/catalog";
import { Animator, targetPose, type Reaction } from "../../src/companion/avatars/rigs";
import { transformOf } from "../../src/companion/avatars/pose_writer";
import { OverlayGestures } from "../../src/companion/overlay_gestures";

describe("characters", () => {
  it("lists thirteen in display order with their spoken labels", () => {
    expect(builtinAvatars.map((a) => a.id)).toEqual(["mimo", "dog", "cat", "iris", "marcus", "toto", "byte", "orbit", "luma", "ink", "pico", "nova", "sage"]);
    expect(builtinAvatars.map(avatarLabel).slice(0, 4)).toEqual(["MIMO companion", "Cartoon dog", "Cartoon cat", "Iris companion"]);
    expect(avatarById("nobody").id).toBe("dog");
  });

  it("names its moving pieces in every picture", () => {
    for (const a of builtinAvatars) {
      const svg = a.picture();
      for (const part of ["shadow", "root", "lift", "stance", "head", "armL", "armR"]) expect(svg, `${a.id} ${part}`).toContain(`data-part="${part}"`);
    }
  });
});

describe("rigs", () => {
  const still = (id: string) => Animator.still(avatarById(id));
  it.each(builtinAvatars.map((a) => a.id))("%s stands still in the neutral pose at energy 0", (id) => {
    for (const p of Object.values(still(id))) {
      expect([p.x, p.y, p.r]).toEqual([0, 0, 0]);
      expect([p.sx, p.sy]).toEqual([1, 1]);
    }
  });

  it("shows happy eyes and an open smile while celebrating, then returns to rest", () => {
    const dog = avatarById("dog");
    const during = targetPose(dog, "done", 1, 1);
    expect([during.eyes.o, during.happyEyes.o, during.openMouth.o]).toEqual([0, 1, 1]);
    const after = targetPose(dog, "done", 3, 1);
    expect(after.happyEyes).toBeUndefined();
  });

  it("lets Iris and Marcus sparkle only between 0.25 s and 1.75 s", () => {
    const marcus = avatarById("marcus");
    expect(targetPose(marcus, "done", 0.2, 1).sparkles?.o ?? 0).toBe(0);
    expect(targetPose(marcus, "done", 1, 1).sparkles.o).toBeGreaterThan(0.5);
    expect(targetPose(marcus, "done", 1.8, 1).sparkles?.o ?? 0).toBe(0);
  });

  it("wags the dog's tail twice as fast while listening", () => {
    const crossings = (id: string) => {
      let n = 0;
      let last = 0;
      for (let t = 0; t < 4; t += 0.01) {
        const r = targetPose(avatarById(id), "listening", t, 1).tail.r;
        if (Math.sign(r) !== Math.sign(last)) n++;
        last = r;
      }
      return n;
    };
    expect(crossings("dog")).toBeGreaterThanOrEqual(crossings("cat") * 2 - 1);
  });

  it.each(["dog", "cat", "iris", "nova", "byte", "orbit"])("lets the resting %s blink at every period although rest is drawn seldom", (id) => {
    // The frames the overlay draws at rest: each after the delay the animator asks for.
    const animator = new Animator(avatarById(id), "idle", 1);
    const closed: number[] = [];
    let time = 0;
    for (let frame = 0; time < 30 && frame < 500; frame++) {
      const delay = animator.nextFrameDelay();
      // Never next to nothing: that frame would be the last one again.
      expect(delay).toBeGreaterThanOrEqual(0.05);
      time += delay;
      if ((animator.step(delay).eyes?.sy ?? 1) < 0.6) closed.push(Math.floor(time / 5));
    }
    // Pets blink every 5.7 s, people every 5.9 s, the part rig every 5.3 s: each 5 s stretch but
    // the first holds one blink at most, and five of the six hold one.
    expect(new Set(closed).size).toBeGreaterThanOrEqual(5);
  });

  it("scales every angle and offset by the energy", () => {
    const quiet = targetPose(avatarById("toto"), "thinking", 1, 0.35);
    const natural = targetPose(avatarById("toto"), "thinking", 1, 1);
    expect(quiet.armR.r).toBeCloseTo(natural.armR.r * 0.35, 6);
  });

  it("keeps the pixel figures on their grid: stepped time, 15 degree arms, 2-unit offsets, no head tilt", () => {
    const byte = new Animator(avatarById("byte"), "hello", 1);
    for (let i = 0; i < 40; i++) {
      const pose = byte.step(0.016);
      expect(pose.armR.r % 15).toBeCloseTo(0, 6);
      expect(pose.head.r).toBe(0);
      expect(pose.accessory.y % 2).toBeCloseTo(0, 6);
      expect(pose.root.r).toBe(0);
    }
  });

  it("eases the people toward the target and caps the step", () => {
    const iris = new Animator(avatarById("iris"), "thinking" as Reaction, 1);
    iris.step(0);
    const first = iris.step(0.016).armR.r;
    expect(first).toBeLessThan(0);
    expect(first).toBeGreaterThan(-70);
    const big = new Animator(avatarById("iris"), "thinking", 1);
    big.step(0);
    expect(big.step(10).armR.r).toBeGreaterThan(-70);
  });

  it("exposes arm, lift and head for people and part rigs only", () => {
    const a = new Animator(avatarById("nova"), "hello", 1);
    expect(JSON.parse(a.summary(a.step(0)) ?? "null")).toEqual({ arm: expect.any(Number), lift: expect.any(Number), head: expect.any(Number) });
    const pet = new Animator(avatarById("cat"), "hello", 1);
    expect(pet.summary(pet.step(0))).toBeNull();
  });

  it.each([
    [{ x: 0, y: 0, r: 0, sx: 1, sy: 1, o: 1 }, ""],
    [{ x: 1.234, y: -2, r: 10, sx: 1, sy: 0.5, o: 1 }, "translate(1.23 -2) rotate(10 100 50) translate(100 50) scale(1 0.5) translate(-100 -50)"],
  ])("transform %#", (pose, text) => expect(transformOf(pose, [100, 50])).toBe(text));
});

describe("overlay gestures", () => {
  function harness() {
    const timers = new Map<number, { run: () => void; at: number }>();
    let now = 0;
    let next = 1;
    const log: string[] = [];
    const gestures = new OverlayGestures({
      startDrag: async () => void log.push("drag"),
      openMenu: () => log.push("menu"),
      settle: async (released) => void log.push(released ? "settle released" : "settle moving"),
      setTimer: (run, ms) => (timers.set(next, { run, at: now + ms }), next++),
      clearTimer: (id) => void timers.delete(id),
    });
    const advance = (ms: number) => {
      now += ms;
      for (const [id, t] of [...timers].sort((a, b) => a[1].at - b[1].at))
        if (t.at <= now && timers.has(id)) timers.delete(id), t.run();
    };
    return { gestures, log, advance };
  }

  it("opens the menu after a 600 ms press without moving", () => {
    const h = harness();
    h.gestures.pointerDown(10, 10);
    h.gestures.pointerMove(13, 13);
    h.advance(599);
    expect(h.log).toEqual([]);
    h.advance(1);
    expect(h.log).toEqual(["menu"]);
  });

  it("turns a 6 px move into a drag and never opens the menu", () => {
    const h = harness();
    h.gestures.pointerDown(10, 10);
    h.gestures.pointerMove(16, 10);
    h.advance(1000);
    expect(h.log).toEqual(["drag"]);
  });

  it("settles 250 ms after the last move, and snaps after the release", () => {
    const h = harness();
    h.gestures.pointerDown(0, 0);
    h.gestures.pointerMove(20, 0);
    h.gestures.windowMoved();
    h.advance(200);
    h.gestures.windowMoved();
    h.advance(249);
    expect(h.log).toEqual(["drag"]);
    h.advance(1);
    expect(h.log).toEqual(["drag", "settle moving"]);
    h.gestures.pointerUpAnywhere();
    h.advance(250);
    expect(h.log).toEqual(["drag", "settle moving", "settle released"]);
    h.gestures.windowMoved();
    h.advance(500);
    expect(h.log.length).toBe(3);
  });

  it("ignores a release when no drag runs", () => {
    const h = harness();
    h.gestures.pointerDown(0, 0);
    h.gestures.pointerUp();
    h.gestures.pointerUpAnywhere();
    h.advance(1000);
    expect(h.log).toEqual([]);
  });
});
