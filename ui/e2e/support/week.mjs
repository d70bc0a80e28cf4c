// A first working week lived on time through the real back end: from Monday 2 to Friday 6 March
// 2026 every care task of the day is completed at its due time, so the pet ends the week with five
// qualified days in a row, which is what the characters claimed by a streak (the dog, moonbud) ask.
export const WEEK_START = "2026-03-02T00:00:00Z"; // Monday 08:00 in Shanghai.
const DAYS = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06"];

// `call(command, args)` resolves with the command's reply (the envelope's data when there is one)
// and rejects with the back end's error text; `setClock(iso)` moves the back end's clock.
export async function liveWeek(call, setClock) {
  let request = 0;
  for (const date of DAYS) {
    await setClock(`${date}T00:30:00Z`);
    const list = await call("list_daily_tasks");
    if (!list?.workingDay || !Array.isArray(list.tasks) || list.tasks.length === 0) {
      throw new Error(`no care tasks on ${date}: ${JSON.stringify(list)}`);
    }
    for (const task of list.tasks) {
      await setClock(task.dueAt);
      await call("complete_task", { id: task.id, requestId: `week-${++request}` });
    }
  }
  const snapshot = await call("get_snapshot");
  if (snapshot?.achievements?.currentStreak !== 5) {
    throw new Error(`the week left a streak of ${snapshot?.achievements?.currentStreak}`);
  }
}

/** After the week: claims moonbud and makes it the active character. */
export async function claimMoonbud(call) {
  await call("claim_item", {
    itemId: "character.moonbud",
    requestId: "claim-moonbud",
    equipAfter: false,
    expectedCharacterId: "tolv",
  });
  const switched = await call("switch_character", { characterId: "moonbud", requestId: "switch-moonbud" });
  if (switched?.activeCharacterId !== "moonbud") throw new Error(`switch_character: ${JSON.stringify(switched)}`);
}

/** Lives the week, then claims moonbud and makes it the active character. */
export async function earnMoonbud(call, setClock) {
  await liveWeek(call, setClock);
  await claimMoonbud(call);
}
