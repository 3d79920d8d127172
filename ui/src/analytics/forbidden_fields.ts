// Names that could carry what a user said or wrote. Matching ignores case and every character that is
// not a letter or digit, so "raw_text", "Raw-Text" and "rawText" are one name.
const forbiddenNames = [
  "audio", "audioBlob", "audioUrl", "body", "content", "finalText", "initialPrompt", "messageContent",
  "messages", "prompt", "promptTerms", "promptText", "rawText", "snippet", "snippetReplacement",
  "transcript", "transcribedText", "transcription", "transcriptionText", "transcriptText", "text",
  "summary", "meetingSummary", "segments", "dictionary", "dictionaryTerms", "snippets",
  "providerCredentials", "apiKey",
];

const fold = (name: string) => name.replace(/[^A-Za-z0-9]/g, "").toLowerCase();
const forbidden = new Set(forbiddenNames.map(fold));

// Dotted paths of every forbidden key at any depth; array positions are path parts too.
export function findForbiddenFields(value: unknown): string[] {
  const found: string[] = [];
  const walk = (node: unknown, path: string[]) => {
    if (Array.isArray(node)) {
      node.forEach((item, index) => walk(item, [...path, String(index)]));
    } else if (node && typeof node === "object") {
      for (const [key, child] of Object.entries(node)) {
        if (forbidden.has(fold(key))) found.push([...path, key].join("."));
        walk(child, [...path, key]);
      }
    }
  };
  walk(value, []);
  return found.sort();
}
