// The browser half of the circle fit: decodes the image, draws the small analysis copy and caches
// the result per data URL for the page's lifetime. Any failure gives cover.
import { analysisSize, fitFromPixels, type CircleFit } from "./circle_fit";

const cache = new Map<string, Promise<CircleFit>>();

function decode(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("undecodable image"));
    image.src = dataUrl;
  });
}

async function analyse(dataUrl: string): Promise<CircleFit> {
  try {
    const image = await decode(dataUrl);
    const { width, height } = analysisSize(image.naturalWidth, image.naturalHeight);
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return { kind: "cover" };
    context.drawImage(image, 0, 0, width, height);
    return fitFromPixels(width, height, context.getImageData(0, 0, width, height).data);
  } catch {
    return { kind: "cover" };
  }
}

export function customImageFit(dataUrl: string): Promise<CircleFit> {
  let fit = cache.get(dataUrl);
  if (!fit) {
    fit = analyse(dataUrl);
    cache.set(dataUrl, fit);
  }
  return fit;
}
