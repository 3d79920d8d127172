import { describe, expect, it } from "vitest";
import type { SpeechLanguage } from "../../src/bridge/native_types";
import { finalizeTranscript, type FinalizeOptions, type TextCleanupSwitches } from "../../src/cleanup/finalize_transcript";
import { detectSpeechLanguage, resolveSpeechLanguage } from "../../src/cleanup/language_detection";
import type { DictationMode } from "../../src/cleanup/mode_format";
import { applySnippets, type SnippetRule } from "../../src/cleanup/snippets";
import { countWords } from "../../src/cleanup/word_count";
import { cleanTranscript } from "../../src/transcription/transcription_result";

interface Case {
  name: string;
  text: string;
  want: string;
  language?: SpeechLanguage;
  mode?: DictationMode;
  dictionary?: string[];
  snippets?: SnippetRule[];
  processing?: Partial<TextCleanupSwitches>;
}

const on: TextCleanupSwitches = { autoPolish: true, spokenPunctuation: true, fillerWords: true, smartCapitalization: true };
const booking: SnippetRule = { trigger: "my calendar link", replacement: "https://cal.example/me" };

// Cases marked "decided:" differ from the literal rules on purpose: marks inside tokens stay whole,
// the lone "i" is English only, dictionary terms with punctuation are found, runs of commas or
// periods become one mark.
const cases: Case[] = [
  { name: "autoPolish off applies only snippets", text: " um hello comma world my calendar link ", snippets: [booking], processing: { autoPolish: false }, want: "um hello comma world https://cal.example/me" },
  { name: "raw mode applies only snippets", text: "um hello comma world", mode: "raw", want: "um hello comma world" },
  { name: "empty text", text: "   ", want: "" },
  { name: "spoken punctuation", text: "hello comma world period", want: "Hello, world." },
  { name: "spoken words in their ordinary sense", text: "the second period ended", want: "The second. Ended." },
  { name: "new paragraph and new line", text: "first new paragraph second new line third", want: "First\n\nSecond\nThird." },
  { name: "spoken words need whole words", text: "the periodic table", want: "The periodic table." },
  { name: "spoken punctuation off", text: "hello comma world", processing: { spokenPunctuation: false }, want: "Hello comma world." },
  { name: "zh full stop then paragraph loses the break", text: "你好句号新段落再见", language: "zh", want: "你好。再见。" },
  { name: "English paragraph in a Chinese text", text: "你好 new paragraph 再见", language: "zh", want: "你好\n\n再见。" },
  { name: "zh leading filler", text: "嗯 今天 天气 很好", language: "zh", want: "今天 天气 很好。" },
  { name: "zh filler glued to a word stays", text: "今天嗯好", language: "zh", want: "今天嗯好。" },
  { name: "ja fillers and marks", text: "えっと 今日は晴れ読点明日は雨", language: "ja", want: "今日は晴れ、明日は雨。" },
  { name: "fillers with their commas", text: "So, um, yeah", want: "So, yeah." },
  { name: "long fillers", text: "ummm I think uhhh yes", want: "I think yes." },
  { name: "filler inside a word stays", text: "the umbrella", want: "The umbrella." },
  { name: "filler phrase whatever its sense", text: "Do you know him", want: "Do him." },
  { name: "fillers off", text: "um yes", processing: { fillerWords: false }, want: "Um yes." },
  { name: "decided: decimal stays whole", text: "wait 3.5 seconds", want: "Wait 3.5 seconds." },
  { name: "decided: decimal comma stays whole", text: "es dauert 3,5 sekunden", language: "de", want: "Es dauert 3,5 sekunden." },
  { name: "decided: time stays whole", text: "meet at 10:30 ok", want: "Meet at 10:30 ok." },
  { name: "decided: domain, version, address", text: "see example.com for v1.2.3 or mail a.b@c.de", want: "See example.com for v1.2.3 or mail a.b@c.de." },
  { name: "decided: link stays whole", text: "open https://example.com/a?b=1,2 now", want: "Open https://example.com/a?b=1,2 now." },
  { name: "glued sentence marks get a blank", text: "yes,no!maybe?ok", want: "Yes, no! Maybe? Ok." },
  { name: "decided: marks together and before closing quotes stay", text: 'what?! he said "no." (really?)', want: 'What?! He said "no." (really?).' },
  { name: "decided: ellipsis is one period", text: "well... ok", want: "Well. Ok." },
  { name: "blank before marks removed", text: "hello , world !", want: "Hello, world!" },
  { name: "three line breaks become two", text: "a\n\n\n\nb", want: "A\n\nB." },
  { name: "glued apostrophe", text: "i don 't know", want: "I don't know." },
  { name: "decided: Italian lone i stays", text: "i ragazzi", language: "it", processing: { smartCapitalization: false }, want: "i ragazzi." },
  { name: "decided: Italian lone i mid-sentence", text: "con i ragazzi", language: "it", want: "Con i ragazzi." },
  { name: "English lone i without smart capitals", text: "yes i can", processing: { smartCapitalization: false }, want: "yes I can." },
  { name: "English contractions", text: "yes I'M sure i'll go", want: "Yes I'M sure I'll go." },
  { name: "colon at the end gets a period", text: "note:", want: "Note:." },
  { name: "Korean final mark", text: "안녕하세요", language: "ko", want: "안녕하세요." },
  { name: "Japanese final mark", text: "こんにちは", language: "ja", want: "こんにちは。" },
  { name: "only ASCII letters capitalised", text: "éte ist schön", language: "de", want: "éte ist schön." },
  { name: "capital after a line break", text: "one\ntwo", want: "One\nTwo." },
  { name: "dictionary restores case", text: "kubectl is great", dictionary: ["kubectl"], want: "kubectl is great." },
  { name: "dictionary mixed case", text: "my iphone works", dictionary: ["iPhone"], want: "My iPhone works." },
  { name: "decided: dictionary term with punctuation", text: "i use node.js daily", dictionary: ["Node.js"], want: "I use Node.js daily." },
  { name: "decided: dictionary term ending in a symbol", text: "i write c++ code", dictionary: ["C++"], want: "I write C++ code." },
  { name: "decided: dictionary term with a non-ASCII edge", text: "ein café au lait", language: "de", dictionary: ["Café"], want: "Ein Café au lait." },
  { name: "dictionary term is not found inside a word", text: "reapi calls", dictionary: ["API"], want: "Reapi calls." },
  { name: "dictionary needs smart capitals", text: "kubectl", dictionary: ["KubeCTL"], processing: { smartCapitalization: false }, want: "kubectl." },
  { name: "snippet in any case", text: "here is My Calendar Link thanks", snippets: [booking], want: "Here is https://cal.example/me thanks." },
  { name: "snippet needs whole words", text: "here is my calendar links", snippets: [booking], want: "Here is my calendar links." },
  { name: "snippets chain in order", text: "sig", snippets: [{ trigger: "sig", replacement: "best regards" }, { trigger: "regards", replacement: "wishes" }], want: "best wishes." },
  { name: "snippet replacement patterns", text: "price", snippets: [{ trigger: "price", replacement: "$$5 ($&) $1" }], want: "$5 (Price) $1." },
  { name: "blank snippet trigger skipped", text: "hello", snippets: [{ trigger: "  ", replacement: "x" }], want: "Hello." },
  { name: "email with subject", text: "subject: lunch tomorrow.\n\nsee you there", mode: "email", want: "Subject: Lunch tomorrow\n\nSee you there." },
  { name: "email without a paragraph break has no subject", text: "subject lunch\nsee you", mode: "email", want: "Subject lunch\nSee you." },
  { name: "email paragraphs", text: "hi\n\n\n\nsee you", mode: "email", want: "Hi\n\nSee you." },
  { name: "email subject only", text: "subject: hello", mode: "email", want: "Subject: Hello" },
  { name: "prompt skeleton", text: "write a test", mode: "prompt", want: "Goal:\nWrite a test.\n\nContext:\n-\n\nRequirements:\n-\n\nOutput:" },
];

