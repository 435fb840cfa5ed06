/*
 * Holds the Node.js client script that requestLocalCodexAppServerCompletion writes to disk and
 * runs. The script reads the request file named by its first argument, starts `codex exec` and
 * passes the joined system and user prompts through standard input. It answers on standard output
 * with one JSON object per line: first a status, then a result with `assistantContent` and, on
 * failure, `error`. The field names must match those the C++ side writes and reads.
 */
#include "ai/transport/CodexClientScript.h"

namespace CodexClientScript
{
    namespace
    {
        // The text starts right after the opening delimiter, so the script has no blank first
        // line, and it must not contain the closing delimiter. Inside, the timer, the child's
        // "error" and its "close" can each call finish; the `finished` flag lets only the first
        // one print a result. The process exits after that line is written, with 0 for success, 1
        // for a failed run and 2 for a timeout. The answer comes from the last-message file, or
        // from standard output when that file is missing or empty.
        constexpr const char* kScript = R"SCRIPT(import { spawn } from "node:child_process";
import { existsSync, readFileSync, unlinkSync } from "node:fs";

const requestPath = process.argv[2];
const request = JSON.parse(readFileSync(requestPath, "utf8"));

const codexModel = request.codexModel || process.env.KESTRELMOOR_CODEX_MODEL || "gpt-5.5";
const timeoutMs = Number(request.timeoutMs) > 0 ? Number(request.timeoutMs) : 240000;
const lastMessagePath = requestPath + ".last-message.txt";
const isToolCall = request.requestKind === "tool_call";
const imagePaths = Array.isArray(request.imagePaths) ? request.imagePaths.map(String) : [];

const prompt = [
  isToolCall ? "This is a DAW tool selection request." : "This is a music composition request for a DAW prototype.",
  imagePaths.length > 0
    ? "Images are attached to this prompt - look at them when they are relevant. Do not run commands, edit files, or explain your process."
    : "Do not run commands, inspect files, edit files, or explain your process.",
  isToolCall ? "Return only the requested compact JSON tool call payload." : "Return only the requested machine-readable music text format.",
  "",
  "SYSTEM PROMPT",
  String(request.systemPrompt ?? ""),
  "",
  "USER PROMPT",
  String(request.userPrompt ?? ""),
].join("\n");

function printLine(payload) {
  return new Promise((resolve) => process.stdout.write(JSON.stringify(payload) + "\n", () => resolve()));
}

await printLine({ status: "Running Codex " + codexModel + " composer..." });

const args = ["exec", "--ignore-user-config", "--skip-git-repo-check", "--ignore-rules", "--ephemeral",
              "--sandbox", "read-only", "-c", "approval_policy=never", "--model", codexModel,
              "--output-last-message", lastMessagePath];
if (["minimal", "low", "medium", "high", "xhigh"].includes(request.reasoningEffort))
  args.push("-c", "model_reasoning_effort=" + request.reasoningEffort);
for (const imagePath of imagePaths)
  args.push("-i", imagePath);
args.push("-");

const child = spawn("codex", args, { stdio: ["pipe", "pipe", "pipe"] });
let stdout = "";
let stderr = "";
child.stdout.setEncoding("utf8");
child.stderr.setEncoding("utf8");
child.stdout.on("data", (piece) => { stdout += piece; });
child.stderr.on("data", (piece) => { stderr += piece; });
child.stdin.on("error", () => {});

let finished = false;
const timer = setTimeout(() => finish({ error: "Codex exec timed out", assistantContent: stdout.trim() }, 2), timeoutMs);

function finish(payload, exitCode) {
  if (finished)
    return;
  finished = true;
  clearTimeout(timer);
  child.stdin.end();
  if (child.exitCode === null && child.signalCode === null)
    child.kill();
  printLine(payload).then(() => process.exit(exitCode));
}

function readLastMessage() {
  if (!existsSync(lastMessagePath))
    return "";
  let text = "";
  try { text = readFileSync(lastMessagePath, "utf8").trim(); } catch {}
  try { unlinkSync(lastMessagePath); } catch {}
  return text;
}

child.on("error", (error) => finish({ error: "Failed to start codex exec: " + error.message, assistantContent: stdout.trim() }, 1));

child.on("close", (code) => {
  const lastMessage = readLastMessage();
  if (code !== 0) {
    const details = (stderr.trim() || stdout.trim()).slice(0, 1200);
    const lowered = details.toLowerCase();
    const hint = lowered.includes("login") || lowered.includes("auth")
      ? " Codex login may be required; run `codex login` in a terminal." : "";
    const error = ("Codex exec failed (" + (code ?? "unknown") + ")." + hint + " " + details).trim();
    finish({ error, assistantContent: lastMessage || stdout.trim() }, 1);
    return;
  }
  finish({ assistantContent: lastMessage || stdout.trim() }, 0);
});

child.stdin.end(prompt);
)SCRIPT";
    }

    const juce::String& text()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid between calls. Initialising a local static is thread-safe in C++, so simultaneous
        // first calls build it once.
        static const juce::String script = juce::String::fromUTF8 (kScript);
        return script;
    }
}
