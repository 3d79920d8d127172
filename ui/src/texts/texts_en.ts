// English texts of the translated parts of the interface. Every other language has exactly these
// key paths with values of the same kind; functions take the same arguments.
import { formatShortDate } from "./short_date";

export interface ConnectionRow {
  purpose: string;
  host: string;
  when: string;
  carries: string;
  whileLocked: string;
  safeToBlock: string;
}

export interface StorageRow {
  label: string;
  detail: string;
}

const permissionStatus = (label: string, detail: string) => ({ label, detail });

export const en = {
  banners: {
    hotkeyRetry: "Try again",
    hotkeySetShortcut: "Set a working shortcut",
  },
  nav: { dictation: "Dictation", history: "History", dictionary: "Dictionary", settings: "Settings" },
  views: { dictation: "Dictation", history: "Local History", dictionary: "Dictionary & Snippets", settings: "Settings" },
  dictationTitle: "Private Dictation.",
  nimbraDictationTitle: "Nimbra Dictation.",
  promise: "Local keeps audio on this device. Nimbra uploads audio to cloud transcription providers for faster results.",
  autoLanguage: "Auto language",
  autoLanguageTitle: "Speech language is detected automatically.",
  displayLanguage: "Display language",
  displayLanguageDescription: "The language of Parlune's menus and settings. It does not change the speech language.",
  settingsDisplayTitle: "Display language",
  settingsDisplayDescription: "Changes the interface language only.",
  settingsSpeechTitle: "Speech language",
  settingsSpeechDescription:
    "Auto-detect suits most people. Choose a language if Parlune keeps guessing wrong, for example with short sentences or when you mix languages.",
  settingsSpeechAuto: "Auto-detect",
  settingsSpeechFixedNote: "With a fixed language, your dictionary terms are also given to the local speech model as hints.",
  speechLanguageTitle: (name: string) => `Speech language: ${name}`,
  settingsSections: { engine: "Engine", appearance: "General", hotkeys: "Hotkeys", companion: "Companion", privacy: "Privacy" },
  appearanceSettings: {
    title: "Appearance",
    liquidGlass: "Liquid Glass",
    liquidGlassDescription: "Light frosted controls with soft depth.",
    midnight: "Midnight",
    midnightDescription: "Original dark interface for low-light work.",
  },
  launchAtLogin: {
    label: "Start at login",
    descriptionMac:
      "Parlune opens quietly in the background when you sign in to your Mac, so the dictation shortcut is ready when you need it.",
    descriptionWindows:
      "Parlune opens quietly in the background when you sign in to Windows, so the dictation shortcut is ready when you need it.",
    descriptionLinux:
      "Parlune opens quietly in the background when you log in to your desktop, so the dictation shortcut is ready when you need it.",
    requiresApproval: "Waiting for your approval in System Settings › Login Items.",
    openLoginItems: "Open Login Items",
    disabledByWindows: "This is turned off in Startup apps. Turn it on there to continue.",
    openStartupApps: "Open Startup apps",
    needsApplicationsFolder: "Move Parlune to your Applications folder first, then turn this on.",
    unsupported: "Needs macOS 13 or later.",
    unsupportedLinux: "Start at login is not available on this desktop.",
    changeFailed: "Couldn't change this setting. Please try again.",
  },
  microphone: {
    title: "Microphone",
    description: "Parlune records from this microphone. If it is not connected, the system default is used.",
    systemDefault: (name?: string | null) => (name ? `System default (${name})` : "System default"),
    notConnected: (name: string) => `${name} (not connected)`,
    refresh: "Refresh list",
    test: "Test microphone",
    testing: "Listening for 3 seconds — say something.",
    testPassed: "Sound detected.",
    testFailed: "No sound detected. Check the microphone, and that Parlune is allowed to use it.",
    fallback: (requested: string, used?: string | null) =>
      `${requested} is not connected, so Parlune used ${used ? used : "the system default microphone"}.`,
    disconnected: (name: string) =>
      `The microphone ${name} was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again.`,
  },
  localEngine: {
    couldNotStart:
      "Parlune's local engine could not start because a file it needs is missing. Reinstall Parlune from the Parlune website and try again.",
  },
  historyRetention: {
    title: "Local history",
    description: "Transcripts are saved only on this computer. Choose how long Parlune keeps them.",
    keep100: "Keep the last 100",
    days30: "Delete after 30 days",
    days30Note: "Applies to existing entries too.",
    off: "Don't keep history",
    offNote: "New transcripts are not saved. Paste Last keeps working until you quit Parlune. Entries already in History stay until you delete them there.",
    viewNotice: "History is off. New transcripts are not saved. Change this in Settings › Privacy.",
    viewEmpty: "History is off.",
  },
  settingsText: {
    engineLocalBody: "Local keeps audio on this device.",
    engineNimbraBody: "Nimbra uploads audio to cloud transcription providers for faster results.",
    engineNimbraLocked: "Locked — unlock in Privacy.",
    localModelSetupTitle: "Local model setup",
    localModelSetupBody: "Model choice and hardware calibration for private on-device dictation.",
    privateBadge: "Private",
    textCleanupTitle: "Text cleanup",
    textCleanupBody: "Applies after transcription in either Local or Nimbra mode.",
    autoPolish: "Auto polish",
    spokenPunctuation: "Spoken punctuation",
    removeFillers: "Remove fillers",
    smartCapitalization: "Smart capitalization",
    localByDefaultTitle: "Local by default",
    shareUsageStats: "Share usage statistics",
    shareUsageStatsBody: "Off by default. Only how the app is used, never your audio or text, with a device ID that does not name you.",
    permissions: {
      microphone: {
        label: "Microphone",
        requirement: "Required",
        description: "Records dictation audio when you start Local or Nimbra dictation.",
      },
      accessibility: {
        label: "Accessibility",
        requirement: "Needed for pasting",
        description: "Allows Parlune to control paste behavior and keep global dictation shortcuts reliable.",
      },
      pasteAutomation: {
        label: "Auto paste",
        requirement: "Optional",
        description: "Places the final transcript into the active app. If unavailable, the transcript stays available in Parlune.",
      },
      status: {
        granted: permissionStatus("Ready", "The operating system reports this permission as available."),
        notRequired: permissionStatus("Not required", "This platform does not require an extra permission for this workflow."),
        clipboardOnly: permissionStatus("Copy only", "Parlune can copy locally, but direct paste automation is not available here."),
        webPreview: permissionStatus("Preview only", "This status is from the browser preview, not the installed desktop app."),
        denied: permissionStatus("Needs permission", "Enable this permission in system settings before using the related workflow."),
        notDetermined: permissionStatus("Needs system check", "Parlune has not received a confirmed system permission state yet."),
        notVerified: permissionStatus("Not verified", "Refresh local status after granting permissions in system settings."),
      },
      openSettings: "Open settings",
      refresh: "Refresh local status",
    },
  },
  workbench: {
    startStopDictation: "Start / stop dictation",
    holdAndSpeak: "Hold and speak",
    pasteLastTranscript: "Paste last transcript",
    resumeFromHistory: "Resume from history",
    halvane: "Halvane",
    halvaneShort: "Audio stays here",
    nimbra: "Nimbra",
    nimbraShort: "Uploads for speed",
    localReady: "Halvane is ready",
    cloudReady: "Nimbra is ready",
    finishingPreviousDictation: "Finishing the previous dictation…",
    sessionRecordingNimbra: "Current recording: Nimbra · uploads when you stop",
    sessionProcessingNimbra: "Current recording: Nimbra · transcribing in the cloud",
    sessionRecordingLocal: "Current recording: Local · stays on this device",
    sessionProcessingLocal: "Current recording: Local · transcribing on this device",
    nextRecordingLocal: "Next recording: Local",
    nextRecordingNimbra: "Next recording: Nimbra",
    localDetail: "Audio stays on this device.",
    cloudDetail: "Uploads audio for faster transcription.",
    tapMic: "Tap the mic, or press",
    transcriptPlaceholder: "Your transcript will appear here.",
    localSetupTitle: "Current local setup",
    localSetupSpeed: "Speed/quality",
    localSetupModel: "Model",
    localSetupProcessing: "Processing",
    localSetupRunsOn: "Runs on",
    localSetupDevice: "this device",
    engineMetalGpu: "Metal GPU active",
    engineVulkanGpu: "Vulkan GPU active",
    engineCpu: "CPU optimized",
    engineGpuDetectedCpuActive: "GPU detected, CPU active",
    engineGpuCheckNeeded: "GPU detected, testing on setup",
    localProfileFast: "Fast",
    localProfileBalanced: "Balanced",
    localProfileQuality: "Quality",
  },
  diagnostics: {
    appService: {
      label: "Parlune app service",
      ok: "Parlune can reach the Parlune app service.",
      okDetail: "The optional usage statistics and Parlune's web features use {host}.",
      refused: "The Parlune app service answered, but did not allow the request.",
      refusedDetail: (status: number) => `Ask IT to allow {host} for Parlune. Server status: ${status}.`,
      timeout: "No answer before the check timed out. This network may be blocking Parlune.",
      connect: "Parlune could not connect from this network.",
      other: "Parlune could not finish this connection check.",
      failedDetail: "Ask IT to allow Parlune to reach {host} over HTTPS.",
    },
    itNote:
      "If this fails only at work, ask IT to allow Parlune's domain {domain} and its hosts {download}, {appService} and {api} over HTTPS.",
    checkIntro: "Checks whether this network lets Parlune reach app updates, the Parlune app service and Nimbra. No audio is uploaded.",
  },
  companion: {
    engineLocal: "Local",
    engineNimbra: "Nimbra",
    engineLocalLocked: "Local · Nimbra locked",
    recordingNimbra: "Nimbra · uploads when you stop",
    recordingLocal: "Local · stays on this device",
    processingNimbra: "Processing · Nimbra",
    processingLocal: "Processing · Local",
    nextRecordingLocal: "Next recording: Local",
    nextRecordingNimbra: "Next recording: Nimbra",
    blockedLocalSetup: "Local setup needed",
  },
  tray: {
    idleLocal: "Local · audio stays on this device",
    idleLocalLocked: "Local · Nimbra locked",
    idleNimbra: "Nimbra · recordings are uploaded",
    recordingNimbra: "Recording · Nimbra · uploads when you stop",
    processingNimbra: "Processing · Nimbra",
    recordingLocal: "Recording · Local",
    processingLocal: "Processing · Local",
    nextRecordingLocal: "Next recording: Local",
    nextRecordingNimbra: "Next recording: Nimbra",
  },
  consent: {
    title: "Upload recordings for faster transcription?",
    body1: "With Nimbra, each recording is uploaded to Parlune's server and passed on to speech-to-text providers for transcription.",
    body2: "Local keeps your audio on this device. Your dictionary and snippets are never uploaded, and your history stays on this device.",
    body3: "While Nimbra is on, the companion shows it and the tray menu shows the mode.",
    keepLocal: "Keep Local",
    useNimbra: "Use Nimbra",
    lockInstead: "Lock Nimbra instead",
    onceNote: "You will not be asked again once you accept. Details: Settings › Privacy › Where Nimbra audio goes.",
  },
  lock: {
    control: "Lock Nimbra",
    lockedShort: "Locked",
    lockedChip: "Nimbra locked",
    lockedEngineCard: "Nimbra is locked. Every recording is transcribed on this device.",
    lockedSince: (date: string) => `Locked since ${formatShortDate(date, "en")}`,
    bubbleTitle: "Lock Nimbra?",
    bubbleBody: "While locked, Nimbra can't be selected and no recording you start is uploaded. Unlock any time in Settings › Privacy.",
    bubbleNotNow: "Not now",
    greyedTitle: "Nimbra is locked.",
    greyedBody: "Recordings you start while it is locked are never uploaded. Unlock it in Settings › Privacy.",
    openPrivacy: "Open Privacy settings",
    unlockTitle: "Unlock Nimbra?",
    unlockBody:
      "Nimbra becomes selectable again; Local stays selected. Recordings you then start with Nimbra go to Parlune's server and on to speech-to-text providers.",
    keepLocked: "Keep it locked",
    unlock: "Unlock",
    whyTitle: "Why lock Nimbra?",
    whyP1:
      "Parlune has two engines. Local transcribes on this computer. Nimbra uploads each recording to Parlune's server, which passes it on to outside speech-to-text providers.",
    whyP2:
      "If you dictate confidential material — client information, deal documents under NDA, legal or medical notes — one stray click on Nimbra would upload the next recording. Locking removes that possibility.",
    whyP3:
      "While Nimbra is locked, it is greyed out, nothing can switch recordings to it, and every recording is transcribed on this device. A recording already in progress finishes with the engine it started with.",
    whyP4: "Local dictation and the automatic update checks are unchanged. Every connection Parlune makes is listed under Connections below.",
    whyP5: "To undo it, turn this switch off. Before Nimbra becomes selectable again, you will see what unlocking changes.",
    whyDetails: "Details: Where Nimbra audio goes",
  },
  privacy: {
    networkTitle: "What leaves this computer",
    networkAudio:
      "Your voice leaves this computer only as a Nimbra recording, and only if that recording was started while Nimbra was selected. While Nimbra is locked, no recording you start is uploaded; a recording already in progress when you lock finishes the way it started.",
    networkRest:
      "Everything else Parlune sends is housekeeping: update checks and, when you turn them on, usage statistics. None of it carries audio or transcript text. Every server, what it receives and when, is listed below.",
    clipboard:
      "Pasting a transcript uses the clipboard: the transcript is placed there and pasted, and when Parlune could paste it for you, what you had copied before is put back a moment later. Transcripts are marked so that Windows clipboard history and cloud clipboard leave them out; on macOS, clipboard tools that follow the common convention do the same.",
    clipboardLinux:
      "Pasting a transcript uses the clipboard: the transcript is placed there and pasted, and when Parlune could paste it for you, what you had copied before is put back a moment later. Transcripts carry the hint that password managers use, so clipboard managers that honour it leave them out of their history; a clipboard manager that ignores the hint may keep them.",
    connectionsTitle: "Connections",
    connectionsDetail: "the full list, server by server",
    connectionsIntro: "Every server Parlune can contact, when, and what it receives. Locking Nimbra changes only the Nimbra row.",
    columns: { when: "When", carries: "What it receives", whileLocked: "While Nimbra is locked", safeToBlock: "If your network blocks it" },
    connections: [
      {
        purpose: "Updates and speech models",
        host: "{download}",
        when: "An update check about five seconds after launch and every 24 hours, and the speech-model downloads you start",
        carries:
          "The update check sends the name and version of the update component. An update download asks for the installer for your platform; a speech-model download asks only for the model file.",
        whileLocked: "Unchanged",
        safeToBlock: "Parlune keeps working without update checks; speech models come from the backup source or an import.",
      },
      {
        purpose: "Usage statistics",
        host: "{appService}",
        when: "Only while Share usage statistics is on",
        carries: "How the app is used, with a device ID that does not name you; never audio, text, file names or app names",
        whileLocked: "Unchanged",
        safeToBlock: "Parlune keeps working.",
      },
      {
        purpose: "Nimbra",
        host: "{api}",
        when: "Only for recordings transcribed with Nimbra",
        carries:
          "The recording, its length, language, audio format and output style, with a session ID, the platform and the app version",
        whileLocked: "Recordings started while locked are not uploaded; one already running finishes as Nimbra.",
        safeToBlock: "Local dictation keeps working; Nimbra does not.",
      },
      {
        purpose: "Speech models, backup source",
        host: "{modelBackup}",
        when: "Only when a download from {download} fails",
        carries: "A plain download request",
        whileLocked: "Unchanged",
        safeToBlock: "Parlune keeps working; import the model from a file when both sources fail.",
      },
      {
        purpose: "Connection check",
        host: "Run check",
        when: "Only when you run the connection check",
        carries: "Only the test requests themselves",
        whileLocked: "Unchanged",
        safeToBlock: "Nothing to block; it only runs when you click it.",
      },
    ] as ConnectionRow[],
    storageTitle: "Where your data lives on this device",
    storageIntro: "The folders Parlune is using on this computer right now. Open folder opens the Parlune data folder.",
    storageIntroDefault: "The standard locations for this platform. Open folder opens the actual Parlune data folder.",
    storage: [
      {
        label: "Local history",
        detail:
          "{historyDb} — your transcripts; how long they are kept is set under Local history above. Delete any entry, or all of them, in History.",
      },
      { label: "Local models", detail: "{modelsRoot} — the speech models you downloaded" },
      {
        label: "Temporary recording during Local transcription",
        detail:
          "{workDir} — each recording is written here as an audio file while Local transcribes it, and deleted the moment the transcript is ready",
      },
      {
        label: "Hardware test results",
        detail:
          "{cacheDir} — how fast this computer ran the speech models and which processing path was chosen; no recordings or transcripts (in the app's own folder, not the Parlune folder)",
      },
      {
        label: "Interface settings",
        detail:
          "usually {webViewDir} — your preferences, including your dictionary and snippets, the lock and the Nimbra consent, in the storage the system keeps for this app",
      },
    ] as StorageRow[],
    openFolder: "Open folder",
    openFolderFailed: "Could not open the folder.",
    audioPathTitle: "Where Nimbra audio goes",
    audioPathP1:
      "A Nimbra recording goes to Parlune's server, which passes it to a chain of outside speech-to-text providers and returns the transcript. Your dictionary terms and snippets are not uploaded, and your history stays on this device.",
    audioPathP2: "Parlune's server stores neither recordings nor transcripts. Each provider keeps data under its own terms.",
    audioPathP3: "Where a provider keeps uploads for a while, the server asks it to keep each upload for at most an hour.",
    audioPathP4:
      "No recording started while Nimbra is locked is ever uploaded. A Nimbra recording already in progress when you lock finishes as Nimbra.",
  },
  onboarding: {
    chooseLocal: "Local transcribes on this device; audio never leaves it.",
    chooseNimbra: "Nimbra uploads recordings to cloud providers for speed. It is optional and can be added later.",
    launchAtLoginTitle: "Start Parlune at login?",
    launchAtLoginBody: "Your shortcut works whenever Parlune is running. Start it quietly in the background each time you sign in? You can change this any time in Settings › General.",
    launchAtLoginMacNote: "macOS will briefly show a notice that Parlune was added to your login items.",
    launchAtLoginAccept: "Start at login",
    launchAtLoginDecline: "Not now",
  },
  updates: {
    checkLabel: "Check updates",
    checkTitle: "Check for Parlune updates",
    checkingLabel: "Checking...",
    checkingTitle: "Checking for Parlune updates",
    checkingName: "Checking for updates",
    upToDateLabel: "Up to date",
    upToDateTitle: "Check again for Parlune updates",
    availableLabel: (version: string) => `Update ${version}`,
    availableTitle: (version: string) => `Install Parlune ${version} and restart`,
    installingLabel: "Installing...",
    installingTitle: "Downloading and installing update",
    installingName: "Installing update",
    restartingLabel: "Restarting...",
    restartingTitle: "Restarting Parlune to finish the update",
    restartingName: "Restarting Parlune",
    retryLabel: "Retry update",
    retryName: "Retry update check",
    bannerReady: (version: string) => `Parlune ${version} is ready.`,
    notThisVersion: "Not this version",
    installAndRestart: "Install and restart",
    dismiss: "Dismiss",
    bannerInstalling: "Downloading and installing update…",
    bannerRestarting: "Restarting Parlune to finish the update…",
    blockTitle: "Version and updates",
    currentVersion: "Current version",
    checkForUpdates: "Check for updates",
    installVersion: (version: string) => `Install and restart ${version}`,
    statusChecking: "Checking for updates...",
    statusUpToDate: "You're on the latest version.",
    statusAvailable: (version: string) => `Update ${version} is ready.`,
    statusInstalling: "Downloading and installing update...",
    statusRestarting: "Restarting Parlune to finish the update...",
    footnote: "Parlune checks once at launch and every 24 hours. The request carries only app version and platform details.",
  },
};

export type Texts = typeof en;
