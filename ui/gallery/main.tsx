import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "../src/theme/app.css";
import {
  ActionToast,
  AppDrawer,
  AppIcon,
  AppSwitch,
  ConfirmDialog,
  iconNames,
  useActionFeedback,
} from "../src/controls";
import { characterIds, characterNames, defaultEquipment, PetArt, setPetMotionMode } from "../src/pet";
import type { Equipment } from "../src/pet";
import { PetMotionFrame } from "../src/petwindow/PetMotionFrame";
import "../src/petwindow/NativePet.css";
import { RemindersGallery } from "./reminders";
// Last, so that the gallery's own layout rules keep the last word as they always had.
import "./gallery.css";

const params = new URLSearchParams(location.search);
const view = params.get("view") ?? "controls";
// The pet's motion: eased keyframes, as where the pages are composited on a GPU, unless ?motion=held
// asks for the held poses of a program that paints its pages on the CPU.
setPetMotionMode(params.get("motion") === "held" ? "held" : "eased");

const skins = ["skin.lilac", "skin.peach", "skin.mint", "skin.night"];
const items: Array<[keyof Equipment, string]> = [
  ["head", "head.beret"],
  ["head", "head.stars"],
  ["head", "head.dragon"],
  ["head", "head.bamboo"],
  ["face", "face.round"],
  ["face", "face.sun"],
  ["neck", "neck.lilac"],
  ["neck", "neck.weekly"],
  ["neck", "neck.caramel"],
  ["clothes", "clothes.cardigan"],
  ["clothes", "clothes.wing"],
  ["clothes", "clothes.dragon"],
  ["clothes", "clothes.bamboo"],
];
const svgCharacters = characterIds.filter((id) => id !== "moonbud");

