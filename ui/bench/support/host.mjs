// The real core for the benchmarks: tembrin-core-host in its HTTP mode, serving freshly built pages.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const uiRoot = fileURLToPath(new URL("../..", import.meta.url));

export const hostPath = process.env.TEMBRIN_HOST ?? join(uiRoot, "../build/tembrin-core-host");

// Null when there is no host to run. Call only inside the bench's own network namespace.
export async function startHost() {
  if (!existsSync(hostPath)) return null;
  const pages = mkdtempSync(join(tmpdir(), "tembrin-bench-pages-"));
  const data = mkdtempSync(join(tmpdir(), "tembrin-bench-data-"));
  const clean = () => {
    rmSync(pages, { recursive: true, force: true });
    rmSync(data, { recursive: true, force: true });
  };
  let child;
  try {
    await build({ root: uiRoot, logLevel: "warn", build: { outDir: pages, emptyOutDir: true } });
    child = spawn(hostPath, ["--http", "0", "--http-root", pages], { env: { ...process.env, XDG_DATA_HOME: data }, stdio: "pipe" });
    const port = await new Promise((resolve, reject) => {
      let text = "";
      child.stdout.on("data", (d) => {
        text += d;
        const m = /\{"event":"http","payload":(\d+)\}/.exec(text);
        if (m) resolve(Number(m[1]));
      });
      child.once("exit", () => reject(new Error("the host ended")));
    });
    return {
      origin: `http://127.0.0.1:${port}`,
      close() {
        child.stdin.end();
        child.kill();
        clean();
      },
    };
  } catch (e) {
    if (child) {
      child.stdin.end();
      child.kill();
    }
    clean();
    throw e;
  }
}
