// Offers a Markdown text as a file download through the page; where it lands is the web view's
// choice (the desktop shell saves it into the user's download folder).
export function offerMarkdownDownload(text: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/markdown;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The web view reads the blob after the click returns; release it once that has surely happened.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
