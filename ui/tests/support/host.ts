// The real core for page tests: tembrin-core-host in HTTP mode inside its own network namespace,
// and a Chromium that joins that namespace.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { Browser } from "playwright-core";
import { chromiumPath, launchChromium, uiRoot } from "./pages";

export const hostPath = process.env.TEMBRIN_HOST ?? resolve(uiRoot, "../build/tembrin-core-host");

export class HostProcess {
  readonly child: ChildProcessWithoutNullStreams;
  private readonly replies: string[] = [];
  private readonly waiting: ((line: string) => void)[] = [];
  private readonly events: { event: string; payload: unknown }[] = [];
  private readonly eventWaiters: (() => void)[] = [];

  constructor(pages: string, dataHome: string) {
    this.child = spawn(
      "unshare",
      ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "host", hostPath, "--http", "0", "--http-root", pages],
      { env: { ...process.env, XDG_DATA_HOME: dataHome }, stdio: "pipe" },
    );
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      if (line.startsWith('{"event":')) {
        this.events.push(JSON.parse(line));
        this.eventWaiters.splice(0).forEach((wake) => wake());
      } else {
        const waiter = this.waiting.shift();
        if (waiter) waiter(line);
        else this.replies.push(line);
      }
    });
  }

  async port(): Promise<number> {
    for (;;) {
      const found = this.events.find((e) => e.event === "http");
      if (found) return found.payload as number;
      if (this.child.exitCode !== null) throw new Error(`the host ended (${this.child.exitCode}) before serving`);
      await new Promise<void>((wake) => this.eventWaiters.push(wake));
    }
  }

  call(cmd: string, args?: unknown): Promise<{ ok?: unknown; err?: string }> {
    this.child.stdin.write(JSON.stringify(args === undefined ? { cmd } : { cmd, args }) + "\n");
    const queued = this.replies.shift();
    const line = queued ? Promise.resolve(queued) : new Promise<string>((r) => this.waiting.push(r));
    return line.then((text) => JSON.parse(text));
  }

  close(): Promise<void> {
    return new Promise((done) => {
      if (this.child.exitCode !== null) return done();
      this.child.once("exit", () => done());
      this.child.stdin.end();
    });
  }
}

// Chromium in the host's namespace, so 127.0.0.1 is the host's loopback and nothing else.
export async function chromiumBeside(host: HostProcess): Promise<{ browser: Browser; folder: string }> {
  const folder = mkdtempSync(join(tmpdir(), "tembrin-chromium-"));
  const wrapper = join(folder, "chromium");
  writeFileSync(wrapper, `#!/bin/sh\nexec nsenter -t ${host.child.pid} -n ${chromiumPath()} "$@"\n`);
  chmodSync(wrapper, 0o755);
  return { browser: await launchChromium(wrapper), folder };
}
