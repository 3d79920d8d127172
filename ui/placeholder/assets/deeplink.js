// Stand-in for the deep-link module that the main script loads on demand.
export const name = "loaded";
