// Small line icons of the history and dictionary views.
const frame = { width: 16, height: 16, viewBox: "0 0 16 16", fill: "none", stroke: "currentColor", "stroke-width": 1.5, "aria-hidden": true };

export const SearchIcon = () => (
  <svg {...frame}>
    <circle cx="7" cy="7" r="4.5" />
    <path d="M10.5 10.5l3.5 3.5" />
  </svg>
);

export const DownloadIcon = () => (
  <svg {...frame}>
    <path d="M8 2.5v8M4.5 7L8 10.5 11.5 7M3 13.5h10" />
  </svg>
);

export const TrashIcon = () => (
  <svg {...frame}>
    <path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 9h5.6l.7-9" />
  </svg>
);

export const CopyIcon = () => (
  <svg {...frame}>
    <rect x="5.5" y="5.5" width="8" height="8" rx="1.5" />
    <path d="M10.5 5.5V3.5a1 1 0 0 0-1-1h-6a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h2" />
  </svg>
);

export const RawIcon = () => (
  <svg {...frame}>
    <path d="M3 4h10M3 7h10M3 10h6M3 13h4" />
  </svg>
);

export const PasteIcon = () => (
  <svg {...frame}>
    <rect x="3.5" y="3" width="9" height="11" rx="1.5" />
    <path d="M6 3V2h4v1M6 8h4M6 11h3" />
  </svg>
);

export const PlusIcon = () => (
  <svg {...frame}>
    <path d="M8 3v10M3 8h10" />
  </svg>
);

export const BookIcon = () => (
  <svg {...frame}>
    <path d="M3 3h4a1.5 1.5 0 0 1 1 .5 1.5 1.5 0 0 1 1-.5h4v10H9a1 1 0 0 0-1 .5 1 1 0 0 0-1-.5H3z" />
  </svg>
);

export const SnippetIcon = () => (
  <svg {...frame}>
    <path d="M5.5 4L2 8l3.5 4M10.5 4L14 8l-3.5 4" />
  </svg>
);
