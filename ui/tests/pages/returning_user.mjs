// Page tests that are not about the first run start as a returning user: the stored settings say
// the first run is done, else the wizard would replace the shell. A record is stored only where
// none is, so what a test stores itself survives its reloads.
const settingsKey = "parlune-settings-v4";

export async function returningUserContext(browser, options = {}, settings = {}) {
  const context = await browser.newContext(options);
  await context.addInitScript(
    ([key, record]) => {
      if (localStorage.getItem(key) === null) localStorage.setItem(key, JSON.stringify(record));
    },
    [settingsKey, { onboardingCompleted: true, ...settings }],
  );
  return context;
}