function Controls() {
  const [switches, setSwitches] = useState([true, false]);
  const [drawer, setDrawer] = useState(params.get("drawer") === "1");
  const [confirm, setConfirm] = useState(params.get("confirm") === "1");
  const [dirty, setDirty] = useState(false);
  const toast = useActionFeedback();
  useEffect(() => {
    if (params.get("toast") === "1") toast.show("健康关怀已开启");
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <main className="gallery">
      <h1>共享控件</h1>
      <section className="surface gallery-card">
        <h2>图标</h2>
        <ul className="gallery-icons">
          {iconNames.map((name) => (
            <li key={name}>
              <AppIcon name={name} size={24} />
              <span>{name}</span>
            </li>
          ))}
        </ul>
      </section>
      <section className="surface gallery-card">
        <h2>开关与按钮</h2>
        <div className="setting-row">
          <span>
            <strong>午休提醒</strong>
            <small>到午休开始时提醒我</small>
          </span>
          <AppSwitch checked={switches[0]!} label="午休提醒" onChange={(v) => setSwitches([v, switches[1]!])} />
        </div>
        <div className="setting-row">
          <span>
            <strong>下班提醒</strong>
            <small>下班前提醒我收拾桌面</small>
          </span>
          <AppSwitch checked={switches[1]!} label="下班提醒" onChange={(v) => setSwitches([switches[0]!, v])} />
        </div>
        <div className="setting-row">
          <span>
            <strong>开机自启</strong>
          </span>
          <AppSwitch checked={false} disabled label="开机自启" onChange={() => {}} />
        </div>
        <div className="button-row">
          <button type="button" className="button primary" onClick={() => setDrawer(true)}>
            <AppIcon name="calendar" />
            编辑作息
          </button>
          <button type="button" className="button secondary" onClick={() => setConfirm(true)}>
            取消提醒
          </button>
          <button type="button" className="button danger">
            恢复备份
          </button>
          <button type="button" className="button primary" disabled>
            正在保存…
          </button>
          <button type="button" className="text-button">
            查看作息 ↗
          </button>
          <button type="button" className="icon-button" aria-label="刷新">
            <AppIcon name="refresh" size={16} />
          </button>
          <button type="button" className="button secondary" onClick={() => toast.show("提醒已添加")}>
            显示提示
          </button>
        </div>
        <p className="notice">日历信息需要关注：这一天的节假日安排尚未确认。</p>
        <p className="notice success">健康关怀已开启。</p>
        <p className="notice error">
          <span className="error-text">保存失败，请稍后重试。</span>
        </p>
        <div className="progress-track" aria-label="今日工作进度">
          <span style={{ width: "62%" }} />
        </div>
      </section>
      <AppDrawer
        open={drawer}
        title="编辑日常作息"
        dirty={dirty}
        onClose={() => setDrawer(false)}
        footer={
          <button type="button" className="button primary" onClick={() => toast.show("作息已保存")}>
            预览修改
          </button>
        }
      >
        <label className="field">
          上班时间
          <input defaultValue="09:00" onChange={() => setDirty(true)} />
        </label>
        <label className="field">
          下班时间
          <input defaultValue="18:00" aria-invalid="true" onChange={() => setDirty(true)} />
        </label>
        <p className="field-help">时间需要按上班 → 午休开始 → 午休结束 → 下班排列。</p>
        <div className="setting-row">
          <span>
            <strong>这一天工作</strong>
          </span>
          <AppSwitch checked label="这一天工作" onChange={() => setDirty(true)} />
        </div>
        <div className="review-card">
          <h3>确认这次修改</h3>
          <p>下班时间 18:00 → 18:30，从下月开始生效。</p>
        </div>
      </AppDrawer>
      <ConfirmDialog
        open={confirm}
        title="取消这条提醒？"
        confirmLabel="取消提醒"
        cancelLabel="保留提醒"
        onConfirm={() => setConfirm(false)}
        onCancel={() => setConfirm(false)}
      >
        取消后不再提醒，记录仍会保留。
      </ConfirmDialog>
      <ActionToast feedback={toast.feedback} onDismiss={toast.clear} />
    </main>
  );
}

function Pets() {
  return (
    <main className="gallery">
      <h1>角色与皮肤</h1>
      <table className="gallery-grid">
        <thead>
          <tr>
            <th />
            {skins.map((skin) => (
              <th key={skin} colSpan={2}>
                {skin}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {characterIds.map((id) => (
            <tr key={id}>
              <th>{characterNames[id]}</th>
              {skins.flatMap((skin) =>
                [false, true].map((sleeping) => (
                  <td
                    key={`${skin}-${sleeping}`}
                    data-character-cell={`${id}-${skin}-${sleeping ? "asleep" : "awake"}`}
                  >
                    <PetArt characterId={id} sleeping={sleeping} equipment={{ ...defaultEquipment, skin }} />
                  </td>
                )),
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </main>
  );
}

function Items() {
  return (
    <main className="gallery">
      <h1>装扮</h1>
      <table className="gallery-grid">
        <thead>
          <tr>
            <th />
            {items.map(([, id]) => (
              <th key={id}>{id.replace(/^[a-z]+\./, "")}</th>
            ))}
            <th>compact</th>
          </tr>
        </thead>
        <tbody>
          {svgCharacters.map((id) => (
            <tr key={id}>
              <th>{characterNames[id]}</th>
              {items.map(([slot, item]) => (
                <td key={item}>
                  <PetArt characterId={id} equipment={{ ...defaultEquipment, [slot]: item }} />
                </td>
              ))}
              <td>
                <PetArt
                  characterId={id}
                  detail="compact"
                  equipment={{
                    skin: "skin.night",
                    head: "head.stars",
                    face: "face.round",
                    neck: "neck.weekly",
                    clothes: "clothes.cardigan",
                  }}
                />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </main>
  );
}

// A stand-in for a small window around the pet page's own motion frame, so the style sheet's frame,
// float, motion and reduced-motion rules are checked on the markup the pet window renders.
function SmallWindow({ kind }: { kind: string }) {
  useEffect(() => {
    document.documentElement.setAttribute("data-window", kind);
  }, [kind]);
  const activity = params.get("activity") ?? "rest";
  return (
    <div className="native-pet">
      <button type="button" className="native-pet-button" aria-label="棉棉">
        <PetMotionFrame activity={{ activity, facing: -1, active: activity !== "rest" }}>
          <PetArt />
        </PetMotionFrame>
      </button>
      <p className="native-pet-label">
        <span className="native-pet-name">{params.get("name") ?? "棉棉"}</span>
        <span className="native-pet-tag">Lv. 3</span>
      </p>
    </div>
  );
}

// Large drawings, for looking at the details of each character.
function Big() {
  const equipment = (params.get("outfit") ?? "").split(",").filter(Boolean);
  const outfit: Equipment = { ...defaultEquipment };
  for (const id of equipment) {
    const slot = id.split(".")[0] as keyof Equipment;
    outfit[slot] = id;
  }
  return (
    <main className="gallery gallery-big">
      {svgCharacters.map((id) => (
        <PetArt key={id} characterId={id} equipment={outfit} sleeping={params.get("sleeping") === "1"} />
      ))}
    </main>
  );
}

function Root() {
  if (view === "big") return <Big />;
  if (view === "reminders") return <RemindersGallery params={params} />;
  if (view === "pets") return <Pets />;
  if (view === "items") return <Items />;
  if (view === "window") return <SmallWindow kind={params.get("kind") ?? "pet"} />;
  return <Controls />;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
