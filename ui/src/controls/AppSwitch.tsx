import "./AppSwitch.css";

export interface AppSwitchProps {
  checked: boolean;
  onChange: (next: boolean) => void;
  label: string;
  disabled?: boolean;
}

// The switch has no visible text: its name comes from `label` and the style
// sheet draws the on state from `aria-checked`.
export function AppSwitch({ checked, onChange, label, disabled = false }: AppSwitchProps) {
  return (
    <button
      type="button"
      className="app-switch"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    />
  );
}
