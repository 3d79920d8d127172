// Small line icons of the mode picker: this device, the cloud service and the lock.
const frame = { width: 16, height: 16, viewBox: "0 0 16 16", fill: "none", stroke: "currentColor", "stroke-width": 1.5, "aria-hidden": true };

export function DeviceIcon() {
  return (
    <svg {...frame}>
      <rect x="2" y="3" width="12" height="8" rx="1.5" />
      <path d="M5.5 13.5h5" />
    </svg>
  );
}

export function CloudIcon() {
  return (
    <svg {...frame}>
      <path d="M4.5 12.5h7a3 3 0 0 0 .4-6 4 4 0 0 0-7.7 1A2.5 2.5 0 0 0 4.5 12.5z" />
    </svg>
  );
}

export function LockIcon() {
  return (
    <svg {...frame}>
      <rect x="3.5" y="7" width="9" height="6.5" rx="1.5" />
      <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
    </svg>
  );
}
