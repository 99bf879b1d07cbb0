// The browser edition's figures: the ticking page's renderer and GPU
// process CPU beside a floor page's, measured at the same time in two
// headless Chromiums; the script's size, gzip'd, frames and fonts aside;
// the time from the page's load to the window and to its first frame.
//
// Usage: node web_bench.mjs SITE [SECONDS] [ROUNDS]   (see bench/web/run)

import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {launch, serve} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, seconds = '10', rounds = '3'] = process.argv.slice(2);
const tick = os.sysconf ? os.sysconf('SC_CLK_TCK') : 100;

function gz(text) {
    return zlib.gzipSync(text, {level: 9}).length;
}

function sizes() {
    const script = fs.readFileSync(path.join(site, 'mekkoro-window.js'), 'utf8');
    // Fonts and the icon aside: the data the issue counts apart.
    const bare = script.replace(/const FONTS = \{.*?\};/s, 'const FONTS = {};')
        .replace(/const ICON = \[[^\]]*\];/, 'const ICON = [];');
    const wasm = /const WASM = "([^"]*)";/.exec(script)[1];
    const core = Buffer.from(wasm, 'base64');
    console.log(`size: script as served ${script.length} bytes, ${gz(script)} gzip'd`);
    console.log(`size: module + script without fonts and icon ${bare.length} bytes, ${gz(bare)} gzip'd (goal <= 40960)`);
    console.log(`size: of which the module ${core.length} bytes (${zlib.gzipSync(core, {level: 9}).length} gzip'd as binary)`);
}

// utime + stime of a process, in seconds.
function cpu(pid) {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return (Number(fields[11]) + Number(fields[12])) / tick;
    } catch (e) {
        return 0;
    }
}

// The renderer and GPU processes under a browser's main process.
function helpers(root) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(ppid)) children.set(ppid, []);
            children.get(ppid).push(Number(entry));
        } catch (e) { /* gone */ }
    }
    const found = [];
    const walk = (pid) => {
        for (const child of children.get(pid) || []) {
            const cmd = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
            if (/--type=(renderer|gpu-process)/.test(cmd)) found.push(child);
            walk(child);
        }
    };
    walk(root);
    return found;
}

async function open(url) {
    const browser = await launch();
    const page = await browser.newPage();
    await page.setViewport({width: 800, height: 600});
    await page.goto(url);
    return {browser, page, pid: browser.process().pid};
}

async function cpuSideBySide(server) {
    const ticking = await open(`${server.url}index.html`);
    const floor = await open(`${server.url}floor.html`);
    await new Promise((r) => setTimeout(r, 5000));  // past start-up
    const results = {ticking: [], floor: []};
    for (let round = 0; round < Number(rounds); round++) {
        const pages = {ticking, floor};
        const before = {};
        for (const [name, p] of Object.entries(pages)) {
            p.helpers = helpers(p.pid);
            before[name] = p.helpers.reduce((s, pid) => s + cpu(pid), 0);
        }
        const start = process.hrtime.bigint();
        await new Promise((r) => setTimeout(r, Number(seconds) * 1000));
        const wall = Number(process.hrtime.bigint() - start) / 1e9;
        for (const [name, p] of Object.entries(pages)) {
            const used = p.helpers.reduce((s, pid) => s + cpu(pid), 0) - before[name];
            results[name].push(100 * used / wall);
        }
        console.log(`cpu: round ${round + 1}: ticking page ${results.ticking.at(-1).toFixed(2)} %, ` +
            `floor page ${results.floor.at(-1).toFixed(2)} % of a core (renderer + GPU process)`);
    }
    // The median: the machine may be busy with other work in a round.
    const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
    const t = median(results.ticking), f = median(results.floor);
    console.log(`cpu: median ticking ${t.toFixed(2)} %, floor ${f.toFixed(2)} %, ratio ${(t / f).toFixed(2)} (goal <= 1.3)`);
    await ticking.browser.close();
    await floor.browser.close();
}

async function firstFrame(server, runs = 5) {
    const browser = await launch();
    const times = [];
    for (let i = 0; i < runs; i++) {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(() => {
            const seen = {};
            const look = () => {
                const root = document.querySelector('mekkoro-window')?.shadowRoot;
                if (root && !seen.window && root.querySelector('.window:not([hidden])')) seen.window = performance.now();
                if (root && !seen.frame && root.querySelector('.sprite > img.on')) seen.frame = performance.now();
                if (!seen.frame) requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
            globalThis.__seen = seen;
        });
        await page.goto(`${server.url}index.html`);
        await page.waitForFunction(() => globalThis.__seen.frame, {timeout: 10000});
        times.push(await page.evaluate(() => {
            const nav = performance.getEntriesByType('navigation')[0];
            return {load: nav.loadEventStart, window: globalThis.__seen.window, frame: globalThis.__seen.frame};
        }));
        await page.close();
    }
    await browser.close();
    const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
    const l = median(times.map((t) => t.load));
    const w = median(times.map((t) => t.window - t.load));
    const f = median(times.map((t) => t.frame - t.load));
    console.log(`first frame: load event ${l.toFixed(1)} ms after navigation; window shown ${w.toFixed(1)} ms ` +
        `and the robot's first frame ${f.toFixed(1)} ms from the load event (negative: before it; median of ${runs}; ` +
        `the first tick comes 60 ms after start-up; goal <= 100)`);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mekkoro-bench-'));
fs.cpSync(site, dir, {recursive: true});
for (const file of ['floor.html', 'floor.js']) fs.copyFileSync(path.join(here, file), path.join(dir, file));
const server = await serve(dir);
try {
    sizes();
    await firstFrame(server);
    await cpuSideBySide(server);
} finally {
    server.stop();
    fs.rmSync(dir, {recursive: true, force: true});
}
