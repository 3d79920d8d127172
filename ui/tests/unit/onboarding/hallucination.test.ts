import { describe, expect, it } from "vitest";
import { isLikelyHallucination, normalizePhrase } from "../../../src/onboarding/hallucination";

describe("normalizePhrase", () => {
  it.each([
    ["  Thank   You!  ", "thank you"],
    ["「ありがとうございました。」", "ありがとうございました"],
    ["ＴＨＡＮＫＳ！", "thanks"],
    ["\"Okay,\"", "okay"],
    ["a\tb\nc", "a b c"],
  ])("%j -> %j", (text, expected) => expect(normalizePhrase(text)).toBe(expected));
});

describe("isLikelyHallucination", () => {
  it.each([
    ["Thank you for watching!", true],
    ["Thanks. Thanks.", true],
    ["Thank you. Thank you.", true],
    ["you you you", true],
    ["Subtitles by the Amara.org community", true],
    ["字幕由Amara.org社区提供", true],
    ["Untertitelung des ZDF", true],
    ["ご視聴ありがとうございました", true],
    ["시청해 주셔서 감사합니다", true],
    // The longest listed phrase has exactly 20 Han characters; the limit is more than 20.
    ["请不吝点赞 订阅 转发 打赏支持明镜与点点栏目", true],
    ["thank you so much", false],
    ["thanks thanks thanks thanks thanks thanks thanks", false],
    ["hello world this is parlune", false],
    ["Thanks. Bye.", false],
    ["", false],
    ["  ...  ", false],
    // More than 20 kana make real speech, even repeating a listed phrase.
    ["ありがとうございました。ありがとうございました。", false],
    ["字幕。字幕。", true],
  ])("%j -> %s", (text, expected) => expect(isLikelyHallucination(text)).toBe(expected));
});
