// The choices of the filter drawer: the character the entries fit, rarity, series, how they are
// acquired and whether they are owned. The slot is chosen in the slot rail only.
import { useId, useState, type ReactNode } from "react";
import { AppIcon } from "../controls";
import { characterIds, characterNames, defaultEquipment, PetArt } from "../pet";
import type { ClosetFilters, FilterField } from "./catalogue";
import { acquisitionLabels, characterName, ownershipLabels, rarityLabels, seriesLabels } from "./labels";
import "./CollectionFilterChoices.css";

export interface CollectionFilterChoicesProps {
  value: ClosetFilters;
  onChange: (next: ClosetFilters) => void;
  disabled: boolean;
}

interface Option {
  value: string;
  label: string;
  art?: ReactNode;
}

const all: Option = { value: "all", label: "全部" };
const options = (table: ReadonlyArray<readonly [string, string]>, art?: (value: string) => ReactNode): Option[] => [
  all,
  ...table.map(([value, label]) => ({ value, label, art: art?.(value) })),
];

const acquisitionArt: Record<string, ReactNode> = {
  coin: <AppIcon name="coin" size={14} />,
  condition: <AppIcon name="heart" size={14} />,
};

const groups: ReadonlyArray<{ field: FilterField; legend: string; options: Option[]; segment?: boolean }> = [
  { field: "rarity", legend: "稀有度", options: options(rarityLabels, () => <i className="filter-rarity-dot" />) },
  { field: "series", legend: "系列", options: options(seriesLabels) },
  { field: "acquisition", legend: "获取方式", options: options(acquisitionLabels, (value) => acquisitionArt[value]) },
  {
    field: "ownership",
    legend: "拥有状态",
    options: options(ownershipLabels),
    segment: true,
  },
];

const roleOptions: Option[] = [
  { value: "all", label: "全部角色", art: <AppIcon name="all" size={22} /> },
  ...characterIds.map((id) => ({
    value: id,
    label: characterNames[id],
    art: <PetArt characterId={id} equipment={defaultEquipment} label="" detail="compact" />,
  })),
];

function Choice({
  name,
  field,
  option,
  value,
  disabled,
  onPick,
  artClass,
}: {
  name: string;
  field: FilterField;
  option: Option;
  value: ClosetFilters;
  disabled: boolean;
  onPick: (field: FilterField, choice: string) => void;
  artClass?: string;
}) {
  return (
    <label className={`filter-choice ${field}-${option.value}`}>
      <input
        type="radio"
        name={`${name}-${field}`}
        checked={value[field] === option.value}
        disabled={disabled}
        onChange={() => onPick(field, option.value)}
      />
      <span className="filter-choice-face">
        {option.art !== undefined && (artClass ? <span className={artClass}>{option.art}</span> : option.art)}
        <span>{option.label}</span>
        <AppIcon name="check" size={13} className="filter-choice-check" />
      </span>
    </label>
  );
}

export function CollectionFilterChoices({ value, onChange, disabled }: CollectionFilterChoicesProps) {
  const name = useId();
  const rolesId = `${name}-roles`;
  const [rolesOpen, setRolesOpen] = useState(value.character !== "all");
  const pick = (field: FilterField, choice: string) => onChange({ ...value, [field]: choice });

  return (
    <div className="collection-filter-choices">
      <section className="filter-role-section">
        <button
          type="button"
          className="filter-role-disclosure"
          aria-expanded={rolesOpen}
          aria-controls={rolesId}
          disabled={disabled}
          onClick={() => setRolesOpen((open) => !open)}
        >
          适用角色
          <span className="filter-role-current">
            {value.character === "all" ? "全部角色" : characterName(value.character)}
          </span>
          <AppIcon name="chevron-down" size={16} />
        </button>
        <fieldset id={rolesId} className="filter-roles" hidden={!rolesOpen} disabled={disabled}>
          <legend className="sr-only">适用角色</legend>
          {roleOptions.map((option) => (
            <Choice
              key={option.value}
              name={name}
              field="character"
              option={option}
              value={value}
              disabled={disabled}
              onPick={pick}
              artClass="filter-role-art"
            />
          ))}
        </fieldset>
      </section>
      {groups.map((group) => (
        <fieldset key={group.field} className="filter-choice-group" disabled={disabled}>
          <legend>{group.legend}</legend>
          <div className={group.segment ? "filter-choice-options filter-segment" : "filter-choice-options"}>
            {group.options.map((option) => (
              <Choice
                key={option.value}
                name={name}
                field={group.field}
                option={option}
                value={value}
                disabled={disabled}
                onPick={pick}
              />
            ))}
          </div>
        </fieldset>
      ))}
    </div>
  );
}
