// A writer's request id, kept with the payload it was drawn for. Sending the very same payload
// again (a retry after a failure or a lost reply) reuses the id, so the back end answers a write it
// already made from its request log instead of making it twice; another payload draws a new id.
import { newRequestId } from "../format";

export interface KeptRequest {
  payload: string;
  requestId: string;
}

/** The kept request for this payload: the one held when its payload text matches, else a new one. */
export function keepRequest(
  kept: KeptRequest | null,
  payload: unknown,
  makeId: () => string = newRequestId,
): KeptRequest {
  const text = JSON.stringify(payload);
  if (kept !== null && kept.payload === text) return kept;
  return { payload: text, requestId: makeId() };
}

/** A slot that holds one writer's kept request for the life of a page. */
export interface RequestSlot {
  kept: KeptRequest | null;
}
