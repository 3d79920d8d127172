// The hosts the program talks to, as the privacy texts and the connection check name them. The
// maker's hosts are build settings (the native build passes its own); the backup model source is the
// public model host the native download falls back to.
export interface ServiceHosts {
  download: string;
  appService: string;
  api: string;
  modelBackup: string;
  // The maker's own domain: the last two labels of its download host.
  domain: string;
}

// The host part of a base address; a text that is not an address is kept as it is.
export function hostOf(url: string): string {
  try {
    return new URL(url).host || url;
  } catch {
    return url;
  }
}

export function domainOf(host: string): string {
  return host.split(".").slice(-2).join(".");
}

export function serviceHosts(): ServiceHosts {
  return {
    domain: domainOf(__PARLUNE_DOWNLOAD_HOST__),
    download: __PARLUNE_DOWNLOAD_HOST__,
    appService: hostOf(__PARLUNE_APP_SERVICE_BASE_URL__),
    api: hostOf(__PARLUNE_API_BASE_URL__),
    modelBackup: "huggingface.co",
  };
}

// Replaces "{domain}", "{download}", "{appService}", "{api}" and "{modelBackup}" in a text.
export function withHosts(text: string, hosts: ServiceHosts): string {
  return text.replace(/\{(domain|download|appService|api|modelBackup)\}/g, (_, key: keyof ServiceHosts) => hosts[key]);
}