describe("finalizeTranscript", () => {
  it.each(cases)("$name", (c) => {
    const options: FinalizeOptions = {
      language: c.language ?? "en",
      mode: c.mode ?? "message",
      dictionary: c.dictionary ?? [],
      snippets: c.snippets ?? [],
      processing: { ...on, ...c.processing },
    };
    expect(finalizeTranscript(c.text, options)).toBe(c.want);
  });
});

// Triggers match where no letter or digit of a spaced script runs on from either edge; in a script
// written without blanks they match wherever they stand.
describe("snippet triggers on the terms' boundary", () => {
  it.each([
    { trigger: "café", text: "un café s'il vous plaît", want: "un X s'il vous plaît" },
    { trigger: "café", text: "cafés", want: "cafés" },
    { trigger: "école", text: "à l'école demain", want: "à l'X demain" },
    { trigger: "über", text: "überall über alles", want: "überall X alles" },
    { trigger: "c++", text: "i write c++ daily", want: "i write X daily" },
    { trigger: "e.g.", text: "fruit, e.g. apples", want: "fruit, X apples" },
    { trigger: "addr", text: "my addr2 and addr", want: "my addr2 and X" },
    { trigger: "地址", text: "我的地址是 地址", want: "我的X是 X" },
    { trigger: "住所", text: "住所を教えて", want: "Xを教えて" },
    { trigger: "addr", text: "我的addr地址", want: "我的X地址" },
    { trigger: "ที่อยู่", text: "ส่งที่อยู่ให้ฉัน", want: "ส่งXให้ฉัน" },
  ])("$trigger in $text", ({ trigger, text, want }) => {
    expect(applySnippets(text, [{ trigger, replacement: "X" }])).toBe(want);
  });
});

