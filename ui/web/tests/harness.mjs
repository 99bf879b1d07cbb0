// What every browser test shares: the site served from a copy with a bare
// test page beside it, a browser launched headless, both around a group
// of tests (testFixture), windows made under the test's control, and the
// reason a test cannot run here.

import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before} from 'node:test';

const here = path.dirname(fileURLToPath(import.meta.url));

export const browserName = process.env.MEKKORO_BROWSER || 'chromium';
export const site = process.env.MEKKORO_SITE;
export const walkerTrace = process.env.MEKKORO_WALKER_TRACE;

const executables = {chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr'};

// Why the browser tests cannot run on this machine, or null.
export function missing() {
    if (!site || !fs.existsSync(path.join(site, 'mekkoro-window.js'))) return `no built site at '${site}'`;
    if (!fs.existsSync(executables[browserName])) return `${executables[browserName]} is not installed`;
    try {
        import.meta.resolve('puppeteer-core');
    } catch (e) {
        return 'puppeteer-core is not installed (npm ci)';
    }
    return null;
}

// A copy of the site with test.html, a page that loads the script and
// places nothing, so that each test makes its own windows, and a host page
// that does not let WebAssembly run.
export function testSite() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mekkoro-site-'));
    fs.cpSync(site, dir, {recursive: true});
    fs.writeFileSync(path.join(dir, 'test.html'),
        '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>test</title>' +
        '<script src="blank.js"></script>' +
        '<script src="mekkoro-window.js"></script></head><body style="margin:0"></body></html>');
    // What the page holds before the element's script runs.
    fs.writeFileSync(path.join(dir, 'blank.js'), 'globalThis.__blank = {globals: ' +
        'Object.getOwnPropertyNames(globalThis).filter((n) => !n.startsWith("__")).sort(), ' +
        'sheets: document.styleSheets.length};');
    // A host whose policy forbids WebAssembly, with a script of its own after the window.
    fs.writeFileSync(path.join(dir, 'no-wasm.html'),
        '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>host</title>' +
        '<meta http-equiv="Content-Security-Policy" content="script-src \'self\'; img-src \'self\' data:">' +
        '<script src="mekkoro-window.js"></script></head><body><mekkoro-window></mekkoro-window>' +
        '<p id="after"></p><script src="host-after.js"></script></body></html>');
    fs.writeFileSync(path.join(dir, 'host-after.js'), "document.getElementById('after').textContent = 'host ran';");
    return dir;
}

export async function serve(dir) {
    const server = spawn('python3', [fs.existsSync(path.join(here, 'serve_site.py')) ? path.join(here, 'serve_site.py') : path.join(here, '..', 'serve_site.py'), dir],
        {stdio: ['ignore', 'pipe', 'inherit']});
    const url = await new Promise((resolve, reject) => {
        let text = '';
        server.stdout.on('data', (chunk) => {
            text += chunk;
            if (text.includes('\n')) resolve(text.trim());
        });
        server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
    });
    return {url, stop: () => server.kill('SIGTERM')};
}

export async function launch(options = {}) {
    const {default: puppeteer} = await import('puppeteer-core');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `mekkoro-${browserName}-`));
    const env = {...process.env, ...(options.env || {})};
    let browser;
    if (browserName === 'firefox') {
        browser = await puppeteer.launch({browser: 'firefox', executablePath: executables.firefox,
            headless: true, userDataDir: profile, env,
            extraPrefsFirefox: {'network.proxy.type': 0, 'app.update.enabled': false,
                'browser.shell.checkDefaultBrowser': false, 'datareporting.policy.dataSubmissionEnabled': false}});
    } else {
        const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            `--user-data-dir=${profile}`];
        if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
        browser = await puppeteer.launch({executablePath: executables.chromium, headless: true,
            args, env});
    }
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close().catch(() => {});
        fs.rmSync(profile, {recursive: true, force: true});
    };
    return browser;
}

// Called inside a describe: before its tests the test site is copied and
// served and, unless `browser` is false, a browser launched; after them
// all three are gone, whatever failed. The fields are there once the
// tests run: `url` (the served site, with a trailing slash), `dir` (the
// copy) and `browser`.
export function testFixture({browser = true} = {}) {
    const fixture = {url: null, dir: null, browser: null};
    let server = null;
    before(async () => {
        fixture.dir = testSite();
        server = await serve(fixture.dir);
        fixture.url = server.url;
        if (browser) fixture.browser = await launch();
    });
    after(async () => {
        await fixture.browser?.close();
        server?.stop();
        if (fixture.dir) fs.rmSync(fixture.dir, {recursive: true, force: true});
    });
    return fixture;
}

// Adds a window to the page under the test's control: no timers, the
// clock at `now` (ms since the epoch, or the page's own clock), ticks by
// hand through `window.__test[index]`. Resolves once it is up.
export async function addWindow(page, {now = null} = {}) {
    return page.evaluate(async (fixedNow) => {
        const element = document.createElement('mekkoro-window');
        const options = {manual: true};
        if (fixedNow !== null) {
            globalThis.__clock = globalThis.__clock || {};
            const index = (globalThis.__windows || []).length;
            globalThis.__clock[index] = fixedNow;
            options.now = () => globalThis.__clock[index];
        }
        element[Symbol.for('mekkoro-window.test')] = options;
        document.body.append(element);
        await element.ready;
        globalThis.__windows = [...(globalThis.__windows || []), {element, options}];
        return globalThis.__windows.length - 1;
    }, now);
}

// The trace the native walker prints for these arguments, one object a tick.
export function trace(args) {
    const run = spawnSync(walkerTrace, args, {encoding: 'utf8', maxBuffer: 1 << 28});
    if (run.status !== 0) throw new Error(`walker-trace failed: ${run.stderr}`);
    return run.stdout.trim().split('\n').map((line) => JSON.parse(line));
}
