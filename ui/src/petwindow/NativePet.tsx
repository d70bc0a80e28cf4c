// The pet window: the user's character on the desktop. It draws what the desktop shell publishes
// (activity, facing) and reports gestures (hover, press, drag, click); every rule about placement,
// dragging and the hover panel lives in the shell.
import { memo, useCallback, useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { client } from "../client";
import { restingActivity, type DailyTasks, type PetActivity, type Snapshot } from "../client/wire";
import { useLiveQuery } from "../data/useLiveQuery";
import { useMountedRef } from "../data/useMounted";
import { errorText } from "../format";
import { PetArt } from "../pet";
import { CompanionSlot } from "./CompanionSlot";
import { PetMotionFrame } from "./PetMotionFrame";
import "./NativePet.css";

export const DRAG_THRESHOLD_PX = 7;
export const TASK_POLL_MS = 10_000;

// What the two-dimensional pet shows of an activity record. While the pet wanders the shell publishes
// a record on every motion step (its speed changes), and only the 3-D view reads more than these.
const SHOWN_MOTION = ["activity", "facing", "active"] as const;

export function sameShownMotion(a: PetActivity, b: PetActivity): boolean {
  return SHOWN_MOTION.every((key) => a[key] === b[key]);
}

const SLEEPY_STATES = new Set(["rest", "off", "lunch"]);
const ACTIVITY_TAGS: Record<string, string> = { walk: "散步", run: "奔跑", play: "玩耍", rest: "" };

/** The number of enabled care tasks whose reward is still on offer; 0 while the schedule is off. */
export function openCareTaskCount(tasks: DailyTasks): number {
  if (!tasks.schedule.enabled) return 0;
  return tasks.tasks.filter((task) => task.enabled && task.rewardAvailable).length;
}

interface Press {
  x: number;
  y: number;
  pointerId: number;
  dragged: boolean;
}

/** The shell's activity record; with `everyField` false, a record that changes nothing the 2-D pet
 * shows keeps the one held, so the page does not render again. */
function usePetActivity(everyField: boolean): PetActivity {
  const [activity, setActivity] = useState<PetActivity>(restingActivity);
  const keepEvery = useRef(everyField);
  keepEvery.current = everyField;
  useEffect(() => {
    let gone = false;
    let events = 0;
    let unlisten: (() => void) | null = null;
    client
      .onPetActivityChanged((payload) => {
        events += 1;
        if (!gone) setActivity((held) => (keepEvery.current || !sameShownMotion(held, payload) ? payload : held));
      })
      .then(
        (stop) => {
          if (gone) {
            stop();
            return;
          }
          unlisten = stop;
          const seen = events;
          // An event that arrives while this request is in flight is newer than its reply.
          client.getPetActivity().then(
            (reply) => {
              if (!gone && events === seen) setActivity(reply);
            },
            () => undefined,
          );
        },
        () => undefined,
      );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);
  return activity;
}

// A hidden pet window does not poll; the query reads as soon as the window is shown again.
function useCareTaskCount(): number {
  const tasks = useLiveQuery({
    read: client.getDailyTasks,
    events: [client.onDailyTasksChanged],
    pollMs: TASK_POLL_MS,
    refetchOnFocus: false,
  });
  return tasks.data ? openCareTaskCount(tasks.data) : 0;
}

/** `value`, or the one returned before while it has the same JSON text: snapshots read again every
 * few seconds bring equal records as new objects. */
function useSameWhileEqual<T>(value: T): T {
  const held = useRef<{ text: string; value: T } | null>(null);
  const text = JSON.stringify(value ?? null);
  if (held.current?.text !== text) held.current = { text, value };
  return held.current.value;
}

// The drawn pet, drawn again only when what it shows changes.
const StillPet = memo(PetArt);

// The page's root renders every second for the other windows' clocks; the pet shows nothing that
// changes by the second, so it renders only when its snapshot or its own state changes.
export const NativePet = memo(function NativePet({ snapshot }: { snapshot: Snapshot }) {
  const mounted = useMountedRef();
  const characterId = snapshot.activeCharacterId;
  const activity = usePetActivity(characterId === "moonbud");
  const badge = useCareTaskCount();
  const [error, setError] = useState("");
  const press = useRef<Press | null>(null);

  const { petName, reduceMotion } = snapshot.settings;
  const equipment = useSameWhileEqual(snapshot.equipment);
  const skin = equipment.skin;
  const active = activity.active;
  const sleeping = !active && SLEEPY_STATES.has(snapshot.state);

  // Gesture commands are not awaited; only a refusal is shown, in the alert under the pet.
  const send = useCallback(
    (call: () => Promise<unknown>) => {
      call().catch((reason: unknown) => {
        if (mounted.current) setError(errorText(reason));
      });
    },
    [mounted],
  );
  const openMain = () => send(() => client.openMain(snapshot.adopted ? "dashboard" : "settings"));
  const hover = (value: boolean, source: "pet" | "pet-focus") => send(() => client.setHoverActive(value, source));

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    press.current = { x: event.screenX, y: event.screenY, pointerId: event.pointerId, dragged: false };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLButtonElement>) => {
    const current = press.current;
    if (!current || current.dragged) return;
    if (Math.hypot(event.screenX - current.x, event.screenY - current.y) < DRAG_THRESHOLD_PX) return;
    current.dragged = true;
    const button = event.currentTarget;
    if (button.hasPointerCapture?.(current.pointerId)) button.releasePointerCapture(current.pointerId);
    // The hover report goes first so the shell hides the panel before the window starts moving.
    hover(false, "pet");
    send(() => client.startPetDrag());
  };
  const onPointerUp = (event: PointerEvent<HTMLButtonElement>) => {
    const current = press.current;
    press.current = null;
    const button = event.currentTarget;
    if (current && button.hasPointerCapture?.(current.pointerId)) button.releasePointerCapture(current.pointerId);
    if (current && !current.dragged) openMain();
  };
  // A press must not give the button focus: the pet's window can never hold keyboard focus, so the
  // page would never hear the blur, and the focus report would keep the hover panel up for good.
  // Focus that comes from the keyboard still reports.
  const onMouseDown = (event: MouseEvent<HTMLButtonElement>) => event.preventDefault();
  // Pointer clicks are handled by pointer up; a click without a click count comes from the
  // keyboard or assistive technology.
  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (event.detail === 0) openMain();
  };

  const shownActivity = reduceMotion ? restingActivity : activity;
  const tag = active ? (ACTIVITY_TAGS[activity.activity] ?? "") : `Lv. ${snapshot.growth.level}`;

  return (
    <main className="native-pet" onPointerEnter={() => hover(true, "pet")} onPointerLeave={() => hover(false, "pet")}>
      <button
        type="button"
        className="native-pet-button"
        aria-label={`${petName}：点击打开手帐，按住拖动位置`}
        onMouseDown={onMouseDown}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => (press.current = null)}
        onClick={onClick}
        onFocus={() => hover(true, "pet-focus")}
        onBlur={() => hover(false, "pet-focus")}
      >
        {characterId === "moonbud" ? (
          <CompanionSlot
            characterId={characterId}
            activity={activity}
            sleeping={sleeping}
            reduceMotion={reduceMotion}
            skin={skin}
            label={petName}
            equipment={equipment}
          />
        ) : (
          <PetMotionFrame activity={shownActivity}>
            <StillPet characterId={characterId} equipment={equipment} sleeping={sleeping} label={petName} />
          </PetMotionFrame>
        )}
      </button>
      <div className="native-pet-label">
        <span className="native-pet-name">{petName}</span>
        <span className="native-pet-tag">{tag}</span>
      </div>
      {badge > 0 && (
        <button
          type="button"
          className="native-task-badge"
          aria-label={`查看${badge}件日常委托`}
          onClick={() => send(() => client.openMain("daily-tasks"))}
        >
          ♡ {badge}件小事
        </button>
      )}
      {error !== "" && (
        <p className="native-error" role="alert">
          {error}
        </p>
      )}
    </main>
  );
});