describe("speech language", () => {
  it.each([
    ["obrigado por tudo", "pt"],
    ["café", "it"],
    ["Straße", "de"],
    ["今日は漢字も", "ja"],
    ["今天天气很好", "zh"],
    ["안녕하세요", "ko"],
    ["Xin chào, tôi là người Việt", "vi"],
    ["necesito ayuda", "es"],
    ["je suis là", "fr"],
    ["ik ben thuis", "nl"],
    ["mañana", "es"],
    ["hello", "en"],
    ["   ", "en"],
    // one borrowed word does not decide; words of the language together do
    ["yes i think i'll send my résumé", "en"],
    ["the café on the corner", "en"],
    ["we met at the café after my résumé review", "en"],
    ["je pense que le projet est prêt", "fr"],
    ["ich glaube das Projekt ist fertig", "de"],
    ["¡hola!", "es"],
    ["la città è più bella di sera", "it"],
  ])("detects %j as %s", (text, language) => {
    expect(detectSpeechLanguage(text)).toBe(language);
  });

  it("repairs the English lone i of a sentence with one borrowed word", () => {
    const cleaned = cleanTranscript("yes i think i'll send my résumé", { language: "auto", dictionary: [], snippets: [], mode: "message" });
    expect(cleaned).toMatchObject({ language: "en", finalizedText: "Yes I think I'll send my résumé." });
  });

  it("uses the fallback and keeps a fixed setting", () => {
    expect(detectSpeechLanguage("hello", "de")).toBe("de");
    expect(resolveSpeechLanguage("fr", "今天")).toBe("fr");
    expect(resolveSpeechLanguage("auto", "今天")).toBe("zh");
  });

  it.each([
    ["  你好 世界 ", "auto", 4],
    ["hello  big world", "auto", 3],
    ["", "en", 0],
    ["hello world", "ja", 10],
    ["😀 a", "zh", 2],
  ] as const)("counts %j in %s as %i", (text, language, count) => {
    expect(countWords(text, language)).toBe(count);
  });
});
