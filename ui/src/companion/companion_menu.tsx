// The long-press menu: show the main window, open the settings, hide the companion, or dismiss.
export interface CompanionMenuProps {
  onShowMain(): void;
  onSettings(): void;
  onHide(): void;
  onDismiss(): void;
}

const chevron = <path d="M6 4l4 4-4 4" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" />;

function Icon({ children }: { children: preact.ComponentChildren }) {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round">
      {children}
    </svg>
  );
}

export function CompanionMenu({ onShowMain, onSettings, onHide, onDismiss }: CompanionMenuProps) {
  return (
    <div class="companion-menu" role="menu" data-gesture-free="true">
      <button type="button" role="menuitem" onClick={onShowMain}>
        <Icon>
          <path d="M1.5 8s2.4-4.5 6.5-4.5S14.5 8 14.5 8 12.1 12.5 8 12.5 1.5 8 1.5 8z" />
          <circle cx="8" cy="8" r="2" />
        </Icon>
        <span>Show Parlune</span>
        <Icon>{chevron}</Icon>
      </button>
      <button type="button" role="menuitem" onClick={onSettings}>
        <Icon>
          <circle cx="8" cy="8" r="2.2" />
          <path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4" />
        </Icon>
        <span>Settings</span>
        <Icon>{chevron}</Icon>
      </button>
      <button type="button" role="menuitem" onClick={onHide}>
        <Icon>
          <path d="M4 4l8 8M12 4l-8 8" />
        </Icon>
        <span>Hide companion</span>
      </button>
      <button type="button" class="companion-menu-dismiss" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}
