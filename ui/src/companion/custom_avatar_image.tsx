// The user's own image: whole in the original shape; in the circle either filling it (a photo) or
// fitted around the figure (a cut-out), hidden until the fit is known.
import { useEffect, useState } from "preact/hooks";
import type { CircleFit } from "./circle_fit";
import { customImageFit } from "./circle_fit_image";

export interface CustomAvatarImageProps {
  dataUrl: string;
  name?: string;
  shape: "original" | "circle";
  onError(): void;
}

export function CustomAvatarImage({ dataUrl, name, shape, onError }: CustomAvatarImageProps) {
  const [fit, setFit] = useState<CircleFit | null>(null);
  useEffect(() => {
    if (shape !== "circle") return;
    let live = true;
    setFit(null);
    customImageFit(dataUrl).then((f) => live && setFit(f));
    return () => {
      live = false;
    };
  }, [dataUrl, shape]);
  const label = name ? `Custom companion avatar: ${name}` : "Custom companion avatar";
  if (shape === "original") return <img class="companion-avatar companion-avatar--custom" src={dataUrl} alt={label} onError={onError} />;
  const style =
    fit?.kind === "fit" ? { "--fit-tx": `${fit.tx}%`, "--fit-ty": `${fit.ty}%`, "--fit-scale": String(fit.scale) } : undefined;
  return (
    <span class="companion-avatar-round">
      <img
        class="companion-avatar companion-avatar--custom"
        src={dataUrl}
        alt={label}
        data-fit={fit ? fit.kind : "pending"}
        style={style}
        onError={onError}
      />
    </span>
  );
}
