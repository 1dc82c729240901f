// The status poll overlaps its requests; the output poll skips a tick while one is pending.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startOutputPoll, startStatusPoll } from "./polling";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

// Requests that the test answers by hand, in any order.
function manualFetch() {
  const pending: { resolve: (v: number) => void; reject: (e: unknown) => void }[] = [];
  const fetch = () => new Promise<number>((resolve, reject) => pending.push({ resolve, reject }));
  return { fetch, pending };
}

describe("status poll", () => {
  it("asks at once and every 100 ms, even with replies outstanding; the last reply wins", async () => {
    const { fetch, pending } = manualFetch();
    const stored: number[] = [];
    const stop = startStatusPoll(fetch, (v) => stored.push(v));
    expect(pending).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(350);
    expect(pending).toHaveLength(4);
    pending[3]!.resolve(4);
    pending[0]!.resolve(1);
    pending[1]!.reject("Command get_status not found");
    await vi.advanceTimersByTimeAsync(0);
    expect(stored).toEqual([4, 1]);
    stop();
    await vi.advanceTimersByTimeAsync(500);
    expect(pending).toHaveLength(4);
  });
});

describe("output poll", () => {
  it("asks every 80 ms, never twice at once, and ignores failures", async () => {
    const { fetch, pending } = manualFetch();
    const stored: number[] = [];
    const stop = startOutputPoll(fetch, (v) => stored.push(v));
    expect(pending).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(80);
    expect(pending).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(240);
    expect(pending).toHaveLength(1);
    pending[0]!.reject("busy");
    await vi.advanceTimersByTimeAsync(80);
    expect(pending).toHaveLength(2);
    pending[1]!.resolve(7);
    await vi.advanceTimersByTimeAsync(80);
    expect(stored).toEqual([7]);
    expect(pending).toHaveLength(3);
    // A reply that arrives after the stop is dropped.
    stop();
    pending[2]!.resolve(8);
    await vi.advanceTimersByTimeAsync(400);
    expect(stored).toEqual([7]);
    expect(pending).toHaveLength(3);
  });
});
