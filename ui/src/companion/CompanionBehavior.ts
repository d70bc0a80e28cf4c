// The 3-D character's motion state machine. The renderer asks for an intent every frame; one-shot
// motions (lying down, standing up, waking…) play to their end before the next intent is taken up,
// so the character never jumps from one pose to another.

export type Motion =
  | "idle"
  | "walk"
  | "run"
  | "play"
  | "crouch"
  | "lie"
  | "sleep"
  | "held"
  | "lieDown"
  | "standUp"
  | "sleepIn"
  | "wake"
  | "crouchDown"
  | "standFromCrouch"
  | "stretch"
  | "jump"
  | "stop"
  | "turnLeft"
  | "turnRight";

export type Intent = "idle" | "walk" | "run" | "play" | "jump" | "crouch" | "lie" | "sleep" | "held";

export const oneShotMotions: ReadonlySet<string> = new Set([
  "lieDown",
  "standUp",
  "sleepIn",
  "wake",
  "crouchDown",
  "standFromCrouch",
  "stretch",
  "jump",
  "stop",
  "turnLeft",
  "turnRight",
]);
const standingMotions: ReadonlySet<string> = new Set(["idle", "walk", "run", "play"]);

export class CompanionBehavior {
  motion: Motion = "idle";
  intent: Intent = "idle";
  afterWake = false;

  request(intent: Intent): void {
    this.intent = intent;
    if (intent === "held") {
      this.motion = "held";
      return;
    }
    if (this.motion === "held") this.motion = "idle";
    if (!this.oneShot()) this.advance();
  }

  complete(motion: Motion): void {
    if (motion !== this.motion) return;
    switch (motion) {
      case "lieDown":
        this.motion = "lie";
        break;
      case "sleepIn":
        this.motion = "sleep";
        break;
      case "wake":
        this.motion = "lie";
        this.afterWake = true;
        break;
      case "crouchDown":
        this.motion = "crouch";
        break;
      case "jump":
        this.motion = "idle";
        if (this.intent === "jump") this.intent = "idle";
        break;
      default:
        this.motion = "idle";
    }
    this.advance();
  }

  reset(): void {
    this.motion = "idle";
    this.intent = "idle";
    this.afterWake = false;
  }

  standing(): boolean {
    return standingMotions.has(this.motion);
  }

  oneShot(): boolean {
    return oneShotMotions.has(this.motion);
  }

  private advance(): void {
    const m = this.motion;
    const i = this.intent;
    if (m === "sleep") this.motion = i === "sleep" ? "sleep" : "wake";
    else if (m === "lie") this.motion = i === "sleep" ? "sleepIn" : i === "lie" ? "lie" : "standUp";
    else if (m === "crouch" && i !== "crouch") this.motion = "standFromCrouch";
    else if (m === "idle" && this.afterWake) {
      this.motion = "stretch";
      this.afterWake = false;
    } else if (i === "sleep" || i === "lie") this.motion = "lieDown";
    else if (m !== "crouch" && i === "crouch") this.motion = "crouchDown";
    else if ((m === "walk" || m === "run") && i === "idle") this.motion = "stop";
    else this.motion = i as Motion;
  }
}
